// The helicopter flying to a point on the built-in simulator: the vector-target mode passes over a
// point 3 km away and comes back over it, and the vectored landing comes down from 2 km out and
// 300 m above its hover height and sets down on the point, in still air and in a 15 kt wind from
// every 45 degrees around the approach course.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "../support/flight_fixture.h"
#include "commands/interpreter.h"

namespace {

constexpr double START_LAT_DEG = 37.5;
constexpr double START_LON_DEG = -122.0;
constexpr double START_KIAS = 60.0;
// Metres per degree of latitude on the program's sphere.
constexpr double M_PER_DEG = RADIUS_EARTH / DEG;

// Goals: how close the vector-target pass and the landing must come to the point.
constexpr double VECTOR_TARGET_PASS_M = 50.0;
constexpr double LANDING_RADIUS_M = 10.0;
// Attitude bounds against a loss of control (before the fixes the aircraft went past 75 degrees
// of pitch): the vector mode asks at most maxbank (45 degrees) of bank and the speed law at most
// maxpitch (35 degrees) of pitch; 10 and 5 degrees more for the overshoot of the attitude laws.
constexpr double MAX_BANK_DEG = 55.0;
constexpr double MAX_PITCH_DEG = 40.0;

class HeliNav : public FlightFixture {
protected:
    // Starts at 60 kt on `heading_deg` and selects a point `dist_m` away on `bearing_deg` (true)
    // at the elevation of the ground under the start.
    void start_towards(double heading_deg, double bearing_deg, double dist_m, double alt_ft,
                       double wind_from_deg = 0.0, double wind_kt = 0.0)
    {
        FlightStart s;
        s.aircraft = "b206";
        s.lat_deg = START_LAT_DEG;
        s.lon_deg = START_LON_DEG;
        s.heading_deg = heading_deg;
        s.alt_ft = alt_ft;
        s.kias = START_KIAS;
        s.wind_from_deg = wind_from_deg;
        s.wind_kt = wind_kt;
        s.turbulence = wind_kt > 0.0 ? sc::BuiltinTurbulence::light : sc::BuiltinTurbulence::none;
        s.seed = 3;
        start(s);
        app->heli3axis = 0;  // the vertical channel works through the collective
        ground_m_ = app->groundaltitude;
        const double b = bearing_deg / DEG;
        point_lat_ = START_LAT_DEG + dist_m * std::cos(b) / M_PER_DEG;
        point_lon_ = START_LON_DEG + dist_m * std::sin(b) / (M_PER_DEG * std::cos(START_LAT_DEG / DEG));
        SubmitCommand("gpsselect PT %.6f %.6f %.1f", point_lon_, point_lat_, ground_m_ / FEET);
        ASSERT_STREQ(app->targets[app->selectedtarget].ident, "PT");
    }

    // Over-the-ground distance from the aircraft to the selected point, metres.
    double to_point() const
    {
        const Autopilot& a = *app;
        const double dn = (a.latitude * DEG - point_lat_) * M_PER_DEG;
        const double de = (a.longitude * DEG - point_lon_) * M_PER_DEG * std::cos(point_lat_ / DEG);
        return std::hypot(dn, de);
    }

