// The spoken side of the core: the speech queue with a synthesizer that records what it is asked,
// the phonetic spelling, the stock phrases, and the spoken reports of the "say" family at fixed
// readings. No sound, no Qt: the core on its own.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "commands/info_commands.h"
#include "commands/interpreter.h"
#include "core/console.h"
#include "core/module_init.h"
#include "core/speech_queue.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "navdata/targets.h"
#include "platform/clock/clock.h"
#include "settings/settings_globals.h"

namespace {

// Speaks nothing: records the line, reports the start at once and the end when told.
class RecordingSynth final : public SpeechSynth {
public:
    static inline std::vector<std::string> spoken;
    static inline bool fail = false;
    bool speak_async(const std::string& text) override
    {
        if (fail) return false;
        spoken.push_back(text);
        speechSynth_SpeakStarted();
        return true;
    }
};

// Each call hands out a new synthesizer and leaves its string argument untouched; the record stays
// shared because `spoken` and `fail` are static, so lines outlive a stop and restart of speech
// output.
std::unique_ptr<SpeechSynth> make_recording(std::string&) { return std::make_unique<RecordingSynth>(); }

class Speech : public ::testing::Test {
protected:
    // The virtual clock is chosen before the autopilot is made, so the stock-phrase test can move
    // time with `clock_tick` alone. `ap_panel_up` is raised because console replies are written
    // only while the panel is up.
    void SetUp() override
    {
        platform::clock_use_virtual();
        create_autopilot();
        ap_panel_up = true;
        console_reset();
        speechoutput = true;
        reset_speech_queue();
        RecordingSynth::spoken.clear();
        RecordingSynth::fail = false;
        register_speech_synth_factory(make_recording);
    }
    // Output is stopped while the recording factory is still registered; then the factory, queue
    // and globals go back to where the next test expects them.
    void TearDown() override
    {
        stop_speech_output();
        register_speech_synth_factory(nullptr);
        reset_speech_queue();
        speechoutput = true;
        ap_panel_up = false;
        destroy_autopilot();
    }
    // One one-second event, then the line spoken ends.
    static void second()
    {
        // A line starts only when the synthesizer is free, and `RecordingSynth` never reports an
        // end by itself. Each call therefore starts at most one line and then ends it, so 255
        // queued lines need 255 calls.
        speak_if_required();
        speechSynth_SpeakCompleted();
    }
    static bool run(const char* text)
    {
        // `EnterCommand` takes a writable `char*`, so the literal is copied into a local buffer.
        // Text beyond 255 characters is cut by `snprintf`.
        char line[256];
        std::snprintf(line, sizeof line, "%s", text);
        return EnterCommand(line);
    }
};

// Each word is spelled with a leading space. An L or R after a digit reads Left or Right, and
// elsewhere Lima or Romeo. Case is ignored, and `-`, `/` and `.` are dropped, so "-/." spells to
// nothing.
TEST_F(Speech, SpellingOfIdentifiersAndRunways)
{
    const struct {
        const char* text;
        const char* spelled;
    } cases[] = {
        {"27L", " Two Seven Left"},  {"27R", " Two Seven Right"}, {"LR", " Lima Romeo"},
        {"R27", " Romeo Two Seven"}, {"a-1", " Alpha One"},       {"KSFO 28l", " Kilo Sierra Foxtrot Oscar Two Eight Left"},
        {"x", " X-Ray"},             {"", ""},                    {"-/.", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(spelling(c.text), c.spelled) << c.text;
    // 60 letters spell to far more than a line holds: cut after the last whole word.
    const std::string long_spelled = spelling(std::string(60, 'q').c_str());
    EXPECT_LE(long_spelled.size(), 255u);
    EXPECT_EQ(long_spelled.substr(long_spelled.size() - 7), " Quebec");
}

TEST_F(Speech, SpellQueuesSpeechOnlyAndNothingWhileSpeechIsOff)
{
    // "spell" writes no console reply, only a speech line.
    ASSERT_TRUE(run("spell 27L"));
    EXPECT_EQ(speech_queue_lines(), std::vector<std::string>{" Two Seven Left"});
    EXPECT_EQ(console_text(), ">") << "speech only";
    reset_speech_queue();
    // With speech off, even a direct mode-2 line queues nothing, and "spell" answers on the
    // console instead.
    speechoutput = false;
    ASSERT_TRUE(run("spell 27L"));
    add_keyb_buffer("gone", 2);
    EXPECT_TRUE(speech_queue_lines().empty());
    EXPECT_EQ(console_text(), ">Speech output is disabled.\r\n>");
}

TEST_F(Speech, AQueueOf255LinesIsSpokenInOrderOneASecondAndTheRestIsLost)
{
    for (int i = 0; i < 300; ++i) add_keyb_buffer(("line " + std::to_string(i)).c_str(), 2);
    EXPECT_EQ(speechindex, 255);
    ASSERT_TRUE(start_speech_output());
    for (int s = 0; s < 300; ++s) second();
    ASSERT_EQ(RecordingSynth::spoken.size(), 255u);
    for (int i = 0; i < 255; ++i) EXPECT_EQ(RecordingSynth::spoken[static_cast<std::size_t>(i)], "line " + std::to_string(i));
}

TEST_F(Speech, OneLineStartsPerSecondAndNotWhileTheLastOneIsStillSpoken)
{
    ASSERT_TRUE(start_speech_output());
    // Mode 1 lines are both spoken and written to the console, which the last check reads back.
    add_keyb_buffer("first", 1);
    add_keyb_buffer("second", 1);
    speak_if_required();
    speak_if_required();  // the first is still being spoken
    EXPECT_EQ(RecordingSynth::spoken, std::vector<std::string>{"first"});
    speechSynth_SpeakCompleted();
    speak_if_required();
    EXPECT_EQ(RecordingSynth::spoken, (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(console_text(), ">first\r\n>second\r\n>");
}

// A stop request waits for the line being spoken to end, then drops every waiting line at the next
// free call. It is not kept when nothing waits, so "later" is still spoken.
TEST_F(Speech, AStopRequestLetsTheLineEndAndDropsTheWaitingOnes)
{
    ASSERT_TRUE(start_speech_output());
    for (const char* t : {"speaking", "a", "b", "c", "d", "e"}) add_keyb_buffer(t, 2);
    speak_if_required();  // "speaking" starts
    request_speech_stop();
    speak_if_required();  // still speaking: nothing happens yet
    EXPECT_EQ(speech_queue_lines().size(), 5u);
    speechSynth_SpeakCompleted();
    speak_if_required();  // free: the five go
    EXPECT_TRUE(speech_queue_lines().empty());
    for (int s = 0; s < 3; ++s) second();
    EXPECT_EQ(RecordingSynth::spoken, std::vector<std::string>{"speaking"});
    request_speech_stop();  // nothing waiting: no request is kept for the next lines
    add_keyb_buffer("later", 2);
    second();
    EXPECT_EQ(RecordingSynth::spoken.back(), "later");
}

TEST_F(Speech, WithoutASynthesizerLinesWaitAndTheErrorIsSaidOncePerRun)
{
    // With no factory, `start_speech_output` fails and says so once.
    register_speech_synth_factory(nullptr);
    EXPECT_FALSE(start_speech_output());
    EXPECT_EQ(console_text(), ">ERROR: Speech output initiate exception.\r\n>");
    console_reset();
    reset_speech_queue();
    add_keyb_buffer("waiting", 2);
    // Five tries while no synthesizer exists give one error, not five. The error text is not
    // itself queued, and the waiting line stays.
    for (int s = 0; s < 5; ++s) speak_if_required();
    EXPECT_EQ(console_text(), ">ERROR: Speech output exception.\r\n>") << "once, and not queued";
    EXPECT_EQ(speech_queue_lines(), std::vector<std::string>{"waiting"});
    // The synthesizer comes: the line is spoken, and a later failure run is said again.
    register_speech_synth_factory(make_recording);
    ASSERT_TRUE(start_speech_output());
    second();
    EXPECT_EQ(RecordingSynth::spoken, std::vector<std::string>{"waiting"});
    // After a successful line, a new failure counts as a new run, so the error is written a second
    // time.
    RecordingSynth::fail = true;
    add_keyb_buffer("again", 2);
    speak_if_required();
    EXPECT_EQ(console_text(), ">ERROR: Speech output exception.\r\n>ERROR: Speech output exception.\r\n>");
}

TEST_F(Speech, LongAndMultiByteLinesAreCutOnACharacterBoundary)
{
    // The two-byte character takes bytes 255 and 256, past the line limit. The whole character is
    // dropped rather than half of it, which leaves exactly the 254 `a`s.
    std::string text(254, 'a');
    text += "\xC3\xA9";  // an e with acute accent: bytes 255 and 256
    add_keyb_buffer(text.c_str(), 2);
    ASSERT_EQ(speech_queue_lines().size(), 1u);
    EXPECT_EQ(speech_queue_lines()[0], std::string(254, 'a'));
}

TEST_F(Speech, StockPhrasesAgreeWithinASecondAndComeFromTheirLists)
{
    char a[SPEECH_LINE_SIZE], b[SPEECH_LINE_SIZE];
    // Both calls fall in the same clock second, so they must pick the same phrase.
    EXPECT_STREQ(randomaffirms(a), randomaffirms(b));
    EXPECT_STREQ(randomafterlandings(a), randomafterlandings(b));
    // Over a minute of the clock the after-landing phrases vary and every one is a sentence.
    std::vector<std::string> seen;
    // Each round moves the clock by 10 ticks, so 60 rounds cover a minute. At least 4 distinct
    // phrases must turn up.
    for (int s = 0; s < 60; ++s) {
        for (int t = 0; t < 10; ++t) platform::clock_tick();
        const std::string p = randomafterlandings(a);
        EXPECT_TRUE(p.back() == '.' || p.back() == '?') << p;
        if (std::find(seen.begin(), seen.end(), p) == seen.end()) seen.push_back(p);
    }
    EXPECT_GE(seen.size(), 4u);
}

// The spoken reports at fixed readings: the lines queued, in order.
TEST_F(Speech, SayReportsAtFixedReadings)
{
    Autopilot& a = *app;
    // Readings are stored in the autopilot's internal units: feet and knots through the `FEET` and
    // `KNOTS` factors, and latitude and longitude in radians through `DEG`. The spoken lines
    // convert them back.
    a.altitude = 3000.0 * FEET;
    a.ias = 110.0 * KNOTS;
    a.climbrate = 500.0 * FEET / 60.0;
    a.heading = 275.0;
    a.magvar = 13.4;
    a.windspeed = 12.0;
    a.winddirection = 250.0;
    a.temperature = 15.5;
    a.fuelpounds = 240.0;
    a.fuelgallons = 40.0;
    a.fuelcapacity = 53.0;
    a.elevatortrim = -12.0;
    a.latitude = 37.5 / DEG;
    a.longitude = -122.25 / DEG;
    a.simzulutime = 1'781'100'000;  // Wed 10 June 2026 14:00:00 UTC
    // Local time is set 7 hours behind UTC, so the expected second simtime line reads 07 hours.
    a.simlocaltime = a.simzulutime - 7 * 3600;
    const struct {
        const char* command;
        std::vector<std::string> spoken;
    } cases[] = {
        {"say altitude", {"Current altitude is 3000 feet, Sir."}},
        {"say airspeed", {"Indicated airspeed is  110 knots, Sir."}},
        {"say climbrate", {"Climbrate is  500 feet per minute, Sir."}},
        {"say heading", {"Current heading is  275 degrees, Sir."}},
        {"say magnetic variation", {"Magnetic vatiation is 13.4 degrees, Sir."}},
        {"say wind", {"Ambient wind is   12 knots from  250 degrees, Sir."}},
        {"say temperature", {"Outside temperature is 15.5 degrees Celsius, Sir."}},
        {"say elevatortrim", {"Elevator trim is currently  -12 percent, Sir."}},
        {"say fuel", {"We have 240.0 pounds of fuel left, Sir. This is 75.5 percent of total capacity."}},
        {"say position", {"GPS position is -122.250 longitude and 37.500 latitude.\n"}},
        {"say destinationdistance", {"Destination has not been set, Sir."}},
        {"say simtime",
         {"Today is Wednesday, June 10 2026. UTC time is 14 hours, 00 minutes and 00 seconds.",
          "Local time is 07 hours, 00 minutes and 00 seconds."}},
        {"speak hello   world", {"hello world"}},
    };
    for (const auto& c : cases) {
        // The queue is emptied before each command, so only that command's lines are compared.
        reset_speech_queue();
        EXPECT_TRUE(run(c.command)) << c.command;
        EXPECT_EQ(speech_queue_lines(), c.spoken) << c.command;
    }
    reset_speech_queue();
    ASSERT_TRUE(run("say status"));
    const std::vector<std::string> status = speech_queue_lines();
    // "say status" queues nine lines; the fuel report is the eighth and the closing sentence the
    // ninth.
    ASSERT_EQ(status.size(), 9u);
    EXPECT_EQ(status[7], "In our fuel tanks are  240.0 pounds left. This is 75.5 percent of our total capacity.");
    EXPECT_EQ(status[8], "All systems are in excellent shape, Sir.");
}

TEST_F(Speech, FuelWithoutACapacityNeverSaysNotANumber)
{
    // With zero capacity the percentage would be 0 / 0. The fuel line stops after the pounds
    // instead.
    app->fuelpounds = 10.0;
    app->fuelgallons = 0.0;
    app->fuelcapacity = 0.0;
    ASSERT_TRUE(run("say fuel"));
    ASSERT_TRUE(run("say status"));
    for (const std::string& line : speech_queue_lines()) EXPECT_EQ(line.find("nan"), std::string::npos) << line;
    EXPECT_EQ(speech_queue_lines().front(), "We have 10.0 pounds of fuel left, Sir.");
}

TEST_F(Speech, DestinationDistanceSaysTheThreeLinesOnConsoleAndSpeech)
{
    std::snprintf(dep.ident, sizeof dep.ident, "KSFO");
    std::snprintf(dest.ident, sizeof dest.ident, "KSJC");
    // The distances are in metres: 18520 m / 1852 = 10.0 NM and 55560 m / 1852 = 30.0 NM. An ETA
    // of 2:05:59 is spoken as 02 hours and 05 minutes, so the seconds are dropped, not rounded.
    distance_dep = 18520;
    distance_dest = 55560;
    eta_sec = 2 * 3600 + 5 * 60 + 59;
    ASSERT_TRUE(run("say destinationdistance"));
    const std::vector<std::string> lines = speech_queue_lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "Distance from departure KSFO is now 10.0 nautical miles, Sir.");
    EXPECT_EQ(lines[1], "Distance to destination KSJC is 30.0 nautical miles.");
    EXPECT_EQ(lines[2], "With current heading and airspeed it will take us approximately 02 hours and 05 minutes to "
                        "reach our destination.");
    EXPECT_NE(console_text().find("Distance to destination KSJC"), std::string::npos);
    // `dep` and `dest` are globals, so their idents are cleared for the tests that follow.
    dep.ident[0] = dest.ident[0] = '\0';
}

TEST_F(Speech, RealtimeSentenceEndings)
{
    const struct {
        int day;
        const char* ending;
    } cases[] = {{1, "1st"}, {2, "2nd"}, {3, "3rd"}, {4, "4th"}, {21, "21th"}, {22, "22th"}, {31, "31th"}};
    for (const auto& c : cases) {
        struct tm utc {};
        utc.tm_year = 2026 - 1900;
        utc.tm_mon = 0;
        utc.tm_mday = c.day;
        utc.tm_hour = 9;
        struct tm local = utc;
        local.tm_hour = 10;
        const std::string s = realtime_sentence(utc, local);
        EXPECT_NE(s.find(std::string("January ") + c.ending + " 2026."), std::string::npos) << s;
        EXPECT_NE(s.find("This is 10 00 local time, sir."), std::string::npos) << s;
    }
}

TEST_F(Speech, SpeakfReadsABookLineByLineAndRefusesPaths)
{
    // The process id keeps the directory apart from other runs. The working directory is changed
    // because books are looked up under `Books` relative to it.
    const auto dir = std::filesystem::temp_directory_path() / ("skyvane-books-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Books");
    { std::ofstream(dir / "Books" / "crew.txt") << "  Welcome aboard.\t \n\tFasten your seat belts.\n"; }
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    ASSERT_TRUE(run("speakf crew"));
    // Surrounding blanks and tabs are trimmed from each line. The final newline leaves an empty
    // last line, which is queued too.
    EXPECT_EQ(speech_queue_lines(), (std::vector<std::string>{"Welcome aboard.", "Fasten your seat belts.", ""}));
    reset_speech_queue();
    console_reset();
    ASSERT_TRUE(run("speakf ../Books/crew"));
    // A name holding a path is not opened; the reply names the file that was looked for.
    EXPECT_EQ(console_text(), ">Unable to find file 'Books/../Books/crew.txt'..\r\n>");
    // A book the home directory lacks comes from the shipped ones.
    reset_speech_queue();
    ASSERT_TRUE(run("speakf crew_doorclose"));
    EXPECT_EQ(speech_queue_lines().front(), "Cabin crew, doors closed and armed, cross check.");
    // The working directory is restored before the temporary directory is removed.
    std::filesystem::current_path(cwd);
    std::filesystem::remove_all(dir);
}

TEST_F(Speech, VersionAndWhatCanISay)
{
    ASSERT_TRUE(run("version"));
    // "version" replies on the console only.
    EXPECT_EQ(console_text(), ">Skyvane V1.5\r\n>");
    EXPECT_TRUE(speech_queue_lines().empty());
    EXPECT_TRUE(run("whatcanisay"));
    // An extra word after "whatcanisay", or a "metar" line of that form, is not accepted.
    EXPECT_FALSE(run("whatcanisay now"));
    EXPECT_FALSE(run("metar K S"));
}

}  // namespace
