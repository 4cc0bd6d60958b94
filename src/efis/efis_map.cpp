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

bool efis_rects_overlap(const EfisRect& a, const EfisRect& b)
{
    if (a.empty() || b.empty()) return false;
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool efis_rect_inside(const EfisRect& r, double width, double height)
{
    return r.left >= 0 && r.top >= 0 && r.right <= width && r.bottom <= height;
}

EfisRect efis_rect_moved_inside(const EfisRect& r, double width, double height)
{
    // Along each axis by as much as it sticks out; one longer than the area keeps its start (the
    // beginning of a text says most).
    auto shift = [](float lo, float hi, double size) -> float {
        if (lo < 0 || hi - lo > size) return -lo;
        if (hi > size) return static_cast<float>(size) - hi;
        return 0;
    };
    const float dx = shift(r.left, r.right, width), dy = shift(r.top, r.bottom, height);
    return {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
}

namespace {

// The scale's bar and text with the bar starting at (x, y).
void place_scale(EfisCornerLayout& c, const EfisCornerInput& in, float x, float y)
{
    c.bar_x = x;
    c.bar_y = y;
    c.bar_len = in.bar_len;
    c.scale_bar = {x, y - EFIS_SCALE_TICK_PX, x + std::max(in.bar_len, 0.0f), y + EFIS_SCALE_TICK_PX};
    const float tx = x + EFIS_SCALE_TEXT_INDENT_PX, ty = y + EFIS_SCALE_TICK_PX;
    c.scale_text = {tx, ty, tx + in.scale_text_w, ty + in.scale_text_h};
}

EfisRect bounds(const EfisRect& a, const EfisRect& b)
{
    if (a.empty()) return b;
    if (b.empty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

}  // namespace

EfisCornerLayout efis_corner_layout(const EfisCornerInput& in)
{
    EfisCornerLayout c;
    c.symbol = in.symbol;
    const float W = static_cast<float>(in.width), H = static_cast<float>(in.height);
    auto clear_of = [&](const EfisRect& r, const EfisRect* also) {
        if (efis_rects_overlap(r, c.symbol) || (also && efis_rects_overlap(r, *also))) return false;
        for (const EfisRect& t : in.taken)
            if (efis_rects_overlap(r, t)) return false;
        return true;
    };

    if (!in.symbol.empty() && in.label_w > 0 && in.label_h > 0) {
        // Beside the symbol, never over it: a pixel clear of the symbol's box to the side,
        // label_gap below (or above) the point. Below first (where it always stood), then above,
        // then the same on the left.
        const float g = in.label_gap, w = in.label_w, h = in.label_h;
        const float right_x = in.symbol.right + 1, left_x = in.symbol.left - 1 - w;
        const float below_y = in.ship_y + g, above_y = in.ship_y - g - h;
        const EfisRect places[4] = {{right_x, below_y, right_x + w, below_y + h},
                                    {right_x, above_y, right_x + w, above_y + h},
                                    {left_x, below_y, left_x + w, below_y + h},
                                    {left_x, above_y, left_x + w, above_y + h}};
        // Inside and clear of the other fixed texts; else inside; else moved inside as far as it
        // would be cut, clear of the symbol; else its own place moved inside (a label as wide
        // as the area). An aircraft panned out of the picture keeps its label beside it, out of
        // the picture too.
        const bool shown = in.ship_x >= 0 && in.ship_x <= W && in.ship_y >= 0 && in.ship_y <= H;
        c.own_label = shown ? efis_rect_moved_inside(places[0], W, H) : places[0];
        bool placed = !shown;
        for (int pass = 0; pass < 3 && !placed; ++pass)
            for (const EfisRect& place : places) {
                const EfisRect p = pass == 2 ? efis_rect_moved_inside(place, W, H) : place;
                if (!efis_rect_inside(p, W, H) || (pass == 0 && !clear_of(p, nullptr)) ||
                    efis_rects_overlap(p, c.symbol))
                    continue;
                c.own_label = p;
                placed = true;
                break;
            }
    }

    // The scale's whole extent for a bar starting at (x, y).
    auto scale_at = [&](float x, float y) {
        EfisCornerLayout s;
        place_scale(s, in, x, y);
        return s;
    };
    const EfisCornerLayout probe = scale_at(0, 0);
    const EfisRect unit = bounds(probe.scale_bar, probe.scale_text);  // relative to the bar's start
    const float margin = 4;
    const float right_x = W - margin - unit.right, bottom_y = H - margin - unit.bottom;
    const float left_x = margin - unit.left, top_y = margin - unit.top;
    const float places[4][2] = {{W - 150, H - 30}, {right_x, bottom_y}, {left_x, bottom_y}, {right_x, top_y}};
    // Inside and clear of the aircraft, its label and the other fixed texts; else inside; else the
    // old place.
    place_scale(c, in, places[0][0], places[0][1]);
    for (int pass = 0; pass < 2; ++pass)
        for (const auto& p : places) {
            const EfisCornerLayout s = scale_at(p[0], p[1]);
            const EfisRect whole = bounds(s.scale_bar, s.scale_text);
            if (!efis_rect_inside(whole, W, H)) continue;
            if (pass == 0 && (!clear_of(s.scale_bar, &c.own_label) || !clear_of(s.scale_text, &c.own_label))) continue;
            place_scale(c, in, p[0], p[1]);
            return c;
        }
    return c;
}
