// The built-in simulator quitting and coming back a hundred times during one flight, at moments
// spread over straight, climbing, descending and turning flight under the autopilot: each time the
// link reconnects, registers exactly what it registered the first time, the data flow again, the
// autopilot's set-points and channels are as the operator left them, and the aircraft flies on to
// them. Nothing of the old connections stays behind.
#include <gtest/gtest.h>

#include <malloc.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "../support/flight_fixture.h"
#include "platform/simconnect/tables.h"

namespace {

constexpr int RESTARTS = 100;
// Ticks (100 ms) the simulator stays away, and seconds flown between two restarts: drawn from
// these ranges, so that the quits fall at every phase of the climbs and turns below.
constexpr int AWAY_TICKS_MIN = 1, AWAY_TICKS_MAX = 30;
constexpr double FLOWN_S_MIN = 3.0, FLOWN_S_MAX = 20.0;
// The operator sets new targets every this many restarts: a 90-degree turn and a 500 ft climb or
// descent, which a light single flies in about a minute, so that quits fall into both.
constexpr int NEW_TARGETS_EVERY = 6;
constexpr double TURN_DEG = 90.0;
constexpr double STEP_FT = 500.0;
constexpr double CLIMB_FPM = 500.0;
// What counts as turning and as climbing or descending when the simulator quits; the test is only
// worth its name if enough quits fall there.
constexpr double TURNING_BANK_DEG = 8.0;
constexpr double CLIMBING_FPM = 250.0;
constexpr int MIN_QUITS_PER_PHASE = 15;
// Ticks allowed from the simulator's return to the new connection's first data.
constexpr int RECONNECT_TICKS = 5;
// A position the data report differs from the simulator's by less than one tick of flight
// (100 kt is 5 m per tick); stale data would lag by many ticks.
constexpr double POSITION_FRESH_M = 10.0;
// Between two changes of the targets (about 70 s of flight, six quits) the light single completes
// the turn and makes more than this much of the 500 ft (it makes 350 to 430 ft: the climb's capture
// closes in exponentially, and each return starts trimmed for level flight).
constexpr double HEADING_REACHED_DEG = 3.0;
constexpr double STEP_MADE_FT = 300.0;
// Where the aircraft must be once the last targets have had time to be flown.
constexpr double FINAL_ALTITUDE_FT = 60.0;
// Heap in use may move with allocator caching and the bounded histories (the recent rows of the
// landing report), never with the number of restarts: 100 leaked connections of about 60
// registrations each would be far above this.
constexpr long HEAP_GROWTH_BYTES = 512 * 1024;

std::size_t count_of(const std::string& text, const std::string& what)
{
    std::size_t n = 0;
    for (auto p = text.find(what); p != std::string::npos; p = text.find(what, p + 1)) ++n;
    return n;
}

bool same_tables(const sc::ConnectionTables& a, const sc::ConnectionTables& b)
{
    return a.definitions == b.definitions && a.datums == b.datums && a.requests == b.requests &&
           a.events == b.events && a.groups == b.groups && a.subscriptions == b.subscriptions;
}

// What the operator has set: unchanged by any reconnection. (The climb rate is not among them: while
// an altitude is captured, the vertical channel sets it every cycle, and one cycle still runs
// between the quit and the dispatch that reports it.)
struct SetPoints {
    double targetaltitude, targetheading, targetspeed;
    int apvon, apvmode, apaon, apamode, apson, apsmode;

    static SetPoints of(const Autopilot& a)
    {
        return {a.targetaltitude, a.targetheading, a.targetspeed,
                a.apvon, a.apvmode, a.apaon, a.apamode, a.apson, a.apsmode};
    }
};

class SimulatorRestarts : public FlightFixture {
protected:
    // The simulator's own reading of the user aircraft.
    static double sim_value(const char* name, const char* unit)
    {
        auto v = sc::builtin_simulator()->get_variable(name, unit);
        EXPECT_TRUE(v.has_value()) << name;
        return v.value_or(NAN);
    }

