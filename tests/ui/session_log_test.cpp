/*
 * Tests the session debug log and two text helpers. Each test opens the log in its own temporary
 * directory and reads session_dbg.txt back line by line: five header lines come first, then the
 * logged lines, and the closing lines come last. The global writedebugfile switch is reset before
 * and after every test. The switch silences add_dbgfile but not write_dbgline.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/text_files.h"
#include "core/session_log.h"

namespace {

using text_files::read_lines;

class SessionLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The test's own name in the directory keeps tests from reading one another's log files.
        dir_ = std::filesystem::temp_directory_path() /
               ("skyvane-log-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::create_directories(dir_);
        // writedebugfile is global state: a test that switches it off would otherwise silence the
        // tests after it.
        writedebugfile = true;
    }
    void TearDown() override
    {
        // The log is closed before its directory is removed, and it is closed even when a test
        // failed halfway.
        close_session_log();
        writedebugfile = true;
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

// The separator line that the log writes around the header and the closing time.
const std::string rule(64, '-');

// The line with every digit replaced by 'd', to compare against a date and time layout.
std::string shape(std::string line)
{
    for (char& c : line)
        if (c >= '0' && c <= '9') c = 'd';
    return line;
}

TEST_F(SessionLog, HeaderLinesAndFlushAfterEveryLine)
{
    ASSERT_TRUE(open_session_log(dir_.string()));
    add_dbgfile("first line");
    // Readable before closing: every line is flushed.
    const auto lines = read_lines(dir_ / "session_dbg.txt");
    // Five header lines plus the one added line.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0], "Session debug file created for writing. ");
    EXPECT_EQ(lines[1], rule);
    // Digits are masked, so the date and time of the run do not matter, only their layout.
    EXPECT_EQ(shape(lines[2]), "Session started at: dd/dd/dddd: Local time dd:dd:dd ddd");
    EXPECT_EQ(lines[3], "Skyvane Version: 1.51");
    EXPECT_EQ(lines[4], rule);
    EXPECT_EQ(lines[5], "first line");
}

TEST_F(SessionLog, ReopeningStartsAnewAndSwitchOffSilencesDebugLines)
{
    ASSERT_TRUE(open_session_log(dir_.string()));
    add_dbgfile("from the first session");
    // The second open starts the file again: seven lines in all, so the first session's line is
    // gone.
    ASSERT_TRUE(open_session_log(dir_.string()));
    writedebugfile = false;
    add_dbgfile("not written");
    write_session_closed_lines();
    write_dbgline("frame line");
    close_session_log();
    const auto lines = read_lines(dir_ / "session_dbg.txt");
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], "frame line");
    EXPECT_EQ(lines[6], "Session_dbg file closed normally. ");
}

TEST_F(SessionLog, ClosedLines)
{
    ASSERT_TRUE(open_session_log(dir_.string()));
    write_session_closed_lines();
    close_session_log();
    // Logging after the log is closed must neither crash nor reopen the file: the count stays at
    // nine.
    add_dbgfile("after closing: dropped, no crash");
    const auto lines = read_lines(dir_ / "session_dbg.txt");
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[5], rule);
    EXPECT_EQ(shape(lines[6]), "Session closed at: dd/dd/dddd: Local time dd:dd:dd ddd");
    EXPECT_EQ(lines[7], rule);
    EXPECT_EQ(lines[8], "Session_dbg file closed normally. ");
}

TEST_F(SessionLog, UnwritableDirectoryIsReportedNotFatal)
{
    // The missing nested directories are not created: opening fails and later logging is dropped.
    EXPECT_FALSE(open_session_log((dir_ / "no" / "such" / "dir").string()));
    add_dbgfile("nowhere to go");
}

TEST(TextFunctions, TrimAndUppercase)
{
    struct {
        const char* in;
        const char* trimmed;
    } cases[] = {
        {"  set alt 5000 \t\n", "set alt 5000"},
        {"\tgear down", "gear down"},
        {"line\r\n", "line\r"},  // carriage returns stay
        {"   \t ", ""},
        {"", ""},
        {"a", "a"},
    };
    for (const auto& c : cases) {
        char buf[64];
        // trim takes a writable char buffer, so each case works on a copy of its literal.
        std::snprintf(buf, sizeof buf, "%s", c.in);
        EXPECT_STREQ(trim(buf), c.trimmed) << '"' << c.in << '"';
    }
    char text[] = "klax rwy 25l, ILS 109.9!";
    // uppercase converts in place and returns the buffer it was given.
    EXPECT_EQ(uppercase(text), text);
    EXPECT_STREQ(text, "KLAX RWY 25L, ILS 109.9!");
}

}  // namespace
