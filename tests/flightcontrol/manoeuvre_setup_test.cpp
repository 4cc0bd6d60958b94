// The set-up of the automatic manoeuvres on a small hand-made airfield: the runway chosen for the
// wind, where each fix is laid, the circuit height, the errors and replies, and the steps of the
// taxi and of the touch-and-go ground roll run through the control cycle on fixed readings.
#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "../support/cycle_fixture.h"
#include "../support/nav_entries.h"
#include "commands/interpreter.h"
#include "commands/manoeuvre_commands.h"
#include "commands/mode_commands.h"
#include "commands/navigation_commands.h"
#include "core/console.h"
#include "core/panel_buttons.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

// The test field: KTST at 500 ft with runways 07 and 25 (2000 m) and an ILS runway 25 at a
// second field; ZZ9 and KZZ9 share letters.
constexpr double ELEV_FT = 500.0;
constexpr double THR07_LAT = 37.0, THR07_LON = -122.0;
constexpr double THR25_LAT = 37.0062, THR25_LON = -121.9790;
constexpr double NM_KM = 1.852;

// Runways, fixes and airports named by their ident alone.
void navaid(NAVAID_INDEX* list, std::int32_t& count, const char* ident, double lat, double lon, double freq,
            double heading = 0.0, double length = 0.0)
{
    nav_entries::add_navaid(list, count, ident, ident, lat, lon, freq, heading, length);
}

void airport(const char* ident, double lat, double lon, double elev)
{
    nav_entries::add_airport(ident, ident, lat, lon, elev);
}

// Distance (km) and true bearing (deg) from one position to another, degrees in; measured on the
// sphere the fixes are laid on.
double km_between(double lat1, double lon1, double lat2, double lon2)
{
    return CalcSphericalDistance(VECTOR3{lon1 * RAD, lat1 * RAD, 0}, VECTOR3{lon2 * RAD, lat2 * RAD, 0}) *
           RADIUS_EARTH_KM;
}
double bearing_between(double lat1, double lon1, double lat2, double lon2)
{
    double b = -CalcSphericalBearing(VECTOR3{lon1 * RAD, lat1 * RAD, 0}, VECTOR3{lon2 * RAD, lat2 * RAD, 0}) * DEG;
    return b < 0 ? b + 360.0 : b;
}

struct Fix {
    bool found;
    double lat, lon;
};
Fix temp_fix(int number)
{
    char ident[16];
    std::snprintf(ident, sizeof ident, "_%d", number);
    for (int i = 0; i < fixindexmax; ++i)
        if (fix[i].temporary && std::strcmp(fix[i].ident, ident) == 0) return Fix{true, fix[i].lat, fix[i].lon};
    return Fix{false, 0, 0};
}

class ManoeuvreSetup : public CycleFixture {
protected:
    void SetUp() override
    {
        CycleFixture::SetUp();
        set_default_aircraft_performance();
        free_navdata();
        allocate_navdata();
        airport("KTST", THR07_LAT, THR07_LON, ELEV_FT);
        airport("ZZ9", 37.2, -122.2, 100.0);
        airport("KZZ9", 37.3, -122.3, 900.0);
        airport("KILS", 37.1, -122.1, 40.0);
        navaid(rw, rwindexmax, "KTST 07", THR07_LAT, THR07_LON, 0.0, 70.0, 2000.0);
        navaid(rw, rwindexmax, "KTST 25", THR25_LAT, THR25_LON, 0.0, 250.0, 2000.0);
        navaid(rw, rwindexmax, "KZZ9 27", 37.3, -122.29, 0.0, 270.0, 1800.0);
        navaid(rw, rwindexmax, "KILS 25", 37.1, -122.09, 110.3, 250.0, 2500.0);
        navaid(vor, vorindexmax, "TVOR", 37.05, -122.05, 113.0);
        Autopilot& a = *app;
        a.latitude = 37.02 * RAD;
        a.longitude = -122.03 * RAD;
        a.altitude = 1000.0;
        a.altitudeft = a.altitude / FEET;
        a.heading = 180.0;
        a.magvar = 14.0;
        a.metarwinddirection = 0.0;
        a.metarwindspeed = 0.0;
        inittargets();
        console_reset();
        trackingmode = trackingstep = 0;
        use_trueheadings = ouse_trueheadings = false;
        ils_entry_distance = approach_entry_altitude = approach_entry_distance = approach_entry_offset_deg = 0.0;
        holdingbase_leg = 5.0;
        homedefined = false;
    }
    void TearDown() override
    {
        tracking_off();
        free_navdata();
        CycleFixture::TearDown();
    }
    static bool console_has(const std::string& text) { return console_text().find(text) != std::string::npos; }
};

