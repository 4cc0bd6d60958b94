#pragma once
// Reading the numbers of a command line, and the unit switches that say what they mean.

#include <string_view>

#include "commands/interpreter.h"
#include "flightcontrol/units.h"

// Word i as a number, whole: "1500" and "1500." read 1500, "+5" reads 5; "4,500", "1O0", "12abc",
// "nan", "1e309" are no numbers (read from their leading digits they set 4 ft, 1 kt, 12 ...).
// Read the same way whatever the process locale says about decimal points. False when the word
// is missing, is not wholly a number, or the value is not finite or does not fit. Silent: forms
// that try several readings use it; a handler whose number is wrong replies with bad_number.
bool arg_double(const CommandLine& line, int i, double& value);
// The same reading of a text: the whole of it a finite number ("+5", "1500.", "-0.25").
bool number_text(std::string_view text, double& value);
// No argument of any command comes near this; beyond it a conversion of units (Mach to m/s,
// metres to feet for the panel) could overflow into an infinite set-point.
inline constexpr double MAX_ARGUMENT_MAGNITUDE = 1e12;
// Decimal digits only, whole ("010" is ten; "12.7" and "2147483648" are no int).
bool arg_int(const CommandLine& line, int i, int& value);

// A latitude (-90..90) or longitude (-180..180) in degrees, the whole word a number with an
// optional hemisphere letter after it ("37.5N", "122.3w": S and W negative; "-12S" is refused).
bool arg_latitude(const CommandLine& line, int i, double& value);
bool arg_longitude(const CommandLine& line, int i, double& value);

// The reply for a number argument that is none: "Bad number in 'WORD'." (with a word on commas,
// which are neither decimal points nor thousands separators here). Returns true, so that a
// handler claims the line and changes nothing: `if (!arg_double(l, 2, v)) return bad_number(l, 2);`
bool bad_number(const CommandLine& line, int i);

// A set-point or tunable kept within its range: the value, or the nearer end of the range with
// the reply "WHAT limited to LIMIT." (LIMIT in the unit the value was given in).
double limited(const char* what, double value, double min, double max);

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
