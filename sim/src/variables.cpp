// Simulator variables by name and unit text. Each variable has one quantity kind and an SI value;
// the unit text converts it (and a unit of another kind is refused).
#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "simulator_impl.h"
#include "sim/units.h"

namespace skyvane::sim {

// The kind of each quantity: resolve accepts a unit only when its kind equals the variable's kind,
// with one exception: a Number variable may also be read or written in a Fraction unit such as
// PERCENT.
enum class Kind { Length, Angle, Speed, VerticalSpeed, Pressure, Temperature, Volume, VolumeFlow, Weight,
                  Time, Fraction, Number };

// Converts between a variable's SI value and one unit. get_variable computes si * per_si + offset,
// and set_variable inverts this. For example, FAHRENHEIT (1.8, -459.67) turns 300 K into 540 -
// 459.67 = 80.33.
struct UnitDef {
  Kind kind;
  // set_variable divides by this, so it must not be zero.
  double per_si;     // value in this unit = SI value * per_si (+ offset)
  double offset = 0;
};

// Internal SI-ish value of each quantity kind: metres, radians, m/s, pascals, kelvin, US gallons,
// gallons per hour, pounds, seconds, fraction, plain number.
using Getter = std::function<double(const Simulator::Impl&, const AircraftState&, int index)>;
using Setter = std::function<void(Simulator&, Simulator::Impl&, int index, double si)>;
// Describes one named variable. get returns the value in the SI unit of kind. An empty set marks
// the variable read-only, and writable tests exactly that.
struct VarDef {
  Kind kind;
  Getter get;
  Setter set;
  // resolve subtracts this from the ":n" suffix to get a zero-based index. With the default of 1,
  // ":1" maps to 0. ENG FUEL FLOW GPH uses 0, so its ":1" maps to 1.
  int index_base = 1;   // the ":n" of the first engine
};

namespace {

// Puts names and units in lookup form: underscores become spaces, letters are upper-cased, and
// leading and trailing spaces are trimmed. " indicated_altitude " becomes "INDICATED ALTITUDE".
// Inner runs of spaces are kept, so "PLANE__ALTITUDE" does not match.
std::string norm(std::string_view s) {
  std::string u;
  for (char c : s) {
    if (c == '_') c = ' ';
    u.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
  }
  while (!u.empty() && u.back() == ' ') u.pop_back();
  // Trailing spaces are already gone here, so an all-space input has become empty and substr(0)
  // returns "".
  std::size_t i = 0;
  while (i < u.size() && u[i] == ' ') ++i;
  return u.substr(i);
}


// Unit table, built once on first use as a function-local static. Its keys are already normalised,
// so every lookup must pass through norm.
const std::unordered_map<std::string, UnitDef>& units() {
  static const std::unordered_map<std::string, UnitDef> u = {
      {"FEET", {Kind::Length, kMToFt}}, {"FOOT", {Kind::Length, kMToFt}}, {"FT", {Kind::Length, kMToFt}},
      {"METERS", {Kind::Length, 1}}, {"METER", {Kind::Length, 1}}, {"M", {Kind::Length, 1}},
      {"NAUTICAL MILES", {Kind::Length, 1 / kNmToM}},
      {"RADIANS", {Kind::Angle, 1}}, {"RADIAN", {Kind::Angle, 1}},
      {"DEGREES", {Kind::Angle, kRadToDeg}}, {"DEGREE", {Kind::Angle, kRadToDeg}},
      {"KNOTS", {Kind::Speed, kMpsToKt}}, {"KNOT", {Kind::Speed, kMpsToKt}},
      {"METERS PER SECOND", {Kind::Speed, 1}}, {"FEET PER SECOND", {Kind::Speed, kMToFt}},
      {"FEET PER MINUTE", {Kind::Speed, kMToFt * 60}},
      {"KILOMETERS PER HOUR", {Kind::Speed, 3.6}},
      {"PASCALS", {Kind::Pressure, 1}}, {"MILLIBARS", {Kind::Pressure, 0.01}},
      {"HECTOPASCALS", {Kind::Pressure, 0.01}}, {"INHG", {Kind::Pressure, 1 / kInHgToPa}},
      {"INCHES OF MERCURY", {Kind::Pressure, 1 / kInHgToPa}},
      {"CELSIUS", {Kind::Temperature, 1, -kCelsiusToKelvin}}, {"KELVIN", {Kind::Temperature, 1}},
      {"FAHRENHEIT", {Kind::Temperature, 1.8, -459.67}},
      {"GALLONS", {Kind::Volume, 1}}, {"GALLON", {Kind::Volume, 1}}, {"LITERS", {Kind::Volume, 3.785411784}},
      {"GALLONS PER HOUR", {Kind::VolumeFlow, 1}}, {"GPH", {Kind::VolumeFlow, 1}},
      {"POUNDS", {Kind::Weight, 1}}, {"LBS", {Kind::Weight, 1}}, {"KILOGRAMS", {Kind::Weight, kLbToKg}},
      {"SECONDS", {Kind::Time, 1}}, {"SECOND", {Kind::Time, 1}}, {"HOURS", {Kind::Time, 1 / 3600.0}},
      {"MINUTES", {Kind::Time, 1 / 60.0}},
      {"PERCENT", {Kind::Fraction, 100}}, {"PERCENT OVER 100", {Kind::Fraction, 1}},
      {"POSITION", {Kind::Fraction, 1}}, {"POSITION 16K", {Kind::Fraction, 16384}},
      {"POSITION 128", {Kind::Fraction, 128}},
      {"NUMBER", {Kind::Number, 1}}, {"BOOL", {Kind::Number, 1}}, {"BOOLEAN", {Kind::Number, 1}},
      {"ENUM", {Kind::Number, 1}}, {"MACH", {Kind::Number, 1}}, {"GFORCE", {Kind::Number, 1}},
      {"RPM", {Kind::Number, 1}}, {"MHZ", {Kind::Number, 1}}, {"FREQUENCY BCD16", {Kind::Number, 1}},
      {"RATIO", {Kind::Number, 1}}, {"SCALAR", {Kind::Number, 1}},
  };
  return u;
}

// AircraftState holds angles in degrees, and Angle getters must return radians.
double deg2rad(double d) { return d * kDegToRad; }

// Variable table. Getters read the state snapshot or the Impl. Setters go through Simulator's
// public setters, except PITOT HEAT, which writes m.st directly.
const std::unordered_map<std::string, VarDef>& variables() {
  using I = const Simulator::Impl&;
  using S = const AircraftState&;
  // Clamps an engine index into [0, kMaxEngines - 1], so an oversized ":n" reads the last engine
  // rather than past the array. Only getters use it.
  auto eng = [](int i) { return std::clamp(i, 0, kMaxEngines - 1); };
  static const std::unordered_map<std::string, VarDef> v = {
      {"VERTICAL SPEED", {Kind::Speed, [](I, S s, int) { return s.vertical_speed_mps; }, nullptr}},
      {"PLANE LATITUDE", {Kind::Angle, [](I, S s, int) { return deg2rad(s.lat_deg); }, nullptr}},
      {"PLANE LONGITUDE", {Kind::Angle, [](I, S s, int) { return deg2rad(s.lon_deg); }, nullptr}},
      {"PITOT HEAT", {Kind::Number, [](I, S s, int) { return s.pitot_heat ? 1.0 : 0.0; },
                      [](Simulator&, Simulator::Impl& m, int, double v) { m.st.pitot_heat = v != 0; }}},
      {"PLANE ALTITUDE", {Kind::Length, [](I, S s, int) { return s.alt_msl_m; }, nullptr}},
      // The altimeter is set to the sea-level pressure (QNH); its temperature error is not modelled.
      {"INDICATED ALTITUDE", {Kind::Length, [](I, S s, int) { return s.alt_msl_m; }, nullptr}},
      {"GROUND ALTITUDE", {Kind::Length, [](I, S s, int) { return s.ground_elevation_m; }, nullptr}},
      {"PLANE ALT ABOVE GROUND", {Kind::Length, [](I, S s, int) { return s.alt_agl_m; }, nullptr}},
      {"AIRSPEED TRUE", {Kind::Speed, [](I, S s, int) { return s.tas_kt * kKtToMps; }, nullptr}},
      {"AIRSPEED INDICATED", {Kind::Speed, [](I, S s, int) { return s.ias_kt * kKtToMps; }, nullptr}},
      {"GROUND VELOCITY", {Kind::Speed, [](I, S s, int) { return s.ground_speed_kt * kKtToMps; }, nullptr}},
      {"AIRSPEED MACH", {Kind::Number, [](I, S s, int) { return s.mach; }, nullptr}},
      {"MACH MAX OPERATE", {Kind::Number, [](I, S s, int) { return s.max_mach; }, nullptr}},
      {"PLANE HEADING DEGREES TRUE", {Kind::Angle, [](I, S s, int) { return deg2rad(s.heading_true_deg); }, nullptr}},
      {"PLANE HEADING DEGREES MAGNETIC", {Kind::Angle, [](I, S s, int) { return deg2rad(s.heading_magnetic_deg); }, nullptr}},
      {"MAGVAR", {Kind::Angle, [](I, S s, int) { return deg2rad(s.magvar_deg); }, nullptr}},
      {"SIMULATION RATE", {Kind::Number, [](I m, S, int) { return m.rate; },
                           [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_simulation_rate(v); }}},
      {"G FORCE", {Kind::Number, [](I, S s, int) { return s.g_force; }, nullptr}},
      // Flight-simulator signs: bank > 0 left wing down, pitch > 0 nose down (aircraft_state.h).
      {"PLANE BANK DEGREES", {Kind::Angle, [](I, S s, int) { return -deg2rad(s.bank_deg); }, nullptr}},
      {"PLANE PITCH DEGREES", {Kind::Angle, [](I, S s, int) { return -deg2rad(s.pitch_deg); }, nullptr}},
      {"VELOCITY BODY Z", {Kind::Speed, [](I, S s, int) { return s.body_forward_mps; }, nullptr}},
      {"VELOCITY BODY X", {Kind::Speed, [](I, S s, int) { return s.body_lateral_mps; }, nullptr}},
      {"VELOCITY BODY Y", {Kind::Speed, [](I, S s, int) { return s.body_vertical_mps; }, nullptr}},
      // 0 up, 1 down and locked, between: in transit.
      {"GEAR POSITION", {Kind::Number, [](I, S s, int) { return s.gear_position; }, nullptr}},
      {"GEAR HANDLE POSITION", {Kind::Number, [](I, S s, int) { return s.gear_handle_down ? 1.0 : 0.0; },
                                [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_gear_down(v != 0); }}},
      {"GEAR CENTER POSITION", {Kind::Fraction, [](I, S s, int) { return s.gear_position; }, nullptr}},
      {"GEAR CENTER STEER ANGLE", {Kind::Fraction, [](I m, S s, int) {
         // Reports steering as a fraction of the maximum steer angle. For example, 15 degrees with
         // a 30 degree (0.5236 rad) maximum gives 0.5. It returns 0 when no positive maximum is
         // set, which avoids dividing by zero.
         return m.ac.steer_max_rad > 0 ? s.steer_angle_deg * kDegToRad / m.ac.steer_max_rad : 0.0; },
         [](Simulator&, Simulator::Impl&, int, double) { /* steering follows the rudder; kept as written */ }}},
      {"FLAPS HANDLE INDEX", {Kind::Number, [](I, S s, int) { return static_cast<double>(s.flaps_index); },
                              [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_flaps_index(static_cast<int>(v)); }}},
      {"FLAPS HANDLE PERCENT", {Kind::Fraction, [](I, S s, int) { return s.flaps_handle; }, nullptr}},
      {"TRAILING EDGE FLAPS LEFT PERCENT", {Kind::Fraction, [](I, S s, int) { return s.flaps_position; }, nullptr}},
      {"NAV CDI", {Kind::Number, [](I, S s, int) { return s.cdi; }, nullptr}},
      {"NAV GSI", {Kind::Number, [](I, S s, int) { return s.gsi; }, nullptr}},
      {"NAV HAS LOCALIZER", {Kind::Number, [](I, S s, int) { return s.nav1_has_localizer ? 1.0 : 0.0; }, nullptr}},
      {"NAV HAS GLIDE SLOPE", {Kind::Number, [](I, S s, int) { return s.nav1_has_glideslope ? 1.0 : 0.0; }, nullptr}},
      {"NAV ACTIVE FREQUENCY", {Kind::Number, [](I, S s, int) { return s.nav1_frequency_mhz; }, nullptr}},
      {"SIM ON GROUND", {Kind::Number, [](I, S s, int) { return s.on_ground ? 1.0 : 0.0; }, nullptr}},
      {"ELEVATOR TRIM INDICATOR", {Kind::Number, [](I, S s, int) { return s.elevator_trim; }, nullptr}},
      {"ELEVATOR TRIM POSITION", {Kind::Angle, [](I m, S s, int) { return s.elevator_trim * m.ac.trim_max_rad; },
                                  [](Simulator& sim, Simulator::Impl& m, int, double v) {
                                    // Converts the radian value back to a trim fraction. A
                                    // non-positive trim_max_rad skips the write entirely.
                                    if (m.ac.trim_max_rad > 0) sim.set_elevator_trim(v / m.ac.trim_max_rad); }}},
      {"ELEVATOR TRIM PCT", {Kind::Fraction, [](I, S s, int) { return s.elevator_trim; },
                             [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_elevator_trim(v); }}},
      {"AMBIENT TEMPERATURE", {Kind::Temperature, [](I, S s, int) { return s.ambient_temperature_c + kCelsiusToKelvin; }, nullptr}},
      {"AMBIENT PRESSURE", {Kind::Pressure, [](I, S s, int) { return s.ambient_pressure_pa; }, nullptr}},
      {"SEA LEVEL PRESSURE", {Kind::Pressure, [](I, S s, int) { return s.sea_level_pressure_pa; }, nullptr}},
      {"AMBIENT WIND VELOCITY", {Kind::Speed, [](I, S s, int) { return s.wind_speed_kt * kKtToMps; }, nullptr}},
      {"AMBIENT WIND DIRECTION", {Kind::Angle, [](I, S s, int) { return deg2rad(s.wind_direction_true_deg); }, nullptr}},
      {"FUEL TOTAL QUANTITY", {Kind::Volume, [](I, S s, int) { return s.fuel_quantity_gal; }, nullptr}},
      {"FUEL TOTAL CAPACITY", {Kind::Volume, [](I, S s, int) { return s.fuel_capacity_gal; }, nullptr}},
      {"FUEL WEIGHT PER GALLON", {Kind::Weight, [](I, S s, int) { return s.fuel_density_lbpgal; }, nullptr}},
      {"ENG FUEL FLOW GPH", {Kind::VolumeFlow, [eng](I, S s, int i) { return s.fuel_flow_gph[eng(i)]; }, nullptr, 0}},
      {"TOTAL WEIGHT", {Kind::Weight, [](I, S s, int) { return s.total_weight_lb; }, nullptr}},
      {"ZULU TIME", {Kind::Time, [](I m, S, int) { return m.clock.zulu_seconds; },
                     [](Simulator& sim, Simulator::Impl& m, int, double v) { SimClock c = m.clock; c.zulu_seconds = v; sim.set_clock(c); }}},
      {"ZULU DAY OF YEAR", {Kind::Number, [](I m, S, int) { return static_cast<double>(m.clock.day_of_year); },
                            [](Simulator& sim, Simulator::Impl& m, int, double v) { SimClock c = m.clock; c.day_of_year = static_cast<int>(v); sim.set_clock(c); }}},
      {"ZULU YEAR", {Kind::Number, [](I m, S, int) { return static_cast<double>(m.clock.year); },
                     [](Simulator& sim, Simulator::Impl& m, int, double v) { SimClock c = m.clock; c.year = static_cast<int>(v); sim.set_clock(c); }}},
      {"LOCAL TIME", {Kind::Time, [](I m, S, int) {
         // Subtracts the offset and adds a day before fmod so the result stays in [0, 86400) for
         // offsets up to one day. For example, zulu 3600 with offset 7200 gives -3600 + 86400 =
         // 82800.
         return std::fmod(m.clock.zulu_seconds - m.clock.time_zone_offset_s + 86400.0, 86400.0); }, nullptr}},
      {"TIME ZONE OFFSET", {Kind::Time, [](I m, S, int) { return m.clock.time_zone_offset_s; },
                            [](Simulator& sim, Simulator::Impl& m, int, double v) { SimClock c = m.clock; c.time_zone_offset_s = v; sim.set_clock(c); }}},
      {"FLY BY WIRE ELAC SWITCH", {Kind::Number, [](I, S s, int) { return s.fbw_elac ? 1.0 : 0.0; }, nullptr}},
      {"FLY BY WIRE FAC SWITCH", {Kind::Number, [](I, S s, int) { return s.fbw_fac ? 1.0 : 0.0; }, nullptr}},
      {"FLY BY WIRE SEC SWITCH", {Kind::Number, [](I, S s, int) { return s.fbw_sec ? 1.0 : 0.0; }, nullptr}},
      {"AUTO COORDINATION", {Kind::Number, [](I, S s, int) { return s.auto_coordination ? 1.0 : 0.0; }, nullptr}},
      {"GENERAL ENG RPM", {Kind::Number, [eng](I, S s, int i) { return s.engine_rpm[eng(i)]; }, nullptr}},
      {"ENG COMBUSTION", {Kind::Number, [eng](I, S s, int i) { return s.engine_running[eng(i)] ? 1.0 : 0.0; }, nullptr}},
      {"NUMBER OF ENGINES", {Kind::Number, [](I, S s, int) { return static_cast<double>(s.engine_count); }, nullptr}},
      {"AILERON POSITION", {Kind::Fraction, [](I, S s, int) { return s.aileron; },
                            [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_aileron(v); }}},
      {"RUDDER POSITION", {Kind::Fraction, [](I, S s, int) { return s.rudder; },
                           [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_rudder(v); }}},
      {"ELEVATOR POSITION", {Kind::Fraction, [](I, S s, int) { return s.elevator; },
                             [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_elevator(v); }}},
      {"GENERAL ENG THROTTLE LEVER POSITION", {Kind::Fraction, [eng](I, S s, int i) { return s.throttle[eng(i)]; },
                             [](Simulator& sim, Simulator::Impl&, int i, double v) { sim.set_throttle(i, v); }}},
      {"GENERAL ENG MIXTURE LEVER POSITION", {Kind::Fraction, [](I m, S, int) { return m.in.mixture; },
                             [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_mixture(v); }}},
      {"SPOILERS HANDLE POSITION", {Kind::Fraction, [](I, S s, int) { return s.spoilers; },
                             [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_spoilers(v); }}},
      {"BRAKE LEFT POSITION", {Kind::Fraction, [](I, S s, int) { return s.brake_left; }, nullptr}},
      {"BRAKE RIGHT POSITION", {Kind::Fraction, [](I, S s, int) { return s.brake_right; }, nullptr}},
      {"BRAKE PARKING POSITION", {Kind::Fraction, [](I, S s, int) { return s.parking_brake ? 1.0 : 0.0; },
                             [](Simulator& sim, Simulator::Impl&, int, double v) { sim.set_parking_brake(v != 0); }}},
      {"LIGHT LANDING", {Kind::Number, [](I, S s, int) { return s.lights.landing ? 1.0 : 0.0; }, nullptr}},
      {"LIGHT STROBE", {Kind::Number, [](I, S s, int) { return s.lights.strobe ? 1.0 : 0.0; }, nullptr}},
      {"LIGHT NAV", {Kind::Number, [](I, S s, int) { return s.lights.nav ? 1.0 : 0.0; }, nullptr}},
      {"AUTOPILOT MASTER", {Kind::Number, [](I, S s, int) { return s.autopilot_master ? 1.0 : 0.0; }, nullptr}},
      {"TRANSPONDER CODE", {Kind::Number, [](I, S s, int) { return static_cast<double>(s.transponder_code); }, nullptr}},
      {"COM ACTIVE FREQUENCY", {Kind::Number, [](I, S s, int) { return s.com1_frequency_mhz; }, nullptr}},
      {"IS SLEW ACTIVE", {Kind::Number, [](I, S, int) { return 0.0; }, nullptr}},
      {"SIM PAUSED", {Kind::Number, [](I m, S, int) { return m.paused ? 1.0 : 0.0; }, nullptr}},
  };
  return v;
}

// "NAV CDI:1" -> ("NAV CDI", 1); no index -> -1.
std::pair<std::string, int> split_index(std::string_view name) {
  std::string n = norm(name);
  // The last colon splits off the index, so any earlier colons stay part of the name.
  const auto colon = n.rfind(':');
  if (colon == std::string::npos) return {n, -1};
  // Only digits may follow the colon. Any other character returns the whole name with -1, and that
  // name then fails lookup because no table key contains a colon. An empty suffix ("NAV CDI:")
  // gives index 0.
  int idx = 0;
  for (std::size_t i = colon + 1; i < n.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(n[i]))) return {n, -1};
    idx = idx * 10 + (n[i] - '0');
  }
  // Spaces before the colon are dropped, so "NAV CDI :1" finds "NAV CDI".
  std::string base = n.substr(0, colon);
  while (!base.empty() && base.back() == ' ') base.pop_back();
  return {base, idx};
}