// ---------------------------------------------------------------------------------------------
// Runway for the wind

TEST_F(ManoeuvreSetup, RunwayChosenForTheWind)
{
    const struct {
        const char* what;
        double wind_from, wind_kt;
        const char* runway;
    } cases[] = {
        {"10 kt from 250 takes the runway into the wind", 250, 10, "KTST 25"},
        {"10 kt from 080 takes 07", 80, 10, "KTST 07"},
        {"2 kt from 250 is too little: the first in the file", 250, 2, "KTST 07"},
        {"exactly 3 kt is still too little", 250, 3, "KTST 07"},
        {"calm: the first in the file", 0, 0, "KTST 07"},
    };
    for (const auto& c : cases) {
        app->metarwinddirection = c.wind_from;
        app->metarwindspeed = c.wind_kt;
        tracking_off();
        ASSERT_TRUE(command("fly al KTST")) << c.what;
        EXPECT_STREQ(app->bestrunway, c.runway) << c.what;
        EXPECT_EQ(trackingmode, TRACK_AUTOLANDING) << c.what;
    }
}

TEST_F(ManoeuvreSetup, EqualAngleToTheWindTakesTheLongerRunway)
{
    rw[1].length = 2500.0;  // 25 longer than 07; wind at right angles to both
    app->metarwinddirection = 160.0;
    app->metarwindspeed = 10.0;
    ASSERT_TRUE(command("fly tg KTST"));
    EXPECT_STREQ(app->bestrunway, "KTST 25");
    EXPECT_DOUBLE_EQ(app->bestrunwaylength, 2500.0);
}

TEST_F(ManoeuvreSetup, FurtherWordsNarrowTheRunwayAndTheCodeMustMatchWhole)
{
    app->metarwinddirection = 250.0;
    app->metarwindspeed = 10.0;
    ASSERT_TRUE(command("fly al ktst 07"));  // the airport code in any case
    EXPECT_STREQ(app->bestrunway, "KTST 07");
    // "ZZ9" is part of "KZZ9 27", but ZZ9 has no runway of its own.
    tracking_off();
    EXPECT_FALSE(command("fly tg ZZ9"));
    EXPECT_TRUE(console_has("Error. No runway found."));
    EXPECT_EQ(trackingmode, 0);
    EXPECT_FALSE(use_trueheadings);
}

// ---------------------------------------------------------------------------------------------
// Errors and replies

TEST_F(ManoeuvreSetup, SetUpErrorsStartNoManoeuvre)
{
    const struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"fly tg", "Error. No airport ICAO code given."},
        {"fly short al", "Error. No airport ICAO code given."},
        {"fly bogus tg KTST", "Error. Command 'bogus' not recognized."},
        {"fly tg XXXX", "Error. Airport not found in database."},
        {"fly finals KTST 99", "Error. No runway found."},
        {"taxi hp XXXX", "Error. Airport not found in database."},
        {"fly upside holding", "Error. Command 'upside' not recognized."},
        {"fly very much ilslanding", "'fly ilslanding' returns an unspecific error."},
    };
    for (const auto& c : cases) {
        console_reset();
        EXPECT_FALSE(command(c.line)) << c.line;
        EXPECT_TRUE(console_has(c.reply)) << c.line << ": " << console_text();
        EXPECT_EQ(trackingmode, 0) << c.line;
        EXPECT_EQ(fixindexmax, 0) << c.line;  // no fix laid
    }
}

