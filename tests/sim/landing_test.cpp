// Landings on a test field: the glide path flown on the needles, ground effect, the landing roll
// with brakes and reverse thrust, and a crosswind roll-out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>

#include "sim_test_support.h"

namespace skyvane::sim {
namespace {

using test::fly_seconds;

// Runway 09 of a test field: threshold at (kLat, kLon), 3000 m by 45 m, course 090 true, ILS 110.30.
constexpr double kThrLat = test::kLat;
constexpr double kThrLon = test::kLon;
constexpr double kCourse_deg = 90.0;
constexpr double kRunwayLength_m = 3000.0;
constexpr double kRunwayHalfWidth_m = 22.5;
constexpr double kFieldElevation_ft = 1000.0;
constexpr double kIlsMhz = 110.30;

void add_test_field(World& w) {
  double clat, clon;
  destination(kThrLat, kThrLon, kCourse_deg, kRunwayLength_m / 2, &clat, &clon);
  w.add_airport({"EDQL", "Landing field", clat, clon, kFieldElevation_ft});
  Runway r;
  r.airport_icao = "EDQL";
  r.ident = "09";
  r.lat1_deg = kThrLat;
  r.lon1_deg = kThrLon;
  destination(kThrLat, kThrLon, kCourse_deg, kRunwayLength_m, &r.lat2_deg, &r.lon2_deg);
  r.heading_true_deg = kCourse_deg;
  r.length_m = kRunwayLength_m;
  r.width_m = 2 * kRunwayHalfWidth_m;
  w.add_runway(r);
  IlsTransmitter ils;
  ils.ident = "IQL";
  ils.airport_icao = "EDQL";
  ils.frequency_mhz = kIlsMhz;
  ils.course_true_deg = kCourse_deg;
  ils.threshold_lat_deg = kThrLat;
  ils.threshold_lon_deg = kThrLon;
  ils.threshold_elevation_ft = kFieldElevation_ft;
  destination(kThrLat, kThrLon, kCourse_deg, kRunwayLength_m + 300.0, &ils.loc_lat_deg, &ils.loc_lon_deg);
  w.add_ils(ils);
}

// Position relative to the threshold: along the course (> 0 past the threshold) and to the right
// of the centre line, metres (flat over a few kilometres).
struct RunwayPos {
  double along_m, right_m;
};
RunwayPos runway_pos(const AircraftState& s) {
  const double d = distance_m(kThrLat, kThrLon, s.lat_deg, s.lon_deg);
  const double rel = (bearing_true_deg(kThrLat, kThrLon, s.lat_deg, s.lon_deg) - kCourse_deg) * kDegToRad;
  return {d * std::cos(rel), d * std::sin(rel)};
}
void point_at(double along_m, double right_m, double* lat, double* lon) {
  double la, lo;
  destination(kThrLat, kThrLon, kCourse_deg, along_m, &la, &lo);
  destination(la, lo, kCourse_deg + 90.0, right_m, lat, lon);
}

double wrap180(double d) { return std::remainder(d, 360.0); }

// A plain pilot for the tests: wings and heading on the ailerons, a vertical speed on the elevator,
// an airspeed on the throttle. Gains for the light single.
struct Pilot {
  double heading_deg = kCourse_deg;
  double vs_mps = 0.0;
  double ias_kt = 70.0;
  double throttle = 0.3;
  bool hold_speed = true;
  void fly(Simulator& sim) {
    const AircraftState& s = sim.state();
    const double bank_cmd = std::clamp(2.0 * wrap180(heading_deg - s.heading_true_deg), -15.0, 15.0);
    sim.set_aileron(std::clamp(0.04 * (bank_cmd - s.bank_deg) - 0.3 * s.p_radps, -1.0, 1.0));
    sim.set_rudder(0.0);
    sim.set_elevator(std::clamp(0.08 * (vs_mps - s.vertical_speed_mps) - 0.6 * s.q_radps, -1.0, 1.0));
    if (hold_speed) {
      throttle = std::clamp(throttle + 0.002 * (ias_kt - s.ias_kt), 0.0, 1.0);
      sim.set_throttle_all(throttle);
    }
  }
};

// --- Glide path -----------------------------------------------------------------------------------

// The light single flies the glide path on the needles from 3 nm out: localiser course corrected by
// the course needle, the path's descent rate corrected by the glide-slope needle. Its centre of
// gravity crosses the threshold at the path's 50 ft.
TEST(GlidePath, FlownOnTheNeedlesItCrossesTheThresholdAt50Feet) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  add_test_field(sim.world());
  const double start_m = 3.0 * 1852.0;
  const double tz_m = touchdown_zone_distance_m(sim.world().ils().front());
  double lat, lon;
  point_at(-start_m, 30.0, &lat, &lon);
  const double h0_ft = kFieldElevation_ft + (start_m + tz_m) * std::tan(3.0 * kDegToRad) * kMToFt + 30.0;
  TrimOptions opt;
  opt.flaps_index = 2;
  ASSERT_TRUE(sim.place_in_air_trimmed(lat, lon, h0_ft, kCourse_deg, 70.0, nullptr, opt));
  sim.set_nav1_frequency(kIlsMhz);
  Pilot pilot;
  pilot.throttle = sim.state().throttle[0];
  double crossing_ft = -1, min_gsi = 1e9, max_gsi = -1e9;
  RunwayPos prev = runway_pos(sim.state());
  for (int i = 0; i < 200 * 120 && crossing_ft < 0; ++i) {
    const AircraftState& s = sim.state();
    ASSERT_TRUE(s.nav1_has_localizer && s.nav1_has_glideslope) << "signal lost at " << prev.along_m << " m";
    const RunwayPos p = runway_pos(s);
    const double dots = s.cdi / 127.0 * 2.5;
    pilot.heading_deg = kCourse_deg + std::clamp(6.0 * dots, -20.0, 20.0);
    // Height error from the needle: the angle off the path times the distance to the transmitter.
    const double off_deg = s.gsi / 119.0 * 0.7;
    const double ahead_m = tz_m - p.along_m;
    const double gs_mps = s.ground_speed_kt * kKtToMps;
    pilot.vs_mps = -gs_mps * std::tan(3.0 * kDegToRad) - 0.25 * ahead_m * off_deg * kDegToRad;
    pilot.fly(sim);
    if (p.along_m < -1000.0) {
      min_gsi = std::min(min_gsi, s.gsi);
      max_gsi = std::max(max_gsi, s.gsi);
    }
    sim.step(1);
    const RunwayPos q = runway_pos(sim.state());
    if (prev.along_m < 0 && q.along_m >= 0) crossing_ft = sim.state().alt_agl_m * kMToFt;
    prev = q;
  }
  ASSERT_GT(crossing_ft, 0) << "never reached the threshold";
  EXPECT_NEAR(crossing_ft, 50.0, 4.0);
  EXPECT_LT(std::fabs(prev.right_m), 10.0);
  RecordProperty("threshold_crossing_ft", std::to_string(crossing_ft));
}

}  // namespace
}  // namespace skyvane::sim
