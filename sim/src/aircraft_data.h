// An aircraft as read from its data file, converted to SI units. The file format is described in
// data/aircraft/README.md; the loader (aircraft_loader.cpp) checks every block and value.
#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "sim/aircraft_state.h"
#include "sim/simulator.h"
#include "table.h"

namespace skyvane::sim {

struct Vec3 {
  double x = 0.0, y = 0.0, z = 0.0;
};

struct GearContact {
  std::string name;
  Vec3 pos_m;                  // body frame from the centre of gravity, fully extended
  double spring_npm = 0.0;
  double damper_nspm = 0.0;
  bool steerable = false;
  bool braked = false;
  bool retractable = false;    // false for fixed gear and for the tail/skid points
};

enum class EngineKind { Piston, Jet, Turboshaft };

struct EngineData {
  EngineKind kind = EngineKind::Piston;
  int count = 1;
  std::array<double, kMaxEngines> y_m{};  // lateral offset of each thrust line
  // Piston and propeller
  double power_w = 0.0;
  double static_thrust_n = 0.0;      // per engine, full throttle, sea level
  double prop_efficiency = 0.8;      // at high advance ratio
  double rpm_idle = 600.0, rpm_max = 2700.0;
  double bsfc_kgpws = 0.0;           // kg per watt-second
  // Jet
  double thrust_n = 0.0;             // static sea-level thrust per engine
  double idle_thrust_fraction = 0.05;
  double spool_tau_s = 2.0;
  double tsfc_kgpns = 0.0;           // kg per newton-second
  double reverse_fraction = 0.4;     // of full thrust at full reverse lever
  double fuel_density_kgpm3 = 720.0;
};

struct FixedWingAero {
  double S_m2 = 0, b_m = 0, c_m = 0;
  Table1D CL_alpha;                  // vs alpha_rad (includes stall)
  Table1D CL_de, CL_q, CL_alphadot;
  Table1D CD0, CD_de, CD_beta, CD_mach;  // CD_mach: drag rise vs mach
  double k_induced = 0.0;
  Table1D Cm0, Cm_alpha, Cm_q, Cm_alphadot, Cm_de;
  Table1D CY_beta, CY_p, CY_r, CY_da, CY_dr;
  Table1D Cl_beta, Cl_p, Cl_r, Cl_da, Cl_dr;
  Table1D Cn_beta, Cn_p, Cn_r, Cn_da, Cn_dr;
  // Flap increments vs flap deflection (deg)
  Table1D dCL_flap, dCD_flap, dCm_flap;
  double dCD_gear = 0.0;
  double dCL_spoiler = 0.0, dCD_spoiler = 0.0;
  double stall_drop_alpha_rad = 0.0;  // beyond the CL peak: extra drag per rad (separated flow)
  double alpha_peak_rad = 0.0;        // angle of the CL peak (from the CL_alpha table)
  // Ground effect: induced drag and lift change within one span of the ground
  double ground_effect_lift = 0.1;
};

struct HelicopterData {
  double rotor_radius_m = 0.0;
  double rotor_hub_height_m = 0.0;   // hub above the centre of gravity
  double rotor_rpm = 0.0;
  double flapping_tau_s = 0.061;
  double collective_min_rad = 0.0, collective_max_rad = 0.0, collective_hover_rad = 0.0;
  double collective_zero_thrust_rad = 0.0;
  double hover_weight_n = 0.0;       // weight the hover collective carries out of ground effect
  double max_flapping_rad = 0.0;     // cyclic authority
  double Ma1s = 0.0, Lb1s = 0.0;     // 1/s^2 per rad of flapping
  double Xu = 0.0, Yv = 0.0, Yr = 0.0, Zw = 0.0, Nr = 0.0, Nped = 0.0, Zcol = 0.0;
  double Mq_fuselage = 0.0, Lp_fuselage = 0.0;
  double flat_plate_m2 = 0.0;        // parasite drag area (forward)
  double side_area_m2 = 0.0;
  double Nv_fin = 0.0;               // yaw per lateral speed (weathercock), rad/s^2 per m/s
  // Vertical fin and tail rotor seen as one lifting surface on the tail boom: its side force grows
  // with airspeed, so in forward flight the nose follows the air (weathercock) and yaw is damped;
  // in a hover it does nothing.
  double fin_area_m2 = 0.0;          // effective side area of fin and tail rotor disc
  double fin_arm_m = 0.0;            // behind the centre of gravity
  double fin_lift_slope = 0.0;       // side-force coefficient per rad of local sideslip
  double fin_camber_rad = 0.0;       // zero-lift sideslip: the cambered fin carries anti-torque in cruise
  double Mw_stab = 0.0;              // pitch per vertical speed (stabiliser), rad/s^2 per m/s
  double Mu_flapback = 0.0;          // pitch per forward speed, rad/s^2 per m/s (nose up)
  double torque_yaw_hover = 0.0;     // main rotor torque reaction at hover, rad/s^2 (nose left)
  double translational_lift = 0.0;   // fractional thrust gain at high advance ratio
  double max_thrust_ratio = 1.6;     // thrust/hover-weight limit (power)
};

struct AircraftData {
  std::filesystem::path file;
  AircraftInfo info;
  AircraftIdentity identity;
  double max_mach = 0.0;
  double cruise_ias_kt = 0.0;
  double cruise_alt_ft = 0.0;

  double mass_empty_kg = 0.0;
  double mass_payload_kg = 0.0;       // crew, passengers, cargo as loaded by default
  double Ixx = 0, Iyy = 0, Izz = 0, Ixz = 0;  // kg m^2, body axes
  double reference_mass_kg = 0.0;     // mass the inertias belong to (scaled linearly with mass)

  double fuel_capacity_gal = 0.0;
  double fuel_initial_gal = 0.0;
  double fuel_density_lbpgal = 6.0;

  // Controls
  double elevator_max_rad = 0, aileron_max_rad = 0, rudder_max_rad = 0, trim_max_rad = 0;
  double steer_max_rad = 0;
  double surface_rate = 3.0;          // fraction of full travel per second (servo/pilot speed)
  std::vector<double> flap_detents_deg;  // index 0 = up
  // Detents of the take-off, approach and landing flaps: what the flap lever's positions 1, 2 and 3
  // select (0 is up, 4 the last detent).
  std::array<int, 3> flap_settings{};
  double flap_rate_degps = 3.0;
  bool retractable_gear = false;
  double gear_transit_s = 10.0;

  FixedWingAero aero;
  HelicopterData heli;
  EngineData engine;

  std::vector<GearContact> contacts;
  double rolling_friction = 0.02, brake_friction = 0.6, side_friction = 0.7;
  // Tyres: the slip angle (between the wheel's heading and its motion) at which the side force
  // reaches side_friction; below it the side force grows in proportion. 0: no rolling tyres (skids),
  // the side force saturates at a fixed sliding speed instead.
  double tyre_slip_saturation_rad = 0.0;
};

// Reads an aircraft file. On any fault returns nothing and *error is "<file>:<line>: <what>".
std::optional<AircraftData> load_aircraft_file(const std::filesystem::path& file, std::string* error);
// Only the identity block (for the aircraft list); nothing when the file cannot be read.
std::optional<AircraftInfo> read_aircraft_info(const std::filesystem::path& file);

}  // namespace skyvane::sim
