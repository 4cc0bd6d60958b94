// The simulator's interface: time, events, variables, bad inputs, weather text, traffic.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "sim_test_support.h"
#include "simlink/ids.h"

namespace skyvane::sim {
namespace {

using test::kLat;
using test::kLon;

// With the fixed step of 1/120 s that the 12-step expectation implies, advance() runs whole steps
// and keeps the leftover: 0.005 s is below 0.00833 s, so it runs nothing; the second 0.005 s makes
// 0.01 s, one step, leaving about 0.00167 s for later.
TEST(Time, AdvanceRunsFixedStepsTimesTheRateAndCarriesTheRemainder) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  sim.place_on_ground(kLat, kLon, 0.0, 0.0);
  const double t0 = sim.simulated_time_s();
  // 0.1 s at rate 1 is 12 steps; 0.005 s is less than a step and waits for the next call.
  sim.advance(0.1);
  EXPECT_NEAR(sim.simulated_time_s() - t0, 12 * kFixedStep_s, 1e-9);
  sim.advance(0.005);
  EXPECT_NEAR(sim.simulated_time_s() - t0, 12 * kFixedStep_s, 1e-9);
  sim.advance(0.005);
  EXPECT_NEAR(sim.simulated_time_s() - t0, 13 * kFixedStep_s, 1e-9);
  sim.set_simulation_rate(16);
  // Measured from here, after the rate change, so the 13 steps above do not count toward the 1.6
  // s.
  const double t1 = sim.simulated_time_s();
  sim.advance(0.1);
  // At rate 16, 0.1 s of wall time asks for 1.6 s of simulated time, 192 steps. The tolerance of
  // one step absorbs the remainder carried over from the earlier calls.
  EXPECT_NEAR(sim.simulated_time_s() - t1, 1.6, kFixedStep_s + 1e-9);
}

TEST(Time, PauseStopsTimeAndBadStepsDoNothing) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  const double t0 = sim.simulated_time_s();
  // Taken before the pause, so the final check also shows that the Zulu clock did not move while
  // paused.
  const double z0 = sim.clock().zulu_seconds;
  ASSERT_TRUE(sim.send_event("PAUSE_ON", 1));
  sim.advance(1.0);
  EXPECT_EQ(sim.simulated_time_s(), t0);
  ASSERT_TRUE(sim.send_event("PAUSE_OFF", 1));
  // Zero, negative, NaN and infinite intervals each leave time exactly where it was. The equality
  // with t0 also shows that the one paused second added nothing.
  for (double bad : {0.0, -1.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity()})
    sim.advance(bad);
  EXPECT_EQ(sim.simulated_time_s(), t0);
  sim.advance(1.0);
  // One second unpaused is 120 steps. The Zulu clock follows simulated time to within one step of
  // rounding.
  EXPECT_NEAR(sim.clock().zulu_seconds - z0, 1.0, kFixedStep_s);
}

TEST(Time, SimulationRateIsAPowerOfTwoFrom1To128) {
  Simulator sim;
  struct Case { const char* what; double in; double out; };
  // Rates snap to a power of two and clamp to 1..128. For example, 0.5 gives 1, 5 gives 4 and 1000
  // gives 128.
  const Case cases[] = {{"below range", 0.5, 1}, {"exact", 8, 8}, {"between", 5, 4},
                        {"above range", 1000, 128}};
  for (const Case& c : cases) {
    sim.set_simulation_rate(c.in);
    EXPECT_EQ(sim.simulation_rate(), c.out) << c.what;
  }
  sim.set_simulation_rate(64);
  // SIM_RATE_INCR doubles the rate, 64 to 128, and stays at 128 when already at the top.
  // SIM_RATE_DECR halves it again, and the result is readable through the SIMULATION RATE
  // variable.
  ASSERT_TRUE(sim.send_event("SIM_RATE_INCR", 1));
  EXPECT_EQ(sim.simulation_rate(), 128);
  ASSERT_TRUE(sim.send_event("SIM_RATE_INCR", 1));
  EXPECT_EQ(sim.simulation_rate(), 128);
  ASSERT_TRUE(sim.send_event("SIM_RATE_DECR", 1));
  EXPECT_EQ(*sim.get_variable("SIMULATION RATE", "Number"), 64);
}

