// Options set by command, most often from the header lines of a flight plan.
#include "commands/settings_commands.h"

#include "commands/arguments.h"
#include "commands/navigation_commands.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/laws.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/targets.h"
#include "settings/limits.h"
#include "settings/settings_globals.h"

bool nogear = false;
double radardlg_range = 10.0;
bool towermode = false;
double wp_prec_high = 10000.0;

namespace {

// The climb law's gains in the gain table (proportional, integral, derivative).
ADJUST_SET& climb_gains() { return adj.set[2]; }

// The option word `w` of "set <w> <value>" with at least `min_words` words; the value is read
// into `v` only when it is a number (otherwise the line is claimed, answered "Bad number in ..."
// and changes nothing).
bool set_value(const CommandLine& l, const char* w, int min_words, int max_words, double& v, bool& ok)
{
    // False means "not my form": the line stays unclaimed for the other handlers. With min_words
    // 3, "set maxbank 30" (three words) matches, while "set maxbank" alone is not claimed.
    if (!l.is(0, "set") || !l.is(1, w) || l.count < min_words || l.count > max_words) return false;
    // A word that is not a number still claims the line. bad_number's answer is the only effect,
    // and `v` is not used because `ok` is false.
    ok = arg_double(l, 2, v);
    if (!ok) bad_number(l, 2);
    return true;
}

// A tunable from its command, kept in its range.
double tunable(const Limit& limit, double v) { return limited(limit.name, v, limit.min, limit.max); }

// Switches both the plan and the panel to knots. The set-point restarts at the present indicated
// speed, and an engaged Mach button hands its engaged state to the speed button, so the speed hold
// stays lit under the new unit.
void speedunits_knots()
{
    Autopilot& a = *app;
    a.fpknots = 1;
    a.fpmach = 0;
    a.fpspeedunits = 1;
    show_knt = true;
    show_mach = false;
    a.targetspeed = a.ias;
    update_spd_display();
    if (dlg_buttons[BTN_MCH].engaged) {
        set_button(BTN_MCH, false);
        set_button(BTN_SPD, true);
    }
}

// The Mach form of speedunits_knots: the set-point restarts at truespeed, and an engaged speed
// button hands over to the Mach button.
void speedunits_mach()
{
    Autopilot& a = *app;
    a.fpknots = 0;
    a.fpmach = 1;
    a.fpspeedunits = 2;
    show_mach = true;
    show_knt = false;
    a.targetspeed = a.truespeed;
    update_spd_display();
    if (dlg_buttons[BTN_SPD].engaged) {
        set_button(BTN_SPD, false);
        set_button(BTN_MCH, true);
    }
}

}  // namespace

// Any second word other than "nogear" or "gear" leaves the line unclaimed.
bool handle_set_gear(const CommandLine& l, bool&)
{
    if (!l.is(0, "set")) return false;
    if (l.is(1, "nogear")) {
        nogear = true;
        reply(1, "No gear during autolandings.");
        return true;
    }
    if (l.is(1, "gear")) {
        nogear = false;
        reply(1, "Gear down during autolandings.");
        return true;
    }
    return false;
}

