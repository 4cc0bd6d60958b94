// Forces and moments (fixed wing, helicopter rotor, engines, gear) and the rigid-body integrator.
#include "flight_model.h"

#include <algorithm>
#include <cmath>

#include "sim/units.h"

namespace skyvane::sim {

Mat3 body_to_local(const Quat& q) {
  const double w = q.w, x = q.x, y = q.y, z = q.z;
  Mat3 r;
  r.m[0][0] = 1 - 2 * (y * y + z * z);
  r.m[0][1] = 2 * (x * y - w * z);
  r.m[0][2] = 2 * (x * z + w * y);
  r.m[1][0] = 2 * (x * y + w * z);
  r.m[1][1] = 1 - 2 * (x * x + z * z);
  r.m[1][2] = 2 * (y * z - w * x);
  r.m[2][0] = 2 * (x * z - w * y);
  r.m[2][1] = 2 * (y * z + w * x);
  r.m[2][2] = 1 - 2 * (x * x + y * y);
  return r;
}

Quat quat_from_euler(double roll, double pitch, double yaw) {
  const double cr = std::cos(roll / 2), sr = std::sin(roll / 2);
  const double cp = std::cos(pitch / 2), sp = std::sin(pitch / 2);
  const double cy = std::cos(yaw / 2), sy = std::sin(yaw / 2);
  return {cr * cp * cy + sr * sp * sy, sr * cp * cy - cr * sp * sy, cr * sp * cy + sr * cp * sy,
          cr * cp * sy - sr * sp * cy};
}

void euler_from_quat(const Quat& q, double* roll, double* pitch, double* yaw) {
  *roll = std::atan2(2 * (q.w * q.x + q.y * q.z), 1 - 2 * (q.x * q.x + q.y * q.y));
  *pitch = std::asin(std::clamp(2 * (q.w * q.y - q.z * q.x), -1.0, 1.0));
  *yaw = std::atan2(2 * (q.w * q.z + q.x * q.y), 1 - 2 * (q.y * q.y + q.z * q.z));
}

MassState mass_state(const AircraftData& ac, double fuel_gal) {
  MassState m;
  m.mass_kg = ac.mass_empty_kg + ac.mass_payload_kg + fuel_gal * ac.fuel_density_lbpgal * kLbToKg;
  // Inertias scale with mass around the weight they were published for (same shape of the load).
  const double k = m.mass_kg / ac.reference_mass_kg;
  m.Ixx = ac.Ixx * k;
  m.Iyy = ac.Iyy * k;
  m.Izz = ac.Izz * k;
  m.Ixz = ac.Ixz * k;
  return m;
}

double gear_height_m(const AircraftData& ac) {
  double h = 0;
  for (const GearContact& c : ac.contacts) h = std::max(h, c.pos_m.z);
  return h;
}

namespace {

// Piston engine and fixed-pitch propeller. Power lapses with density (Gagg and Ferrar); thrust is
// the propeller's efficiency times power over speed, blended into the static thrust at low speed:
// T = eta P sqrt(1 - exp(-(V/Vc)^2)) / V with Vc = eta P_max / T_static, so T(0) = T_static at full
// power and T -> eta P / V once the propeller is well above its static regime.
void piston_thrust(const EngineData& e, double throttle, double mixture, bool on, double sigma,
                   double v_air, double* thrust, double* fuel, double* rpm) {
  if (!on || mixture <= 0.05) {
    *thrust = 0;
    *fuel = 0;
    *rpm = 0;
    return;
  }
  const double lever = std::clamp(throttle, 0.0, 1.0);
  const double lapse = std::max(0.0, 1.132 * sigma - 0.132);
  const double power = e.power_w * (0.06 + 0.94 * lever) * lapse;
  const double vc = e.prop_efficiency * e.power_w / e.static_thrust_n;
  const double v = std::max(0.0, v_air);
  const double x = v / vc;
  const double shape = x < 1e-4 ? 1.0 / vc : std::sqrt(1.0 - std::exp(-x * x)) / v;
  *thrust = e.prop_efficiency * power * shape;
  *fuel = e.bsfc_kgpws * power;
  *rpm = e.rpm_idle + (e.rpm_max - e.rpm_idle) * std::sqrt(power / std::max(1.0, e.power_w));
}

// Turbofan: thrust from the spooled demand, lapsing with density and a little with Mach.
void jet_thrust(const EngineData& e, double spool, bool reverse, bool on, double sigma, double mach,
                double* thrust, double* fuel, double* n1) {
  if (!on) {
    *thrust = 0;
    *fuel = 0;
    *n1 = 0;
    return;
  }
  const double lapse = std::pow(std::max(0.01, sigma), 0.7) * (1.0 - 0.25 * std::min(mach, 1.0));
  const double t = e.thrust_n * spool * lapse;
  *thrust = reverse ? -e.reverse_fraction * t : t;
  *fuel = e.tsfc_kgpns * std::max(t, 0.3 * e.idle_thrust_fraction * e.thrust_n * lapse);
  *n1 = 20.0 + 80.0 * spool;
}

void gear_forces(const AircraftData& ac, const RigidState& s, const SystemsState& sys,
                 const ControlInputs& in, const Environment& env, const Mat3& rb2n, ForceResult& f) {
  double roll, pitch, yaw;
  euler_from_quat(s.att, &roll, &pitch, &yaw);
  const Vec3 v_ned = rb2n * s.vel_b;
  double steer = 0;
  for (const GearContact& c : ac.contacts) {
    if (c.retractable && sys.gear < 0.999) continue;
    const Vec3 off = rb2n * c.pos_m;
    const double depth = env.ground_m - (s.alt_m - off.z);
    if (depth <= 0) continue;
    const Vec3 vp = v_ned + rb2n * cross(s.rate_b, c.pos_m);
    double n = c.spring_npm * depth + c.damper_nspm * vp.z;
    if (n <= 0) continue;
    ++f.contacts_loaded;
    double heading = yaw;
    if (c.steerable) {
      double cmd = in.rudder + (in.auto_coordination ? in.aileron : 0.0);
      steer = std::clamp(cmd, -1.0, 1.0) * ac.steer_max_rad;
      heading += steer;
    }
    const double ch = std::cos(heading), sh = std::sin(heading);
    const double v_long = vp.x * ch + vp.y * sh;
    const double v_side = -vp.x * sh + vp.y * ch;
    double brake = 0;
    if (c.braked) {
      brake = c.pos_m.y < 0 ? in.brake_left : c.pos_m.y > 0 ? in.brake_right
                                                            : 0.5 * (in.brake_left + in.brake_right);
      if (in.parking_brake) brake = 1.0;
    }
    const double mu_long = ac.rolling_friction + brake * ac.brake_friction;
    // Friction saturates beyond a small slip speed: sliding friction, and no creep-free stiction.
    const double f_long = -mu_long * n * std::clamp(v_long / 0.2, -1.0, 1.0);
    // Side force. A rolling tyre builds it in proportion to its slip angle (the angle between the
    // wheel's heading and its motion, tan = v_side / v_long) up to its saturation angle; it never
    // saturates below the sliding speed that holds a slow or standing aircraft. Skids slide.
    double side_sat_mps = 0.3;
    if (ac.tyre_slip_saturation_rad > 0)
      side_sat_mps = std::max(side_sat_mps, std::fabs(v_long) * std::tan(ac.tyre_slip_saturation_rad));
    double f_side = -ac.side_friction * n * std::clamp(v_side / side_sat_mps, -1.0, 1.0);
    // The tyre's grip is shared between braking and cornering (friction circle).
    if (ac.tyre_slip_saturation_rad > 0) {
      const double grip = ac.side_friction * n;
      const double side_max = std::sqrt(std::max(0.0, grip * grip - f_long * f_long));
      f_side = std::clamp(f_side, -side_max, side_max);
    }
    const Vec3 f_ned{f_long * ch - f_side * sh, f_long * sh + f_side * ch, -n};
    const Vec3 fb = rb2n.transposed_times(f_ned);
    f.force_b = f.force_b + fb;
    f.moment_b = f.moment_b + cross(c.pos_m, fb);
  }
  f.steer_rad = steer;
}

void fixed_wing_aero(const AircraftData& ac, const RigidState& s, const SystemsState& sys,
                     const Environment& env, const Vec3& va, double alpha_dot, ForceResult& f) {
  const FixedWingAero& a = ac.aero;
  const double V = std::sqrt(va.x * va.x + va.y * va.y + va.z * va.z);
  f.airspeed = V;
  f.mach = V / env.speed_of_sound;
  if (V < 0.5) return;
  const double alpha = std::atan2(va.z, va.x);
  const double beta = std::asin(std::clamp(va.y / V, -1.0, 1.0));
  f.alpha = alpha;
  f.beta = beta;
  const double M = f.mach;
  const double qbar = 0.5 * env.density * V * V;
  // Rates are made non-dimensional with a floor on speed so a slow taxi does not blow them up.
  const double Vn = std::max(V, 15.0);
  // The derivatives are in stability axes (x along the air velocity in the plane of symmetry):
  // roll and yaw rates are taken in those axes and the rolling and yawing moments turned back.
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double p_s = s.rate_b.x * ca + s.rate_b.z * sa, r_s = -s.rate_b.x * sa + s.rate_b.z * ca;
  const double ph = p_s * a.b_m / (2 * Vn), qh = s.rate_b.y * a.c_m / (2 * Vn), rh = r_s * a.b_m / (2 * Vn);
  const double adh = std::clamp(alpha_dot, -2.0, 2.0) * a.c_m / (2 * Vn);
  // Surface deflections in the data's convention: de > 0 trailing edge down (nose down),
  // da > 0 rolls right, dr > 0 trailing edge left (nose left).
  const double de = -sys.elevator * ac.elevator_max_rad;
  const double da = sys.aileron * ac.aileron_max_rad;
  const double dr = -sys.rudder * ac.rudder_max_rad;

  // Ground effect within one span of the ground (wing at the centre of gravity height).
  const double h = std::max(0.0, s.alt_m - env.ground_m);
  double ge_k = 1.0, ge_l = 1.0;
  if (h < a.b_m) {
    const double r = 16.0 * h / a.b_m;
    ge_k = (r * r) / (1.0 + r * r);
    ge_l = 1.0 + a.ground_effect_lift * (1.0 - h / a.b_m);
  }
  double CL = a.CL_alpha(alpha) + a.dCL_flap(sys.flap_deg) + a.CL_de(M) * de +
              a.CL_q(M) * qh + a.CL_alphadot(M) * adh + sys.spoilers * a.dCL_spoiler;
  CL *= ge_l;
  double CD = a.CD0(M) + a.CD_mach(M) + a.k_induced * ge_k * CL * CL + a.CD_de(M) * std::fabs(de) +
              a.CD_beta(M) * std::fabs(beta) + a.dCD_flap(sys.flap_deg) + sys.gear * a.dCD_gear +
              sys.spoilers * a.dCD_spoiler;
  // Past the lift peak the separated wing adds drag.
  if (std::fabs(alpha) > a.alpha_peak_rad) CD += a.stall_drop_alpha_rad * (std::fabs(alpha) - a.alpha_peak_rad);
  const double Cm = a.Cm0(M) + a.Cm_alpha(M) * alpha + a.Cm_de(M) * de + a.Cm_q(M) * qh +
                    a.Cm_alphadot(M) * adh + a.dCm_flap(sys.flap_deg);
  const double CY = a.CY_beta(alpha) * beta + a.CY_p(alpha) * ph + a.CY_r(alpha) * rh +
                    a.CY_da(alpha) * da + a.CY_dr(alpha) * dr;
  const double Cl = a.Cl_beta(alpha) * beta + a.Cl_p(alpha) * ph + a.Cl_r(alpha) * rh +
                    a.Cl_da(alpha) * da + a.Cl_dr(alpha) * dr;
  const double Cn = a.Cn_beta(alpha) * beta + a.Cn_p(alpha) * ph + a.Cn_r(alpha) * rh +
                    a.Cn_da(alpha) * da + a.Cn_dr(alpha) * dr;
  const double qS = qbar * a.S_m2;
  f.force_b = f.force_b + Vec3{qS * (CL * sa - CD * ca), qS * CY, qS * (-CL * ca - CD * sa)};
  f.moment_b = f.moment_b + Vec3{qS * a.b_m * (Cl * ca - Cn * sa), qS * a.c_m * Cm, qS * a.b_m * (Cl * sa + Cn * ca)};
}

void helicopter_forces(const AircraftData& ac, const RigidState& s, const SystemsState& sys,
                       const ControlInputs& in, const Environment& env, const MassState& ms,
                       const Vec3& va, ForceResult& f) {
  const HelicopterData& h = ac.heli;
  const double V = std::sqrt(va.x * va.x + va.y * va.y + va.z * va.z);
  f.airspeed = V;
  f.mach = V / env.speed_of_sound;
  if (V > 0.5) {
    f.alpha = std::atan2(va.z, std::max(0.5, std::fabs(va.x)));
    f.beta = std::asin(std::clamp(va.y / V, -1.0, 1.0));
  }
  const bool on = in.engine_on[0];
  const double sigma = env.density / kIsaSeaLevelDensity_kgpm3;
  const double theta = h.collective_min_rad +
                       std::clamp(in.collective, 0.0, 1.0) * (h.collective_max_rad - h.collective_min_rad);
  // Thrust linear in blade pitch above the zero-thrust pitch, the hover pitch carrying hover weight.
  double T = h.hover_weight_n * (theta - h.collective_zero_thrust_rad) /
             (h.collective_hover_rad - h.collective_zero_thrust_rad) * sigma;
  // Translational lift: the rotor works on more air once it moves through it.
  const double omega_r = h.rotor_rpm * 2 * kPi / 60 * h.rotor_radius_m;
  const double mu = std::hypot(va.x, va.y) / omega_r;
  T *= 1.0 + h.translational_lift * (1.0 - std::exp(-(mu / 0.08) * (mu / 0.08)));
  // Ground effect (Cheeseman and Bennett), rotor height over the ground, z/R floored at 0.5.
  const double z = std::max(0.5 * h.rotor_radius_m, s.alt_m - env.ground_m + h.rotor_hub_height_m);
  const double rr = h.rotor_radius_m / (4 * z);
  T /= (1.0 - rr * rr);
  // Inflow change with vertical speed through the disc: the heave damping Zw.
  T -= ms.mass_kg * h.Zw * va.z;
  T = std::clamp(T, 0.0, h.max_thrust_ratio * h.hover_weight_n * sigma);
  if (!on) T = 0;
  const double ca = std::cos(sys.a1s), sa = std::sin(sys.a1s), sb = std::sin(sys.b1s), cb = std::cos(sys.b1s);
  Vec3 F{-T * sa * cb, T * sb, -T * ca * cb};
  // Fuselage: parasite drag, and the identified linear damping. Xu and Yv were identified in hover
  // and at low speed; beyond 10 m/s they are held and the parasite drag takes over.
  constexpr double kLowSpeed_mps = 10.0;
  F.x += -0.5 * env.density * std::fabs(va.x) * va.x * h.flat_plate_m2 +
         ms.mass_kg * h.Xu * std::clamp(va.x, -kLowSpeed_mps, kLowSpeed_mps);
  F.y += -0.5 * env.density * std::fabs(va.y) * va.y * h.side_area_m2 +
         ms.mass_kg * h.Yv * std::clamp(va.y, -kLowSpeed_mps, kLowSpeed_mps) + ms.mass_kg * h.Yr * s.rate_b.z;
  F.z += -0.5 * env.density * std::fabs(va.z) * va.z * h.side_area_m2;
  // Fin and tail rotor: side force from the local sideslip at the tail, (va.y - r * arm) / V, at
  // the dynamic pressure of the airspeed; linear in both, so it vanishes in a hover.
  // The camber pushes the tail right (nose left, against the rotor torque) in forward flight.
  const double fin_side_mps = va.y - s.rate_b.z * h.fin_arm_m - h.fin_camber_rad * std::fabs(va.x);
  // At low speed the identified hover derivatives (Yv, Nv, Nr) already hold the fin's share: it
  // fades in with the forward airspeed over the same 10 m/s (kLowSpeed_mps) they are held to.
  const double fin_share = std::clamp(std::fabs(va.x) / kLowSpeed_mps, 0.0, 1.0);
  const double fin_force =
      -0.5 * env.density * V * h.fin_area_m2 * h.fin_lift_slope * fin_side_mps * fin_share;
  F.y += fin_force;
  f.force_b = f.force_b + F;
  // Moments as angular accelerations times inertia.
  // Rotor torque follows the rotor power: a fixed profile share, the induced share falling with
  // airspeed (momentum theory, vi/vh = sqrt(-x/2 + sqrt(x^2/4 + 1)) with x = (V/vh)^2), and the
  // parasite power; 1 in a hover at hover weight.
  constexpr double kProfileShare = 0.3;
  const double vh = std::sqrt(h.hover_weight_n / (2.0 * env.density * kPi * h.rotor_radius_m * h.rotor_radius_m));
  const double x = (V / vh) * (V / vh);
  const double vi_ratio = std::sqrt(std::max(0.0, -x / 2.0 + std::sqrt(x * x / 4.0 + 1.0)));
  const double p_hover_w = h.hover_weight_n * vh / (1.0 - kProfileShare);
  const double power_ratio = std::pow(T / h.hover_weight_n, 1.5) * (kProfileShare + (1.0 - kProfileShare) * vi_ratio) +
                             0.5 * env.density * std::pow(std::fabs(va.x), 3) * h.flat_plate_m2 / p_hover_w;
  const double torque = on ? h.torque_yaw_hover * power_ratio : 0.0;
  const double L = ms.Ixx * (h.Lb1s * sys.b1s + h.Lp_fuselage * s.rate_b.x);
  const double M = ms.Iyy * (h.Ma1s * sys.a1s + h.Mq_fuselage * s.rate_b.y + h.Mw_stab * va.z +
                             h.Mu_flapback * va.x);
  const double N = ms.Izz * (h.Nr * s.rate_b.z + h.Nped * sys.rudder + h.Nv_fin * va.y + torque) -
                   fin_force * h.fin_arm_m;
  f.moment_b = f.moment_b + Vec3{L, M, N};
  // Engine: power for the thrust (momentum theory scaling) plus parasite power; rpm governed.
  const double p_hover = ac.engine.power_w * 0.55;
  const double power = on ? p_hover * std::pow(T / h.hover_weight_n, 1.5) + 0.5 * env.density *
                                std::pow(std::fabs(va.x), 3) * h.flat_plate_m2 : 0.0;
  f.thrust[0] = T;
  f.fuel_kgps[0] = ac.engine.bsfc_kgpws * std::min(power, ac.engine.power_w);
  f.rpm[0] = on ? 6016.0 : 0.0;  // engine output shaft at 100 % N2
}

}  // namespace

ForceResult compute_forces(const AircraftData& ac, const RigidState& s, const SystemsState& sys,
                           const ControlInputs& in, const Environment& env, const MassState& ms,
                           double alpha_dot, bool with_gear) {
  ForceResult f;
  const Mat3 rb2n = body_to_local(s.att);
  const Vec3 va = s.vel_b - rb2n.transposed_times(env.wind_ned) - env.gust_b;
  const double sigma = env.density / kIsaSeaLevelDensity_kgpm3;
  if (ac.info.helicopter) {
    helicopter_forces(ac, s, sys, in, env, ms, va, f);
  } else {
    fixed_wing_aero(ac, s, sys, env, va, alpha_dot, f);
    const EngineData& e = ac.engine;
    for (int i = 0; i < e.count; ++i) {
      double t = 0, fuel = 0, rpm = 0;
      if (e.kind == EngineKind::Piston)
        piston_thrust(e, in.throttle[i], in.mixture, in.engine_on[i], sigma, va.x, &t, &fuel, &rpm);
      else
        jet_thrust(e, sys.spool[i], sys.reverse[i], in.engine_on[i], sigma, f.mach, &t, &fuel, &rpm);
      f.thrust[i] = t;
      f.fuel_kgps[i] = fuel;
      f.rpm[i] = rpm;
      f.force_b.x += t;
      f.moment_b.z += -e.y_m[i] * t;  // an engine right of the centre line yaws the nose left
    }
  }
  if (with_gear) gear_forces(ac, s, sys, in, env, rb2n, f);
  if (in.pushback && with_gear && f.contacts_loaded > 0) {
    // The tug holds the aircraft at 1 m/s backwards.
    f.force_b.x += ms.mass_kg * 0.5 * (-1.0 - s.vel_b.x);
  }
  return f;
}

void rigid_accelerations(const RigidState& s, const ForceResult& f, const MassState& ms, Vec3* vel_dot,
                         Vec3* rate_dot) {
  const Mat3 rb2n = body_to_local(s.att);
  const Vec3 g_b = rb2n.transposed_times(Vec3{0, 0, kGravity_mps2});
  *vel_dot = (1.0 / ms.mass_kg) * f.force_b + g_b - cross(s.rate_b, s.vel_b);
  // Euler's equations with the xz product of inertia (symmetric aircraft).
  const double p = s.rate_b.x, q = s.rate_b.y, r = s.rate_b.z;
  const double Ixx = ms.Ixx, Iyy = ms.Iyy, Izz = ms.Izz, Ixz = ms.Ixz;
  const Vec3 Iw{Ixx * p - Ixz * r, Iyy * q, Izz * r - Ixz * p};
  const Vec3 rhs = f.moment_b - cross(s.rate_b, Iw);
  const double det = Ixx * Izz - Ixz * Ixz;
  *rate_dot = {(Izz * rhs.x + Ixz * rhs.z) / det, rhs.y / Iyy, (Ixz * rhs.x + Ixx * rhs.z) / det};
}

void advance_systems(const AircraftData& ac, SystemsState& sys, const ControlInputs& in,
                     const RigidState& s, double dt) {
  // Surfaces move at a limited rate. The elevator trim acts as a bias of the elevator (a trim tab or
  // trimmable stabiliser does the same to the pitching moment), scaled to its own travel.
  const double step = ac.surface_rate * dt;
  auto slew = [step](double& pos, double cmd) { pos += std::clamp(cmd - pos, -step, step); };
  const double trim_bias = ac.elevator_max_rad > 0 ? in.trim * ac.trim_max_rad / ac.elevator_max_rad : 0;
  slew(sys.elevator, std::clamp(in.elevator + trim_bias, -1.5, 1.5));
  slew(sys.aileron, std::clamp(in.aileron, -1.0, 1.0));
  double rud = in.rudder;
  if (in.auto_coordination) rud += 0.3 * in.aileron;  // rudder follows the aileron
  slew(sys.rudder, std::clamp(rud, -1.0, 1.0));
  if (!ac.flap_detents_deg.empty()) {
    const int idx = std::clamp(in.flaps_index, 0, static_cast<int>(ac.flap_detents_deg.size()) - 1);
    const double target = ac.flap_detents_deg[idx];
    const double fs = ac.flap_rate_degps * dt;
    sys.flap_deg += std::clamp(target - sys.flap_deg, -fs, fs);
  }
  if (ac.retractable_gear) {
    const double gs = dt / std::max(0.1, ac.gear_transit_s);
    sys.gear = std::clamp(sys.gear + (in.gear_down ? gs : -gs), 0.0, 1.0);
  } else {
    sys.gear = 1.0;
  }
  sys.spoilers += std::clamp(in.spoilers - sys.spoilers, -dt, dt);  // one second full travel
  if (ac.engine.kind == EngineKind::Jet) {
    const EngineData& e = ac.engine;
    for (int i = 0; i < e.count; ++i) {
      const double lever = in.throttle[i];
      const bool rev = lever < -0.01 && sys.weight_on_wheels;
      const double amount = rev ? std::min(1.0, -lever / 0.25) : std::clamp(lever, 0.0, 1.0);
      const double demand = e.idle_thrust_fraction + (1.0 - e.idle_thrust_fraction) * amount;
      // Reversers move only with the engine near idle.
      if (rev != sys.reverse[i]) {
        if (sys.spool[i] <= e.idle_thrust_fraction + 0.1) sys.reverse[i] = rev;
        sys.spool[i] += (e.idle_thrust_fraction - sys.spool[i]) * std::min(1.0, dt / e.spool_tau_s);
      } else {
        sys.spool[i] += (demand - sys.spool[i]) * std::min(1.0, dt / e.spool_tau_s);
      }
    }
  }
  if (ac.info.helicopter) {
    // Rotor disc flapping, first order: the disc follows the cyclic with the flapping time constant
    // and lags behind the body rates (this lag is the rotor's pitch and roll damping).
    const HelicopterData& h = ac.heli;
    const double a_cmd = std::clamp(in.elevator + in.trim, -1.0, 1.0) * h.max_flapping_rad;
    const double b_cmd = std::clamp(in.aileron, -1.0, 1.0) * h.max_flapping_rad;
    const double k = dt / h.flapping_tau_s;
    sys.a1s += k * (a_cmd - sys.a1s) - dt * s.rate_b.y;
    sys.b1s += k * (b_cmd - sys.b1s) - dt * s.rate_b.x;
  }
}

void integrate_step(const AircraftData& ac, RigidState& s, SystemsState& sys, const ControlInputs& in,
                    const Environment& env, const MassState& ms, double dt, ForceResult* out) {
  advance_systems(ac, sys, in, s, dt);
  // Angle of attack of the air-relative velocity, differentiated over the last step.
  const Mat3 rb2n0 = body_to_local(s.att);
  const Vec3 va = s.vel_b - rb2n0.transposed_times(env.wind_ned) - env.gust_b;
  const double alpha = std::atan2(va.z, std::max(0.1, va.x));
  const double alpha_dot = sys.alpha_prev_valid ? (alpha - sys.alpha_prev) / dt : 0.0;
  sys.alpha_prev = alpha;
  sys.alpha_prev_valid = true;

  const ForceResult f = compute_forces(ac, s, sys, in, env, ms, alpha_dot, true);
  sys.weight_on_wheels = f.contacts_loaded > 0;
  Vec3 vdot, wdot;
  rigid_accelerations(s, f, ms, &vdot, &wdot);
  // Semi-implicit Euler: velocities first, then attitude and position with the new velocities.
  s.vel_b = s.vel_b + dt * vdot;
  s.rate_b = s.rate_b + dt * wdot;
  const double p = s.rate_b.x, q = s.rate_b.y, r = s.rate_b.z;
  Quat& a = s.att;
  const Quat d{-0.5 * (a.x * p + a.y * q + a.z * r), 0.5 * (a.w * p + a.y * r - a.z * q),
               0.5 * (a.w * q + a.z * p - a.x * r), 0.5 * (a.w * r + a.x * q - a.y * p)};
  a.w += dt * d.w;
  a.x += dt * d.x;
  a.y += dt * d.y;
  a.z += dt * d.z;
  const double n = std::sqrt(a.w * a.w + a.x * a.x + a.y * a.y + a.z * a.z);
  a.w /= n;
  a.x /= n;
  a.y /= n;
  a.z /= n;
  const Vec3 v_ned = body_to_local(s.att) * s.vel_b;
  const double rad = kEarthRadius_m + s.alt_m;
  s.lat_rad += dt * v_ned.x / rad;
  s.lon_rad += dt * v_ned.y / (rad * std::max(0.01, std::cos(s.lat_rad)));
  s.alt_m -= dt * v_ned.z;
  if (s.lat_rad > kPi / 2 - 1e-6) s.lat_rad = kPi / 2 - 1e-6;
  if (s.lat_rad < -kPi / 2 + 1e-6) s.lat_rad = -kPi / 2 + 1e-6;
  if (s.lon_rad > kPi) s.lon_rad -= 2 * kPi;
  if (s.lon_rad < -kPi) s.lon_rad += 2 * kPi;
  if (out) *out = f;
}

}  // namespace skyvane::sim
