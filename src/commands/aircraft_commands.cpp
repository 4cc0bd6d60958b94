/*
 * Handles console commands for brakes, engines, radios, trim, time acceleration, flight-control
 * surfaces, lights, views and object moves. Each handler gets a parsed CommandLine and returns
 * true when the line is its own, even when an out-of-range value is then ignored. It returns false
 * so that another handler can try the line. A bad number goes through bad_number. The work is done
 * on the global `app` Autopilot and on the globals timeacc, blocktimeacc, reverse and retrothrust.
 * None of the handlers uses its bool& parameter.
 */
#include "commands/aircraft_commands.h"

#include <cstring>

#include "commands/arguments.h"
#include "commands/flightplan_state.h"
#include "core/console.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/laws.h"
#include "simlink/connection.h"
#include "simlink/ids.h"

namespace {

// Matching is exact and case-sensitive, through strcmp.
bool one_of(const char* word, std::initializer_list<const char*> forms)
{
    for (const char* f : forms)
        if (std::strcmp(word, f) == 0) return true;
    return false;
}

// A direct-surface percentage: 0 .. 102, where anything strictly between 98 and 102 is full
// deflection (a stick pushed to its stop). False: outside the range, the line is ignored.
bool surface_fraction(const CommandLine& l, double& fraction)
{
    double p = 0.0;
    if (!arg_double(l, 2, p) || p < 0.0 || p > 102.0) return false;
    // 50 gives 0.5, 98 gives 0.98, and 99 and 101.9 give 1.0. Exactly 102 is outside the open
    // interval, so it gives 1.02.
    fraction = p > 98.0 && p < 102.0 ? 1.0 : p / 100.0;
    return true;
}

// Every direct-surface command, including "neutral", sets these autopilot fields before writing a
// surface value.
void direct_mode()
{
    app->apaon = 1;
    app->apamode = 3;
}

// The fixed place the move commands put an object: 5000 ft, wings nearly level, heading south.
void move_object(sc::ObjectId object, const char* reply)
{
    // Without a simulator connection, nothing moves and no reply is printed.
    if (!hSimConnect) return;
    // Own aircraft and target get the same fixed position record.
    const sc::InitPosition pos{49.4987, 11.066897, 5000.0, -0.0, -1.0, 180.0, 0, 0};
    SimConnect_SetDataOnSimObject(hSimConnect, simlink::DEF_INITPOS, object, sc::data_set_flag_default, 1,
                                  sizeof pos, &pos);
    add_keyb_buffer(reply, 0);
}

}  // namespace

bool handle_aircraft_systems(const CommandLine& l, bool&)
{
    Autopilot& a = *app;
    if (l.is(0, "set") && l.is(1, "current") && l.is(2, "utc")) {
        a.set_currentdate();
        return true;
    }
    if (l.is(0, "set") && l.is(1, "brakes")) {
        double x = 0.0;
        if (!arg_double(l, 2, x)) return bad_number(l, 2);
        a.operate_brakes(x);
        return true;
    }
    // With operate or release as the first word, only the brake and parking-brake forms are taken
    // here. "operate brakes" and "release wheelbrake" return false, and handle_aircraft_operations
    // matches the wheelbrake forms.
    if (l.is(0, "release") || l.is(0, "operate")) {
        const bool op = l.is(0, "operate");
        if (l.is(1, "brakes") && !op) {
            a.release_brakes();
            return true;
        }
        if (l.is(1, "parkingbrake") || l.is(1, "parkingbrakes")) {
            if (op)
                a.parkingbrakes_on();
            else
                a.parkingbrakes_off();
            return true;
        }
        return false;
    }
    if (l.is(0, "engine") && l.is(1, "start")) {
        a.engine_start();
        return true;
    }
    if (l.is(0, "engine") && l.is(1, "stop")) {
        a.engine_stop();
        return true;
    }
    return false;
}

bool handle_set_radios(const CommandLine& l, bool&)
{
    // At least three words are needed: "set nav1" alone is not taken by this handler.
    if (!l.is(0, "set") || l.count < 3) return false;
    const char* w = l.word(1);
    if (!one_of(w, {"nav1", "nav2", "com", "xpndr", "transponder"})) return false;
    double f = 0.0;
    if (!arg_double(l, 2, f)) return bad_number(l, 2);
    Autopilot& a = *app;
    if (l.is(1, "nav1")) a.set_nav1freq(f);
    else if (l.is(1, "nav2")) a.set_nav2freq(f);
    else if (l.is(1, "com")) a.set_comfreq(f);
    else a.set_xpndrfreq(f);
    return true;
}