// A known option word followed by an unknown value ("set navrange low") returns false, so the line
// is not claimed here.
bool handle_set_options(const CommandLine& l, bool&)
{
    if (!l.is(0, "set")) return false;
    Autopilot& a = *app;
    if (l.is(1, "navrange")) {
        if (l.is(2, "normal")) {
            range_multiplier = 1.0;
            reply(1, "Range of NAV targets set to normal.");
            return true;
        }
        if (l.is(2, "high")) {
            range_multiplier = 2.0;
            reply(1, "Range of NAV targets is set to 'high'.");
            return true;
        }
        return false;
    }
    if (l.is(1, "debug")) {
        if (l.is(2, "cp")) {
            display_debug_str = 1;
            return true;
        }
        if (l.is(2, "off")) {
            display_debug_str = 0;
            // Empties the debug text so the last string is not kept once display is off.
            dbg_str[0] = '\0';
            return true;
        }
        return false;
    }
    if (l.is(1, "distanceunits")) {
        if (l.is(2, "miles") || l.is(2, "meters")) {
            const bool miles = l.is(2, "miles");
            // "miles" sets both distance switches to 1 and "meters" sets both to 0.
            a.fpfeet = miles ? 1 : 0;
            a.fpdistanceunits = miles ? 1 : 0;
            return true;
        }
        return false;
    }
    if (l.is(1, "speedunits")) {
        if (l.is(2, "knots")) {
            speedunits_knots();
        } else if (l.is(2, "mach")) {
            speedunits_mach();
        } else if (l.is(2, "meters") || l.is(2, "kmh")) {
            // The panel keeps its units: only the plan's switches change.
            a.fpknots = 0;
            a.fpmach = 0;
            // The speed-unit codes written by this handler are 0 for meters, 1 for knots, 2 for
            // mach and 3 for kmh.
            a.fpspeedunits = l.is(2, "kmh") ? 3 : 0;
        } else {
            return false;
        }
        // Every form reloads the start gains, those set by "set cp|ci|cd" included.
        init_adjusts();
        return true;
    }
    double v = 0.0;
    bool ok = false;
    // Any number of words from three up is taken, and words after the number are ignored.
    if (set_value(l, "radarrange", 3, CommandLine::max_tokens, v, ok)) {
        if (ok) radardlg_range = v;  // no range test: a zero range is kept as given
        return true;
    }
    return false;
}

bool handle_set_limits(const CommandLine& l, bool&)
{
    double v = 0.0;
    bool ok = false;
    if (set_value(l, "maxbank", 3, CommandLine::max_tokens, v, ok)) {
        // Out-of-range bank or pitch values are passed through limited with the bounds from
        // settings/limits before being stored.
        if (ok) maxbank = tunable(limits::maxbank, v);
        return true;
    }
    if (set_value(l, "maxpitch", 3, CommandLine::max_tokens, v, ok)) {
        if (ok) maxpitch = tunable(limits::maxpitch, v);
        return true;
    }
    return false;
}

bool handle_set_waypointclimb(const CommandLine& l, bool&)
{
    double v = 0.0;
    bool ok = false;
    if (!set_value(l, "waypointclimb", 3, CommandLine::max_tokens, v, ok)) return false;
    // Same pattern as the limits: a non-number changes nothing, and a number is stored only after
    // limited with its table bounds.
    if (ok) app->waypointclimb = tunable(limits::waypointclimb, v);  // ft/min
    return true;
}

bool handle_set_ils_presets(const CommandLine& l, bool&)
{
    // The two-word "set ils" has no third word, so it falls through to the final false and is left
    // for the glide-path handler.
    if (!l.is(0, "set") || !l.is(1, "ils")) return false;
    // Entry distances in nm, altitude in ft above the airport, offset in degrees off the axis.
    if (l.is(2, "normal")) {
        ils_entry_distance = 12.0;
        approach_entry_altitude = 3500.0;
        approach_entry_distance = 20.0;
        approach_entry_offset_deg = 20.0;
        return true;
    }
    if (l.is(2, "short")) {
        ils_entry_distance = 6.0;
        approach_entry_altitude = 2000.0;
        approach_entry_distance = 10.0;
        approach_entry_offset_deg = 20.0;
        return true;
    }
    return false;
}

