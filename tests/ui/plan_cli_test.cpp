// Flight plans from the command line: --check-plan's listing and exit codes, and a scripted
// --fast flight of a shipped plan with its exit codes.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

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
