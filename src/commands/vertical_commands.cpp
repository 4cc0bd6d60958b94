// The vertical channel's set-points: climb rate, altitude, waypoint altitude, glide-slope use.
#include "commands/arguments.h"
#include "commands/mode_commands.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/targets.h"
#include "settings/limits.h"

namespace {

// Set-points in the unit typed (feet or metres, ft/min or m/s), kept in their ranges.
double limited_altitude(double v, bool feet)
{
    const double per_ft = feet ? 1.0 : FEET;  // units typed per foot
    return limited(limits::altitude_ft.name, v, limits::altitude_ft.min * per_ft, limits::altitude_ft.max * per_ft);
}

double limited_climb(double v, bool fpm)
{
    const double per_fpm = fpm ? 1.0 : 1.0 / FEETMIN;  // units typed per ft/min
    return limited(limits::climb_fpm.name, v, limits::climb_fpm.min * per_fpm, limits::climb_fpm.max * per_fpm);
}

}  // namespace

bool handle_set_climb(const CommandLine& l, bool&)
{
    // "desc" is only another word for "climb": a descent needs a negative rate all the same.
    if (!l.is(0, "set") || !l.is(1, "climb", "desc")) return false;
    Autopilot& a = *app;

    // Vertical mode 1 climbs or descends towards the altitude set-point at the rate the channel
    // works out, and stops there.
    if (l.is(2, "ad") || l.is(2, "ac")) {
        a.targetclimb = 0.0;
        a.apvmode = 1;
        set_button(BTN_LVL, true);
        reply(1, l.is(2, "ad") ? "Climbrate set to autodescend." : "Climbrate set to autoclimb.");
        return true;
    }
    if (l.is(2, "wp")) {
        a.targetclimb = 0.0;
        a.apvmode = 5;
        reply(1, "Climbrate set to waypoint mode.");
        return true;
    }
    // A fixed climb rate (mode 3) that does not level off at the altitude set-point.
    if (l.is(2, "noaltadj")) {
        double r = 0.0;
        if (!arg_double(l, 3, r)) return bad_number(l, 3);
        const bool fpm = climb_rule_fpm();
        r = limited_climb(r, fpm);
        a.targetclimb = fpm ? r / 60.0 * FEET : r;  // (this form converts through feet per second)
        update_vs_display();
        set_button(BTN_VS, true);
        a.apvmode = 3;
        reply(1, fpm ? "Climbrate set to %4.0f feet/min." : "Climbrate set to %4.0f meter per second.", r);
        return true;
    }
    if (l.is(2, "takeoffclimb")) {
        a.targetclimb = takeoff_climb / FEETMIN;  // the aircraft definition gives ft/min
        set_button(BTN_VS, true);
        a.apvmode = 3;
        return true;
    }
    double r = 0.0;
    if (!arg_double(l, 2, r)) return bad_number(l, 2);
    const bool fpm = climb_rule_fpm();
    r = limited_climb(r, fpm);
    a.targetclimb = climb_to_ms(r, fpm);
    update_vs_display();
    set_button(BTN_VS, true);
    reply(1, fpm ? "Climbrate set to %4.0f feet per minute." : "Climbrate set to %4.0f meter per second.", r);
    return true;
}

bool handle_set_altitude(const CommandLine& l, bool&)
{
    if (!l.is(0, "set") || !l.is(1, "alt", "altitude") || l.count < 3) return false;
    Autopilot& a = *app;
    double v = 0.0;
    if (!arg_double(l, 2, v)) return bad_number(l, 2);
    // Altitude capture (mode 2) in every case, so a new altitude also ends the profile mode's
    // height-above-ground flying; in that mode the number is taken as metres as typed.
    if (show_profile) {
        a.targetaltitude = v;
        a.apvmode = 2;
        update_alt_display();
        reply(1, "Altitude (profile) set to %4.0f meters.", v);
        return true;
    }
    const bool feet = altitude_rule_a_feet();
    v = limited_altitude(v, feet);
    a.targetaltitude = altitude_to_m(v, feet);
    update_alt_display();
    reachedaltitudeflag = false;
    set_button(BTN_LVL, true);
    a.apvmode = 2;
    reply(1, feet ? "Altitude set to %4.0f ft." : "Altitude set to %4.0f m.", v);
    return true;
}

bool handle_set_waypoint_altitude(const CommandLine& l, bool&)
{
    if (!l.is(0, "set") || !l.is(1, "wpalt", "waypointaltitude")) return false;
    Autopilot& a = *app;
    double v = 0.0;
    if (!arg_double(l, 2, v)) return bad_number(l, 2);
    // The profile mode keeps its height above ground in the altitude read-out.
    if (show_profile) {
        dlg_readings[4].value = v;
        return true;
    }
    v = limited_altitude(v, altitude_rule_b_feet());
    a.targetaltitude = altitude_to_m(v, altitude_rule_b_feet());
    update_alt_display();
    a.apvmode = 5;
    set_button(BTN_LVL, true);
    return true;
}

bool handle_glideslope(const CommandLine& l, bool&)
{
    // set ils | set approach (exactly two words): the vertical channel follows the glide path of
    // the selected ILS; a running plan waits until the approach logic releases it.
    if (l.is(0, "set") && l.is(1, "ils", "approach") && l.count == 2) {
        Autopilot& a = *app;
        a.apvmode = 5;
        set_button(BTN_APR, true);
        init_ils();
        a.ignoregs = 0;
        if (a.fpactive) {
            a.fpwaiting = 1;
            a.fpwaitkind = 26;
        }
        return true;
    }
    const bool ignore = l.is(0, "ignore");
    if ((!ignore && !l.is(0, "follow")) || !l.is(1, "gs", "glideslope")) return false;
    Autopilot& a = *app;
    a.apvmode = 5;
    set_button(BTN_APR, true);
    a.ignoregs = ignore ? 1 : 0;
    return true;
}
