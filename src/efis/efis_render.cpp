// The EFIS map and its primitives: each frame composed into vertex batches (fills, lines, symbols,
// sprites, glyphs) without touching OpenGL, the plotted positions that clicks resolve against, and
// the pacing of frames. efis_surface.cpp hands the batches to OpenGL and copies the frame out.
#include "efis/efis_render.h"

#include <SFML/Graphics.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "commands/settings_commands.h"
#include "core/alert.h"
#include "core/efis_lines.h"
#include "core/flight_record.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "efis/efis_map.h"
#include "efis/efis_render_internal.h"
#include "efis/efis_state.h"
#include "efis/efis_text.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/laws.h"
#include "flightcontrol/track.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"
#include "simlink/traffic.h"

using namespace efis_internal;

// The hook UpdateRadarDlg calls after each drawn frame; null means no hook.
void (*efis_on_frame)() = nullptr;

namespace efis_internal {

// Vertex arrays for the frame being composed; efis_compose_frame clears them at its start.
Batch batch;
// One entry for each target drawn in the current frame. efis_hit_entry reads it, and frames are
// paced so that it matches the picture on screen.
std::vector<EfisPlotted> plotted_list;

sf::Color to_sf(std::int32_t c, std::uint8_t alpha)
{
    // Colours are 0x00BBGGRR: the low byte is red, the next green, then blue. For example 0x0000FF
    // is pure red.
    return sf::Color(static_cast<std::uint8_t>(c & 0xFF), static_cast<std::uint8_t>((c >> 8) & 0xFF),
                     static_cast<std::uint8_t>((c >> 16) & 0xFF), alpha);
}

bool finite2(double a, double b)
{
    return std::isfinite(a) && std::isfinite(b);
}

float px_clamp(double v)
{
    // Positions from far-off projections are clamped to ±EFIS_PIXEL_LIMIT before conversion to
    // float.
    return static_cast<float>(std::clamp(v, -EFIS_PIXEL_LIMIT, EFIS_PIXEL_LIMIT));
}


bool off_area(double minx, double miny, double maxx, double maxy)
{
    // A box is dropped only when it lies wholly more than 2 px outside the area.
    constexpr double spare = 2;
    return maxx < -spare || maxy < -spare || minx > renderpanelwidth + spare || miny > renderpanelheight + spare;
}

bool inside_area(float minx, float miny, float maxx, float maxy)
{
    return minx >= EDGE_INSET_PX && miny >= EDGE_INSET_PX && maxx <= renderpanelwidth - EDGE_INSET_PX &&
           maxy <= renderpanelheight - EDGE_INSET_PX;
}

void add_line(double x0, double y0, double x1, double y1, sf::Color c)
{
    // A line with a non-finite end is dropped whole.
    if (!finite2(x0, y0) || !finite2(x1, y1)) return;
    const double minx = std::min(x0, x1), miny = std::min(y0, y1), maxx = std::max(x0, x1), maxy = std::max(y0, y1);
    if (off_area(minx, miny, maxx, maxy)) return;
    const bool inside = inside_area(static_cast<float>(minx), static_cast<float>(miny), static_cast<float>(maxx),
                                    static_cast<float>(maxy));
    sf::VertexArray& out = inside ? batch.lines : batch.lines_at_edge;
    (inside ? batch.lines_runs : batch.lines_at_edge_runs).note(out, c.a);
    out.append(sf::Vertex({px_clamp(x0), px_clamp(y0)}, c));
    out.append(sf::Vertex({px_clamp(x1), px_clamp(y1)}, c));
}

// Appends the four corners in order, with texture coordinates when `tex` is given. A null
// `at_edge` sends every quad to `va`.
void add_quad(sf::VertexArray& va, const sf::Vector2f p[4], sf::Color c, const sf::Vector2f* tex,
              sf::VertexArray* at_edge)
{
    const float minx = std::min({p[0].x, p[1].x, p[2].x, p[3].x}), maxx = std::max({p[0].x, p[1].x, p[2].x, p[3].x});
    const float miny = std::min({p[0].y, p[1].y, p[2].y, p[3].y}), maxy = std::max({p[0].y, p[1].y, p[2].y, p[3].y});
    if (off_area(minx, miny, maxx, maxy)) return;
    sf::VertexArray& out = at_edge && !inside_area(minx, miny, maxx, maxy) ? *at_edge : va;
    for (int k = 0; k < 4; ++k) {
        sf::Vertex v(p[k], c);
        if (tex) v.texCoords = tex[k];
        out.append(v);
    }
}

void add_fill(const sf::Vector2f p[4], sf::Color c)
{
    batch.fills_runs.note(batch.fills, c.a);
    add_quad(batch.fills, p, c);
}

double zoom_factor()
{
    // Example: a user zoom of 4, if within the clamp, gives a factor of 1.0.
    return efis_clamped_zoom(userzoom) * 0.25;
}

}  // namespace efis_internal

namespace {

using Clock = std::chrono::steady_clock;

// Replaceable through efis_set_pacing_clock.
Clock::time_point (*pacing_clock)() = nullptr;  // null: the real monotonic clock
// The zero time point lets the first tick draw at once.
Clock::time_point next_frame_due{};

Clock::time_point pacing_now()
{
    return pacing_clock ? pacing_clock() : Clock::now();
}

// A line `width` px wide as two triangles.
void add_wide_line(double x0, double y0, double x1, double y1, double width, sf::Color c)
{
    if (!finite2(x0, y0) || !finite2(x1, y1)) return;
    const double dx = x1 - x0, dy = y1 - y0;
    const double len = std::hypot(dx, dy);
    if (len <= 0) return;
    // The offset is the unit normal scaled to half the width. A line from (0,0) to (10,0) that is
    // 2 px wide gives the quad (0,1), (10,1), (10,-1), (0,-1); zero-length lines are dropped.
    const double nx = -dy / len * width / 2, ny = dx / len * width / 2;
    const sf::Vector2f p[4] = {{px_clamp(x0 + nx), px_clamp(y0 + ny)}, {px_clamp(x1 + nx), px_clamp(y1 + ny)},
                               {px_clamp(x1 - nx), px_clamp(y1 - ny)}, {px_clamp(x0 - nx), px_clamp(y0 - ny)}};
    add_fill(p, c);
}

// A line of length `len` from (x, y), turned clockwise from straight up by `turn_deg`.
void add_ray(double x, double y, double len, double turn_deg, double width, sf::Color c)
{
    const double a = turn_deg * RAD;
    // Screen y grows downward, so "up" is -cos. A turn of 90 points right: (x + len, y).
    add_wide_line(x, y, x + std::sin(a) * len, y - std::cos(a) * len, width, c);
}

double wrap180(double deg)
{
    if (!std::isfinite(deg)) return deg;
    // Wraps to -180..180; for example 350 gives -10. Non-finite values pass through unchanged.
    return std::remainder(deg, 360.0);
}

}  // namespace

