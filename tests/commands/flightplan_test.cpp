// Flight plans run on the control cycle (virtual clock): which line reaches the interpreter in
// which cycle, the waits, loops, "end", chains, stop and resume; the plan file's faults; the
// reader under random input; saving and recording.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstring>
#include <random>

#include <QFileDialog>
#include <QInputDialog>
#include <QTimer>

#include "../support/desktop_fixture.h"
#include "command_fixture.h"
#include "commands/file_boxes.h"
#include "commands/flightplan_commands.h"
#include "commands/flightplan_reader.h"
#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "commands/settings_commands.h"
#include "core/console.h"
#include "core/message_box.h"
#include "settings/settings_globals.h"

namespace {

// The readings of a cycle, and a manoeuvre as the runner sees it: trackingmode is set just before
// the runner's step and taken away after it, so that no manoeuvre code runs in these tests.
std::function<void()> world;
bool fake_manoeuvre = false;
int fake_trackingmode = 0;
int trackingmode_after_plan = -1;
void plan_step_observer(const char* step)
{
    if (std::strcmp(step, "process_flightplan") == 0) {
        if (world) world();
        if (fake_manoeuvre) trackingmode = fake_trackingmode;
    }
    if (fake_manoeuvre && std::strcmp(step, "process_vertical_autopilot") == 0) {
        trackingmode_after_plan = trackingmode;
        trackingmode = 0;
    }
}

struct Ran {
    int cycle;
    std::string text;
    bool operator==(const Ran&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Ran& r) { return os << "{" << r.cycle << ", '" << r.text << "'}"; }

class FlightPlan : public DesktopCycleFixture {
protected:
    void SetUp() override
    {
        DesktopCycleFixture::SetUp();
        world = nullptr;
        fake_manoeuvre = false;
        headless = true;
        fp_path[0] = fp_name[0] = '\0';
        fp_end = PlanEnd::none;
        fp_running = false;
        recording = false;
        console_reset();
        run_cycles(11);  // past the first second without control
        log_lines_seen_ = count_of(session_log(), "\n");
    }
    void TearDown() override
    {
        if (rec_fp) std::fclose(rec_fp);
        rec_fp = nullptr;
        recording = false;
        DesktopCycleFixture::TearDown();
    }

    std::string write_plan(const std::string& name, const std::string& content)
    {
        const auto path = log_dir_ / (name + ".txt");
        std::ofstream(path, std::ios::binary) << content;
        return path.string();
    }
    // Loads the plan text through "load fp" (the chosen-file path) and starts it.
    void start(const std::string& content, const std::string& run_line = "run fp")
    {
        std::snprintf(fp_path, sizeof fp_path, "%s", write_plan("plan", content).c_str());
        std::snprintf(fp_name, sizeof fp_name, "plan");
        ASSERT_TRUE(run("load fp"));
        ASSERT_TRUE(run(run_line));
        cycle_ = 0;
        new_commands();
    }

    // Command lines logged since the last call.
    std::vector<std::string> new_commands()
    {
        std::vector<std::string> out;
        std::istringstream in(session_log());
        int n = 0;
        for (std::string line; std::getline(in, line); ++n) {
            if (n < log_lines_seen_) continue;
            const auto pos = line.find("          CMD: ");
            if (pos != std::string::npos) out.push_back(line.substr(pos + 15));
        }
        log_lines_seen_ = n;
        return out;
    }
    // A command typed at the console between cycles (its log lines are not the plan's).
    void command(const std::string& text)
    {
        run(text);
        new_commands();
    }
    // Runs n cycles and lists the plan lines (and the lines they issue) handed to the interpreter,
    // with the cycle in which each came (1 = the first cycle after "run fp"). `each` sets the
    // readings the runner sees in a cycle, just before its step (after the waypoint check, which
    // would overwrite distance and bearing).
    std::vector<Ran> fly(int n, const std::function<void(int)>& each = nullptr)
    {
        std::vector<Ran> ran;
        cycle_step_observer = plan_step_observer;
        for (int i = 0; i < n; ++i) {
            ++cycle_;
            const int c = cycle_;
            world = each ? std::function<void()>([&each, c] { each(c); }) : std::function<void()>();
            run_cycles(1);
            for (const std::string& c : new_commands()) ran.push_back({cycle_, c});
        }
        return ran;
    }
    static std::vector<std::string> texts(const std::vector<Ran>& ran)
    {
        std::vector<std::string> t;
        for (const Ran& r : ran) t.push_back(r.text);
        return t;
    }
    static int cycle_of(const std::vector<Ran>& ran, const std::string& text, int nth = 0)
    {
        for (const Ran& r : ran)
            if (r.text == text && nth-- == 0) return r.cycle;
        return -1;
    }