TEST(Time, TimeZoneFollowsLongitudeUntilTheClockIsSet) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  sim.place_on_ground(40.6, -73.8, 13.0, 0.0);  // 74 W: UTC-5
  // The offset is UTC minus local time, from the longitude rounded to whole hours. For example,
  // -73.8 / 15 = -4.92 rounds to -5, giving +18000 s, while 11 E gives 0.73, rounding to 1 and so
  // -3600 s.
  EXPECT_EQ(*sim.get_variable("TIME ZONE OFFSET", "Seconds"), 5 * 3600.0);
  sim.place_on_ground(kLat, kLon, 0.0, 0.0);  // 11 E: UTC+1
  EXPECT_EQ(sim.clock().time_zone_offset_s, -3600.0);
}

TEST(Time, ClockRollsOverIntoTheNextDayAndYear) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  SimClock c;
  c.year = 2026;
  c.day_of_year = 365;
  c.zulu_seconds = 86399.5;
  sim.set_clock(c);
  // 120 steps add one second: 86399.5 + 1 = 86400.5 wraps to 0.5 s of the next day. Day 365 is the
  // last day of non-leap 2026, so the date moves to day 1 of 2027.
  sim.step(120);
  EXPECT_EQ(sim.clock().year, 2027);
  EXPECT_EQ(sim.clock().day_of_year, 1);
  EXPECT_NEAR(sim.clock().zulu_seconds, 0.5, 1e-6);
  EXPECT_EQ(sim.clock().time_zone_offset_s, 0.0);  // set explicitly: stays where it moves
  // ZULU TIME is writable in seconds and reads back what was written.
  EXPECT_TRUE(sim.set_variable("ZULU TIME", "Seconds", 3600.0));
  EXPECT_NEAR(*sim.get_variable("ZULU TIME", "Seconds"), 3600.0, 1e-9);
}

TEST(Inputs, NonFiniteControlInputsAreIgnored) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 0, 102));
  const AircraftState before = sim.state();
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (double v : {nan, inf, -inf}) {
    sim.set_aileron(v);
    sim.set_elevator(v);
    sim.set_rudder(v);
    sim.set_elevator_trim(v);
    sim.set_throttle_all(v);
    sim.set_collective(v);
    sim.set_brakes(v, v);
    sim.set_spoilers(v);
    // The write is accepted, reported true, even though the non-finite value does not reach the
    // control surface.
    EXPECT_TRUE(sim.set_variable("ELEVATOR POSITION", "Percent", v));
  }
  // One second of flight after the bad inputs. The trimmed state must stay finite and level to
  // within 2 m.
  sim.step(120);
  const AircraftState& s = sim.state();
  EXPECT_EQ(s.elevator_trim, before.elevator_trim);
  EXPECT_EQ(s.throttle[0], before.throttle[0]);
  EXPECT_TRUE(std::isfinite(s.alt_msl_m) && std::isfinite(s.pitch_deg) && std::isfinite(s.ias_kt));
  EXPECT_NEAR(s.alt_msl_m, before.alt_msl_m, 2.0);
}

TEST(Events, UnknownEventIsReportedAndChangesNothing) {
  Simulator sim;
  std::string err;
  EXPECT_FALSE(sim.send_event("WARP_DRIVE_ON", 1, &err));
  // The error text names the rejected event, so a caller can tell which one failed.
  EXPECT_NE(err.find("WARP_DRIVE_ON"), std::string::npos);
}

TEST(Events, EventsWithAPhysicalMeaningMoveTheAircraft) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  std::string err;
  ASSERT_TRUE(sim.load_aircraft("b747", &err)) << err;
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 0, 250, &err)) << err;
  // Data follow the simulator's axis scale: 8190 is flap lever position 2 (2 × 4095), 8191 of
  // 16383 is half trim (0.49997, within 1e-4), and 16383 is full throttle.
  struct Case { const char* event; std::int32_t data; };
  // Each is accepted by name, case-insensitively as the simulator does.
  for (const Case& c : {Case{"GEAR_DOWN", 1}, Case{"flaps_set", 2 * 4095}, Case{"SPOILERS_ON", 1},
                        Case{"ELEVATOR_TRIM_SET", 8191}, Case{"THROTTLE1_SET", 16383}})
    ASSERT_TRUE(sim.send_event(c.event, c.data, &err)) << c.event << ": " << err;
  test::fly_seconds(sim, 15.0);
  const AircraftState& s = sim.state();
  EXPECT_DOUBLE_EQ(s.gear_position, 1.0);
  EXPECT_EQ(s.flaps_index, 4);  // lever position 2 (8190): the jet's approach flaps, 20 degrees
  EXPECT_GT(s.flaps_position, 0.0);
  EXPECT_DOUBLE_EQ(s.spoilers, 1.0);
  EXPECT_NEAR(s.elevator_trim, 0.5, 1e-4);
  EXPECT_DOUBLE_EQ(s.throttle[0], 1.0);
  // THROTTLE1_SET moves only engine one. With the other engines left at their trimmed setting,
  // engine one's thrust is more than twice engine two's.
  EXPECT_GT(s.engine_thrust_n[0], 2.0 * s.engine_thrust_n[1]);
  ASSERT_TRUE(sim.send_event("ENGINE_AUTO_SHUTDOWN", 1));
  test::fly_seconds(sim, 1.0);
  EXPECT_FALSE(sim.state().engine_running[0]);
  // Engine RPM variables take a one-based index here: GENERAL ENG RPM:1 is engine_running[0].
  EXPECT_EQ(*sim.get_variable("GENERAL ENG RPM:1", "Rpm"), 0.0);
  ASSERT_TRUE(sim.send_event("ENGINE_AUTO_START", 1));
  test::fly_seconds(sim, 1.0);
  // After one second of the start event, engine one turns at 20 rpm or more rather than being
  // instantly at speed.
  EXPECT_GE(*sim.get_variable("GENERAL ENG RPM:1", "Rpm"), 20.0);
}

