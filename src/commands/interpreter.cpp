#include "commands/interpreter.h"

#include <cstdio>
#include <cstring>

#include "ui/session_log.h"

namespace {
void log_command(const char* kind, const char* line)
{
    const LocalTime t = local_time_now();
    char text[320];
    std::snprintf(text, sizeof text, "%02i:%02i:%02i %03i:          %s: %.255s", t.hour, t.minute,
                  t.second, t.millisecond, kind, line);
    add_dbgfile(text);
}
}  // namespace

bool EnterCommand(char* line)
{
    if (!line) return false;
    log_command("CMD", line);
    // No command family is registered yet, so every line is an unrecognized one.
    log_command("CMD ERROR", line);
    return false;
}