    int log_lines_seen_ = 0;
    int cycle_ = 0;
};

using Lines = std::vector<std::string>;

// An ordinary line takes three cycles at 100 ms: it runs, settles more than 0.1 s, and the next
// starts in the cycle after; a trailing "and" starts the next one cycle after it; comments and
// unknown lines advance by themselves; the last line ends the plan.
TEST_F(FlightPlan, LinesReachTheInterpreterInTheirCycles)
{
    start("set maxbank 30\nset maxbank 31 and\nset maxbank 32\nREM note\nnot a command\nset maxbank 33\n");
    const auto ran = fly(20);
    const std::vector<Ran> expected = {
        {1, "set maxbank 30"}, {4, "set maxbank 31 and"}, {5, "set maxbank 32"}, {7, "REM note"},
        {8, "not a command"},  {9, "set maxbank 33"},     {10, "stop flightplan"},
    };
    EXPECT_EQ(ran, expected);
    EXPECT_EQ(maxbank, 33.0);
    EXPECT_FALSE(app->fpactive);
    EXPECT_EQ(fp_end, PlanEnd::completed);
    EXPECT_NE(console_text().find("End of flight plan, sir."), std::string::npos);
}

// Released waits start the next line in the same cycle.
TEST_F(FlightPlan, WaitsReleaseOnTheirConditions)
{
    struct Case {
        const char* name;
        std::string plan;
        std::function<void(int)> each;  // the world, cycle by cycle
        int released_in;                // cycle of the line after the wait
    };
    const Case cases[] = {
        // 9 s at 4x: 2.25 s of system time from cycle 1, so released 23 cycles later.
        {"seconds at 4x", "wait 9\nset maxbank 1\n", [](int) { timeacc = ltimeacc = 4.0; }, 24},
        {"seconds at rate 0", "wait 1.05\nset maxbank 1\n", [](int) { timeacc = ltimeacc = 0.0; }, 12},
        // Exactly 2 s later is not more than 2 s.
        {"abs at 1x", "wait abs 2\nset maxbank 1\n", nullptr, 22},
        {"abs", "wait abs 2\nset maxbank 1\n", [](int) { timeacc = ltimeacc = 4.0; }, 22},
        {"altclimb in feet", "set distanceunits miles\nwait altclimb 1000\nset maxbank 1\n",
         [](int c) { app->altitude = c >= 30 ? 1000.5 * FEET : 999.5 * FEET; }, 30},
        {"altdesc in metres", "wait altdesc 500\nset maxbank 1\n",
         [](int c) { app->altitude = c >= 9 ? 499.0 : 600.0; }, 9},
        {"distance in nm", "set distanceunits miles\nwait distin 2\nset maxbank 1\n",
         [](int c) { app->targetdistance = c >= 15 ? 3600.0 : 3800.0; }, 15},
        {"ground contact", "wait groundcontact\nset maxbank 1\n", [](int c) { app->onground = c >= 7; }, 7},
        {"speed in knots", "set speedunits knots\nwait speedmore 100\nset maxbank 1\n",
         [](int c) { app->ias = c >= 12 ? 101 * KNOTS : 99 * KNOTS; }, 12},
        // The bearing steps over the 0.2 degree window: crossing it releases.
        {"intersection crossed", "wait intersection 90\nset maxbank 1\n",
         [](int c) { app->targetbearing = 80.0 + 0.7 * c; }, 15},
        // Across north: 359.6 to 0.3 crosses 0.
        {"intersection across north", "wait intersection 0\nset maxbank 1\n",
         [](int c) { app->targetbearing = std::fmod(358.2 + 0.7 * c, 360.0); }, 3},
        // The opposite side is no crossing.
        {"intersection opposite", "wait intersection 0\nset maxbank 1\n",
         [](int c) { app->targetbearing = c < 5 ? 179.0 : 181.0; }, -1},
        {"freepad holds", "wait freepad\nset maxbank 1\n", nullptr, -1},
        // 600 ft/min with the plan in feet: 3.048 m/s.
        {"climb rate in ft/min", "set distanceunits miles\nwait climbrate 600\nset maxbank 1\n",
         [](int c) { app->climbrate = c >= 11 ? 3.1 : 3.0; }, 11},
        {"sink rate in m/s", "wait sinkrate -2\nset maxbank 1\n", [](int c) { app->climbrate = c >= 6 ? -2.1 : -1.9; }, 6},
        {"bank more", "wait bankmore 20\nset maxbank 1\n", [](int c) { app->bank = c >= 5 ? 21.0 : 19.0; }, 5},
        {"heading less", "wait yawless 100\nset maxbank 1\n", [](int c) { app->heading = c >= 8 ? 99.0 : 101.0; }, 8},
        {"zulu time", "wait zulutime 14 30\nset maxbank 1\n",
         [](int c) {
             app->simzulutm.tm_hour = 14;
             app->simzulutm.tm_min = c >= 9 ? 30 : 29;
         },
         9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        timeacc = ltimeacc = 1.0;
        app->altitude = app->targetdistance = app->ias = app->targetbearing = app->climbrate = 0.0;
        app->bank = app->heading = 0.0;
        app->onground = 0;
        run("stop fp");
        start(c.plan);
        const auto ran = fly(40, c.each);
        EXPECT_EQ(cycle_of(ran, "set maxbank 1"), c.released_in) << ::testing::PrintToString(ran);
    }
}

// "loop 3 2" at line 7 runs lines 3 to 7 three times in all, then goes on at line 8; "loop" alone
// repeats the plan until it is stopped.
TEST_F(FlightPlan, LoopsRunTheirBlockTheGivenNumberOfTimes)
{
    start("REM 0\nREM 1\nREM 2\nset maxbank 3\nREM 4\nREM 5\nREM 6\nloop 3 2\nset maxbank 8\n");
    auto ran = fly(150);
    const Lines names = texts(ran);
    EXPECT_EQ(std::count(names.begin(), names.end(), "set maxbank 3"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "loop 3 2"), 3);
    EXPECT_EQ(std::count(names.begin(), names.end(), "set maxbank 8"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "REM 0"), 1);
    EXPECT_FALSE(app->fpactive);

    run("stop fp");
    start("set maxbank 1\nloop\n");
    ran = fly(60);
    const Lines again = texts(ran);
    EXPECT_GE(std::count(again.begin(), again.end(), "set maxbank 1"), 5);
    EXPECT_TRUE(app->fpactive);
}

// "end" in the middle holds the plan, running but idle; a loop after it is never reached.
TEST_F(FlightPlan, EndInTheMiddleHoldsThePlan)
{
    start("set maxbank 1\nend\nloop\nset maxbank 2\n");
    const auto ran = fly(50);
    EXPECT_EQ(texts(ran), Lines{"set maxbank 1"});
    EXPECT_TRUE(app->fpactive);
    EXPECT_EQ(app->fpline, 1);
}

// "run fp 5" starts at line 5; a line past the end ends the plan at once.
TEST_F(FlightPlan, RunFromALineAndPastTheEnd)
{
    std::string plan;
    for (int i = 0; i < 20; ++i) plan += "set maxbank " + std::to_string(i) + "\n";
    start(plan, "run fp 5");
    auto ran = fly(1);
    EXPECT_EQ(texts(ran), Lines{"set maxbank 5"});
    run("stop fp");
    console_reset();
    start(plan, "run fp 5000");
    EXPECT_FALSE(app->fpactive);
    EXPECT_EQ(fp_end, PlanEnd::completed);
    EXPECT_NE(console_text().find("End of flight plan, sir."), std::string::npos);
    EXPECT_TRUE(fly(5).empty());
}

// A full table of 1024 lines, looped past its end, never reads an entry beyond it.
TEST_F(FlightPlan, FullTableLoopedPastItsEnd)
{
    std::string plan;
    for (int i = 0; i < 1023; ++i) plan += "REM " + std::to_string(i) + "\n";
    plan += "loop 5000\n";
    start(plan, "run fp 1022");
    fly(5);
    EXPECT_FALSE(app->fpactive);
    EXPECT_EQ(fp_end, PlanEnd::completed);
}

// "stop all" ends execution but keeps the marks: "run fp" goes on at the first line not started.
TEST_F(FlightPlan, StopAllThenRunResumesAtTheFirstUnstartedLine)
{
    start("set maxbank 1\nset maxbank 2\nset maxbank 3\nset maxbank 4\n");
    fly(4);
    command("stop all");
    EXPECT_TRUE(fly(10).empty());
    command("run fp");
    const auto ran = fly(10);
    EXPECT_EQ(texts(ran), (Lines{"set maxbank 3", "set maxbank 4", "stop flightplan"}));
}

// "load fp" run by a plan replaces it; the new plan starts at its line 0 in the next cycle.
TEST_F(FlightPlan, LoadFpInAPlanChainsToTheNextPlan)
{
    write_plan("second", "set maxbank 21\nset maxbank 22\n");
    const std::string second = (log_dir_ / "second.txt").string();
    std::filesystem::create_directories(log_dir_ / "Flightplans");
    std::filesystem::copy_file(second, log_dir_ / "Flightplans" / "second.txt");
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(log_dir_);
    start("set maxbank 11\nload fp second\nset maxbank 13\n");
    const auto ran = fly(20);
    std::filesystem::current_path(cwd);
    const std::vector<Ran> expected = {{1, "set maxbank 11"}, {4, "load fp second"},
                                       {5, "set maxbank 21"}, {8, "set maxbank 22"},
                                       {10, "stop flightplan"}};
    EXPECT_EQ(ran, expected);
    EXPECT_STREQ(app->fpname, "second");
    EXPECT_EQ(fp_end, PlanEnd::completed);
}

// A chained plan that cannot be read stops the plan as a failure, not as its end.
TEST_F(FlightPlan, ChainToAMissingPlanFails)
{
    start("load fp no-such-plan-here\nset maxbank 2\n");
    fly(5);
    EXPECT_FALSE(app->fpactive);
    EXPECT_EQ(fp_end, PlanEnd::failed);
    EXPECT_EQ(console_text().find("End of flight plan"), std::string::npos);
}

// A manoeuvre's wait (kind 0) whose manoeuvre ended without releasing it stops the plan naming its
// line; one whose manoeuvre has not started yet is left alone.
TEST_F(FlightPlan, AbandonedManoeuvreWaitStopsThePlan)
{
    fake_manoeuvre = true;
    start("set maxbank 1\nset maxbank 2\n");
    fly(1);
    app->fpwaiting = 1;
    app->fpwaitkind = FPWAIT_MANOEUVRE;
    fake_trackingmode = 0;
    fly(5);
    EXPECT_TRUE(app->fpactive) << "the manoeuvre never ran: nothing ended";
    fake_trackingmode = 3;
    fly(3);
    EXPECT_TRUE(app->fpactive);
    fake_trackingmode = 0;
    fly(1);
    EXPECT_FALSE(app->fpactive);
    EXPECT_EQ(fp_end, PlanEnd::failed);
    EXPECT_NE(console_text().find("Flight plan stopped at line 0: 'set maxbank 1' (manoeuvre ended)."),
              std::string::npos)
        << console_text();
    // The approach's own wait (kind 26) is released by the approach logic, never stopped here.
    run("stop fp");
    start("set maxbank 1\nset maxbank 2\n");
    fly(1);
    app->fpwaiting = 1;
    app->fpwaitkind = FPWAIT_APPROACH;
    fake_trackingmode = 6;
    fly(2);
    fake_trackingmode = 0;
    fly(5);
    EXPECT_TRUE(app->fpactive);
}

TEST_F(FlightPlan, TrackingCounterEndsTheManoeuvreAfterItsLaps)
{
    fake_manoeuvre = true;
    fake_trackingmode = 1;
    start("wait trackingcounter 3\nset maxbank 1\n");
    const auto ran = fly(8, [](int c) { app->fplapcounter = c >= 8 ? 3.0 : 2.0; });
    EXPECT_EQ(cycle_of(ran, "set maxbank 1"), 8);
    EXPECT_EQ(trackingmode_after_plan, 0) << "tracking_off ended the holding";
}

// The menu's requests, executed at the start of a cycle: load, then run.
TEST_F(FlightPlan, MenuRequestsLoadAndRunAtTheNextCycle)
{
    std::snprintf(fp_path, sizeof fp_path, "%s", write_plan("menu", "set maxbank 7\nset maxbank 8\n").c_str());
    fp_mustload = fp_mustrun = true;
    cycle_ = 0;
    const auto ran = fly(1);
    EXPECT_EQ(texts(ran), (Lines{"load fp", "run fp", "set maxbank 7"}));
    EXPECT_TRUE(fp_loaded);
    EXPECT_TRUE(fp_running);
    EXPECT_FALSE(fp_mustload || fp_mustrun);
}

// The route drawn on the map: waypoints given by position and GPS waypoints, in plan order.
TEST_F(FlightPlan, RoutePointsFromWaypointLines)
{
    std::snprintf(fp_path, sizeof fp_path, "%s",
                  write_plan("route", "waypoint 3000 120 WP1 37.5 -122.25\nset maxbank 1\n"
                                      "gpswaypoint 3000 120 37.75 -122.5\nwaypoint 3000 120 WP2\n")
                      .c_str());
    ASSERT_TRUE(run("load fp"));
    ASSERT_EQ(app->routepointcount, 2) << "an unknown named waypoint adds no point";
    EXPECT_EQ(app->routepointsshown, 2);
    EXPECT_STREQ(app->routepoints[0].name, "WP1");
    EXPECT_NEAR(app->routepoints[0].lat * DEG, 37.5, 1e-9);
    EXPECT_NEAR(app->routepoints[0].lon * DEG, -122.25, 1e-9);
    EXPECT_STREQ(app->routepoints[1].name, "GPS");
    EXPECT_NEAR(app->routepoints[1].lat * DEG, 37.75, 1e-9);
    EXPECT_NEAR(app->routepoints[1].lon * DEG, -122.5, 1e-9);
}

TEST_F(FlightPlan, ReferenceFileIsReadWhole)
{
    const auto cwd = std::filesystem::current_path();
    std::filesystem::create_directories(log_dir_ / "Flightplans" / "REFERENCE");
    std::ofstream(log_dir_ / "Flightplans" / "REFERENCE" / "ref1.txt") << "first\n\nthird " << std::string(300, 'x') << "\n";
    std::filesystem::current_path(log_dir_);
    run("load ref ref1");
    const std::string loaded = console_text();
    run("load ref absent");
    std::filesystem::current_path(cwd);
    EXPECT_NE(loaded.find("Reference loaded, sir ...."), std::string::npos);
    EXPECT_NE(console_text().find("Unable to find ref file .."), std::string::npos);
    ASSERT_EQ(app->reflinecount, 3);
    EXPECT_STREQ(app->reflines[0], "first");
    EXPECT_EQ(std::strlen(app->reflines[2]), 255u);  // cut to the line buffer
}

// ---- the plan file ----

TEST_F(FlightPlan, FileFormatTrimsDropsAndKeeps)
{
    const std::string text = "\xEF\xBB\xBF  set maxbank 30 \t\r\n\r\n// comment\nx\n\tREM kept\r\n   \nend";
    std::snprintf(fp_path, sizeof fp_path, "%s", write_plan("fmt", text).c_str());
    ASSERT_TRUE(run("load fp"));
    ASSERT_EQ(app->fplinecount, 3);
    EXPECT_STREQ(app->fplines[0].text, "set maxbank 30");
    EXPECT_STREQ(app->fplines[1].text, "REM kept");
    EXPECT_STREQ(app->fplines[2].text, "end");
    EXPECT_NE(console_text().find("3 entries loaded .."), std::string::npos);
}

// Each fault refuses the whole file with "FILE:LINE: reason": an empty table, a count of 0.
TEST_F(FlightPlan, FaultyFilesLeaveAnEmptyTable)
{
    std::string too_many;
    for (int i = 0; i < 1025; ++i) too_many += "REM " + std::to_string(i) + "\n";
    const struct {
        const char* name;
        std::string content;
        std::string message;  // after "FILE:"
    } cases[] = {
        {"utf16", std::string("s\0e\0t\0 \0a\0l\0t\0\n\0", 16), ":1: NUL byte"},
        {"nul later", std::string("set maxbank 1\nset\0maxbank\n", 26), ":2: NUL byte"},
        {"long line", "REM ok\n//\n" + std::string(255, 'a') + "\n", ":3: line longer than 254 characters"},
        {"too many", too_many, ":1025: more than 1024 lines"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        start("set maxbank 1\nset maxbank 2\n");  // a loaded plan the fault must not leave behind
        run("stop fp");
        console_reset();
        const std::string path = write_plan(c.name, c.content);
        std::snprintf(fp_path, sizeof fp_path, "%s", path.c_str());
        run("load fp");
        EXPECT_NE(console_text().find(path + c.message), std::string::npos) << console_text();
        EXPECT_EQ(app->fplinecount, 0);
        EXPECT_EQ(app->fplines[0].text[0], '\0');
        // Nothing of a refused file reaches the interpreter.
        new_commands();
        run("run fp");
        const auto ran = fly(5);
        EXPECT_EQ(texts(ran), (Lines{"run fp", "stop flightplan"}));
    }
    // A line of exactly 254 characters is a line.
    std::snprintf(fp_path, sizeof fp_path, "%s", write_plan("edge", "REM " + std::string(250, 'a')).c_str());
    run("load fp");
    EXPECT_EQ(app->fplinecount, 1);
}

TEST_F(FlightPlan, MissingFileLeavesAnEmptyTableAndCount)
{
    start("set maxbank 1\n");
    run("stop fp");
    std::snprintf(fp_path, sizeof fp_path, "%s", (log_dir_ / "absent.txt").c_str());
    run("load fp");
    EXPECT_NE(console_text().find("Unable to find file '" + (log_dir_ / "absent.txt").string() + "'.."),
              std::string::npos);
    EXPECT_EQ(app->fplinecount, 0);
}

// A line no command claims is reported at load; the plan loads all the same.
TEST_F(FlightPlan, UnknownLinesAreReportedAtLoad)
{
    const std::string path = write_plan("unknown", "set maxbank 1\nSet alt 3000\nset wphitprecision 500\nREM x\n");
    std::snprintf(fp_path, sizeof fp_path, "%s", path.c_str());
    run("load fp");
    EXPECT_EQ(app->fplinecount, 4);
    EXPECT_NE(console_text().find(path + ":2: not recognized"), std::string::npos);
    EXPECT_NE(console_text().find(path + ":3: not recognized"), std::string::npos);
    EXPECT_EQ(console_text().find(path + ":1:"), std::string::npos);
    EXPECT_EQ(console_text().find(path + ":4:"), std::string::npos);
}

// Random bytes and random line soups: the reader never overruns, and what it keeps obeys the
// format (or it refuses the whole file).
TEST(FlightPlanReader, RandomInputKeepsTheFormat)
{
    std::mt19937 rng(20261212);
    std::string alphabet = "set alt 3000 REM // wait loop\t\r\n\n  \xEF\xBB\xBF";
    alphabet.push_back('\0');
    for (int round = 0; round < 400; ++round) {
        std::string bytes;
        const int n = std::uniform_int_distribution<int>(0, round % 4 == 0 ? 40000 : 600)(rng);
        for (int i = 0; i < n; ++i) {
            const int pick = std::uniform_int_distribution<int>(0, 99)(rng);
            if (pick < 2) bytes += static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
            else if (pick < 4) bytes += std::string(std::uniform_int_distribution<int>(200, 300)(rng), 'x');
            else bytes += alphabet[std::uniform_int_distribution<std::size_t>(0, alphabet.size() - 1)(rng)];
        }
        const PlanFileRead r = read_plan_text(bytes, "fuzz.txt");
        ASSERT_TRUE(r.errors.empty() || r.lines.empty());
        ASSERT_LE(r.lines.size(), 1024u);
        for (const PlanFileLine& l : r.lines) {
            ASSERT_GT(l.text.size(), 1u);
            ASSERT_LE(l.text.size(), 254u);
            ASSERT_NE(l.text.rfind("//", 0), 0u);
            ASSERT_EQ(l.text.find('\0'), std::string::npos);
            for (char edge : {l.text.front(), l.text.back()}) {
                ASSERT_NE(edge, ' ');
                ASSERT_NE(edge, '\t');
            }
            ASSERT_NE(l.text.back(), '\r');
        }
        for (const std::string& e : r.errors) ASSERT_EQ(e.rfind("fuzz.txt:", 0), 0u) << e;
    }
}

// ---- saving and recording ----

TEST_F(FlightPlan, SavedPlanHasTheBannerAndTheLines)
{
    start("set maxbank 1\nREM two\n");
    run("stop fp");
    const auto out = log_dir_ / "saved.txt";
    std::snprintf(fp_path, sizeof fp_path, "%s", out.c_str());
    fp_saved = false;
    ASSERT_TRUE(saveflightplan(nullptr));
    EXPECT_TRUE(fp_saved);
    std::ifstream in(out);
    Lines lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    const Lines expected = {"// -----------------------------------------------------------",
                            "// Flightplan",
                            "// for use with Skyvane",
                            "// ",
                            "// -----------------------------------------------------------",
                            "// add your comment here ",
                            "// and here",
                            "//",
                            "//",
                            "set maxbank 1",
                            "REM two"};
    EXPECT_EQ(lines, expected);
    // Read back, the banner drops out and the same table results.
    run("load fp");
    EXPECT_EQ(app->fplinecount, 2);

    fp_saved = false;
    std::snprintf(fp_path, sizeof fp_path, "%s", (log_dir_ / "no-such-dir" / "x.txt").c_str());
    EXPECT_FALSE(saveflightplan(nullptr));
    EXPECT_FALSE(fp_saved);
    EXPECT_FALSE(std::filesystem::exists(log_dir_ / "no-such-dir"));
    fp_path[0] = '\0';
    EXPECT_FALSE(saveflightplan(nullptr));
}

// With a display the dialogs ask; headless they answer as if cancelled, changing nothing.
TEST_F(FlightPlan, FileBoxesSetThePathDirectoryAndName)
{
    EXPECT_FALSE(OpenFileBox(nullptr));
    EXPECT_FALSE(SaveFileBox(nullptr));
    char name[64] = "unchanged";
    EXPECT_FALSE(RecordingNameBox(nullptr, name, sizeof name));
    EXPECT_STREQ(name, "unchanged");
    EXPECT_STREQ(fp_path, "");

    headless = false;  // the offscreen platform shows the dialog; the "operator" answers it
    const std::string chosen = write_plan("chosen", "set maxbank 1\n");
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialog->selectFile(QString::fromStdString(chosen));
        static_cast<QDialog*>(dialog)->accept();  // as the OK button does
    });
    EXPECT_TRUE(OpenFileBox(nullptr));
    EXPECT_EQ(std::string(fp_path), chosen);
    EXPECT_EQ(std::string(szFlightplanDir), log_dir_.string() + "/");
    EXPECT_STREQ(fp_name, "chosen");

    QTimer::singleShot(0, [] {
        auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        box->setTextValue("my-flight");
        box->accept();
    });
    EXPECT_TRUE(RecordingNameBox(nullptr, name, sizeof name));
    EXPECT_STREQ(name, "my-flight");
    headless = true;
}

TEST_F(FlightPlan, RecordingWritesItsHeaderPointsAndFooter)
{
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(log_dir_);
    app->latitude = 37.6 * RAD;
    app->longitude = -122.3 * RAD;
    app->altitude = 100.0 * FEET;
    app->altitudeft = 100.0;
    app->ias = 10.0 * KNOTS;
    app->onground = 1;
    ASSERT_TRUE(run("start rec"));
    run_cycles(3);                      // the first point at once, then standing still
    app->latitude += 40.0 / RADIUS_EARTH;  // 40 m: not yet
    run_cycles(1);
    app->latitude += 20.0 / RADIUS_EARTH;  // 60 m from the first point
    run_cycles(1);
    app->onground = 0;
    app->latitude += 4000.0 / RADIUS_EARTH;  // in the air 5 km count
    run_cycles(1);
    ASSERT_TRUE(run("stop rec"));
    std::ifstream in(log_dir_ / "Flightplans" / "rec2967.txt");
    std::filesystem::current_path(cwd);
    Lines lines;
    for (std::string l; std::getline(in, l);) lines.push_back(l);
    ASSERT_EQ(lines.size(), 13u + 2u + 9u);
    EXPECT_EQ(lines[2], "// GPS recorded taxi-/flightplan");
    EXPECT_EQ(lines[12], "run apv");
    EXPECT_EQ(lines[13], "gpswaypoint 100.0 10.0  37.60000000 -122.30000000");
    EXPECT_EQ(lines[14].rfind("gpswaypoint 100.0 10.0  37.60053", 0), 0u) << lines[14];
    EXPECT_EQ(lines[15], "stop apv");
    EXPECT_EQ(lines.back(), "end");
    EXPECT_NE(console_text().find("rec stopped."), std::string::npos);
    EXPECT_FALSE(recording);
}

// A finished recording is renamed to the name given; a name that is a path, or one of a plan that
// exists, is refused and the recording keeps its temporary name.
TEST_F(FlightPlan, RecordingNamesAreFileNamesOfNewPlans)
{
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(log_dir_);
    headless = false;
    const struct {
        const char* name;
        bool renamed;
    } cases[] = {{"circuit", true}, {"circuit", false}, {"../outside", false}, {"sub/dir", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove("Flightplans/rec2967.txt");
        ASSERT_TRUE(run("start rec"));
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            box->setTextValue(c.name);
            box->accept();
        });
        console_reset();
        ASSERT_TRUE(run("stop rec"));
        EXPECT_EQ(std::filesystem::exists("Flightplans/rec2967.txt"), !c.renamed);
        if (!c.renamed) {
            EXPECT_NE(console_text().find("is not a new plan name"), std::string::npos);
        }
    }
    EXPECT_FALSE(std::filesystem::exists("outside.txt"));
    EXPECT_TRUE(std::filesystem::exists("Flightplans/circuit.txt"));
    headless = true;
    std::filesystem::current_path(cwd);
}

}  // namespace
