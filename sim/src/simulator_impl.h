// The simulator's insides, shared by simulator.cpp (flight, time, events) and variables.cpp.
#pragma once

#include <optional>

#include "aircraft_data.h"
#include "sim/units.h"
#include "flight_model.h"
#include "sim/simulator.h"
#include "traffic_model.h"

namespace skyvane::sim {

// Turbulence: first-order Gauss-Markov gusts per body axis (the Dryden spectrum's shape to first
// order), from its own seeded random stream so a flight replays exactly.
struct TurbulenceState {
  Vec3 gust_b;
  std::uint64_t rng = 1;
  double spare = 0;
  bool has_spare = false;
  double gauss();
};

struct Simulator::Impl {
  std::filesystem::path data_dir;
  AircraftData ac;
  RigidState s;
  SystemsState sys;
  ControlInputs in;
  MassState ms;
  Environment env;
  ForceResult last_forces;
  double fuel_gal = 0;
  double prop_setting = 1.0;  // kept; the fixed-pitch propellers ignore it

  World world;
  WeatherState weather;
  TurbulenceState turb;
  TrafficModel traffic;
  bool traffic_enabled = true;
  bool fuel_unlimited = false;
  int traffic_counter = 0;
  double traffic_plan_timer = 0;

  SimClock clock;
  bool clock_offset_explicit = false;  // else the time zone follows the aircraft's longitude
  void follow_time_zone();
  double rate = 1.0;
  bool paused = false;
  double carry_s = 0;
  double sim_time_s = 0;

  AircraftState st;  // the reported state, refreshed after each advance/step
  double brake_timer = 0;  // "BRAKES" event: brakes held for a moment

  void reset_systems();
  void update_environment(double dt);
  void one_step();
  void refresh_state();
  void update_nav1();
  void place_ground(double lat, double lon, double elev_m, double hdg_deg);
  bool trim_air(double lat, double lon, double alt_m, double hdg_deg, double ias_mps, std::string* error,
                const TrimOptions& opt);
  Vec3 wind_at(double agl_m) const;
};

// 0 .. 16383 event data to 0 .. 1, and -16383 .. 16383 to -1 .. 1.
inline double axis_fraction(std::int32_t data) { return static_cast<double>(data) / kEventAxisFullScale; }

}  // namespace skyvane::sim
