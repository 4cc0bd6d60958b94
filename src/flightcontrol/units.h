#pragma once
// Unit constants and the small pure functions for headings, great-circle geometry, rounding and
// calendar arithmetic. Internal units everywhere: metres, m/s, degrees for headings and attitudes,
// radians for positions. Feet, knots, Mach and ft/min appear only at the edges, converted with
// these constants, exactly as listed (also where two of them describe nearly the same conversion,
// so that values shown and stored match what pilots of the original tool saw).

#include <cstdint>

inline constexpr double METERSSEC = 0.0050798;            // ft/min -> m/s (kept for completeness)
inline constexpr double FEETMIN = 196.858144;             // m/s -> ft/min (divide to go back)
inline constexpr double MS_TO_KMH_MULT = 3.6;             // m/s -> km/h
inline constexpr double NM_TO_KM_MULT = 1.852;            // nm -> km
inline constexpr double MS_TO_MACH_DIV = 0.00302115;      // m/s -> Mach (multiply)
inline constexpr double MACH_TO_MS = 299.0;               // Mach -> m/s (multiply)
inline constexpr double KNOTS = 0.514444;                 // kt -> m/s (multiply)
inline constexpr double NM_TO_METERS = 1852.0;            // nm -> m
inline constexpr double NMILE = 0.000539957;              // m -> nm (multiply)
inline constexpr double METERS_TO_FEET = 3.28084;         // m -> ft (multiply)
inline constexpr double FEET = 0.3048;                    // ft -> m (multiply)
inline constexpr double DEG = 57.29577951308238;          // rad -> deg
inline constexpr double RAD = 0.017453292519943278;       // deg -> rad
inline constexpr double PI = 3.14159265358979;
inline constexpr double RADIUS_EARTH_KM = 6371.0;         // radius used to move a position (km)
inline constexpr double RADIUS_EARTH = 6378000.0;         // radius turning a central angle into m
inline constexpr double GALTOPOUNDS = 8.337;              // US gal of fuel -> lb
inline constexpr double GALTOLITERS = 3.785411784;        // US gal -> l

// A position: x = longitude (rad), y = latitude (rad), z = altitude (ft). The geodesy functions
// read only x and y.
struct VECTOR3 {
    double x;
    double y;
    double z;
};

// Signed smallest turn from refheading to newheading (deg), in (-180, +180]; positive: newheading
// lies clockwise of refheading. Callers pass the wanted heading first, the present one second.
double headingdiff(double newheading, double refheading);

// heading + deltaheading with one correction into [0, 360]; exactly 360 stays 360.
double addheadings(double heading, double deltaheading);

// Central angle between two positions (rad), haversine; multiply by RADIUS_EARTH for metres.
double CalcSphericalDistance(VECTOR3 Pos1, VECTOR3 Pos2);

// The initial great-circle bearing from Pos1 to Pos2 with its sign reversed (rad, (-pi, +pi]).
// Turn it into a bearing in degrees with -result * DEG, normalised into [0, 360).
double CalcSphericalBearing(VECTOR3 Pos1, VECTOR3 Pos2);

// Position reached from Pos1 after `distance` km on initial true course `bearing` (rad).
// Outputs in radians; the longitude is brought into [-pi, pi].
void CalcSphericalGPSPosition(VECTOR3 Pos1, double& newlat, double& newlon, double distance,
                              double bearing);

// Rounds with a fraction >= 0.5 going up; negative values move toward zero (-2.5 -> -2, -2.7 -> -2).
std::int32_t round_to_int(double x);

// Nearest of trunc(x) and trunc(x) + 1, a tie going up (2.5 -> 3, -2.7 -> -2).
std::int32_t Round(double x);

// x truncated toward zero; saturates outside int32, NaN gives 0 (corrupt readings never cause
// undefined behaviour).
std::int32_t truncate_to_int(double x);

// Weekday of a Gregorian date, 0 = Sunday .. 6 = Saturday; m is 1..12.
int dayofweek(int d, int m, int y);
