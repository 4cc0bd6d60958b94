// The simulator: time, placing and trimming the aircraft, the reported state, NAV 1, weather, traffic.
#include "sim/simulator.h"

#include <algorithm>
#include <cmath>

#include "simulator_impl.h"
#include "sim/units.h"

namespace skyvane::sim {

namespace {
// Caps the interval that one advance call simulates, before the rate multiplier is applied.
constexpr double kMaxAdvance_s = 10.0;
constexpr int kTrafficEverySteps = 12;  // 10 Hz of simulated time

// std::fmod keeps its argument's sign, so negative results are shifted up into [0, 360). For
// example, -30 becomes 330.
double wrap360(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}
// Maps an angle into [-180, 180). For example, 190 becomes 370, wraps to 10, and gives -170.
double wrap180(double d) { return wrap360(d + 180.0) - 180.0; }

// Gaussian elimination with partial pivoting for the small trim systems; false when singular.
bool solve_linear(int n, double a[6][6], double b[6]) {
  // a and b are overwritten in place. Each column swaps in the row with the largest pivot before
  // elimination, and on success b holds the solution.
  for (int c = 0; c < n; ++c) {
    int piv = c;
    for (int r = c + 1; r < n; ++r)
      if (std::fabs(a[r][c]) > std::fabs(a[piv][c])) piv = r;
    // Pivots below the absolute 1e-12 threshold count as singular, which ends the trim iteration.
    if (std::fabs(a[piv][c]) < 1e-12) return false;
    std::swap(a[c], a[piv]);
    std::swap(b[c], b[piv]);
    for (int r = c + 1; r < n; ++r) {
      const double k = a[r][c] / a[c][c];
      for (int j = c; j < n; ++j) a[r][j] -= k * a[c][j];
      b[r] -= k * b[c];
    }
  }
  // Back substitution runs from the last unknown upwards on the upper-triangular system.
  for (int c = n - 1; c >= 0; --c) {
    for (int j = c + 1; j < n; ++j) b[c] -= a[c][j] * b[j];
    b[c] /= a[c][c];
  }
  return true;
}
}  // namespace

// Each pair of uniforms yields two independent normal values (Box-Muller). One is returned, and
// the other is cached for the next call.
double TurbulenceState::gauss() {
  if (has_spare) {
    has_spare = false;
    return spare;
  }
  auto uniform = [this] {
    // Each draw advances rng, so the whole sequence depends only on the seed.
    std::uint64_t z = (rng += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    z ^= z >> 31;
    // The top 53 bits plus one half give a value strictly inside (0, 1), so log(u1) in the next
    // step stays finite.
    return (static_cast<double>(z >> 11) + 0.5) * (1.0 / 9007199254740992.0);
  };
  const double u1 = uniform(), u2 = uniform();
  const double r = std::sqrt(-2.0 * std::log(u1));
  spare = r * std::sin(2 * kPi * u2);
  has_spare = true;
  return r * std::cos(2 * kPi * u2);
}

std::filesystem::path default_aircraft_dir() { return SKYVANE_SIM_DATA_DIR; }

Simulator::Simulator() : Simulator(default_aircraft_dir()) {}

Simulator::Simulator(std::filesystem::path data_dir) : impl_(std::make_unique<Impl>()) {
  impl_->data_dir = std::move(data_dir);
  // The generator starts from the default weather's seed; set_weather reseeds it only when the
  // seed changes.
  impl_->turb.rng = impl_->weather.turbulence_seed;
  // A default aircraft so a fresh simulator flies; the first one listed if the light single is absent.
  std::string err;
  // Load errors are discarded here. If no aircraft loads at all, the constructor still returns,
  // with no aircraft in place.
  if (!load_aircraft("c172", &err)) {
    const auto list = available_aircraft();
    if (!list.empty()) load_aircraft(list.front().name, &err);
  }
}

Simulator::~Simulator() = default;

// Directory errors go into ec, so a missing directory gives an empty list rather than an
// exception. Only .acft files whose info can be read are listed, sorted by name, which makes
// "first listed" alphabetical.
std::vector<AircraftInfo> Simulator::available_aircraft() const {
  std::vector<AircraftInfo> out;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(impl_->data_dir, ec)) {
    if (e.path().extension() != ".acft") continue;
    if (auto info = read_aircraft_info(e.path())) out.push_back(*info);
  }
  std::sort(out.begin(), out.end(), [](const AircraftInfo& a, const AircraftInfo& b) { return a.name < b.name; });
  return out;
}

bool Simulator::load_aircraft(std::string_view name, std::string* error) {
  const std::string n(name);
  // Names containing '/' or ".." are rejected, so the file path always stays inside data_dir.
  if (n.empty() || n.find('/') != std::string::npos || n.find("..") != std::string::npos) {
    if (error) *error = "not an aircraft name: '" + n + "'";
    return false;
  }
  auto data = load_aircraft_file(impl_->data_dir / (n + ".acft"), error);
  if (!data) return false;
  Impl& m = *impl_;
  // A positive empty mass marks an aircraft already loaded. The first load goes to the fixed
  // default spot facing north; later loads keep the position and heading, always placed on the
  // ground.
  const bool had = m.ac.mass_empty_kg > 0;
  const double lat = had ? m.s.lat_rad * kRadToDeg : 49.4987, lon = had ? m.s.lon_rad * kRadToDeg : 11.066897;
  double roll, pitch, yaw;
  euler_from_quat(m.s.att, &roll, &pitch, &yaw);
  // The old position and yaw are read before the data is replaced. place_ground then uses the new
  // aircraft's gear height and systems.
  m.ac = std::move(*data);
  m.fuel_gal = m.ac.fuel_initial_gal;
  m.place_ground(lat, lon, m.world.ground_elevation_m(lat, lon), had ? yaw * kRadToDeg : 0.0);
  return true;
}

const AircraftInfo& Simulator::aircraft_info() const { return impl_->ac.info; }

// Resets the systems and controls to parked with the brakes off and engines on for each index
// below the engine count, spooled at idle. The mass is recomputed from fuel_gal, so fuel_gal must
// already hold the wanted load.
void Simulator::Impl::reset_systems() {
  sys = SystemsState{};
  in.elevator = in.aileron = in.rudder = 0;
  in.trim = 0;
  in.brake_left = in.brake_right = 0;
  in.parking_brake = false;
  in.flaps_index = 0;
  in.gear_down = true;
  in.spoilers = 0;
  in.pushback = false;
  in.mixture = 1.0;
  in.collective = ac.info.helicopter ? 0.0 : 0.5;
  for (int i = 0; i < kMaxEngines; ++i) {
    in.throttle[i] = 0;
    in.engine_on[i] = i < ac.engine.count;
    sys.spool[i] = ac.engine.idle_thrust_fraction;
  }
  sys.gear = 1.0;
  ms = mass_state(ac, fuel_gal);
}

Vec3 Simulator::Impl::wind_at(double agl_m) const {
  // Steady wind, falling off towards the ground below 1000 ft by the 1/7 power law.
  const double h = std::clamp(agl_m, 0.0, 305.0);
  // At 0 m the wind is zero; from 305 m up it is the full speed. At 10 m it is (10/305)^(1/7),
  // about 0.61 of the full speed.
  const double v = weather.wind_speed_kt * kKtToMps * (h <= 0.0 ? 0.0 : std::pow(h / 305.0, 1.0 / 7.0));
  const double from = weather.wind_direction_true_deg * kDegToRad;
  // The weather gives the direction the wind comes from, so the vector points the opposite way.
  // Wind from 270° gives north 0 and east +v.
  return {-v * std::cos(from), -v * std::sin(from), 0.0};
}

void Simulator::Impl::follow_time_zone() {
  // Nautical time zones, 15 degrees of longitude an hour, until the caller sets the clock.
  if (!clock_offset_explicit) clock.time_zone_offset_s = -std::round(s.lon_rad * kRadToDeg / 15.0) * 3600.0;
}

void Simulator::Impl::place_ground(double lat, double lon, double elev_m, double hdg_deg) {
  // The systems are reset first, then the new rigid state is built, because the settling steps
  // below need both.
  reset_systems();
  s = RigidState{};
  s.lat_rad = lat * kDegToRad;
  s.lon_rad = lon * kDegToRad;
  // Settle on the gear: two seconds on the parking brake find the springs' static deflection.
  s.alt_m = elev_m + gear_height_m(ac);
  s.att = quat_from_euler(0, 0, hdg_deg * kDegToRad);
  env.ground_m = elev_m;
  update_environment(0);
  // After settling, the velocities and rates are zeroed, so none of the settling motion carries
  // into the first real step.
  for (int i = 0; i < 240; ++i) {
    in.parking_brake = true;
    integrate_step(ac, s, sys, in, env, ms, kFixedStep_s, &last_forces);
  }
  s.vel_b = {};
  s.rate_b = {};
  in.parking_brake = false;
  // Any earlier crash flag is cleared here, so a crashed aircraft flies again only after it is
  // placed anew.
  st.crashed = false;
  follow_time_zone();
  refresh_state();
}

// Newton iteration with finite-difference Jacobians finds the controls for unaccelerated level
// flight at the given speed. Even on failure the aircraft is left in the last tried trim, and the
// reason is returned.
bool Simulator::Impl::trim_air(double lat, double lon, double alt_m, double hdg_deg, double ias_mps,
                               std::string* error, const TrimOptions& opt) {
  reset_systems();
  // An aircraft with fixed gear always trims with the gear down.
  in.gear_down = opt.gear_down || !ac.retractable_gear;
  sys.gear = in.gear_down ? 1.0 : 0.0;
  if (!ac.flap_detents_deg.empty()) {
    in.flaps_index = std::clamp(opt.flaps_index, 0, static_cast<int>(ac.flap_detents_deg.size()) - 1);
    // The flaps go straight to the chosen detent, so no flap transition follows the trim.
    sys.flap_deg = ac.flap_detents_deg[in.flaps_index];
  }
  s = RigidState{};
  s.lat_rad = lat * kDegToRad;
  s.lon_rad = lon * kDegToRad;
  s.alt_m = alt_m;
  env.ground_m = world.ground_elevation_m(lat, lon);
  update_environment(0);
  const AirData air = air_at(weather, alt_m);
  const double tas = tas_from_ias_mps(ias_mps, air);
  const double hdg = hdg_deg * kDegToRad;
  const Vec3 wind = wind_at(alt_m - env.ground_m);
  const bool heli = ac.info.helicopter;
  // n is the number of unknowns and residuals actually solved; only the first n entries of each
  // array are used.
  const int n = heli ? 6 : 3;
  // Unknowns: fixed wing (alpha, trim, throttle); helicopter (pitch, roll, collective, trim,
  // aileron, rudder). Residuals: the body accelerations that must vanish in steady level flight.
  double x[6] = {0.03, 0.0, 0.5, 0.0, 0.0, 0.0};
  if (heli) {
    x[0] = 0.0;
    x[1] = 0.0;
    x[2] = 0.5;
  }
  auto apply = [&](const double* u) {
    in.elevator = in.aileron = in.rudder = 0;
    if (heli) {
      // For a helicopter, u[0] is pitch and u[1] is roll. The ground velocity is the true airspeed
      // along the heading plus the wind, so the air flows level along the heading.
      s.att = quat_from_euler(u[1], u[0], hdg);
      in.collective = u[2];
      in.trim = u[3];
      in.aileron = u[4];
      in.rudder = u[5];
      const Mat3 r = body_to_local(s.att);
      s.vel_b = r.transposed_times(Vec3{tas * std::cos(hdg) + wind.x, tas * std::sin(hdg) + wind.y, 0});
      // The rotor disc tilt and the rudder position are set directly from the inputs instead of
      // lagging behind them.
      sys.a1s = std::clamp(u[3], -1.0, 1.0) * ac.heli.max_flapping_rad;
      sys.b1s = std::clamp(u[4], -1.0, 1.0) * ac.heli.max_flapping_rad;
      sys.rudder = std::clamp(u[5], -1.0, 1.0);
    } else {
      // For a fixed-wing aircraft, pitch equals alpha with the wings level, so the air-relative
      // velocity is horizontal.
      s.att = quat_from_euler(0, u[0], hdg);
      const Mat3 r = body_to_local(s.att);
      s.vel_b = Vec3{tas * std::cos(u[0]), 0, tas * std::sin(u[0])} + r.transposed_times(wind);
      in.trim = u[1];
      // The trim adds a bias to the elevator position. For example, trim_max 0.1 rad, elevator_max
      // 0.4 rad and trim 0.5 give 0.125.
      sys.elevator = ac.elevator_max_rad > 0 ? u[1] * ac.trim_max_rad / ac.elevator_max_rad : 0;
      for (int i = 0; i < ac.engine.count; ++i) {
        in.throttle[i] = u[2];
        // The spool is set to the demanded thrust at once, so engine lag does not enter the trim.
        // With idle 0.1 and throttle 0.5, the spool is 0.55.
        sys.spool[i] = ac.engine.idle_thrust_fraction +
                       (1.0 - ac.engine.idle_thrust_fraction) * std::clamp(u[2], 0.0, 1.0);
      }
    }
    // Zero body rates, because steady straight flight is being solved.
    s.rate_b = {};
  };
  auto residual = [&](const double* u, double* r) {
    apply(u);
    // Forces are computed without the gear and with zero alpha rate, because the trim is a steady
    // airborne state.
    const ForceResult f = compute_forces(ac, s, sys, in, env, ms, 0.0, false);
    Vec3 vd, wd;
    rigid_accelerations(s, f, ms, &vd, &wd);
    if (heli) {
      // Angular accelerations are weighted by 10 so they count alongside the m/s² residuals in the
      // convergence norm.
      r[0] = vd.x; r[1] = vd.y; r[2] = vd.z; r[3] = wd.x * 10; r[4] = wd.y * 10; r[5] = wd.z * 10;
    } else {
      // Only the forward, vertical and pitch equations are solved; sideways and roll or yaw
      // accelerations are not.
      r[0] = vd.x; r[1] = vd.z; r[2] = wd.y * 10;
    }
  };
  bool ok = false;
  for (int it = 0; it < 60; ++it) {
    double r0[6];
    residual(x, r0);
    double norm = 0;
    for (int i = 0; i < n; ++i) norm += r0[i] * r0[i];
    if (norm < 1e-14) {
      ok = true;
      break;
    }
    double J[6][6];
    // Forward differences with h = 1e-6 mean each iteration calls residual n + 1 times.
    for (int j = 0; j < n; ++j) {
      double xp[6];
      std::copy(x, x + 6, xp);
      const double h = 1e-6;
      xp[j] += h;
      double r1[6];
      residual(xp, r1);
      for (int i = 0; i < n; ++i) J[i][j] = (r1[i] - r0[i]) / h;
    }
    double b[6];
    for (int i = 0; i < n; ++i) b[i] = -r0[i];
    // A singular Jacobian ends the iteration with ok still false.
    if (!solve_linear(n, J, b)) break;
    // Damped Newton: limit each step so the first iterations stay in the linear range.
    double scale = 1.0;
    // The whole step is scaled so no component moves more than 0.2, keeping its direction. A step
    // of (1.0, 0.1, 0.05) becomes (0.2, 0.02, 0.01).
    for (int i = 0; i < n; ++i) scale = std::min(scale, 0.2 / std::max(1e-9, std::fabs(b[i])));
    for (int i = 0; i < n; ++i) x[i] += b[i] * scale;
  }
  // The final estimate is applied even when it did not converge. Only the first failing check
  // below is reported.
  apply(x);
  std::string why;
  if (!ok) why = "no trim found";
  else if (!heli && (x[2] > 1.0 + 1e-6 || x[2] < -1e-6)) why = "level flight needs throttle outside 0..100 %";
  else if (std::fabs(x[1]) > 1.0 + 1e-6) why = "level flight needs more elevator trim than the aircraft has";
  else if (heli && (x[2] < 0 || x[2] > 1)) why = "level flight needs collective outside its range";
  const Vec3 va = s.vel_b - body_to_local(s.att).transposed_times(wind);
  // alpha_prev is seeded with the trimmed angle, so the first integration step sees no jump in
  // alpha from zero. The 0.1 floor guards against a zero forward airspeed.
  sys.alpha_prev = std::atan2(va.z, std::max(0.1, va.x));
  sys.alpha_prev_valid = true;
  // The stored inputs are clamped after the solve, and last_forces is computed from the clamped
  // values.
  for (int i = 0; i < kMaxEngines; ++i) in.throttle[i] = std::clamp(in.throttle[i], 0.0, 1.0);
  in.trim = std::clamp(in.trim, -1.0, 1.0);
  last_forces = compute_forces(ac, s, sys, in, env, ms, 0.0, false);
  st.crashed = false;
  follow_time_zone();
  refresh_state();
  if (!why.empty()) {
    // On failure the aircraft name is appended to the reason. The state has already been
    // refreshed, so the caller sees the attempted trim.
    if (error) *error = why + " (" + ac.info.name + ")";
    return false;
  }
  return true;
}

void Simulator::place_on_ground(double lat_deg, double lon_deg, double elevation_ft, double heading_true_deg) {
  // Non-finite inputs are ignored. A non-finite elevation means the terrain elevation at the point
  // is used, as set_initial_position relies on.
  if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg) || !std::isfinite(heading_true_deg)) return;
  const double elev = std::isfinite(elevation_ft) ? elevation_ft * kFtToM
                                                  : impl_->world.ground_elevation_m(lat_deg, lon_deg);
  impl_->place_ground(lat_deg, lon_deg, elev, heading_true_deg);
}

