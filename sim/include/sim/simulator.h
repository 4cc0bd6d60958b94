// The built-in flight simulator: one user aircraft (6-DOF, fixed step), the world, the weather, the
// clock and AI traffic. Deterministic: the same calls give the same flight, bit for bit.
//
// Update order inside one fixed step: wind and turbulence, forces and moments, rigid-body dynamics,
// position, time; then NAV 1 and the reported state. AI traffic moves at 10 Hz of simulated time.
//
// Conventions and units: see aircraft_state.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/aircraft_state.h"
#include "sim/modes.h"
#include "sim/traffic.h"
#include "sim/weather.h"
#include "sim/world.h"

namespace skyvane::sim {

struct LinearModes;  // modes.h

inline constexpr double kFixedStep_s = 1.0 / 120.0;

// One entry of the aircraft list (from the data files' headers).
struct AircraftInfo {
  std::string name;        // file name without ".acft": what load_aircraft takes ("c172")
  std::string title;
  bool helicopter = false;
  std::string category;    // "light single", "jet transport", "helicopter"
};

// The initial-position record, as a flight simulator accepts it (56 bytes on the wire: six doubles,
// two 32-bit integers). Pitch and bank carry the simulator-variable signs: pitch > 0 nose DOWN,
// bank > 0 LEFT wing down. airspeed_kt 0 in the air keeps the present airspeed (or cruise speed if
// the aircraft was on the ground).
struct InitPosition {
  double lat_deg = 0.0;
  double lon_deg = 0.0;
  double alt_ft = 0.0;           // MSL; on the ground it is replaced by the ground height
  double pitch_deg = 0.0;
  double bank_deg = 0.0;
  double heading_deg = 0.0;      // true
  std::uint32_t on_ground = 0;
  std::uint32_t airspeed_kt = 0;
};

// Configuration for place_in_air_trimmed.
struct TrimOptions {
  int flaps_index = 0;
  bool gear_down = false;  // fixed gear is always down
};

struct VarDef;   // variables.cpp: one simulator variable
struct UnitDef;  // variables.cpp: one unit text

// A variable and unit resolved once (find_variable), to be read and written many times without
// looking the name up again. The tables it points into are fixed: it stays valid for every
// Simulator of the process.
struct VariableRef {
  const VarDef* var = nullptr;
  const UnitDef* unit = nullptr;
  int index = 0;  // engine slot, from 0
};

struct SimClock {
  int year = 2026;
  int day_of_year = 1;           // 1 .. 365/366
  double zulu_seconds = 43200.0; // seconds since midnight UTC
  // Zulu minus local time in seconds: -3600 for UTC+1 (local hour = zulu hour - offset / 3600).
  // Follows the aircraft's longitude (15 degrees an hour) until set_clock sets it.
  double time_zone_offset_s = 0.0;
};

class Simulator {
 public:
  // data_dir holds the aircraft files (*.acft); the default is the shipped data/aircraft.
  Simulator();
  explicit Simulator(std::filesystem::path data_dir);
  ~Simulator();
  Simulator(const Simulator&) = delete;
  Simulator& operator=(const Simulator&) = delete;

  // --- Aircraft -----------------------------------------------------------------------------
  std::vector<AircraftInfo> available_aircraft() const;
  // Loads "<data_dir>/<name>.acft". On failure the previous aircraft stays and *error names the
  // file and line. The new aircraft stands where the old one was (on the ground, parked).
  bool load_aircraft(std::string_view name, std::string* error = nullptr);
  const AircraftInfo& aircraft_info() const;

  // Parked on the ground: engines running at idle, parking brake off, flaps up, gear down.
  // elevation_ft NaN: take the world's ground height at that point.
  void place_on_ground(double lat_deg, double lon_deg, double elevation_ft, double heading_true_deg);
  // In level flight, trimmed (elevator trim and throttle; a helicopter also holds the cyclic and
  // pedal it needs), wings level, flaps and gear as the options say (default: up). Returns false
  // (and says why) when no trim exists at that speed and height; the aircraft is then placed there
  // at that speed, as near to trim as the controls reach.
  bool place_in_air_trimmed(double lat_deg, double lon_deg, double alt_ft, double heading_true_deg,
                            double ias_kt, std::string* error = nullptr, const TrimOptions& options = {});
  void set_initial_position(const InitPosition& pos);

  // --- Time ---------------------------------------------------------------------------------
  // Advances by dt_s of caller time times the simulation rate, in fixed steps of kFixedStep_s; the
  // remainder is carried to the next call. A dt_s that is not finite or <= 0 does nothing; more
  // than 10 s in one call is cut to 10 s.
  void advance(double dt_s);
  // Runs exactly n fixed steps, regardless of pause and rate (tests, benchmarks).
  void step(int n = 1);
  void set_paused(bool paused);
  bool paused() const;
  // 1 .. 128, rounded to a power of two.
  void set_simulation_rate(double rate);
  double simulation_rate() const;
  double simulated_time_s() const;  // since construction, advances with the simulation
  const SimClock& clock() const;
  void set_clock(const SimClock& c);

