// Numerical linearisation of the nonlinear model around the present state, and its eigenvalues.
#include <algorithm>
#include <cmath>

#include "sim/modes.h"
#include "simulator_impl.h"

namespace skyvane::sim {
namespace {

using cd = std::complex<double>;

// Characteristic polynomial of an n x n matrix (Faddeev-LeVerrier): c[0] s^n + c[1] s^(n-1) + ...
std::vector<double> char_poly(const std::vector<std::vector<double>>& A) {
  const int n = static_cast<int>(A.size());
  std::vector<std::vector<double>> M(n, std::vector<double>(n, 0.0));
  std::vector<double> c(n + 1, 0.0);
  c[0] = 1.0;
  for (int k = 1; k <= n; ++k) {
    // M = A * M_prev + c[k-1] I
    std::vector<std::vector<double>> AM(n, std::vector<double>(n, 0.0));
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        double s = 0;
        for (int l = 0; l < n; ++l) s += A[i][l] * M[l][j];
        AM[i][j] = s;
      }
    // Adding c[k-1] on the diagonal after the product completes M_k. On the first pass M is still
    // zero, so M_1 is the identity.
    for (int i = 0; i < n; ++i) AM[i][i] += c[k - 1];
    M = AM;
    double tr = 0;
    for (int i = 0; i < n; ++i)
      for (int l = 0; l < n; ++l) tr += A[i][l] * M[l][i];
    c[k] = -tr / k;
  }
  return c;
}

// All roots of a monic polynomial (Durand-Kerner iteration).
std::vector<cd> poly_roots(const std::vector<double>& c) {
  // The iteration assumes c[0] == 1, which char_poly always returns, and refines all n roots
  // together.
  const int n = static_cast<int>(c.size()) - 1;
  std::vector<cd> z(n);
  double bound = 0;
  // The starting circle's radius is the largest |c[i]|^(1/i), a rough scale of the root sizes. The
  // 0.1 floor keeps the guesses apart when the coefficients are all tiny or zero.
  for (int i = 1; i <= n; ++i) bound = std::max(bound, std::pow(std::fabs(c[i]), 1.0 / i));
  bound = std::max(bound, 0.1);
  // The 0.4 rad offset keeps the guesses off the real axis. On a real polynomial, real starting
  // points would stay real, and no complex pair could form.
  for (int i = 0; i < n; ++i) z[i] = bound * std::polar(1.0, 0.4 + 2.0 * 3.14159265358979 * i / n);
  auto eval = [&](cd x) {
    cd v = c[0];
    for (int i = 1; i <= n; ++i) v = v * x + c[i];
    return v;
  };
  for (int it = 0; it < 2000; ++it) {
    double change = 0;
    for (int i = 0; i < n; ++i) {
      cd den = 1.0;
      for (int j = 0; j < n; ++j)
        if (j != i) den *= (z[i] - z[j]);
      // When two estimates coincide, the clamp gives a large finite step instead of a division by
      // zero.
      if (std::abs(den) < 1e-300) den = 1e-300;
      const cd d = eval(z[i]) / den;
      z[i] -= d;
      change = std::max(change, std::abs(d));
    }
    // Iteration stops when the largest correction in a sweep falls below 1e-14 of the bound.
    // Otherwise the estimates after 2000 sweeps are returned.
    if (change < 1e-14 * bound) break;
  }
  for (cd& r : z)
    if (std::fabs(r.imag()) < 1e-9 * std::max(1.0, std::abs(r))) r = cd(r.real(), 0.0);
  return z;
}

// For a root r, the natural frequency is |r| and the damping ratio is -Re(r)/|r|. For example, r =
// -0.3 + 0.4i gives wn 0.5 and zeta 0.6, and a root with a positive real part gives a negative
// zeta.
OscillatoryMode from_pair(cd r) {
  OscillatoryMode m;
  m.wn_radps = std::abs(r);
  m.zeta = m.wn_radps > 0 ? -r.real() / m.wn_radps : 0.0;
  m.found = true;
  return m;
}

}  // namespace