bool Simulator::place_in_air_trimmed(double lat_deg, double lon_deg, double alt_ft, double heading_true_deg,
                                     double ias_kt, std::string* error, const TrimOptions& options) {
  // An airspeed of zero passes this check; only negative and non-finite values are rejected.
  if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg) || !std::isfinite(alt_ft) ||
      !std::isfinite(heading_true_deg) || !std::isfinite(ias_kt) || ias_kt < 0) {
    if (error) *error = "position, heading or speed not finite";
    return false;
  }
  return impl_->trim_air(lat_deg, lon_deg, alt_ft * kFtToM, heading_true_deg, ias_kt * kKtToMps, error, options);
}

void Simulator::set_initial_position(const InitPosition& p) {
  // Any non-finite field makes the call do nothing. On the ground the altitude, pitch, bank and
  // airspeed are ignored.
  if (!std::isfinite(p.lat_deg) || !std::isfinite(p.lon_deg) || !std::isfinite(p.alt_ft) ||
      !std::isfinite(p.pitch_deg) || !std::isfinite(p.bank_deg) || !std::isfinite(p.heading_deg))
    return;
  Impl& m = *impl_;
  if (p.on_ground) {
    place_on_ground(p.lat_deg, p.lon_deg, NAN, p.heading_deg);
    return;
  }
  double ias = p.airspeed_kt;
  if (ias <= 0) {
    // Keep the present airspeed in the air; a fixed-wing aircraft coming off the ground, or too slow
    // to fly, gets its cruise speed.
    ias = m.st.on_ground ? m.ac.cruise_ias_kt : m.st.ias_kt;
    if (!m.ac.info.helicopter && ias < 0.5 * m.ac.cruise_ias_kt) ias = m.ac.cruise_ias_kt;
  }
  // A failed trim is ignored here because no error string is passed; the aircraft keeps whatever
  // trim_air left.
  m.trim_air(p.lat_deg, p.lon_deg, p.alt_ft * kFtToM, p.heading_deg, ias * kKtToMps, nullptr, TrimOptions{});
  if (p.pitch_deg != 0.0 || p.bank_deg != 0.0) {
    // The record's signs: pitch > 0 nose down, bank > 0 left wing down. The aircraft keeps its
    // speed along the body (its trimmed angle of attack): placed flying in the new attitude.
    double roll, pitch, yaw;
    euler_from_quat(m.s.att, &roll, &pitch, &yaw);
    // The record's signs are flipped: pitch 5 (nose down) lowers the trimmed pitch by 5°, and bank
    // 10 (left wing down) gives roll -10°. vel_b is unchanged, so the velocity turns with the
    // body.
    m.s.att = quat_from_euler(-p.bank_deg * kDegToRad, pitch - p.pitch_deg * kDegToRad, yaw);
    m.refresh_state();
  }
}