// The flap lever's five positions (data = position x 4095): up, then each aircraft's take-off,
// approach and landing flaps, then the last detent.
TEST(Events, FlapLeverPositionsSelectTakeOffApproachAndLandingFlaps) {
  struct Case { const char* aircraft; std::int32_t data; double flap_deg; };
  // Data above 16380 still select the last detent, and negative data select flaps up: both ends
  // clamp. Each flap_deg is checked as flaps_position × 30.
  const Case cases[] = {
      {"c172", 0, 0},     {"c172", 4095, 10}, {"c172", 8190, 20}, {"c172", 12285, 30}, {"c172", 16380, 30},
      {"c172", 16383, 30}, {"c172", -16383, 0},
      {"b747", 0, 0},     {"b747", 4095, 10}, {"b747", 8190, 20}, {"b747", 12285, 30}, {"b747", 16380, 30},
  };
  for (const Case& c : cases) {
    // A fresh simulator per case, so no flap travel carries over from the previous case.
    Simulator sim;
    sim.set_traffic_enabled(false);
    ASSERT_TRUE(sim.load_aircraft(c.aircraft));
    sim.place_on_ground(kLat, kLon, 0.0, 0.0);
    ASSERT_TRUE(sim.send_event("FLAPS_SET", c.data));
    test::fly_seconds(sim, 40.0);  // the jet's flaps run at 1.5 degrees a second
    const AircraftState& s = sim.state();
    const double full_deg = 30.0;  // both aircraft's last detent
    EXPECT_NEAR(s.flaps_position * full_deg, c.flap_deg, 1e-6) << c.aircraft << " data " << c.data;
    // The handle index variable reports the same detent as the state field.
    EXPECT_EQ(*sim.get_variable("FLAPS HANDLE INDEX", "Number"), s.flaps_index);
  }
}

TEST(Events, EventsWithoutPhysicalMeaningAreKeptAsState) {
  Simulator sim;
  // These events change only stored flags and values, checked directly on the state or through
  // their variables.
  ASSERT_TRUE(sim.send_event("SMOKE_ON", 1));
  EXPECT_TRUE(sim.state().smoke);
  ASSERT_TRUE(sim.send_event("JOYSTICK_CALIBRATE", 1));
  EXPECT_TRUE(sim.state().joystick_calibrated);
  ASSERT_TRUE(sim.send_event("VIEW_MODE", 1));
  EXPECT_EQ(sim.state().view_mode, 1);
  ASSERT_TRUE(sim.send_event("TOGGLE_NAV_LIGHTS", 1));
  EXPECT_EQ(*sim.get_variable("LIGHT NAV", "Bool"), 1.0);
  ASSERT_TRUE(sim.send_event("AUTORUDDER_TOGGLE", 1));
  EXPECT_EQ(*sim.get_variable("AUTO COORDINATION", "Bool"), 1.0);
  ASSERT_TRUE(sim.send_event("FLY_BY_WIRE_ELAC_TOGGLE", 1));
  EXPECT_EQ(*sim.get_variable("FLY BY WIRE ELAC SWITCH", "Bool"), 1.0);
  // Transponder and radio data are binary-coded decimal: 0x7700 reads as code 7700, and the digits
  // 1-2-1-5-0 of 0x12150 read as 121.50 MHz.
  ASSERT_TRUE(sim.send_event("XPNDR_SET", 0x7700));
  EXPECT_EQ(sim.state().transponder_code, 7700);
  ASSERT_TRUE(sim.send_event("COM_RADIO_SET", 0x12150));
  EXPECT_NEAR(sim.state().com1_frequency_mhz, 121.5, 1e-9);
  // PARKING_BRAKES sets the brake to its data, 1 on and 0 off, rather than toggling it.
  ASSERT_TRUE(sim.send_event("PARKING_BRAKES", 1));
  EXPECT_TRUE(sim.state().parking_brake);
  ASSERT_TRUE(sim.send_event("PARKING_BRAKES", 0));
  EXPECT_FALSE(sim.state().parking_brake);
}

