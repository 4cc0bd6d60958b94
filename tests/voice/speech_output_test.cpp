// The voice layer's synthesizer behind the core's speech queue: a line is started inside the
// call, and completed only once its spoken length has passed on the simulated clock (the
// published snapshot's time), on the virtual clock by the main thread's poll, on the real clock
// by the speaking thread. No sound card is needed: without one nothing is heard, the pacing stays.

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "core/snapshot.h"
#include "core/speech_queue.h"
#include "platform/clock/clock.h"
#include "platform/speech/audio.h"
#include "voice/speech_output.h"

namespace {

void publish_time(double simtime_s)
{
    Snapshot s;
    s.valid = true;
    s.simtime_s = simtime_s;
    publish_snapshot(s);
}

class SpeechOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset_speech_queue();
        publish_time(100.0);
        dir_ = std::filesystem::temp_directory_path() / ("skyvane-speech-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
    }
    void TearDown() override
    {
        set_speech_output_options({});
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
};

TEST_F(SpeechOutput, OnTheVirtualClockALineEndsWhenItsLengthHasPassed)
{
    platform::clock_use_virtual();
    SpeechOutputOptions o;
    o.record_dir = dir_.string();
    set_speech_output_options(o);
    std::string error;
    auto synth = make_speech_synth(error);
    ASSERT_TRUE(synth) << error;
    ASSERT_TRUE(synth->speak_async("Altitude set to 5000 ft."));
    EXPECT_FALSE(speechenginefree) << "started inside the call";
    EXPECT_FALSE(synth->speak_async("again")) << "one line at a time";

    // The recorded line tells its length: about 1.5 s at 140 words per minute.
    platform::speech::Audio audio;
    ASSERT_TRUE(platform::speech::read_wav((dir_ / "001.wav").string(), audio, error)) << error;
    const double length_s = audio.duration_s();
    EXPECT_GT(length_s, 0.8);
    EXPECT_LT(length_s, 3.0);
    std::ifstream index(dir_ / "index.txt");
    std::stringstream text;
    text << index.rdbuf();
    EXPECT_EQ(text.str(), "100.0 001.wav Altitude set to 5000 ft.\n");

    publish_time(100.0 + length_s - 0.1);
    synth->poll();
    EXPECT_FALSE(speechenginefree) << "not before its length has passed";
    publish_time(100.0 + length_s + 0.1);
    synth->poll();
    EXPECT_TRUE(speechenginefree);
    EXPECT_TRUE(synth->speak_async("next"));
}

TEST_F(SpeechOutput, OnTheRealClockItsThreadEndsTheLineAndStopsWhenReleased)
{
    platform::clock_use_real();
    std::string error;
    auto synth = make_speech_synth(error);
    ASSERT_TRUE(synth) << error;
    ASSERT_TRUE(synth->speak_async("Copy that."));
    EXPECT_FALSE(speechenginefree);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(speechenginefree) << "the simulated clock has not moved";
    publish_time(160.0);
    for (int i = 0; i < 500 && !speechenginefree; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(speechenginefree);

    // Released while a line is spoken: the thread ends at once and no completion comes.
    ASSERT_TRUE(synth->speak_async("Good idea, Sir."));
    const auto before = std::chrono::steady_clock::now();
    synth.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(500));
    EXPECT_FALSE(speechenginefree);
    platform::clock_use_virtual();
}

TEST_F(SpeechOutput, AnUnknownVoiceMakesNoSynthesizerAndSaysWhy)
{
    SpeechOutputOptions o;
    o.voice = "xx-nowhere";
    set_speech_output_options(o);
    std::string error;
    EXPECT_FALSE(make_speech_synth(error));
    EXPECT_NE(error.find("xx-nowhere"), std::string::npos) << error;
}

}  // namespace
