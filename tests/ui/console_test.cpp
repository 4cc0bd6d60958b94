#include <gtest/gtest.h>

#include <QWidget>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "../support/cycle_fixture.h"
#include "ui/console.h"
#include "ui/message_box.h"

namespace {

class Console : public CycleFixture {
protected:
    void SetUp() override
    {
        CycleFixture::SetUp();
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
    hApWindow = nullptr;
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