    // The next start continues the flight where the aircraft is now (trimmed, wings level).
    static void configure_continuation()
    {
        sc::BuiltinStart b = sc::builtin_configuration();
        b.on_ground = false;
        b.latitude_deg = sim_value("PLANE LATITUDE", "degrees");
        b.longitude_deg = sim_value("PLANE LONGITUDE", "degrees");
        b.altitude_ft = sim_value("PLANE ALTITUDE", "feet");
        b.heading_deg = sim_value("PLANE HEADING DEGREES TRUE", "degrees");
        b.airspeed_kt = sim_value("AIRSPEED INDICATED", "knots");
        sc::builtin_configure(b);
    }

    std::string session_log() const
    {
        std::ifstream in(dir_ / "session_dbg.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    // Metres between the position the program holds and the simulator's.
    static double data_lag_m()
    {
        const double lat = sim_value("PLANE LATITUDE", "radians");
        const double lon = sim_value("PLANE LONGITUDE", "radians");
        const double north = (app->latitude - lat) * 6371000.0;
        const double east = (app->longitude - lon) * 6371000.0 * std::cos(lat);
        return std::hypot(north, east);
    }
};

TEST_F(SimulatorRestarts, AHundredQuitsMidFlightEachReconnectAndTheAutopilotFliesOn)
{
    FlightStart s;
    s.alt_ft = 4000.0;
    s.kias = 100.0;
    start(s);
    engage_all();
    fly(20.0);

    const sc::ConnectionTables first = sc::connection_tables(hSimConnect);
    ASSERT_GT(first.datums, 0u);
    ASSERT_GT(first.events, 0u);
    ASSERT_GT(first.subscriptions, 0u);
    const sc::BuiltinTables sim_tables = sc::builtin_tables();
    EXPECT_EQ(sim_tables.clients, 1u);
    EXPECT_EQ(sc::connections_held(), 1u);

    std::mt19937 rng(20261213);
    std::uniform_int_distribution<int> away_ticks(AWAY_TICKS_MIN, AWAY_TICKS_MAX);
    std::uniform_real_distribution<double> flown_s(FLOWN_S_MIN, FLOWN_S_MAX);

    const double base_ft = app->altitudeft;
    int quits_turning = 0, quits_climbing = 0, quits_steady = 0;
    std::size_t heap_after_first_ten = 0;
    for (int i = 0; i < RESTARTS; ++i) {
        SCOPED_TRACE("restart " + std::to_string(i + 1));
        if (i % NEW_TARGETS_EVERY == 0) {
            // The targets set six restarts ago have been flown to, quits and all: the turn
            // completed, most of the climb or descent made.
            if (i > 0) {
                EXPECT_LT(std::fabs(headingdiff(app->heading, app->targetheading)), HEADING_REACHED_DEG);
                EXPECT_LT(std::fabs(app->altitudeft - app->targetaltitude / FEET), STEP_FT - STEP_MADE_FT);
            }
            const bool up = (i / NEW_TARGETS_EVERY) % 2 == 0;
            app->targetheading = addheadings(app->targetheading, up ? TURN_DEG : -TURN_DEG);
            app->targetaltitude = (base_ft + (up ? STEP_FT : 0.0)) * FEET;
            app->targetclimb = (up ? CLIMB_FPM : -CLIMB_FPM) / FEETMIN;
        }
        fly(flown_s(rng));
        ASSERT_NE(hSimConnect, nullptr);

        // The aircraft is flying, not falling out of the sky between quits.
        EXPECT_EQ(app->onground, 0);
        EXPECT_NEAR(app->ias / KNOTS, s.kias, 25.0);
        EXPECT_LT(std::fabs(app->bank), maxbank + 10.0);

        const double vs_fpm = sim_value("VERTICAL SPEED", "feet per minute");
        const double bank_deg = sim_value("PLANE BANK DEGREES", "degrees");
        if (std::fabs(bank_deg) > TURNING_BANK_DEG) ++quits_turning;
        if (std::fabs(vs_fpm) > CLIMBING_FPM) ++quits_climbing;
        if (std::fabs(bank_deg) <= TURNING_BANK_DEG && std::fabs(vs_fpm) <= CLIMBING_FPM) ++quits_steady;

        const SetPoints before = SetPoints::of(*app);
        configure_continuation();
        sc::builtin_stop();
        const int away = away_ticks(rng);
        fly(away * 0.1);
        ASSERT_EQ(hSimConnect, nullptr);
        EXPECT_FALSE(simrunning);
        // The status is written by the next attempt to open, a tick after the quit.
        if (away > 1) {
            EXPECT_STREQ(simconnect_status, "Not connected to the built-in simulator.");
        }
        EXPECT_EQ(sc::connections_held(), 0u);
        EXPECT_EQ(sc::builtin_tables().clients, 0u);

        ASSERT_TRUE(sc::builtin_start());
        fly(RECONNECT_TICKS * 0.1);
        ASSERT_NE(hSimConnect, nullptr);
        EXPECT_TRUE(simrunning);
        EXPECT_TRUE(same_tables(sc::connection_tables(hSimConnect), first));
        EXPECT_EQ(sc::connections_held(), 1u);
        EXPECT_EQ(sc::builtin_tables().clients, 1u);
        EXPECT_EQ(sc::builtin_tables().event_names, sim_tables.event_names);
        EXPECT_LT(data_lag_m(), POSITION_FRESH_M);
        const SetPoints after = SetPoints::of(*app);
        EXPECT_EQ(after.targetaltitude, before.targetaltitude);
        EXPECT_EQ(after.targetheading, before.targetheading);
        EXPECT_EQ(after.targetspeed, before.targetspeed);
        EXPECT_TRUE(after.apvon == before.apvon && after.apvmode == before.apvmode && after.apaon == before.apaon &&
                    after.apamode == before.apamode && after.apson == before.apson && after.apsmode == before.apsmode)
            << "channels " << after.apvon << after.apvmode << after.apaon << after.apamode << after.apson << after.apsmode
            << " were " << before.apvon << before.apvmode << before.apaon << before.apamode << before.apson << before.apsmode;
        if (i == 9) heap_after_first_ten = mallinfo2().uordblks;
    }
    std::printf("quits: %d turning, %d climbing or descending, %d straight and level\n",
                quits_turning, quits_climbing, quits_steady);
    EXPECT_GE(quits_turning, MIN_QUITS_PER_PHASE);
    EXPECT_GE(quits_climbing, MIN_QUITS_PER_PHASE);
    EXPECT_GE(quits_steady, MIN_QUITS_PER_PHASE);

    // The last targets are flown to after the last return.
    fly(120.0);
    EXPECT_NEAR(app->altitudeft, app->targetaltitude / FEET, FINAL_ALTITUDE_FT);
    EXPECT_LT(std::fabs(headingdiff(app->heading, app->targetheading)), HEADING_REACHED_DEG);
    EXPECT_LT(data_lag_m(), POSITION_FRESH_M);

    const long heap_growth = static_cast<long>(mallinfo2().uordblks) - static_cast<long>(heap_after_first_ten);
    std::printf("heap in use: %+ld bytes from the 10th to the 100th restart\n", heap_growth);
    EXPECT_LT(heap_growth, HEAP_GROWTH_BYTES);

    const std::string log = session_log();
    EXPECT_EQ(count_of(log, "Connected to SimConnect !"), static_cast<std::size_t>(RESTARTS + 1));
    EXPECT_EQ(count_of(log, "Simconnect connection closed!"), static_cast<std::size_t>(RESTARTS));
}

}  // namespace