// --- Time ---------------------------------------------------------------------------------------

void Simulator::Impl::update_environment(double dt) {
  // Air data comes from the weather at the present altitude, and the wind from the present height
  // above the ground.
  const AirData air = air_at(weather, s.alt_m);
  env.density = air.density_kgpm3;
  env.pressure = air.pressure_pa;
  env.temperature = air.temperature_k;
  env.speed_of_sound = air.speed_of_sound_mps;
  const double agl = s.alt_m - env.ground_m;
  env.wind_ned = wind_at(agl);
  // A zero dt, as used when placing the aircraft, also resets the gust state to zero.
  if (weather.turbulence == Turbulence::None || dt <= 0) {
    env.gust_b = {};
    return;
  }
  const double sigma = weather.turbulence == Turbulence::Light ? 0.8
                       : weather.turbulence == Turbulence::Moderate ? 1.8 : 3.5;  // m/s
  // First-order (exponentially correlated) gusts with the low-altitude scale lengths: the
  // ground squeezes the vertical eddies, whose scale is the height itself (3 m at the least,
  // about the wheels' height), while the horizontal ones stay at least 50 m long. Same sigma
  // for all three, m/s.
  const double V = std::max(10.0, last_forces.airspeed);
  const double L_horizontal = std::clamp(agl, 50.0, 533.0);  // m (1750 ft aloft)
  const double L_vertical = std::clamp(agl, 3.0, 533.0);
  const auto step = [&](double gust, double L) {
    // Each gust is a first-order Markov step. The sqrt(1 - a²) factor keeps the steady spread at
    // sigma: with V·dt/L = 0.01, a is about 0.990 and each new sample is scaled by about 0.14
    // sigma.
    const double a = std::exp(-V * dt / L);
    return a * gust + sigma * std::sqrt(1.0 - a * a) * turb.gauss();
  };
  env.gust_b.x = step(env.gust_b.x, L_horizontal);
  env.gust_b.y = step(env.gust_b.y, L_horizontal);
  env.gust_b.z = step(env.gust_b.z, L_vertical);
}

