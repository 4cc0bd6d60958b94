// Waypoint sequencing and flying towards targets, on small hand-made target lists.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../support/cycle_fixture.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"
#include "flightcontrol/tracking.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

class Navigation : public CycleFixture {
protected:
    void SetUp() override
    {
        CycleFixture::SetUp();
        Autopilot& a = *app;
        a.latitude = 37.0 * RAD;
        a.longitude = -122.0 * RAD;
        a.targetcount = 1;
        use_trueheadings = true;
        playnotificationsounds = false;
        trackingmode = 0;
    }
    // Appends a target `north_m`/`east_m` from the aircraft; returns its index.
    int add(int type, double north_m, double east_m, const char* ident = "T")
    {
        Autopilot& a = *app;
        TARGET_INDEX& t = a.targets[a.targetcount];
        t = TARGET_INDEX{};
        t.type = type;
        std::snprintf(t.ident, sizeof t.ident, "%s", ident);
        t.lat = a.latitude + north_m / RADIUS_EARTH;
        t.lon = a.longitude + east_m / (RADIUS_EARTH * std::cos(a.latitude));
        return a.targetcount++;
    }
};

TEST_F(Navigation, BearingAndWindCorrection)
{
    Autopilot& a = *app;
    a.selectedtarget = add(12, 10000, 0);
    process_waypointcheck();
    EXPECT_NEAR(a.targetbearing, 0.0, 0.01);  // due north
    EXPECT_NEAR(a.targetdistance, 10000.0, 5.0);

    // A 20 kt wind from 90 deg right of the track at 120 kt true: 2.5 deg into the wind.
    use_trueheadings = false;
    a.magvar = 0.0;
    a.truespeed = 120.0 * KNOTS;
    a.windspeed = 20.0;
    a.winddirection = 90.0;
    process_waypointcheck();
    EXPECT_NEAR(a.windcorrection, 2.5, 1e-9);
    EXPECT_NEAR(a.targetbearing, 2.5, 0.01);
    // The wind from the left corrects the other way; with the wind behind, not at all.
    a.winddirection = 270.0;
    process_waypointcheck();
    EXPECT_NEAR(a.windcorrection, -2.5, 1e-9);
    a.winddirection = 180.0;
    process_waypointcheck();
    EXPECT_EQ(a.windcorrection, 0.0);
    // Near zero airspeed the correction is bounded.
    a.truespeed = 0.5;
    a.winddirection = 90.0;
    process_waypointcheck();
    EXPECT_EQ(a.windcorrection, 30.0);
}

TEST_F(Navigation, ReachedOnlyWithAFollowingTarget)
{
    Autopilot& a = *app;
    const int first = add(12, 800, 0, "FIRST");
    const int second = add(12, 5000, 0, "SECOND");
    a.selectedtarget = first;
    process_waypointcheck();
    EXPECT_EQ(a.selectedtarget, first);  // 800 m away, but nothing follows: homes on it
    a.nexttarget = second;
    process_waypointcheck();
    EXPECT_EQ(a.selectedtarget, second);
    EXPECT_EQ(a.nexttarget, 0);
    EXPECT_STREQ(oldtargetstr, "SECOND");

    // On the ground only within 30 m.
    const int near = add(12, 40, 0, "NEAR");
    a.selectedtarget = near;
    a.nexttarget = second;
    a.onground = 1;
    process_waypointcheck();
    EXPECT_EQ(a.selectedtarget, near);
}

// The rate of the distance drives the vectored landing's capture (growing: over the target).
// Changing the selection must not read the jump from one target's distance to the other's as a
// rate, or a vectored landing begun 1.6 km out hovers down where it is.
TEST_F(Navigation, ANewSelectionDoesNotReadTheDistanceJumpAsARate)
{
    Autopilot& a = *app;
    const int near = add(12, 200, 0, "NEAR");
    const int far = add(12, 1600, 0, "FAR");
    // The hand-made list stands: no rebuild, no module start-up in the bookkeeping step.
    a.targetsbuilt = 1;
    a.indexlatitude = a.latitude;
    a.indexlongitude = a.longitude;
    initmodule = true;
    a.selectedtarget = near;
    process_waypointcheck();
    simtime = 0.1;
    process_basicstuff();  // the rate of this target's (still) distance
    a.selectedtarget = far;
    process_waypointcheck();
    EXPECT_EQ(a.targetdistancerate, 0.0);
    simtime = 0.2;
    process_basicstuff();
    EXPECT_NEAR(a.targetdistancerate, 0.0, 1e-9);  // not +14000 m/s
    // Once the selection stands, the rate is measured again.
    a.latitude += 10.0 / RADIUS_EARTH;  // 10 m nearer in one cycle
    process_waypointcheck();
    simtime = 0.3;
    process_basicstuff();
    EXPECT_NEAR(a.targetdistancerate, -100.0, 1.0);
}

TEST_F(Navigation, ManoeuvreFixesFollowInTurnAndWrap)
{
    Autopilot& a = *app;
    int fixes[9] = {};
    for (int n = 1; n <= 8; ++n) {
        char ident[8];
        std::snprintf(ident, sizeof ident, "_%d", n);
        fixes[n] = add(4, 250.0 * n, 0, ident);
    }
    trackingmode = 3;
    trackingtargets = 8;
    trackingtarget = 4;
    a.selectedtarget = fixes[4];  // 1000 m away: not reached within the 300 m of fixes 4 to 8
    a.nexttarget = fixes[5];
    process_waypointcheck();
    EXPECT_EQ(a.selectedtarget, fixes[4]);
    a.selectedtarget = fixes[1];  // 250 m: reached
    trackingtarget = 7;
    process_waypointcheck();
    EXPECT_EQ(trackingtarget, 8);
    EXPECT_EQ(a.selectedtarget, fixes[8]);
    EXPECT_EQ(a.nexttarget, fixes[1]);  // the queue wraps to the first fix
    EXPECT_EQ(a.nexttarget3, fixes[3]);
}

