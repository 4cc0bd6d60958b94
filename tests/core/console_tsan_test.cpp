// The console under ThreadSanitizer: replies written from several threads while the operator
// enters lines, command lines posted from several threads while the main thread runs them, and
// spoken replies queued from several threads while the main thread hands them to a synthesizer.
// console.cpp is built into this binary on its own (ThreadSanitizer cannot share a binary with
// AddressSanitizer), with the little it needs of the program defined here.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/console.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/session_log.h"
#include "core/speech_queue.h"
#include "settings/settings_globals.h"

namespace {
std::vector<std::string> entered;  // EnterCommand runs on the main thread only
}  // namespace

bool ap_panel_up = true;
bool headless = false;
bool speechoutput = true;
void write_dbgline(const char*) {}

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

// A synthesizer that speaks instantly: started inside the call, completed by a thread of its own,
// as a real one does.
class InstantSynth final : public SpeechSynth {
public:
    std::vector<std::string> spoken;  // main thread only
    bool speak_async(const std::string& text) override
    {
        spoken.push_back(text);
        speechSynth_SpeakStarted();
        if (completer_.joinable()) completer_.join();
        completer_ = std::thread([] { speechSynth_SpeakCompleted(); });
        return true;
    }
    ~InstantSynth() override
    {
        if (completer_.joinable()) completer_.join();
    }

private:
    std::thread completer_;
};

InstantSynth* instant = nullptr;

TEST(SpeechThreads, LinesQueuedFromManyThreadsAreSpokenWholeAndEachWriterInItsOrder)
{
    reset_speech_queue();
    register_speech_synth_factory([](std::string&) -> std::unique_ptr<SpeechSynth> {
        auto s = std::make_unique<InstantSynth>();
        instant = s.get();
        return s;
    });
    ASSERT_TRUE(start_speech_output());
    constexpr int LINES = 10000;
    std::atomic<int> writing{WRITERS};
    std::vector<std::thread> writers;
    for (int w = 0; w < WRITERS; ++w)
        writers.emplace_back([w, &writing] {
            for (int k = 0; k < LINES; ++k) {
                // Long lines: a torn one would show a mix of two writers' text.
                const std::string line = "writer " + std::to_string(w) + " line " + std::to_string(k) + " " +
                                         std::string(200, static_cast<char>('a' + w));
                add_keyb_buffer(line.c_str(), 2);
            }
            --writing;
        });
    while (writing > 0 || !speech_queue_lines().empty()) speak_if_required();
    for (auto& t : writers) t.join();
    const std::vector<std::string> spoken = instant->spoken;
    stop_speech_output();
    ASSERT_FALSE(spoken.empty());
    std::vector<int> last(WRITERS, -1);
    for (const std::string& line : spoken) {
        int w = -1, k = -1, used = 0;
        ASSERT_EQ(std::sscanf(line.c_str(), "writer %d line %d %n", &w, &k, &used), 2) << line;
        ASSERT_GE(w, 0);
        ASSERT_LT(w, WRITERS);
        EXPECT_EQ(line.substr(static_cast<std::size_t>(used)), std::string(200, static_cast<char>('a' + w))) << line;
        EXPECT_GT(k, last[w]) << "writer " << w << " out of order";
        last[w] = k;
    }
}

}  // namespace
