// Client events by name, with their 32-bit data as a flight simulator takes them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "simulator_impl.h"
#include "sim/units.h"

namespace skyvane::sim {
namespace {

std::string upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// Radio frequencies arrive as binary-coded decimal: 0x11390 is 113.90 MHz; the four-digit form
// without the leading 1 (0x1390) is accepted too.
double bcd_value(std::int32_t data) {
  double v = 0;
  double place = 1;
  auto u = static_cast<std::uint32_t>(data);
  while (u) {
    const unsigned d = u & 0xF;
    if (d > 9) return -1;
    v += d * place;
    place *= 10;
    u >>= 4;
  }
  return v;
}
double bcd_mhz(std::int32_t data) {
  const double v = bcd_value(data);
  if (v < 0) return -1;
  return v < 10000 ? 100.0 + v / 100.0 : v / 100.0;
}
double lever(std::int32_t data) { return std::clamp(static_cast<double>(data) / kEventAxisFullScale, 0.0, 1.0); }
double axis_0_1(std::int32_t data) {  // -16383 .. 16383 to 0 .. 1
  return std::clamp((static_cast<double>(data) + kEventAxisFullScale) / (2 * kEventAxisFullScale), 0.0, 1.0);
}

}  // namespace

bool Simulator::send_event(std::string_view name, std::int32_t data, std::string* error) {
  Impl& m = *impl_;
  AircraftState& st = m.st;
  const std::string n = upper(name);
  // The flap lever has five positions over 0 .. 16383 (data = position x 4095): up, the aircraft's
  // take-off, approach and landing flaps, and the last detent.
  auto flaps_from_data = [&](std::int32_t d) {
    const int detents = static_cast<int>(m.ac.flap_detents_deg.size());
    if (detents <= 1) return;
    const long position = std::lround(lever(d) * 4.0);
    set_flaps_index(position <= 0 ? 0 : position >= 4 ? detents - 1 : m.ac.flap_settings[position - 1]);
  };
  auto rate_change = [&](double factor) { set_simulation_rate(m.rate * factor); };

  using Handler = std::function<void(std::int32_t)>;
  const std::unordered_map<std::string, Handler> table = {
      {"NAV1_RADIO_SET", [&](std::int32_t d) { const double f = bcd_mhz(d); if (f > 0) set_nav1_frequency(f); }},
      {"NAV2_RADIO_SET", [&](std::int32_t d) { const double f = bcd_mhz(d); if (f > 0) st.nav2_frequency_mhz = f; }},
      {"COM_RADIO_SET", [&](std::int32_t d) { const double f = bcd_mhz(d); if (f > 0) st.com1_frequency_mhz = f; }},
      {"XPNDR_SET", [&](std::int32_t d) { const double v = bcd_value(d); if (v >= 0 && v <= 7777) st.transponder_code = static_cast<int>(v); }},
      {"ADF_SET", [&](std::int32_t d) { const double v = bcd_value(d); if (v >= 0) st.adf_frequency_khz = v; }},
      {"VOR1_SET", [&](std::int32_t d) { st.nav1_obs_deg = std::fmod(std::fmod(static_cast<double>(d), 360.0) + 360.0, 360.0); }},
      {"AP_MASTER", [&](std::int32_t) { st.autopilot_master = !st.autopilot_master; }},
      {"TOGGLE_PUSHBACK", [&](std::int32_t) { m.in.pushback = !m.in.pushback; st.pushback = m.in.pushback; }},
      {"TOGGLE_AFTERBURNER", [&](std::int32_t) { st.afterburner = !st.afterburner; }},
      {"SMOKE_ON", [&](std::int32_t) { st.smoke = true; }},
      {"SMOKE_OFF", [&](std::int32_t) { st.smoke = false; }},
      {"GEAR_UP", [&](std::int32_t) { set_gear_down(false); }},
      {"GEAR_DOWN", [&](std::int32_t) { set_gear_down(true); }},
      {"GEAR_TOGGLE", [&](std::int32_t) { set_gear_down(!m.in.gear_down); }},
      {"SPOILERS_ON", [&](std::int32_t) { set_spoilers(1.0); }},
      {"SPOILERS_OFF", [&](std::int32_t) { set_spoilers(0.0); }},
      {"SPOILERS_TOGGLE", [&](std::int32_t) { set_spoilers(m.in.spoilers > 0 ? 0.0 : 1.0); }},
      {"FLAPS_SET", flaps_from_data},
      {"FLAPS_UP", [&](std::int32_t) { set_flaps_index(0); }},
      {"FLAPS_DOWN", [&](std::int32_t) { set_flaps_index(1000); }},
      {"FLAPS_INCR", [&](std::int32_t) { set_flaps_index(m.in.flaps_index + 1); }},
      {"FLAPS_DECR", [&](std::int32_t) { set_flaps_index(m.in.flaps_index - 1); }},
      {"LANDING_LIGHTS_ON", [&](std::int32_t) { st.lights.landing = true; }},
      {"LANDING_LIGHTS_OFF", [&](std::int32_t) { st.lights.landing = false; }},
      {"STROBES_ON", [&](std::int32_t) { st.lights.strobe = true; }},
      {"STROBES_OFF", [&](std::int32_t) { st.lights.strobe = false; }},
      {"TOGGLE_NAV_LIGHTS", [&](std::int32_t) { st.lights.nav = !st.lights.nav; }},
      {"TOGGLE_BEACON_LIGHTS", [&](std::int32_t) { st.lights.beacon = !st.lights.beacon; }},
      {"PAUSE_ON", [&](std::int32_t) { m.paused = true; }},
      {"PAUSE_OFF", [&](std::int32_t) { m.paused = false; }},
      {"PAUSE_TOGGLE", [&](std::int32_t) { m.paused = !m.paused; }},
      {"SIM_RATE_SET", [&](std::int32_t d) { set_simulation_rate(static_cast<double>(d)); }},
      {"SIM_RATE_INCR", [&](std::int32_t) { rate_change(2.0); }},
      {"SIM_RATE_DECR", [&](std::int32_t) { rate_change(0.5); }},
      {"ELEVATOR_TRIM_SET", [&](std::int32_t d) { set_elevator_trim(static_cast<double>(d) / kEventAxisFullScale); }},
      {"AXIS_ELEVATOR_SET", [&](std::int32_t d) { set_elevator(-static_cast<double>(d) / kEventAxisFullScale); }},
      {"AXIS_AILERONS_SET", [&](std::int32_t d) { set_aileron(-static_cast<double>(d) / kEventAxisFullScale); }},
      {"AXIS_RUDDER_SET", [&](std::int32_t d) { set_rudder(static_cast<double>(d) / kEventAxisFullScale); }},
      {"BRAKES", [&](std::int32_t) { m.in.brake_left = m.in.brake_right = 1.0; m.brake_timer = 0.5; }},
      {"AXIS_LEFT_BRAKE_SET", [&](std::int32_t d) { m.brake_timer = 0; m.in.brake_left = axis_0_1(d); }},
      {"AXIS_RIGHT_BRAKE_SET", [&](std::int32_t d) { m.brake_timer = 0; m.in.brake_right = axis_0_1(d); }},
      {"PARKING_BRAKES", [&](std::int32_t d) { set_parking_brake(d != 0); }},
      {"VIEW_MODE", [&](std::int32_t) { st.view_mode = (st.view_mode + 1) % 4; }},
      {"JOYSTICK_CALIBRATE", [&](std::int32_t d) { st.joystick_calibrated = d != 0; }},
      {"AUTORUDDER_TOGGLE", [&](std::int32_t) { m.in.auto_coordination = !m.in.auto_coordination; st.auto_coordination = m.in.auto_coordination; }},
      {"THROTTLE_SET", [&](std::int32_t d) { set_throttle_all(lever(d)); }},
      {"THROTTLE1_SET", [&](std::int32_t d) { set_throttle(0, lever(d)); }},
      {"THROTTLE2_SET", [&](std::int32_t d) { set_throttle(1, lever(d)); }},
      {"THROTTLE3_SET", [&](std::int32_t d) { set_throttle(2, lever(d)); }},
      {"THROTTLE4_SET", [&](std::int32_t d) { set_throttle(3, lever(d)); }},
      {"MIXTURE_SET", [&](std::int32_t d) { set_mixture(lever(d)); }},
      {"PROP_PITCH_SET", [&](std::int32_t d) { set_prop(lever(d)); }},
      {"FLY_BY_WIRE_ELAC_TOGGLE", [&](std::int32_t) { st.fbw_elac = !st.fbw_elac; }},
      {"FLY_BY_WIRE_FAC_TOGGLE", [&](std::int32_t) { st.fbw_fac = !st.fbw_fac; }},
      {"FLY_BY_WIRE_SEC_TOGGLE", [&](std::int32_t) { st.fbw_sec = !st.fbw_sec; }},
      {"PITOT_HEAT_TOGGLE", [&](std::int32_t) { st.pitot_heat = !st.pitot_heat; }},
      {"ENGINE_AUTO_START", [&](std::int32_t) {
         for (int i = 0; i < m.ac.engine.count; ++i) m.in.engine_on[i] = m.fuel_gal > 0;
         m.in.mixture = 1.0;
       }},
      {"ENGINE_AUTO_SHUTDOWN", [&](std::int32_t) { for (auto& on : m.in.engine_on) on = false; }},
  };
  auto it = table.find(n);
  if (it == table.end()) {
    if (error) *error = "unknown event '" + std::string(name) + "'";
    return false;
  }
  it->second(data);
  m.refresh_state();
  return true;
}

}  // namespace skyvane::sim
