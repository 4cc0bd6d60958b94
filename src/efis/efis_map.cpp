#include "efis/efis_map.h"

#include <algorithm>
#include <cmath>

#include "flightcontrol/units.h"

std::int32_t mapmode = 1;
std::int32_t centermode = 1;
std::int32_t waypointtocenter = 0;
double centerlat = 0, centerlon = 0;
std::int32_t efislatoffset = 2;
std::int32_t efisantoffset = 1;
float useroffsx = 0, useroffsy = 0;
float shipx = 0, shipy = 0;
double xscale = 1.0, yscale = 1.0;
bool showfix = true;
bool showicao = true;

double renderpanelwidth = 300, renderpanelheight = 300;
double initialWidth = 300, initialHeight = 300;

double efis_clamped_range(double range_nm)
{
    if (std::isnan(range_nm)) return EFIS_DEFAULT_RANGE_NM;
    return std::clamp(range_nm, EFIS_MIN_RANGE_NM, EFIS_MAX_RANGE_NM);
}

int efis_clamped_zoom(int zoom)
{
    return std::clamp(zoom, EFIS_MIN_ZOOM, EFIS_MAX_ZOOM);
}

std::int32_t efis_pixel(double v)
{
    if (std::isnan(v)) return 0;
    return static_cast<std::int32_t>(std::clamp(v, -EFIS_PIXEL_LIMIT, EFIS_PIXEL_LIMIT));
}

void pos_to_screenpoints(double& px, double& py, double heading, double lat_old, double lat_new,
                         double lon_old, double lon_new)
{
    const double p1 = lat_old * RAD, p2 = lat_new * RAD;
    const double dl = (lon_new - lon_old) * RAD;
    // Central angle by the atan2 form: accurate for tiny and for near-antipodal separations.
    const double sx = std::cos(p2) * std::sin(dl);
    const double sy = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    const double cz = std::sin(p1) * std::sin(p2) + std::cos(p1) * std::cos(p2) * std::cos(dl);
    const double angle = std::atan2(std::hypot(sx, sy), cz);
    const double d = angle * RADIUS_EARTH;
    // True bearing, clockwise from north. At a pole as centre it is measured from the centre's
    // meridian, which keeps the picture continuous there.
    const double bearing = std::atan2(sx, sy);
    const double a = bearing - heading * RAD;
    px = -std::sin(a) * d;
    py = -std::cos(a) * d;
}

double efis_scale_px_per_m(double range_nm, double initial_w, double initial_h)
{
    return std::min(initial_w, initial_h) / (efis_clamped_range(range_nm) * NM_TO_METERS);
}

bool MapView::to_screen(double lat_deg, double lon_deg, double& x, double& y) const
{
    if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg)) return false;
    double px = 0, py = 0;
    pos_to_screenpoints(px, py, rotation_deg, center_lat_deg, lat_deg, center_lon_deg, lon_deg);
    x = ship_x - px * scale;
    y = ship_y + py * scale;
    return std::isfinite(x) && std::isfinite(y);
}

MapCullBox MapCullBox::around(const MapView& v, double margin_px)
{
    MapCullBox box;
    box.center_lon_deg = v.center_lon_deg;
    // Farthest corner of the area plus margin from the centre pixel, as a central angle.
    const double dx = std::max(std::abs(v.ship_x + margin_px), std::abs(v.width + margin_px - v.ship_x));
    const double dy = std::max(std::abs(v.ship_y + margin_px), std::abs(v.height + margin_px - v.ship_y));
    const double reach_px = std::hypot(dx, dy) * 1.01 + 2.0;  // a little slack for rounding
    const double angle = reach_px / v.scale / RADIUS_EARTH;  // rad
    if (!std::isfinite(angle) || angle >= PI || !std::isfinite(v.center_lat_deg)) return box;  // all
    const double angle_deg = angle * DEG;
    box.lat_min_deg = v.center_lat_deg - angle_deg;
    box.lat_max_deg = v.center_lat_deg + angle_deg;
    if (box.lat_max_deg >= 90.0 || box.lat_min_deg <= -90.0) {
        box.lat_min_deg = std::max(box.lat_min_deg, -90.0);
        box.lat_max_deg = std::min(box.lat_max_deg, 90.0);
        return box;  // the circle holds a pole: every longitude
    }
    // Longitude half-width of a small circle of that radius around the centre.
    const double s = std::sin(angle) / std::cos(v.center_lat_deg * RAD);
    box.lon_half_deg = s >= 1.0 ? 180.0 : std::asin(s) * DEG;
    return box;
}

bool MapCullBox::contains(double lat_deg, double lon_deg) const
{
    if (!(lat_deg >= lat_min_deg && lat_deg <= lat_max_deg)) return false;  // NaN fails too
    if (lon_half_deg >= 180.0) return std::isfinite(lon_deg);
    if (!std::isfinite(lon_deg)) return false;
    const double d = std::remainder(lon_deg - center_lon_deg, 360.0);
    return std::abs(d) <= lon_half_deg;
}