TEST(Variables, UnitsConvertAndUnknownNamesOrUnitsAreReported) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 90, 102));
  // Variable names match case-insensitively: "Plane Altitude" and "PLANE ALTITUDE" both resolve.
  EXPECT_NEAR(*sim.get_variable("Plane Altitude", "Feet"), 5000.0, 0.01);
  EXPECT_NEAR(*sim.get_variable("PLANE ALTITUDE", "Meters"), 5000.0 * kFtToM, 0.01);
  EXPECT_NEAR(*sim.get_variable("AIRSPEED INDICATED", "Knots"), 102.0, 0.01);
  EXPECT_NEAR(*sim.get_variable("PLANE HEADING DEGREES TRUE", "Radians"), 90.0 * kDegToRad, 1e-9);
  EXPECT_NEAR(*sim.get_variable("AMBIENT PRESSURE", "inHg") * kInHgToPa, sim.state().ambient_pressure_pa, 1e-6);
  EXPECT_NEAR(*sim.get_variable("SEA LEVEL PRESSURE", "Millibars"), 1013.25, 1e-9);
  // Standard lapse of 0.0019812 C per foot: at 5000 ft, 15 - 9.906 = 5.09 C.
  EXPECT_NEAR(*sim.get_variable("AMBIENT TEMPERATURE", "Celsius"), 15.0 - 0.0019812 * 5000, 0.05);
  // The default light single loads at 2400 lb with 40 gallons of tank capacity.
  EXPECT_NEAR(*sim.get_variable("TOTAL WEIGHT", "Pounds"), 2400.0, 1.0);
  EXPECT_NEAR(*sim.get_variable("FUEL TOTAL CAPACITY", "Gallons"), 40.0, 1e-9);
  EXPECT_GT(*sim.get_variable("ENG FUEL FLOW GPH:0", "Gallons per hour"), 3.0);
  // Fuel flow takes a zero-based engine index, unlike the throttle and RPM variables. Index 1 is a
  // second engine the single does not have, and reads 0 rather than failing.
  EXPECT_EQ(*sim.get_variable("ENG FUEL FLOW GPH:1", "Gallons per hour"), 0.0);  // no second engine
  EXPECT_EQ(*sim.get_string_variable("ATC MODEL"), "C172");
  std::string err;
  EXPECT_FALSE(sim.get_variable("PLANE WARP FACTOR", "Number", &err));
  EXPECT_NE(err.find("PLANE WARP FACTOR"), std::string::npos);
  EXPECT_FALSE(sim.get_variable("PLANE ALTITUDE", "Furlongs", &err));
  EXPECT_NE(err.find("Furlongs"), std::string::npos);
  // A known unit of the wrong kind, a speed for an altitude, is rejected like an unknown one.
  EXPECT_FALSE(sim.get_variable("PLANE ALTITUDE", "Knots", &err));
  EXPECT_FALSE(sim.set_variable("PLANE ALTITUDE", "Feet", 100.0, &err));
  EXPECT_NE(err.find("read-only"), std::string::npos);
  // Throttle lever index 1 is throttle[0], and 55 % is stored as the fraction 0.55.
  EXPECT_TRUE(sim.set_variable("GENERAL ENG THROTTLE LEVER POSITION:1", "Percent", 55.0, &err)) << err;
  EXPECT_NEAR(sim.state().throttle[0], 0.55, 1e-12);
}