// Checks in order: known variable, known unit, compatible kinds. The first failure writes its
// message, but only if error is non-null, and returns false without touching the outputs. A
// missing suffix gives index 0. Otherwise the index is the suffix minus index_base, floored at 0.
// For example, "GENERAL ENG RPM:2" gives 1, and ":0" gives max(0, -1) = 0.
bool resolve(std::string_view name, std::string_view unit, const VarDef** var, const UnitDef** u, int* index,
             std::string* error) {
  const auto [base, idx] = split_index(name);
  auto it = variables().find(base);
  if (it == variables().end()) {
    if (error) *error = "unknown simulator variable '" + std::string(name) + "'";
    return false;
  }
  // The unit text is normalised too, so "inches_of_mercury" finds "INCHES OF MERCURY".
  auto ut = units().find(norm(unit));
  if (ut == units().end()) {
    if (error) *error = "unknown unit '" + std::string(unit) + "' for '" + std::string(name) + "'";
    return false;
  }
  // Plain numbers can be read in any "number-like" unit; otherwise the kinds must agree.
  if (ut->second.kind != it->second.kind && !(it->second.kind == Kind::Number && ut->second.kind == Kind::Fraction)) {
    if (error) *error = "unit '" + std::string(unit) + "' does not fit '" + std::string(name) + "'";
    return false;
  }
  *var = &it->second;
  *u = &ut->second;
  *index = idx < 0 ? 0 : std::max(0, idx - it->second.index_base);
  // var and u point into the static tables, which live until program exit.
  return true;
}

}  // namespace