bool handle_trim_and_time(const CommandLine& l, bool&)
{
    Autopilot& a = *app;
    double x = 0.0;
    if (l.is(0, "set") && (l.is(1, "elevatortrim") || l.is(1, "et")) && l.count >= 3) {
        if (!arg_double(l, 2, x)) return bad_number(l, 2);
        // Percent becomes a fraction: 50 sets 0.5 and -100 sets -1.0. A value such as 150 is taken
        // as handled but changes nothing.
        if (x >= -100.0 && x <= 100.0) a.set_elevatortrim(x / 100.0);
        return true;
    }
    if (l.is(0, "set") && (l.is(1, "timeacc") || l.is(1, "timeacceleration"))) {
        if (!arg_double(l, 2, x)) return bad_number(l, 2);
        // Zero or a negative factor is ignored. An accepted factor also goes into the global
        // timeacc, which "ta" below leaves alone.
        if (x > 0.0) {
            a.set_timeacc(x);
            timeacc = x;
        }
        return true;
    }
    if (l.is(0, "timeacc") && l.is(1, "plus")) {
        a.incr_timeacc();
        return true;
    }
    if (l.is(0, "timeacc") && l.is(1, "minus")) {
        a.decr_timeacc();
        return true;
    }
    if (l.is(0, "ta")) {
        if (!arg_double(l, 1, x)) return bad_number(l, 1);
        if (x > 0.0) a.set_timeacc(x);
        return true;
    }
    if ((l.is(0, "block") || l.is(0, "deblock")) && (l.is(1, "timeacc") || l.is(1, "timeacceleration"))) {
        // "block" sets blocktimeacc and "deblock" clears it.
        blocktimeacc = l.is(0, "block");
        return true;
    }
    if (l.is(0, "pause")) {
        a.pause_sim();
        return true;
    }
    if (l.is(0, "unpause")) {
        a.unpause_sim();
        return true;
    }
    return false;
}

