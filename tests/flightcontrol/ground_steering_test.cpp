// Steering on the ground: the heading that joins a runway's centre line, into-wind aileron, and
// the parking brake after a stop. Flown on the simulator in manoeuvre_test.cpp; here the signs
// and limits on small fixtures.
#include <gtest/gtest.h>

#include <cmath>

#include "flightcontrol/autopilot.h"
#include "flightcontrol/ground_steering.h"
#include "flightcontrol/manoeuvres.h"

namespace {

// A runway from (37.6 N, 122.4 W) on 300 degrees true.
constexpr double LINE_LAT = 37.6, LINE_LON = -122.4, LINE_COURSE = 300.0;

class GroundSteering : public ::testing::Test {
protected:
    void SetUp() override
    {
        create_autopilot();
        saved_true_ = use_trueheadings;
        use_trueheadings = true;
        trackingmode = 0;
        parkedafterstop = false;
    }
    void TearDown() override
    {
        use_trueheadings = saved_true_;
        trackingmode = 0;
        parkedafterstop = false;
        destroy_autopilot();
    }
    // Puts the aircraft `along` m down the line and `right` m right of it.
    static void place(double along, double right)
    {
        double lat = 0, lon = 0;
        CalcSphericalGPSPosition(VECTOR3{LINE_LON * RAD, LINE_LAT * RAD, 0.0}, lat, lon, along / 1000.0,
                                 LINE_COURSE * RAD);
        double lat2 = 0, lon2 = 0;
        CalcSphericalGPSPosition(VECTOR3{lon, lat, 0.0}, lat2, lon2, std::fabs(right) / 1000.0,
                                 addheadings(LINE_COURSE, right >= 0 ? 90.0 : -90.0) * RAD);
        app->latitude = lat2;
        app->longitude = lon2;
    }
    bool saved_true_ = false;
};

TEST_F(GroundSteering, OffsetsAlongAndAcrossTheLine)
{
    struct Case {
        const char* what;
        double along, right;
    } cases[] = {{"on the line", 500, 0}, {"right of it", 500, 20}, {"left of it", 800, -7}, {"behind", -100, 3}};
    for (const Case& c : cases) {
        place(c.along, c.right);
        double along = 0, right = 0;
        ground_line_offsets(*app, LINE_LAT, LINE_LON, LINE_COURSE, &along, &right);
        // Positions are laid on a 6371 km sphere and measured on a 6378 km one: 0.11 percent.
        EXPECT_NEAR(along, c.along, 0.002 * std::fabs(c.along) + 0.05) << c.what;
        EXPECT_NEAR(right, c.right, 0.002 * std::fabs(c.right) + 0.05) << c.what;
    }
}

TEST_F(GroundSteering, TurnsBackTowardsTheCentreLine)
{
    struct Case {
        const char* what;
        double right_m, groundspeed_mps, magvar_deg;
        bool true_headings;
        double heading_min, heading_max;  // deg, in the present heading convention
    } cases[] = {
        {"on the line", 0, 30, 0, true, 299.99, 300.01},
        // 60 m of look-ahead at walking pace: 5 m right asks for 4.8 degrees left.
        {"5 m right, slow", 5, 5, 0, true, 295.0, 295.4},
        {"5 m left, slow", -5, 5, 0, true, 304.6, 305.0},
        // At 80 m/s the line is joined 480 m ahead: 5 m asks for 0.6 degrees.
        {"5 m right, fast", 5, 80, 0, true, 299.3, 299.5},
        {"far off: a correction, not a turn", 200, 10, 0, true, 284.99, 285.01},
        {"magnetic headings", 0, 30, 13.5, false, 286.49, 286.51},
    };
    for (const Case& c : cases) {
        use_trueheadings = c.true_headings;
        app->magvar = c.magvar_deg;
        app->groundspeed = c.groundspeed_mps;
        place(300, c.right_m);
        const double h = ground_centre_line_heading(*app, LINE_LAT, LINE_LON, LINE_COURSE);
        EXPECT_GE(h, c.heading_min) << c.what;
        EXPECT_LE(h, c.heading_max) << c.what;
    }
}

TEST_F(GroundSteering, AileronGoesIntoTheWind)
{
    struct Case {
        const char* what;
        double wind_from_deg, wind_kt, ias_mps, min_percent, max_percent;
    } cases[] = {
        {"still air", 0, 0, 10, 0, 0},
        {"from the right at walking pace: full", 30, 15, 2, 100, 100},
        {"from the right at 30 m/s: a quarter", 30, 15, 30, 25, 26},
        {"from the left", 210, 15, 30, -26, -25},
        {"headwind: none", 300, 15, 30, -0.01, 0.01},
    };
    app->heading = 300.0;
    app->magvar = 0.0;
    for (const Case& c : cases) {
        app->winddirection = c.wind_from_deg;
        app->windspeed = c.wind_kt;
        app->ias = c.ias_mps;
        const double out = ground_aileron_percent(*app);
        EXPECT_GE(out, c.min_percent) << c.what;
        EXPECT_LE(out, c.max_percent) << c.what;
    }
}

TEST_F(GroundSteering, ParkedAircraftIsReleasedOnlyWhenAskedToMove)
{
    Autopilot& a = *app;
    park_after_stop(a);
    ASSERT_TRUE(parkedafterstop);
    // Idle, heading hold, a speed of zero: still parked.
    a.apson = 1;
    a.apsmode = 2;
    a.targetspeed = 0.0;
    release_park_when_moving_on(a);
    EXPECT_TRUE(parkedafterstop);
    // A taxi speed releases it.
    a.targetspeed = 7.7;
    release_park_when_moving_on(a);
    EXPECT_FALSE(parkedafterstop);
    // A manoeuvre (the take-off) releases it too.
    a.apson = 0;
    park_after_stop(a);
    release_park_when_moving_on(a);
    EXPECT_TRUE(parkedafterstop);
    trackingmode = TRACK_TAKEOFF;
    release_park_when_moving_on(a);
    EXPECT_FALSE(parkedafterstop);
}

}  // namespace
