// The vertical channel's set-point towards an ILS runway (waypoint mode 5): the glide path with the
// glideslope needle far out, the straight slope to the touchdown zone inside 6000 m, and the
// fixed sink rates over the last 25 and 15 m.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "../support/cycle_fixture.h"
#include "flightcontrol/steps.h"
#include "navdata/target_index.h"

namespace {

// 50 ft over the threshold on a 3 degree path: the path meets the runway this far past it.
const double TOUCHDOWN_ZONE_M = 50.0 * 0.3048 / std::tan(3.0 * M_PI / 180.0);

struct SlopeCase {
    const char* what;
    double glideslope_deg;  // of the runway entry; 0 when the data has none
    double above_m;         // altitude above targetaltitude
    double distance_m;      // to the runway position (the threshold)
    double distance_rate;   // m/s, negative closing
    double gsi;
    double expected_climb;  // m/s
};

const double GS = 70.0;  // ground speed, m/s
const SlopeCase cases[] = {
    {"far out: slope to the touchdown zone and the needle", 3.0, 400.0, 8000.0, -70.0, 0.1,
     -400.0 / (8000.0 + TOUCHDOWN_ZONE_M) * GS - 10.0 * 0.1},
    {"inside 6000 m: the straight slope alone, to the touchdown zone", 3.0, 300.0, 5000.0, -70.0, 0.1,
     -300.0 / (5000.0 + TOUCHDOWN_ZONE_M) * GS},
    {"moving away: the slope alone", 3.0, 400.0, 8000.0, 5.0, 0.2, -400.0 / (8000.0 + TOUCHDOWN_ZONE_M) * GS},
    {"no slope angle in the data: 50 m past the threshold", 0.0, 300.0, 5000.0, -70.0, 0.0,
     -300.0 / 5050.0 * GS},
    {"below 25 m", 3.0, 20.0, 300.0, -70.0, 0.0, -3.0},
    {"below 15 m", 3.0, 10.0, 100.0, -70.0, 0.0, -1.5},
};

class GlidePath : public CycleFixture {};

TEST_F(GlidePath, SetPointTowardsAnIlsRunway)
{
    for (const SlopeCase& c : cases) {
        SCOPED_TRACE(c.what);
        Autopilot& a = *app;
        TARGET_INDEX& t = a.targets[1];
        t = TARGET_INDEX{};
        std::strcpy(t.ident, "KSFO 28R");
        t.type = 14;
        t.glideslope = c.glideslope_deg;
        a.targetcount = 2;
        a.selectedtarget = 1;
        trackingmode = 0;
        a.ignoregs = 0;
        a.apvon = 1;
        a.apvmode = 5;
        a.targetaltitude = 4.0;
        a.altitude = a.targetaltitude + c.above_m;
        a.targetdistance = c.distance_m;
        a.targetdistancerate = c.distance_rate;
        a.groundspeed = GS;
        a.gsi = c.gsi;
        process_vertical_autopilot();
        EXPECT_NEAR(a.targetclimb, c.expected_climb, 1e-9);
    }
}

}  // namespace
