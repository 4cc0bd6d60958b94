// The sign conventions of aircraft_state.h, checked by flying the simulator.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "sim_test_support.h"

namespace skyvane::sim {
namespace {

using test::fly_seconds;
using test::kLat;
using test::kLon;

enum class Input { Elevator, Aileron, Rudder, Trim };
enum class Watch { Pitch, Bank, Heading };

struct ControlCase {
  const char* what;
  const char* aircraft;
  double alt_ft, ias_kt;
  Input input;
  double amount;    // added to the trimmed position
  double seconds;
  Watch watch;
};

// Each row: a positive input must move the watched angle in the positive direction.
const ControlCase kControlCases[] = {
    {"light single: + elevator pitches nose up", "c172", 5000, 102, Input::Elevator, 0.2, 1.0, Watch::Pitch},
    {"light single: + aileron rolls right", "c172", 5000, 102, Input::Aileron, 0.3, 1.0, Watch::Bank},
    {"light single: + rudder yaws nose right", "c172", 5000, 102, Input::Rudder, 0.3, 1.0, Watch::Heading},
    {"light single: + trim pitches nose up", "c172", 5000, 102, Input::Trim, 0.3, 2.0, Watch::Pitch},
    {"jet: + elevator pitches nose up", "b747", 10000, 250, Input::Elevator, 0.2, 2.0, Watch::Pitch},
    {"jet: + aileron rolls right", "b747", 10000, 250, Input::Aileron, 0.5, 2.0, Watch::Bank},
    {"jet: + rudder yaws nose right", "b747", 10000, 250, Input::Rudder, 0.3, 2.0, Watch::Heading},
    {"jet: + trim pitches nose up", "b747", 10000, 250, Input::Trim, 0.2, 3.0, Watch::Pitch},
    {"helicopter: + cyclic back pitches nose up", "b206", 2000, 60, Input::Elevator, 0.1, 0.5, Watch::Pitch},
    {"helicopter: + cyclic right rolls right", "b206", 2000, 60, Input::Aileron, 0.1, 0.5, Watch::Bank},
    {"helicopter: + right pedal yaws nose right", "b206", 2000, 60, Input::Rudder, 0.2, 1.0, Watch::Heading},
};

void PrintTo(const ControlCase& c, std::ostream* os) {
  *os << c.what << " (" << c.aircraft << " at " << c.alt_ft << " ft, " << c.ias_kt << " kt; input +" << c.amount
      << " for " << c.seconds << " s)";
}

class ControlSign : public ::testing::TestWithParam<ControlCase> {};

TEST_P(ControlSign, PositiveInputMovesPositive) {
  const ControlCase& c = GetParam();
  Simulator sim;
  sim.set_traffic_enabled(false);
  std::string err;
  ASSERT_TRUE(sim.load_aircraft(c.aircraft, &err)) << err;
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, c.alt_ft, 90.0, c.ias_kt, &err)) << err;
  const AircraftState s0 = sim.state();
  switch (c.input) {
    case Input::Elevator: sim.set_elevator(s0.elevator + c.amount); break;
    case Input::Aileron: sim.set_aileron(s0.aileron + c.amount); break;
    case Input::Rudder: sim.set_rudder(s0.rudder + c.amount); break;
    case Input::Trim: sim.set_elevator_trim(s0.elevator_trim + c.amount); break;
  }
  fly_seconds(sim, c.seconds);
  const AircraftState& s1 = sim.state();
  // A tenth of a degree is well above numerical noise and well below any real response.
  constexpr double kMinResponse_deg = 0.1;
  switch (c.watch) {
    case Watch::Pitch: EXPECT_GT(s1.pitch_deg - s0.pitch_deg, kMinResponse_deg) << c.what; break;
    case Watch::Bank: EXPECT_GT(s1.bank_deg - s0.bank_deg, kMinResponse_deg) << c.what; break;
    case Watch::Heading:
      EXPECT_GT(test::heading_change_deg(s0.heading_true_deg, s1.heading_true_deg), kMinResponse_deg) << c.what;
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(AllAircraft, ControlSign, ::testing::ValuesIn(kControlCases),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(Conventions, RightRudderSteersTheNoseWheelRightWhileTaxiing) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  sim.place_on_ground(kLat, kLon, 0.0, 90.0);
  sim.set_throttle_all(0.3);
  test::fly_seconds(sim, 8.0);
  ASSERT_GT(sim.state().ground_speed_kt, 3.0);
  const double h0 = sim.state().heading_true_deg;
  sim.set_rudder(0.6);
  test::fly_seconds(sim, 3.0);
  EXPECT_TRUE(sim.state().on_ground);
  EXPECT_GT(sim.state().steer_angle_deg, 0.0);
  EXPECT_GT(test::heading_change_deg(h0, sim.state().heading_true_deg), 2.0);
}

// The simulator variables carry the flight-simulator signs the autopilot turns back.
TEST(Conventions, VariablesCarryFlightSimulatorSigns) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 90.0, 102));
  sim.set_aileron(0.3);
  sim.set_elevator(0.3);
  test::fly_seconds(sim, 1.5);
  const AircraftState& s = sim.state();
  ASSERT_GT(s.bank_deg, 2.0);
  ASSERT_GT(s.pitch_deg, 2.0);
  EXPECT_NEAR(*sim.get_variable("PLANE BANK DEGREES", "Radians"), -s.bank_deg * kDegToRad, 1e-9);
  EXPECT_NEAR(*sim.get_variable("PLANE PITCH DEGREES", "Radians"), -s.pitch_deg * kDegToRad, 1e-9);
  EXPECT_GT(*sim.get_variable("VELOCITY BODY Z", "Feet per second"), 150.0);  // forward
  EXPECT_GT(*sim.get_variable("VERTICAL SPEED", "Feet per second"), 0.0);    // nose up: climbing
  EXPECT_NEAR(*sim.get_variable("AILERON POSITION", "Percent"), 30.0, 1e-6);
  EXPECT_NEAR(*sim.get_variable("ELEVATOR POSITION", "Percent"), 30.0, 1e-6);
}

