// The attitude channel: heading hold, steering to the target, vectoring, bank and pitch holds.
#include "commands/arguments.h"
#include "commands/mode_commands.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"

namespace {

constexpr int TRACKING_DEPARTURE = 4;  // the departure procedure's tracking mode

// "head h", "head ch", "set heading h", "set heading ch"; `at` is the word holding the value.
bool set_heading(const CommandLine& l, int at)
{
    Autopilot& a = *app;
    const bool present = l.is(at, "ch");
    double h = 0.0;
    if (!present && !arg_double(l, at, h)) return bad_number(l, at);
    // A heading ends any target tracking but the departure's, which steers by heading itself
    // (a heading out of range too: the pilot asked to leave the track).
    if (trackingmode != TRACKING_DEPARTURE) trackingmode = 0;
    if (present) {
        h = a.heading;
    } else if (h < 0.0 || h > 360.0) {
        reply(0, "Bad heading in '%s': 0 to 360 degrees.", l.word(at));
        return true;
    }
    a.targetheading = h;
    a.headingerror = 0.0;
    a.apaon = 1;
    a.apamode = 1;
    set_button(BTN_HDG, true);
    set_button(BTN_NAV, false);
    update_hdg_display();
    reply(1, "Heading set to %4.0f degrees.", h);
    return true;
}

// Bank or pitch hold: -180 to 180 degrees; the attitude mode stays as it is.
bool attitude_value(const CommandLine& l, double& value)
{
    return arg_double(l, 1, value) && value >= -180.0 && value <= 180.0;
}

}  // namespace

bool handle_lateral_modes(const CommandLine& l, bool&)
{
    Autopilot& a = *app;
    if (l.is(0, "head") && l.count >= 2) return set_heading(l, 1);
    if (l.is(0, "set") && l.is(1, "heading") && l.count >= 3) return set_heading(l, 2);
    if (l.is(0, "headtarget", "nav")) {
        a.apaon = 1;
        a.apamode = 2;
        a.headingerror = 0.0;
        set_button(BTN_NAV, true);
        set_button(BTN_HDG, false);
        reply(1, "NAV on.");
        return true;
    }
    if (l.is(0, "vectorheading")) {
        trackingmode = 0;
        a.apaon = 1;
        a.apamode = 4;
        a.headingerror = 0.0;
        reply(0, "Vector heading on.");
        return true;
    }
    if (l.is(0, "vectortarget")) {
        a.apaon = 1;
        a.apamode = 5;
        a.headingerror = 0.0;
        reply(0, "Vector target on.");
        return true;
    }
    if (l.is(0, "bank")) {
        double b = 0.0;
        if (!attitude_value(l, b)) return true;
        a.aileronset = 0.0;
        a.rudderset = 0.0;
        a.targetbank = b;
        a.bankerror = 0.0;
        a.apaon = 1;
        return true;
    }
    if (l.is(0, "pitch")) {
        double p = 0.0;
        if (!attitude_value(l, p)) return true;
        a.elevatorset = 0.0;
        a.targetpitch = p;
        a.pitcherror = 0.0;
        a.apaon = 1;
        return true;
    }
    return false;
}
