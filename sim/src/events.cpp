// Client events by name, with their 32-bit data as a flight simulator takes them.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>
#include <string_view>
#include <unordered_map>

#include "simulator_impl.h"
#include "sim/units.h"

namespace skyvane::sim {
namespace {

// Radio frequencies arrive as binary-coded decimal: 0x11390 is 113.90 MHz; the four-digit form
// without the leading 1 (0x1390) is accepted too.
double bcd_value(std::int32_t data) {
  // Reads the nibbles from lowest to highest, each one a decimal digit worth ten times the last:
  // 0x1390 gives 0 + 9×10 + 3×100 + 1×1000 = 1390. Data 0 gives 0.
  double v = 0;
  double place = 1;
  auto u = static_cast<std::uint32_t>(data);
  while (u) {
    const unsigned d = u & 0xF;
    // A nibble of A to F is not a decimal digit, so the whole value is rejected with -1, which
    // every caller tests for.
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
  // Values under 10000 are the four-digit form, so the leading 100 MHz is added back. 0x1390 gives
  // 1390, which becomes 100 + 13.90 = 113.90. 0x11390 gives 11390, which becomes 113.90 directly.
  return v < 10000 ? 100.0 + v / 100.0 : v / 100.0;
}
// One-sided lever: 0 maps to 0, full scale maps to 1, and negative data clamps to 0.
double lever(std::int32_t data) { return std::clamp(static_cast<double>(data) / kEventAxisFullScale, 0.0, 1.0); }
double axis_0_1(std::int32_t data) {  // -16383 .. 16383 to 0 .. 1
  // Centred axis shifted up by full scale: the lowest value gives 0, a centred 0 gives 0.5, and
  // full scale gives 1. Values beyond the range clamp.
  return std::clamp((static_cast<double>(data) + kEventAxisFullScale) / (2 * kEventAxisFullScale), 0.0, 1.0);
}

// What an event does to the simulator, given its data.
using Handler = void (*)(Simulator&, Simulator::Impl&, std::int32_t data);

// The flap lever has five positions over 0 .. 16383 (data = position x 4095): up, the aircraft's
// take-off, approach and landing flaps, and the last detent.
void flaps_from_data(Simulator& s, Simulator::Impl& m, std::int32_t d) {
  const int detents = static_cast<int>(m.ac.flap_detents_deg.size());
  // With no flaps or a single position there is nothing to select, so the event is ignored.
  if (detents <= 1) return;
  // Scales the lever to 0..4 and rounds to the nearest position. With the 0..16383 range, data
  // 8190 gives 1.9996, which rounds to position 2.
  const long position = std::lround(lever(d) * 4.0);
  // Position 0 and position 4 go straight to the first and last detent. Positions 1 to 3 are
  // looked up in the aircraft's flap_settings, so those entries hold detent indices rather than
  // angles.
  s.set_flaps_index(position <= 0 ? 0 : position >= 4 ? detents - 1 : m.ac.flap_settings[position - 1]);
}

// Built once: an event sent in every cycle (a throttle lever) costs one lookup, no allocation.
const std::unordered_map<std::string_view, Handler>& event_table() {
  // A function-local static is built on first use, and C++ guarantees that happens once even
  // across threads. The keys point at string literals, so they stay valid for the whole program.
  // Keys are upper case because send_event upper-cases the name before lookup. Captureless lambdas
  // convert to the Handler function pointer.
  static const std::unordered_map<std::string_view, Handler> table = {
      {"NAV1_RADIO_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { const double f = bcd_mhz(d); if (f > 0) s.set_nav1_frequency(f); }},
      {"NAV2_RADIO_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { const double f = bcd_mhz(d); if (f > 0) m.st.nav2_frequency_mhz = f; }},
      {"COM_RADIO_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { const double f = bcd_mhz(d); if (f > 0) m.st.com1_frequency_mhz = f; }},
      {"XPNDR_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { const double v = bcd_value(d); if (v >= 0 && v <= 7777) m.st.transponder_code = static_cast<int>(v); }},
      {"ADF_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { const double v = bcd_value(d); if (v >= 0) m.st.adf_frequency_khz = v; }},
      {"VOR1_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { m.st.nav1_obs_deg = std::fmod(std::fmod(static_cast<double>(d), 360.0) + 360.0, 360.0); }},
      {"AP_MASTER", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.autopilot_master = !m.st.autopilot_master; }},
      {"TOGGLE_PUSHBACK", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.in.pushback = !m.in.pushback; m.st.pushback = m.in.pushback; }},
      {"TOGGLE_AFTERBURNER", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.afterburner = !m.st.afterburner; }},
      {"SMOKE_ON", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.smoke = true; }},
      {"SMOKE_OFF", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.smoke = false; }},
      {"GEAR_UP", [](Simulator& s, Simulator::Impl&, std::int32_t) { s.set_gear_down(false); }},
      {"GEAR_DOWN", [](Simulator& s, Simulator::Impl&, std::int32_t) { s.set_gear_down(true); }},
      {"GEAR_TOGGLE", [](Simulator& s, Simulator::Impl& m, std::int32_t) { s.set_gear_down(!m.in.gear_down); }},
      {"SPOILERS_ON", [](Simulator& s, Simulator::Impl&, std::int32_t) { s.set_spoilers(1.0); }},
      {"SPOILERS_OFF", [](Simulator& s, Simulator::Impl&, std::int32_t) { s.set_spoilers(0.0); }},
      {"SPOILERS_TOGGLE", [](Simulator& s, Simulator::Impl& m, std::int32_t) { s.set_spoilers(m.in.spoilers > 0 ? 0.0 : 1.0); }},
      {"FLAPS_SET", flaps_from_data},
      {"FLAPS_UP", [](Simulator& s, Simulator::Impl&, std::int32_t) { s.set_flaps_index(0); }},
      {"FLAPS_DOWN", [](Simulator& s, Simulator::Impl&, std::int32_t) { s.set_flaps_index(1000); }},
      {"FLAPS_INCR", [](Simulator& s, Simulator::Impl& m, std::int32_t) { s.set_flaps_index(m.in.flaps_index + 1); }},
      {"FLAPS_DECR", [](Simulator& s, Simulator::Impl& m, std::int32_t) { s.set_flaps_index(m.in.flaps_index - 1); }},
      {"LANDING_LIGHTS_ON", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.lights.landing = true; }},
      {"LANDING_LIGHTS_OFF", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.lights.landing = false; }},
      {"STROBES_ON", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.lights.strobe = true; }},
      {"STROBES_OFF", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.lights.strobe = false; }},
      {"TOGGLE_NAV_LIGHTS", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.lights.nav = !m.st.lights.nav; }},
      {"TOGGLE_BEACON_LIGHTS", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.lights.beacon = !m.st.lights.beacon; }},
      {"PAUSE_ON", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.paused = true; }},
      {"PAUSE_OFF", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.paused = false; }},
      {"PAUSE_TOGGLE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.paused = !m.paused; }},
      {"SIM_RATE_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_simulation_rate(static_cast<double>(d)); }},
      {"SIM_RATE_INCR", [](Simulator& s, Simulator::Impl& m, std::int32_t) { s.set_simulation_rate(m.rate * 2.0); }},
      {"SIM_RATE_DECR", [](Simulator& s, Simulator::Impl& m, std::int32_t) { s.set_simulation_rate(m.rate * 0.5); }},
      {"ELEVATOR_TRIM_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_elevator_trim(static_cast<double>(d) / kEventAxisFullScale); }},
      {"AXIS_ELEVATOR_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_elevator(-static_cast<double>(d) / kEventAxisFullScale); }},
      {"AXIS_AILERONS_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_aileron(-static_cast<double>(d) / kEventAxisFullScale); }},
      {"AXIS_RUDDER_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_rudder(static_cast<double>(d) / kEventAxisFullScale); }},
      {"BRAKES", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.in.brake_left = m.in.brake_right = 1.0; m.brake_timer = 0.5; }},
      {"AXIS_LEFT_BRAKE_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { m.brake_timer = 0; m.in.brake_left = axis_0_1(d); }},
      {"AXIS_RIGHT_BRAKE_SET", [](Simulator&, Simulator::Impl& m, std::int32_t d) { m.brake_timer = 0; m.in.brake_right = axis_0_1(d); }},
      {"PARKING_BRAKES", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_parking_brake(d != 0); }},
      {"VIEW_MODE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.view_mode = (m.st.view_mode + 1) % 4; }},
      {"JOYSTICK_CALIBRATE", [](Simulator&, Simulator::Impl& m, std::int32_t d) { m.st.joystick_calibrated = d != 0; }},
      {"AUTORUDDER_TOGGLE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.in.auto_coordination = !m.in.auto_coordination; m.st.auto_coordination = m.in.auto_coordination; }},
      {"THROTTLE_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_throttle_all(lever(d)); }},
      {"THROTTLE1_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_throttle(0, lever(d)); }},
      {"THROTTLE2_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_throttle(1, lever(d)); }},
      {"THROTTLE3_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_throttle(2, lever(d)); }},
      {"THROTTLE4_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_throttle(3, lever(d)); }},
      {"MIXTURE_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_mixture(lever(d)); }},
      {"PROP_PITCH_SET", [](Simulator& s, Simulator::Impl&, std::int32_t d) { s.set_prop(lever(d)); }},
      {"FLY_BY_WIRE_ELAC_TOGGLE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.fbw_elac = !m.st.fbw_elac; }},
      {"FLY_BY_WIRE_FAC_TOGGLE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.fbw_fac = !m.st.fbw_fac; }},
      {"FLY_BY_WIRE_SEC_TOGGLE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.fbw_sec = !m.st.fbw_sec; }},
      {"PITOT_HEAT_TOGGLE", [](Simulator&, Simulator::Impl& m, std::int32_t) { m.st.pitot_heat = !m.st.pitot_heat; }},
      {"ENGINE_AUTO_START", [](Simulator&, Simulator::Impl& m, std::int32_t) {
         // Only the aircraft's engine count is switched on, and only while fuel remains. With an
         // empty tank the engines are set off.
         for (int i = 0; i < m.ac.engine.count; ++i) m.in.engine_on[i] = m.fuel_gal > 0;
         // Full-rich mixture clears the mixture <= 0.05 cutoff in piston_thrust, which would
         // otherwise leave a started piston engine producing nothing.
         m.in.mixture = 1.0;
       }},
      {"ENGINE_AUTO_SHUTDOWN", [](Simulator&, Simulator::Impl& m, std::int32_t) { for (auto& on : m.in.engine_on) on = false; }},
  };
  // Returns a reference to the single static table; no copy is made per call.
  return table;
}

// Longer than any event name: a longer name is unknown.
constexpr std::size_t kMaxEventName = 64;

}  // namespace

// Looks up the name without regard to case, runs its handler with both the public simulator and
// its implementation, then refreshes state. Returns false and writes a message to error, if one
// was given, when the name is unknown. A null error pointer is allowed.
bool Simulator::send_event(std::string_view name, std::int32_t data, std::string* error) {
  // A fixed stack buffer keeps the per-cycle lookup free of allocation.
  char upper[kMaxEventName];
  const auto& table = event_table();
  // Starts as "not found", so a name that skips the lookup below falls through to the
  // unknown-event path.
  auto it = table.end();
  // A name longer than the 64-byte buffer cannot be a table key and is reported unknown without
  // being copied. An empty name is looked up as an empty key, finds nothing, and is also reported
  // unknown.
  if (name.size() <= sizeof upper) {
    for (std::size_t i = 0; i < name.size(); ++i)
      upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    // The view covers only the copied characters, so no terminator is needed. The view is used
    // only for this lookup and is not kept.
    it = table.find(std::string_view(upper, name.size()));
  }
  if (it == table.end()) {
    // The message quotes the name as the caller spelled it, not the upper-cased copy.
    if (error) *error = "unknown event '" + std::string(name) + "'";
    return false;
  }
  // Handlers either call public setters on the simulator or write impl_ fields directly.
  it->second(*this, *impl_, data);
  // Runs after every handled event, so an unknown name returns before touching the simulator at
  // all.
  impl_->refresh_state();
  return true;
}

}  // namespace skyvane::sim
