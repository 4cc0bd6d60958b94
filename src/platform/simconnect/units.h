#pragma once
// Unit texts of data definitions ("feet", "Feet per second", "inHg", ...) and their conversion.
//
// For a backend that keeps its values in base units and converts into the unit text a client asks
// for (and back for writes). Unit texts are matched regardless of case, extra blanks and a plural.

#include <optional>
#include <string>
#include <string_view>

namespace sc {

// Base unit of each dimension.
enum class Dimension {
    number,        // dimensionless as is: counts, indices, flags, Mach, load factor
    ratio,         // dimensionless fraction, 1.0 = full; "percent" shows it times 100
    length,        // m
    speed,         // m/s
    angle,         // rad
    angular_rate,  // rad/s ("rpm" too)
    acceleration,  // m/s^2
    temperature,   // K
    pressure,      // Pa
    volume,        // m^3
    volume_flow,   // m^3/s
    mass,          // kg
    mass_flow,     // kg/s
    time,          // s
    frequency,     // Hz
};

const char* dimension_name(Dimension d);

// Simulator variable and event names as backends look them up: upper case, blanks collapsed to
// one, leading and trailing blanks dropped.
std::string normalise_name(std::string_view name);

// value_in_unit = base_value * scale + offset
struct Unit {
    Dimension dimension;
    double scale;
    double offset;
};

// The unit a text names, or nothing for a text this layer does not know.
std::optional<Unit> parse_unit(std::string_view text);

// Whether a value of dimension `have` can be shown in a unit of dimension `want`.
// Number and ratio are interchangeable (a flag read as "percent", a position read as "number").
bool dimensions_compatible(Dimension have, Dimension want);

// Base value of the unit's dimension to a value in the unit, and back.
double to_unit(double base_value, const Unit& to);
double from_unit(double unit_value, const Unit& from);

}  // namespace sc
