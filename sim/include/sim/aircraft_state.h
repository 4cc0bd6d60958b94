// What the simulator reports about the user aircraft, and the sign conventions of every value.
//
// SIGN CONVENTIONS AND FRAMES (the one place they are written down; tests/sim/conventions_test.cpp
// checks each of them by flying):
//
//  Frames
//   - Body frame: x forward along the fuselage, y out of the right wing, z down. Angular rates p, q, r
//     about x, y, z by the right-hand rule (p > 0 rolls right, q > 0 pitches nose up, r > 0 yaws right).
//   - Local frame: north, east, down. Headings are 0..360 deg clockwise from north.
//
//  Attitude, as reported in this record
//   - pitch_deg > 0: nose above the horizon.   bank_deg > 0: right wing down.
//   - The simulator VARIABLES "PLANE PITCH DEGREES" and "PLANE BANK DEGREES" (variables.h) carry the
//     opposite signs, as flight simulators report them: pitch > 0 nose DOWN, bank > 0 LEFT wing down.
//     The autopilot turns both back (pitch = -v, bank = -v) and then flies pitch-up and bank-right
//     positive; the initial-position record uses the variable signs too.
//   - magnetic heading = true heading - magnetic variation; variation > 0 is east.
//
//  Velocities (the autopilot's velbodyx/y/z)
//   - body_forward_mps ("VELOCITY BODY Z") > 0 moving forward; body_lateral_mps ("VELOCITY BODY X")
//     > 0 moving to the right; body_vertical_mps ("VELOCITY BODY Y") > 0 moving up (along -z body).
//     All three are over the ground (not air-relative), expressed in body axes.
//   - vertical_speed_mps > 0 climbing.
//
//  Controls (inputs and reported positions)
//   - elevator +1 (or +100 %) = stick fully back: trailing edge up, pitches the nose UP.
//   - aileron  +1 = stick fully right: rolls RIGHT (right wing down).
//   - rudder   +1 = right pedal: yaws the nose RIGHT; on the ground it steers the nose wheel right.
//   - elevator trim +1 = full nose-up trim.
//   - throttle 0 .. 1 (idle .. full); -0.25 .. 0 is reverse thrust on a jet (on the ground only, the
//     reversers move with the engines near idle; -0.25 is full reverse); a propeller takes it as idle.
//   - collective 0 .. 1 spans the helicopter's blade pitch range (-2 deg .. 12 deg).
//   - brakes 0 .. 1 per side; the brake axis events carry -16383 (released) .. +16383 (full).
//   - flap lever event FLAPS_SET: data = position x 4095, positions 0 up, 1 take-off, 2 approach,
//     3 landing flaps (detents named in each aircraft file), 4 the last detent. flaps_index reports
//     the aircraft's own detent.
//
//  NAV 1 needles (full scale = the end of the needle's travel, ICAO figures of aircraft-data.md)
//   - cdi (course needle), -127 .. +127 = -2.5 .. +2.5 dots; +127 is full scale at the localiser's
//     half sector width (about 105 m either side of the centre line at the threshold, at most 3 deg).
//     cdi > 0: the localiser centre line lies to the RIGHT of the aircraft (fly right).
//   - gsi (glide-slope needle), -119 .. +119 = -0.7 .. +0.7 deg from the 3 deg path.
//     gsi > 0: the aircraft is ABOVE the glide path (the autopilot descends more: -10 x gsi).
//     The path crosses the threshold at 50 ft (centre of gravity) and meets the runway abeam the
//     glide-slope transmitter, 291 m past the threshold (world.h, IlsTransmitter).
//   - Without a signal a needle reads exactly 0 and its nav1_has_* flag is false (the autopilot
//     takes 0 for "no signal"): off frequency, beyond the localiser's range or outside its +-35 deg
//     front course; the glide slope also beyond 10 nm, more than 10 deg off the course, or abeam and
//     past its transmitter (on the runway after touchdown).
//
//  Wind: direction_true_deg is where the wind blows FROM, 0..360 true.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace skyvane::sim {

inline constexpr int kMaxEngines = 4;

struct AircraftIdentity {
  std::string title;           // "TITLE"
  std::string atc_id;          // registration, "ATC ID"
  std::string atc_model;       // ICAO type designator, "ATC MODEL"
  std::string atc_type;        // maker/type words, "ATC TYPE"
  std::string atc_airline;     // empty for general aviation
  std::string atc_flight_number;
};

struct LightsState {
  bool nav = false;
  bool landing = false;
  bool strobe = false;
  bool beacon = false;
};