TEST(Conventions, InitialPositionRecordUsesVariableSigns) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  InitPosition p;
  p.lat_deg = kLat;
  p.lon_deg = kLon;
  p.alt_ft = 5000;
  p.heading_deg = 180;
  p.pitch_deg = 5.0;   // nose down
  p.bank_deg = -10.0;  // right wing down
  p.airspeed_kt = 100;
  sim.set_initial_position(p);
  EXPECT_NEAR(sim.state().bank_deg, 10.0, 0.01);
  EXPECT_LT(sim.state().pitch_deg, -3.0);
  EXPECT_NEAR(sim.state().heading_true_deg, 180.0, 0.01);
  EXPECT_NEAR(sim.state().alt_msl_m * kMToFt, 5000.0, 0.5);
}

TEST(Conventions, MagneticHeadingIsTrueMinusEastVariation) {
  Simulator sim;
  sim.world().magvar_override_deg = 4.0;
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 90.0, 102));
  EXPECT_NEAR(sim.state().magvar_deg, 4.0, 1e-9);
  EXPECT_NEAR(sim.state().heading_magnetic_deg, 86.0, 1e-6);
  EXPECT_NEAR(*sim.get_variable("MAGVAR", "Degrees"), 4.0, 1e-9);
}

TEST(Conventions, WindDirectionIsWhereItBlowsFrom) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  WeatherState w;
  w.wind_direction_true_deg = 270;  // from the west: pushes the aircraft east
  w.wind_speed_kt = 30;
  sim.set_weather(w);
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 0.0, 102));
  test::fly_seconds(sim, 60.0);
  EXPECT_GT(sim.state().east_mps, 10.0);
  EXPECT_NEAR(sim.state().wind_direction_true_deg, 270.0, 1e-9);
  EXPECT_NEAR(sim.state().wind_speed_kt, 30.0, 0.01);
}

// --- NAV 1 needles ---------------------------------------------------------------------------