  // --- State --------------------------------------------------------------------------------
  const AircraftState& state() const;

  // --- Controls (non-finite values are ignored) -----------------------------------------------
  void set_aileron(double fraction);        // -1 .. +1, + rolls right
  void set_elevator(double fraction);       // -1 .. +1, + nose up
  void set_rudder(double fraction);         // -1 .. +1, + nose right
  void set_elevator_trim(double fraction);  // -1 .. +1, + nose up
  void set_throttle(int engine, double fraction);  // engine 0..3; -0.25 .. 1
  void set_throttle_all(double fraction);
  void set_collective(double fraction);     // helicopter, 0 .. 1
  void set_mixture(double fraction);        // piston engines, 0 .. 1 (0 stops the engine)
  void set_prop(double fraction);           // kept (fixed-pitch propellers ignore it)
  void set_brakes(double left, double right);  // 0 .. 1
  void set_parking_brake(bool on);
  void set_flaps_index(int index);          // detent, clamped to the aircraft's range
  void set_gear_down(bool down);
  void set_spoilers(double fraction);       // 0 .. 1
  void set_nav1_frequency(double mhz);

  // Client events by name ("GEAR_UP", "THROTTLE1_SET" ...) with their 32-bit data, as a flight
  // simulator takes them. An unknown name returns false and *error says so.
  bool send_event(std::string_view name, std::int32_t data, std::string* error = nullptr);

  // Simulator variables by name and unit text ("PLANE ALTITUDE", "feet"; "ENG FUEL FLOW GPH:2",
  // "gallons per hour"); names and units are case-insensitive, ":n" indexes engines from 1 (ENG
  // FUEL FLOW GPH counts from 0, as its name in the data definitions does). An unknown variable, an
  // unknown unit or a unit of the wrong kind returns nothing and *error says which.
  std::optional<double> get_variable(std::string_view name, std::string_view unit,
                                     std::string* error = nullptr) const;
  std::optional<std::string> get_string_variable(std::string_view name,
                                                 std::string* error = nullptr) const;
  // Writable variables: control positions, throttle levers, elevator trim, zulu time/day/year,
  // simulation rate and the kept switches. Read-only or unknown ones return false with *error.
  bool set_variable(std::string_view name, std::string_view unit, double value,
                    std::string* error = nullptr);
  // The same by a resolved variable: what get_variable and set_variable do after their lookup.
  // Nothing (and *error, worded as get_variable's) for a name or unit they would refuse.
  static std::optional<VariableRef> find_variable(std::string_view name, std::string_view unit,
                                                  std::string* error = nullptr);
  double get_variable(const VariableRef& v) const;
  static bool writable(const VariableRef& v);
  // Only for a writable variable; a value that is not finite is ignored.
  void set_variable(const VariableRef& v, double value);

  // --- World, weather, traffic ------------------------------------------------------------------
  World& world();
  const World& world() const;
  const WeatherState& weather() const;
  void set_weather(const WeatherState& w);
  // METAR of the nearest airport within 200 km of (lat, lon); nothing when there is none.
  std::optional<std::string> metar_nearest(double lat_deg, double lon_deg) const;
  std::optional<std::string> metar_at(std::string_view icao) const;

  // AI traffic around the airports nearest the user aircraft (re-planned as the user moves on).
  void set_traffic_enabled(bool on);
  // Tanks that never empty: the engines burn (the fuel flow is reported) but the quantity, and with
  // it the mass, stays as loaded. For long unattended runs, which would otherwise end when the tanks
  // run dry, with the handling changing all along as the aircraft gets lighter.
  void set_fuel_unlimited(bool on);
  // Objects of a kind within radius_m of the user aircraft (kind User: the user aircraft alone).
  std::vector<TrafficObject> objects_within(ObjectKind kind, double radius_m) const;
  std::optional<TrafficObject> object(std::uint32_t id) const;
  // Moves a traffic object (or the user aircraft, id 1 or 0); false when no such object exists.
  bool set_object_initial_position(std::uint32_t id, const InitPosition& pos);
  static constexpr std::uint32_t kUserObjectId = 1;

  // --- Analysis -----------------------------------------------------------------------------
  // Dynamic modes of the present flight condition by numerical linearisation of the nonlinear model
  // (see modes.h). Meaningful in steady flight, e.g. right after place_in_air_trimmed.
  LinearModes linear_modes() const;

  struct Impl;  // opaque: defined inside the library

 private:
  std::unique_ptr<Impl> impl_;
};

// The directory of the shipped aircraft files.
std::filesystem::path default_aircraft_dir();

}  // namespace skyvane::sim