bool plot_rect(float x, float y, float xsize, float ysize, std::int32_t color)
{
    const sf::Color c = to_sf(color);
    // The rectangle is centred on (x, y) and drawn as four outline lines.
    const double l = x - xsize / 2.0, r = x + xsize / 2.0, t = y - ysize / 2.0, b = y + ysize / 2.0;
    add_line(l, t, r, t, c);
    add_line(r, t, r, b, c);
    add_line(r, b, l, b, c);
    add_line(l, b, l, t, c);
    return true;
}

bool plot_filledrect(float left, float top, float right, float bottom, std::int32_t color)
{
    // Non-finite corners draw nothing but still return true.
    if (!finite2(left, top) || !finite2(right, bottom)) return true;
    const sf::Color c = to_sf(color);
    const sf::Vector2f p[4] = {{px_clamp(left), px_clamp(top)}, {px_clamp(right), px_clamp(top)},
                               {px_clamp(right), px_clamp(bottom)}, {px_clamp(left), px_clamp(bottom)}};
    add_fill(p, c);
    return true;
}

namespace {
// 30 segments; below a radius of 10 px, as many as keep the polygon within 0.3 px of the true
// circle (a 4 px circle is a hexagon, which is what its pixels show anyway). Each segment of the
// thousands of small symbol circles is a primitive the software rasteriser pays for.
constexpr int MAX_CIRCLE_SEGMENTS = 30;
int circle_segments(double radius)
{
    const double r = std::abs(radius);
    if (r >= 10) return MAX_CIRCLE_SEGMENTS;
    if (r <= 0.3) return 6;
    // The sagitta r(1 - cos(π/n)) must stay within 0.3 px. Example: r = 5 needs n ≥ π / acos(0.94)
    // ≈ 9.02, so 10 segments; r = 2 gives 6.
    const int n = static_cast<int>(std::ceil(PI / std::acos(1.0 - 0.3 / r)));
    return std::clamp(n, 6, MAX_CIRCLE_SEGMENTS);
}

// Unit circle points for each segment count, computed once.
const std::array<std::array<sf::Vector2f, MAX_CIRCLE_SEGMENTS + 1>, MAX_CIRCLE_SEGMENTS + 1>& unit_circles()
{
    static const auto table = [] {
        std::array<std::array<sf::Vector2f, MAX_CIRCLE_SEGMENTS + 1>, MAX_CIRCLE_SEGMENTS + 1> t{};
        // Row n holds n + 1 points with the last equal to the first, so the segments close the
        // ring.
        for (int n = 1; n <= MAX_CIRCLE_SEGMENTS; ++n)
            for (int k = 0; k <= n; ++k)
                t[n][k] = {static_cast<float>(std::cos(2 * PI * k / n)), static_cast<float>(std::sin(2 * PI * k / n))};
        return t;
    }();
    return table;
}

void circle(double x, double y, double radius, sf::Color c)
{
    if (!finite2(x, y) || !std::isfinite(radius)) return;
    // Culled by its bounding box; the segments then pass through add_line's own culling.
    if (off_area(x - radius, y - radius, x + radius, y + radius)) return;
    const int segments = circle_segments(radius);
    const auto& u = unit_circles()[segments];
    for (int k = 0; k < segments; ++k)
        add_line(x + radius * u[k].x, y + radius * u[k].y, x + radius * u[k + 1].x, y + radius * u[k + 1].y, c);
}
}  // namespace