// Ten minutes of cruise with the tanks as they are and with unlimited fuel: both burn, only the
// first gets lighter.
TEST(Fuel, UnlimitedTanksKeepTheQuantityAndTheMassWhileTheEnginesBurn) {
  constexpr double kCruiseS = 600.0;
  // The same cruise is flown twice, in fresh simulators, so the only difference is the
  // unlimited-fuel flag.
  for (bool unlimited : {false, true}) {
    SCOPED_TRACE(unlimited ? "unlimited" : "as loaded");
    Simulator sim;
    sim.set_traffic_enabled(false);
    sim.set_fuel_unlimited(unlimited);
    ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 90, 102));
    const double fuel0 = *sim.get_variable("FUEL TOTAL QUANTITY", "Gallons");
    const double weight0 = *sim.get_variable("TOTAL WEIGHT", "Pounds");
    // 600 calls of one second each, 72000 fixed steps in all.
    for (int i = 0; i < static_cast<int>(kCruiseS); ++i) sim.advance(1.0);
    EXPECT_GT(*sim.get_variable("ENG FUEL FLOW GPH:0", "Gallons per hour"), 3.0);
    const double burnt_gal = fuel0 - *sim.get_variable("FUEL TOTAL QUANTITY", "Gallons");
    const double lighter_lb = weight0 - *sim.get_variable("TOTAL WEIGHT", "Pounds");
    if (unlimited) {
      EXPECT_EQ(burnt_gal, 0.0);
      EXPECT_EQ(lighter_lb, 0.0);
    } else {
      // About 8 gal/h at this power: more than one gallon in ten minutes, six pounds each.
      EXPECT_GT(burnt_gal, 1.0);
      // The weight lost is the fuel burnt at 6 lb per gallon, to within half a pound.
      EXPECT_NEAR(lighter_lb, burnt_gal * 6.0, 0.5);
    }
  }
}

TEST(Weather, MetarIsBuiltFromTheWeatherState) {
  Simulator sim;
  sim.world().add_airport({"EDDN", "Nuremberg", 49.4987, 11.078, 1046});
  WeatherState w;
  w.wind_direction_true_deg = 270;
  w.wind_speed_kt = 14;  // aloft; 10 m above the station about 9 kt by the 1/7 law
  w.sea_level_pressure_hpa = 1021;
  w.temperature_offset_c = 5;  // ISA 13 C at 1046 ft: 18 C
  w.cloud_cover_oktas = 3;
  w.cloud_base_ft_agl = 2500;
  sim.set_weather(w);
  SimClock c;
  c.year = 2026;
  c.day_of_year = 32;  // 1 February
  // Day 32 at 13:50 Zulu gives the day-time group 011350Z.
  c.zulu_seconds = 13 * 3600 + 50 * 60;
  sim.set_clock(c);
  // The point at 49.5 N, 11.0 E lies about 6 km from the only station, so EDDN is the nearest.
  const auto metar = sim.metar_nearest(49.5, 11.0);
  ASSERT_TRUE(metar);
  EXPECT_EQ(*metar, "EDDN 011350Z 27009KT 9999 SCT025 18/10 Q1021");
  // Station identifiers match case-insensitively, and both lookups build the same text. An unknown
  // identifier gives no report.
  EXPECT_EQ(*sim.metar_at("eddn"), *metar);
  EXPECT_FALSE(sim.metar_at("KXYZ"));
  EXPECT_FALSE(sim.metar_nearest(-30.0, 100.0));  // no station within 200 km
}

TEST(Weather, StandardAtmosphere) {
  WeatherState w;
  struct Case { double alt_m, p_pa, t_k, rho; };
  // ISA table values.
  const Case cases[] = {{0, 101325, 288.15, 1.2250}, {1524, 84307, 278.24, 1.0556},
                        {11000, 22632, 216.65, 0.36392}, {12000, 19330, 216.65, 0.31083}};
  for (const Case& c : cases) {
    const AirData a = air_at(w, c.alt_m);
    EXPECT_NEAR(a.pressure_pa, c.p_pa, 0.001 * c.p_pa) << c.alt_m;
    EXPECT_NEAR(a.temperature_k, c.t_k, 0.01) << c.alt_m;
    EXPECT_NEAR(a.density_kgpm3, c.rho, 0.002 * c.rho) << c.alt_m;
  }
  const AirData sl = air_at(w, 0);
  // At sea level in the standard atmosphere, indicated and true airspeed are equal. At 10000 m the
  // two conversions invert each other.
  EXPECT_NEAR(ias_from_tas_mps(100, sl), 100, 1e-6);
  const AirData hi = air_at(w, 10000);
  EXPECT_NEAR(ias_from_tas_mps(tas_from_ias_mps(140, hi), hi), 140, 1e-6);
}

