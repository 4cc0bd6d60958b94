#include "commands/arguments.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "flightcontrol/autopilot.h"
#include "ui/panel_state.h"

namespace {
// The word's text after one leading '+' that stands before a digit or a point ("+5"); from_chars
// itself accepts only '-'.
const char* number_start(const CommandLine& line, int i)
{
    const char* s = line.word(i);
    if (s[0] == '+' && ((s[1] >= '0' && s[1] <= '9') || s[1] == '.')) ++s;
    return s;
}
}  // namespace

bool arg_double(const CommandLine& line, int i, double& value)
{
    const char* s = number_start(line, i);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(s, s + std::strlen(s), v, std::chars_format::general);
    if (ec != std::errc{} || end == s || !(std::fabs(v) <= MAX_ARGUMENT_MAGNITUDE)) return false;
    value = v;
    return true;
}

bool arg_int(const CommandLine& line, int i, int& value)
{
    const char* s = number_start(line, i);
    int v = 0;
    const auto [end, ec] = std::from_chars(s, s + std::strlen(s), v, 10);
    if (ec != std::errc{} || end == s) return false;
    value = v;
    return true;
}

bool plan_feet() { return app && app->fpactive && app->fpfeet; }
bool plan_knots() { return app && app->fpactive && app->fpknots; }
bool plan_mach() { return app && app->fpactive && app->fpmach; }

bool altitude_rule_a_feet() { return plan_feet() || show_ft; }
bool altitude_rule_b_feet() { return plan_feet(); }
bool climb_rule_fpm() { return plan_feet() || show_ft; }
bool distance_rule_nm() { return plan_feet(); }

SpeedUnit speed_rule_a()
{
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
    switch (unit) {
    case SpeedUnit::knots: return value * KNOTS;
    case SpeedUnit::mach: return value * mach_factor;
    case SpeedUnit::metres_per_second: break;
    }
    return value;
}