TEST_F(ManoeuvreSetup, TouchAndGoEngagesTheChannelsAndReplies)
{
    ASSERT_TRUE(command("fly tg KTST 25"));
    const Autopilot& a = *app;
    EXPECT_TRUE(console_has("KTST 25 selected (250   0/  0 2000)"));
    EXPECT_TRUE(console_has("Switching to true heading display for the approach, Sir."));
    EXPECT_EQ(trackingmode, TRACK_TOUCHANDGO);
    EXPECT_EQ(trackingtargets, 13);
    EXPECT_EQ(trackingtarget, 1);
    EXPECT_STREQ(a.targets[a.selectedtarget].ident, "_1");
    EXPECT_STREQ(a.targets[a.nexttarget3].ident, "_4");
    EXPECT_EQ(a.apamode, 2);
    EXPECT_EQ(a.apvmode, 5);
    EXPECT_TRUE(a.apson && a.apvon && a.apaon);
    EXPECT_NEAR(a.targetspeed, (takeoff_speed + 20.0) * KNOTS, 1e-9);
    EXPECT_TRUE(use_trueheadings);
    EXPECT_TRUE(modego);
    EXPECT_EQ(a.fpwaiting, 1);
    tracking_off();
    EXPECT_FALSE(use_trueheadings);  // the operator's setting comes back
}

// ---------------------------------------------------------------------------------------------
// Fix geometry

TEST_F(ManoeuvreSetup, CircuitGeometryAndHeight)
{
    const double B = 1.0 * NM_KM;
    ASSERT_TRUE(command("fly tg KTST 07"));
    // Fix 11 on the extended centre line 4B (about 7.4 km) past the threshold.
    Fix f11 = temp_fix(11);
    ASSERT_TRUE(f11.found);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f11.lat, f11.lon), 4 * B, 0.01);
    EXPECT_NEAR(bearing_between(THR07_LAT, THR07_LON, f11.lat, f11.lon), 70.0, 0.1);
    // Fix 7 on the threshold, fix 13 abeam it 5B to the left.
    Fix f7 = temp_fix(7), f13 = temp_fix(13);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f7.lat, f7.lon), 0.0, 0.01);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f13.lat, f13.lon), 5 * B, 0.01);
    EXPECT_NEAR(bearing_between(THR07_LAT, THR07_LON, f13.lat, f13.lon), 340.0, 0.1);
    EXPECT_NEAR(approach_alt, ELEV_FT * FEET + 1000.0, 1e-9);
    EXPECT_NEAR(app->targetaltitude, approach_alt, 1e-9);

    tracking_off();
    ASSERT_TRUE(command("fly straight tg KTST 07"));
    EXPECT_NEAR(approach_alt, ELEV_FT * FEET + 2000.0, 1e-9);
    f13 = temp_fix(13);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f13.lat, f13.lon), 0.0, 0.01);  // straight: on P

    tracking_off();
    ASSERT_TRUE(command("fly short tg KTST 07"));
    f11 = temp_fix(11);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f11.lat, f11.lon), 4 * baselength_short * NM_KM, 0.01);
    EXPECT_NEAR(approach_alt, ELEV_FT * FEET + baselength_short * 1000.0, 1e-9);
}