// Resolves a name and unit once. The VariableRef can then be reused with get_variable and
// set_variable without repeating the string lookups.
std::optional<VariableRef> Simulator::find_variable(std::string_view name, std::string_view unit,
                                                   std::string* error) {
  VariableRef r;
  if (!resolve(name, unit, &r.var, &r.unit, &r.index, error)) return std::nullopt;
  return r;
}

// Reads the SI value and converts it to the requested unit. For example, PLANE ALTITUDE of 1000 m
// read in METERS gives 1000 * 1 + 0.
double Simulator::get_variable(const VariableRef& v) const {
  const double si = v.var->get(*impl_, impl_->st, v.index);
  return si * v.unit->per_si + v.unit->offset;
}

// True exactly when the variable has a setter.
bool Simulator::writable(const VariableRef& v) { return static_cast<bool>(v.var->set); }

// Precondition: writable(v). An empty std::function throws std::bad_function_call when called, so
// callers check writable first, as the by-name overload does. The value is converted back to SI:
// 50 PERCENT on ELEVATOR TRIM PCT passes (50 - 0) / 100 = 0.5.
void Simulator::set_variable(const VariableRef& v, double value) {
  if (!std::isfinite(value)) return;  // accepted and ignored, as a control input would be
  v.var->set(*this, *impl_, v.index, (value - v.unit->offset) / v.unit->per_si);
  // Rebuilds the state snapshot so that a following get_variable sees the new value.
  impl_->refresh_state();
}

