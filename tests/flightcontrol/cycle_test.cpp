/*
 * Steps the per-cycle control code through CycleFixture, where one cycle is 100 ms of clock. An
 * observer records the name of each processing step, and each gated cycle starts with the
 * bookkeeping step, so counting that name counts the cycles that passed the gate. The gate needs a
 * connection, the panel up, a running simulation and more than one second since the last start.
 * The tests then check, in turn, module start-up at three seconds, per-second rates, the
 * time-acceleration reset, the periodic debug block, take-off and touchdown records and breadcrumb
 * sampling.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../support/cycle_fixture.h"

namespace {

// record_step is a free function, so it writes into this file-level vector; SetUp empties it
// before each test.
std::vector<std::string> steps_seen;
void record_step(const char* name) { steps_seen.emplace_back(name); }

class Cycle : public CycleFixture {
protected:
    void SetUp() override
    {
        CycleFixture::SetUp();
        steps_seen.clear();
        cycle_step_observer = record_step;
    }
    // Cycles in which the processing steps ran (each begins with the bookkeeping step).
    static int cycles_run()
    {
        int n = 0;
        for (const auto& s : steps_seen) n += s == "process_basicstuff";
        return n;
    }
};

TEST_F(Cycle, StepsRunInTheirFixedOrder)
{
    // The 1.5 s opens the gate, and clearing afterwards leaves exactly one cycle's steps to
    // compare.
    run_seconds(1.5);
    steps_seen.clear();
    run_cycles(1);
    const std::vector<std::string> expected = {
        "process_basicstuff",         "process_recording",          "process_waypointcheck",
        "process_flightparams",       "process_debug",              "process_tracking",
        "process_flightplan",         "process_vertical_autopilot", "process_horizontal_autopilot",
        "process_compoundfunctions",  "process_speed",
    };
    EXPECT_EQ(steps_seen, expected);
}

TEST_F(Cycle, GateWaitsOneSecondAfterEveryStart)
{
    run_cycles(10);  // exactly 1000 ms: the gate needs more than that
    EXPECT_EQ(cycles_run(), 0);
    // While the gate is closed, datavalid stays 0 and the steps run in no cycle at all.
    EXPECT_EQ(app->datavalid, 0);
    run_cycles(1);
    EXPECT_EQ(cycles_run(), 1);

    // The simulation stops: nothing runs, and the clock of the last stop follows along.
    simrunning = false;
    steps_seen.clear();
    run_seconds(5);
    EXPECT_EQ(cycles_run(), 0);
    // The stop time follows the clock the whole time the simulation is stopped, so the one-second
    // wait counts from the restart.
    EXPECT_EQ(tickcount_laststop, platform::clock_tickcount_ms());

    // It starts again: another second without control.
    simrunning = true;
    run_cycles(10);
    EXPECT_EQ(cycles_run(), 0);
    // The 10 cycles above reach exactly 1000 ms and all stay closed. Each of these next 5 is past
    // one second, so all 5 run.
    run_cycles(5);
    EXPECT_EQ(cycles_run(), 5);
}

TEST_F(Cycle, GateStaysClosedWithoutConnectionOrPanel)
{
    hSimConnect = nullptr;
    run_seconds(3);
    EXPECT_EQ(cycles_run(), 0);

    // The connection is back, so the panel flag alone keeps the gate closed.
    hSimConnect = fake_connection();
    ap_panel_up = false;
    run_seconds(3);
    EXPECT_EQ(cycles_run(), 0);

    ap_panel_up = true;
    // No new one-second wait applies, because the simulation kept running through the six seconds
    // above.
    run_cycles(2);
    EXPECT_EQ(cycles_run(), 2);
}

TEST_F(Cycle, PreviousTrackingTargetFollowsEvenWithTheGateClosed)
{
    hSimConnect = nullptr;
    trackingtarget = 4;
    run_cycles(1);
    // The previous tracking target is copied before the gate is checked.
    EXPECT_EQ(ltrackingtarget, 4);
}

TEST_F(Cycle, ModuleInitialisesThreeSecondsAfterStartWithPresentSetPoints)
{
    app->heading = 123.0;
    app->altitude = 1500.0;
    app->ias = 60.0;
    app->climbrate = 2.5;
    run_seconds(3.0);
    // At exactly 3.0 s the module is not initialised yet; one more 100 ms cycle makes it so.
    EXPECT_FALSE(initmodule);
    run_cycles(1);
    ASSERT_TRUE(initmodule);
    EXPECT_DOUBLE_EQ(app->targetheading, 123.0);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 1500.0);
    EXPECT_DOUBLE_EQ(app->targetspeed, 60.0);
    EXPECT_DOUBLE_EQ(app->targetclimb, 2.5);
    // Besides the set-points, the record's g maximum starts at 1 g.
    EXPECT_DOUBLE_EQ(flight.gmax, 1.0);
}

TEST_F(Cycle, RatesPerSecondAndNoBlowUpWithoutATimeStep)
{
    run_seconds(1.5);
    app->heading = 10.0;
    app->ias = 50.0;
    run_cycles(1);
    app->heading = 13.0;  // 3 deg in 0.1 s
    app->ias = 50.5;
    run_cycles(1);
    // 3 deg over the 0.1 s tick gives 30 deg/s, and 0.5 m/s gives 5 m/s per second.
    EXPECT_NEAR(app->headingrate, 30.0, 1e-9);
    EXPECT_NEAR(app->iasrate, 5.0, 1e-9);

    // A second cycle on the same tick: no time step, the rates stay as they were.
    app->heading = 20.0;
    // PreStep on the same tick has no time step to divide by, so the rates are left as they were
    // and stay finite.
    PreStep();
    EXPECT_NEAR(app->headingrate, 30.0, 1e-9);
    EXPECT_TRUE(std::isfinite(app->iasrate));
    // The next tick measures across both cycles.
    run_cycles(1);
    // From the last timed reading of 13 deg to 20 deg over one 0.1 s tick: 70 deg/s.
    EXPECT_NEAR(app->headingrate, 70.0, 1e-9);
}

TEST_F(Cycle, TimeAccelerationChangeResetsBankIntegralBeforeTheLawsRun)
{
    run_seconds(1.5);
    bank_proportional = 7.0;
    app->bankerror = 12.0;
    timeacc = 4.0;
    double bankerror_seen_by_channels = -1.0;
    // The observer is a captureless lambda, so it reaches the local through a static pointer.
    static double* seen = nullptr;
    seen = &bankerror_seen_by_channels;
    cycle_step_observer = [](const char* name) {
        if (std::string(name) == "process_vertical_autopilot") *seen = app->bankerror;
    };
    run_cycles(1);
    // The change from 1 to 4 zeroes the bank integral before the vertical step runs. It also
    // copies bank_proportional into set 3 and stores the new rate.
    EXPECT_EQ(bankerror_seen_by_channels, 0.0);
    EXPECT_DOUBLE_EQ(adj.set[3].p, 7.0);
    EXPECT_DOUBLE_EQ(ltimeacc, 4.0);
    EXPECT_NE(session_log().find("Time acc has changed from 1.000000 to 4.000000"), std::string::npos);

    // No change: the integral is left alone.
    app->bankerror = 3.0;
    run_cycles(1);
    EXPECT_DOUBLE_EQ(app->bankerror, 3.0);
}

TEST_F(Cycle, DebugBlockEvery600Cycles)
{
    run_cycles(10);  // gate still closed: these do not count
    app->altitude = 304.8;
    app->ias = 51.4444;
    app->climbrate = 5.08;
    app->heading = 270.0;
    // The block is not written during the first 600 gated cycles; it comes on the next one, and
    // again 601 cycles later.
    run_cycles(600);
    EXPECT_EQ(count_of(session_log(), "Copilot reports flight status:"), 0);
    run_cycles(1);
    const std::string log = session_log();
    EXPECT_EQ(count_of(log, "Copilot reports flight status:"), 1);
    // 304.8 m is 1000 ft, and 51.4444 m/s is 100 kt.
    EXPECT_NE(log.find("                       Altitude    :    304.80 [m]     1000.00 [ft]"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("                       IAS         :     51.44 [m/s]    100.00 [kts]"),
              std::string::npos);
    EXPECT_NE(log.find("                       Heading     :    270.00 [deg]"), std::string::npos);
    run_cycles(601);
    EXPECT_EQ(count_of(session_log(), "Copilot reports flight status:"), 2);
}

// Take-off and touchdown recording, flown as a sequence of on-ground changes.
class GroundChanges : public Cycle {
protected:
    void SetUp() override
    {
        Cycle::SetUp();
        app->onground = 1;
        app->gforce = 1.0;
        // Standing on the ground at 1 g before the first 20 s end keeps the start from counting as
        // a take-off.
        run_seconds(25);  // module initialised, standing on the ground, past the first 20 s
        ASSERT_TRUE(initmodule);
    }
    void take_off() { app->onground = 0; run_cycles(1); }
    void touch_down(double ias_mps)
    {
        app->ias = ias_mps;
        app->onground = 1;
        run_cycles(1);
    }
};

TEST_F(GroundChanges, TouchdownInTheFirstMinuteIsNotRecorded)
{
    take_off();
    EXPECT_GT(flight.takeoffsimtime, 0.0);
    run_seconds(25);  // touchdown at 50 s
    touch_down(60.0);
    // The take-off was at 25.1 s, so a touchdown at 50 s falls inside the first minute and is
    // dropped.
    EXPECT_EQ(flight.landingsimtime, 0.0);
    EXPECT_EQ(count_of(session_log(), "CMD: display landingeval"), 0);
}

TEST_F(GroundChanges, TouchdownsAreRecordedTwentySecondsApart)
{
    take_off();
    const double takeoff = flight.takeoffsimtime;
    // 25 s of set-up plus the one 0.1 s cycle of take_off.
    EXPECT_NEAR(takeoff, 25.1, 1e-9);
    run_seconds(70);
    app->heading = 284.0;
    app->gearposition = 1;
    app->flapsindex = 3;
    app->windspeed = 12.0;
    app->winddirection = 270.0;
    touch_down(30.8666);  // 60 kt
    EXPECT_NEAR(flight.landingias, 60.0, 0.01);
    EXPECT_EQ(flight.landingheading, 284.0);
    EXPECT_EQ(flight.landinggear, 1);
    EXPECT_EQ(flight.landingflaps, 3);
    EXPECT_EQ(flight.landingwindspeed, 12.0);
    const double first_touchdown = flight.landingsimtime;
    EXPECT_GT(first_touchdown, 60.0);
    // The ground-change time is stamped with the touchdown time, and the next changes are measured
    // against it.
    EXPECT_EQ(app->lastgroundchange, first_touchdown);
    EXPECT_EQ(count_of(session_log(), "CMD: display landingeval"), 1);

    // A bounce 10 s later is not another landing, and not a take-off either.
    run_seconds(5);
    take_off();
    run_seconds(5);
    // This touchdown comes 10 s after the recorded one, and the lift-off 5 s after it, both within
    // 20 s, so nothing is replaced.
    touch_down(25.0);
    EXPECT_EQ(flight.landingsimtime, first_touchdown);
    EXPECT_EQ(flight.takeoffsimtime, takeoff);

    // A touch-and-go 30 s later is: the second touchdown replaces the first; the first take-off
    // of the record stays.
    run_seconds(5);
    take_off();
    run_seconds(25);
    // 35 s after the recorded touchdown, so this touchdown is recorded.
    touch_down(28.0);
    EXPECT_GT(flight.landingsimtime, first_touchdown + 20.0);
    EXPECT_EQ(flight.takeoffsimtime, takeoff);
    EXPECT_EQ(count_of(session_log(), "CMD: display landingeval"), 2);
}

TEST_F(GroundChanges, ExtremesAreKept)
{
    take_off();
    app->altitude = 1000.0 * FEET;
    app->bank = 25.0;
    app->pitch = -4.0;
    app->climbrate = -5.08;  // -1000 ft/min
    app->gforce = 1.8;
    run_cycles(1);
    app->altitude = 500.0 * FEET;
    app->bank = -30.0;
    app->gforce = 0.6;
    run_cycles(1);
    EXPECT_NEAR(flight.altitudemax, 1000.0, 1e-9);
    EXPECT_EQ(flight.bankmax, 25.0);
    EXPECT_EQ(flight.bankmin, -30.0);
    EXPECT_EQ(flight.pitchmin, -4.0);
    // The minimum climb is kept in ft/min, so -5.08 m/s is about -1000.
    EXPECT_NEAR(flight.climbmin, -1000.0, 0.01);
    EXPECT_EQ(flight.gmax, 1.8);
    EXPECT_EQ(flight.gmin, 0.6);
}

TEST_F(Cycle, BreadcrumbsLowEveryIntervalHigherLessOftenNeverAbove)
{
    // Starting the module empties the track.
    run_seconds(4);  // initialised: the track starts empty
    ASSERT_EQ(track_index, 0);
    app->velbodyz = 60.0;
    app->altitudeagl = 1000.0;
    // At 1000 m above ground, a crumb is stored each time more than 10 whole seconds have passed,
    // so 120 s gives 9 or 10.
    run_seconds(120);  // a sample whenever more than 10 whole seconds have passed
    const int low = track_index;
    EXPECT_GE(low, 9);
    EXPECT_LE(low, 10);
    app->altitudeagl = 5000.0;
    run_seconds(120);
    EXPECT_LE(track_index - low, 2);
    app->altitudeagl = 8000.0;
    const int high = track_index;
    run_seconds(300);
    EXPECT_EQ(track_index, high);
    // The flag forces one crumb even at 8000 m and is cleared once used.
    track_mustupdate = true;
    run_cycles(1);
    EXPECT_EQ(track_index, high + 1);
    EXPECT_FALSE(track_mustupdate);
}

}  // namespace
