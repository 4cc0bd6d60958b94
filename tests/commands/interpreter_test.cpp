// The interpreter's frame: splitting, numbers, unit rules, matching, comments, the trailing
// "and", unrecognized lines and the session log.

#include "../support/cycle_fixture.h"
#include <clocale>
#include <cmath>
#include <cstring>

#include "command_fixture.h"
#include "commands/arguments.h"
#include "core/console.h"
#include "core/module_init.h"

namespace {

std::vector<std::string> words_of(const char* text)
{
    CommandLine l;
    l.split(text);
    std::vector<std::string> out;
    for (int i = 0; i < l.count; ++i) out.emplace_back(l.word(i));
    return out;
}

TEST(CommandLineSplit, WordsAtBlanksOnly)
{
    using W = std::vector<std::string>;
    const struct {
        const char* text;
        W words;
    } cases[] = {
        {"set   alt    3000", W{"set", "alt", "3000"}},
        {"   stop all   ", W{"stop", "all"}},
        {"set\talt 3000", W{"set\talt", "3000"}},  // a tab is part of a word
        {"", W{}},
        {"     ", W{}},
        {"x", W{"x"}},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of(c.text), c.words) << "'" << c.text << "'";
}

TEST(CommandLineSplit, WordsBeyondTheLastAreEmptyAndEqualNothing)
{
    CommandLine l;
    l.split("stop");
    EXPECT_STREQ(l.word(1), "");
    EXPECT_STREQ(l.word(-1), "");
    EXPECT_FALSE(l.is(1, ""));
    EXPECT_FALSE(l.is(-1, ""));
    EXPECT_TRUE(l.is(0, "stop"));
    EXPECT_FALSE(l.is(0, "Stop"));
}

TEST(CommandLineSplit, LongLineIsCutTo255Characters)
{
    const std::string text = "a " + std::string(400, 'b');
    CommandLine l;
    l.split(text.c_str());
    EXPECT_EQ(std::strlen(l.copy), 255u);
    ASSERT_EQ(l.count, 2);
    EXPECT_EQ(std::strlen(l.word(1)), 253u);
    // 128 one-letter words fill 255 characters: every one has its slot.
    std::string many;
    for (int i = 0; i < 200; ++i) many += "x ";
    l.split(many.c_str());
    EXPECT_EQ(l.count, 128);
}

// A number argument is the whole word: read from its leading digits, "4,500" set 4 ft and "1O0"
// (letter O) 1 kt.
TEST(Arguments, WholeNumberOrNothing)
{
    const struct {
        const char* word;
        bool ok;
        double value;
    } cases[] = {
        {"12abc", false, 0.0},  {"1500.", true, 1500.0}, {"+5", true, 5.0},
        {"-2.5", true, -2.5},   {".5", true, 0.5},       {"1e3", true, 1000.0},
        {"7e", false, 0.0},     {"abc", false, 0.0},     {"", false, 0.0},
        {"4,500", false, 0.0},  {"1O0", false, 0.0},     {"27O", false, 0.0},
        {"0x10", false, 0.0},   {"5000ft", false, 0.0},
        {"nan", false, 0.0},    {"inf", false, 0.0},     {"-infinity", false, 0.0},
        {"1e999", false, 0.0},  {"-", false, 0.0},       {"+", false, 0.0},
        {"+-5", false, 0.0},    {".", false, 0.0},       {"-1e12", true, -1e12},
        {"1e13", false, 0.0},   {"1e308", false, 0.0},
    };
    for (const auto& c : cases) {
        CommandLine l;
        l.split((std::string("x ") + c.word).c_str());
        double v = -99.0;
        EXPECT_EQ(arg_double(l, 1, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.word;
        } else {
            EXPECT_EQ(v, -99.0) << c.word;  // a failed read leaves the value alone
        }
    }
}

TEST(Arguments, IntegersAreDecimal)
{
    const struct {
        const char* word;
        bool ok;
        int value;
    } cases[] = {
        {"010", true, 10},  {"12.7", false, 0}, {"-3", true, -3},         {"+4x", false, 0},
        {"0x1F", false, 0}, {"x", false, 0},    {"99999999999", false, 0}, {"2147483648", false, 0},
        {"+4", true, 4},
    };
    for (const auto& c : cases) {
        CommandLine l;
        l.split((std::string("x ") + c.word).c_str());
        int v = -99;
        EXPECT_EQ(arg_int(l, 1, v), c.ok) << c.word;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.word;
        }
    }
}

TEST(Arguments, DecimalPointWhateverTheLocale)
{
    // A decimal-comma locale, where the C library's own readers stop at the point.
    const char* chosen = nullptr;
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if ((chosen = std::setlocale(LC_NUMERIC, name))) break;
    if (!chosen) GTEST_SKIP() << "no decimal-comma locale installed";
    CommandLine l;
    l.split("x 2.5");
    double v = 0.0;
    const bool ok = arg_double(l, 1, v);
    std::setlocale(LC_NUMERIC, "C");
    EXPECT_TRUE(ok);
    EXPECT_DOUBLE_EQ(v, 2.5);
}

class UnitRules : public CommandFixture {};

TEST_F(UnitRules, DisplayAndPlanSwitches)
{
    using S = SpeedUnit;
    const struct {
        const char* name;
        bool ft, knt, mach;       // panel
        bool active, fpfeet, fpknots, fpmach;  // plan
        bool a_feet, b_feet, climb_fpm, dist_nm;
        S speed_a, speed_b;
    } cases[] = {
        {"panel metric", false, false, false, false, false, false, false, false, false, false, false, S::metres_per_second, S::metres_per_second},
        {"panel feet and knots", true, true, false, false, false, false, false, true, false, true, false, S::knots, S::metres_per_second},
        {"panel mach", false, false, true, false, false, false, false, false, false, false, false, S::mach, S::metres_per_second},
        {"knots before mach", false, true, true, false, false, false, false, false, false, false, false, S::knots, S::metres_per_second},
        {"plan switches, plan not running", false, false, false, false, true, true, true, false, false, false, false, S::metres_per_second, S::metres_per_second},
        {"running plan in feet and knots", false, false, false, true, true, true, false, true, true, true, true, S::knots, S::knots},
        {"running plan in mach", false, false, false, true, false, false, true, false, false, false, false, S::mach, S::mach},
        {"running plan metric, panel feet", true, false, false, true, false, false, false, true, false, true, false, S::metres_per_second, S::metres_per_second},
        {"plan knots before panel mach", false, false, true, true, false, true, false, false, false, false, false, S::knots, S::knots},
    };
    for (const auto& c : cases) {
        units(c.ft, c.knt, c.mach);
        app->fpactive = c.active;
        app->fpfeet = c.fpfeet;
        app->fpknots = c.fpknots;
        app->fpmach = c.fpmach;
        EXPECT_EQ(altitude_rule_a_feet(), c.a_feet) << c.name;
        EXPECT_EQ(altitude_rule_b_feet(), c.b_feet) << c.name;
        EXPECT_EQ(climb_rule_fpm(), c.climb_fpm) << c.name;
        EXPECT_EQ(distance_rule_nm(), c.dist_nm) << c.name;
        EXPECT_EQ(speed_rule_a(), c.speed_a) << c.name;
        EXPECT_EQ(speed_rule_b(), c.speed_b) << c.name;
    }
}

TEST(UnitConversions, IntoMetresAndMetresPerSecond)
{
    EXPECT_NEAR(altitude_to_m(5000.0, true), 1524.0, 1e-9);
    EXPECT_EQ(altitude_to_m(5000.0, false), 5000.0);
    EXPECT_NEAR(climb_to_ms(1500.0, true), 7.6197, 1e-4);
    EXPECT_EQ(climb_to_ms(7.0, false), 7.0);
    EXPECT_NEAR(distance_to_m(1.0, true), 1852.0, 0.1);
    EXPECT_EQ(distance_to_m(250.0, false), 250.0);
    EXPECT_NEAR(speed_to_ms(100.0, SpeedUnit::knots), 51.4444, 1e-9);
    EXPECT_NEAR(speed_to_ms(0.8, SpeedUnit::mach), 239.2, 1e-9);
    EXPECT_NEAR(speed_to_ms(1.0, SpeedUnit::mach, MACH_FACTOR_SEA_LEVEL), 331.0, 0.01);
    EXPECT_EQ(speed_to_ms(42.0, SpeedUnit::metres_per_second), 42.0);
}

class Interpreter : public CommandFixture {};

TEST_F(Interpreter, ResultOfEachKindOfLine)
{
    const struct {
        const char* line;
        bool result;
    } cases[] = {
        {"set alt 3000", true},
        {"set   alt    3000", true},
        {"Set alt 3000", false},   // words are case-sensitive
        {"set Alt 3000", false},
        {"SET ALT 3000", false},
        {"set", false},
        {"run", false},
        {"say", false},
        {"set alt", false},        // too few words for the form: not matched
        {"set speed", false},
        {"head", false},
        {"run target", false},
        {"stop apx", false},
        {"stop and", false},       // "stop" alone demands exactly one word
        {"// comment", true},
        {"REM comment", true},
        {"' comment", true},
        {"//", true},
        {"//comment", false},      // the comment word stands alone
        {"rem comment", false},
        {"set alt x", true},       // claimed; the missing number makes it change nothing
        {"run speed 25000", true}, // out of range: ignored, still claimed
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.line), c.result) << c.line;
}

