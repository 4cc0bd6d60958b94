/*
 * Maps unit texts to a dimension, a scale and an offset, and converts values between a dimension's
 * base unit and that unit. parse_unit folds a text to lower case with single blanks through
 * collapse_blanks, searches the unit_names table in order, and on a miss retries once without a
 * trailing 's'. to_unit applies value = base * scale + offset, and from_unit applies its inverse.
 * dimensions_compatible lets number and ratio stand for each other. normalise_name shares the same
 * blank handling but folds to upper case, for variable and event names.
 */
#include "platform/simconnect/units.h"

#include <array>
#include <cctype>
#include <string>

namespace sc {
namespace {

// Each constant is base units per named unit, for example metres per foot. Each table scale is
// therefore the reciprocal, the number of that unit per base unit: feet per minute is minute_s /
// ft_m = 60 / 0.3048 ≈ 196.85 for 1 m/s.
constexpr double pi = 3.14159265358979323846;
constexpr double ft_m = 0.3048;
constexpr double nm_m = 1852.0;
constexpr double statute_mile_m = 1609.344;
constexpr double inch_m = 0.0254;
constexpr double hour_s = 3600.0;
constexpr double minute_s = 60.0;
constexpr double us_gallon_m3 = 3.785411784e-3;
constexpr double pound_kg = 0.45359237;
constexpr double slug_kg = 14.59390294;
constexpr double inhg_pa = 3386.389;
constexpr double g0_ms2 = 9.80665;

// One table row. Its text must already be in the form normalise produces, because lookup compares
// exactly; a row written with capitals or double blanks would never match.
struct UnitName {
    const char* text;  // lower case, single blanks, singular
    Unit unit;
};

// value_in_unit = base * scale + offset; base units as listed in Dimension.
const std::array unit_names{
    UnitName{"number", {Dimension::number, 1.0, 0.0}},
    UnitName{"bool", {Dimension::number, 1.0, 0.0}},
    UnitName{"boolean", {Dimension::number, 1.0, 0.0}},
    UnitName{"enum", {Dimension::number, 1.0, 0.0}},
    UnitName{"mach", {Dimension::number, 1.0, 0.0}},
    UnitName{"gforce", {Dimension::number, 1.0, 0.0}},
    UnitName{"position", {Dimension::number, 1.0, 0.0}},
    UnitName{"percent", {Dimension::ratio, 100.0, 0.0}},
    UnitName{"percent over 100", {Dimension::ratio, 1.0, 0.0}},
    UnitName{"percentage", {Dimension::ratio, 100.0, 0.0}},
    UnitName{"part", {Dimension::ratio, 1.0, 0.0}},

    UnitName{"meter", {Dimension::length, 1.0, 0.0}},
    UnitName{"metre", {Dimension::length, 1.0, 0.0}},
    UnitName{"m", {Dimension::length, 1.0, 0.0}},
    UnitName{"kilometer", {Dimension::length, 1e-3, 0.0}},
    UnitName{"km", {Dimension::length, 1e-3, 0.0}},
    UnitName{"feet", {Dimension::length, 1.0 / ft_m, 0.0}},
    UnitName{"foot", {Dimension::length, 1.0 / ft_m, 0.0}},
    UnitName{"ft", {Dimension::length, 1.0 / ft_m, 0.0}},
    UnitName{"inch", {Dimension::length, 1.0 / inch_m, 0.0}},
    UnitName{"inches", {Dimension::length, 1.0 / inch_m, 0.0}},
    UnitName{"nautical mile", {Dimension::length, 1.0 / nm_m, 0.0}},
    UnitName{"nmile", {Dimension::length, 1.0 / nm_m, 0.0}},
    UnitName{"mile", {Dimension::length, 1.0 / statute_mile_m, 0.0}},

    UnitName{"meter per second", {Dimension::speed, 1.0, 0.0}},
    UnitName{"meters per second", {Dimension::speed, 1.0, 0.0}},
    UnitName{"feet per second", {Dimension::speed, 1.0 / ft_m, 0.0}},
    UnitName{"foot per second", {Dimension::speed, 1.0 / ft_m, 0.0}},
    UnitName{"feet per minute", {Dimension::speed, minute_s / ft_m, 0.0}},
    UnitName{"foot per minute", {Dimension::speed, minute_s / ft_m, 0.0}},
    UnitName{"knot", {Dimension::speed, hour_s / nm_m, 0.0}},
    UnitName{"kt", {Dimension::speed, hour_s / nm_m, 0.0}},
    UnitName{"kilometer per hour", {Dimension::speed, hour_s / 1000.0, 0.0}},
    UnitName{"kilometers per hour", {Dimension::speed, hour_s / 1000.0, 0.0}},
    UnitName{"mile per hour", {Dimension::speed, hour_s / statute_mile_m, 0.0}},
    UnitName{"miles per hour", {Dimension::speed, hour_s / statute_mile_m, 0.0}},

    UnitName{"radian", {Dimension::angle, 1.0, 0.0}},
    UnitName{"degree", {Dimension::angle, 180.0 / pi, 0.0}},

    UnitName{"radian per second", {Dimension::angular_rate, 1.0, 0.0}},
    UnitName{"radians per second", {Dimension::angular_rate, 1.0, 0.0}},
    UnitName{"degree per second", {Dimension::angular_rate, 180.0 / pi, 0.0}},
    UnitName{"degrees per second", {Dimension::angular_rate, 180.0 / pi, 0.0}},
    UnitName{"rpm", {Dimension::angular_rate, minute_s / (2.0 * pi), 0.0}},

    UnitName{"meter per second squared", {Dimension::acceleration, 1.0, 0.0}},
    UnitName{"meters per second squared", {Dimension::acceleration, 1.0, 0.0}},
    UnitName{"feet per second squared", {Dimension::acceleration, 1.0 / ft_m, 0.0}},
    UnitName{"g", {Dimension::acceleration, 1.0 / g0_ms2, 0.0}},

    UnitName{"kelvin", {Dimension::temperature, 1.0, 0.0}},
    UnitName{"celsius", {Dimension::temperature, 1.0, -273.15}},
    UnitName{"fahrenheit", {Dimension::temperature, 1.8, -459.67}},
    UnitName{"rankine", {Dimension::temperature, 1.8, 0.0}},

    UnitName{"pascal", {Dimension::pressure, 1.0, 0.0}},
    UnitName{"hectopascal", {Dimension::pressure, 0.01, 0.0}},
    UnitName{"hpa", {Dimension::pressure, 0.01, 0.0}},
    UnitName{"millibar", {Dimension::pressure, 0.01, 0.0}},
    UnitName{"mbar", {Dimension::pressure, 0.01, 0.0}},
    UnitName{"inhg", {Dimension::pressure, 1.0 / inhg_pa, 0.0}},
    UnitName{"inches of mercury", {Dimension::pressure, 1.0 / inhg_pa, 0.0}},
    UnitName{"psi", {Dimension::pressure, 1.0 / 6894.757293, 0.0}},

    UnitName{"cubic meter", {Dimension::volume, 1.0, 0.0}},
    UnitName{"liter", {Dimension::volume, 1000.0, 0.0}},
    UnitName{"litre", {Dimension::volume, 1000.0, 0.0}},
    UnitName{"gallon", {Dimension::volume, 1.0 / us_gallon_m3, 0.0}},

    UnitName{"gallon per hour", {Dimension::volume_flow, hour_s / us_gallon_m3, 0.0}},
    UnitName{"gallons per hour", {Dimension::volume_flow, hour_s / us_gallon_m3, 0.0}},
    UnitName{"liter per hour", {Dimension::volume_flow, hour_s * 1000.0, 0.0}},
    UnitName{"liters per hour", {Dimension::volume_flow, hour_s * 1000.0, 0.0}},

    UnitName{"kilogram", {Dimension::mass, 1.0, 0.0}},
    UnitName{"kg", {Dimension::mass, 1.0, 0.0}},
    UnitName{"pound", {Dimension::mass, 1.0 / pound_kg, 0.0}},
    UnitName{"lb", {Dimension::mass, 1.0 / pound_kg, 0.0}},
    UnitName{"slug", {Dimension::mass, 1.0 / slug_kg, 0.0}},

    UnitName{"kilogram per second", {Dimension::mass_flow, 1.0, 0.0}},
    UnitName{"kilograms per second", {Dimension::mass_flow, 1.0, 0.0}},
    UnitName{"pound per hour", {Dimension::mass_flow, hour_s / pound_kg, 0.0}},
    UnitName{"pounds per hour", {Dimension::mass_flow, hour_s / pound_kg, 0.0}},

    UnitName{"second", {Dimension::time, 1.0, 0.0}},
    UnitName{"minute", {Dimension::time, 1.0 / minute_s, 0.0}},
    UnitName{"hour", {Dimension::time, 1.0 / hour_s, 0.0}},

    UnitName{"hertz", {Dimension::frequency, 1.0, 0.0}},
    UnitName{"hz", {Dimension::frequency, 1.0, 0.0}},
    UnitName{"khz", {Dimension::frequency, 1e-3, 0.0}},
    UnitName{"mhz", {Dimension::frequency, 1e-6, 0.0}},
};

// Case folded by `fold`, blanks collapsed to one, leading and trailing blanks dropped.
std::string collapse_blanks(std::string_view text, int (*fold)(int))
{
    std::string out;
    // Becomes true only when a blank follows output already written. Leading blanks therefore add
    // nothing, a run of blanks adds one separator, and a run at the end is never flushed: "  Feet
    // per Second " with tolower gives "feet per second".
    bool blank = false;
    for (char c : text) {
        // The cast to unsigned char keeps bytes above 127 from reaching isspace as negative
        // values, which is undefined behaviour.
        if (std::isspace(static_cast<unsigned char>(c))) {
            blank = !out.empty();
            continue;
        }
        if (blank) out.push_back(' ');
        blank = false;
        // fold gets the same unsigned char value, for the same reason as isspace.
        out.push_back(static_cast<char>(fold(static_cast<unsigned char>(c))));
    }
    return out;
}

// Unit texts fold to lower case to match the table; variable names fold to upper case in
// normalise_name below.
std::string normalise(std::string_view text) { return collapse_blanks(text, ::tolower); }

// A linear scan that returns the first matching row. The pointer refers into the static table, so
// it stays valid for the whole program.
const Unit* lookup(const std::string& key)
{
    for (const auto& u : unit_names)
        if (key == u.text) return &u.unit;
    return nullptr;
}

}  // namespace

// Same collapsing as unit texts, but upper case: " plane  altitude" gives "PLANE ALTITUDE".
std::string normalise_name(std::string_view name) { return collapse_blanks(name, ::toupper); }

const char* dimension_name(Dimension d)
{
    switch (d) {
    case Dimension::number: return "number";
    case Dimension::ratio: return "ratio";
    case Dimension::length: return "length";
    case Dimension::speed: return "speed";
    case Dimension::angle: return "angle";
    case Dimension::angular_rate: return "angular rate";
    case Dimension::acceleration: return "acceleration";
    case Dimension::temperature: return "temperature";
    case Dimension::pressure: return "pressure";
    case Dimension::volume: return "volume";
    case Dimension::volume_flow: return "volume flow";
    case Dimension::mass: return "mass";
    case Dimension::mass_flow: return "mass flow";
    case Dimension::time: return "time";
    case Dimension::frequency: return "frequency";
    }
    // Reached only for a value outside the listed enumerators, such as an integer cast to
    // Dimension.
    return "?";
}

std::optional<Unit> parse_unit(std::string_view text)
{
    std::string key = normalise(text);
    // A text that is empty or all blanks normalises to "" and names no unit.
    if (key.empty()) return std::nullopt;
    if (const Unit* u = lookup(key)) return *u;
    // A plural: "knots", "degrees", "millibars", "pounds", "gallons".
    if (key.size() > 1 && key.back() == 's') {
        // Only one trailing 's' is dropped, and only after the exact text has failed. "Degrees"
        // becomes "degrees", finds nothing, and then "degree" matches. A lone "s" is never
        // shortened to an empty key.
        key.pop_back();
        if (const Unit* u = lookup(key)) return *u;
    }
    return std::nullopt;
}

// Symmetric. Apart from number and ratio, only identical dimensions match, so length against speed
// is refused.
bool dimensions_compatible(Dimension have, Dimension want)
{
    auto plain = [](Dimension d) { return d == Dimension::number || d == Dimension::ratio; };
    return have == want || (plain(have) && plain(want));
}

// Example for 300 K: to celsius gives 300 * 1.0 - 273.15 = 26.85, and to fahrenheit gives 300 *
// 1.8 - 459.67 = 80.33.
double to_unit(double base_value, const Unit& to) { return base_value * to.scale + to.offset; }

// The inverse of to_unit: 80.33 fahrenheit gives (80.33 + 459.67) / 1.8 = 300 K. Every scale in
// the table is non-zero.
double from_unit(double unit_value, const Unit& from) { return (unit_value - from.offset) / from.scale; }

}  // namespace sc