TEST_F(ManoeuvreSetup, UltrashortAutolandingTakesTheNearerSideForItsFirstFix)
{
    // Runway 07: the approach comes from the west-south-west; 70 - 135 = 295 and 70 - 225 = 205
    // degrees from fix 2 are the two candidates, north-west and south-south-west of it.
    const double B = baselength_ultrashort * NM_KM;
    const struct {
        const char* what;
        double lat, lon;
        double bearing_from_fix2;
    } cases[] = {
        {"aircraft north of the approach", 37.10, -122.05, 295.0},
        {"aircraft south of the approach", 36.90, -122.05, 205.0},
    };
    for (const auto& c : cases) {
        app->latitude = c.lat * RAD;
        app->longitude = c.lon * RAD;
        tracking_off();
        ASSERT_TRUE(command("fly ultrashort al KTST 07")) << c.what;
        const Fix f1 = temp_fix(1), f2 = temp_fix(2), f3 = temp_fix(3);
        ASSERT_TRUE(f1.found && f2.found && f3.found);
        // Fix 2 one leg before fix 3 (which is 4B before the threshold), fix 1 2B from fix 2.
        EXPECT_NEAR(km_between(f3.lat, f3.lon, f2.lat, f2.lon), B, 0.01) << c.what;
        EXPECT_NEAR(km_between(f2.lat, f2.lon, f1.lat, f1.lon), 2 * B, 0.01) << c.what;
        EXPECT_NEAR(bearing_between(f2.lat, f2.lon, f1.lat, f1.lon), c.bearing_from_fix2, 0.2) << c.what;
    }
}

TEST_F(ManoeuvreSetup, HoldingOnThePresentHeadingWithAShortLegRaised)
{
    holdingbase_leg = 1.0;  // 1.85 km long legs, 0.93 km short legs: too short to fly
    app->heading = 76.0;    // magnetic; 90 true with the variation of 14
    ASSERT_TRUE(command("fly left holding"));
    EXPECT_TRUE(console_has("Holding: short leg of 0.9 km raised to 2.0 km."));
    EXPECT_TRUE(console_has("Holding pattern created."));
    EXPECT_EQ(trackingmode, TRACK_HOLDING);
    EXPECT_EQ(trackingtargets, 4);
    const Fix f1 = temp_fix(1), f2 = temp_fix(2);
    const double lat0 = 37.02, lon0 = -122.03;
    EXPECT_NEAR(km_between(lat0, lon0, f1.lat, f1.lon), NM_KM, 0.01);
    EXPECT_NEAR(bearing_between(lat0, lon0, f1.lat, f1.lon), 90.0, 0.1);
    EXPECT_NEAR(km_between(f1.lat, f1.lon, f2.lat, f2.lon), 2.0, 0.01);
    EXPECT_NEAR(bearing_between(f1.lat, f1.lon, f2.lat, f2.lon), 0.0, 0.2);  // left of 90: north
}

// ---------------------------------------------------------------------------------------------
// ILS landing set-up

TEST_F(ManoeuvreSetup, IlsLandingNeedsAnIlsRunwayOrAnAirport)
{
    ASSERT_TRUE(command("select TVOR"));
    console_reset();
    EXPECT_FALSE(command("fly ilslanding"));
    EXPECT_TRUE(console_has("'fly ilslanding' returns an error: No ILS runway or near airport selected !"));
    EXPECT_EQ(trackingmode, 0);

    console_reset();
    EXPECT_FALSE(command("fly ilslanding NOWHERE"));
    EXPECT_TRUE(console_has("'fly ilslanding' returns an error: Target error."));
    EXPECT_EQ(trackingmode, 0);

    console_reset();
    ASSERT_TRUE(command("fly ilslanding KILS 25"));
    EXPECT_TRUE(console_has("Target found."));
    EXPECT_FALSE(console_has("returns an"));
    EXPECT_EQ(trackingmode, TRACK_ILS);
    EXPECT_EQ(trackingstep, 0);
    EXPECT_EQ(app->apvmode, 5);
    EXPECT_STREQ(app->bestrunway, "KILS 25");
    // The entry settings were 0: the normal approach is taken and said.
    EXPECT_TRUE(console_has("Approach entry settings were 0"));
    EXPECT_DOUBLE_EQ(ils_entry_distance, NORMAL_ILS_ENTRY_DISTANCE_NM);
    EXPECT_DOUBLE_EQ(approach_entry_distance, NORMAL_APPROACH_ENTRY_DISTANCE_NM);
    EXPECT_NEAR(app->targetaltitude, (40.0 + NORMAL_APPROACH_ENTRY_ALTITUDE_FT) * FEET, 1e-9);
}