TEST(Traffic, AircraftAndHelicoptersCircleTheNearestAirports) {
  Simulator sim;
  sim.world().add_airport({"EDDN", "Nuremberg", 49.4987, 11.078, 1046});
  sim.world().add_runway({"EDDN", "10", 49.4990, 11.0550, 49.4960, 11.0990, 100.0, 2700, 45});
  sim.world().add_airport({"EDXX", "Far away", 30.0, 100.0, 0});
  // A NaN altitude puts the aircraft on the ground at the ground height found there.
  sim.place_on_ground(49.4987, 11.078, NAN, 100.0);
  // Thirty seconds let the traffic appear and start flying around the nearby airport. The far
  // airport, about 3000 km away, is outside the 200 km query.
  test::fly_seconds(sim, 30.0);
  const auto planes = sim.objects_within(ObjectKind::Aircraft, 200000.0);
  const auto helis = sim.objects_within(ObjectKind::Helicopter, 200000.0);
  ASSERT_FALSE(planes.empty());
  ASSERT_FALSE(helis.empty());
  for (const auto& o : planes) {
    EXPECT_NE(o.id, 0u);
    EXPECT_FALSE(o.title.empty());
    EXPECT_FALSE(o.atc_model.empty());
    // Every aircraft found circles within 10 km of the user's position at EDDN.
    EXPECT_LT(o.distance_m, 10000.0);
    EXPECT_GT(o.alt_ft, 1046.0 + 200.0);  // airborne around the field
    EXPECT_GT(o.ias_kt, 50.0);
  }
  // Moving, and the radius query filters.
  const auto first = planes.front();
  test::fly_seconds(sim, 10.0);
  const auto later = sim.object(first.id);
  ASSERT_TRUE(later);
  EXPECT_GT(distance_m(first.lat_deg, first.lon_deg, later->lat_deg, later->lon_deg), 200.0);
  // A 1 m radius excludes all traffic.
  EXPECT_TRUE(sim.objects_within(ObjectKind::Aircraft, 1.0).empty());
  // The user's own aircraft is returned even for a radius of 0 m, and exactly once.
  const auto user = sim.objects_within(ObjectKind::User, 0.0);
  ASSERT_EQ(user.size(), 1u);
  EXPECT_EQ(user[0].atc_model, "C172");
  // A traffic object can be moved with an initial-position record.
  InitPosition p;
  p.lat_deg = 49.6;
  p.lon_deg = 11.2;
  p.alt_ft = 3000;
  p.heading_deg = 45;
  // The initial-position record moves the object at once, and its altitude reads back 3000 ft
  // exactly.
  EXPECT_TRUE(sim.set_object_initial_position(first.id, p));
  EXPECT_NEAR(sim.object(first.id)->alt_ft, 3000.0, 1e-9);
  // An id that names no object is refused.
  EXPECT_FALSE(sim.set_object_initial_position(999999, p));
}

TEST(World, GroundHeightNearAnAirportIsItsElevation) {
  Simulator sim;
  sim.set_traffic_enabled(false);
  sim.world().add_airport({"LOWI", "Innsbruck", 47.26, 11.344, 1906});
  sim.place_on_ground(47.26, 11.344, NAN, 260.0);
  // With a NaN altitude, the ground under the aircraft is the airport's elevation, 1906 ft.
  EXPECT_NEAR(sim.state().ground_elevation_m * kMToFt, 1906.0, 1e-6);
  test::fly_seconds(sim, 2.0);
  EXPECT_TRUE(sim.state().on_ground);
  EXPECT_NEAR(*sim.get_variable("GROUND ALTITUDE", "Meters"), 1906.0 * kFtToM, 1e-6);
  // After two seconds the aircraft rests on its wheels, with the centre of gravity less than 2 m
  // above the ground.
  EXPECT_LT(sim.state().alt_agl_m, 2.0);
}

}  // namespace
}  // namespace skyvane::sim

namespace skyvane::sim {
namespace {

// A variable resolved once reads what a lookup by name reads, bit for bit, in another Simulator
// than the one it was resolved in and after the state has moved on; it is writable exactly where
// set_variable by name accepts a value, and a write through it has the same effect.
TEST(Variables, AResolvedVariableReadsAndWritesAsItsNameDoes) {
  struct Case { const char* name; const char* unit; };
  std::vector<Case> cases = {{"ENG FUEL FLOW GPH:0", "Gallons per hour"},
                             {"GENERAL ENG RPM:1", "Rpm"},
                             {"Plane Altitude", "Meters"},
                             {"AMBIENT TEMPERATURE", "Fahrenheit"}};
  // Every variable of the main data definitions is added to the hand-picked cases.
  for (const simlink::MainDatum& d : simlink::main_data) cases.push_back({d.variable, d.unit});
  std::string err;
  // find_variable is static: resolving a name needs no simulator instance.
  EXPECT_FALSE(Simulator::find_variable("PLANE WARP FACTOR", "Number", &err));
  EXPECT_NE(err.find("PLANE WARP FACTOR"), std::string::npos);
  EXPECT_FALSE(Simulator::find_variable("PLANE ALTITUDE", "Knots", &err));

  std::vector<VariableRef> refs;
  {
    Simulator resolved_in;
    for (const Case& c : cases) {
      const auto r = resolved_in.find_variable(c.name, c.unit, &err);
      ASSERT_TRUE(r.has_value()) << c.name << ": " << err;
      refs.push_back(*r);
    }
  }
  Simulator sim;
  sim.set_traffic_enabled(false);
  // Light turbulence with a fixed seed keeps the state changing between reads. The exact equality
  // below then checks that both paths read the same moment, bit for bit.
  sim.set_weather({.turbulence = Turbulence::Light, .turbulence_seed = 3});
  ASSERT_TRUE(sim.place_in_air_trimmed(kLat, kLon, 5000, 90, 102));
  test::fly_seconds(sim, 5.0);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const auto by_name = sim.get_variable(cases[i].name, cases[i].unit);
    ASSERT_TRUE(by_name.has_value()) << cases[i].name;
    EXPECT_EQ(sim.get_variable(refs[i]), *by_name) << cases[i].name;
  }