// Resolves the name and unit on every call. A saved VariableRef avoids repeating that work.
std::optional<double> Simulator::get_variable(std::string_view name, std::string_view unit,
                                              std::string* error) const {
  const auto v = find_variable(name, unit, error);
  if (!v) return std::nullopt;
  return get_variable(*v);
}

// Returns false, with a message if error is given, for an unknown name, an unfitting unit or a
// read-only variable. Otherwise it writes the value, and a non-finite value is silently dropped.
bool Simulator::set_variable(std::string_view name, std::string_view unit, double value, std::string* error) {
  const auto v = find_variable(name, unit, error);
  if (!v) return false;
  if (!writable(*v)) {
    if (error) *error = "simulator variable '" + std::string(name) + "' is read-only";
    return false;
  }
  set_variable(*v, value);
  return true;
}

// Any ":n" suffix is stripped and ignored. The name is normalised, so "atc_id" matches "ATC ID".
// Only the six identity fields are known.
std::optional<std::string> Simulator::get_string_variable(std::string_view name, std::string* error) const {
  const std::string n = split_index(name).first;
  const AircraftIdentity& id = impl_->ac.identity;
  if (n == "TITLE") return id.title;
  if (n == "ATC ID") return id.atc_id;
  if (n == "ATC MODEL") return id.atc_model;
  if (n == "ATC TYPE") return id.atc_type;
  if (n == "ATC AIRLINE") return id.atc_airline;
  if (n == "ATC FLIGHT NUMBER") return id.atc_flight_number;
  if (error) *error = "unknown string variable '" + std::string(name) + "'";
  return std::nullopt;
}

}  // namespace skyvane::sim
