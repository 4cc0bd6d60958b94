#pragma once
// The geometry of the EFIS moving map: its state, the projection from positions to pixels, the
// scale and the culling box. No drawing here, so all of it runs without a display.
//
// Map frame: the centre is at pixel (shipx, shipy); a map offset (px, py) in metres is drawn at
// x = shipx - px * scale, y = shipy + py * scale, so north (or the aircraft's heading, in
// heading-up mode) is up and east (or the right wing) is right. px is positive to the left and
// py positive down, exactly as pos_to_screenpoints returns them.

#include <cstdint>
#include <vector>

// Map state.
extern std::int32_t mapmode;           // 0 north up, 1 heading up
extern std::int32_t centermode;        // 1 centred on the aircraft, 2 on route point waypointtocenter
extern std::int32_t waypointtocenter;  // route point centred while centermode is 2
extern double centerlat, centerlon;    // deg, map centre of the last frame
extern std::int32_t efislatoffset;     // heading-up centre column: 1 left, 2 middle, 3 right
extern std::int32_t efisantoffset;     // heading-up centre row: 1 bottom, 2 middle, 3 top
extern float useroffsx, useroffsy;     // px, north-up pan (positive moves the centre left / up)
extern float shipx, shipy;             // px, centre pixel of the last frame
extern double xscale, yscale;          // px per metre of the last frame (one scale, both equal)
extern bool showfix;                   // draw intersections and fixes
extern bool showicao;                  // draw airports

// Drawing area (px). initialWidth/Height fix the scale; renderpanelwidth/height the area drawn.
extern double renderpanelwidth, renderpanelheight;
extern double initialWidth, initialHeight;

// Bounds of what the map accepts, applied wherever a value is read.
inline constexpr double EFIS_MIN_RANGE_NM = 0.1;
inline constexpr double EFIS_MAX_RANGE_NM = 200.0;
inline constexpr double EFIS_DEFAULT_RANGE_NM = 10.0;
inline constexpr int EFIS_MIN_ZOOM = 1;
inline constexpr int EFIS_MAX_ZOOM = 8;
// Pixels outside the drawing area in which entries are still drawn (a label may reach in).
inline constexpr double EFIS_DRAW_MARGIN_PX = 100.0;
// Pixel coordinates are clamped to this before being cut to integers.
inline constexpr double EFIS_PIXEL_LIMIT = 1.0e6;

// Range (nm) brought into 0.1..200; NaN gives the default 10 nm.
double efis_clamped_range(double range_nm);
// userzoom brought into 1..8.
int efis_clamped_zoom(int zoom);
// A pixel coordinate clamped to +-1e6 and cut toward zero; NaN gives 0.
std::int32_t efis_pixel(double v);

// Map offset (m) of (lat_new, lon_new) from the centre (lat_old, lon_old) on a map turned by
// `heading` (deg true, clockwise): px = -sin(a) d, py = -cos(a) d, with d the great-circle
// distance (central angle x 6378000 m) and a the true bearing minus `heading`. All angles in
// degrees. Continuous across 180 deg longitude and finite at a pole and at the antipode.
void pos_to_screenpoints(double& px, double& py, double heading, double lat_old, double lat_new,
                         double lon_old, double lon_new);

// One scale for both axes: px per metre for the range (nm) and the initial area size.
double efis_scale_px_per_m(double range_nm, double initial_w, double initial_h);

// The geometry of one map frame.
struct MapView {
    double center_lat_deg = 0, center_lon_deg = 0;
    double rotation_deg = 0;  // map turned by this true heading (0 north up)
    double ship_x = 0, ship_y = 0;  // px
    double scale = 1;               // px per metre
    double width = 300, height = 300;  // px, drawing area

    // Screen pixel of a position (deg); false when the point cannot be projected (NaN input).
    bool to_screen(double lat_deg, double lon_deg, double& x, double& y) const;
};

// A latitude and wrapped-longitude box around the centre holding every point that can land within
// the drawing area plus the margin. Everything outside it is skipped before projecting.
struct MapCullBox {
    double lat_min_deg = -90, lat_max_deg = 90;
    double center_lon_deg = 0;
    double lon_half_deg = 180;  // 180 or more: every longitude (the box reaches a pole)

    static MapCullBox around(const MapView& v, double margin_px);
    bool contains(double lat_deg, double lon_deg) const;
};

// ---- the map's corner: the own aircraft's label and the distance scale --------------------------
// Both are always drawn where this places them, so they must not cover the aircraft's symbol, each
// other or the other fixed texts, and must lie inside the drawing area: in heading-up mode the
// aircraft stands 20 px above the bottom edge, where the scale's old fixed place and the label's
// second line were.

// A rectangle in px of the drawing area, y down.
struct EfisRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool empty() const { return !(right > left && bottom > top); }
};
// True when the two share more than an edge (an empty one overlaps nothing).
bool efis_rects_overlap(const EfisRect& a, const EfisRect& b);
bool efis_rect_inside(const EfisRect& r, double width, double height);
// The rectangle moved along each axis by as much as it sticks out of a width x height area; one
// longer than the area keeps its left or top edge.
EfisRect efis_rect_moved_inside(const EfisRect& r, double width, double height);

// The scale: a bar from (bar_x, bar_y) bar_len px to the right, ticks EFIS_SCALE_TICK_PX up and
// down at both ends; its text's top left EFIS_SCALE_TEXT_INDENT_PX right of the bar's start and
// one tick below the bar.
inline constexpr float EFIS_SCALE_TICK_PX = 5;
inline constexpr float EFIS_SCALE_TEXT_INDENT_PX = 20;

struct EfisCornerInput {
    double width = 0, height = 0;    // the drawing area
    float ship_x = 0, ship_y = 0;    // the aircraft's point
    EfisRect symbol;                 // its symbol as drawn; empty: no aircraft drawn
    float label_gap = 8;             // the label's near corner from the point along each axis (8 x zoom)
    float label_w = 0, label_h = 0;  // the own label's size; 0: no label
    float bar_len = 0;               // the scale bar's length for the range shown
    float scale_text_w = 0, scale_text_h = 0;
    std::vector<EfisRect> taken;     // the other fixed texts (overlay rows, route line)
};

struct EfisCornerLayout {
    EfisRect symbol;     // as given
    EfisRect own_label;  // empty: no label
    float bar_x = 0, bar_y = 0, bar_len = 0;
    EfisRect scale_bar;   // the bar with its ticks
    EfisRect scale_text;  // the text's box
};

// The own label stands right of the symbol and below the point, else (where it would be cut) above
// the point, or left of the symbol, else moved inside; the scale in its old place (150 px from the right edge, 30 px
// above the bottom) unless that covers the aircraft, its label or a fixed text, then in the first
// free corner: bottom right, bottom left, top right.
EfisCornerLayout efis_corner_layout(const EfisCornerInput& in);
