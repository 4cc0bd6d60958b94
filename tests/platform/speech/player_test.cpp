#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/speech/player.h"

namespace ps = platform::speech;

// OpenAL's null driver, as the test script sets it: a device that plays into nothing, which the
// player must treat as no device. Set here too, so that a run from a desktop stays silent and
// sees the same.
TEST(Player, WithoutSoundDeviceSaysSoOnceAndPlaysNothing)
{
    ::setenv("ALSOFT_DRIVERS", "null", 1);
    std::vector<std::string> log;
    ps::Player player([&](const std::string& line) { log.push_back(line); });

    ps::Audio beep{22050, std::vector<std::int16_t>(22050 / 5, 0)};
    for (std::size_t i = 0; i < beep.samples.size(); ++i) beep.samples[i] = (i / 25) % 2 ? 8000 : -8000;
    EXPECT_FALSE(player.start(beep));
    EXPECT_FALSE(player.playing());
    EXPECT_FALSE(player.has_device());
    EXPECT_FALSE(player.start(beep));
    player.stop();
    EXPECT_FALSE(player.playing());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("No sound device"), std::string::npos) << log[0];
    EXPECT_NE(log[0].find("speech is not played"), std::string::npos) << log[0];

    // Nothing to play: nothing played, and nothing more to say.
    EXPECT_FALSE(player.start(ps::Audio{22050, {}}));
    EXPECT_FALSE(player.start(ps::Audio{0, {1, 2, 3}}));
    EXPECT_EQ(log.size(), 1u);

    // A player without a log sink is just as quiet.
    ps::Player silent;
    EXPECT_FALSE(silent.start(beep));
}
