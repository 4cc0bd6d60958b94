// The aircraft's systems and the simulator, worked directly: one or two client events, or a data
// write, for the user aircraft. Nothing is sent while there is no connection.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "flightcontrol/autopilot.h"
#include "platform/clock/clock.h"
#include "simlink/connection.h"
#include "simlink/outputs.h"

using namespace simlink;

namespace {

// Radios take their frequency as binary-coded decimal: the value printed with "%4.0f" and the
// digits read back as hexadecimal (113.90 MHz x 100 -> "11390" -> 0x11390).
std::uint32_t bcd(double value)
{
    if (!(value >= 0.0 && value < 1e8)) return 0;  // no radio takes such a value
    char text[32];
    std::snprintf(text, sizeof text, "%4.0f", value);
    return static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
}

void send(Event event, std::uint32_t data) { transmit_event(event, data); }

double clamp_fraction(double v) { return std::isfinite(v) ? (v < -1.0 ? -1.0 : (v > 1.0 ? 1.0 : v)) : 0.0; }

}  // namespace

void Autopilot::set_nav1freq(double freq_mhz) { send(EVT_NAV1_RADIO_SET, bcd(freq_mhz * 100.0)); }
void Autopilot::set_nav2freq(double freq_mhz) { send(EVT_NAV2_RADIO_SET, bcd(freq_mhz * 100.0)); }
void Autopilot::set_comfreq(double freq_mhz) { send(EVT_COM_RADIO_SET, bcd(freq_mhz * 100.0)); }
void Autopilot::set_xpndrfreq(double code) { send(EVT_XPNDR_SET, bcd(code)); }
void Autopilot::set_adffreq(double freq_khz) { send(EVT_ADF_SET, bcd(freq_khz)); }
void Autopilot::set_vorobs(double course_deg)
{
    send(EVT_VOR1_SET, course_deg >= 0.0 && course_deg < 4e9 ? static_cast<std::uint32_t>(course_deg) : 0);
}

// The brake axes run from -16383 (released) to +16383 (full); 10000 brakes firmly.
void Autopilot::operate_brakes(double)
{
    send(EVT_AXIS_LEFT_BRAKE_SET, 10000);
    send(EVT_AXIS_RIGHT_BRAKE_SET, 10000);
}
void Autopilot::release_brakes()
{
    send(EVT_AXIS_LEFT_BRAKE_SET, static_cast<std::uint32_t>(-16383));
    send(EVT_AXIS_RIGHT_BRAKE_SET, static_cast<std::uint32_t>(-16383));
}

void Autopilot::toggle_pushback() { send(EVT_TOGGLE_PUSHBACK, 1); }
void Autopilot::toggle_view() { send(EVT_VIEW_MODE, 1); }
void Autopilot::engine_start() { send(EVT_ENGINE_AUTO_START, 1); }
void Autopilot::engine_stop() { send(EVT_ENGINE_AUTO_SHUTDOWN, 1); }
void Autopilot::parkingbrakes_on() { send(EVT_PARKING_BRAKES, 1); }
void Autopilot::parkingbrakes_off() { send(EVT_PARKING_BRAKES, 0); }
void Autopilot::toggle_afterburner() { send(EVT_TOGGLE_AFTERBURNER, 1); }
void Autopilot::operate_smokeon() { send(EVT_SMOKE_ON, 1); }
void Autopilot::operate_smokeoff() { send(EVT_SMOKE_OFF, 1); }
void Autopilot::operate_gearup() { send(EVT_GEAR_UP, 1); }
void Autopilot::operate_geardown() { send(EVT_GEAR_DOWN, 1); }
void Autopilot::operate_spoilerson() { send(EVT_SPOILERS_ON, 1); }
void Autopilot::operate_spoilersoff() { send(EVT_SPOILERS_OFF, 1); }
void Autopilot::operate_flaps(i32 val)
{
    send(EVT_FLAPS_SET, val >= 0 && val <= 4 ? static_cast<std::uint32_t>(val) * 4095u : 0u);
}
void Autopilot::operate_landinglightson() { send(EVT_LANDING_LIGHTS_ON, 1); }
void Autopilot::operate_landinglightsoff() { send(EVT_LANDING_LIGHTS_OFF, 1); }
void Autopilot::operate_strobelightson() { send(EVT_STROBES_ON, 1); }
void Autopilot::operate_strobelightsoff() { send(EVT_STROBES_OFF, 1); }
// The navigation lights only have a toggle event.
void Autopilot::operate_navlightson() { send(EVT_TOGGLE_NAV_LIGHTS, 1); }
void Autopilot::operate_navlightsoff() { send(EVT_TOGGLE_NAV_LIGHTS, 1); }
void Autopilot::pause_sim() { send(EVT_PAUSE_ON, 1); }
void Autopilot::unpause_sim() { send(EVT_PAUSE_OFF, 1); }
// Auto-rudder has only a toggle event: toggle only from the other state, so these set a state.
void Autopilot::autorudder_on()
{
    if (autocoordination == 0.0) send(EVT_AUTORUDDER_TOGGLE, 1);
}
void Autopilot::autorudder_off()
{
    if (autocoordination == 1.0) send(EVT_AUTORUDDER_TOGGLE, 1);
}
void Autopilot::joystick_on() { send(EVT_JOYSTICK_CALIBRATE, 1); }
void Autopilot::joystick_off() { send(EVT_JOYSTICK_CALIBRATE, 0); }
void Autopilot::incr_timeacc() { send(EVT_SIM_RATE_INCR, 1); }
void Autopilot::decr_timeacc() { send(EVT_SIM_RATE_DECR, 1); }

void Autopilot::set_elevatortrim(double val)
{
    const double v = clamp_fraction(val) * 16383.0;
    send(EVT_ELEVATOR_TRIM_SET, static_cast<std::uint32_t>(static_cast<std::int32_t>(v)));
}

// The simulator knows rates in powers of two: step up (or down) until the wanted rate is reached
// or passed, one step every 500 ms of the program clock. A step that cannot be transmitted ends
// the loop at once instead of waiting forever.
void Autopilot::set_timeacc(double val)
{
    double r = timeacc;
    if (!(val > 0.0) || val == r) return;
    const bool up = val > r;
    for (int steps = 0; steps < 32 && (up ? val > r : val < r);) {
        if (!transmit_event(up ? EVT_SIM_RATE_INCR : EVT_SIM_RATE_DECR, 1)) return;
        ++steps;
        r = up ? r * 2.0 : r * 0.5;
        platform::clock_wait_ms(500);
    }
}

void Autopilot::set_throttle(double percent)
{
    for (Definition lever : {DEF_THROTTLE1, DEF_THROTTLE2, DEF_THROTTLE3, DEF_THROTTLE4})
        send_output(lever, percent);
}

void Autopilot::view_direction(i32) {}

// The simulator's clock set to the computer's present UTC: day of year, year, seconds of the day.
void Autopilot::set_currentdate()
{
    if (!hSimConnect) return;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    const int year = utc.tm_year + 1900;
    send_output(DEF_ZULU_DAY, dayofyear(year, utc.tm_mon + 1, utc.tm_mday));
    send_output(DEF_ZULU_YEAR, year);
    send_output(DEF_ZULU_TIME, utc.tm_hour * 3600.0 + utc.tm_min * 60.0 + utc.tm_sec);
    lsimzulutime = 0;
    simzulutime = 0;
}
