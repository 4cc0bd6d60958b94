/*
 * Checks parse_unit, to_unit, from_unit and dimensions_compatible against hand-worked cases. Each
 * row pairs a unit text with a value in the dimension's base unit and the value expected in that
 * unit. The worked numbers imply metres, metres per second, radians, kelvin, pascals, cubic metres
 * and kilograms as base units. The first test parses, checks the dimension, converts out and back.
 * The others list texts that must be refused and say which dimensions may mix.
 */
#include "platform/simconnect/units.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using sc::Dimension;

struct UnitCase {
    // Shown by SCOPED_TRACE, so a failing row names itself in the output.
    const char* description;
    const char* text;
    double base;      // in the dimension's base unit
    double expected;  // in the unit
    Dimension dimension;
};

// Worked rows: 304.8 m over 0.3048 m per foot gives 1000 ft, and 273.15 K less 273.15 gives 0
// Celsius, so the Celsius row tests an offset and not just a factor.
const UnitCase unit_cases[] = {
    {"feet from metres", "feet", 304.8, 1000.0, Dimension::length},
    {"case and blanks ignored", "  Feet  ", 0.3048, 1.0, Dimension::length},
    {"metres plural", "Meters", 12.5, 12.5, Dimension::length},
    {"nautical miles", "nautical miles", 1852.0, 1.0, Dimension::length},
    {"feet per second", "Feet per second", 0.3048, 1.0, Dimension::speed},
    {"feet per minute", "feet per minute", 0.3048, 60.0, Dimension::speed},
    {"knots", "knots", 1852.0 / 3600.0, 1.0, Dimension::speed},
    {"knots singular", "Knot", 1852.0 / 36.0, 100.0, Dimension::speed},
    {"radians as is", "radians", 1.25, 1.25, Dimension::angle},
    {"degrees", "Degrees", 3.14159265358979323846, 180.0, Dimension::angle},
    {"rpm", "Rpm", 2.0 * 3.14159265358979323846, 60.0, Dimension::angular_rate},
    {"celsius from kelvin", "Celsius", 273.15, 0.0, Dimension::temperature},
    {"fahrenheit from kelvin", "fahrenheit", 373.15, 212.0, Dimension::temperature},
    {"inches of mercury", "inHg", 101325.0, 29.9213, Dimension::pressure},
    {"millibars", "Millibars", 101325.0, 1013.25, Dimension::pressure},
    {"gallons", "Gallons", 3.785411784e-3, 1.0, Dimension::volume},
    {"gallons per hour", "Gallons per hour", 3.785411784e-3 / 3600.0, 1.0, Dimension::volume_flow},
    {"pounds", "Pounds", 0.45359237, 1.0, Dimension::mass},
    {"seconds", "Seconds", 42.0, 42.0, Dimension::time},
    {"percent of a fraction", "Percent", -0.25, -25.0, Dimension::ratio},
    {"percent over 100", "percent over 100", 0.5, 0.5, Dimension::ratio},
    {"bool", "Bool", 1.0, 1.0, Dimension::number},
    {"enum", "Enum", 2.0, 2.0, Dimension::number},
    {"mach", "Mach", 0.78, 0.78, Dimension::number},
    {"gforce", "GForce", 1.5, 1.5, Dimension::number},
};

TEST(SimConnectUnits, ConvertsFromBaseAndBack)
{
    for (const auto& c : unit_cases) {
        SCOPED_TRACE(c.description);
        auto u = sc::parse_unit(c.text);
        ASSERT_TRUE(u.has_value());
        EXPECT_EQ(u->dimension, c.dimension);
        // The tolerance is relative for large values and absolute near zero: 1e-4 times the larger
        // of 1 and |expected|, so 29.9213 inHg may be off by about 0.003 and 0 Celsius by 1e-4.
        EXPECT_NEAR(sc::to_unit(c.base, *u), c.expected, 1e-4 * std::max(1.0, std::fabs(c.expected)));
        // Far tighter than the forward check, because it tests that from_unit undoes to_unit
        // exactly, not that the table matches rounded reference values.
        EXPECT_NEAR(sc::from_unit(sc::to_unit(c.base, *u), *u), c.base,
                    1e-9 * std::max(1.0, std::fabs(c.base)));
    }
}

TEST(SimConnectUnits, UnknownTextsAreRefused)
{
    // Blank and whitespace-only text, an unknown unit, a known unit over an unknown denominator, a
    // lone letter and a misspelt plural must all be refused.
    for (const char* text : {"", "   ", "furlongs", "feet per fortnight", "s", "knotss"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(sc::parse_unit(text).has_value());
    }
}

TEST(SimConnectUnits, NumberAndRatioMixButOtherDimensionsDoNot)
{
    // Number and ratio mix in both directions; length still matches itself, while length against
    // speed and angle against number are refused.
    EXPECT_TRUE(sc::dimensions_compatible(Dimension::number, Dimension::ratio));
    EXPECT_TRUE(sc::dimensions_compatible(Dimension::ratio, Dimension::number));
    EXPECT_TRUE(sc::dimensions_compatible(Dimension::length, Dimension::length));
    EXPECT_FALSE(sc::dimensions_compatible(Dimension::length, Dimension::speed));
    EXPECT_FALSE(sc::dimensions_compatible(Dimension::angle, Dimension::number));
}

}  // namespace
