// Flying qualities: trimmed cruise hands-off, the take-off roll, the helicopter's hover in ground effect.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "sim_test_support.h"

namespace skyvane::sim {
namespace {

using test::fly_seconds;
using test::kLat;
using test::kLon;

struct CruiseCase {
  const char* aircraft;
  double alt_ft;
  double ias_kt;
};

// Hands-off for a simulated minute in still air: no divergence. The phugoid may wander a little;
// these bounds are a few times what a lightly damped phugoid excited by the trim residue gives and
// far below any divergence.
constexpr double kMaxAltitudeDrift_ft = 100.0;
constexpr double kMaxSpeedDrift_kt = 5.0;
constexpr double kMaxAttitudeDrift_deg = 2.0;

const CruiseCase kCruise[] = {
    {"c172", 5000, 102},
    {"b747", 35000, 290},
    {"b206", 2000, 110},
};

void PrintTo(const CruiseCase& c, std::ostream* os) {
  *os << c.aircraft << " at " << c.alt_ft << " ft, " << c.ias_kt << " kt";
}

class HandsOffCruise : public ::testing::TestWithParam<CruiseCase> {};

TEST_P(HandsOffCruise, HoldsLevelFlightForAMinute) {
  const CruiseCase& c = GetParam();
  Simulator sim;
  sim.set_traffic_enabled(false);
  std::string err;
  ASSERT_TRUE(sim.load_aircraft(c.aircraft, &err)) << err;
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, c.alt_ft, 45.0, c.ias_kt, &err)) << err;
  const AircraftState s0 = sim.state();
  double max_alt = 0, max_spd = 0, max_bank = 0, max_hdg = 0, max_pitch = 0;
  for (int t = 0; t < 60; ++t) {
    fly_seconds(sim, 1.0);
    const AircraftState& s = sim.state();
    max_alt = std::max(max_alt, std::fabs(s.alt_msl_m - s0.alt_msl_m) * kMToFt);
    max_spd = std::max(max_spd, std::fabs(s.ias_kt - s0.ias_kt));
    max_bank = std::max(max_bank, std::fabs(s.bank_deg));
    max_pitch = std::max(max_pitch, std::fabs(s.pitch_deg - s0.pitch_deg));
    max_hdg = std::max(max_hdg, std::fabs(test::heading_change_deg(s0.heading_true_deg, s.heading_true_deg)));
  }
  EXPECT_LT(max_alt, kMaxAltitudeDrift_ft);
  EXPECT_LT(max_spd, kMaxSpeedDrift_kt);
  EXPECT_LT(max_bank, kMaxAttitudeDrift_deg);
  EXPECT_LT(max_pitch, kMaxAttitudeDrift_deg);
  EXPECT_LT(max_hdg, kMaxAttitudeDrift_deg);
  EXPECT_FALSE(sim.state().on_ground);
}

INSTANTIATE_TEST_SUITE_P(EachAircraft, HandsOffCruise, ::testing::ValuesIn(kCruise),
                         [](const auto& info) { return std::string(info.param.aircraft); });

// Light single, full throttle, sea level, standard day, maximum weight (2400 lb), flaps 10 as the
// handbook's short-field figure, rotation at 51 KIAS: lift-off within 25 % of the published 890 ft.
TEST(TakeOff, LightSingleLiftsOffNearThePublishedGroundRoll) {
  constexpr double kPublishedGroundRoll_ft = 890.0;
  constexpr double kTolerance = 0.25;
  constexpr double kRotate_kt = 51.0;
  Simulator sim;
  sim.set_traffic_enabled(false);
  sim.place_on_ground(kLat, kLon, 0.0, 90.0);
  ASSERT_NEAR(sim.state().total_weight_lb, 2400.0, 1.0);
  sim.set_flaps_index(1);
  fly_seconds(sim, 5.0);  // flaps run out, aircraft settled
  ASSERT_TRUE(sim.state().on_ground);
  const double lat0 = sim.state().lat_deg, lon0 = sim.state().lon_deg;
  sim.set_throttle_all(1.0);
  double roll_ft = -1;
  for (int i = 0; i < 60 * 120 && roll_ft < 0; ++i) {
    sim.step(1);
    const AircraftState& s = sim.state();
    if (s.ias_kt > kRotate_kt) sim.set_elevator(0.5);
    if (!s.on_ground) roll_ft = distance_m(lat0, lon0, s.lat_deg, s.lon_deg) * kMToFt;
  }
  ASSERT_GT(roll_ft, 0) << "never left the ground";
  EXPECT_NEAR(roll_ft, kPublishedGroundRoll_ft, kTolerance * kPublishedGroundRoll_ft);
  RecordProperty("ground_roll_ft", std::to_string(roll_ft));
}

