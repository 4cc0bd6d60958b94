#include "flightcontrol/units.h"

#include <cmath>
#include <cstdint>

double headingdiff(double newheading, double refheading)
{
    double d = 360.0 - (refheading - newheading);
    if (d == 360.0) return 0.0;
    if (d < 0.0) d += 360.0;
    if (d > 360.0) d -= 360.0;
    if (d > 180.0 && d < 360.0) return d - 360.0;
    if (d == 360.0) return 0.0;  // inputs a whole turn apart, such as 360 and 0
    return d;
}

double addheadings(double heading, double deltaheading)
{
    double s = heading + deltaheading;
    if (s < 0.0) s += 360.0;
    if (s > 360.0) s -= 360.0;
    return s;
}

double CalcSphericalDistance(VECTOR3 Pos1, VECTOR3 Pos2)
{
    const double sdlat = std::sin((Pos2.y - Pos1.y) / 2.0);
    const double sdlon = std::sin((Pos2.x - Pos1.x) / 2.0);
    double a = sdlat * sdlat + std::cos(Pos1.y) * std::cos(Pos2.y) * sdlon * sdlon;
    // Rounding can push a a hair past 1 for antipodal points; sqrt(1 - a) must stay real.
    if (a > 1.0) a = 1.0;
    return 2.0 * std::atan2(std::sqrt(a), std::sqrt(1.0 - a));
}

double CalcSphericalBearing(VECTOR3 Pos1, VECTOR3 Pos2)
{
    const double dl = Pos1.x - Pos2.x;  // reversed on purpose: the result is the negated bearing
    return std::atan2(std::sin(dl) * std::cos(Pos2.y),
                      std::cos(Pos1.y) * std::sin(Pos2.y) -
                          std::sin(Pos1.y) * std::cos(Pos2.y) * std::cos(dl));
}

void CalcSphericalGPSPosition(VECTOR3 Pos1, double& newlat, double& newlon, double distance,
                              double bearing)
{
    const double delta = distance / RADIUS_EARTH_KM;
    const double phi1 = Pos1.y;
    newlat = std::asin(std::sin(phi1) * std::cos(delta) +
                       std::cos(phi1) * std::sin(delta) * std::cos(bearing));
    newlon = Pos1.x + std::atan2(std::sin(bearing) * std::sin(delta) * std::cos(phi1),
                                 std::cos(delta) - std::sin(phi1) * std::sin(newlat));
    // Across the 180 degree meridian the sum leaves [-pi, pi]; every position elsewhere is kept
    // in that range, so a point placed from the other side must be too.
    newlon = std::remainder(newlon, 2.0 * 3.14159265358979323846);
}

// A double outside int32 (or NaN) cannot be converted without undefined behaviour; such values
// only come from corrupt readings, so they saturate (NaN gives 0).
std::int32_t truncate_to_int(double v)
{
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT32_MAX;
    if (v <= -2147483648.0) return INT32_MIN;
    return static_cast<std::int32_t>(v);
}

std::int32_t round_to_int(double x)
{
    double i = 0.0;
    const double f = std::modf(x, &i);
    return truncate_to_int(f >= 0.5 ? i + 1.0 : i);
}

std::int32_t Round(double x)
{
    const double i = std::trunc(x);
    const double j = i + 1.0;
    return truncate_to_int((x - i) < (j - x) ? i : j);
}

int dayofweek(int d, int m, int y)
{
    static constexpr int t[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
    if (m < 1 || m > 12) return -1;  // not a month: no weekday rather than a read past the table
    if (m < 3) y -= 1;
    return (y + y / 4 - y / 100 + y / 400 + t[m - 1] + d) % 7;
}