void Simulator::Impl::one_step() {
  const double dt = kFixedStep_s;
  // Wind, forces, dynamics, position, time.
  env.ground_m = world.ground_elevation_m(s.lat_rad * kRadToDeg, s.lon_rad * kRadToDeg);
  update_environment(dt);
  if (brake_timer > 0) {
    brake_timer -= dt;
    if (brake_timer <= 0) in.brake_left = in.brake_right = 0;
  }
  // These copies are kept so a step that produces non-finite values can be rolled back.
  const RigidState before = s;
  const SystemsState sys_before = sys;
  integrate_step(ac, s, sys, in, env, ms, dt, &last_forces);
  const bool finite = std::isfinite(s.alt_m) && std::isfinite(s.lat_rad) && std::isfinite(s.lon_rad) &&
                      std::isfinite(s.vel_b.x + s.vel_b.y + s.vel_b.z) &&
                      std::isfinite(s.rate_b.x + s.rate_b.y + s.rate_b.z) &&
                      std::isfinite(s.att.w + s.att.x + s.att.y + s.att.z);
  if (!finite) {
    // Never let a fault spread: keep the last good state, stopped.
    s = before;
    sys = sys_before;
    s.rate_b = {};
  }
  // Sunk through the ground (a crash the springs could not hold): the aircraft comes to rest upright
  // on its gear where it hit, engines stopped, and the state says it crashed until it is placed anew.
  // Touching the ground on its side or its nose counts as a crash too.
  const double floor_alt = env.ground_m + 0.2 * gear_height_m(ac);
  const bool low = s.alt_m < env.ground_m + gear_height_m(ac);
  double roll, pitch, yaw;
  euler_from_quat(s.att, &roll, &pitch, &yaw);
  const bool upset = std::fabs(roll) > 60.0 * kDegToRad || std::fabs(pitch) > 45.0 * kDegToRad;
  if (s.alt_m < floor_alt || (low && upset)) {
    const Vec3 v_ned = body_to_local(s.att) * s.vel_b;
    // A gentle contact is one with no upset, a sink rate below 3 m/s (NED z is positive down) and
    // roll and pitch both within 0.5 rad.
    const bool gentle = !upset && v_ned.z < 3.0 && std::fabs(roll) < 0.5 && std::fabs(pitch) < 0.5;
    s.alt_m = std::max(s.alt_m, floor_alt);
    if (gentle) {
      // A hard landing the springs bottomed out on: stop the sink only.
      s.vel_b = body_to_local(s.att).transposed_times(Vec3{v_ned.x, v_ned.y, std::min(0.0, v_ned.z)});
    } else {
      // The crashed flag set here stays until place_ground or trim_air clears it.
      s.att = quat_from_euler(0, 0, yaw);
      s.alt_m = env.ground_m + gear_height_m(ac);
      s.vel_b = {};
      s.rate_b = {};
      st.crashed = true;
      for (auto& on : in.engine_on) on = false;
      in.gear_down = true;
      sys.gear = 1.0;
      in.parking_brake = true;
    }
  }
  // Fuel burn; the engines stop when the tanks are dry.
  if (!fuel_unlimited) {
    double burn_kg = 0;
    for (int i = 0; i < ac.engine.count; ++i) burn_kg += last_forces.fuel_kgps[i] * dt;
    // Burned kilograms become gallons through the density in lb/gal. The quantity never goes below
    // zero.
    fuel_gal = std::max(0.0, fuel_gal - burn_kg / (ac.fuel_density_lbpgal * kLbToKg));
    // With dry tanks every engine is switched off on each step, and stays off until reset_systems
    // turns the engines back on.
    if (fuel_gal <= 0.0)
      for (int i = 0; i < kMaxEngines; ++i) in.engine_on[i] = false;
    // The mass and inertia are recomputed every step so they follow the fuel load.
    ms = mass_state(ac, fuel_gal);
  }

  sim_time_s += dt;
  clock.zulu_seconds += dt;
  if (clock.zulu_seconds >= 86400.0) {
    clock.zulu_seconds -= 86400.0;
    // Gregorian leap-year rule: a leap year rolls over after day 366, other years after day 365.
    const bool leap = (clock.year % 4 == 0 && clock.year % 100 != 0) || clock.year % 400 == 0;
    if (++clock.day_of_year > (leap ? 366 : 365)) {
      clock.day_of_year = 1;
      ++clock.year;
    }
  }
  // Traffic runs on every twelfth step with twelve steps' worth of time. After traffic is enabled
  // the plan timer is zero, so the first traffic update plans at once; after that it replans every
  // 10 s of simulated time.
  if (traffic_enabled && ++traffic_counter >= kTrafficEverySteps) {
    traffic_counter = 0;
    traffic_plan_timer -= dt * kTrafficEverySteps;
    if (traffic_plan_timer <= 0) {
      traffic.plan(world, s.lat_rad * kRadToDeg, s.lon_rad * kRadToDeg);
      traffic_plan_timer = 10.0;
    }
    traffic.update(dt * kTrafficEverySteps, world);
  }
}

