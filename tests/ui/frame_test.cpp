// The whole program, run as users and CI run it.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct RunResult {
    int exit_code;
    std::vector<std::string> log;
    std::string output;
};

RunResult run_skyvane(const std::string& args, const std::filesystem::path& dir)
{
    std::filesystem::create_directories(dir);
    const std::string cmd = "cd '" + dir.string() + "' && '" SKYVANE_BINARY "' " + args + " 2>&1";
    RunResult r{};
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return {-1, {}, {}};
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "session_dbg.txt");
    for (std::string line; std::getline(in, line);) r.log.push_back(line);
    return r;
}

std::filesystem::path temp_dir(const char* name)
{
    return std::filesystem::temp_directory_path() / ("skyvane-frame-" + std::to_string(getpid()) + name);
}

TEST(Frame, HeadlessFastRunLeavesACompleteSessionLog)
{
    const auto dir = temp_dir("run");
    const RunResult r = run_skyvane("--headless --fast --duration 60", dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_GE(r.log.size(), 12u);
    EXPECT_EQ(r.log[0], "Session debug file created for writing. ");
    EXPECT_EQ(r.log[3], "Aerovane.exe Version: 1.51");
    EXPECT_EQ(r.log[5], "Hidden main Aerovane window created. ");
    const std::vector<std::string> tail(r.log.end() - 8, r.log.end());
    EXPECT_EQ(tail[0], std::string(64, '-'));
    EXPECT_EQ(tail[1].rfind("Session closed at: ", 0), 0u) << tail[1];
    EXPECT_EQ(tail[2], std::string(64, '-'));
    EXPECT_EQ(tail[3], "Shutdown procedure initiated .... ");
    EXPECT_EQ(tail[4], "Prestep timer killed. ");
    EXPECT_EQ(tail[5], "Simconnect connection closed. ");
    EXPECT_EQ(tail[6], "Memory deallocated. ");
    EXPECT_EQ(tail[7], "Session_dbg file closed normally. ");
    // The built-in simulator was there from the start.
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "Connected to SimConnect !"), r.log.end());
    std::filesystem::remove_all(dir);
}

TEST(Frame, BadOptionsExitWithTwoAndAMessage)
{
    const auto dir = temp_dir("bad");
    for (const char* args : {"--duration", "--duration abc", "--duration -5", "--frobnicate"}) {
        const RunResult r = run_skyvane(std::string("--headless ") + args, dir);
        EXPECT_EQ(r.exit_code, 2) << args;
        EXPECT_NE(r.output.find("skyvane: "), std::string::npos) << args;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
