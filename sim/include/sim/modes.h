// Dynamic modes of the aircraft around its present flight condition, from a numerical linearisation
// of the nonlinear model (finite differences of the same force functions the simulation integrates).
#pragma once

#include <complex>
#include <vector>

namespace skyvane::sim {

struct OscillatoryMode {
  double wn_radps = 0.0;  // undamped natural frequency
  double zeta = 0.0;      // damping ratio (negative: divergent)
  bool found = false;
};

struct LinearModes {
  // Longitudinal: states u, w, q, theta. Lateral: v, p, r, phi (body axes, SI).
  std::vector<std::complex<double>> longitudinal;  // eigenvalues, 1/s
  std::vector<std::complex<double>> lateral;
  OscillatoryMode short_period;  // the faster longitudinal pair
  OscillatoryMode phugoid;       // the slower longitudinal pair
  OscillatoryMode dutch_roll;    // the lateral pair
  double roll_tau_s = 0.0;       // roll subsidence time constant
  double spiral_tau_s = 0.0;     // > 0 stable (time constant), < 0 divergent (doubling-type constant)
};

}  // namespace skyvane::sim
