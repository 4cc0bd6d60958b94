// Flight plans from the command line: --check-plan's listing and exit codes, and a scripted
// --fast flight of a shipped plan with its exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../support/run_skyvane.h"

namespace {

using runs::RunResult;
using runs::run_skyvane;

std::filesystem::path temp_dir(const char* name)
{
    return std::filesystem::temp_directory_path() / ("skyvane-plan-cli-" + std::to_string(getpid()) + name);
}

const std::string shipped_plan = std::string(SKYVANE_TEST_SOURCE_DIR) + "/data/Flightplans/climb-turn.txt";

TEST(CheckPlan, ListsTheLinesOrTheFaults)
{
    const auto dir = temp_dir("check");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "unknown.txt") << "set alt 3000\nfly to the moon\n";
    std::ofstream(dir / "master.txt") << "switch ap on\nset alt 3000\nswitch ap off\n";
    std::ofstream(dir / "master_bad.txt") << "switch ap on\nswitch ap maybe\n";
    std::ofstream(dir / "broken.pln") << "<?xml version=\"1.0\"?>\n<SimBase.Document><FlightPlan.FlightPlan>\n";
    std::ofstream(dir / "nul.txt", std::ios::binary) << std::string("set alt 3000\nset\0alt\n", 21);
    const struct {
        std::string file;
        int exit_code;
        std::string expected;
    } cases[] = {
        {shipped_plan, 0, "   0  set speedunits knots\n   1  set distanceunits miles\n"},
        {"unknown.txt", 1, "unknown.txt:2: not recognized"},
        {"master.txt", 0, "   0  switch ap on\n   1  set alt 3000\n   2  switch ap off\n"},
        {"master_bad.txt", 1, "master_bad.txt:2: not recognized"},
        {"nul.txt", 1, "nul.txt:2: NUL byte"},
        {"absent.txt", 1, "absent.txt: cannot be read"},
        // A simulator plan is converted first; its lines are listed the same way.
        {std::string(SKYVANE_TEST_SOURCE_DIR) + "/data/Flightplans/ksfo-koak.pln", 0, "   0  "},
        {"broken.pln", 1, "broken.pln:"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_skyvane("--check-plan " + c.file, dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.file << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.file << "\n" << r.output;
    }
    // A refused file lists no line; no session log is started for a check.
    EXPECT_EQ(run_skyvane("--check-plan nul.txt", dir).output.find("   0  "), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(dir / "session_dbg.txt"));
    std::filesystem::remove_all(dir);
}

// Telemetry columns by name.
std::vector<std::string> split(const std::string& line)
{
    std::vector<std::string> v(1);
    for (char c : line) {
        if (c == ',') v.emplace_back();
        else v.back() += c;
    }
    return v;
}

// The shipped climb-and-turn plan flown on the built-in simulator: it climbs, turns, steps down
// and ends; the run exits 0 when it does. Cut short by --duration, the run exits 3 naming the line.
TEST(PlanRun, ShippedPlanClimbsTurnsAndEnds)
{
    const auto dir = temp_dir("fly");
    const std::string start = "--headless --fast --sim builtin --position 37.6,-122.3,3000,280,100 --plan " +
                              shipped_plan + " --telemetry t.csv ";
    const RunResult r = run_skyvane(start + "--duration 900", dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("End of flight plan, sir."), std::string::npos) << r.output;

    std::ifstream in(dir / "t.csv");
    std::string line;
    std::getline(in, line);
    const auto names = split(line);
    auto col = [&](const char* n) { return std::find(names.begin(), names.end(), n) - names.begin(); };
    const auto alt = col("altitude"), hdg = col("heading"), waiting = col("fpwaiting"), kind = col("fpwaitkind");
    ASSERT_LT(static_cast<std::size_t>(kind), names.size());
    double top_ft = 0, last_alt_ft = 0, last_hdg = 0;
    bool waited_for_altitude = false;
    while (std::getline(in, line)) {
        const auto v = split(line);
        const double a = std::stod(v[alt]) / 0.3048;
        top_ft = std::max(top_ft, a);
        last_alt_ft = a;
        last_hdg = std::stod(v[hdg]);
        waited_for_altitude |= std::stod(v[waiting]) == 1.0 && std::stod(v[kind]) == 4.0;
    }
    // The climb released at 3950 ft and the capture levels off near 4000 ft.
    EXPECT_GT(top_ft, 3950.0);
    EXPECT_LT(top_ft, 4100.0);
    EXPECT_TRUE(waited_for_altitude);
    // The plan ends when the descent passes 3550 ft, on the new heading.
    EXPECT_LT(last_alt_ft, 3550.0);
    EXPECT_GT(last_alt_ft, 3450.0);
    EXPECT_NEAR(last_hdg, 330.0, 5.0);

    const RunResult cut = run_skyvane(start + "--duration 60", dir);
    EXPECT_EQ(cut.exit_code, 3) << cut.output;
    EXPECT_NE(cut.output.find("line 7: 'wait altclimb 3950' (waiting)"), std::string::npos) << cut.output;
    std::filesystem::remove_all(dir);
}

// A plan that fails (its chained plan is missing) exits 1, not as a plan that ended; one that
// cannot be loaded at all exits 1 before flying.
TEST(PlanRun, FailingPlansExitWithOne)
{
    const auto dir = temp_dir("fail");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "chain.txt") << "set maxbank 30\nload fp no-such-plan\nset maxbank 20\n";
    std::ofstream(dir / "bad.txt", std::ios::binary) << std::string("set\0alt\n", 8);
    for (const char* plan : {"chain.txt", "bad.txt"}) {
        const RunResult r =
            run_skyvane(std::string("--headless --fast --position 37.6,-122.3,3000,280,100 --duration 120 --plan ") + plan, dir);
        EXPECT_EQ(r.exit_code, 1) << plan << "\n" << r.output;
        EXPECT_EQ(r.output.find("End of flight plan"), std::string::npos) << plan;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

namespace demo {

const std::string plan = std::string(SKYVANE_TEST_SOURCE_DIR) + "/data/Flightplans/demo.txt";

// The lines of the output, in order.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> out;
    std::string line;
    for (char c : text) {
        if (c == '\n') {
            out.push_back(line);
            line.clear();
        } else {
            line += c;
        }
    }
    if (!line.empty()) out.push_back(line);
    return out;
}

// "[hh:mm:ss] " in front of a line: its seconds, or -1 when the line has no such prefix.
int prefix_seconds(const std::string& line)
{
    int h = 0, m = 0, s = 0, n = 0;
    if (std::sscanf(line.c_str(), "[%2d:%2d:%2d] %n", &h, &m, &s, &n) != 3 || n != 11) return -1;
    return h * 3600 + m * 60 + s;
}

// Index of the first line whose text after the prefix starts with `start`; -1 when none.
long find_line(const std::vector<std::string>& lines, const std::string& start)
{
    for (std::size_t i = 0; i < lines.size(); ++i)
        if (prefix_seconds(lines[i]) >= 0 && lines[i].compare(11, start.size(), start) == 0) return long(i);
    return -1;
}

}  // namespace demo

// The shipped demo: the light single takes off from KSFO 28L, tours the bay, flies the ILS and
// stops on the runway; the console tells the story with the simulated time in front.
TEST(Demo, TakesOffToursLandsInTheTouchdownBoxAndStops)
{
    const auto dir = temp_dir("demo");
    const RunResult r = run_skyvane("--headless --fast --airport KSFO --runway 28L --plan " + demo::plan +
                                        " --duration 3600 --telemetry t.csv",
                                    dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    const std::vector<std::string> lines = demo::lines_of(r.output);
    // Every console line carries the time, and the times never go back.
    int last_s = 0, prefixed = 0;
    for (const std::string& line : lines) {
        const int s = demo::prefix_seconds(line);
        if (s < 0) continue;
        ++prefixed;
        EXPECT_GE(s, last_s) << line;
        last_s = s;
    }
    EXPECT_GT(prefixed, 20) << r.output;
    const long rotate = demo::find_line(lines, "Rotate.");
    const long oak = demo::find_line(lines, "Next flightplan target OAK selected.");
    const long established = demo::find_line(lines, "ILS established, sir.");
    const long landing = demo::find_line(lines, "Landing: KSFO 28L, ");
    const long end = demo::find_line(lines, "End of flight plan, sir.");
    ASSERT_GE(rotate, 0) << r.output;
    EXPECT_LT(rotate, oak) << r.output;
    EXPECT_LT(oak, established) << r.output;
    EXPECT_LT(established, landing) << r.output;
    EXPECT_LT(landing, end) << r.output;
    ASSERT_GE(landing, 0) << r.output;
    EXPECT_EQ(demo::find_line(lines, "Landing:"), landing) << "one landing only\n" << r.output;

    // The touchdown box of the flight tests: 150-600 m past the threshold, within 10 m of the
    // centre line, sinking at most 1.8 m/s.
    double past_m = 0, off_m = 0, sink_fps = 0;
    char side[8] = "";
    ASSERT_EQ(std::sscanf(lines[landing].c_str() + 11, "Landing: KSFO 28L, %lf m past threshold, %lf m %7[a-z], sink %lf ft/s",
                          &past_m, &off_m, side, &sink_fps),
              4)
        << lines[landing];
    EXPECT_GE(past_m, 150.0) << lines[landing];
    EXPECT_LE(past_m, 600.0) << lines[landing];
    EXPECT_LE(off_m, 10.0) << lines[landing];
    EXPECT_LE(sink_fps * 0.3048, 1.8) << lines[landing];

    // It ends standing on the runway.
    std::ifstream in(dir / "t.csv");
    std::string line, last;
    std::getline(in, line);
    const auto names = split(line);
    while (std::getline(in, line)) last = line;
    const auto v = split(last);
    auto col = [&](const char* n) { return std::stod(v.at(std::find(names.begin(), names.end(), n) - names.begin())); };
    EXPECT_EQ(col("onground"), 1.0);
    EXPECT_LT(col("groundspeed"), 1.0);
    std::filesystem::remove_all(dir);
}

// Scripts that read the bare lines switch the time off.
TEST(Demo, ConsoleTimeCanBeSwitchedOff)
{
    const auto dir = temp_dir("console-time");
    const struct {
        const char* option;
        const char* expected_line;
    } cases[] = {{"", "[00:00:00] Connected to the built-in simulator."},
                 {"--no-console-time", "Connected to the built-in simulator."}};
    for (const auto& c : cases) {
        const RunResult r = run_skyvane(std::string("--headless --fast --duration 2 ") + c.option, dir);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        const auto lines = demo::lines_of(r.output);
        EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected_line), lines.end()) << c.option << "\n" << r.output;
    }
    std::filesystem::remove_all(dir);
}

// Every file the run reads is a regular file of bounded size: a directory (or a device) where a
// plan is expected is refused with a sentence, at the start or in flight, and the run goes on or
// ends in order (its settings saved), never aborted.
TEST(PlanFiles, DirectoriesAndDevicesAreRefusedNotFatal)
{
    const auto dir = temp_dir("dirs");
    std::filesystem::create_directories(dir / "plan.d");
    std::filesystem::create_directories(dir / "Flightplans" / "folder.txt");
    std::filesystem::create_directories(dir / "Flightplans" / "REFERENCE" / "ref.txt");
    std::filesystem::create_directories(dir / "route.xml");
    const struct {
        std::string args;
        int exit_code;
        std::string expected;
    } cases[] = {
        {"--check-plan plan.d", 1, "plan.d: is a directory"},
        {"--check-plan route.xml", 1, "route.xml: is a directory"},
        {"--check-plan /dev/zero", 1, "/dev/zero: is not a regular file"},
        {"--headless --fast --duration 20 --plan plan.d", 1, "skyvane: plan.d: is a directory"},
        {"--headless --fast --duration 20 --import route.xml", 1, "skyvane: route.xml: is a directory"},
        {"--headless --fast --duration 20 --exec 'load fp folder'", 0,
         "Unable to load the flight plan: Flightplans/folder.txt: is a directory."},
        {"--headless --fast --duration 20 --exec 'import fp route.xml'", 0, "route.xml: is a directory"},
        {"--headless --fast --duration 20 --exec 'load ref ref'", 0,
         "Unable to load the reference: Flightplans/REFERENCE/ref.txt: is a directory."},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(dir / "skyvane.ini");
        const RunResult r = run_skyvane(c.args, dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.args << "\n" << r.output;
        EXPECT_EQ(r.output.find("Reference loaded"), std::string::npos) << c.args << "\n" << r.output;
        if (c.exit_code == 0) {
            // Flown on to the end: the session's settings were saved.
            EXPECT_TRUE(std::filesystem::exists(dir / "skyvane.ini")) << c.args;
        }
    }
    std::filesystem::remove_all(dir);
}

// A run that ends before its plan could start says so and exits 3 (cut short), with or without
// the virtual clock; a plan that cannot be read fails the start with 1.
TEST(PlanRun, ARunEndedBeforeThePlanStartsIsCutShort)
{
    const auto dir = temp_dir("never");
    const struct {
        std::string args;
        int exit_code;
        std::string expected;
    } cases[] = {
        {"--headless --fast --duration 0.5 --plan " + shipped_plan, 3,
         "skyvane: --duration ended the run before the flight plan started"},
        {"--headless --duration 0.5 --plan " + shipped_plan, 3,
         "skyvane: --duration ended the run before the flight plan started"},
        {"--headless --duration 3 --plan /nonexistent/plan.txt", 1, "skyvane: /nonexistent/plan.txt: cannot be read"},
    };
    for (const auto& c : cases) {
        const RunResult r = run_skyvane(c.args, dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.expected), std::string::npos) << c.args << "\n" << r.output;
    }
    std::filesystem::remove_all(dir);
}

// The check reads the numbers as the commands do: what fails in flight fails the check, with its
// file line; what the commands take passes.
TEST(CheckPlan, NumbersAreReadAsTheCommandsReadThem)
{
    const auto dir = temp_dir("check-numbers");
    std::filesystem::create_directories(dir);
    const struct {
        const char* line;
        const char* fault;  // nullptr: the plan is clean
    } cases[] = {
        {"set alt nan", "bad number 'nan'"},
        {"set alt 4,500", "bad number '4,500'"},
        {"head nan", "bad number 'nan'"},
        {"head 27O", "bad number '27O'"},
        {"head 370", "heading '370' beyond 0 to 360"},
        {"set speed 1O0", "bad number '1O0'"},
        {"waypoint 1e9 1e9 X 999 999", "latitude '999' is no position"},
        {"waypoint 3000 abc X 37.5 -122.3", "bad number 'abc'"},
        {"loop 2147483648", "bad whole number '2147483648'"},
        {"wait 1O", "bad number '1O'"},
        {"set alt 4500", nullptr},
        {"set speed takeoffspeed", nullptr},
        {"set climb noaltadj 500", nullptr},
        {"head ch", nullptr},
        {"waypoint 3000 110 SFO 37.619472 -122.373889", nullptr},
        {"waypoint 3000 110 SFO 37.619472N 122.373889W", nullptr},
        {"loop 2 2", nullptr},
        {"wait groundcontact", nullptr},
        {"flaps 1.", nullptr},
    };
    for (const auto& c : cases) {
        std::ofstream(dir / "p.txt") << "// a plan\nset speedunits knots\n" << c.line << "\n";
        const RunResult r = run_skyvane("--check-plan p.txt", dir);
        EXPECT_EQ(r.exit_code, c.fault ? 1 : 0) << c.line << "\n" << r.output;
        if (c.fault) {
            EXPECT_NE(r.output.find(std::string("p.txt:3: ") + c.fault), std::string::npos) << c.line << "\n" << r.output;
        }
    }
    std::filesystem::remove_all(dir);
}