// The heading the attitude channel asks for, read back from the bank it commands
// (one degree of bank per degree of heading error, within maxbank).
double asked_turn() { return app->targetbank; }

TEST_F(Navigation, IlsSteeringOnTheLocaliser)
{
    Autopilot& a = *app;
    const int ils = add(14, 1000, 0, "KXXX 36");
    a.targets[ils].rwyheading = 0.0;
    a.selectedtarget = ils;
    a.apaon = 1;
    a.apamode = 2;
    a.altitude = 300.0;
    a.targetaltitude = 0.0;
    a.heading = 0.0;
    a.bankfactor = 1.0;
    a.targetdistance = 1000.0;
    a.cdi = 1.0;  // one dot: the centre line is right
    process_compoundfunctions();
    EXPECT_NEAR(asked_turn(), 3.0, 1e-9);
    a.cdi = 2.5;  // pegged: the heading set-point
    a.targetheading = 20.0;
    process_compoundfunctions();
    EXPECT_NEAR(asked_turn(), 20.0, 1e-9);
}

// In a crosswind the localiser is flown with the whole drift angle of the wind triangle: towards
// the runway far out, along the course inside 1500 m and through the flare down to the wheels,
// where the ground steering brings the nose round to the runway.
TEST_F(Navigation, IlsSteeringCrabsIntoACrosswindDownToTheWheels)
{
    Autopilot& a = *app;
    const int ils = add(14, 1000, 0, "KXXX 36");
    a.targets[ils].rwyheading = 0.0;
    a.selectedtarget = ils;
    a.apaon = 1;
    a.apamode = 2;
    a.bankfactor = 1.0;
    a.heading = 0.0;
    a.targetbearing = 0.0;
    a.targetaltitude = 0.0;
    a.cdi = 0.0;
    a.magvar = 0.0;
    a.truespeed = 120.0 * KNOTS;
    a.windspeed = 20.0;       // kt, straight across from the left
    a.winddirection = 270.0;
    const double saved_flareheight = flareheight;
    flareheight = 4.0;
    const double drift = -std::asin(20.0 / 120.0) * DEG;  // -9.6: into the wind
    struct Row {
        const char* what;
        double distance_m, altitude_m;
        int onground;
        double asked;
    } rows[] = {
        {"far out, towards the runway", 5000, 300, 0, drift},
        {"inside 1500 m, along the course", 1000, 60, 0, drift},
        {"below 25 m, before the flare", 300, 10, 0, drift},
        {"in the flare", 100, 3, 0, drift},
        {"on the ground", 0, 0, 1, 0.0},
    };
    for (const Row& r : rows) {
        a.targetdistance = r.distance_m;
        a.altitude = r.altitude_m;
        a.onground = r.onground;
        a.targets[ils].lat = a.latitude + r.distance_m / RADIUS_EARTH;
        process_compoundfunctions();
        EXPECT_NEAR(app->targetbank, r.asked, 0.05) << r.what;
    }
    flareheight = saved_flareheight;
    braketimer = 0.0;  // the on-ground row stopped a landing
}

// A landing stopped on the runway waits 5 s before it releases the brakes. Interrupted in that
// wait, it must not leave the next approach believing it has already closed the engines.
TEST_F(Navigation, ANewIlsApproachForgetsAnInterruptedStop)
{
    Autopilot& a = *app;
    const int ils = add(14, 500, 0, "KXXX 36");
    a.selectedtarget = ils;
    a.apaon = 1;
    a.apamode = 2;
    a.onground = 1;
    a.groundspeed = 0.0;
    completestop = true;
    simtime = 100.0;
    process_compoundfunctions();  // stopped: engines closed, release in 5 s
    EXPECT_EQ(braketimer, 105.0);
    init_ils();                   // a new approach is set up before that
    EXPECT_EQ(braketimer, 0.0);
}

TEST_F(Navigation, FixesHoldHeadingCloseInAndTrafficGivesItsAltitude)
{
    Autopilot& a = *app;
    a.apaon = 1;
    a.apamode = 2;
    a.bankfactor = 1.0;
    a.heading = 90.0;
    a.selectedtarget = add(12, 500, 0);
    a.targetbearing = 0.0;
    a.targetdistance = 500.0;  // within 1000 m: hold the present heading
    process_compoundfunctions();
    EXPECT_EQ(asked_turn(), 0.0);
    a.targetdistance = 5000.0;
    process_compoundfunctions();
    EXPECT_EQ(asked_turn(), -45.0);  // a left turn to north, at the bank limit

    const int traffic = add(1, 3000, 0);
    a.targets[traffic].alt = 6500.0;
    a.selectedtarget = traffic;
    process_compoundfunctions();
    EXPECT_NEAR(a.targetaltitude, 6500.0 * FEET, 1e-9);

    // An empty entry is no target: hold heading rather than steer for 0 N 0 E.
    a.selectedtarget = 0;
    process_compoundfunctions();
    EXPECT_EQ(asked_turn(), 0.0);
}

}  // namespace