class IlsNeedles : public ::testing::Test {
 protected:
  void SetUp() override {
    sim.set_traffic_enabled(false);
    sim.world().add_airport({"EDQS", "Test field", kLat, kLon, kFieldElevation_ft});
    IlsTransmitter ils;
    ils.ident = "ISV";
    ils.airport_icao = "EDQS";
    ils.frequency_mhz = 110.30;
    ils.course_true_deg = 90.0;
    ils.threshold_lat_deg = kLat;
    ils.threshold_lon_deg = kLon;
    ils.threshold_elevation_ft = kFieldElevation_ft;
    destination(kLat, kLon, 90.0, kRunway_m + 300.0, &ils.loc_lat_deg, &ils.loc_lon_deg);
    sim.world().add_ils(ils);
  }
  // Places the light single `before_m` before the threshold on the approach, `right_m` to the right
  // of the centre line (flying inbound, east), `above_deg` above the glide path.
  void place(double before_m, double right_m, double above_deg) {
    double la, lo, la2, lo2;
    destination(kLat, kLon, 270.0, before_m, &la, &lo);
    destination(la, lo, 180.0, right_m, &la2, &lo2);  // inbound east: right is south
    const double dist = before_m + touchdown_zone_distance_m(sim.world().ils().front());
    const double height_m = dist * std::tan((3.0 + above_deg) * kDegToRad);
    ASSERT_TRUE(sim.place_in_air_trimmed(la2, lo2, kFieldElevation_ft + height_m * kMToFt, 90.0, 90));
    sim.set_nav1_frequency(110.30);
  }
  // Places the light single at a height above the field, `before_m` before the threshold (negative:
  // past it, over the runway) and `right_m` right of the centre line.
  void place_at(double before_m, double right_m, double height_ft) {
    double la, lo, la2, lo2;
    destination(kLat, kLon, 270.0, before_m, &la, &lo);
    destination(la, lo, 180.0, right_m, &la2, &lo2);
    ASSERT_TRUE(sim.place_in_air_trimmed(la2, lo2, kFieldElevation_ft + height_ft, 90.0, 70));
    sim.set_nav1_frequency(110.30);
  }
  static constexpr double kFieldElevation_ft = 1200.0;
  static constexpr double kRunway_m = 3000.0;
  Simulator sim;
};

TEST_F(IlsNeedles, LeftOfCentreLineGivesPositiveCourseNeedle) {
  place(8000, -50, 0.0);  // aircraft left of the line: the line lies to its right
  EXPECT_TRUE(sim.state().nav1_has_localizer);
  EXPECT_GT(sim.state().cdi, 10.0);
  EXPECT_NEAR(*sim.get_variable("NAV CDI:1", "Number"), sim.state().cdi, 1e-9);
  place(8000, 50, 0.0);
  EXPECT_LT(sim.state().cdi, -10.0);
}

TEST_F(IlsNeedles, FullScaleCourseNeedleAt105MetresAtTheThreshold) {
  // The half sector is set by 105 m at the threshold, so the same angle 8 km out is 105 m x
  // (8000 + 3300) / 3300 off the line: just inside full scale reads nearly 127.
  const double full_scale_offset_m = 105.0 * (8000.0 + kRunway_m + 300.0) / (kRunway_m + 300.0);
  place(8000, -0.9 * full_scale_offset_m, 0.0);
  EXPECT_NEAR(sim.state().cdi, 0.9 * 127.0, 2.0);
  place(8000, -2.0 * full_scale_offset_m, 0.0);
  EXPECT_DOUBLE_EQ(sim.state().cdi, 127.0);
}

TEST_F(IlsNeedles, AboveTheGlidePathGivesPositiveGlideSlopeNeedle) {
  place(8000, 0, 0.35);  // half scale above
  EXPECT_TRUE(sim.state().nav1_has_glideslope);
  EXPECT_NEAR(sim.state().gsi, 119.0 * 0.35 / 0.7, 3.0);
  place(8000, 0, -0.35);
  EXPECT_NEAR(sim.state().gsi, -119.0 * 0.35 / 0.7, 3.0);
  place(8000, 0, 2.0);
  EXPECT_DOUBLE_EQ(sim.state().gsi, 119.0);
}

TEST_F(IlsNeedles, NoSignalOnAnotherFrequencyOrBehindTheLocaliser) {
  place(8000, -50, 0.0);
  sim.set_nav1_frequency(111.10);
  EXPECT_FALSE(sim.state().nav1_has_localizer);
  EXPECT_EQ(sim.state().cdi, 0.0);
  EXPECT_EQ(sim.state().gsi, 0.0);
}

// The glide path crosses the threshold at 50 ft and meets the runway abeam the glide-slope
// transmitter, 50 ft / tan 3 deg = 291 m past the threshold. One foot at the threshold is about 0.06
// degrees there, ten needle units; the old origin 300 m past the threshold read -16 at 50 ft.
TEST_F(IlsNeedles, GlidePathCrossesTheThresholdAt50Feet) {
  EXPECT_NEAR(touchdown_zone_distance_m(sim.world().ils().front()), 290.8, 0.1);
  struct Case { double before_m, height_ft, gsi_min, gsi_max; };
  const double tan3 = std::tan(3.0 * kDegToRad);
  const Case cases[] = {
      {0.0, 50.0, -0.5, 0.5},
      {0.0, 45.0, -60.0, -40.0},  // 5 ft low at the threshold: 0.3 degrees, 51 units
      {0.0, 55.0, 40.0, 60.0},
      {1852.0, 50.0 + 1852.0 * tan3 * kMToFt, -0.5, 0.5},
      {5.0 * 1852.0, 50.0 + 5.0 * 1852.0 * tan3 * kMToFt, -0.5, 0.5},
      {-200.0, 50.0 - 200.0 * tan3 * kMToFt, -0.5, 0.5},  // over the runway, short of the transmitter
  };
  for (const Case& c : cases) {
    place_at(c.before_m, 0.0, c.height_ft);
    EXPECT_TRUE(sim.state().nav1_has_glideslope) << c.before_m;
    EXPECT_GE(sim.state().gsi, c.gsi_min) << c.before_m << " m before, " << c.height_ft << " ft";
    EXPECT_LE(sim.state().gsi, c.gsi_max) << c.before_m << " m before, " << c.height_ft << " ft";
  }
}