TEST_F(ManoeuvreSetup, IlsLandingEngagesAnIdleSpeedChannelAndLeavesAnEngagedOneAlone)
{
    // Off: engaged at the first leg's speed, so that the approach speeds the landing sets are flown.
    const double saved_speed = approach_entry_speed;
    approach_entry_speed = 150.0;
    app->apson = 0;
    app->targetspeed = 0.0;
    ASSERT_TRUE(command("fly ilslanding KILS 25"));
    EXPECT_EQ(app->apson, 1);
    EXPECT_EQ(app->apsmode, 2);
    EXPECT_NEAR(app->targetspeed, (150.0 + 20.0) * KNOTS, 1e-9);

    // On: the operator's speed stays until the landing's own steps change it.
    app->apson = 1;
    app->targetspeed = 60.0;
    ASSERT_TRUE(command("fly ilslanding KILS 25"));
    EXPECT_DOUBLE_EQ(app->targetspeed, 60.0);
    approach_entry_speed = saved_speed;
}

TEST_F(ManoeuvreSetup, IlsLandingKeepsEntrySettingsThatAreGiven)
{
    ils_entry_distance = 8.0;
    approach_entry_distance = 15.0;
    approach_entry_altitude = 2500.0;
    approach_entry_offset_deg = 30.0;
    ASSERT_TRUE(command("fly ilslanding KILS 25"));
    EXPECT_FALSE(console_has("Approach entry settings were 0"));
    EXPECT_DOUBLE_EQ(ils_entry_distance, 8.0);
    EXPECT_NEAR(app->targetaltitude, (40.0 + 2500.0) * FEET, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Departure procedure

TEST_F(ManoeuvreSetup, DepartureFixesOnTheRunwayAxisOrTheHeading)
{
    const struct {
        const char* what;
        double lat, lon, heading_mag;
        double ref_lat, ref_lon, course_true;
    } cases[] = {
        {"on the threshold of 07: the runway's axis", THR07_LAT + 0.001, THR07_LON, 200.0, THR07_LAT, THR07_LON, 70.0},
        {"in a field: the present heading made true", 37.05, -122.10, 100.0, 37.05, -122.10, 114.0},
    };
    for (const auto& c : cases) {
        app->latitude = c.lat * RAD;
        app->longitude = c.lon * RAD;
        app->heading = c.heading_mag;
        inittargets();
        tracking_off();
        console_reset();
        ASSERT_TRUE(command("takeoff")) << c.what;
        EXPECT_TRUE(console_has("Switching to true heading display for departure, Sir.")) << c.what;
        EXPECT_EQ(trackingmode, TRACK_TAKEOFF);
        const double ahead_km[] = {2.0, 3.0, 5.0, 7.0};
        for (int n = 1; n <= 4; ++n) {
            const Fix f = temp_fix(n);
            ASSERT_TRUE(f.found);
            EXPECT_NEAR(km_between(c.ref_lat, c.ref_lon, f.lat, f.lon), ahead_km[n - 1], 0.01) << c.what << n;
            EXPECT_NEAR(bearing_between(c.ref_lat, c.ref_lon, f.lat, f.lon), c.course_true, 0.1) << c.what << n;
        }
        EXPECT_STREQ(app->targets[app->selectedtarget].ident, "_1");
        EXPECT_STREQ(oldtargetstr5, "_4");
    }
}

TEST_F(ManoeuvreSetup, TakeoffAltitudeGivenOrAboveTheGround)
{
    app->groundaltitude = 100.0;
    const struct {
        const char* line;
        bool feet;
        double expected;
    } cases[] = {
        {"takeoff 4000", true, 4000.0},
        {"run takeoff 2500", false, 2500.0},
        {"t/o", true, 100.0 / FEET + 3280.84},
        {"run t/o", false, 1100.0},
    };
    for (const auto& c : cases) {
        show_ft = c.feet;
        tracking_off();
        ASSERT_TRUE(command(c.line)) << c.line;
        EXPECT_NEAR(takeoff_alt, c.expected, 0.01) << c.line;
    }
    show_ft = true;
}

// ---------------------------------------------------------------------------------------------
// Steps run by the control cycle on fixed readings

// The aircraft put on fix `n` (the waypoint check measures the distance at the next cycle).
void put_on_fix(int n)
{
    const Fix f = temp_fix(n);
    ASSERT_TRUE(f.found);
    app->latitude = f.lat * RAD;
    app->longitude = f.lon * RAD;
}

TEST_F(ManoeuvreSetup, TaxiStepsSpeedsAndLineUp)
{
    run_seconds(1.5);  // past the cycle's start-up delay
    Autopilot& a = *app;
    a.onground = 1;
    ASSERT_TRUE(command("taxi hp KTST 07"));
    EXPECT_TRUE(console_has("Taxi procedure started."));
    // Fix 5 300 m abeam the threshold, fix 1 200 m down the runway.
    const Fix f5 = temp_fix(5), f1 = temp_fix(1);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f5.lat, f5.lon), 0.3, 0.001);
    EXPECT_NEAR(bearing_between(THR07_LAT, THR07_LON, f5.lat, f5.lon), 160.0, 0.2);
    EXPECT_NEAR(km_between(THR07_LAT, THR07_LON, f1.lat, f1.lon), 0.2, 0.001);
    const struct {
        int fix_reached;  // 0: none yet
        const char* selected;
        double speed_kt;
        int step;
    } steps[] = {
        {0, "_5", 20, 1}, {5, "_4", 10, 2}, {4, "_3", 5, 3}, {3, "_2", 5, 4}, {2, "_1", 5, 5}, {1, "_1", 0, 6},
    };
    for (const auto& s : steps) {
        if (s.fix_reached) put_on_fix(s.fix_reached);
        run_cycles(2);
        EXPECT_EQ(trackingstep, s.step) << s.selected;
        EXPECT_STREQ(a.targets[a.selectedtarget].ident, s.selected) << s.step;
        EXPECT_NEAR(a.targetspeed, s.speed_kt * KNOTS, 0.01) << s.step;
    }
    EXPECT_EQ(a.brakeshold, 1);
    run_seconds(4.0);
    EXPECT_EQ(trackingmode, TRACK_TAXI);  // still standing on the brakes
    run_seconds(1.5);
    EXPECT_EQ(trackingmode, 0);
    EXPECT_EQ(a.brakeshold, 0);
    EXPECT_EQ(a.apamode, 1);
    // Lined up on the runway heading, held in the operator's (magnetic) convention.
    EXPECT_FALSE(use_trueheadings);
    EXPECT_NEAR(a.targetheading, 70.0 - a.magvar, 1e-6);
}