TEST_F(Interpreter, EveryLineLoggedUnrecognizedLinesTwice)
{
    run("set alt 3000");
    run("Set alt 3000");
    run("// note");
    const std::vector<std::string> expected = {
        "dd:dd:dd ddd:          CMD: set alt 3000",
        "dd:dd:dd ddd:          CMD: Set alt 3000",
        "dd:dd:dd ddd:          CMD ERROR: Set alt 3000",
        "dd:dd:dd ddd:          CMD: // note",
    };
    EXPECT_EQ(command_log(), expected);
}

TEST_F(Interpreter, BlankLineIsNeitherClaimedNorAnError)
{
    EXPECT_FALSE(run("    "));
    EXPECT_FALSE(run(""));
    const auto log = command_log();
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log) EXPECT_EQ(line.find("CMD ERROR"), std::string::npos);
    EXPECT_FALSE(EnterCommand(nullptr));
}

TEST_F(Interpreter, RunningPlanMovesOnAfterCommentsAndAnd)
{
    const struct {
        const char* line;
        bool active;
        int advance;
    } cases[] = {
        {"set alt 3000", true, 0},       // the runner moves on by itself after settling
        {"set alt 3000 and", true, 1},   // "and": one line on now
        {"// note", true, 1},
        {"// note and", true, 2},
        {"nonsense", true, 1},           // reported and skipped
        {"stop and", true, 2},           // not matched because of the "and", then skipped
        {"set alt 3000 and", false, 0},  // no plan, nothing to advance
        {"// note", false, 0},
        {"nonsense", false, 0},
        {"and", true, 2},            // a trailing "and" that is also unrecognized
    };
    for (const auto& c : cases) {
        app->fpactive = c.active;
        app->fpline = 7;
        app->apvon = 1;
        std::vector<char> buffer(c.line, c.line + std::strlen(c.line) + 1);
        EnterPlanLine(buffer.data());
        EXPECT_EQ(app->fpline, 7 + c.advance) << c.line;
        EXPECT_EQ(app->apvon, 1) << c.line;  // "stop and" did not switch anything off
        // The same line typed, or sent by the program, while the plan runs leaves its line alone.
        app->fpline = 7;
        run(c.line);
        EXPECT_EQ(app->fpline, 7) << c.line;
    }
    units(false, false, false);
    app->fpactive = 1;
    app->fpfeet = 0;
    app->targetaltitude = 0.0;
    run("set alt 3000 and");
    EXPECT_DOUBLE_EQ(app->targetaltitude, 3000.0);  // the "and" does not stop the line working
}