struct AircraftState {
  // Position
  double lat_deg = 0.0;
  double lon_deg = 0.0;
  double alt_msl_m = 0.0;            // centre of gravity, metres above mean sea level
  double ground_elevation_m = 0.0;   // terrain below the aircraft, metres MSL
  double alt_agl_m = 0.0;            // alt_msl_m - ground_elevation_m
  bool on_ground = false;            // any wheel or skid carries load
  bool crashed = false;              // hit the ground out of control: at rest there, engines stopped,
                                     // until placed anew

  // Attitude (see the conventions above)
  double pitch_deg = 0.0;
  double bank_deg = 0.0;
  double heading_true_deg = 0.0;
  double heading_magnetic_deg = 0.0;
  double magvar_deg = 0.0;           // east positive

  // Body rates, rad/s (p roll right, q nose up, r nose right)
  double p_radps = 0.0, q_radps = 0.0, r_radps = 0.0;

  // Velocities
  double body_forward_mps = 0.0;
  double body_lateral_mps = 0.0;
  double body_vertical_mps = 0.0;
  double vertical_speed_mps = 0.0;
  double north_mps = 0.0, east_mps = 0.0;  // over the ground
  double ias_kt = 0.0;
  double tas_kt = 0.0;
  double ground_speed_kt = 0.0;
  double mach = 0.0;
  double alpha_deg = 0.0;            // angle of attack
  double beta_deg = 0.0;             // sideslip, > 0 wind from the right
  double g_force = 1.0;              // load factor along -z body, 1.0 in level flight

  // Air around the aircraft
  double ambient_pressure_pa = 0.0;
  double sea_level_pressure_pa = 0.0;
  double ambient_temperature_c = 0.0;
  double ambient_density_kgpm3 = 0.0;
  double wind_speed_kt = 0.0;
  double wind_direction_true_deg = 0.0;  // from where it blows

  // Control positions actually applied (after limits and rate limits)
  double aileron = 0.0, elevator = 0.0, rudder = 0.0;  // -1 .. +1
  double elevator_trim = 0.0;                           // -1 .. +1, nose-up positive
  double collective = 0.0;                              // helicopter, 0 .. 1
  std::array<double, kMaxEngines> throttle{};           // lever, -0.25 .. 1
  int flaps_index = 0;                                  // detent reached by the handle
  double flaps_handle = 0.0;                            // 0 .. 1 of full travel (handle)
  double flaps_position = 0.0;                          // 0 .. 1, surface (moves at its own rate)
  double gear_position = 1.0;                           // 0 up .. 1 down and locked
  bool gear_handle_down = true;
  double spoilers = 0.0;                                // 0 .. 1
  bool spoilers_armed_or_on = false;
  double brake_left = 0.0, brake_right = 0.0;           // 0 .. 1
  bool parking_brake = false;
  double steer_angle_deg = 0.0;                         // nose wheel, > 0 to the right

  // Engines
  int engine_count = 1;
  std::array<bool, kMaxEngines> engine_running{};
  std::array<double, kMaxEngines> engine_rpm{};         // propeller/rotor rpm, or N1 % for a jet
  std::array<double, kMaxEngines> engine_thrust_n{};
  std::array<double, kMaxEngines> fuel_flow_gph{};      // US gallons per hour
  double fuel_quantity_gal = 0.0;                       // US gallons, all tanks
  double fuel_capacity_gal = 0.0;
  double fuel_density_lbpgal = 6.0;
  double total_weight_lb = 0.0;

  // NAV 1 receiver
  double nav1_frequency_mhz = 0.0;
  double nav1_obs_deg = 0.0;
  double cdi = 0.0;                 // -127 .. +127, see above
  double gsi = 0.0;                 // -119 .. +119, see above
  bool nav1_has_localizer = false;
  bool nav1_has_glideslope = false;
  double nav1_localizer_course_true_deg = 0.0;  // valid with a localiser signal
  double nav1_distance_m = 0.0;                 // to the localiser antenna, valid with a signal

  // Radios and switches kept as state
  double nav2_frequency_mhz = 0.0;
  double com1_frequency_mhz = 0.0;
  double adf_frequency_khz = 0.0;
  int transponder_code = 1200;
  LightsState lights;
  bool pitot_heat = false;
  bool auto_coordination = false;       // "AUTO COORDINATION": the rudder follows the aileron
  bool autopilot_master = false;        // the simulator's own autopilot switch (never flies)
  bool pushback = false;
  bool afterburner = false;
  bool smoke = false;
  bool joystick_calibrated = false;
  int view_mode = 0;
  bool fbw_elac = false, fbw_fac = false, fbw_sec = false;

  double max_mach = 0.0;                // "MACH MAX OPERATE"
  AircraftIdentity identity;
};

}  // namespace skyvane::sim