TEST_F(ManoeuvreSetup, TouchAndGoRollsByTheRunwayLengthBeforeGoingAround)
{
    const struct {
        double length_m, roll_s;
    } cases[] = {{1400.0, 2.0}, {2000.0, 5.0}, {2600.0, 10.0}};
    run_seconds(1.5);
    for (const auto& c : cases) {
        tracking_off();
        rw[0].length = c.length_m;
        ASSERT_TRUE(command("fly tg KTST 07"));
        Autopilot& a = *app;
        // On the runway after the touchdown: flying to fix 8, descending phase.
        trackingtarget = ltrackingtarget = 8;
        modego = false;
        modetouch = true;
        beforetouchandgospeed = 50.0;
        a.onground = 1;
        a.altitude = ELEV_FT * FEET;
        put_on_fix(7);
        run_cycles(1);
        const double touchdown = simtime;
        double went = -1;
        for (int i = 0; i < 150 && went < 0; ++i) {
            run_cycles(1);
            if (modego) went = simtime - touchdown;
        }
        EXPECT_NEAR(went, c.roll_s, 0.15) << c.length_m;
        EXPECT_DOUBLE_EQ(a.targetspeed, 50.0) << c.length_m;  // the circuit speed again
        EXPECT_NEAR(a.targetaltitude, approach_alt, 1e-9) << c.length_m;
        a.onground = 0;
    }
}

