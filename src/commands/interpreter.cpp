#include "commands/interpreter.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "commands/aircraft_commands.h"
#include "commands/efis_commands.h"
#include "commands/flightplan_commands.h"
#include "commands/flightplan_import.h"
#include "commands/info_commands.h"
#include "commands/landing_commands.h"
#include "commands/manoeuvre_commands.h"
#include "commands/mode_commands.h"
#include "commands/navigation_commands.h"
#include "commands/settings_commands.h"
#include "commands/sound_commands.h"
#include "core/console.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"

namespace {

void log_command(const char* kind, const char* line)
{
    const LocalTime t = local_time_now();
    char text[320];
    std::snprintf(text, sizeof text, "%02i:%02i:%02i %03i:          %s: %.255s", t.hour, t.minute,
                  t.second, t.millisecond, kind, line);
    add_dbgfile(text);
}

int command_depth = 0;             // EnterCommand calls in progress (handlers submit lines too)
bool entering_plan_line = false;   // the outermost of them is the running plan's current line

void advance_plan()
{
    if (app && app->fpactive && entering_plan_line && command_depth == 1) ++app->fpline;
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
    handle_cmdsummary,  // (claims nothing: writes the summary file) update airac follows
    handle_set_gear,  // set nogear|gear
    handle_speech_start,  // so, sr
    handle_spell_speak,
    handle_say,
    handle_switch_apbuttons,
    handle_switch_ap,  // switch ap on|off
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
    handle_print,  // print, echo
    handle_cls,
    // ge, gt
    handle_display_landingeval,  // display landingeval (submitted at touchdown)
    handle_directory,  // dir ap|icao|nav
    handle_find,       // find bestrunway; find
    // take ...
    handle_set_airports,  // set origin|dep|departure|dest|destination
    handle_set_navigation_parameters,  // set wphitprecision; set approachentry...|ilsentrydistance
    handle_recording,  // start rec, stop rec
    handle_takeoff,  // takeoff, t/o, run takeoff, run t/o
    handle_compound_modes,
    handle_run_modes,
    handle_lateral_modes,
    handle_run_speed,
    handle_aircraft_operations,  // burn; surfaces, flaps; toggle, view; gear; lights; brakes; throttle; move
    handle_efismode,
    handle_metar,  // create airportfiles follows
    handle_climb_gains,  // set|get cp|ci|cd|pid; set towermode
    handle_resume_flightplan,
    handle_stop_commands,
    handle_stop_engines,
    handle_load_flightplan,  // load fp|flightplan
    handle_speakf,
    handle_import_flightplan,  // import fp|flightplan [file]
    handle_load_reference,  // load ref|reference
    handle_play_sound,  // play sound; the other sound commands (stop sound among them) follow here
    handle_taxi,  // taxi holdingpoint|hp
    handle_fly,   // fly ...
    handle_select_entry_points,  // select|sel ae|approachentry|ie|ilsentry
    handle_set_home,
    handle_select,             // select|sel nearest airport|bestrunway|<name>
    handle_waypoint_commands,  // waypoint, gpswaypoint, gpsselect, farselect, fixdef, formation
    handle_loop_wait,
    handle_comment,
    handle_run_stop_flightplan,  // run fp, stop fp
    handle_version,  // version, whatcanisay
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

bool SubmitCommand(const char* format, ...)
{
    if (!app) return false;
    va_list args;
    va_start(args, format);
    std::vsnprintf(app->command, sizeof app->command, format, args);
    va_end(args);
    return EnterCommand(app->command);
}

bool EnterPlanLine(char* line)
{
    entering_plan_line = true;
    const bool result = EnterCommand(line);
    entering_plan_line = false;
    return result;
}

bool EnterCommand(char* line)
{
    if (!line) return false;
    log_command("CMD", line);
    struct Depth {
        Depth() { ++command_depth; }
        ~Depth() { --command_depth; }
    } depth;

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

// Whether a line would be claimed, answered from the forms of the command language rather than by
// running the handlers: a handler claims a line by its words and their count alone, never by the
// state, so the forms say exactly what the handlers would do, without any of their effects (a
// handler cannot be run "on approval": it changes the state record, sends simulator events and
// writes files). Tests run the same lines through EnterCommand to keep the two in step.
namespace {

struct CommandForm {
    const char* w0;  // alternatives separated by '|'
    const char* w1;  // the same, or null for any word (or none)
    const char* w2;
    int min_words, max_words;  // the word count N, a trailing "and" included
};

constexpr int ANY = CommandLine::max_tokens;

constexpr CommandForm command_forms[] = {
    {"update", "airac", nullptr, 2, ANY},
    {"set", "nogear|gear", nullptr, 2, ANY},
    {"so|sr|whatcanisay", nullptr, nullptr, 1, 1},
    {"metar", nullptr, nullptr, 1, 2},
    {"ta|pause|unpause|cls|ge|gt|find|again|version|loop", nullptr, nullptr, 1, ANY},
    {"land|lnd|hold|hld|takeoff|t/o|headtarget|nav|vectorheading|vectortarget|bank|pitch",
     nullptr, nullptr, 1, ANY},
    {"spell|speak", nullptr, nullptr, 2, ANY},
    {"print|echo", nullptr, nullptr, 1, ANY},
    {"say",
     "realtime|simtime|elevatortrim|position|targetdistance|destinationdistance|altitude|airspeed|"
     "climbrate|heading|wind|temperature|fuel|status|passengerscruiseupdate",
     nullptr, 2, ANY},
    {"say", "magnetic", "variation", 3, ANY},
    {"switch", "apbuttons", "off", 3, ANY},
    {"switch", "ap", "on|off", 3, ANY},
    {"set", "navrange", "normal|high", 3, ANY},
    {"set", "debug", "cp|off", 3, ANY},
    {"set", "distanceunits", "miles|meters", 3, ANY},
    {"set", "speedunits", "knots|meters|kmh|mach", 3, ANY},
    {"set", "radarrange|maxbank|maxpitch|waypointclimb|alt|altitude|speed|ias|elevatortrim|et|"
            "heading|throttle|nav1|nav2|com|xpndr|transponder",
     nullptr, 3, ANY},
    {"set", "current", "utc", 3, ANY},
    {"set", "brakes|climb|desc|wpalt|waypointaltitude|timeacc|timeacceleration|origin|dep|"
            "departure|dest|destination",
     nullptr, 2, ANY},
    {"release", "brakes|wheelbrake", nullptr, 2, ANY},
    {"release|operate", "parkingbrake|parkingbrakes", nullptr, 2, ANY},
    {"engine", "start|stop", nullptr, 2, ANY},
    {"set", "ils|approach", nullptr, 2, 2},
    {"set", "ils", "normal|short", 3, ANY},
    {"ignore|follow", "gs|glideslope", nullptr, 2, ANY},
    {"set", "amplification", "aileron|rudder|elevator", 4, ANY},
    {"set", "apmodeheli", "3ax|4ax", 3, ANY},
    {"set", "apcontrol", "airfoil|plane|helicopter", 3, ANY},
    {"set", "userinput|towermode", "on|off", 3, ANY},
    {"timeacc", "plus|minus", nullptr, 2, ANY},
    {"block|deblock", "timeacc|timeacceleration", nullptr, 2, ANY},
    {"display", "landingeval", nullptr, 2, 2},
    {"dir", "ap|icao|nav", nullptr, 2, ANY},
    {"take", "deskshot|screenshot", nullptr, 2, ANY},
    {"set", "wphitprecision", nullptr, 4, 4},
    {"set", "approachentrydistance|ilsentrydistance|approachentryoffset|approachentryaltitude",
     nullptr, 3, 3},
    {"start|stop", "rec", nullptr, 2, 2},
    {"run", "takeoff|t/o|land|lnd|hold|hld|altprofile|apv|aph|fp|flightplan", nullptr, 2, ANY},
    {"run", "target|tgt", "vectorland|vctlnd", 3, ANY},
    {"head", nullptr, nullptr, 2, ANY},
    {"run|maintain", "speed|spd", nullptr, 2, ANY},
    {"burn", "main|hover", nullptr, 3, ANY},
    {"ail|aileron|rud|rudder", "left|right", nullptr, 3, ANY},
    {"elv|elevator", "up|down", nullptr, 3, ANY},
    {"elv|elevator|ail|aileron|rud|rudder", "neutral", nullptr, 2, ANY},
    {"flp|flaps", nullptr, nullptr, 2, ANY},
    {"efismode", "nav|console|flightplan|status", nullptr, 2, ANY},
    {"toggle", "view|pushback|afterburner", nullptr, 2, ANY},
    {"view", "forward|forwardright|right|rearright|rear|rearleft|left|forwardleft|down|up|reset",
     nullptr, 2, ANY},
    {"operate", "gear|wheelbrake", nullptr, 2, ANY},
    {"smoke|joystick|autorudder|spoilers|landinglights|strobelights|navlights|retrothrust",
     "on|off", nullptr, 2, ANY},
    {"inverse|normal", "controls", nullptr, 2, ANY},
    {"gear", "up|down", nullptr, 2, ANY},
    {"throttle", "zero", nullptr, 2, ANY},
    {"create", "airportfiles", nullptr, 2, ANY},
    {"move", "me|tgt", nullptr, 2, ANY},
    {"set", "cp|ci|cd", nullptr, 3, 3},
    {"get", "pid", nullptr, 2, ANY},
    {"resume", "flightplan", nullptr, 2, ANY},
    {"stop", nullptr, nullptr, 1, 1},
    {"stop", "all|formation|aph|aps|apv|apa|engines|sound|fp|flightplan", nullptr, 2, ANY},
    {"load|import", "fp|flightplan", nullptr, 2, ANY},
    {"load", "ref|reference", nullptr, 3, ANY},
    {"speakf", nullptr, nullptr, 2, ANY},
    {"play|playloop", "sound|mp3|fssound", nullptr, 2, ANY},
    {"set", "mp3|wav", "volume", 3, ANY},
    {"taxi", "holdingpoint|hp", nullptr, 2, ANY},
    {"fly", "touchandgo|tg|autolanding|al|finals|ilslanding|holding|hl", nullptr, 2, ANY},
    {"fly", nullptr, "touchandgo|tg|autolanding|al|finals|ilslanding|holding|hl", 3, ANY},  // after a variant word
    {"set", "home", "airport", 3, ANY},
    {"select|sel", nullptr, nullptr, 2, ANY},
    {"waypoint|wp|gpswaypoint|gpswp|gpsselect|gpssel|formation", nullptr, nullptr, 4, ANY},
    {"farselect", nullptr, nullptr, 2, ANY},
    {"fixdef", nullptr, nullptr, 5, ANY},
    {"wait", nullptr, nullptr, 2, 3},
    {"wait", "zulutime", nullptr, 4, 4},
    {"wait", "inrange", nullptr, 4, 6},
    {"//|'|REM", nullptr, nullptr, 1, ANY},
};

// Word i of the line is one of the '|'-separated alternatives (null: any word, or none).
bool word_matches(const CommandLine& l, int i, const char* alternatives)
{
    if (!alternatives) return true;
    const char* w = l.word(i);
    if (i >= l.count) return false;
    const std::size_t n = std::strlen(w);
    for (const char* p = alternatives;;) {
        const char* bar = std::strchr(p, '|');
        const std::size_t len = bar ? static_cast<std::size_t>(bar - p) : std::strlen(p);
        if (len == n && std::strncmp(p, w, n) == 0) return true;
        if (!bar) return false;
        p = bar + 1;
    }
}

}  // namespace

bool command_claimed(const char* line)
{
    CommandLine l;
    l.split(line);
    if (l.count == 0) return false;
    for (const CommandForm& f : command_forms) {
        if (l.count < f.min_words || l.count > f.max_words) continue;
        if (word_matches(l, 0, f.w0) && word_matches(l, 1, f.w1) && word_matches(l, 2, f.w2))
            return true;
    }
    return false;
}