void Simulator::advance(double dt_s) {
  Impl& m = *impl_;
  if (!std::isfinite(dt_s) || dt_s <= 0 || m.paused) return;
  // Wall time, capped at 10 s and multiplied by the rate, builds up in carry_s, and only whole
  // fixed steps are run. The remainder carries to the next call, so short calls still add up.
  m.carry_s += std::min(dt_s, kMaxAdvance_s) * m.rate;
  // The 1e-9 keeps an exact multiple of the step that rounded just below from losing a step.
  const long n = static_cast<long>(std::floor(m.carry_s / kFixedStep_s + 1e-9));
  m.carry_s -= n * kFixedStep_s;
  if (m.carry_s < 0) m.carry_s = 0;
  for (long i = 0; i < n; ++i) m.one_step();
  // The state is refreshed once after all steps, even when no step ran.
  m.refresh_state();
}

// step ignores pause and rate; a count of zero or less only refreshes the state.
void Simulator::step(int n) {
  for (int i = 0; i < n; ++i) impl_->one_step();
  impl_->refresh_state();
}

void Simulator::set_paused(bool p) { impl_->paused = p; }
bool Simulator::paused() const { return impl_->paused; }

void Simulator::set_simulation_rate(double rate) {
  if (!std::isfinite(rate)) return;
  rate = std::clamp(rate, 1.0, 128.0);
  // The rate is rounded to a power of two between 1 and 128. For example, 3 gives log2 1.58, which
  // rounds to 2 and gives 4, while 6 rounds up to 8.
  impl_->rate = std::exp2(std::round(std::log2(rate)));
}
double Simulator::simulation_rate() const { return impl_->rate; }
double Simulator::simulated_time_s() const { return impl_->sim_time_s; }
const SimClock& Simulator::clock() const { return impl_->clock; }
// Setting the clock marks the offset as explicit, so follow_time_zone stops overwriting it. The
// time and day are clamped; the year is taken as given.
void Simulator::set_clock(const SimClock& c) {
  if (!std::isfinite(c.zulu_seconds) || !std::isfinite(c.time_zone_offset_s)) return;
  impl_->clock = c;
  impl_->clock_offset_explicit = true;
  impl_->clock.zulu_seconds = std::clamp(c.zulu_seconds, 0.0, 86399.999);
  impl_->clock.day_of_year = std::clamp(c.day_of_year, 1, 366);
}

// --- Reported state -----------------------------------------------------------------------------

