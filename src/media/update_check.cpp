/*
 * Stubs the update check: it never asks a server, and every call to check_updates returns 0.
 */
#include "media/update_check.h"

#include "core/session_log.h"

bool update_check_available() { return false; }

int check_updates()
{
    // This flag persists across calls, so only the first check writes the note to the session log.
    static bool said = false;
    if (!said) write_dbgline("Update check is not available in this build: no update server is configured. ");
    said = true;
    return 0;
}