  // Writes mix kinds: surfaces, a throttle, trim in degrees, the clock in hours, and two read-only
  // variables that both paths must refuse.
  const Case writes[] = {
      {"ELEVATOR POSITION", "Percent"},       {"GENERAL ENG THROTTLE LEVER POSITION:2", "Percent"},
      {"ELEVATOR TRIM POSITION", "Degrees"},  {"ZULU TIME", "Hours"},
      {"PLANE ALTITUDE", "Feet"},             {"AIRSPEED INDICATED", "Knots"},  // read-only
  };
  for (const Case& w : writes) {
    const auto r = Simulator::find_variable(w.name, w.unit);
    ASSERT_TRUE(r.has_value()) << w.name;
    Simulator by_name, by_ref;
    // Both simulators start identically trimmed, so after identical writes their states must match
    // exactly.
    for (Simulator* s : {&by_name, &by_ref}) ASSERT_TRUE(s->place_in_air_trimmed(kLat, kLon, 5000, 90, 102));
    const bool accepted = by_name.set_variable(w.name, w.unit, 12.5);
    // writable() must agree with what set_variable by name accepts.
    EXPECT_EQ(Simulator::writable(*r), accepted) << w.name;
    if (!accepted) continue;
    by_ref.set_variable(*r, 12.5);
    EXPECT_EQ(by_ref.get_variable(*r), by_name.get_variable(*r)) << w.name;
    test::fly_seconds(by_name, 1.0);
    test::fly_seconds(by_ref, 1.0);
    // One second later the altitudes are bit-identical, so the two writes had the same effect on
    // the flight.
    EXPECT_EQ(by_ref.state().alt_msl_m, by_name.state().alt_msl_m) << w.name;
  }
}

// Every variable of the autopilot's data definitions resolves with the unit it is registered with.
TEST(Variables, EveryVariableOfTheDataDefinitionsIsKnown) {
  struct Case { const char* name; const char* unit; };
  std::vector<Case> cases;
  for (const simlink::MainDatum& d : simlink::main_data) cases.push_back({d.variable, d.unit});
  for (const simlink::OtherDatum& d : simlink::other_data)
    if (d.type == simlink::Datum::number) cases.push_back({d.variable, d.unit});
  Simulator sim;
  for (const Case& c : cases) {
    std::string err;
    const auto v = sim.get_variable(c.name, c.unit, &err);
    ASSERT_TRUE(v.has_value()) << c.name << " [" << c.unit << "]: " << err;
    EXPECT_TRUE(std::isfinite(*v)) << c.name;
  }
  for (const simlink::OtherDatum& d : simlink::other_data) {
    if (d.type == simlink::Datum::number || d.type == simlink::Datum::init_position) continue;
    EXPECT_TRUE(sim.get_string_variable(d.variable).has_value()) << d.variable;
  }
  // The four control outputs are writable in their registered units.
  for (const char* w : {"Aileron Position", "Rudder Position", "Elevator Position",
                        "GENERAL ENG THROTTLE LEVER POSITION:2", "GEAR CENTER STEER ANGLE"}) {
    std::string err;
    // Each control output accepts 10 % in the Percent unit.
    EXPECT_TRUE(sim.set_variable(w, "Percent", 10.0, &err)) << w << ": " << err;
  }
}

}  // namespace
}  // namespace skyvane::sim

