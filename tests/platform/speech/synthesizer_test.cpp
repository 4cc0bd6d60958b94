#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "levels.h"
#include "platform/speech/synthesizer.h"

namespace ps = platform::speech;

namespace {

std::unique_ptr<ps::Synthesizer> make(const ps::SynthOptions& options = {})
{
    std::string error;
    auto s = ps::Synthesizer::create(options, error);
    EXPECT_TRUE(s) << error;
    EXPECT_TRUE(error.empty()) << error;
    return s;
}

// From the first to the last audible sample, in seconds: the silence eSpeak NG puts around a line
// depends on the line spoken before it.
double spoken_s(const ps::Audio& a)
{
    const auto loud = [](std::int16_t s) { return std::abs(s) > 100; };
    const auto first = std::find_if(a.samples.begin(), a.samples.end(), loud);
    if (first == a.samples.end()) return 0.0;
    const auto last = std::find_if(a.samples.rbegin(), a.samples.rend(), loud).base();
    return static_cast<double>(last - first) / a.sample_rate_hz;
}

// eSpeak NG varies its pitch and timing a little at random, so the same line differs by a few
// samples from one call to the next: lines are compared by the length of their sound.
::testing::AssertionResult same_length(const ps::Audio& a, const ps::Audio& b)
{
    const double da = spoken_s(a), db = spoken_s(b);
    if (db > 0 && std::abs(da - db) <= 0.01 * db) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << da << " s against " << db << " s of sound";
}

std::size_t code_points(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

// Replies as the program words them, run together and cut to exactly 255 bytes.
std::string line_of_255_bytes()
{
    std::string text;
    while (text.size() < 255)
        text += "Flight level three five zero, heading two seven zero, speed two hundred and eighty knots, "
                "descending to four thousand feet. ";
    return text.substr(0, 255);
}

}  // namespace

TEST(Synthesizer, SpeaksRepliesIntoMemory)
{
    auto synth = make();
    ASSERT_TRUE(synth);
    EXPECT_EQ(synth->sample_rate_hz(), 22050);
    const std::string texts[] = {
        "Altitude set to 5000 ft.",
        "Current altitude is 3000 feet, Sir.",
        "Heading two seven zero.",
        "Please say again, Sir.",
        "Landing gear is down. Flaps are set to 30 degrees.",
        line_of_255_bytes(),
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string error = "stale";
        const ps::Audio a = synth->synthesize(text, &error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_EQ(a.sample_rate_hz, 22050);
        const double ms_per_char = a.duration_s() * 1000.0 / static_cast<double>(code_points(text));
        EXPECT_GE(ms_per_char, 40.0);
        EXPECT_LE(ms_per_char, 150.0);
        // 20 ms frames; quiet ones (pauses, the silence at the ends) left out.
        const speech_test::Frames f = speech_test::frames(a.samples, 441);
        EXPECT_GT(f.voiced_rms_dbfs, -40.0);
        EXPECT_GT(f.voiced, f.total / 2);
        std::printf("  %5.1f ms/char, voiced RMS %5.1f dBFS, %4.2f s: %.40s\n", ms_per_char, f.voiced_rms_dbfs,
                    a.duration_s(), text.c_str());
    }
    EXPECT_EQ(line_of_255_bytes().size(), 255u);
}

TEST(Synthesizer, LongerLinesAreCutAt255Bytes)
{
    auto synth = make();
    ASSERT_TRUE(synth);
    std::string ten_kb = line_of_255_bytes();
    while (ten_kb.size() < 10000) ten_kb += " and then the same again";
    const ps::Audio whole = synth->synthesize(ten_kb);
    const ps::Audio cut = synth->synthesize(line_of_255_bytes());
    ASSERT_FALSE(cut.samples.empty());
    EXPECT_TRUE(same_length(whole, cut));
}

TEST(Synthesizer, CutUtf8)
{
    const std::string euro = "\xE2\x82\xAC";        // 3 bytes
    const std::string plane = "\xE2\x9C\x88";       // 3 bytes
    const std::string smile = "\xF0\x9F\x98\x80";   // 4 bytes
    struct Case {
        std::string text;
        std::size_t max;
        std::string expect;
    };
    const Case cases[] = {
        {"abc", 2, "ab"},
        {"abc", 3, "abc"},
        {"abc", 255, "abc"},
        {"abc", 0, ""},
        {"a\xC3\xA9", 2, "a"},
        {"a\xC3\xA9", 3, "a\xC3\xA9"},
        {"x" + euro + "y", 2, "x"},
        {"x" + euro + "y", 3, "x"},
        {"x" + euro + "y", 4, "x" + euro},
        {plane + smile, 6, plane},
        {plane + smile, 7, plane + smile},
        {smile, 3, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text + " / " + std::to_string(c.max));
        EXPECT_EQ(ps::cut_utf8(c.text, c.max), c.expect);
    }
    std::string many;
    for (int i = 0; i < 200; ++i) many += "\xC3\xA9";
    EXPECT_EQ(ps::cut_utf8(many, 255).size(), 254u);
}

TEST(Synthesizer, BlankTextGivesNoSamples)
{
    auto synth = make();
    ASSERT_TRUE(synth);
    for (const char* text : {"", " ", "\t\n  \r"}) {
        SCOPED_TRACE(text);
        std::string error = "stale";
        const ps::Audio a = synth->synthesize(text, &error);
        EXPECT_TRUE(a.samples.empty());
        EXPECT_EQ(a.sample_rate_hz, 22050);
        EXPECT_TRUE(error.empty()) << error;
    }
}

TEST(Synthesizer, RefusesUnknownVoiceAndRateOutOfRange)
{
    struct Case {
        ps::SynthOptions options;
        std::string expect;
    };
    const Case cases[] = {
        {{"xx-nowhere", 140}, "Speech voice 'xx-nowhere' not found"},
        {{"", 140}, "Speech voice '' not found"},
        {{"../../../etc/passwd", 140}, "Speech voice '../../../etc/passwd' not found"},
        {{std::string(5000, 'q'), 140}, "Speech voice 'qqqq"},
        {{"en-us", 79}, "Speech rate 79 wpm is outside 80-450"},
        {{"en-us", 451}, "Speech rate 451 wpm is outside 80-450"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        std::string error;
        EXPECT_FALSE(ps::Synthesizer::create(c.options, error));
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
    }
    // A refused voice leaves eSpeak NG speaking with the voice it had.
    auto synth = make();
    ASSERT_TRUE(synth);
    const ps::Audio before = synth->synthesize("Current altitude is 3000 feet, Sir.");
    std::string error;
    EXPECT_FALSE(ps::Synthesizer::create({"xx-nowhere", 140}, error));
    EXPECT_TRUE(same_length(synth->synthesize("Current altitude is 3000 feet, Sir."), before));
}

TEST(Synthesizer, ListsVoices)
{
    auto synth = make();
    ASSERT_TRUE(synth);
    const std::vector<ps::VoiceInfo> voices = synth->voices();
    EXPECT_GT(voices.size(), 10u);
    const auto us = std::find_if(voices.begin(), voices.end(), [](const ps::VoiceInfo& v) { return v.language == "en-us"; });
    ASSERT_NE(us, voices.end());
    for (const ps::VoiceInfo& v : voices) {
        EXPECT_FALSE(v.name.empty());
        EXPECT_FALSE(v.language.empty()) << v.name;
    }
    // What the list offers, a synthesizer takes: every voice by its language ("en-gb" lives in a
    // voice file named otherwise), and by name.
    for (const ps::VoiceInfo& v : voices) {
        SCOPED_TRACE(v.language);
        std::string error;
        EXPECT_TRUE(ps::Synthesizer::create({v.language, 140}, error)) << error;
    }
    std::string error;
    EXPECT_TRUE(ps::Synthesizer::create({us->name, 140}, error)) << error;
}

// Text that would mean something to eSpeak NG with markup or phoneme input switched on is read
// as text: nothing is refused, and no markup pause of seconds appears.
TEST(Synthesizer, MarkupIsNotInterpreted)
{
    auto synth = make();
    ASSERT_TRUE(synth);
    const std::string texts[] = {
        "<speak>Altitude set to 5000 ft.</speak>",
        "one <break time=\"5s\"/> two",
        "one <break time=\"5000ms\"></break> two",
        "Turn <prosody rate=\"x-slow\">left</prosody> now",
        "[[h@l'oU]] a < b > c & d",
        "<?xml version=\"1.0\"?><!-- hidden -->",
        std::string("Gear\0down", 9),
        "\xFF\xFE invalid \xC3 UTF-8 \x80",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        std::string error;
        const ps::Audio a = synth->synthesize(text, &error);
        EXPECT_TRUE(error.empty()) << error;
        EXPECT_FALSE(a.samples.empty());
        const speech_test::Frames f = speech_test::frames(a.samples, 441);
        EXPECT_LT(f.longest_quiet_run * 0.02, 1.0);
    }
    // Both halves of a line with a NUL are spoken.
    EXPECT_GT(synth->synthesize(std::string("Gear\0down", 9)).samples.size(), synth->synthesize("Gear").samples.size());
}

// Several threads with synthesizers of different rates: each line comes out as it does alone,
// so the shared engine sets each caller's voice and rate and keeps lines apart.
TEST(Synthesizer, ThreadsAndRatesDoNotMix)
{
    auto slow = make({"en-us", 140});
    auto fast = make({"en-us", 280});
    ASSERT_TRUE(slow && fast);
    const std::string lines[] = {"Altitude set to 5000 ft.", "Current altitude is 3000 feet, Sir."};
    ps::Audio expected[2][2];
    for (int l = 0; l < 2; ++l) {
        expected[0][l] = slow->synthesize(lines[l]);
        expected[1][l] = fast->synthesize(lines[l]);
        EXPECT_LT(expected[1][l].duration_s(), expected[0][l].duration_s() * 0.75);
    }
    std::vector<int> mismatches(4, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 6; ++i) {
                const int which = (t + i) % 2, l = (t / 2 + i) % 2;
                ps::Synthesizer& s = which == 0 ? *slow : *fast;
                if (!same_length(s.synthesize(lines[l]), expected[which][l])) ++mismatches[t];
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(mismatches, std::vector<int>(4, 0));
}

// The engine's thread ends with the last synthesizer and a new one starts cleanly after it.
TEST(Synthesizer, StartsAgainAfterTheLastIsGone)
{
    ps::Audio first;
    {
        auto synth = make();
        ASSERT_TRUE(synth);
        first = synth->synthesize("Cleared to land.");
    }
    auto synth = make();
    ASSERT_TRUE(synth);
    EXPECT_TRUE(same_length(synth->synthesize("Cleared to land."), first));
}