namespace {
// VOR and NDB symbols from the atlas: one textured quad each instead of the ten to fifteen line
// segments of their outlines (on the dense map some six thousand segments, about a millisecond of
// the software rasteriser's time). The atlas is drawn with the same lines the map would draw,
// centred on a pixel corner, and placed pixel for pixel, so a symbol stands at most half a pixel
// from its exact place.
enum SymbolKind { SYMBOL_VOR, SYMBOL_NDB, SYMBOL_KINDS };

// The outline of a symbol centred at (x, y) px at zoom factor z, as the map's primitives draw it.
void symbol_lines(SymbolKind kind, double x, double y, double z, sf::VertexArray& out)
{
    // The lines are white, so the vertex colour of each quad tints the texture when it is drawn.
    auto line = [&](double x0, double y0, double x1, double y1) {
        out.append(sf::Vertex({static_cast<float>(x0), static_cast<float>(y0)}, sf::Color::White));
        out.append(sf::Vertex({static_cast<float>(x1), static_cast<float>(y1)}, sf::Color::White));
    };
    auto ring = [&](double radius) {
        const int segments = circle_segments(radius);
        const auto& u = unit_circles()[segments];
        for (int k = 0; k < segments; ++k)
            line(x + radius * u[k].x, y + radius * u[k].y, x + radius * u[k + 1].x, y + radius * u[k + 1].y);
    };
    const double h = 4 * z;  // half the 8z outline
    if (kind == SYMBOL_VOR) {
        line(x - h, y - h, x + h, y - h);
        line(x + h, y - h, x + h, y + h);
        line(x + h, y + h, x - h, y + h);
        line(x - h, y + h, x - h, y - h);
    } else {
        ring(h);
    }
    ring(2 * z);  // the 4z circle of both
}

// Draws the atlas for zoom factor z unless it is drawn already; false when it cannot be.
bool symbol_atlas(double z)
{
    if (!surface) return false;
    // The atlas is cached per zoom factor. It is marked stale before rebuilding, so a failed build
    // is never taken as valid.
    if (surface->symbols_zoom == z) return true;
    surface->symbols_zoom = 0;
    // Example: z = 1 gives a cell of 12 px with its centre at 6; z = 1.25 gives 14.
    const int cell = 2 * static_cast<int>(std::ceil(4 * z)) + 4;  // even: the centre a pixel corner
    sf::RenderTexture rt;
    // The cells sit side by side in one row: VOR at x 0 and NDB at x `cell`.
    if (!rt.create(static_cast<unsigned>(cell * SYMBOL_KINDS), static_cast<unsigned>(cell))) return false;
    rt.clear(sf::Color::Transparent);
    sf::VertexArray lines(sf::Lines);
    for (int k = 0; k < SYMBOL_KINDS; ++k)
        symbol_lines(static_cast<SymbolKind>(k), k * cell + cell / 2, cell / 2, z, lines);
    // Written as drawn, not blended over the transparent background: white, opaque where a line is.
    rt.draw(lines, sf::RenderStates(sf::BlendNone));
    rt.display();
    // The atlas is read back so the ink box of each cell can be measured.
    const sf::Image atlas = rt.getTexture().copyToImage();
    if (!surface->symbols.loadFromImage(atlas)) return false;
    surface->symbols.setSmooth(false);
    static_assert(SYMBOL_KINDS == sizeof(Surface::symbol_ink) / sizeof(sf::IntRect));
    surface->symbols_alpha_binary = alpha_is_binary(atlas);
    for (int k = 0; k < SYMBOL_KINDS; ++k) {
        int l = cell, t = cell, r = 0, b = 0;
        // Each cell's ink box bounds its non-transparent pixels; an empty cell gets a zero rect,
        // and add_symbol then draws nothing for it.
        for (int y = 0; y < cell; ++y)
            for (int x = 0; x < cell; ++x)
                if (atlas.getPixel(static_cast<unsigned>(k * cell + x), static_cast<unsigned>(y)).a != 0)
                    l = std::min(l, x), t = std::min(t, y), r = std::max(r, x + 1), b = std::max(b, y + 1);
        surface->symbol_ink[k] = r > l ? sf::IntRect(l, t, r - l, b - t) : sf::IntRect(0, 0, 0, 0);
    }
    surface->symbol_cell = cell;
    // The zoom is recorded only after everything above has succeeded.
    surface->symbols_zoom = z;
    return true;
}

// One symbol centred at (x, y) px in colour `color`; false when there is no atlas to draw it from.
bool add_symbol(SymbolKind kind, float x, float y, std::int32_t color)
{
    // False makes draw_targets fall back to outline primitives.
    if (!std::isfinite(x) || !std::isfinite(y) || !symbol_atlas(zoom_factor())) return false;
    const sf::IntRect& ink = surface->symbol_ink[kind];
    if (ink.width <= 0) return true;  // nothing drawn at this zoom
    const float half = static_cast<float>(surface->symbol_cell / 2);
    // The pixel corner nearest the symbol's centre takes the cell's centre; the quad covers the
    // ink's texels only, pixel for pixel.
    const float left = std::round(x) - half + static_cast<float>(ink.left), top = std::round(y) - half + static_cast<float>(ink.top);
    const float w = static_cast<float>(ink.width), h = static_cast<float>(ink.height);
    const float u0 = static_cast<float>(static_cast<int>(kind) * surface->symbol_cell + ink.left), v0 = static_cast<float>(ink.top);
    const sf::Vector2f p[4] = {{left, top}, {left + w, top}, {left + w, top + h}, {left, top + h}};
    const sf::Vector2f tc[4] = {{u0, v0}, {u0 + w, v0}, {u0 + w, v0 + h}, {u0, v0 + h}};
    add_quad(batch.symbols, p, to_sf(color), tc, &batch.symbols_at_edge);
    return true;
}
}  // namespace

bool plot_ellipse(float x, float y, float xsize, float /*ysize*/, std::int32_t color)
{
    // xsize is the diameter; ysize is ignored, so this always draws a circle.
    circle(x, y, xsize / 2.0, to_sf(color));
    return true;
}

bool plot_triangle(float x, float y, float xsize, float ysize, std::int32_t color)
{
    const sf::Color c = to_sf(color);
    // The apex points up, with the base at the bottom of the box.
    const double ax = x, ay = y - ysize / 2.0;
    const double bx = x - xsize / 2.0, by = y + ysize / 2.0;
    const double cx = x + xsize / 2.0, cy = y + ysize / 2.0;
    add_line(ax, ay, bx, by, c);
    add_line(bx, by, cx, cy, c);
    add_line(cx, cy, ax, ay, c);
    return true;
}

namespace {
// The array plot_plane appends to; plot_ownplane points it at the own sprite for one call.
sf::VertexArray* sprite_target = &batch.sprites;
}

bool plot_plane(float x, float y, float /*xsize*/, float /*ysize*/, double heading, std::int32_t color)
{
    if (!finite2(x, y) || !std::isfinite(heading)) return true;
    const sf::Color c = to_sf(color);
    if (!surface || !surface->plane_ok) {
        // No symbol: a triangle pointing along the heading.
        const double a = heading * RAD, s = std::sin(a), co = std::cos(a);
        auto pt = [&](double dx, double dy) { return std::pair<double, double>(x + dx * co - dy * s, y + dx * s + dy * co); };
        const auto n = pt(0, -8), l = pt(-6, 6), r = pt(6, 6);
        add_line(n.first, n.second, l.first, l.second, c);
        add_line(l.first, l.second, r.first, r.second, c);
        add_line(r.first, r.second, n.first, n.second, c);
        return true;
    }
    const sf::Vector2u ts = surface->texture_plane.getSize();
    const sf::IntRect& ink = surface->plane_ink;
    if (ink.width <= 0 || ink.height <= 0) return true;  // a wholly transparent symbol
    // The ink's rectangle turns about the centre of the whole image, as the image would.
    const double hw = ts.x / 2.0, hh = ts.y / 2.0;
    const double a = heading * RAD, s = std::sin(a), co = std::cos(a);
    const float l = static_cast<float>(ink.left), t = static_cast<float>(ink.top);
    const float r = l + static_cast<float>(ink.width), b = t + static_cast<float>(ink.height);
    const sf::Vector2f tc[4] = {{l, t}, {r, t}, {r, b}, {l, b}};
    sf::Vector2f p[4];
    for (int k = 0; k < 4; ++k) {
        // Each corner of the ink is taken relative to the whole image's centre and then rotated
        // and moved to (x, y).
        const double dx = tc[k].x - hw, dy = tc[k].y - hh;
        p[k] = {px_clamp(x + dx * co - dy * s), px_clamp(y + dx * s + dy * co)};
    }
    // Only ordinary sprites are split off at the edge; the own sprite always goes to own_sprite.
    add_quad(*sprite_target, p, c, tc, sprite_target == &batch.sprites ? &batch.sprites_at_edge : nullptr);
    return true;
}