// The last slope of a landing on fixes aims 50 m past the threshold, over at least 100 m, and asks
// for no more than 15 m/s of sink however high the aircraft is over the threshold.
TEST_F(ManoeuvreSetup, LandingSlopeOnTheFixesIsBounded)
{
    const struct {
        double before_threshold_m, above_m, groundspeed_mps, climb_mps;
    } cases[] = {
        {2000.0, 150.0, 70.0, -150.0 / 2050.0 * 70.0},  // the slope itself
        {30.0, 35.0, 25.0, -35.0 / 100.0 * 25.0},       // 80 m to the aim counts as 100
        {0.0, 200.0, 80.0, -15.0},                      // 200 m over the threshold
    };
    run_seconds(1.5);
    Autopilot& a = *app;
    for (const auto& c : cases) {
        tracking_off();
        ASSERT_TRUE(command("fly al KTST 07"));
        trackingtarget = ltrackingtarget = 3;  // on the final leg
        a.latitude = (a.finallat - c.before_threshold_m / 111195.0) * RAD;
        a.longitude = a.finallon * RAD;
        a.altitude = a.finalelev * FEET + c.above_m;
        a.groundspeed = c.groundspeed_mps;
        run_cycles(1);
        EXPECT_NEAR(a.targetclimb, c.climb_mps, 0.05) << c.before_threshold_m << " m before, " << c.above_m << " m up";
    }
}

TEST_F(ManoeuvreSetup, FinalsHandsTheAircraftOverAfterFixThree)
{
    run_seconds(1.5);
    Autopilot& a = *app;
    a.onground = 0;
    ASSERT_TRUE(command("fly finals KTST 07"));
    EXPECT_EQ(trackingmode, TRACK_FINALS);
    EXPECT_EQ(trackingtargets, 9);
    set_button(BTN_NAV, true);
    dlg_marks[BTN_NAV] = true;  // its check mark, which the hand-over clicks
    // Fix by fix: the waypoint check moves on within 1000 m, the sequencing reacts to the advance.
    put_on_fix(1);
    run_cycles(2);
    EXPECT_EQ(trackingtarget, 2);
    EXPECT_NEAR(a.targetspeed, approach_entry_speed * KNOTS, 1e-9);  // slowed on the advance 1 -> 2
    put_on_fix(2);
    run_cycles(2);
    EXPECT_EQ(trackingtarget, 3);
    put_on_fix(3);
    console_reset();
    run_cycles(2);
    EXPECT_EQ(trackingmode, 0);
    EXPECT_TRUE(console_has("Autopilot disabled."));
    EXPECT_TRUE(console_has("The aircraft is now in your command, Sir."));
    EXPECT_STREQ(a.targets[a.selectedtarget].ident, "KTST 07");  // the runway selected for the pilot
    EXPECT_FALSE(dlg_buttons[BTN_NAV].engaged);                   // the panel's modes clicked off
    EXPECT_FALSE(use_trueheadings);
}

}  // namespace
