#pragma once
// Reading the numbers of a command line, and the unit switches that say what they mean.

#include "commands/interpreter.h"
#include "flightcontrol/units.h"

// The number at the start of word i: "12abc" reads 12, "1500." reads 1500, "+5" reads 5. Read
// the same way whatever the process locale says about decimal points. False when the word is
// missing, does not begin with a number, or the value is not finite or does not fit; handlers
// then ignore the line (they claim it and change nothing).
bool arg_double(const CommandLine& line, int i, double& value);
// No argument of any command comes near this; beyond it a conversion of units (Mach to m/s,
// metres to feet for the panel) could overflow into an infinite set-point.
inline constexpr double MAX_ARGUMENT_MAGNITUDE = 1e12;
// Decimal only ("010" is ten, "12.7" is 12).
bool arg_int(const CommandLine& line, int i, int& value);

// A running plan's unit switches count only while the plan executes.
bool plan_feet();
bool plan_knots();
bool plan_mach();

// Altitude rule A: feet with the plan's feet switch or while the panel shows feet, else metres.
bool altitude_rule_a_feet();
// Altitude rule B: feet only with the plan's feet switch.
bool altitude_rule_b_feet();
inline double altitude_to_m(double value, bool feet) { return feet ? value * FEET : value; }

// Climb rule: feet per minute under the same condition as altitude rule A, else m/s.
bool climb_rule_fpm();
inline double climb_to_ms(double value, bool fpm) { return fpm ? value / FEETMIN : value; }

// Distance rule: nautical miles with the plan's feet switch, else metres.
bool distance_rule_nm();
inline double distance_to_m(double value, bool nm) { return nm ? value / NMILE : value; }

enum class SpeedUnit { metres_per_second, knots, mach };
// Speed rule A: knots (plan switch or panel), else Mach (plan switch or panel), else m/s.
SpeedUnit speed_rule_a();
// Speed rule B: as rule A but only the plan's switches count.
SpeedUnit speed_rule_b();

// m/s per Mach unit: the usual factor, and the one of the handlers that use the sea-level value.
inline constexpr double MACH_FACTOR = MACH_TO_MS;
inline constexpr double MACH_FACTOR_SEA_LEVEL = 1.0 / MS_TO_MACH_DIV;

double speed_to_ms(double value, SpeedUnit unit, double mach_factor = MACH_FACTOR);