TEST_F(IlsNeedles, ThresholdCrossingHeightOfTheTransmitterIsHonoured) {
  IlsTransmitter ils = sim.world().ils().front();
  sim.world().clear();
  sim.world().add_airport({"EDQS", "Test field", kLat, kLon, kFieldElevation_ft});
  ils.threshold_crossing_height_ft = 60.0;
  sim.world().add_ils(ils);
  place_at(0.0, 0.0, 60.0);
  EXPECT_NEAR(sim.state().gsi, 0.0, 0.5);
  place_at(0.0, 0.0, 50.0);
  EXPECT_LT(sim.state().gsi, -5.0);
}

// Without a signal both needles read exactly 0 (the autopilot takes 0 for "no signal") and the
// flags are false; with one, the needle that has a signal reads something else.
TEST_F(IlsNeedles, NeedlesReadExactlyZeroWithoutSignal) {
  struct Case { const char* what; double before_m, right_m, height_ft; double mhz; bool loc, gs; };
  const double tan3 = std::tan(3.0 * kDegToRad);
  const Case cases[] = {
      {"tuned to nothing", 8000, -50, 8000 * tan3 * kMToFt, 0.0, false, false},
      {"another frequency", 8000, -50, 8000 * tan3 * kMToFt, 111.10, false, false},
      {"beyond the localiser's range", 19.5 * 1852, -50, 5000, 110.30, false, false},
      {"localiser only, beyond the glide slope's 10 nm", 11.0 * 1852, -50, 3800, 110.30, true, false},
      // 40 degrees off the course as the localiser antenna sees it
      {"outside the localiser's front course", 1000, -(1000 + kRunway_m + 300) * std::tan(40.0 * kDegToRad), 1500,
       110.30, false, false},
      {"glide slope: 15 degrees off the course", 3000, -3000 * std::tan(15.0 * kDegToRad), 600, 110.30, true, false},
      {"over the runway past the glide-slope transmitter", -400, -20, 20, 110.30, true, false},
      {"beyond the localiser antenna", -(kRunway_m + 600), 0, 500, 110.30, false, false},
      {"with both signals (control)", 8000, -50, 8000 * tan3 * kMToFt, 110.30, true, true},
  };
  for (const Case& c : cases) {
    place_at(c.before_m, c.right_m, c.height_ft);
    sim.set_nav1_frequency(c.mhz);
    const AircraftState& s = sim.state();
    EXPECT_EQ(s.nav1_has_localizer, c.loc) << c.what;
    EXPECT_EQ(s.nav1_has_glideslope, c.gs) << c.what;
    if (c.loc) {
      EXPECT_NE(s.cdi, 0.0) << c.what;
    } else {
      EXPECT_EQ(s.cdi, 0.0) << c.what;
    }
    if (c.gs) {
      EXPECT_NE(s.gsi, 0.0) << c.what;
    } else {
      EXPECT_EQ(s.gsi, 0.0) << c.what;
    }
    EXPECT_EQ(*sim.get_variable("NAV CDI:1", "Number"), s.cdi) << c.what;
    EXPECT_EQ(*sim.get_variable("NAV GSI:1", "Number"), s.gsi) << c.what;
  }
}

TEST_F(IlsNeedles, TunedByBinaryCodedDecimalEvent) {
  place(8000, -50, 0.0);
  sim.set_nav1_frequency(108.0);
  ASSERT_TRUE(sim.send_event("NAV1_RADIO_SET", 0x11030));
  EXPECT_NEAR(sim.state().nav1_frequency_mhz, 110.30, 1e-9);
  EXPECT_TRUE(sim.state().nav1_has_localizer);
}

}  // namespace
}  // namespace skyvane::sim
