// Helpers shared by the simulator tests.
#pragma once

#include <cmath>

#include "sim/simulator.h"
#include "sim/units.h"

namespace skyvane::sim::test {

// A spot well away from any airport in the tests' worlds (ground at sea level).
inline constexpr double kLat = 47.0;
inline constexpr double kLon = 11.0;

inline void fly_seconds(Simulator& sim, double seconds) {
  sim.step(static_cast<int>(std::lround(seconds / kFixedStep_s)));
}

inline double heading_change_deg(double from, double to) {
  double d = std::fmod(to - from + 540.0, 360.0) - 180.0;
  return d;
}

}  // namespace skyvane::sim::test
