// The flight model: rigid-body state, the inputs the forces depend on, and the force functions.
// Forces are a pure function of (state, controls, environment); the integrator (flight_model.cpp,
// integrate_step) asks for them and advances the state.
#pragma once

#include <array>

#include "aircraft_data.h"

namespace skyvane::sim {

struct Quat {
  double w = 1, x = 0, y = 0, z = 0;  // body to local (north, east, down)
};

struct Mat3 {
  double m[3][3];
  Vec3 operator*(const Vec3& v) const {
    return {m[0][0] * v.x + m[0][1] * v.y + m[0][2] * v.z, m[1][0] * v.x + m[1][1] * v.y + m[1][2] * v.z,
            m[2][0] * v.x + m[2][1] * v.y + m[2][2] * v.z};
  }
  Vec3 transposed_times(const Vec3& v) const {
    return {m[0][0] * v.x + m[1][0] * v.y + m[2][0] * v.z, m[0][1] * v.x + m[1][1] * v.y + m[2][1] * v.z,
            m[0][2] * v.x + m[1][2] * v.y + m[2][2] * v.z};
  }
};

inline Vec3 operator+(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 operator-(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 operator*(double s, Vec3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline Vec3 cross(Vec3 a, Vec3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Mat3 body_to_local(const Quat& q);  // columns: body axes in north-east-down
Quat quat_from_euler(double roll_rad, double pitch_rad, double yaw_rad);
void euler_from_quat(const Quat& q, double* roll_rad, double* pitch_rad, double* yaw_rad);

// The integrated state of the user aircraft.
struct RigidState {
  double lat_rad = 0, lon_rad = 0, alt_m = 0;  // centre of gravity, MSL
  Vec3 vel_b;                                   // velocity over the ground, body axes, m/s
  Quat att;
  Vec3 rate_b;                                  // p, q, r rad/s
};

// Slowly moving parts with their own first-order dynamics, advanced beside the rigid body.
struct SystemsState {
  double elevator = 0, aileron = 0, rudder = 0;  // applied positions, -1 .. 1
  double flap_deg = 0;
  double gear = 1;                              // 0 up .. 1 down
  double spoilers = 0;
  std::array<double, kMaxEngines> spool{};      // jet: thrust demand reached, 0 .. 1
  std::array<bool, kMaxEngines> reverse{};
  double a1s = 0, b1s = 0;                      // rotor disc tilt, rad (back, right)
  bool weight_on_wheels = false;                // after the last step: reversers unlock on the ground
  double alpha_prev = 0;                        // for the alpha-rate terms
  bool alpha_prev_valid = false;
};

// Inputs held by the controls (after the pilot/autopilot; before the surface rates).
struct ControlInputs {
  double elevator = 0, aileron = 0, rudder = 0, trim = 0;
  std::array<double, kMaxEngines> throttle{};
  double collective = 0.5;
  double mixture = 1.0;
  double brake_left = 0, brake_right = 0;
  bool parking_brake = false;
  int flaps_index = 0;
  bool gear_down = true;
  double spoilers = 0;
  std::array<bool, kMaxEngines> engine_on{};
  bool auto_coordination = false;
  bool pushback = false;
};

struct Environment {
  double density = 1.225, pressure = 101325, temperature = 288.15, speed_of_sound = 340.3;
  Vec3 wind_ned;         // steady wind at the aircraft, m/s, the air moves this way
  Vec3 gust_b;           // turbulence, body axes, m/s
  double ground_m = 0;   // ground height below
};

// Everything the force function computes besides the total.
struct ForceResult {
  Vec3 force_b;            // N, without gravity
  Vec3 moment_b;           // N m about the centre of gravity
  double alpha = 0, beta = 0, airspeed = 0, mach = 0;
  std::array<double, kMaxEngines> thrust{};
  std::array<double, kMaxEngines> fuel_kgps{};
  std::array<double, kMaxEngines> rpm{};
  int contacts_loaded = 0;
  double steer_rad = 0;
};

struct MassState {
  double mass_kg = 0;
  double Ixx = 0, Iyy = 0, Izz = 0, Ixz = 0;
};

// Forces and moments on the aircraft (aerodynamics, engines, rotor, gear). alpha_dot is supplied
// by the caller (the integrator differentiates alpha over the last step; the linearisation solves it).
ForceResult compute_forces(const AircraftData& ac, const RigidState& s, const SystemsState& sys,
                           const ControlInputs& in, const Environment& env, const MassState& ms,
                           double alpha_dot, bool with_gear);

// Body accelerations: d(vel_b)/dt and d(rate_b)/dt, from the forces and gravity.
void rigid_accelerations(const RigidState& s, const ForceResult& f, const MassState& ms, Vec3* vel_dot,
                         Vec3* rate_dot);

// One fixed step: systems, forces, dynamics, position (semi-implicit Euler, quaternion attitude).
void integrate_step(const AircraftData& ac, RigidState& s, SystemsState& sys, const ControlInputs& in,
                    const Environment& env, const MassState& ms, double dt, ForceResult* out_forces);

// Advances the surfaces, flaps, gear, spool and rotor flapping towards the inputs.
void advance_systems(const AircraftData& ac, SystemsState& sys, const ControlInputs& in,
                     const RigidState& s, double dt);

MassState mass_state(const AircraftData& ac, double fuel_gal);

// Lowest gear point below the centre of gravity, level attitude (m, > 0).
double gear_height_m(const AircraftData& ac);

}  // namespace skyvane::sim
