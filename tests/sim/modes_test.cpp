// Dynamic modes measured on the nonlinear model (numerical linearisation around trim) against the
// reference figures of the published data sets (aircraft-data.md): frequencies and damping ratios
// of 0.1 and above within 20 %, smaller damping ratios (phugoids) within 0.05 absolute.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "sim_test_support.h"

namespace skyvane::sim {
namespace {

enum class ModeKind { ShortPeriod, Phugoid, DutchRoll };

struct ModeCase {
  const char* what;
  const char* aircraft;
  double alt_ft, ias_kt;
  int flaps_index;
  bool gear_down;
  ModeKind mode;
  double ref_wn_radps, ref_zeta;
  // Measured on this model when the test was written (for the record; the test checks the reference).
  double measured_wn_radps, measured_zeta;
};

// Light single: C172 set, 2400 lb, 110 KTAS at 5000 ft (102 KIAS).
// Jet transport: CR-2144 power approach, 564,000 lb, 165 KTAS at sea level, landing flaps, gear down.
const ModeCase kModes[] = {
    {"light single short period", "c172", 5000, 102, 0, false, ModeKind::ShortPeriod, 6.97, 0.54, 6.886, 0.544},
    {"light single phugoid", "c172", 5000, 102, 0, false, ModeKind::Phugoid, 0.223, 0.072, 0.224, 0.107},
    {"light single dutch roll", "c172", 5000, 102, 0, false, ModeKind::DutchRoll, 2.88, 0.21, 2.884, 0.210},
    {"jet short period", "b747", 0, 165, 6, true, ModeKind::ShortPeriod, 0.90, 0.62, 0.910, 0.620},
    {"jet phugoid", "b747", 0, 165, 6, true, ModeKind::Phugoid, 0.133, 0.02, 0.135, 0.022},
    {"jet dutch roll", "b747", 0, 165, 6, true, ModeKind::DutchRoll, 0.75, 0.11, 0.746, 0.107},
};

constexpr double kFrequencyTolerance = 0.20;
constexpr double kDampingTolerance = 0.20;
constexpr double kSmallDampingAbsolute = 0.05;

void PrintTo(const ModeCase& c, std::ostream* os) {
  *os << c.what << " (" << c.aircraft << " at " << c.alt_ft << " ft, " << c.ias_kt << " kt, flaps index "
      << c.flaps_index << (c.gear_down ? ", gear down" : "") << "; reference wn " << c.ref_wn_radps
      << " rad/s, zeta " << c.ref_zeta << ")";
}

class Modes : public ::testing::TestWithParam<ModeCase> {};

TEST_P(Modes, MatchReferenceFigures) {
  const ModeCase& c = GetParam();
  Simulator sim;
  sim.set_traffic_enabled(false);
  std::string err;
  ASSERT_TRUE(sim.load_aircraft(c.aircraft, &err)) << err;
  TrimOptions opt;
  opt.flaps_index = c.flaps_index;
  opt.gear_down = c.gear_down;
  // The jet's approach figures are for sea level in free air: 250 ft keeps it above one span, out
  // of ground effect.
  const double alt_ft = c.alt_ft + (std::string(c.aircraft) == "b747" ? 250.0 : 0.0);
  ASSERT_TRUE(sim.place_in_air_trimmed(test::kLat, test::kLon, alt_ft, 0.0, c.ias_kt, &err, opt)) << err;
  const LinearModes m = sim.linear_modes();
  const OscillatoryMode& mode = c.mode == ModeKind::ShortPeriod ? m.short_period
                                : c.mode == ModeKind::Phugoid   ? m.phugoid
                                                                : m.dutch_roll;
  ASSERT_TRUE(mode.found) << c.what;
  EXPECT_NEAR(mode.wn_radps, c.ref_wn_radps, kFrequencyTolerance * c.ref_wn_radps) << c.what;
  if (c.ref_zeta >= 0.1)
    EXPECT_NEAR(mode.zeta, c.ref_zeta, kDampingTolerance * c.ref_zeta) << c.what;
  else
    EXPECT_NEAR(mode.zeta, c.ref_zeta, kSmallDampingAbsolute) << c.what;
  RecordProperty("wn_radps", std::to_string(mode.wn_radps));
  RecordProperty("zeta", std::to_string(mode.zeta));
}

INSTANTIATE_TEST_SUITE_P(Reference, Modes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The linearisation is only as good as its agreement with the nonlinear flight: a nudge of the
// light single's elevator starts a phugoid whose period matches the linear one.
TEST(Modes, PhugoidPeriodOfTheFreeFlightMatchesTheLinearisation) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  ASSERT_TRUE(sim.place_in_air_trimmed(test::kLat, test::kLon, 5000, 0.0, 102));
  const LinearModes m = sim.linear_modes();
  const double damped = m.phugoid.wn_radps * std::sqrt(1 - m.phugoid.zeta * m.phugoid.zeta);
  const double linear_period_s = 2 * kPi / damped;
  sim.set_elevator(0.1);
  test::fly_seconds(sim, 0.5);
  sim.set_elevator(0.0);
  // Upward zero crossings of the speed deviation after the short period has died out.
  const double v0 = 102.0;
  double prev = sim.state().ias_kt - v0;
  std::vector<double> crossings;
  for (int i = 0; i < 120 * 120; ++i) {
    sim.step(1);
    const double d = sim.state().ias_kt - v0;
    if (i > 5 * 120 && prev < 0 && d >= 0) crossings.push_back(i * kFixedStep_s);
    prev = d;
  }
  ASSERT_GE(crossings.size(), 3u);
  const double measured_period_s = (crossings.back() - crossings.front()) / (crossings.size() - 1);
  EXPECT_NEAR(measured_period_s, linear_period_s, 0.1 * linear_period_s);
}

}  // namespace
}  // namespace skyvane::sim

