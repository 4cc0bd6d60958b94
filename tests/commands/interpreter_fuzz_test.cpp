// Random lines of up to 2000 bytes, vocabulary words mixed with garbage, through the interpreter:
// run under the sanitizers this catches reads and writes past any buffer. Whatever the line, the
// set-points stay finite and every reply and logged line fits its buffer.
#include <cmath>
#include <cstring>
#include <random>

#include "command_fixture.h"

namespace {

const char* const vocabulary[] = {
    "set", "alt", "altitude", "climb", "desc", "ad", "ac", "wp", "noaltadj", "takeoffclimb",
    "wpalt", "waypointaltitude", "ils", "approach", "ignore", "follow", "gs", "glideslope",
    "speed", "ias", "spd", "takeoffspeed", "minimumspeed", "cruisingspeed", "approachspeed",
    "run", "maintain", "head", "heading", "ch", "headtarget", "nav", "vectorheading",
    "vectortarget", "bank", "pitch", "takeoff", "t/o", "land", "lnd", "hold", "hld", "target",
    "tgt", "vectorland", "vctlnd", "altprofile", "apv", "aph", "stop", "all", "formation", "aps",
    "apa", "and", "//", "'", "REM", "switch", "apbuttons", "ap", "on", "off", "fp", "flightplan", "0", "-1",
    "5000", "1e308", "1e999", "nan", "inf", "-inf", "0.5", "20000", "20001", "360", "-180", "%s",
    "%n", "%999999f", "+", "-", ".", "12abc", "1500.",
};

// The forms the handlers match, so that their arguments get the random words.
const char* const forms[] = {
    "set alt", "set altitude", "set climb", "set desc", "set climb noaltadj", "set wpalt",
    "set waypointaltitude", "set speed", "set ias", "run speed", "run spd", "maintain speed",
    "head", "set heading", "bank", "pitch", "run target", "stop", "ignore", "follow", "run",
    "switch ap",
};

std::string garbage(std::mt19937& rng)
{
    std::uniform_int_distribution<int> length(1, 40), byte(1, 255);
    std::string s(static_cast<std::size_t>(length(rng)), ' ');
    for (char& c : s) c = static_cast<char>(byte(rng));
    return s;
}

std::string random_line(std::mt19937& rng)
{
    std::uniform_int_distribution<int> target(0, 2000), pick(0, 9), blanks(0, 4);
    std::uniform_int_distribution<std::size_t> word(0, std::size(vocabulary) - 1);
    const std::size_t size = static_cast<std::size_t>(target(rng));
    std::string line;
    if (pick(rng) < 5) {
        std::uniform_int_distribution<std::size_t> form(0, std::size(forms) - 1);
        line = std::string(forms[form(rng)]) + " ";
    }
    while (line.size() < size) {
        const int p = pick(rng);
        if (p < 7) line += vocabulary[word(rng)];
        else if (p < 9) line += garbage(rng);
        else line += '\t';
        line.append(static_cast<std::size_t>(blanks(rng)), ' ');
    }
    line.resize(size);
    // Short lines are where handlers match; give them their share.
    if (pick(rng) < 5) line.resize(std::min<std::size_t>(line.size(), 40));
    return line;
}

bool terminated(const char* text, std::size_t size) { return std::memchr(text, '\0', size) != nullptr; }

class InterpreterFuzz : public CommandFixture {};

TEST_F(InterpreterFuzz, RandomLinesKeepStateSound)
{
    std::mt19937 rng(20261212u);
    int claimed = 0;
    for (int i = 0; i < 20000; ++i) {
        const std::string line = random_line(rng);
        // A plan sometimes runs, so that its unit switches and line index are exercised.
        app->fpactive = (i % 7) == 0;
        app->fpfeet = (i % 3) == 0;
        app->fpknots = (i % 5) == 0;
        app->fpmach = (i % 11) == 0;
        units(i % 2 == 0, i % 4 == 0, i % 8 == 0);
        claimed += run(line) ? 1 : 0;
        ASSERT_TRUE(std::isfinite(app->targetaltitude)) << line;
        ASSERT_TRUE(std::isfinite(app->targetclimb)) << line;
        ASSERT_TRUE(std::isfinite(app->targetspeed)) << line;
        ASSERT_TRUE(std::isfinite(app->targetheading)) << line;
        ASSERT_TRUE(std::isfinite(app->targetbank)) << line;
        ASSERT_TRUE(std::isfinite(app->targetpitch)) << line;
        ASSERT_TRUE(std::isfinite(dlg_readings[4].value)) << line;
        ASSERT_TRUE(terminated(app->message, sizeof app->message)) << line;
        ASSERT_GE(app->targetheading, 0.0);
        ASSERT_LE(app->targetheading, 360.0);
    }
    // The generator reaches the handlers, not only the unrecognized path.
    EXPECT_GT(claimed, 1000);

    // Every logged line holds at most 255 characters of its command line.
    const std::size_t prefix = std::strlen("dd:dd:dd ddd:          CMD ERROR: ");
    for (const std::string& logged : command_log()) ASSERT_LE(logged.size(), prefix + 255);
}

}  // namespace
