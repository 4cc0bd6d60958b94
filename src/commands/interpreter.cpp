#include "commands/interpreter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands/aircraft_commands.h"
#include "commands/landing_commands.h"
#include "commands/mode_commands.h"
#include "commands/navigation_commands.h"
#include "commands/settings_commands.h"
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

void advance_plan()
{
    if (app && app->fpactive) ++app->fpline;
}

// "//", "'" or "REM" standing alone as the first word: the line is a comment.
bool handle_comment(const CommandLine& l, bool&)
{
    if (!l.is(0, "//") && !l.is(0, "'") && !l.is(0, "REM")) return false;
    advance_plan();
    return true;
}

// The handlers in their matching order: the first that claims a line ends the processing. The
// comments name the families that take their places in this order as they are added; until then
// their lines end as unrecognized.
constexpr CommandHandler handlers[] = {
    // cmdsummary; update airac
    handle_set_gear,  // set nogear|gear
    // so, sr; spell, speak; say ...
    handle_switch_apbuttons,
    handle_set_options,  // set navrange|debug|distanceunits|speedunits|radarrange
    handle_aircraft_systems,  // set current utc; set brakes; release|operate brakes|parkingbrake(s); engine
    handle_set_limits,  // set maxbank|maxpitch
    handle_set_climb,
    handle_set_waypointclimb,
    handle_set_altitude,
    handle_set_radios,
    handle_set_waypoint_altitude,
    handle_set_ils_presets,  // set ils normal|short (the two-word set ils|approach follows)
    handle_glideslope,
    handle_set_speed,
    handle_set_control_options,  // set amplification ...; set apmodeheli|apcontrol|userinput
    handle_trim_and_time,  // set elevatortrim|et; set timeacc; timeacc, ta; block, deblock; pause, unpause
    // print, echo; cls; ge, gt
    handle_display_landingeval,  // display landingeval (submitted at touchdown)
    handle_directory,  // dir ap|icao|nav
    handle_find,       // find bestrunway; find
    // take ...
    handle_set_airports,  // set origin|dep|departure|dest|destination
    handle_set_navigation_parameters,  // set wphitprecision; set approachentry...|ilsentrydistance
    // start rec, stop rec
    handle_compound_modes,
    handle_run_modes,
    handle_lateral_modes,
    handle_run_speed,
    handle_aircraft_operations,  // burn; surfaces, flaps; toggle, view; gear; lights; brakes; throttle; move
    // efismode; metar; create airportfiles
    handle_climb_gains,  // set|get cp|ci|cd|pid; set towermode
    // resume flightplan
    handle_stop_commands,
    handle_stop_engines,
    // stop engines; load fp; speakf; import fp; load ref; sounds (stop sound among them); taxi;
    // fly ...
    handle_select_entry_points,  // select|sel ae|approachentry|ie|ilsentry
    handle_set_home,
    handle_select,             // select|sel nearest airport|bestrunway|<name>
    handle_waypoint_commands,  // waypoint, gpswaypoint, gpsselect, farselect, fixdef, formation
    // loop, wait
    handle_comment,
    // run fp, stop fp; version; whatcanisay
};

}  // namespace

void CommandLine::split(const char* line)
{
    count = 0;
    std::snprintf(copy, sizeof copy, "%s", line ? line : "");
    std::memcpy(words, copy, sizeof words);
    char* p = words;
    while (*p && count < max_tokens) {
        while (*p == ' ') *p++ = '\0';
        if (!*p) break;
        tok[count++] = p;
        while (*p && *p != ' ') ++p;
    }
}

bool CommandLine::is(int i, const char* text) const
{
    return i >= 0 && i < count && std::strcmp(tok[i], text) == 0;
}

void reply(int mode, const char* format, ...)
{
    if (!app) return;
    va_list args;
    va_start(args, format);
    std::vsnprintf(app->message, sizeof app->message, format, args);
    va_end(args);
    add_keyb_buffer(app->message, mode);
}

bool EnterCommand(char* line)
{
    if (!line) return false;
    log_command("CMD", line);

    CommandLine cl;
    cl.split(line);
    if (cl.count == 0) return false;  // only blanks: nothing to do, nothing to say

    // A trailing "and" lets a running plan start its next line one cycle later.
    if (cl.is(cl.count - 1, "and")) advance_plan();

    // Handlers change the state record, so without one only the comment rule can claim a line.
    for (CommandHandler handler : handlers) {
        if (!app && handler != handle_comment) continue;
        bool result = true;
        if (handler(cl, result)) return result;
    }
    log_command("CMD ERROR", cl.copy);
    char text[300];
    std::snprintf(text, sizeof text, "Not recognized: '%s' ", cl.copy);
    add_keyb_buffer(text, 0);
    advance_plan();
    return false;
}
