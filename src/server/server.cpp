/*
 * Reports the LAN server as not running, noting that once in the session log.
 */
#include "server/server.h"

#include "core/session_log.h"

bool start_server()
{
    static bool said = false;
    if (!said) write_dbgline("LAN server is not available in this build. ");
    said = true;
    return false;
}
