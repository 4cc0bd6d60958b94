/*
 * Reads the numbers in command words with from_chars, so the process locale plays no part. It adds
 * a hemisphere-letter reading for coordinates and the replies for a bad number or a clamped value.
 * It also decides units from the running plan's switches and the panel's display flags. Handlers
 * call the silent readers first and reply through bad_number or limited themselves.
 */
#include "commands/arguments.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"

namespace {
// The text after one leading '+' that stands before a digit or a point ("+5"); from_chars itself
// accepts only '-'.
const char* number_start(std::string_view text)
{
    const char* s = text.data();
    // A lone '+', or one before a sign or a letter, stays in place, so "+" and "+-5" fail to read.
    if (text.size() > 1 && s[0] == '+' && ((s[1] >= '0' && s[1] <= '9') || s[1] == '.')) ++s;
    return s;
}
}  // namespace

bool number_text(std::string_view text, double& value)
{
    const char* s = number_start(text);
    const char* e = text.data() + text.size();
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s, e, v, std::chars_format::general);
    // from_chars reads "nan" and "inf" without error, so the negated magnitude test rejects them
    // too. "1e309" fails on ec, and "12abc" fails on the end test.
    if (ec != std::errc{} || end == s || end != e || !(std::fabs(v) <= MAX_ARGUMENT_MAGNITUDE)) return false;
    value = v;
    return true;
}

bool arg_double(const CommandLine& line, int i, double& value)
{
    // An index out of range is simply a failed read; on every failure value is left untouched.
    if (i < 0 || i >= line.count) return false;
    return number_text(line.word(i), value);
}

bool arg_int(const CommandLine& line, int i, int& value)
{
    if (i < 0 || i >= line.count) return false;
    const std::string_view text = line.word(i);
    const char* s = number_start(text);
    const char* e = text.data() + text.size();
    int v = 0;
    // Base 10 only, with no point or exponent: "12.7" stops at the point and then fails the end
    // test.
    const auto [end, ec] = std::from_chars(s, e, v, 10);
    if (ec != std::errc{} || end == s || end != e) return false;
    value = v;
    return true;
}

namespace {

// A latitude (`limit` 90, N or S) or longitude (`limit` 180, E or W) in degrees; a trailing
// hemisphere letter is honoured, S and W giving negative values.
bool arg_coordinate(const CommandLine& l, int i, double limit, double& value)
{
    if (i < 0 || i >= l.count) return false;
    std::string_view w = l.word(i);
    if (w.empty()) return false;
    const char last = w.back();
    // The limit also picks the letters: 90 means N and S, any other limit means E and W.
    const char positive = limit == 90.0 ? 'N' : 'E';
    const char negative = limit == 90.0 ? 'S' : 'W';
    // Lower-case letters fold to upper case, so "122.3w" reads -122.3.
    const char letter = static_cast<char>(last >= 'a' && last <= 'z' ? last - 'a' + 'A' : last);
    const bool hemisphere = letter == positive || letter == negative;
    if (hemisphere) w.remove_suffix(1);
    double v = 0.0;
    if (!number_text(w, v)) return false;
    if (hemisphere) {
        if (v < 0.0) return false;  // "-12S" says two things
        if (letter == negative) v = -v;
    }
    // The range test comes after the sign is applied, so "91N" and "-181" both fail.
    if (!(std::fabs(v) <= limit)) return false;
    value = v;
    return true;
}

}  // namespace

bool arg_latitude(const CommandLine& l, int i, double& v) { return arg_coordinate(l, i, 90.0, v); }
bool arg_longitude(const CommandLine& l, int i, double& v) { return arg_coordinate(l, i, 180.0, v); }

bool bad_number(const CommandLine& line, int i)
{
    // A missing word has nothing to quote, so the reply names the whole line.
    if (i < 0 || i >= line.count) {
        reply(0, "Number missing in '%s'.", line.copy);
        return true;
    }
    const char* word = line.word(i);
    if (std::strchr(word, ','))
        reply(0, "Bad number in '%s'. A comma is no decimal point and no thousands separator: "
                 "write 4500 or 4.5.", word);
    else
        reply(0, "Bad number in '%s'.", word);
    return true;
}

double limited(const char* what, double value, double min, double max)
{
    // For example, limited("Bank", 70, 0, 45) replies "Bank limited to 45." and returns 45. A NaN
    // fails both comparisons and yields max.
    if (value >= min && value <= max) return value;
    const double to = value < min ? min : max;
    reply(0, "%s limited to %g.", what, to);
    return to;
}

// A switch counts only while a plan is active; all read false while app is null.
bool plan_feet() { return app && app->fpactive && app->fpfeet; }
bool plan_knots() { return app && app->fpactive && app->fpknots; }
bool plan_mach() { return app && app->fpactive && app->fpmach; }

bool altitude_rule_a_feet() { return plan_feet() || show_ft; }
bool altitude_rule_b_feet() { return plan_feet(); }
bool climb_rule_fpm() { return plan_feet() || show_ft; }
bool distance_rule_nm() { return plan_feet(); }

SpeedUnit speed_rule_a()
{
    // Knots outrank Mach: with both switches set, the unit is knots.
    if (plan_knots() || show_knt) return SpeedUnit::knots;
    if (plan_mach() || show_mach) return SpeedUnit::mach;
    return SpeedUnit::metres_per_second;
}

SpeedUnit speed_rule_b()
{
    if (plan_knots()) return SpeedUnit::knots;
    if (plan_mach()) return SpeedUnit::mach;
    return SpeedUnit::metres_per_second;
}

double speed_to_ms(double value, SpeedUnit unit, double mach_factor)
{
    // Mach multiplies by mach_factor, so handlers on the sea-level rule pass
    // MACH_FACTOR_SEA_LEVEL; m/s passes through unchanged.
    switch (unit) {
    case SpeedUnit::knots: return value * KNOTS;
    case SpeedUnit::mach: return value * mach_factor;
    case SpeedUnit::metres_per_second: break;
    }
    return value;
}
