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

// --- Ground effect ------------------------------------------------------------------------------

// The same aircraft at the same height above mean sea level (same air), once with its wheels 1.5 m
// over the field and once 300 m over lower ground: near the ground level flight needs less thrust,
// and with the throttle closed it sinks less.
TEST(GroundEffect, NearTheGroundLessThrustAndLessSink) {
  struct Case { const char* aircraft; double wheels_below_cg_ft, ias_kt; int flaps; };
  for (const Case& c : {Case{"c172", 3.6, 60, 3}, Case{"b747", 16.0, 145, 6}}) {
    double throttle[2], sink[2];
    for (int near_ground = 0; near_ground < 2; ++near_ground) {
      Simulator sim;
      sim.set_traffic_enabled(false);
      add_test_field(sim.world());
      ASSERT_TRUE(sim.load_aircraft(c.aircraft));
      double lat = 40.0, lon = test::kLon;  // over the sea-level ground, far from the field
      if (near_ground) point_at(500, 0, &lat, &lon);
      TrimOptions opt;
      opt.flaps_index = c.flaps;
      opt.gear_down = true;
      const double alt_ft = kFieldElevation_ft + c.wheels_below_cg_ft + 1.5 * kMToFt;
      std::string err;
      ASSERT_TRUE(sim.place_in_air_trimmed(lat, lon, alt_ft, kCourse_deg, c.ias_kt, &err, opt)) << err;
      ASSERT_NEAR(sim.state().alt_agl_m, near_ground ? c.wheels_below_cg_ft * kFtToM + 1.5 : alt_ft * kFtToM, 0.01);
      throttle[near_ground] = sim.state().throttle[0];
      sim.set_throttle_all(0.0);
      const double alt0 = sim.state().alt_msl_m;
      fly_seconds(sim, 1.5);
      ASSERT_FALSE(sim.state().on_ground);
      sink[near_ground] = alt0 - sim.state().alt_msl_m;
    }
    EXPECT_LT(throttle[1], throttle[0] - 0.02) << c.aircraft;
    EXPECT_GT(sink[0], 0.0) << c.aircraft;
    EXPECT_LT(sink[1], 0.93 * sink[0]) << c.aircraft;
    RecordProperty(std::string(c.aircraft) + "_throttle_free_vs_ground",
                   std::to_string(throttle[0]) + " " + std::to_string(throttle[1]));
    RecordProperty(std::string(c.aircraft) + "_sink_free_vs_ground_m",
                   std::to_string(sink[0]) + " " + std::to_string(sink[1]));
  }
}

// --- Landing roll -----------------------------------------------------------------------------------

enum class Decel { Idle, Brakes, ReverseOnly, BrakesAndReverse };

struct RollResult {
  double touchdown_kt = 0;
  double roll_m = -1;        // touchdown to standstill (-1: still rolling after 200 s)
  double roll_to_60kt_m = -1;
  double min_thrust_n = 0;   // engine 1, after touchdown
  double max_side_m = 0;
  // NAV 1 on the runway's ILS: before the glide-slope transmitter both needles alive; past it the
  // glide-slope needle exactly 0 while the localiser still guides.
  bool glide_slope_alive_before_transmitter = true;
  bool glide_slope_zero_past_transmitter = true;
  bool localiser_alive_on_the_roll = true;
  int samples_before_transmitter = 0;
};