bool handle_set_control_options(const CommandLine& l, bool&)
{
    if (!l.is(0, "set")) return false;
    Autopilot& a = *app;
    // Accepted for old plans; the control laws have no amplification factors.
    if (l.is(1, "amplification") && l.count >= 4 &&
        (l.is(2, "aileron") || l.is(2, "rudder") || l.is(2, "elevator")))
        return true;
    // The other climb method does not inherit climberror from the first one.
    if (l.is(1, "apmodeheli") && (l.is(2, "3ax") || l.is(2, "4ax"))) {
        a.heli3axis = l.is(2, "3ax") ? 1 : 0;  // 1: climb by pitch, 0: by collective
        a.climberror = 0.0;
        return true;
    }
    if (l.is(1, "apcontrol")) {
        // "airfoil" and "plane" are two words for the same setting.
        if (l.is(2, "airfoil") || l.is(2, "plane")) {
            a.helicopter = 0;
            return true;
        }
        if (l.is(2, "helicopter")) {
            a.helicopter = 1;
            return true;
        }
        return false;
    }
    if (l.is(1, "userinput") && (l.is(2, "on") || l.is(2, "off"))) {
        fp_userinput = l.is(2, "on");
        return true;
    }
    return false;
}

bool handle_set_navigation_parameters(const CommandLine& l, bool&)
{
    if (!l.is(0, "set")) return false;
    // Exactly four words are needed. Both numbers are parsed before either is stored, so "set
    // wphitprecision 500 x" changes neither radius and returns what bad_number returns.
    if (l.is(1, "wphitprecision") && l.count == 4) {
        double low = 0.0, high = 0.0;
        if (!arg_double(l, 2, low)) return bad_number(l, 2);
        if (!arg_double(l, 3, high)) return bad_number(l, 3);
        wp_prec_low = low;
        wp_prec_high = high;
        return true;
    }
    // Each entry maps a command word to the global it writes, so one loop serves all four options.
    // The first entry whose word matches claims the line.
    struct Parameter {
        const char* word;
        double* value;
    };
    const Parameter parameters[] = {
        {"approachentrydistance", &approach_entry_distance},  // nm
        {"ilsentrydistance", &ils_entry_distance},            // nm
        {"approachentryoffset", &approach_entry_offset_deg},  // deg
        {"approachentryaltitude", &approach_entry_altitude},  // ft above the airport
    };
    for (const Parameter& p : parameters) {
        double v = 0.0;
        bool ok = false;
        // Exactly three words: "set ilsentrydistance 8 nm" is not claimed by any entry.
        if (set_value(l, p.word, 3, 3, v, ok)) {
            if (ok) *p.value = v;
            return true;
        }
    }
    return false;
}

bool handle_climb_gains(const CommandLine& l, bool&)
{
    // Reports the three gains held in the climb law's entry of the gain table.
    if (l.is(0, "get") && l.is(1, "pid")) {
        const ADJUST_SET& g = climb_gains();
        reply(0, "climb proportional %f integral %f derivative %f ", g.p, g.i, g.d);
        return true;
    }
    if (!l.is(0, "set")) return false;
    // Member pointers let one loop write the matching field both in the gain set and in
    // climb_gains_given.
    struct Gain {
        const char* word;
        double ADJUST_SET::*field;
        bool CLIMB_GAINS_GIVEN::*given;
        const char* text;
    };
    static constexpr Gain gains[] = {
        {"cp", &ADJUST_SET::p, &CLIMB_GAINS_GIVEN::p, "Climb proportional set to %f."},
        {"ci", &ADJUST_SET::i, &CLIMB_GAINS_GIVEN::i, "Climb integral set to %f."},
        {"cd", &ADJUST_SET::d, &CLIMB_GAINS_GIVEN::d, "Climb derivative set to %f."},
    };
    for (const Gain& g : gains) {
        double v = 0.0;
        bool ok = false;
        // Not this gain's word or word count: try the next entry.
        if (!set_value(l, g.word, 3, 3, v, ok)) continue;
        if (ok) {
            climb_gains().*g.field = v;
            climb_gains_given.*g.given = true;  // the climb law keeps it
            reply(0, g.text, v);
        }
        // Claimed even when the number was bad, so the line does not reach later handlers.
        return true;
    }
    // Reached only when no gain word matched; any value other than on or off leaves the line
    // unclaimed.
    if (l.is(1, "towermode") && (l.is(2, "on") || l.is(2, "off"))) {
        towermode = l.is(2, "on");
        reply(0, towermode ? "towermode on." : "towermode off.");
        return true;
    }
    return false;
}