namespace skyvane::sim {
namespace {

// The cell index finds the same airport a search through all of them finds, also across the
// date line and near the poles.
TEST(World, GroundHeightAgreesWithASearchThroughEveryAirport) {
  World w;
  // A fixed seed makes the 20000 airports and the test points the same on every run.
  std::uint64_t seed = 12345;
  auto uniform = [&seed](double lo, double hi) {
    // A 64-bit linear congruential step. The top 53 bits divided by 2^53 give a uniform value in
    // [0, 1), scaled to [lo, hi).
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < 20000; ++i)
    w.add_airport({"X" + std::to_string(i), "", uniform(-85, 85), uniform(-180, 180), uniform(0, 8000)});
  // 179.95 E and the point tested at 179.95 W lie 0.1 degree of longitude apart across the date
  // line, about 11 km at 10 degrees of latitude.
  w.add_airport({"DATE", "", 10.0, 179.95, 500});
  w.add_airport({"POLE", "", 84.9, 0.0, 700});
  auto brute = [&](double lat, double lon) {
    // The reference answer is the nearest airport within ground_radius_m, else sea level, 0. With
    // the <= test, of two equally distant airports the later one wins.
    double best_d = w.ground_radius_m, elev = 0;
    for (const Airport& a : w.airports()) {
      const double d = distance_m(lat, lon, a.lat_deg, a.lon_deg);
      if (d <= best_d) {
        best_d = d;
        elev = a.elevation_ft * kFtToM;
      }
    }
    return elev;
  };
  EXPECT_DOUBLE_EQ(w.ground_elevation_m(10.0, -179.95), 500 * kFtToM);  // across the date line
  EXPECT_DOUBLE_EQ(w.ground_elevation_m(84.9, 2.0), 700 * kFtToM);       // 18 km away, high latitude
  for (int i = 0; i < 300; ++i) {
    // Most points near some airport (within up to 40 km), so the answers are mostly not sea level.
    const Airport& near = w.airports()[static_cast<std::size_t>(uniform(0, 19999.99))];
    double lat, lon;
    // Each test point lies up to 40 km from that airport in any direction.
    destination(near.lat_deg, near.lon_deg, uniform(0, 360), uniform(0, 40000), &lat, &lon);
    ASSERT_DOUBLE_EQ(w.ground_elevation_m(lat, lon), brute(lat, lon)) << lat << " " << lon;
  }
  w.add_airport({"NAN", "", std::nan(""), 0, 0});
  // The airport with a NaN latitude is not added: the count stays at the 20000 random ones plus
  // DATE and POLE.
  EXPECT_EQ(w.airports().size(), 20002u);
}

}  // namespace
}  // namespace skyvane::sim

namespace skyvane::sim {
namespace {

TEST(Weather, MetarGroupsForWindCloudAndTemperature) {
  struct Case {
    const char* what;
    double wind_dir, wind_kt, gust_kt, temp_offset_c;
    int oktas;
    double base_ft;
    const char* expect;
  };
  // Station at sea level, ISA 15 C; wind aloft 14 kt is 9 kt at 10 m.
  const Case cases[] = {
      {"calm", 0, 0, 0, 0, 0, 0, "EDQS 010000Z 00000KT 9999 SKC 15/07 Q1013"},
      {"north wind is 360, with gusts", 4, 14, 25, 0, 0, 0, "EDQS 010000Z 36009G25KT 9999 SKC 15/07 Q1013"},
      {"frost writes M", 95, 14, 0, -20, 8, 800, "EDQS 010000Z 10009KT 9999 OVC008 M05/M13 Q1013"},
      {"broken", 270, 14, 0, 0, 6, 1200, "EDQS 010000Z 27009KT 9999 BKN012 15/07 Q1013"},
  };
  for (const Case& c : cases) {
    Simulator sim;
    sim.world().add_airport({"EDQS", "", kLat, kLon, 0});
    SimClock clock;
    // Day 1 at 00:00 Zulu gives the day-time group 010000Z in every case.
    clock.day_of_year = 1;
    clock.zulu_seconds = 0;
    sim.set_clock(clock);
    WeatherState w;
    w.wind_direction_true_deg = c.wind_dir;
    w.wind_speed_kt = c.wind_kt;
    w.gust_kt = c.gust_kt;
    w.temperature_offset_c = c.temp_offset_c;
    w.cloud_cover_oktas = c.oktas;
    w.cloud_base_ft_agl = c.base_ft;
    sim.set_weather(w);
    // value_or("") turns a missing report into a failed comparison instead of dereferencing an
    // empty optional.
    EXPECT_EQ(sim.metar_at("EDQS").value_or(""), c.expect) << c.what;
  }
}

}  // namespace
}  // namespace skyvane::sim