void Simulator::Impl::refresh_state() {
  AircraftState& o = st;
  double roll, pitch, yaw;
  euler_from_quat(s.att, &roll, &pitch, &yaw);
  o.lat_deg = s.lat_rad * kRadToDeg;
  o.lon_deg = s.lon_rad * kRadToDeg;
  o.alt_msl_m = s.alt_m;
  o.ground_elevation_m = world.ground_elevation_m(o.lat_deg, o.lon_deg);
  o.alt_agl_m = s.alt_m - o.ground_elevation_m;
  o.on_ground = last_forces.contacts_loaded > 0;
  o.pitch_deg = pitch * kRadToDeg;
  o.bank_deg = roll * kRadToDeg;
  o.heading_true_deg = wrap360(yaw * kRadToDeg);
  o.magvar_deg = world.magnetic_variation_deg(o.lat_deg, o.lon_deg);
  o.heading_magnetic_deg = wrap360(o.heading_true_deg - o.magvar_deg);
  o.p_radps = s.rate_b.x;
  o.q_radps = s.rate_b.y;
  o.r_radps = s.rate_b.z;
  o.body_forward_mps = s.vel_b.x;
  o.body_lateral_mps = s.vel_b.y;
  o.body_vertical_mps = -s.vel_b.z;
  const Vec3 v_ned = body_to_local(s.att) * s.vel_b;
  o.vertical_speed_mps = -v_ned.z;
  o.north_mps = v_ned.x;
  o.east_mps = v_ned.y;
  o.ground_speed_kt = std::hypot(v_ned.x, v_ned.y) * kMpsToKt;
  const AirData air = air_at(weather, s.alt_m);
  o.tas_kt = last_forces.airspeed * kMpsToKt;
  o.ias_kt = ias_from_tas_mps(last_forces.airspeed, air) * kMpsToKt;
  o.mach = last_forces.airspeed / air.speed_of_sound_mps;
  o.alpha_deg = last_forces.alpha * kRadToDeg;
  o.beta_deg = last_forces.beta * kRadToDeg;
  o.g_force = -last_forces.force_b.z / (ms.mass_kg * kGravity_mps2);
  o.ambient_pressure_pa = air.pressure_pa;
  o.sea_level_pressure_pa = weather.sea_level_pressure_hpa * kHpaToPa;
  o.ambient_temperature_c = air.temperature_k - kCelsiusToKelvin;
  o.ambient_density_kgpm3 = air.density_kgpm3;
  const Vec3 w = wind_at(o.alt_agl_m);
  o.wind_speed_kt = std::hypot(w.x, w.y) * kMpsToKt;
  o.wind_direction_true_deg = weather.wind_direction_true_deg;

  // sys.elevator includes the trim bias (see trim_air), so the bias is subtracted to report the
  // stick part. An elevator of 0.125 from trim alone reports 0.
  const double trim_bias = ac.elevator_max_rad > 0 && !ac.info.helicopter
                               ? in.trim * ac.trim_max_rad / ac.elevator_max_rad : 0.0;
  o.aileron = sys.aileron;
  o.rudder = sys.rudder;
  o.elevator = ac.info.helicopter ? in.elevator : std::clamp(sys.elevator - trim_bias, -1.0, 1.0);
  o.elevator_trim = in.trim;
  o.collective = in.collective;
  o.throttle = in.throttle;
  o.flaps_index = in.flaps_index;
  // The handle is the index over the last index. With four detents, index 2 reports 2/3; with no
  // detents or one, the divisor is 1.
  const int detents = std::max<int>(1, static_cast<int>(ac.flap_detents_deg.size()) - 1);
  o.flaps_handle = static_cast<double>(in.flaps_index) / detents;
  const double full = ac.flap_detents_deg.empty() ? 0.0 : ac.flap_detents_deg.back();
  o.flaps_position = full > 0 ? sys.flap_deg / full : 0.0;
  o.gear_position = sys.gear;
  o.gear_handle_down = in.gear_down;
  o.spoilers = sys.spoilers;
  o.spoilers_armed_or_on = in.spoilers > 0;
  // An engaged parking brake reports both brakes as fully on.
  o.brake_left = in.parking_brake ? 1.0 : in.brake_left;
  o.brake_right = in.parking_brake ? 1.0 : in.brake_right;
  o.parking_brake = in.parking_brake;
  o.steer_angle_deg = last_forces.steer_rad * kRadToDeg;

  o.engine_count = ac.engine.count;
  for (int i = 0; i < kMaxEngines; ++i) {
    o.engine_running[i] = i < ac.engine.count && in.engine_on[i];
    o.engine_rpm[i] = last_forces.rpm[i];
    o.engine_thrust_n[i] = last_forces.thrust[i];
    // kg/s is converted to gallons per hour using the fuel density in lb/gal.
    o.fuel_flow_gph[i] = last_forces.fuel_kgps[i] * 3600.0 / (ac.fuel_density_lbpgal * kLbToKg);
  }
  o.fuel_quantity_gal = fuel_gal;
  o.fuel_capacity_gal = ac.fuel_capacity_gal;
  o.fuel_density_lbpgal = ac.fuel_density_lbpgal;
  o.total_weight_lb = ms.mass_kg / kLbToKg;
  o.max_mach = ac.max_mach;
  o.identity = ac.identity;
  // NAV 1 is recomputed on every refresh, so the needles follow each step.
  update_nav1();
}