// Climb at full throttle and 74 KIAS (best climb), elevator left where the trim put it: the rate of
// climb the engine's lapse with height leaves. Published: about 700 ft/min at sea level, service
// ceiling 13,000 ft where the climb falls to 100 ft/min.
TEST(Climb, LightSingleClimbFallsToTheServiceCeilingFigure) {
  struct Case { double alt_ft, published_fpm, tolerance_fpm; };
  const Case cases[] = {{1000, 690, 140}, {13000, 100, 75}};
  for (const Case& c : cases) {
    Simulator sim;
    sim.set_traffic_enabled(false);
    ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, c.alt_ft, 0.0, 74.0));
    sim.set_throttle_all(1.0);
    fly_seconds(sim, 120.0);  // the phugoid started by the throttle dies down
    const double alt0 = sim.state().alt_msl_m;
    fly_seconds(sim, 60.0);
    const double climb_fpm = (sim.state().alt_msl_m - alt0) * kMToFt;
    EXPECT_NEAR(climb_fpm, c.published_fpm, c.tolerance_fpm) << "at " << c.alt_ft << " ft";
    EXPECT_NEAR(sim.state().ias_kt, 74.0, 3.0);
  }
}

TEST(Helicopter, MoreCollectiveClimbs) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  ASSERT_TRUE(sim.load_aircraft("b206"));
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 1000, 0.0, 0.0));
  const double alt0 = sim.state().alt_msl_m;
  // THROTTLE1_SET carries the collective of a helicopter, 0 .. 16383.
  ASSERT_TRUE(sim.send_event("THROTTLE1_SET", static_cast<std::int32_t>((sim.state().collective + 0.1) * 16383)));
  fly_seconds(sim, 3.0);
  EXPECT_GT(sim.state().vertical_speed_mps, 1.0);
  EXPECT_GT(sim.state().alt_msl_m, alt0 + 1.0);
}

TEST(Ground, ParkingBrakeHoldsAgainstIdleThrustAndBrakesStopTheRoll) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  sim.place_on_ground(kLat, kLon, 0.0, 0.0);
  sim.set_parking_brake(true);
  sim.set_throttle_all(0.0);
  fly_seconds(sim, 20.0);
  EXPECT_LT(sim.state().ground_speed_kt, 0.2);
  sim.set_parking_brake(false);
  sim.set_throttle_all(0.6);
  fly_seconds(sim, 10.0);
  ASSERT_GT(sim.state().ground_speed_kt, 10.0);
  sim.set_throttle_all(0.0);
  ASSERT_TRUE(sim.send_event("AXIS_LEFT_BRAKE_SET", 16383));
  ASSERT_TRUE(sim.send_event("AXIS_RIGHT_BRAKE_SET", 16383));
  fly_seconds(sim, 10.0);
  EXPECT_LT(sim.state().ground_speed_kt, 0.5);
}

TEST(Ground, JetReverseThrustOnTheGroundOnly) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  ASSERT_TRUE(sim.load_aircraft("b747"));
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 90.0, 250));
  sim.set_throttle_all(-0.25);
  fly_seconds(sim, 15.0);
  EXPECT_GT(sim.state().engine_thrust_n[0], 0.0) << "reversers deployed in the air";
  sim.place_on_ground(kLat, kLon, 0.0, 90.0);
  sim.set_throttle_all(1.0);
  for (int i = 0; i < 120 * 120 && sim.state().ias_kt < 120.0; ++i) sim.step(1);
  ASSERT_GE(sim.state().ias_kt, 120.0);
  sim.set_throttle_all(-0.25);
  sim.set_spoilers(1.0);
  fly_seconds(sim, 15.0);
  EXPECT_LT(sim.state().engine_thrust_n[0], 0.0);
  const double speed = sim.state().ground_speed_kt;
  fly_seconds(sim, 10.0);
  EXPECT_LT(sim.state().ground_speed_kt, speed - 20.0);  // well over 1 kt/s of deceleration
}