LinearModes Simulator::linear_modes() const {
  const Impl& m = *impl_;
  double roll0, pitch0, yaw0;
  euler_from_quat(m.s.att, &roll0, &pitch0, &yaw0);
  // State x: u v w p q r phi theta (heading and position do not feed back at this order).
  const double x0[8] = {m.s.vel_b.x, m.s.vel_b.y, m.s.vel_b.z, m.s.rate_b.x, m.s.rate_b.y, m.s.rate_b.z,
                        roll0, pitch0};
  // A local copy with the gusts zeroed makes the derivatives describe steady wind only; the
  // simulator's own environment is left unchanged.
  Environment env = m.env;
  env.gust_b = {};
  auto deriv = [&](const double* x, double* dx) {
    RigidState s = m.s;
    s.vel_b = {x[0], x[1], x[2]};
    s.rate_b = {x[3], x[4], x[5]};
    // Yaw is held at its present value while roll and pitch are perturbed.
    s.att = quat_from_euler(x[6], x[7], yaw0);
    Vec3 vd{}, wd{};
    double alpha_dot = 0;
    // The wind is rotated into body axes on every call, because the perturbed attitude changes
    // that rotation.
    const Vec3 wind_b = body_to_local(s.att).transposed_times(env.wind_ned);
    const Vec3 va = s.vel_b - wind_b;
    // The alpha-rate terms make the derivative implicit; a few fixed-point passes settle it.
    for (int k = 0; k < 4; ++k) {
      const ForceResult f = compute_forces(m.ac, s, m.sys, m.in, env, m.ms, alpha_dot, false);
      rigid_accelerations(s, f, m.ms, &vd, &wd);
      // This is the time derivative of atan2(w, u) for the air-relative velocity: (u·ẇ - w·u̇)/(u²
      // + w²). The 1e-6 floor guards against zero airspeed.
      alpha_dot = (va.x * vd.z - va.z * vd.x) / std::max(1e-6, va.x * va.x + va.z * va.z);
    }
    const double phi = x[6], th = x[7], p = x[3], q = x[4], r = x[5];
    dx[0] = vd.x; dx[1] = vd.y; dx[2] = vd.z;
    dx[3] = wd.x; dx[4] = wd.y; dx[5] = wd.z;
    // These are the Euler-angle kinematics for roll and pitch; tan(theta) grows without limit near
    // ±90° of pitch.
    dx[6] = p + std::tan(th) * (q * std::sin(phi) + r * std::cos(phi));
    dx[7] = q * std::cos(phi) - r * std::sin(phi);
  };
  double J[8][8];
  // The central-difference steps are 0.01 m/s for the velocities and 1e-4 for the rates and
  // angles.
  const double h[8] = {0.01, 0.01, 0.01, 1e-4, 1e-4, 1e-4, 1e-4, 1e-4};
  for (int j = 0; j < 8; ++j) {
    double xp[8], xm[8], dp[8], dm[8];
    std::copy(x0, x0 + 8, xp);
    std::copy(x0, x0 + 8, xm);
    xp[j] += h[j];
    xm[j] -= h[j];
    deriv(xp, dp);
    deriv(xm, dm);
    for (int i = 0; i < 8; ++i) J[i][j] = (dp[i] - dm[i]) / (2 * h[j]);
  }
  // The longitudinal block is u, w, q, theta and the lateral block is v, p, r, phi. Terms coupling
  // the two blocks are dropped.
  const int lon[4] = {0, 2, 4, 7}, lat[4] = {1, 3, 5, 6};
  std::vector<std::vector<double>> A(4, std::vector<double>(4)), B(4, std::vector<double>(4));
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      A[i][j] = J[lon[i]][lon[j]];
      B[i][j] = J[lat[i]][lat[j]];
    }
  LinearModes out;
  out.longitudinal = poly_roots(char_poly(A));
  out.lateral = poly_roots(char_poly(B));
  // Only roots in the upper half-plane are kept, so each conjugate pair counts once. A 4 x 4 block
  // has at most two such pairs, and sorting by |r| puts the faster one, taken as the short period,
  // first.
  std::vector<cd> pairs;
  for (const cd& r : out.longitudinal)
    if (r.imag() > 0) pairs.push_back(r);
  std::sort(pairs.begin(), pairs.end(), [](cd a, cd b) { return std::abs(a) > std::abs(b); });
  if (pairs.size() == 2) {
    out.short_period = from_pair(pairs[0]);
    out.phugoid = from_pair(pairs[1]);
  } else if (pairs.size() == 1) {
    // One pair only: the short period has split into two real roots (or the phugoid has).
    const OscillatoryMode mode = from_pair(pairs[0]);
    // A lone pair below 0.5 rad/s is classed as the phugoid; otherwise it is the short period.
    if (mode.wn_radps < 0.5) out.phugoid = mode; else out.short_period = mode;
  }
  std::vector<double> real_roots;
  for (const cd& r : out.lateral) {
    if (r.imag() > 0) out.dutch_roll = from_pair(r);
    if (r.imag() == 0) real_roots.push_back(r.real());
  }
  // Real lateral roots are sorted by magnitude: the fastest is the roll mode and the slowest the
  // spiral. The time constant is -1/root, so a root of -2 gives 0.5 s, and a divergent positive
  // root gives a negative time.
  std::sort(real_roots.begin(), real_roots.end(), [](double a, double b) { return std::fabs(a) > std::fabs(b); });
  if (real_roots.size() >= 2) {
    out.roll_tau_s = -1.0 / real_roots.front();
    out.spiral_tau_s = -1.0 / real_roots.back();
  }
  return out;
}

}  // namespace skyvane::sim
