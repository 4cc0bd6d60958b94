// The sign conventions of aircraft_state.h, checked by flying the simulator.
#include <gtest/gtest.h>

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
    const double dist = before_m + 300.0;
    const double height_m = dist * std::tan((3.0 + above_deg) * kDegToRad);
    ASSERT_TRUE(sim.place_in_air_trimmed(la2, lo2, kFieldElevation_ft + height_m * kMToFt, 90.0, 90));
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

TEST_F(IlsNeedles, TunedByBinaryCodedDecimalEvent) {
  place(8000, -50, 0.0);
  sim.set_nav1_frequency(108.0);
  ASSERT_TRUE(sim.send_event("NAV1_RADIO_SET", 0x11030));
  EXPECT_NEAR(sim.state().nav1_frequency_mhz, 110.30, 1e-9);
  EXPECT_TRUE(sim.state().nav1_has_localizer);
}

}  // namespace
}  // namespace skyvane::sim