bool plot_ownplane(float x, float y, float xsize, float ysize, double heading, std::int32_t color)
{
    const double H = renderpanelheight;
    const double displayed = app->heading;
    const double selected = app->panelheading;
    // Heading-up: a faint vertical line through the ship marks the heading, and the
    // selected-heading ray turns by the difference (selected 100, displayed 90 gives 10° right of
    // up). North-up: both rays are drawn at their headings, with magvar added unless true headings
    // are in use.
    if (mapmode == 1 && !towermode) {
        add_wide_line(shipx, 0, shipx, H, 2, sf::Color(255, 255, 255, 32));
        if (std::isfinite(selected) && std::isfinite(displayed))
            add_ray(x, y, H, wrap180(selected - displayed), 2, sf::Color(0, 255, 0, 32));
    } else {
        if (std::isfinite(displayed)) add_ray(x, y, H, displayed + app->magvar * !use_trueheadings, 2, sf::Color(255, 255, 255, 32));
        if (std::isfinite(selected)) add_ray(x, y, H, selected + app->magvar * !use_trueheadings, 2, sf::Color(0, 255, 0, 32));
    }
    // Routes the next plot_plane call into the own-sprite array, then restores the default.
    sprite_target = &batch.own_sprite;
    plot_plane(x, y, xsize, ysize, heading, color);
    sprite_target = &batch.sprites;
    return true;
}

bool plot_teilkreise(float x, float y, float /*xsize*/, float /*ysize*/, std::int32_t /*color*/)
{
    // Two faint rings of 25 and 50 px radius, and a course line through the point across the full
    // height in both directions.
    const sf::Color ring(255, 255, 255, 32);
    circle(x, y, 50, ring);
    circle(x, y, 25, ring);
    const double course_true = app->panelcourse + (use_trueheadings ? 0.0 : app->magvar);
    const double heading_true = app->heading + (use_trueheadings ? 0.0 : app->magvar);
    // Heading-up turns the course line by course minus heading; north-up draws it at the true
    // course.
    const double turn = (mapmode == 1 && !towermode) ? wrap180(course_true - heading_true) : wrap180(course_true);
    if (!std::isfinite(turn)) return true;
    const double H = renderpanelheight;
    const double a = turn * RAD;
    const double dx = std::sin(a) * H, dy = -std::cos(a) * H;
    add_line(x - dx, y - dy, x + dx, y + dy, sf::Color(255, 215, 0, 32));
    return true;
}

namespace {
MapView frame_view;  // geometry of the frame being drawn
EfisCornerLayout corner;  // the own label and the scale of the frame being drawn
constexpr float SCALE_TEXT_PX = 12;  // the scale's text size, whatever the zoom
LabelRank ils_label_rank = LABEL_ILS;  // a selected runway's feather label ranks as selected

// Destination (deg) from (lat, lon) deg on `bearing` deg true after `dist_nm`, on the 6371 km sphere.
void destination(double lat, double lon, double bearing, double dist_nm, double& lat2, double& lon2)
{
    // Great-circle direct problem: d is the angular distance, and the bearing is normalised to
    // 0..360 first; the resulting longitude is wrapped to -180..180.
    const double d = dist_nm * NM_TO_KM_MULT / RADIUS_EARTH_KM;
    const double p1 = lat * RAD, l1 = lon * RAD, b = std::fmod(std::fmod(bearing, 360.0) + 360.0, 360.0) * RAD;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
    const double l2 = l1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    lat2 = p2 * DEG;
    lon2 = std::remainder(l2 * DEG, 360.0);
}
}  // namespace

bool plot_ils_t(double lat, double lon, double /*shipx*/, double /*shipy*/, double /*xscale*/, double /*yscale*/,
                double loccourse, double length, double freq, const char* name, std::int32_t /*color*/)
{
    if (!finite2(lat, lon) || !std::isfinite(loccourse)) return true;
    double pts[5][2];
    pts[0][0] = lat;
    pts[0][1] = lon;
    // The feather runs out along the back course: two sides at ±2° of `length` nm and a tip at
    // 180° of length - 1 nm. With length 13 the sides are 13 nm and the tip 12 nm.
    destination(lat, lon, loccourse + 178, length, pts[1][0], pts[1][1]);
    destination(lat, lon, loccourse + 180, length - 1, pts[2][0], pts[2][1]);
    destination(lat, lon, loccourse + 182, length, pts[3][0], pts[3][1]);
    pts[4][0] = lat;
    pts[4][1] = lon;
    double sx[5], sy[5];
    for (int k = 0; k < 5; ++k)
        if (!frame_view.to_screen(pts[k][0], pts[k][1], sx[k], sy[k])) return true;
    // Point 4 repeats point 0, so the four lines close the outline.
    for (int k = 0; k < 4; ++k) add_line(sx[k], sy[k], sx[k + 1], sy[k + 1], sf::Color::White);
    const double z = zoom_factor();
    const std::string label = efis_format("ILS %s", name ? name : "");
    // The label rank comes from the global that draw_targets sets just before this call.
    begin_label(ils_label_rank, sx[2], sy[2]);
    plot_txt(label.c_str(), static_cast<float>(sx[2]), static_cast<float>(sy[2]), static_cast<float>(9 * z), ilscolor);
    const std::string f = efis_format("%3.1f", freq);
    plot_txt(f.c_str(), static_cast<float>(sx[2]), static_cast<float>(sy[2] + 9 * z), static_cast<float>(9 * z), ilscolor);
    end_label();
    return true;
}