namespace skyvane::sim {
namespace {

// The dutch roll of the free flight after a rudder pulse has the period the linearisation gives.
TEST(Modes, DutchRollPeriodOfTheFreeFlightMatchesTheLinearisation) {
  struct Case { const char* aircraft; double alt_ft, ias_kt; int flaps; bool gear; };
  for (const Case& c : {Case{"c172", 5000, 102, 0, false}, Case{"b747", 250, 165, 6, true}}) {
    Simulator sim;
    sim.set_traffic_enabled(false);
    ASSERT_TRUE(sim.load_aircraft(c.aircraft));
    TrimOptions opt;
    opt.flaps_index = c.flaps;
    opt.gear_down = c.gear;
    ASSERT_TRUE(sim.place_in_air_trimmed(test::kLat, test::kLon, c.alt_ft, 0.0, c.ias_kt, nullptr, opt));
    const LinearModes m = sim.linear_modes();
    ASSERT_TRUE(m.dutch_roll.found);
    const double damped = m.dutch_roll.wn_radps * std::sqrt(1 - m.dutch_roll.zeta * m.dutch_roll.zeta);
    const double linear_period_s = 2 * kPi / damped;
    sim.set_rudder(0.2);
    test::fly_seconds(sim, 0.3);
    sim.set_rudder(0.0);
    // Zero crossings of the yaw rate, both directions: half periods.
    std::vector<double> crossings;
    double prev = sim.state().r_radps;
    const int steps = static_cast<int>(3.0 * linear_period_s / kFixedStep_s);
    for (int i = 0; i < steps; ++i) {
      sim.step(1);
      const double r = sim.state().r_radps;
      if ((prev < 0) != (r < 0)) crossings.push_back(i * kFixedStep_s);
      prev = r;
    }
    ASSERT_GE(crossings.size(), 4u) << c.aircraft;
    const double measured_period_s = 2 * (crossings.back() - crossings.front()) / (crossings.size() - 1);
    EXPECT_NEAR(measured_period_s, linear_period_s, 0.1 * linear_period_s) << c.aircraft;
  }
}

}  // namespace
}  // namespace skyvane::sim