// Placed 100 m past the threshold, just above the runway at touchdown speed with landing flaps
// (wheels 0.5 m up), throttle closed, pitch held at 2 degrees until the wheels touch; then the stopping means of `how`, through
// the events and variables the autopilot uses: the brake axes at 10000 of 16383 and the throttle
// levers at -20 %. Spoilers out on the jet at touchdown.
RollResult landing_roll(const char* aircraft, Decel how, std::int32_t brake_axis = 10000) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  add_test_field(sim.world());
  EXPECT_TRUE(sim.load_aircraft(aircraft));
  const bool jet = std::string(aircraft) == "b747";
  const double wheels_below_cg_m = (jet ? 16.0 : 3.6) * kFtToM;
  double lat, lon;
  point_at(100, 0, &lat, &lon);
  TrimOptions opt;
  opt.flaps_index = jet ? 6 : 3;
  opt.gear_down = true;
  EXPECT_TRUE(sim.place_in_air_trimmed(lat, lon, kFieldElevation_ft + (wheels_below_cg_m + 0.5) * kMToFt,
                                       kCourse_deg, jet ? 140 : 55, nullptr, opt));
  sim.set_throttle_all(0.0);
  sim.set_nav1_frequency(kIlsMhz);
  const double transmitter_along_m = touchdown_zone_distance_m(sim.world().ils().front());
  RollResult r;
  double touchdown_along = 0;
  bool down = false;
  for (int i = 0; i < 200 * 120; ++i) {
    const AircraftState& s = sim.state();
    const RunwayPos p = runway_pos(s);
    if (!down && s.on_ground) {
      down = true;
      touchdown_along = p.along_m;
      r.touchdown_kt = s.ground_speed_kt;
      if (how == Decel::Brakes || how == Decel::BrakesAndReverse) {
        sim.send_event("AXIS_LEFT_BRAKE_SET", brake_axis);
        sim.send_event("AXIS_RIGHT_BRAKE_SET", brake_axis);
      }
      if (how == Decel::ReverseOnly || how == Decel::BrakesAndReverse) {
        for (const char* lever : {"GENERAL ENG THROTTLE LEVER POSITION:1", "GENERAL ENG THROTTLE LEVER POSITION:2",
                                  "GENERAL ENG THROTTLE LEVER POSITION:3", "GENERAL ENG THROTTLE LEVER POSITION:4"}) {
          EXPECT_TRUE(sim.set_variable(lever, "percent", -20.0));
        }
      }
      if (jet) sim.set_spoilers(1.0);
    }
    if (p.along_m < transmitter_along_m - 1.0) {
      ++r.samples_before_transmitter;
      r.glide_slope_alive_before_transmitter &= s.nav1_has_glideslope && s.gsi != 0.0;
    } else if (p.along_m > transmitter_along_m + 1.0) {
      r.glide_slope_zero_past_transmitter &= !s.nav1_has_glideslope && s.gsi == 0.0;
    }
    r.localiser_alive_on_the_roll &= s.nav1_has_localizer && s.cdi != 0.0;
    if (down) {
      sim.set_elevator(0.0);
      r.min_thrust_n = std::min(r.min_thrust_n, s.engine_thrust_n[0]);
      r.max_side_m = std::max(r.max_side_m, std::fabs(p.right_m));
      if (r.roll_to_60kt_m < 0 && s.ground_speed_kt < 60.0) r.roll_to_60kt_m = p.along_m - touchdown_along;
      if (s.ground_speed_kt < 30.0) sim.set_throttle_all(0.0);  // reversers stowed at taxi speed
      if (s.ground_speed_kt < 0.5) {
        r.roll_m = p.along_m - touchdown_along;
        break;
      }
    } else {
      sim.set_elevator(std::clamp(0.05 * (2.0 - s.pitch_deg) - 0.5 * s.q_radps, -1.0, 1.0));
    }
    sim.step(1);
  }
  EXPECT_TRUE(down) << aircraft << " never touched down";
  return r;
}