void Simulator::Impl::update_nav1() {
  AircraftState& o = st;
  o.cdi = o.gsi = 0;
  o.nav1_has_localizer = o.nav1_has_glideslope = false;
  // The nearest transmitter on the tuned frequency that is within its own range is chosen; if none
  // is found, both flags stay false.
  const IlsTransmitter* best = nullptr;
  double best_d = 0;
  for (const IlsTransmitter* t : world.ils_on(o.nav1_frequency_mhz)) {
    const double d = distance_m(o.lat_deg, o.lon_deg, t->loc_lat_deg, t->loc_lon_deg);
    if (d > t->range_m) continue;
    if (!best || d < best_d) {
      best = t;
      best_d = d;
    }
  }
  if (!best) return;
  const IlsTransmitter& t = *best;
  // Angle off the centre line as the antenna sees it (the course is defined at the antenna, where
  // the meridians' convergence does not bend it): > 0 when the aircraft is left of the centre line
  // flying inbound, i.e. the centre line lies to the aircraft's right.
  const double centre = bearing_true_deg(t.loc_lat_deg, t.loc_lon_deg, t.threshold_lat_deg, t.threshold_lon_deg);
  const double off = wrap180(bearing_true_deg(t.loc_lat_deg, t.loc_lon_deg, o.lat_deg, o.lon_deg) - centre);
  if (std::fabs(off) > 35.0) return;  // outside the front course coverage
  double half = t.half_sector_deg;
  if (half <= 0) {
    const double thr_to_loc = distance_m(t.threshold_lat_deg, t.threshold_lon_deg, t.loc_lat_deg, t.loc_lon_deg);
    // Without a published half-sector, the default is the angle that 105 m subtends over the
    // threshold-to-antenna distance, capped at 3°. At 3000 m this gives about 2°.
    half = std::atan2(105.0, std::max(1.0, thr_to_loc)) * kRadToDeg;
    half = std::min(half, 3.0);
  }
  o.nav1_has_localizer = true;
  o.nav1_localizer_course_true_deg = t.course_true_deg;
  o.nav1_distance_m = best_d;
  // Full deflection of ±127 comes at the half-sector angle. For example, 1° off with a 2°
  // half-sector gives 63.5.
  o.cdi = 127.0 * std::clamp(off / half, -1.0, 1.0);
  if (t.glide_slope_deg <= 0) return;
  // Glide path: a plane rising at the glide slope angle from the line across the runway abeam the
  // glide-slope transmitter, so on the centre line it crosses the threshold at its crossing height.
  // The distance that sets the angle runs along the course to that line; the transmitter's own
  // lateral offset from the runway is left out.
  const double d_thr = distance_m(t.threshold_lat_deg, t.threshold_lon_deg, o.lat_deg, o.lon_deg);
  const double rel = (bearing_true_deg(t.threshold_lat_deg, t.threshold_lon_deg, o.lat_deg, o.lon_deg) -
                      (t.course_true_deg + 180.0)) * kDegToRad;
  // rel is the aircraft's bearing from the threshold relative to the reciprocal of the course, so
  // the cosine measures along the approach and the sine sideways.
  const double before_threshold = d_thr * std::cos(rel);  // > 0 on the approach side
  const double lateral = d_thr * std::sin(rel);
  const double along = before_threshold + touchdown_zone_distance_m(t);
  // Coverage: 10 nm out, 10 degrees either side of the course seen from the transmitter's line; none
  // once abeam or past it (on the runway after touchdown).
  if (along < 1.0 || along > 10.0 * kNmToM || std::fabs(lateral) > along * std::tan(10.0 * kDegToRad)) return;
  // The height is measured above the threshold elevation.
  const double height = o.alt_msl_m - t.threshold_elevation_ft * kFtToM;
  const double angle = std::atan2(height, along) * kRadToDeg;
  o.nav1_has_glideslope = true;
  // Full deflection of ±119 comes at 0.7° off the path, positive above it. For example, 3.35° on a
  // 3° path gives 0.5, so 59.5.
  o.gsi = 119.0 * std::clamp((angle - t.glide_slope_deg) / 0.7, -1.0, 1.0);
}

const AircraftState& Simulator::state() const { return impl_->st; }

// --- Controls -------------------------------------------------------------------------------------

namespace {
// Every setter below uses this test to ignore non-finite values.
bool bad(double v) { return !std::isfinite(v); }
}  // namespace

void Simulator::set_aileron(double f) { if (!bad(f)) impl_->in.aileron = std::clamp(f, -1.0, 1.0); }
void Simulator::set_elevator(double f) { if (!bad(f)) impl_->in.elevator = std::clamp(f, -1.0, 1.0); }
void Simulator::set_rudder(double f) { if (!bad(f)) impl_->in.rudder = std::clamp(f, -1.0, 1.0); }
void Simulator::set_elevator_trim(double f) { if (!bad(f)) impl_->in.trim = std::clamp(f, -1.0, 1.0); }
void Simulator::set_throttle(int engine, double f) {
  if (bad(f) || engine < 0 || engine >= kMaxEngines) return;
  // For a helicopter, engine 0's throttle also sets the collective in 0..1, while the throttle
  // itself is kept in -0.25..1.
  if (impl_->ac.info.helicopter && engine == 0) impl_->in.collective = std::clamp(f, 0.0, 1.0);
  impl_->in.throttle[engine] = std::clamp(f, -0.25, 1.0);
}
void Simulator::set_throttle_all(double f) {
  // Bad values and the index check are handled inside set_throttle.
  for (int i = 0; i < kMaxEngines; ++i) set_throttle(i, f);
}
void Simulator::set_collective(double f) { if (!bad(f)) impl_->in.collective = std::clamp(f, 0.0, 1.0); }
void Simulator::set_mixture(double f) {
  if (bad(f)) return;
  impl_->in.mixture = std::clamp(f, 0.0, 1.0);
}
void Simulator::set_prop(double f) { if (!bad(f)) impl_->prop_setting = std::clamp(f, 0.0, 1.0); }
void Simulator::set_brakes(double l, double r) {
  if (bad(l) || bad(r)) return;
  impl_->in.brake_left = std::clamp(l, 0.0, 1.0);
  impl_->in.brake_right = std::clamp(r, 0.0, 1.0);
}
void Simulator::set_parking_brake(bool on) { impl_->in.parking_brake = on; }
void Simulator::set_flaps_index(int index) {
  const int n = static_cast<int>(impl_->ac.flap_detents_deg.size());
  // With no detents the index is clamped to 0.
  impl_->in.flaps_index = std::clamp(index, 0, std::max(0, n - 1));
}
void Simulator::set_gear_down(bool down) {
  // Weight on the wheels locks the gear down.
  if (!down && impl_->st.on_ground) return;
  impl_->in.gear_down = down || !impl_->ac.retractable_gear;
}
void Simulator::set_spoilers(double f) { if (!bad(f)) impl_->in.spoilers = std::clamp(f, 0.0, 1.0); }
void Simulator::set_nav1_frequency(double mhz) {
  if (bad(mhz)) return;
  // NAV 1 is updated at once, so the needles reflect the new frequency without a step.
  impl_->st.nav1_frequency_mhz = mhz;
  impl_->update_nav1();
}

// --- World, weather, traffic ----------------------------------------------------------------------