bool plot_waypoints()
{
    // Route points are joined by red lines in their stored order.
    const int n = std::clamp(app->routepointsshown, 0, MAX_ROUTEPOINTS);
    double lx = 0, ly = 0;
    bool have_last = false;
    const sf::Color red(255, 0, 0);
    for (int k = 0; k < n; ++k) {
        double x, y;
        const ROUTEPOINT& rp = app->routepoints[k];
        if (!frame_view.to_screen(rp.lat * DEG, rp.lon * DEG, x, y)) {
            have_last = false;  // a bad point breaks the strip instead of drawing to nowhere
            continue;
        }
        if (have_last) add_line(lx, ly, x, y, red);
        lx = x;
        ly = y;
        have_last = true;
    }
    return true;
}

bool plot_scale(const EfisCornerLayout& layout)
{
    // Ticks at both ends with the horizontal bar between them.
    const double x0 = layout.bar_x, x1 = x0 + layout.bar_len, y0 = layout.bar_y, tick = EFIS_SCALE_TICK_PX;
    const sf::Color c(255, 255, 255, 30);
    add_line(x0, y0 - tick, x0, y0 + tick, c);
    add_line(x0, y0 + tick, x0, y0, c);
    add_line(x0, y0, x1, y0, c);
    add_line(x1, y0, x1, y0 - tick, c);
    add_line(x1, y0 - tick, x1, y0 + tick, c);
    // The text gives a fifth of the range, matching bar_len in lay_out_corner (scale × range ×
    // NM_TO_METERS / 5); for example range 10 shows "2.0 nm".
    const std::string label = efis_format("%3.1f nm", efis_clamped_range(radardlg_range) / 5.0);
    const float tx = layout.scale_text.left, ty = layout.scale_text.top;
    begin_label(LABEL_FIXED, tx, ty);
    plot_txt(label.c_str(), tx, ty, SCALE_TEXT_PX, EFIS_COLOR_GREY);
    end_label();
    return true;
}

