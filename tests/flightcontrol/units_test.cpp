/*
 * Unit tests of the autopilot's numeric helpers, most run from a table of cases: signed heading
 * difference and heading sum, distance, bearing and destination on a sphere, two rounding
 * functions with their saturation, and weekday and day-of-year conversions. Positions are VECTOR3
 * values in radians, built by deg with longitude in x and latitude in y. The tests share no state,
 * so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"

namespace {

// One row for both heading tests: a and b are the two arguments in call order and expected is the
// result.
struct HeadingCase {
    const char* what;
    double a, b, expected;
};

TEST(Headings, HeadingdiffIsTheSignedSmallestTurn)
{
    const HeadingCase cases[] = {
        {"right across north", 10, 350, 20},
        {"left across north", 350, 10, -20},
        {"no turn", 90, 90, 0},
        {"whole turn apart", 360, 0, 0},
        {"whole turn apart, other order", 0, 360, 0},
        {"half turn gives +180", 180, 0, 180},
        {"half turn, other order, also +180", 0, 180, 180},
        {"small left", 80, 90, -10},
        {"small right", 100, 90, 10},
        {"just under a half turn left", 271, 90, -179},
        {"just over a half turn", 271, 91, 180},
    };
    // The rows fit a minus b wrapped into (-180, 180]: 10 and 350 give +20, and a difference of
    // exactly 180 is +180 in either order; 271 and 90 differ by 181 and wrap to -179.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(headingdiff(c.a, c.b), c.expected) << c.what;
}

TEST(Headings, AddheadingsWrapsOnceAndKeeps360)
{
    const HeadingCase cases[] = {
        {"across north to the right", 350, 20, 10},
        {"across north to the left", 10, -20, 350},
        {"exactly 360 stays 360", 180, 180, 360},
        {"plain sum", 90, 45, 135},
        {"to zero", 10, -10, 0},
    };
    // A sum past 360 or below 0 is brought back by one 360, but exactly 360 is kept: 180 plus 180
    // gives 360, while 10 minus 10 gives 0.
    for (const auto& c : cases) EXPECT_DOUBLE_EQ(addheadings(c.a, c.b), c.expected) << c.what;
}

VECTOR3 deg(double lat_deg, double lon_deg) { return VECTOR3{lon_deg * RAD, lat_deg * RAD, 0.0}; }

TEST(Geodesy, DistanceOfKnownPairs)
{
    const VECTOR3 p = deg(47.5, 8.5);
    EXPECT_DOUBLE_EQ(CalcSphericalDistance(p, p), 0.0);
    // One degree of latitude on the 6378 km sphere.
    EXPECT_NEAR(CalcSphericalDistance(deg(10, 20), deg(11, 20)) * RADIUS_EARTH, 111316.0, 5.0);
    // Antipodes: half the circumference, and no NaN from rounding past a = 1.
    const double half = CalcSphericalDistance(deg(0, 0), deg(0, 180));
    EXPECT_FALSE(std::isnan(half));
    // The distance function returns a central angle in radians, so antipodes give PI; the test
    // above scales it to metres with RADIUS_EARTH.
    EXPECT_NEAR(half, PI, 1e-9);
}

// The bearing function returns the bearing with its sign reversed; callers negate it.
double bearing_deg(VECTOR3 a, VECTOR3 b)
{
    // DEG turns the negated radians into degrees, and adding 360 moves a negative result into
    // 0..360, so due west comes out as -90 and then 270.
    double d = -CalcSphericalBearing(a, b) * DEG;
    if (d < 0) d += 360.0;
    return d;
}

TEST(Geodesy, BearingIsNegatedAndConvertsToCompassBearings)
{
    // The raw result for due east is -PI/2, the reversed sign that bearing_deg undoes.
    EXPECT_NEAR(CalcSphericalBearing(deg(0, 0), deg(0, 1)), -PI / 2, 1e-9);
    struct {
        const char* what;
        VECTOR3 to;
        double expected_deg;
    } cases[] = {
        {"north", deg(1, 0), 0},   {"east", deg(0, 1), 90},      {"south", deg(-1, 0), 180},
        {"west", deg(0, -1), 270}, {"north-east", deg(1, 1), 45},
    };
    for (const auto& c : cases) EXPECT_NEAR(bearing_deg(deg(0, 0), c.to), c.expected_deg, 0.01) << c.what;
}

TEST(Geodesy, GpsPositionMovesAlongTheCourseAndRoundTrips)
{
    const VECTOR3 start = deg(37.6, -122.4);
    double lat = 0, lon = 0;
    // A zero distance must give back the start exactly, whatever the course; lat and lon are
    // written in radians.
    CalcSphericalGPSPosition(start, lat, lon, 0.0, 1.0);
    EXPECT_DOUBLE_EQ(lat, start.y);
    EXPECT_DOUBLE_EQ(lon, start.x);

    // 10 nm on course 060: distance and bearing back from the new point agree (the distance
    // function uses the other earth radius, so compare the central angle).
    const double dist_km = 10 * NM_TO_KM_MULT;
    CalcSphericalGPSPosition(start, lat, lon, dist_km, 60 * RAD);
    const VECTOR3 end{lon, lat, 0};
    EXPECT_NEAR(CalcSphericalDistance(start, end), dist_km / RADIUS_EARTH_KM, 1e-12);
    EXPECT_NEAR(bearing_deg(start, end), 60.0, 1e-6);

    // Eastward across the 180 degree meridian the longitude comes out on the other side.
    CalcSphericalGPSPosition(deg(0.0, 179.9), lat, lon, 50.0, 90 * RAD);
    // 50 km along the equator is about 0.45 degrees, so 179.9 plus 0.45 passes 180 and reads as
    // -179.65.
    EXPECT_NEAR(lon * DEG, -179.65, 0.01);
}

TEST(Rounding, RoundToIntAndRoundFollowTheirOwnRules)
{
    struct {
        double x;
        int round_to_int, round;
    } cases[] = {
        {2.5, 3, 3},   {2.4, 2, 2},   {2.7, 3, 3}, {-2.5, -2, -2}, {-2.7, -2, -2},
        {-2.2, -2, -2}, {0.0, 0, 0},  {-0.5, 0, 0}, {7.0, 7, 7},
    };
    // Every row fits adding 0.5 and cutting towards zero: 2.5 gives 3, -2.7 becomes -2.2 and gives
    // -2, and -0.5 gives 0.
    for (const auto& c : cases) {
        EXPECT_EQ(round_to_int(c.x), c.round_to_int) << c.x;
        EXPECT_EQ(Round(c.x), c.round) << c.x;
    }
}

TEST(Rounding, OutOfRangeAndNanSaturateInsteadOfUndefinedBehaviour)
{
    EXPECT_EQ(round_to_int(1e12), INT32_MAX);
    EXPECT_EQ(Round(-1e12), INT32_MIN);
    EXPECT_EQ(round_to_int(std::nan("")), 0);
    EXPECT_EQ(Round(std::nan("")), 0);
}

TEST(Calendar, WeekdaysAndDaysOfYear)
{
    // Arguments run day, month, year, and the result counts Saturday as 6; a month of 13 gives -1.
    EXPECT_EQ(dayofweek(1, 1, 2000), 6);    // Saturday
    EXPECT_EQ(dayofweek(12, 12, 2026), 6);  // Saturday
    EXPECT_EQ(dayofweek(29, 2, 2024), 4);   // Thursday
    EXPECT_EQ(dayofweek(1, 3, 1900), 4);    // Thursday, century not a leap year
    EXPECT_EQ(dayofweek(1, 13, 2000), -1);  // not a month

    // Here the order is year, month, day; 2012's leap day moves March 1 to day 61, and the last
    // row shows month 0 is taken like January.
    EXPECT_EQ(Autopilot::dayofyear(2012, 3, 1), 61);
    EXPECT_EQ(Autopilot::dayofyear(2013, 3, 1), 60);
    EXPECT_EQ(Autopilot::dayofyear(2000, 12, 31), 366);
    EXPECT_EQ(Autopilot::dayofyear(1900, 12, 31), 365);
    EXPECT_EQ(Autopilot::dayofyear(2013, 1, 15), 15);
    EXPECT_EQ(Autopilot::dayofyear(2013, 0, 15), 15);
}

TEST(Calendar, DayOfYearToDate)
{
    struct {
        int year, doy, month, day;
    } cases[] = {
        {2013, 31, 1, 31},  {2013, 32, 2, 1},    {2013, 365, 12, 31}, {2012, 366, 12, 31},
        {2012, 60, 2, 29},  {2013, 60, 3, 1},    {2013, 1, 1, 1},
        {2013, 400, 12, 365}, {2012, 367, 12, 366},  // past the end: the year's length
    };
    for (const auto& c : cases) {
        int m = 0, d = 0;
        Autopilot::dayofyear_todate(c.year, c.doy, m, d);
        EXPECT_EQ(m, c.month) << c.year << " day " << c.doy;
        EXPECT_EQ(d, c.day) << c.year << " day " << c.doy;
    }
    // Every day of a leap year round-trips.
    for (int doy = 1; doy <= 366; ++doy) {
        // Each date converted back through dayofyear must give the same day number, which checks
        // both directions at every month boundary, February 29 included.
        int m = 0, d = 0;
        Autopilot::dayofyear_todate(2024, doy, m, d);
        ASSERT_EQ(Autopilot::dayofyear(2024, m, d), doy);
    }
}

}  // namespace
