// The console under ThreadSanitizer: replies written from several threads while the operator
// enters lines, and command lines posted from several threads while the main thread runs them.
// console.cpp is built into this binary on its own (ThreadSanitizer cannot share a binary with
// AddressSanitizer), with the little it needs of the program defined here.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/message_box.h"
#include "core/module_init.h"

namespace {
std::vector<std::string> entered;  // EnterCommand runs on the main thread only
}  // namespace

bool ap_panel_up = true;
bool headless = false;

bool EnterCommand(char* line)
{
    entered.emplace_back(line);
    return true;
}

namespace {

constexpr int WRITERS = 4;
constexpr int LINES_PER_WRITER = 400;

TEST(ConsoleThreads, RepliesFromOtherThreadsNeverTouchTheLinesTheOperatorEntersNorThePanelComingAndGoing)
{
    entered.clear();
    console_reset();
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([w] {
            for (int k = 0; k < LINES_PER_WRITER; ++k)
                add_keyb_buffer(("reply " + std::to_string(w) + "/" + std::to_string(k)).c_str(), 0);
        });
    int typed = 0;
    for (; typed < 200; ++typed) {
        if (typed % 10 == 5) console_set_panel(false);  // the panel closes and comes back
        if (typed % 10 == 7) console_set_panel(true);
        console_enter_line("set alt 5000");
        const std::string text = console_text();
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '>');
    }
    for (auto& t : writers) t.join();
    ASSERT_EQ(entered.size(), static_cast<std::size_t>(typed));
    for (const auto& line : entered) EXPECT_EQ(line, "set alt 5000");
    EXPECT_LE(console_text().size(), 896u);
}

TEST(ConsoleThreads, PostedLinesRunOnTheMainThreadEachClientInItsOrder)
{
    entered.clear();
    std::vector<std::thread> clients;
    for (int c = 0; c < WRITERS; ++c)
        clients.emplace_back([c] {
            for (int k = 0; k < LINES_PER_WRITER; ++k)
                post_command_line("client " + std::to_string(c) + " " + std::to_string(k));
        });
    // The main thread runs what has arrived while the clients still post.
    for (int turn = 0; turn < 100; ++turn) run_posted_commands();
    for (auto& t : clients) t.join();
    run_posted_commands();
    ASSERT_EQ(entered.size(), static_cast<std::size_t>(WRITERS * LINES_PER_WRITER));
    std::vector<int> next(WRITERS, 0);
    for (const auto& line : entered) {
        int c = -1, k = -1;
        ASSERT_EQ(std::sscanf(line.c_str(), "client %d %d", &c, &k), 2) << line;
        ASSERT_GE(c, 0);
        ASSERT_LT(c, WRITERS);
        EXPECT_EQ(k, next[c]++) << line;
    }
}

}  // namespace