namespace {

// The breadcrumb track: grey, under the route.
void plot_track()
{
    // The track samples are joined in order; a point that cannot be projected breaks the line, as
    // it does for the route.
    const int n = std::clamp(track_index, 0, MAX_TRACK_SAMPLES);
    const sf::Color grey(128, 128, 128);
    double lx = 0, ly = 0;
    bool have_last = false;
    for (int k = 0; k < n; ++k) {
        double x, y;
        if (!frame_view.to_screen(track[k].latitude, track[k].longitude, x, y)) {
            have_last = false;
            continue;
        }
        if (have_last) add_line(lx, ly, x, y, grey);
        lx = x;
        ly = y;
        have_last = true;
    }
}

bool is_own(const TARGET_INDEX& t)
{
    // An OwnObjectID of 0 marks no target as the own aircraft.
    return OwnObjectID != 0 && t.objectid == OwnObjectID;
}

double true_of(double magnetic)
{
    // Adds magvar unless headings are already true.
    return use_trueheadings ? magnetic : magnetic + app->magvar;
}

void draw_targets(const MapCullBox& box)
{
    const double W = renderpanelwidth, H = renderpanelheight;
    const double z = zoom_factor(), S = 11 * z;
    const double range = efis_clamped_range(radardlg_range);
    const int count = std::clamp(app->targetcount, 0, MAX_TARGETS);
    const bool heading_up = mapmode == 1 && !towermode;
    for (int i = 0; i < count; ++i) {
        TARGET_INDEX& t = app->targets[i];
        // Cleared for every target in range, so only entries drawn in this frame count as plotted.
        t.plotted = false;
        const double lat = t.lat * DEG, lon = t.lon * DEG;
        if (!box.contains(lat, lon)) continue;
        double x, y;
        if (!frame_view.to_screen(lat, lon, x, y)) continue;
        // The screen position is stored even when the target then falls outside the margin.
        t.screenx = efis_pixel(x);
        t.screeny = efis_pixel(y);
        if (x < -EFIS_DRAW_MARGIN_PX || x > W + EFIS_DRAW_MARGIN_PX || y < -EFIS_DRAW_MARGIN_PX ||
            y > H + EFIS_DRAW_MARGIN_PX)
            continue;
        // A heading that is no number leaves traffic and runways unplaceable: not drawn, not
        // clickable.
        if ((t.type == 1 || t.type == 2) && !std::isfinite(t.heading)) continue;
        if (t.type == 14 && !std::isfinite(t.rwyheading)) continue;
        const float fx = f(x), fy = f(y);
        const float lx = fx + 4, ly = fy + 4;
        // Index 0 is never shown as marked.
        const bool marked = i > 0 && (i == app->selectedtarget || i == app->nexttarget || i == app->nexttarget2 ||
                                      i == app->nexttarget3);
        auto label_rank = [&](LabelRank kind) { return marked ? LABEL_SELECTED : kind; };
        switch (t.type) {
        case 5:
        case 9: {
            const std::int32_t c = t.type == 5 ? vorcolor : ndbcolor;
            if (!add_symbol(t.type == 5 ? SYMBOL_VOR : SYMBOL_NDB, fx, fy, c)) {
                if (t.type == 5) plot_rect(fx, fy, f(8 * z), f(8 * z), c);
                else plot_ellipse(fx, fy, f(8 * z), f(8 * z), c);
                plot_ellipse(fx, fy, f(4 * z), f(4 * z), c);
            }
            begin_label(label_rank(LABEL_RADIO), x, y);
            plot_txt(t.ident, lx, ly, f(S), c);
            plot_numbers(TEXT_FREQ, t.freq, 0, 0, lx, f(ly + S), f(9 * z), c);
            end_label();
            t.plotted = true;
            break;
        }
        case 4:
        case 12:
            if (!showfix) break;
            // A fix's triangle appears at ranges up to 30, but its label, and with it
            // clickability, only up to 20. At range 25 a fix is seen but cannot be clicked.
            if (range <= 30) plot_triangle(fx, fy, f(8 * z), f(8 * z), fixcolor);
            if (range <= 20) {
                begin_label(label_rank(LABEL_FIX), x, y);
                plot_txt(t.ident, lx, ly, f(S), fixcolor);
                end_label();
                t.plotted = true;
            }
            break;
        case 14: {
            // The runway designator follows the airport code and one blank.
            const char* blank = std::strchr(t.ident, ' ');
            const char* rwy = blank ? blank + 1 : t.ident;
            // Set here for plot_ils_t to read.
            ils_label_rank = label_rank(LABEL_ILS);
            plot_ils_t(lat, lon, shipx, shipy, xscale, yscale, t.rwyheading, 13.0, t.freq, rwy, ilscolor);
            plot_triangle(fx, fy, f(5 * z), f(5 * z), ilscolor);
            t.plotted = true;
            break;
        }
        case 1:
        case 2: {
            // While centred on the plane, the own entry is not drawn here; its ident and model are
            // copied for the own label, and it still counts as plotted.
            if (is_own(t) && centermode == 1) {
                std::snprintf(app->ownident, sizeof app->ownident, "%s", t.ident);
                std::snprintf(app->ownmodel, sizeof app->ownmodel, "%s", t.name);
                t.plotted = true;
                break;
            }
            const std::int32_t c = t.type == 1 ? shipcolor : helicolor;
            // Traffic headings are magnetic; the sprite turns by the true value.
            const double turn = heading_up ? wrap180(true_of(t.heading) - true_of(app->heading)) : true_of(t.heading);
            plot_plane(fx, fy, f(8 * z), f(8 * z), std::isfinite(turn) ? turn : true_of(t.heading), c);
            const float tx = f(x + 8 * z), ty = f(y + 8 * z);
            begin_label(label_rank(LABEL_TRAFFIC), x, y);
            // sec4changed chooses between the ident and the name.
            plot_txt(sec4changed ? t.ident : t.name, tx, ty, f(S), c);
            plot_numbers(TEXT_TRAFFIC, t.heading, t.alt, t.speed / KNOTS, tx, f(ty + S), f(9 * z), c);
            end_label();
            t.plotted = true;
            break;
        }
        case 13:
            if (!showicao) break;
            begin_label(label_rank(LABEL_AIRPORT), x, y);
            // Ranges up to 60 get the large box with "ident (name)"; larger ranges get a small box
            // and the ident only.
            if (range <= 60) {
                plot_rect(fx, fy, f(10 * z), f(10 * z), arpcolor);
                plot_txt(efis_format("%s (%s)", t.ident, t.name).c_str(), lx, ly, f(S), arpcolor);
            } else {
                plot_rect(fx, fy, f(5 * z), f(5 * z), arpcolor);
                plot_txt(t.ident, lx, ly, f(S), arpcolor);
            }
            end_label();
            t.plotted = true;
            break;
        default:
            break;
        }
        if (i > 0 && i == app->selectedtarget) {
            // A selected VOR or NDB gets the rings and course line of plot_teilkreise; other types
            // get a yellow ring.
            if (t.type == 5 || t.type == 9) plot_teilkreise(fx, fy, 0, 0, 0);
            else plot_ellipse(fx, fy, f(10 * z), f(10 * z), EFIS_COLOR_YELLOW);
        }
        const int slots[3] = {app->nexttarget, app->nexttarget2, app->nexttarget3};
        for (int k = 0; k < 3; ++k) {
            // Queued targets get a green ring and their slot number, 1 to 3.
            if (slots[k] > 0 && slots[k] == i) {
                plot_ellipse(fx, fy, f(10 * z), f(10 * z), EFIS_COLOR_GREEN);
                const char num[2] = {static_cast<char>('1' + k), 0};
                begin_label(LABEL_FIXED, x, y);
                plot_txt(num, f(x - 2 * z), f(y - 2 * z), f(S), EFIS_COLOR_RED);
                end_label();
            }
        }
        // Entries are appended in index order and efis_hit_entry takes the first match, so where
        // symbols overlap the lower index wins.
        if (t.plotted) plotted_list.push_back({i, t.objectid, t.ident, t.screenx, t.screeny});
    }
}

// The own aircraft's heading as drawn (deg, clockwise from up).
double own_symbol_heading()
{
    const bool heading_up = mapmode == 1 && !towermode;
    const double hdg = heading_up ? 0.0 : true_of(app->heading);
    // A non-finite heading draws the symbol pointing up.
    return std::isfinite(hdg) ? hdg : 0.0;
}

std::string own_label_name()
{
    return sec4changed ? app->ownident : app->ownmodel;
}

std::string own_label_numbers()
{
    // Heading, altitude in feet and airspeed divided by KNOTS.
    return efis_format("%3.0f %3.0f %3.0f", app->heading, app->altitude * METERS_TO_FEET, app->ias / KNOTS);
}

void draw_own_aircraft(const EfisCornerLayout& layout)
{
    const double z = zoom_factor(), S = 11 * z;
    plot_ownplane(shipx, shipy, f(8 * z), f(8 * z), own_symbol_heading(), EFIS_COLOR_WHITE);
    // Without a font the label is not measured, and not drawn either.
    const bool laid_out = !layout.own_label.empty();
    const float tx = laid_out ? layout.own_label.left : f(shipx + 8 * z);
    const float ty = laid_out ? layout.own_label.top : f(shipy + 8 * z);
    begin_label(LABEL_FIXED, shipx, shipy);
    plot_txt(own_label_name().c_str(), tx, ty, f(S), shipcolor);
    plot_txt(own_label_numbers().c_str(), tx, f(ty + S), f(9 * z), shipcolor);
    end_label();
}

// The route line along the bottom edge: its text (empty without a destination), its top left and size.
struct RouteLine {
    std::string text;
    float x, y, size;
};
RouteLine route_line()
{
    const double z = zoom_factor(), S = 11 * z;
    // The line sits at the bottom-left, one text height plus 8z above the bottom edge.
    RouteLine r{{}, f(4 * z), f(renderpanelheight - 8 * z - S), f(2 * z + S)};
    if (!dest.ident[0]) return r;
    // Negative ETAs show as zero; for example 5430 s gives "01h30m".
    const int eta = std::max(eta_sec, 0);
    r.text = efis_format("%s %3.1fm %s %3.1fm %02ih%02im %3.1f deg", dep.ident, distance_dep * NMILE, dest.ident,
                         distance_dest * NMILE, eta / 3600, (eta % 3600) / 60, heading_dest);
    return r;
}

void draw_route_line()
{
    const RouteLine r = route_line();
    if (r.text.empty()) return;
    begin_label(LABEL_FIXED, 0, renderpanelheight);
    plot_txt(r.text.c_str(), r.x, r.y, r.size, EFIS_COLOR_ROUTE_BLUE);
    end_label();
}

// The overlay's rows in the top left corner, top to bottom.
std::vector<std::string> overlay_rows()
{
    std::vector<std::string> rows;
    rows.push_back(efis_format("%3.2f nm", efis_clamped_range(radardlg_range)));
    rows.push_back(efis_format("Wind %1.0f@%1.0f", app->winddirection, app->windspeed));
    rows.push_back(efis_format("QFE %3.0f", app->ambientpressure));
    rows.push_back(efis_format("QNH %3.0f", app->sealevelpressure));
    // Tower mode shows only the first four rows.
    if (towermode) return rows;
    rows.push_back(app->gearposition != 0 ? "gear down" : "gear up");
    rows.push_back(efis_format("flaps %i", app->flapsindex));
    // Guards against a zero or negative capacity.
    if (app->fuelcapacity > 0) rows.push_back(efis_format("fuel %3.1f%%", app->fuelgallons * 100.0 / app->fuelcapacity));
    else rows.push_back("fuel n/a");
    if (display_latlon) {
        rows.push_back(efis_format("Lat %8.10f", app->latitude * DEG));
        rows.push_back(efis_format("Lon %8.10f", app->longitude * DEG));
    }
    return rows;
}

// Row k of the overlay has its top left at (overlay_x, k x overlay_pitch), `overlay_size` px high.
double overlay_x() { return 2 * zoom_factor(); }
double overlay_size() { return 11 * zoom_factor(); }
double overlay_pitch() { return 2 * zoom_factor() + overlay_size(); }

void draw_overlay()
{
    int row = 0;
    for (const std::string& s : overlay_rows()) {
        // Each row is a separate fixed label.
        begin_label(LABEL_FIXED, 0, 0);
        plot_txt(s.c_str(), f(overlay_x()), f(row++ * overlay_pitch()), f(overlay_size()), EFIS_COLOR_RED);
        end_label();
    }
}

// The own symbol's box as plot_plane draws it at (x, y) turned by `heading` deg: the ink's
// rectangle turned about the image's centre, or the triangle drawn without a symbol.
EfisRect own_symbol_rect(double x, double y, double heading)
{
    double pts[4][2];
    int n = 0;
    if (surface && surface->plane_ok) {
        const sf::Vector2u ts = surface->texture_plane.getSize();
        const sf::IntRect& ink = surface->plane_ink;
        if (ink.width <= 0 || ink.height <= 0) return {};
        const double l = ink.left - ts.x / 2.0, t = ink.top - ts.y / 2.0, r = l + ink.width, b = t + ink.height;
        const double corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
        for (const auto& c : corners) pts[n][0] = c[0], pts[n][1] = c[1], ++n;
    } else {
        const double corners[3][2] = {{0, -8}, {-6, 6}, {6, 6}};
        for (const auto& c : corners) pts[n][0] = c[0], pts[n][1] = c[1], ++n;
    }
    const double a = heading * RAD, s = std::sin(a), co = std::cos(a);
    // Inverted bounds, so the first point sets all four edges.
    EfisRect box{1e30f, 1e30f, -1e30f, -1e30f};
    for (int k = 0; k < n; ++k) {
        const float px = px_clamp(x + pts[k][0] * co - pts[k][1] * s), py = px_clamp(y + pts[k][0] * s + pts[k][1] * co);
        box = {std::min(box.left, px), std::min(box.top, py), std::max(box.right, px), std::max(box.bottom, py)};
    }
    return box;
}

// Where the own label and the scale stand in this frame, from the texts they will draw.
EfisCornerLayout lay_out_corner(bool own_aircraft)
{
    const double z = zoom_factor(), S = 11 * z;
    EfisCornerInput in;
    in.width = renderpanelwidth;
    in.height = renderpanelheight;
    in.ship_x = shipx;
    in.ship_y = shipy;
    if (own_aircraft) {
        in.symbol = own_symbol_rect(shipx, shipy, own_symbol_heading());
        in.label_gap = f(8 * z);
        in.label_w = std::max(text_width(own_label_name().c_str(), f(S)), text_width(own_label_numbers().c_str(), f(9 * z)));
        // The label is two lines, the second S below the first; a label with no width gets no
        // height.
        if (in.label_w > 0) in.label_h = std::max(text_height(f(S)), f(S) + text_height(f(9 * z)));
    }
    in.bar_len = f(frame_view.scale * efis_clamped_range(radardlg_range) * NM_TO_METERS / 5.0);
    const std::string scale_text = efis_format("%3.1f nm", efis_clamped_range(radardlg_range) / 5.0);
    in.scale_text_w = text_width(scale_text.c_str(), SCALE_TEXT_PX);
    in.scale_text_h = text_height(SCALE_TEXT_PX);
    const std::vector<std::string> rows = overlay_rows();
    float overlay_w = 0;
    for (const std::string& r : rows) overlay_w = std::max(overlay_w, text_width(r.c_str(), f(overlay_size())));
    if (overlay_w > 0) {
        const float x = f(overlay_x());
        // The overlay box ends at the last row's top plus one text height.
        in.taken.push_back({x, 0, x + overlay_w, f((rows.size() - 1) * overlay_pitch()) + text_height(f(overlay_size()))});
    }
    const RouteLine route = route_line();
    const float route_w = route.text.empty() ? 0 : text_width(route.text.c_str(), route.size);
    if (route_w > 0) in.taken.push_back({route.x, route.y, route.x + route_w, route.y + text_height(route.size)});
    return efis_corner_layout(in);
}

void draw_alert()
{
    if (!alertmode) return;
    const double W = renderpanelwidth, H = renderpanelheight;
    const double z = zoom_factor(), T = 2 * z + 11 * z;
    plot_rect(f(W / 2), f(H / 2), f(0.6 * W), f(0.3 * H), EFIS_COLOR_WHITE);
    // The text starts at 20% of the width and 35% of the height, inset by half a text height; the
    // lines are 12z apart.
    const double x0 = 0.2 * W + T / 2, y0 = 0.35 * H + T / 2;
    plot_txt(alerttitle, f(x0), f(y0), f(T), EFIS_COLOR_RED);
    plot_txt(alertline1, f(x0), f(y0 + 18 * z), f(T), EFIS_COLOR_RED);
    plot_txt(alertline2, f(x0), f(y0 + 30 * z), f(T), EFIS_COLOR_RED);
    plot_txt(alertline3, f(x0), f(y0 + 42 * z), f(T), EFIS_COLOR_RED);
}

// The map's geometry for this frame; false when there is no usable centre (own position NaN).
bool setup_view()
{
    const double W = renderpanelwidth, H = renderpanelheight;
    const bool heading_up = mapmode == 1 && !towermode;
    if (mapmode == 1) {
        // Example with W = 225: offset 1 gives x = 20, 2 gives 112.5 and 3 gives 205; the ahead
        // offset 1 puts the ship 20 px above the bottom and 3 puts it 20 px below the top.
        shipx = f(efislatoffset <= 1 ? 20.0 : efislatoffset >= 3 ? W - 20 : W / 2);
        shipy = f(efisantoffset <= 1 ? H - 20 : efisantoffset >= 3 ? 20.0 : H / 2);
    } else {
        shipx = f(W / 2 - useroffsx);
        shipy = f(H / 2 - useroffsy);
    }
    // The scale depends on the range and the initial size, not on the current area.
    const double s = efis_scale_px_per_m(radardlg_range, initialWidth, initialHeight);
    xscale = yscale = s;
    double clat = app->latitude * DEG, clon = app->longitude * DEG;
    const int shown = std::clamp(app->routepointsshown, 0, MAX_ROUTEPOINTS);
    if (centermode == 2 && shown > 0) {
        // The clamped index is written back, so a shortened route moves the centre to its last
        // point.
        waypointtocenter = std::clamp(waypointtocenter, 0, shown - 1);
        clat = app->routepoints[waypointtocenter].lat * DEG;
        clon = app->routepoints[waypointtocenter].lon * DEG;
    }
    if (!finite2(clat, clon)) return false;
    centerlat = clat;
    centerlon = clon;
    frame_view.center_lat_deg = clat;
    frame_view.center_lon_deg = clon;
    // Heading-up rotates the map by the true heading; a non-finite heading falls back to north-up.
    frame_view.rotation_deg = heading_up ? true_of(app->heading) : 0.0;
    if (!std::isfinite(frame_view.rotation_deg)) frame_view.rotation_deg = 0.0;
    frame_view.ship_x = shipx;
    frame_view.ship_y = shipy;
    frame_view.scale = s;
    frame_view.width = W;
    frame_view.height = H;
    return true;
}

void draw_map()
{
    const bool ap_on = dlg_buttons[BTN_AP].engaged;
    if (ap_on) {
        if (setup_view()) {
            const MapCullBox box = MapCullBox::around(frame_view, EFIS_DRAW_MARGIN_PX);
            plot_track();
            draw_targets(box);
            plot_waypoints();
            // The own aircraft is drawn when the map is centred on it or there is no route.
            const bool own_aircraft = centermode == 1 || app->routepointsshown <= 0;
            corner = lay_out_corner(own_aircraft);
            reserve_for_labels(corner.symbol);
            reserve_for_labels(corner.scale_bar);
            plot_scale(corner);
            if (own_aircraft) draw_own_aircraft(corner);
            draw_route_line();
        } else {
            const int count = std::clamp(app->targetcount, 0, MAX_TARGETS);
            // Without a usable centre nothing is drawn, so no target stays marked as plotted.
            for (int i = 0; i < count; ++i) app->targets[i].plotted = false;
        }
        draw_overlay();
        place_labels();
    }
    // The alert box is drawn even while the autopilot is off.
    draw_alert();
}

}  // namespace