    double ground_m_ = 0.0;
    double point_lat_ = 0.0, point_lon_ = 0.0;
};

struct VectorTargetCase {
    const char* name;
    double off_deg;  // the point's bearing off the start heading
};

void PrintTo(const VectorTargetCase& c, std::ostream* os)
{
    *os << c.name << " (the point " << c.off_deg << " deg off the start heading)";
}

class VectorTarget : public HeliNav, public ::testing::WithParamInterface<VectorTargetCase> {};

TEST_P(VectorTarget, PassesOverAPointThreeKilometresAway)
{
    const VectorTargetCase& c = GetParam();
    constexpr double HEADING_DEG = 200.0;
    start_towards(HEADING_DEG, HEADING_DEG + c.off_deg, 3000.0, 1000.0);
    command("run apv");
    command("set alt 1000");
    command("run speed 60");
    command("vectortarget");
    Autopilot& a = *app;
    ASSERT_EQ(a.apamode, 5);

    double closest = 1e9;
    bool passed = false;
    AttitudeWatch to{ground_m_};
    fly(200.0, [&] {
        if (passed) return;
        const double d = to_point();
        if (d < closest) closest = d;
        // Over the point once it has been within reach and the distance grows again.
        if (closest < 200.0 && d > closest + 20.0) passed = true;
        to.take(a);
    });
    std::printf("b206 vectortarget %s: closest %.1f m, worst bank %.0f, pitch %.0f deg, lowest %.0f m above ground\n",
                c.name, closest, to.worst_bank_deg, to.worst_pitch_deg, to.lowest_m);
    EXPECT_TRUE(passed);
    EXPECT_LT(closest, VECTOR_TARGET_PASS_M);
    EXPECT_LT(to.worst_bank_deg, MAX_BANK_DEG);
    EXPECT_LT(to.worst_pitch_deg, MAX_PITCH_DEG);
    EXPECT_GT(to.lowest_m, 150.0);

    // Past the point the target is behind: the mode flies out until a turn can lead back over
    // it, turns back banked at its altitude (no full-pedal yaw), and passes over the point again.
    double farthest = 0.0, back = 1e9;
    bool turned_back = false;
    AttitudeWatch after{ground_m_};
    fly(180.0, [&] {
        const double d = to_point();
        farthest = std::max(farthest, d);
        if (farthest > 300.0 && d < farthest - 100.0) turned_back = true;
        if (turned_back) back = std::min(back, d);
        after.take(a);
    });
    std::printf("b206 vectortarget %s after the pass: out to %.0f m, back within %.0f m, worst bank %.0f, pitch %.0f deg, "
                "lowest %.0f m above ground\n",
                c.name, farthest, back, after.worst_bank_deg, after.worst_pitch_deg, after.lowest_m);
    EXPECT_TRUE(turned_back);
    EXPECT_LT(back, VECTOR_TARGET_PASS_M);
    EXPECT_LT(after.worst_bank_deg, MAX_BANK_DEG);
    EXPECT_LT(after.worst_pitch_deg, MAX_PITCH_DEG);
    EXPECT_GT(after.lowest_m, 150.0);
}

const VectorTargetCase vector_target_cases[] = {
    {"ahead", 0.0},
    {"30 degrees right", 30.0},
    {"90 degrees right", 90.0},
};

INSTANTIATE_TEST_SUITE_P(Heli, VectorTarget, ::testing::ValuesIn(vector_target_cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

struct LandingCase {
    const char* name;
    double start_off_deg;      // start heading off the approach course
    double wind_from_off_deg;  // where the wind comes from, off the approach course (negative: left)
    double wind_kt;
    double radius_m;  // farthest touchdown from the point
};

void PrintTo(const LandingCase& c, std::ostream* os)
{
    *os << c.name << " (start " << c.start_off_deg << " deg off the approach course, wind " << c.wind_kt
        << " kt from " << c.wind_from_off_deg << " deg off it; touchdown within " << c.radius_m << " m)";
}

class VectorLanding : public HeliNav, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(VectorLanding, LandsOnThePointFromTwoKilometres)
{
    const LandingCase& c = GetParam();
    constexpr double COURSE_DEG = 230.0;
    const double heading_deg = std::fmod(COURSE_DEG + c.start_off_deg + 360.0, 360.0);
    // 300 m above the hover height, 20 m over the point (the ground here is near sea level).
    constexpr double START_ALT_M = 320.0;
    start_towards(heading_deg, COURSE_DEG, 2000.0, START_ALT_M / FEET,
                  std::fmod(COURSE_DEG + c.wind_from_off_deg + 360.0, 360.0), c.wind_kt);
    Autopilot& a = *app;
    ASSERT_NEAR(a.altitude - (ground_m_ + 20.0), 300.0, 15.0);
    command("run target vectorland");
    ASSERT_EQ(a.aphmode, 5);

    bool touched = false;
    double touch_m = 0.0;
    AttitudeWatch down{ground_m_};
    fly(240.0, [&] {
        if (touched) return;
        down.take(a);
        if (a.onground) {
            touched = true;
            touch_m = to_point();
        }
    });
    std::printf("b206 vectorland %s: touchdown %.1f m from the point, worst bank %.0f, pitch %.0f deg\n", c.name,
                touch_m, down.worst_bank_deg, down.worst_pitch_deg);
    ASSERT_TRUE(touched);
    EXPECT_LT(touch_m, c.radius_m);
    EXPECT_LT(down.worst_bank_deg, MAX_BANK_DEG);
    EXPECT_LT(down.worst_pitch_deg, MAX_PITCH_DEG);
    // Landed: every channel off.
    fly(2.0);
    EXPECT_EQ(a.apvon + a.apaon + a.apson + a.aphon, 0);
}

const LandingCase landing_cases[] = {
    {"still air", -30.0, 0.0, 0.0, LANDING_RADIUS_M},
    // Started with the point behind: the distance grows at first, which is no overflight.
    {"still air, point behind", 180.0, 0.0, 0.0, LANDING_RADIUS_M},
    // 15 kt from every side of the approach course, every 45 degrees (negative: from the left).
    {"15 kt headwind", -30.0, 0.0, 15.0, LANDING_RADIUS_M},
    {"15 kt from 45 right", -30.0, 45.0, 15.0, LANDING_RADIUS_M},
    {"15 kt crosswind from the right", -30.0, 90.0, 15.0, LANDING_RADIUS_M},
    {"15 kt from 135 right", -30.0, 135.0, 15.0, LANDING_RADIUS_M},
    {"15 kt tailwind", -30.0, 180.0, 15.0, LANDING_RADIUS_M},
    {"15 kt from 135 left", -30.0, -135.0, 15.0, LANDING_RADIUS_M},
    {"15 kt crosswind from the left", -30.0, -90.0, 15.0, LANDING_RADIUS_M},
    {"15 kt from 45 left", -30.0, -45.0, 15.0, LANDING_RADIUS_M},
};

INSTANTIATE_TEST_SUITE_P(Heli, VectorLanding, ::testing::ValuesIn(landing_cases),
                         [](const auto& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