bool handle_aircraft_operations(const CommandLine& l, bool&)
{
    Autopilot& a = *app;
    const char* w0 = l.word(0);
    double v = 0.0;

    if (l.is(0, "burn") && (l.is(1, "main") || l.is(1, "hover")) && l.count >= 3) return true;

    // Direct surfaces: the attitude channel moves them as commanded, every cycle.
    if (l.count >= 3 && one_of(w0, {"ail", "aileron", "elv", "elevator", "rud", "rudder"}) &&
        !l.is(1, "neutral")) {
        const bool ail = one_of(w0, {"ail", "aileron"}), elv = one_of(w0, {"elv", "elevator"});
        // Rudder follows aileron, with right positive. Elevator has up positive, so "elv down 50"
        // sets elevatorset to -0.5.
        const char* plus = ail ? "right" : elv ? "up" : "right";
        const char* minus = ail ? "left" : elv ? "down" : "left";
        // A wrong direction word, such as "ail up 20", is not taken here.
        if (!l.is(1, plus) && !l.is(1, minus)) return false;
        double f = 0.0;
        // An out-of-range percentage still counts as handled, but neither the mode nor any surface
        // changes.
        if (!surface_fraction(l, f)) return true;
        direct_mode();
        const double value = l.is(1, plus) ? f : -f;
        (ail ? a.aileronset : elv ? a.elevatorset : a.rudderset) = value;
        return true;
    }
    if (one_of(w0, {"flp", "flaps"}) && l.count >= 2) {
        if (!arg_double(l, 1, v)) return bad_number(l, 1);
        // Notches 0..5 are accepted. Values outside that range are taken as handled and ignored.
        if (v >= 0.0 && v <= 5.0) a.operate_flaps(truncate_to_int(v));
        return true;
    }
    if (l.is(0, "toggle") && l.is(1, "view")) return a.toggle_view(), true;
    if (l.is(0, "view")) {
        static constexpr const char* directions[] = {"forward", "forwardright", "right", "rearright",
                                                     "rear", "rearleft", "left", "forwardleft",
                                                     "down", "up"};
        // The position in `directions` is the index passed on: "view rear" passes 4.
        for (int i = 0; i < 10; ++i)
            if (l.is(1, directions[i])) return a.view_direction(i), true;
        if (l.is(1, "reset")) return a.view_direction(22), true;
        return false;
    }
    if (l.is(0, "operate") && l.is(1, "gear")) return true;
    if (l.is(0, "toggle") && l.is(1, "pushback")) return a.toggle_pushback(), true;
    if (l.is(0, "toggle") && l.is(1, "afterburner")) return a.toggle_afterburner(), true;
    // Word 1 is read once here for all the on/off commands that follow.
    const bool on = l.is(1, "on"), off = l.is(1, "off");
    if (l.is(0, "smoke") && (on || off)) return on ? a.operate_smokeon() : a.operate_smokeoff(), true;
    if (l.is(0, "joystick") && (on || off)) return on ? a.joystick_on() : a.joystick_off(), true;
    if (l.is(0, "autorudder") && (on || off)) return on ? a.autorudder_on() : a.autorudder_off(), true;
    if ((l.is(0, "inverse") || l.is(0, "normal")) && l.is(1, "controls")) {
        reverse = l.is(0, "inverse");
        set_button(BTN_INV, reverse);
        return true;
    }
    if (l.is(0, "gear") && (l.is(1, "up") || l.is(1, "down")))
        return l.is(1, "up") ? a.operate_gearup() : a.operate_geardown(), true;
    if (l.is(0, "spoilers") && (on || off)) return on ? a.operate_spoilerson() : a.operate_spoilersoff(), true;
    if (l.is(0, "landinglights") && (on || off))
        return on ? a.operate_landinglightson() : a.operate_landinglightsoff(), true;
    if (l.is(0, "strobelights") && (on || off))
        return on ? a.operate_strobelightson() : a.operate_strobelightsoff(), true;
    if (l.is(0, "navlights") && (on || off)) return on ? a.operate_navlightson() : a.operate_navlightsoff(), true;
    // "operate" only sets brakeshold. "release" also calls release_brakes before clearing it.
    if (l.is(0, "operate") && l.is(1, "wheelbrake")) return a.brakeshold = 1, true;
    if (l.is(0, "release") && l.is(1, "wheelbrake")) {
        a.release_brakes();
        a.brakeshold = 0;
        return true;
    }
    if (l.is(0, "retrothrust") && (on || off)) return retrothrust = on, true;
    if (l.is(0, "throttle") && l.is(1, "zero")) return a.turnenginesoff(), true;
    if (l.is(0, "set") && l.is(1, "throttle") && l.count >= 3) {
        if (!arg_double(l, 2, v)) return bad_number(l, 2);
        // 0 and 100 are both accepted. Other values are taken as handled but ignored.
        if (v >= 0.0 && v <= 100.0) a.set_throttle(v);
        return true;
    }
    if (one_of(w0, {"elv", "elevator", "ail", "aileron", "rud", "rudder"}) && l.is(1, "neutral")) {
        direct_mode();
        if (one_of(w0, {"elv", "elevator"})) a.elevatorset = 0.0;
        if (one_of(w0, {"ail", "aileron"})) {
            a.aileronset = 0.0;
            // Neutral aileron also sets the bank target to 0, not just the surface.
            a.targetbank = 0.0;
        }
        if (one_of(w0, {"rud", "rudder"})) a.rudderset = 0.0;
        return true;
    }
    if (l.is(0, "move") && l.is(1, "me")) return move_object(sc::object_id_user, "move own ac done."), true;
    if (l.is(0, "move") && l.is(1, "tgt")) {
        const int sel = a.selectedtarget;
        // A selected index outside 0..MAX_TARGETS-1 is taken as handled, with no move and no
        // reply.
        if (sel >= 0 && sel < MAX_TARGETS) move_object(a.targets[sel].objectid, "move tgt done.");
        return true;
    }
    return false;
}

bool handle_stop_engines(const CommandLine& l, bool&)
{
    // Both words are required: "stop" alone is left for other handlers.
    if (!l.is(0, "stop") || !l.is(1, "engines")) return false;
    app->turnenginescompleteoff();
    return true;
}