// The 172P handbook's landing ground roll at 2400 lb, sea level, standard day, is 540 ft with
// maximum braking from a 61 KIAS approach. The autopilot's brake setting (10000 of the axis' -16383
// .. 16383) stops the light single within it; full brakes stop it shorter; released brakes roll on.
TEST(LandingRoll, LightSingleStopsWithinTheHandbookGroundRollOnTheBrakes) {
  constexpr double kHandbookGroundRoll_ft = 540.0;
  const RollResult braked = landing_roll("c172", Decel::Brakes);
  const RollResult full = landing_roll("c172", Decel::Brakes, 16383);
  const RollResult released = landing_roll("c172", Decel::Brakes, -16383);
  const RollResult free = landing_roll("c172", Decel::Idle);
  ASSERT_GT(braked.roll_m, 0.0);
  EXPECT_GT(braked.touchdown_kt, 45.0);
  EXPECT_LT(braked.roll_m * kMToFt, kHandbookGroundRoll_ft);
  EXPECT_GT(braked.roll_m * kMToFt, 0.4 * kHandbookGroundRoll_ft);  // no brakes better than tyres allow
  EXPECT_LT(full.roll_m, 0.9 * braked.roll_m);
  EXPECT_TRUE(free.roll_m < 0 || free.roll_m > 4.0 * braked.roll_m);
  EXPECT_EQ(released.roll_m, free.roll_m);
  EXPECT_LT(braked.max_side_m, 1.0);
  // It touched down short of the glide-slope transmitter and rolled past it.
  EXPECT_GT(braked.samples_before_transmitter, 100);
  EXPECT_TRUE(braked.glide_slope_alive_before_transmitter);
  EXPECT_TRUE(braked.glide_slope_zero_past_transmitter);
  EXPECT_TRUE(braked.localiser_alive_on_the_roll);
  RecordProperty("c172_braked_roll_ft", std::to_string(braked.roll_m * kMToFt));
  RecordProperty("c172_full_brakes_roll_ft", std::to_string(full.roll_m * kMToFt));
}

// A closed throttle lever pulled into reverse is idle for the propeller.
TEST(LandingRoll, PropellerReverseLeverIsIdle) {
  const RollResult idle = landing_roll("c172", Decel::Brakes);
  const RollResult reverse = landing_roll("c172", Decel::BrakesAndReverse);
  EXPECT_EQ(reverse.roll_m, idle.roll_m);
  EXPECT_GE(reverse.min_thrust_n, 0.0);
}

// The jet's reversers (throttle levers at -20 %, on the ground) shorten its roll, with and without
// the brakes; it stops on the 3000 m runway.
TEST(LandingRoll, JetReverseThrustShortensTheRoll) {
  const RollResult idle = landing_roll("b747", Decel::Idle);
  const RollResult reverse = landing_roll("b747", Decel::ReverseOnly);
  const RollResult brakes = landing_roll("b747", Decel::Brakes);
  const RollResult both = landing_roll("b747", Decel::BrakesAndReverse);
  EXPECT_GT(idle.touchdown_kt, 130.0);
  EXPECT_LT(reverse.min_thrust_n, -0.2 * 46000 * kLbfToN * 0.8 * 0.5);
  EXPECT_GE(idle.min_thrust_n, 0.0);
  ASSERT_GT(idle.roll_to_60kt_m, 0.0);
  ASSERT_GT(reverse.roll_to_60kt_m, 0.0);
  EXPECT_LT(reverse.roll_to_60kt_m, 0.8 * idle.roll_to_60kt_m);
  ASSERT_GT(brakes.roll_m, 0.0);
  ASSERT_GT(both.roll_m, 0.0);
  EXPECT_LT(both.roll_m, 0.9 * brakes.roll_m);
  EXPECT_LT(100.0 + both.roll_m + 250.0, kRunwayLength_m);
  RecordProperty("b747_roll_to_60kt_idle_vs_reverse_m",
                 std::to_string(idle.roll_to_60kt_m) + " " + std::to_string(reverse.roll_to_60kt_m));
  RecordProperty("b747_roll_brakes_vs_brakes_and_reverse_m",
                 std::to_string(brakes.roll_m) + " " + std::to_string(both.roll_m));
}

// --- Crosswind roll-out ---------------------------------------------------------------------------