bool efis_compose_frame()
{
    if (!app) return false;
    if (efis_surface_exists()) {
        // An existing surface's size overrides the renderpanel sizes for this frame.
        const sf::Vector2u size = surface->rendertexture->getSize();
        renderpanelwidth = size.x;
        renderpanelheight = size.y;
    }
    batch.clear();
    plotted_list.clear();
    placed_boxes.clear();
    corner = {};
    if (efismode == 2) draw_console_page();
    else if (efismode == 3) draw_plan_page();
    else if (efismode == 1) draw_status_page();
    if (efismode == 0) draw_map();
    // The debug string is shown only when it has more than one character.
    if (std::strlen(dbg_str) > 1) plot_txt(dbg_str, 100, 100, 12, EFIS_COLOR_GREY);
    return true;
}


const EfisCornerLayout& efis_map_corner()
{
    return corner;
}

const std::vector<EfisPlotted>& efis_plotted()
{
    return plotted_list;
}

void efis_set_pacing_clock(std::chrono::steady_clock::time_point (*now)())
{
    // Resetting the due time lets the next tick draw at once on the new clock.
    pacing_clock = now;
    next_frame_due = {};
}

Clock::time_point efis_next_frame_due(Clock::time_point start, Clock::time_point end)
{
    // A little less than the tick, so that real-time ticks jittering by a few ms still draw.
    return std::max(start + std::chrono::milliseconds(95), end + 4 * (end - start));
}

void UpdateRadarDlg()
{
    // While the surface is still being made the tick goes on without a frame.
    if (!hEfisWindow || !efis_surface_ready()) return;
    // Ticks before the surface is ready, or with no panel, return without drawing.
    const Clock::time_point start = pacing_now();
    if (start < next_frame_due) return;  // the picture and its click positions stay together
    efis_draw_frame();
    if (efis_on_frame) efis_on_frame();
    // Measured after the hook, so the copy-out time counts towards the next interval.
    next_frame_due = efis_next_frame_due(start, pacing_now());
}
