#include <gtest/gtest.h>

#include <unistd.h>

#include <QWidget>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../support/desktop_fixture.h"
#include "core/console.h"
#include "core/message_box.h"

namespace {

class Console : public DesktopCycleFixture {
protected:
    void SetUp() override
    {
        DesktopCycleFixture::SetUp();
        headless = false;  // keep standard output quiet; the console text is what is tested
        console_reset();
    }
};

TEST_F(Console, MessagesEndWithANewPromptAndModesChooseTheConsole)
{
    add_keyb_buffer("Altitude set to 5000 ft.", 0);
    add_keyb_buffer("Gear down.", 1);
    add_keyb_buffer("only spoken", 2);
    EXPECT_EQ(console_text(), ">Altitude set to 5000 ft.\r\n>Gear down.\r\n>");
}

TEST_F(Console, OldTextLeavesInBlocksFromTheFront)
{
    // 890 characters held, a message of 20: the 151 oldest go.
    std::string text(890, 'a');
    for (std::size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>('a' + i % 26);
    console_set_text(text);
    const std::string message(20, 'M');
    add_keyb_buffer(message.c_str(), 0);
    EXPECT_EQ(console_text(), text.substr(151) + message + "\r\n>");

    // Whatever is written, it never holds more than 896 characters after an append.
    for (int i = 0; i < 200; ++i) {
        add_keyb_buffer(std::string(static_cast<std::size_t>(i % 90), 'x').c_str(), 0);
        ASSERT_LE(console_text().size(), 896u);
    }
}

TEST_F(Console, NoPanelNoConsole)
{
    publish_ap_panel(nullptr);
    add_keyb_buffer("dropped", 0);
    EXPECT_EQ(console_text(), ">");
}

TEST_F(Console, EnterPassesExactlyTheTypedText)
{
    console_enter_line("");  // an empty prompt: a new prompt line, no command
    EXPECT_EQ(console_text(), ">\r\n>");
    EXPECT_EQ(count_of(session_log(), "CMD:"), 0);
    console_enter_line("no such command");
    const std::string log = session_log();
    EXPECT_NE(log.find("CMD: no such command\n"), std::string::npos) << log;
    // The reply follows the new prompt.
    EXPECT_EQ(console_text(), ">\r\n>no such command\r\n>Not recognized: 'no such command' \r\n>");
    // A ">" typed into the line is removed with the prompt.
    console_enter_line("stop>");
    EXPECT_NE(session_log().find("CMD: stop\n"), std::string::npos);
}

// However full the console is, a typed line runs whole; a line longer than a command can be is
// refused whole, with a reply, instead of running its first 255 characters.
TEST_F(Console, LongLinesRunWholeOrAreRefusedWhole)
{
    for (int i = 0; i < 30; ++i) add_keyb_buffer("Altitude set to 5000 ft, sir, as you asked.", 0);
    const struct {
        std::size_t length;
        bool runs;
    } cases[] = {{236, true}, {255, true}, {256, false}, {5000, false}};
    for (const auto& c : cases) {
        std::string line = "REM ";
        while (line.size() < c.length) line += static_cast<char>('a' + line.size() % 26);
        console_enter_line(line);
        const std::string log = session_log();
        EXPECT_EQ(log.find("CMD: " + line + "\n") != std::string::npos, c.runs) << c.length;
        const std::string refusal =
            "Line too long (" + std::to_string(c.length) + " characters, at most 255): not run.";
        EXPECT_EQ(console_text().find(refusal) != std::string::npos, !c.runs) << c.length;
    }
}

// Headless, the console is standard output: control bytes (a terminal's escape sequences) are
// shown escaped, never sent raw to the terminal.
TEST_F(Console, ControlBytesAreShownEscapedOnStandardOutput)
{
    headless = true;
    console_set_time_prefix(false);
    ::testing::internal::CaptureStdout();
    add_keyb_buffer("Not recognized: '\x1b[2Jset alt\x07' ", 0);
    add_keyb_buffer("two\r\nlines", 0);
    const std::string out = ::testing::internal::GetCapturedStdout();
    console_set_time_prefix(true);
    headless = false;
    EXPECT_EQ(out, "Not recognized: '\\x1b[2Jset alt\\x07' \ntwo\nlines\n");
}

// Standard input, headless: an overlong line (a megabyte) is refused whole, and the lines around
// it run as they came; the last line runs without its line end.
TEST_F(Console, StandardInputRefusesAnOverlongLineAndRunsTheOthers)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const int saved_stdin = dup(STDIN_FILENO);
    ASSERT_GE(saved_stdin, 0);
    ASSERT_EQ(dup2(fds[0], STDIN_FILENO), STDIN_FILENO);
    close(fds[0]);
    std::thread writer([fd = fds[1]] {
        const std::string text = "REM first\n" + std::string(1000000, 'x') + "\nREM after\r\nREM tail";
        for (std::size_t at = 0; at < text.size();) {
            const ssize_t n = write(fd, text.data() + at, text.size() - at);
            if (n <= 0) break;
            at += static_cast<std::size_t>(n);
        }
        close(fd);
    });
    for (int i = 0; i < 100000 && session_log().find("CMD: REM tail") == std::string::npos; ++i) {
        poll_standard_input();
        if (i % 100 == 99) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    writer.join();
    dup2(saved_stdin, STDIN_FILENO);
    close(saved_stdin);
    const std::string log = session_log();
    const auto first = log.find("CMD: REM first\n"), after = log.find("CMD: REM after\n"),
               tail = log.find("CMD: REM tail\n");
    ASSERT_NE(tail, std::string::npos) << log;
    EXPECT_LT(first, after);
    EXPECT_LT(after, tail);
    EXPECT_EQ(log.find("xxxxxxxx"), std::string::npos) << "no part of the long line ran";
    EXPECT_NE(console_text().find("Line too long (1000000 characters, at most 255): not run."), std::string::npos)
        << console_text();
}

TEST_F(Console, LinesFromOtherThreadsRunOnTheMainThreadInArrivalOrder)
{
    std::thread client([] {
        for (const char* line : {"first line", "second line", "third line"}) post_command_line(line);
    });
    client.join();
    EXPECT_EQ(count_of(session_log(), "CMD:"), 0);  // nothing runs on the client's thread
    run_posted_commands();
    const std::string log = session_log();
    const auto a = log.find("CMD: first line"), b = log.find("CMD: second line"),
               c = log.find("CMD: third line");
    ASSERT_NE(c, std::string::npos);
    EXPECT_LT(a, b);
    EXPECT_LT(b, c);
}

}  // namespace

namespace {

// Headless lines carry the simulated time in whole seconds, cut down; a clock not yet running
// (or an absurd reading) shows as zero rather than as garbage.
TEST(ConsoleTime, PrefixOfTheSimulatedTime)
{
    const struct {
        double simtime_s;
        const char* expected;
    } cases[] = {
        {0.0, "[00:00:00] "},       {151.9, "[00:02:31] "},          {3599.95, "[00:59:59] "},
        {3600.0, "[01:00:00] "},    {86400.0 * 5, "[120:00:00] "},   {-3.0, "[00:00:00] "},
        {std::nan(""), "[00:00:00] "}, {INFINITY, "[00:00:00] "},
    };
    for (const auto& c : cases) EXPECT_EQ(console_time_prefix(c.simtime_s), c.expected) << c.simtime_s;
}

}  // namespace