// A roll-out in a crosswind from the right (wind from 180 on runway 09): started at touchdown speed
// on the centre line (run up to it on the runway with the rudder keeping it straight), then throttle
// closed and the brakes on. Steered on the rudder (nose wheel and rudder) it stays near the centre
// line; hands off, the wind on the fin turns the nose into the wind, and it rolls off its line.
struct CrosswindResult {
  double max_side_m = 0, end_side_m = 0, max_heading_right_deg = 0, min_heading_right_deg = 0;
};
CrosswindResult crosswind_rollout(const char* aircraft, double wind_kt, bool steered) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  add_test_field(sim.world());
  EXPECT_TRUE(sim.load_aircraft(aircraft));
  WeatherState w;
  w.wind_direction_true_deg = 180.0;
  w.wind_speed_kt = wind_kt;
  sim.set_weather(w);
  const bool jet = std::string(aircraft) == "b747";
  const double touchdown_kt = jet ? 130.0 : 50.0;
  sim.place_on_ground(kThrLat, kThrLon, NAN, kCourse_deg);
  sim.set_throttle_all(1.0);
  CrosswindResult r;
  bool rolling_out = false;
  for (int i = 0; i < 300 * 120; ++i) {
    const AircraftState& s = sim.state();
    const RunwayPos p = runway_pos(s);
    if (!rolling_out && s.ias_kt > touchdown_kt) {
      rolling_out = true;
      sim.set_throttle_all(0.0);
      sim.send_event("AXIS_LEFT_BRAKE_SET", 10000);
      sim.send_event("AXIS_RIGHT_BRAKE_SET", 10000);
      if (jet) sim.set_spoilers(1.0);
    }
    sim.set_elevator(jet ? 0.0 : -0.3);  // the light single's nose held down: no lift-off
    const double heading_error = wrap180(kCourse_deg - s.heading_true_deg);
    if (steered || !rolling_out)
      sim.set_rudder(std::clamp(0.3 * heading_error - 0.05 * p.right_m - 1.0 * s.r_radps, -1.0, 1.0));
    else
      sim.set_rudder(0.0);
    sim.set_aileron(std::clamp(-0.05 * s.bank_deg - 0.3 * s.p_radps, -1.0, 1.0));
    if (rolling_out) {
      EXPECT_TRUE(s.on_ground) << aircraft;
      r.max_side_m = std::max(r.max_side_m, std::fabs(p.right_m));
      r.end_side_m = p.right_m;
      r.max_heading_right_deg = std::max(r.max_heading_right_deg, -heading_error);
      r.min_heading_right_deg = std::min(r.min_heading_right_deg, -heading_error);
      if (s.ground_speed_kt < 1.0) break;
    }
    sim.step(1);
  }
  EXPECT_TRUE(rolling_out) << aircraft;
  EXPECT_LT(sim.state().ground_speed_kt, 1.0) << aircraft << " did not stop";
  return r;
}

TEST(Crosswind, SteeredRollOutStaysOnTheRunwayHandsOffTheNoseTurnsIntoTheWind) {
  struct Case { const char* aircraft; double wind_kt, half_track_m, min_weathervane_deg; };
  const Case cases[] = {
      {"c172", 15, 1.1, 4.0}, {"c172", 25, 1.1, 8.0}, {"b747", 15, 3.8, 2.0}, {"b747", 25, 3.8, 4.0}};
  for (const Case& c : cases) {
    const std::string what = std::string(c.aircraft) + " " + std::to_string(static_cast<int>(c.wind_kt)) + " kt";
    const CrosswindResult steered = crosswind_rollout(c.aircraft, c.wind_kt, true);
    EXPECT_LT(steered.max_side_m, 0.5 * (kRunwayHalfWidth_m - c.half_track_m)) << what;
    const CrosswindResult hands_off = crosswind_rollout(c.aircraft, c.wind_kt, false);
    // Weathervaning: the nose turns right, into the wind from the right, and never left of the line.
    EXPECT_GT(hands_off.max_heading_right_deg, c.min_weathervane_deg) << what;
    EXPECT_GT(hands_off.min_heading_right_deg, -0.5) << what;
    // It rolls where the nose points: upwind, off the centre line.
    EXPECT_GT(hands_off.end_side_m, 3.0 * steered.max_side_m) << what;
    RecordProperty(c.aircraft + std::string("_") + std::to_string(static_cast<int>(c.wind_kt)) + "kt",
                   "steered max " + std::to_string(steered.max_side_m) + " m; hands off " +
                       std::to_string(hands_off.end_side_m) + " m, nose " +
                       std::to_string(hands_off.max_heading_right_deg) + " deg right");
  }
}

}  // namespace
}  // namespace skyvane::sim