World& Simulator::world() { return impl_->world; }
const World& Simulator::world() const { return impl_->world; }
const WeatherState& Simulator::weather() const { return impl_->weather; }
void Simulator::set_weather(const WeatherState& w) {
  // The seed change is noted before validation, but invalid weather returns before anything is
  // changed, including the generator.
  const bool reseed = w.turbulence_seed != impl_->weather.turbulence_seed;
  WeatherState c = w;
  if (bad(c.wind_direction_true_deg) || bad(c.wind_speed_kt) || bad(c.sea_level_pressure_hpa) ||
      bad(c.temperature_offset_c) || bad(c.gust_kt) || bad(c.visibility_m) || bad(c.dewpoint_spread_c) ||
      bad(c.cloud_base_ft_agl))
    return;
  // Only direction, speed, pressure and temperature offset are normalised; the other checked
  // fields are stored as given.
  c.wind_direction_true_deg = wrap360(c.wind_direction_true_deg);
  c.wind_speed_kt = std::clamp(c.wind_speed_kt, 0.0, 200.0);
  c.sea_level_pressure_hpa = std::clamp(c.sea_level_pressure_hpa, 900.0, 1100.0);
  c.temperature_offset_c = std::clamp(c.temperature_offset_c, -60.0, 60.0);
  impl_->weather = c;
  if (reseed) {
    // Reseeding also drops the cached spare normal, so the same seed always repeats the same
    // turbulence sequence.
    impl_->turb = TurbulenceState{};
    impl_->turb.rng = c.turbulence_seed;
  }
  impl_->refresh_state();
}

namespace {
// Walks the months subtracting their lengths. Day 60 gives 1 (1 March) in a common year and 29 (29
// February) in a leap year; days past the year's end give 31.
int day_of_month(int year, int doy) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  for (int m = 0; m < 12; ++m) {
    const int d = kDays[m] + (m == 1 && leap ? 1 : 0);
    if (doy <= d) return doy;
    doy -= d;
  }
  return 31;
}
}  // namespace

std::optional<std::string> Simulator::metar_nearest(double lat_deg, double lon_deg) const {
  if (bad(lat_deg) || bad(lon_deg)) return std::nullopt;
  double d = 0;
  const Airport* a = impl_->world.nearest_airport(lat_deg, lon_deg, &d);
  // No airport, or a nearest airport more than 200 km away, gives no report.
  if (!a || d > 200000.0) return std::nullopt;
  return make_metar(impl_->weather, a->icao, a->elevation_ft * kFtToM,
                    day_of_month(impl_->clock.year, impl_->clock.day_of_year), impl_->clock.zulu_seconds);
}

std::optional<std::string> Simulator::metar_at(std::string_view icao) const {
  const Airport* a = impl_->world.find_airport(std::string(icao));
  if (!a) return std::nullopt;
  return make_metar(impl_->weather, a->icao, a->elevation_ft * kFtToM,
                    day_of_month(impl_->clock.year, impl_->clock.day_of_year), impl_->clock.zulu_seconds);
}

void Simulator::set_fuel_unlimited(bool on) { impl_->fuel_unlimited = on; }

void Simulator::set_traffic_enabled(bool on) {
  impl_->traffic_enabled = on;
  if (!on) impl_->traffic.clear();
  impl_->traffic_plan_timer = 0;
}

namespace {
TrafficObject user_object(const AircraftState& st) {
  TrafficObject o;
  o.id = Simulator::kUserObjectId;
  o.kind = ObjectKind::User;
  o.title = st.identity.title;
  o.atc_id = st.identity.atc_id;
  o.atc_model = st.identity.atc_model;
  o.atc_airline = st.identity.atc_airline;
  o.atc_type = st.identity.atc_type;
  o.atc_flight_number = st.identity.atc_flight_number;
  o.heading_magnetic_deg = st.heading_magnetic_deg;
  o.heading_true_deg = st.heading_true_deg;
  o.alt_ft = st.alt_msl_m * kMToFt;
  o.ias_kt = st.ias_kt;
  // m/s times feet per metre gives ft/s.
  o.vertical_speed_fps = st.vertical_speed_mps * kMToFt;
  o.lat_deg = st.lat_deg;
  o.lon_deg = st.lon_deg;
  return o;
}
}  // namespace

std::vector<TrafficObject> Simulator::objects_within(ObjectKind kind, double radius_m) const {
  std::vector<TrafficObject> out;
  const AircraftState& st = impl_->st;
  if (kind == ObjectKind::User || kind == ObjectKind::All) out.push_back(user_object(st));
  // A query for the user kind returns only the user; a non-finite radius returns without any
  // traffic.
  if (kind == ObjectKind::User || bad(radius_m)) return out;
  for (const TrafficAgent& g : impl_->traffic.agents()) {
    if (kind != ObjectKind::All && g.obj.kind != kind) continue;
    const double d = distance_m(st.lat_deg, st.lon_deg, g.obj.lat_deg, g.obj.lon_deg);
    if (d > radius_m) continue;
    TrafficObject o = g.obj;
    o.distance_m = d;
    out.push_back(o);
  }
  return out;
}

std::optional<TrafficObject> Simulator::object(std::uint32_t id) const {
  // Id 0 is treated as the user aircraft as well.
  if (id == 0 || id == kUserObjectId) return user_object(impl_->st);
  for (const TrafficAgent& g : impl_->traffic.agents())
    if (g.obj.id == id) return g.obj;
  return std::nullopt;
}

bool Simulator::set_object_initial_position(std::uint32_t id, const InitPosition& p) {
  if (id == 0 || id == kUserObjectId) {
    set_initial_position(p);
    return true;
  }
  if (bad(p.lat_deg) || bad(p.lon_deg) || bad(p.alt_ft) || bad(p.heading_deg)) return false;
  for (TrafficAgent& g : impl_->traffic.agents())
    if (g.obj.id == id) {
      g.obj.lat_deg = p.lat_deg;
      g.obj.lon_deg = p.lon_deg;
      // On the ground the object takes the terrain elevation in feet. Pitch and bank are not
      // applied, and an airspeed of zero or less keeps the present speed.
      g.obj.alt_ft = p.on_ground ? impl_->world.ground_elevation_m(p.lat_deg, p.lon_deg) * kMToFt : p.alt_ft;
      g.obj.heading_true_deg = wrap360(p.heading_deg);
      if (p.airspeed_kt > 0) g.speed_kt = p.airspeed_kt;
      return true;
    }
  return false;
}

}  // namespace skyvane::sim
