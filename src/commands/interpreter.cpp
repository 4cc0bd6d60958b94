#include "commands/interpreter.h"

#include <cstdio>
#include <cstring>

#include "flightcontrol/autopilot.h"
#include "ui/console.h"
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

// The handlers in their matching order: the first that claims a line ends the processing.
constexpr CommandHandler handlers[] = {
    handle_stop_commands,
};

void advance_plan()
{
    if (app && app->fpactive) ++app->fpline;
}

}  // namespace

bool CommandLine::is(int i, const char* text) const { return std::strcmp(word(i), text) == 0; }

bool EnterCommand(char* line)
{
    if (!line) return false;
    log_command("CMD", line);

    // The line is cut to 255 characters and split in a buffer of our own, so a caller's shorter
    // buffer is never written past its end.
    CommandLine cl{};
    std::snprintf(cl.copy, sizeof cl.copy, "%s", line);
    char words[256];
    std::memcpy(words, cl.copy, sizeof words);
    char* p = words;
    while (*p && cl.count < CommandLine::max_tokens) {
        while (*p == ' ') *p++ = '\0';
        if (!*p) break;
        cl.tok[cl.count++] = p;
        while (*p && *p != ' ') ++p;
    }
    if (cl.count == 0) return false;

    // A trailing "and" lets a running plan start its next line one cycle later.
    if (app && app->fpactive && cl.is(cl.count - 1, "and")) advance_plan();

    for (CommandHandler handler : handlers) {
        bool result = true;
        if (handler(cl, result)) return result;
    }
    if (cl.is(0, "//") || cl.is(0, "'") || cl.is(0, "REM")) {
        advance_plan();
        return true;
    }
    log_command("CMD ERROR", cl.copy);
    char reply[300];
    std::snprintf(reply, sizeof reply, "Not recognized: '%s' ", cl.copy);
    add_keyb_buffer(reply, 0);
    advance_plan();
    return false;
}