// The helicopter hovers in ground effect on collective alone: the collective stays where the hover
// trim put it; a simple attitude hold (cyclic and pedals, as a pilot's hands) keeps the attitude.
// Displaced upwards, it settles back towards its hover height, because thrust falls with height in
// ground effect.
TEST(Helicopter, HoversInGroundEffectOnCollectiveAlone) {
  constexpr double kHoverSkidHeight_m = 1.5;
  Simulator sim;
  sim.set_traffic_enabled(false);
  std::string err;
  ASSERT_TRUE(sim.load_aircraft("b206", &err)) << err;
  const double skid_below_cg_m = 4.0 * kFtToM;
  const double hover_alt_m = skid_below_cg_m + kHoverSkidHeight_m;
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, hover_alt_m * kMToFt, 0.0, 0.0, &err)) << err;
  const AircraftState trim = sim.state();
  ASSERT_LT(trim.collective, 0.5) << "in ground effect the hover needs less than the free-air collective";
  // Disturb: one metre higher, same collective.
  InitPosition p;
  sim.set_initial_position([&] {
    p.lat_deg = kLat;
    p.lon_deg = kLon;
    p.alt_ft = (hover_alt_m + 1.0) * kMToFt;
    p.heading_deg = 0;
    p.airspeed_kt = 0;
    return p;
  }());
  // set_initial_position re-trims at the new height (airspeed 0 keeps the hover); put the hover
  // collective back.
  sim.set_collective(trim.collective);
  double min_agl = 1e9, max_agl = -1e9;
  for (int i = 0; i < 60 * 120; ++i) {
    const AircraftState& s = sim.state();
    sim.set_elevator(-(2.0 * (s.pitch_deg - trim.pitch_deg) * kDegToRad + 0.5 * s.q_radps));
    sim.set_aileron(trim.aileron - (2.0 * (s.bank_deg - trim.bank_deg) * kDegToRad + 0.5 * s.p_radps));
    sim.set_rudder(trim.rudder - (2.0 * test::heading_change_deg(trim.heading_true_deg, s.heading_true_deg) *
                                      kDegToRad + 0.5 * s.r_radps));
    sim.step(1);
    if (i > 30 * 120) {
      min_agl = std::min(min_agl, sim.state().alt_agl_m);
      max_agl = std::max(max_agl, sim.state().alt_agl_m);
    }
  }
  EXPECT_FALSE(sim.state().on_ground);
  EXPECT_DOUBLE_EQ(sim.state().collective, trim.collective);
  // Settled within half a metre of the trimmed hover height over the last half minute.
  EXPECT_NEAR(min_agl, hover_alt_m, 0.5);
  EXPECT_NEAR(max_agl, hover_alt_m, 0.5);
  EXPECT_LT(sim.state().ground_speed_kt, 2.0);
}

TEST(Ground, ADiveIntoTheGroundEndsAtRestUprightAndFinite) {
  struct Case { const char* aircraft; std::uint32_t speed_kt; };
  for (const Case& c : {Case{"c172", 110}, Case{"b747", 250}, Case{"b206", 100}}) {
    const char* aircraft = c.aircraft;
    Simulator sim;
    sim.set_traffic_enabled(false);
    ASSERT_TRUE(sim.load_aircraft(aircraft));
    InitPosition p;
    p.lat_deg = kLat;
    p.lon_deg = kLon;
    p.alt_ft = 300;
    p.pitch_deg = 45;  // nose down (the record's sign)
    p.airspeed_kt = c.speed_kt;
    sim.set_initial_position(p);
    sim.set_throttle_all(1.0);
    fly_seconds(sim, 20.0);
    const AircraftState& s = sim.state();
    EXPECT_TRUE(s.crashed) << aircraft;
    EXPECT_TRUE(std::isfinite(s.alt_msl_m) && std::isfinite(s.pitch_deg) && std::isfinite(s.ias_kt)) << aircraft;
    EXPECT_GE(s.alt_agl_m, 0.0) << aircraft;
    EXPECT_LT(std::fabs(s.bank_deg), 10.0) << aircraft;
    EXPECT_TRUE(s.on_ground) << aircraft;
    EXPECT_LT(s.ground_speed_kt, 1.0) << aircraft;
    EXPECT_FALSE(s.engine_running[0]) << aircraft;
    sim.place_on_ground(kLat, kLon, 0.0, 0.0);
    EXPECT_FALSE(sim.state().crashed);
  }
}

TEST(Turbulence, SevereTurbulenceShakesButNeverBreaksTheState) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  WeatherState w;
  w.turbulence = Turbulence::Severe;
  w.turbulence_seed = 42;
  w.wind_speed_kt = 25;
  sim.set_weather(w);
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 0.0, 102));
  double max_g = 0, min_g = 10;
  for (int i = 0; i < 120; ++i) {
    fly_seconds(sim, 0.25);
    max_g = std::max(max_g, sim.state().g_force);
    min_g = std::min(min_g, sim.state().g_force);
    ASSERT_TRUE(std::isfinite(sim.state().alt_msl_m));
  }
  EXPECT_GT(max_g - min_g, 0.3);  // it does shake
}

TEST(Determinism, SameInputsSameFlightBitForBit) {
  auto fly = [] {
    Simulator sim;
    WeatherState w;
    w.turbulence = Turbulence::Moderate;
    w.turbulence_seed = 7;
    sim.set_weather(w);
    sim.place_in_air_trimmed(kLat, kLon, 3000, 10.0, 100);
    sim.set_simulation_rate(4);
    for (int i = 0; i < 100; ++i) {
      sim.set_aileron(0.1 * std::sin(i * 0.1));
      sim.advance(0.1);  // 0.4 s of simulated time each, 48 steps
    }
    return sim.state();
  };
  const AircraftState a = fly(), b = fly();
  EXPECT_EQ(a.lat_deg, b.lat_deg);
  EXPECT_EQ(a.lon_deg, b.lon_deg);
  EXPECT_EQ(a.alt_msl_m, b.alt_msl_m);
  EXPECT_EQ(a.heading_true_deg, b.heading_true_deg);
}

}  // namespace
}  // namespace skyvane::sim
