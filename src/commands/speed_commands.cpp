// The speed channel: its set-point, and engaging it.
#include "commands/arguments.h"
#include "commands/mode_commands.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "settings/limits.h"

namespace {


// One of the aircraft definition's speeds (knots) by name.
struct SpeedPreset {
    const char* word;
    const double* knots;
    const char* reply;
};
const SpeedPreset presets[] = {
    {"takeoffspeed", &takeoff_speed, "Speed adjusted to %4.0f knots, takeoff speed."},
    {"minimumspeed", &minimum_speed, "Speed is set to minimum speed: %4.0f knots."},
    {"cruisingspeed", &cruising_speed, "Speed set to cruising speed: %4.0f knots."},
    {"approachspeed", &approach_entry_speed, "Speed set to approach entry speed: %4.0f knots."},
};

// A speed typed in `unit`, kept in its range (in that unit). An aeroplane in the air is never
// asked to fly slower than its definition's minimum speed ("set speed 0" glided it into the
// ground); on the ground (taxiing to a stop) and in a helicopter (hovering) 0 is a speed.
double limited_speed(double v, SpeedUnit unit)
{
    const double ms_per_unit = speed_to_ms(1.0, unit);
    double min_kt = limits::speed_kt.min;
    if (app && !app->onground && !app->helicopter && minimum_speed > min_kt) min_kt = minimum_speed;
    return limited(limits::speed_kt.name, v, min_kt * KNOTS / ms_per_unit, limits::speed_kt.max * KNOTS / ms_per_unit);
}

void engage_speed_hold()
{
    Autopilot& a = *app;
    a.speederrorsum = 0.0;
    a.apsmode = 2;
    a.apson = 1;
    if (show_knt) set_button(BTN_SPD, true);
    if (show_mach) set_button(BTN_MCH, true);
}

}  // namespace

bool handle_set_speed(const CommandLine& l, bool&)
{
    if (!l.is(0, "set") || !l.is(1, "speed", "ias") || l.count < 3) return false;
    Autopilot& a = *app;
    for (const SpeedPreset& p : presets) {
        if (!l.is(2, p.word)) continue;
        a.targetspeed = *p.knots * KNOTS;
        update_spd_display();
        reply(1, p.reply, *p.knots);
        return true;
    }
    double v = 0.0;
    if (!arg_double(l, 2, v)) return bad_number(l, 2);
    // The set-point only: the channel stays as it is.
    const SpeedUnit unit = speed_rule_a();
    v = limited_speed(v, unit);
    a.targetspeed = speed_to_ms(v, unit);
    update_spd_display();
    reply(1,
          unit == SpeedUnit::knots  ? "Speed set to %4.0f knots."
          : unit == SpeedUnit::mach ? "Speed set to mach %4.2f."
                                    : "Speed set to %4.2f meters per second.",
          v);
    return true;
}

bool handle_run_speed(const CommandLine& l, bool&)
{
    const bool run = l.is(0, "run");
    if ((!run && !l.is(0, "maintain")) || !l.is(1, "speed", "spd")) return false;
    Autopilot& a = *app;
    double v = 0.0;
    if (run) {
        if (!arg_double(l, 2, v)) return bad_number(l, 2);
        const SpeedUnit unit = speed_rule_a();
        v = limited_speed(v, unit);
        a.targetspeed = speed_to_ms(v, unit);
        update_spd_display();
        engage_speed_hold();
        reply(1,
              unit == SpeedUnit::knots  ? "Speed set to %4.0f knots."
              : unit == SpeedUnit::mach ? "Speed set to mach %4.2f."
                                        : "Speed set to %4.2f m/s.",
              v);
        return true;
    }
    // "maintain speed" alone holds the set-point there is; with a number, the number is knots
    // only by the running plan's switch, m/s otherwise.
    if (l.count >= 3) {
        if (!arg_double(l, 2, v)) return bad_number(l, 2);
        const SpeedUnit unit = plan_knots() ? SpeedUnit::knots : SpeedUnit::metres_per_second;
        a.targetspeed = speed_to_ms(limited_speed(v, unit), unit);
        update_spd_display();
    }
    engage_speed_hold();
    return true;
}