TEST_F(Interpreter, WordsBeyond255CharactersAreCut)
{
    // "45" straddles the cut: only its "4" is read.
    std::string line = "head";
    line.resize(254, ' ');
    line += "45";
    ASSERT_EQ(line.size(), 256u);
    EXPECT_TRUE(run(line));
    EXPECT_DOUBLE_EQ(app->targetheading, 4.0);

    // The number lies wholly beyond the cut: "head" alone is not a form of the command.
    line = "head";
    line.resize(600, ' ');
    line += "90";
    app->targetheading = 0.0;
    EXPECT_FALSE(run(line));
    EXPECT_EQ(app->targetheading, 0.0);
    const std::string last = command_log().back();
    EXPECT_EQ(last.substr(0, 34), "dd:dd:dd ddd:          CMD ERROR: ");
    EXPECT_EQ(last.size(), 34u + 255u);
}

TEST_F(Interpreter, RepliesReachTheConsole)
{
    ap_panel_up = true;  // the console exists with the panel
    console_reset();
    run("set alt 5000");
    run("Set alt 1");
    run("bank 10");  // no reply
    run("vectortarget");
    run("// a comment says nothing");
    ap_panel_up = false;
    EXPECT_EQ(console_text(),
              ">Altitude set to 5000 ft.\r\n>Not recognized: 'Set alt 1' \r\n>Vector target on.\r\n>");
}

TEST_F(Interpreter, CommentsWithoutStateRecord)
{
    destroy_autopilot();
    EXPECT_TRUE(run("// still a comment"));
    EXPECT_FALSE(run("set alt 3000"));  // nothing to set it in
}

TEST_F(Interpreter, CallersBufferIsOnlyRead)
{
    // The record's own command buffer is how the system talks to itself; the interpreter does
    // not write into the caller's buffer, so a composed line survives its own processing.
    std::snprintf(app->command, sizeof app->command, "set alt %3.0f", 4200.0);
    EXPECT_TRUE(EnterCommand(app->command));
    EXPECT_STREQ(app->command, "set alt 4200");
    EXPECT_NEAR(app->targetaltitude, 4200.0 * FEET, 1e-9);
}

}  // namespace

TEST_F(Interpreter, SoundRequestsAreTakenAndNoted)
{
    EXPECT_TRUE(run("play sound ding"));
    EXPECT_FALSE(run("play sound"));  // no name: not a sound request
    bool noted = false;
    for (const std::string& line : command_log()) {
        EXPECT_EQ(line.find("Not recognized: 'play sound ding'"), std::string::npos);
        if (line.find("sounds/DING.wav not played") != std::string::npos) noted = true;
    }
    EXPECT_TRUE(noted);
}
