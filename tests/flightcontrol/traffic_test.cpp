// Following AI traffic on the built-in simulator: the simulator's traffic circles the airports
// near the aircraft and reaches the target index through the one-second refresh. A selected AI
// aircraft is flown towards at its altitude; when it leaves the request area the lock is lost
// and the heading held; when it comes back it is selected again and NAV is on.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../support/flight_fixture.h"
#include "commands/interpreter.h"
#include "core/panel_state.h"
#include "flightcontrol/tracking.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "sim/simulator.h"
#include "simlink/connection.h"
#include "simlink/sim_start.h"

namespace {

namespace sim = skyvane::sim;

constexpr double KSFO_LAT = 37.6188, KSFO_LON = -122.3754;
// Issue figure: the traffic's altitude within 150 ft once 2 min have passed, judged while the
// traffic flies level (the circuit's downwind and crosswind legs).
constexpr double FOLLOW_FT = 150.0;
// While the traffic climbs or descends (up to 1000 ft/min on its circuit) the altitude capture
// follows it with a lag: it asks 2 m/s of climb per 100 m of difference, a 50 s time constant,
// so 650 ft/min of climb leave some 540 ft behind. That figure is bounded, not the 150 ft.
constexpr double FOLLOW_CLIMBING_FT = 700.0;
constexpr double LEVEL_FPS = 0.5;       // the traffic counts as level below this vertical speed
constexpr double LEVEL_FOR_S = 60.0;    // ... after being level this long

class Traffic : public FlightFixture {
protected:
    void SetUp() override
    {
        FlightFixture::SetUp();
        use_demo_region(KSFO_LAT, KSFO_LON);
    }
    // The nearest AI aircraft (type 1) of the index, or 0. The simulator reports the user's own
    // aircraft among the aircraft, as object 1; it is no traffic to follow.
    static int nearest_ai_aircraft()
    {
        Autopilot& a = *app;
        int best = 0;
        double best_d = 1e12;
        for (int i = tv_index_begin; i < a.targetcount; ++i) {
            if (a.targets[i].type != 1 || a.targets[i].objectid == sim::Simulator::kUserObjectId) continue;
            const double d = CalcDistanceToTarget(i);
            if (d < best_d) best_d = d, best = i;
        }
        return best;
    }
};

TEST_F(Traffic, FollowsAnAiAircraftLosesItAndFindsItAgain)
{
    FlightStart s;
    s.aircraft = "c172";
    s.lat_deg = KSFO_LAT + 0.05;
    s.lon_deg = KSFO_LON;
    s.alt_ft = 1500;
    s.kias = 90;
    s.heading_deg = 180;
    start(s);
    sim::Simulator* simulator = sc::builtin_simulator();
    ASSERT_NE(simulator, nullptr);
    simulator->set_traffic_enabled(true);
    engage_all();
    Autopilot& a = *app;
    fly(5.0);  // the traffic appears with the next refreshes
    const int ai = nearest_ai_aircraft();
    ASSERT_GT(ai, 0) << "no AI aircraft in the target index";
    const std::uint32_t id = a.targets[ai].objectid;
    SubmitCommand("sel %s", a.targets[ai].ident);
    command("nav");
    ASSERT_EQ(a.targets[a.selectedtarget].objectid, id);

    // Follow for 2 min, then judge for 4 min.
    fly(120.0);
    double worst_level = 0, worst = 0, level_s = 0;
    int judged = 0;
    fly(240.0, [&] {
        const std::optional<sim::TrafficObject> o = simulator->object(id);
        ASSERT_TRUE(o.has_value());
        level_s = std::fabs(o->vertical_speed_fps) < LEVEL_FPS ? level_s + 0.1 : 0.0;
        const double err = std::fabs(ft(a.altitude) - o->alt_ft);
        worst = std::max(worst, err);
        if (level_s >= LEVEL_FOR_S) {
            worst_level = std::max(worst_level, err);
            ++judged;
        }
        EXPECT_EQ(a.targets[a.selectedtarget].objectid, id);
    });
    std::printf("c172 following AI %s: altitude within %.0f ft while it flies level (%d cycles judged), "
                "%.0f ft at worst\n",
                a.targets[a.selectedtarget].ident, worst_level, judged, worst);
    EXPECT_GT(judged, 0);
    EXPECT_LE(worst_level, FOLLOW_FT);
    EXPECT_LE(worst, FOLLOW_CLIMBING_FT);
    EXPECT_EQ(a.apamode, 2);

    // Out of the 200 km request area: the lock is lost, the heading held.
    sim::InitPosition away;
    away.lat_deg = KSFO_LAT + 2.5;
    away.lon_deg = KSFO_LON;
    away.alt_ft = 3000;
    away.heading_deg = 0;
    ASSERT_TRUE(simulator->set_object_initial_position(id, away));
    fly(3.0);
    EXPECT_TRUE(tgtlocklost);
    EXPECT_EQ(a.apaon, 1);
    EXPECT_EQ(a.apamode, 1);
    EXPECT_TRUE(dlg_buttons[BTN_HDG].engaged);
    EXPECT_FALSE(dlg_buttons[BTN_NAV].engaged);
    const double held = a.targetheading;
    fly(20.0);
    EXPECT_LT(std::fabs(headingdiff(a.heading, held)), 5.0);

    // Back near the field: selected again under its new index, NAV on.
    sim::InitPosition back;
    back.lat_deg = KSFO_LAT;
    back.lon_deg = KSFO_LON + 0.03;
    back.alt_ft = 1500;
    back.heading_deg = 90;
    ASSERT_TRUE(simulator->set_object_initial_position(id, back));
    fly(3.0);
    EXPECT_FALSE(tgtlocklost);
    ASSERT_GT(a.selectedtarget, 0);
    EXPECT_EQ(a.targets[a.selectedtarget].objectid, id);
    EXPECT_EQ(a.apamode, 2);
    EXPECT_TRUE(dlg_buttons[BTN_NAV].engaged);
    EXPECT_FALSE(dlg_buttons[BTN_HDG].engaged);
}

}  // namespace
