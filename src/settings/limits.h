#pragma once
// The plausible range of each tunable and set-point that a command, the settings file or the
// options can give: a value outside it is brought to the nearer end with a reply ("maxbank
// limited to 60."), and no value outside it is ever saved. Ranges are of what an aircraft can be
// asked, not of what a given aircraft can do (its own definition knows that).

struct Limit {
    const char* name;  // as the command and the reply name it
    const char* unit;
    double min, max;
    double fallback;   // the default where the setting has one
};

namespace limits {
// Bank and pitch limits of the attitude laws, degrees. A negative limit made the bank law
// oscillate ±80°, a limit of 1000 rolled the aircraft inverted.
inline constexpr Limit maxbank{"maxbank", "deg", 1.0, 60.0, 45.0};
inline constexpr Limit maxpitch{"maxpitch", "deg", 1.0, 45.0, 35.0};
// The climb rate between waypoints, ft/min.
inline constexpr Limit waypointclimb{"waypointclimb", "ft/min", 100.0, 8000.0, 1500.0};
// Set-points: altitude (ft above sea level), climb or descent rate (ft/min, positive up), speed
// (knots indicated; an aeroplane in the air is held at least at its definition's minimum speed).
inline constexpr Limit altitude_ft{"Altitude", "ft", -1500.0, 60000.0, 0.0};
inline constexpr Limit climb_fpm{"Climbrate", "ft/min", -8000.0, 8000.0, 0.0};
inline constexpr Limit speed_kt{"Speed", "kt", 0.0, 600.0, 0.0};
}  // namespace limits
