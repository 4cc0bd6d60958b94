// The map projection, its scale and the culling box, checked against a test-side inverse and
// against distances worked out by hand.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <vector>

#include "efis/efis_map.h"
#include "efis/efis_text.h"
#include "flightcontrol/units.h"

namespace {

constexpr double PIXEL_TOLERANCE = 0.5;  // px: what a click or a pixel check can tell apart

// Inverse of the projection: the position (deg) drawn at pixel (x, y) of `v`. Independent of the
// code under test: plain spherical destination on the 6378000 m sphere.
void screen_to_pos(const MapView& v, double x, double y, double& lat, double& lon)
{
    const double px = (v.ship_x - x) / v.scale, py = (y - v.ship_y) / v.scale;  // m
    const double d = std::hypot(px, py) / RADIUS_EARTH;                          // rad
    const double bearing = std::atan2(-px, -py) + v.rotation_deg * RAD;          // clockwise from north
    const double p1 = v.center_lat_deg * RAD;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(bearing));
    const double dl = std::atan2(std::sin(bearing) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    lat = p2 * DEG;
    lon = std::remainder(v.center_lon_deg + dl * DEG, 360.0);
}

MapView view(double lat, double lon, double rotation, double range_nm, double w = 247.13, double h = 234.85)
{
    MapView v;
    v.center_lat_deg = lat;
    v.center_lon_deg = lon;
    v.rotation_deg = rotation;
    v.width = w;
    v.height = h;
    v.ship_x = w / 2;
    v.ship_y = h / 2;
    v.scale = efis_scale_px_per_m(range_nm, w, h);
    return v;
}

struct RoundTrip {
    const char* what;
    double lat, lon, rotation, range_nm;
    double dx, dy;  // px from the centre pixel
};

void PrintTo(const RoundTrip& r, std::ostream* os)
{
    *os << r.what << " (centre " << r.lat << ", " << r.lon << ", rotation " << r.rotation << " deg, " << r.range_nm
        << " nm; pixel " << r.dx << ", " << r.dy << " from the centre)";
}

class ProjectionRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

TEST_P(ProjectionRoundTrip, PixelToPositionAndBack)
{
    const RoundTrip& r = GetParam();
    const MapView v = view(r.lat, r.lon, r.rotation, r.range_nm);
    double lat, lon;
    screen_to_pos(v, v.ship_x + r.dx, v.ship_y + r.dy, lat, lon);
    double x, y;
    ASSERT_TRUE(v.to_screen(lat, lon, x, y)) << r.what;
    EXPECT_NEAR(x, v.ship_x + r.dx, PIXEL_TOLERANCE) << r.what;
    EXPECT_NEAR(y, v.ship_y + r.dy, PIXEL_TOLERANCE) << r.what;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProjectionRoundTrip,
    ::testing::Values(RoundTrip{"centre itself", 37.6, -122.4, 0, 10, 0, 0},
                      RoundTrip{"north-up corner, 0.1 nm", 37.6, -122.4, 0, 0.1, 110, -100},
                      RoundTrip{"heading-up 280, 2 nm", 37.6, -122.4, 280, 2, -90, 60},
                      RoundTrip{"heading-up 090, 10 nm", 37.6, -122.4, 90, 10, 50, -117},
                      RoundTrip{"north-up, 200 nm, far corner", 37.6, -122.4, 0, 200, -220, 210},
                      RoundTrip{"heading-up 359.9 at 200 nm", -33.9, 151.2, 359.9, 200, 200, 200},
                      RoundTrip{"180 deg seam from the east side", 0.0, 179.9, 0, 10, 150, 30},
                      RoundTrip{"180 deg seam from the west side", 10.0, -179.9, 45, 10, -150, -30},
                      RoundTrip{"89.99 N, 200 nm", 89.99, 20.0, 0, 200, 100, 100},
                      RoundTrip{"near the south pole, heading-up", -89.99, -60.0, 135, 30, -80, 40}));

struct Known {
    const char* what;
    double clat, clon, heading;  // centre (deg) and map rotation (deg)
    double lat, lon;             // the point (deg)
    double px, py;               // expected map offset (m): px positive left, py positive down
    double tolerance_m;
};

void PrintTo(const Known& k, std::ostream* os)
{
    *os << k.what << " (centre " << k.clat << ", " << k.clon << ", heading " << k.heading << "; point " << k.lat
        << ", " << k.lon << " -> " << k.px << ", " << k.py << " m)";
}

class ProjectionKnown : public ::testing::TestWithParam<Known> {};

TEST_P(ProjectionKnown, OffsetInMetres)
{
    const Known& k = GetParam();
    double px = NAN, py = NAN;
    pos_to_screenpoints(px, py, k.heading, k.clat, k.lat, k.clon, k.lon);
    EXPECT_NEAR(px, k.px, k.tolerance_m) << k.what;
    EXPECT_NEAR(py, k.py, k.tolerance_m) << k.what;
}

// One arc minute of latitude on the 6378000 m sphere, in metres.
const double ARCMIN_M = RADIUS_EARTH * RAD / 60.0;

INSTANTIATE_TEST_SUITE_P(
    Table, ProjectionKnown,
    ::testing::Values(
        Known{"five minutes north, north up", 37.6, -122.4, 0, 37.6 + 5.0 / 60, -122.4, 0, -5 * ARCMIN_M, 0.01},
        Known{"due east on the equator", 0, 10, 0, 0, 10 + 5.0 / 60, -5 * ARCMIN_M, 0, 0.01},
        Known{"heading 090: due east is straight up", 0, 10, 90, 0, 10 + 5.0 / 60, 0, -5 * ARCMIN_M, 0.01},
        Known{"179.9 E to 179.9 W is 12 minutes east", 0, 179.9, 0, 0, -179.9, -12 * ARCMIN_M, 0, 0.05},
        Known{"179.9 W to 179.9 E is 12 minutes west", 0, -179.9, 0, 0, 179.9, 12 * ARCMIN_M, 0, 0.05},
        Known{"pole as centre: one degree away along the centre meridian", 90, 0, 0, 89, 0, 0, 60 * ARCMIN_M, 0.5}));

TEST(Projection, AntipodeIsHalfTheCircumferenceAway)
{
    // Every direction leads there; only the distance is defined.
    double px = NAN, py = NAN;
    pos_to_screenpoints(px, py, 0, 10, -10, 20, -160);
    EXPECT_NEAR(std::hypot(px, py), PI * RADIUS_EARTH, 1.0);
}

TEST(Projection, SpecialPositionsStayFinite)
{
    struct P {
        double clat, clon, lat, lon, heading;
    } cases[] = {{90, 0, 90, 0, 0}, {90, 0, -90, 0, 0}, {-90, 45, 89.99, -170, 270}, {0, 0, 0, 180, 10}};
    for (const P& c : cases) {
        double px = NAN, py = NAN;
        pos_to_screenpoints(px, py, c.heading, c.clat, c.lat, c.clon, c.lon);
        EXPECT_TRUE(std::isfinite(px) && std::isfinite(py)) << c.clat << " " << c.lat << " " << c.lon;
    }
}

TEST(Projection, OneScaleForBothAxes)
{
    // 10 nm, the default drawing area: five minutes of latitude north and of "latitude-sized"
    // distance east both come out 117.6 px from the centre.
    const MapView v = view(0, 0, 0, 10);
    double x, y;
    ASSERT_TRUE(v.to_screen(5.0 / 60, 0, x, y));
    EXPECT_NEAR(v.ship_y - y, 117.6, 0.05);
    ASSERT_TRUE(v.to_screen(0, 5.0 / 60, x, y));
    EXPECT_NEAR(x - v.ship_x, 117.6, 0.05);
}

TEST(Projection, NotANumberIsNotProjected)
{
    const MapView v = view(37, -122, 0, 10);
    double x, y;
    EXPECT_FALSE(v.to_screen(NAN, -122, x, y));
    EXPECT_FALSE(v.to_screen(37, INFINITY, x, y));
}

TEST(MapBounds, RangeZoomAndPixelsClamped)
{
    EXPECT_EQ(efis_clamped_range(0.0), EFIS_MIN_RANGE_NM);
    EXPECT_EQ(efis_clamped_range(-5), EFIS_MIN_RANGE_NM);
    EXPECT_EQ(efis_clamped_range(1e9), EFIS_MAX_RANGE_NM);
    EXPECT_EQ(efis_clamped_range(NAN), EFIS_DEFAULT_RANGE_NM);
    EXPECT_EQ(efis_clamped_range(30), 30);
    EXPECT_EQ(efis_clamped_zoom(0), 1);
    EXPECT_EQ(efis_clamped_zoom(99), 8);
    EXPECT_EQ(efis_pixel(5e12), 1000000);
    EXPECT_EQ(efis_pixel(-5e12), -1000000);
    EXPECT_EQ(efis_pixel(NAN), 0);
    EXPECT_EQ(efis_pixel(-3.7), -3);
    EXPECT_TRUE(std::isfinite(efis_scale_px_per_m(0.0, 247, 234)));
}

// Every point that projects into the area plus margin lies in the culling box: the box may hold
// more than is drawn, never less.
TEST(CullBox, HoldsEverythingThatLandsInTheMargin)
{
    struct Centre {
        double lat, lon, rotation, range;
    } centres[] = {{37.6, -122.4, 0, 10}, {0, 179.95, 0, 200}, {-10, -179.99, 200, 50},
                   {89.5, 0, 30, 200},    {-89.99, 0, 0, 2},   {70, 100, 270, 100}};
    std::mt19937 rng(1234);
    for (const Centre& c : centres) {
        const MapView v = view(c.lat, c.lon, c.rotation, c.range);
        const MapCullBox box = MapCullBox::around(v, EFIS_DRAW_MARGIN_PX);
        std::uniform_real_distribution<double> ux(-EFIS_DRAW_MARGIN_PX, v.width + EFIS_DRAW_MARGIN_PX);
        std::uniform_real_distribution<double> uy(-EFIS_DRAW_MARGIN_PX, v.height + EFIS_DRAW_MARGIN_PX);
        for (int k = 0; k < 2000; ++k) {
            double lat, lon;
            const double x = ux(rng), y = uy(rng);
            screen_to_pos(v, x, y, lat, lon);
            ASSERT_TRUE(box.contains(lat, lon)) << "centre " << c.lat << "," << c.lon << " pixel " << x << "," << y;
        }
    }
}

TEST(CullBox, LeavesOutTheFarAwayAndTheBroken)
{
    const MapCullBox box = MapCullBox::around(view(37.6, -122.4, 0, 10), EFIS_DRAW_MARGIN_PX);
    EXPECT_FALSE(box.contains(40.0, -122.4));
    EXPECT_FALSE(box.contains(37.6, -110.0));
    EXPECT_FALSE(box.contains(37.6, 57.6));  // the other side of the world
    EXPECT_FALSE(box.contains(NAN, -122.4));
    EXPECT_FALSE(box.contains(37.6, NAN));
    // Across the seam: a box at 179.99 E holds 179.99 W.
    const MapCullBox seam = MapCullBox::around(view(0, 179.99, 0, 10), EFIS_DRAW_MARGIN_PX);
    EXPECT_TRUE(seam.contains(0, -179.99));
    EXPECT_FALSE(seam.contains(0, 170));
    // At a pole every longitude is in.
    const MapCullBox pole = MapCullBox::around(view(89.99, 0, 0, 10), EFIS_DRAW_MARGIN_PX);
    EXPECT_TRUE(pole.contains(89.99, 180));
    EXPECT_TRUE(pole.contains(89.95, -90));
}

TEST(MapText, CutAtAUtf8Boundary)
{
    std::string s(254, 'a');
    s += "\xC3\xA9\xC3\xA9";  // two two-byte letters from byte 254 on
    const std::string cut = efis_cut_utf8(s);
    EXPECT_EQ(cut.size(), 254u);  // the letter at 254..255 would be split: dropped whole
    const std::string name(255, 'n');
    EXPECT_EQ(efis_format("%s (%s)", "KSFO", name.c_str()).size(), 255u);
    EXPECT_EQ(efis_decode_text("A\xC3\xA9\xFF"), std::u32string(U"A\u00E9\u00FF"));
}

// The font search: an installed Liberation Sans file that reads as a font is taken without asking
// fontconfig; then fontconfig's Liberation Sans; then its sans match, with a note naming it.
TEST(MapFont, SearchOrder)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("efis-font-" + std::to_string(::getpid()));
    fs::create_directories(dir / "a-directory.ttf");
    auto write = [&](const char* name, const std::string& bytes) {
        std::ofstream(dir / name, std::ios::binary) << bytes;
        return (dir / name).string();
    };
    const std::string truetype = write("true.ttf", std::string("\0\1\0\0", 4) + "rest of the font");
    const std::string opentype = write("open.otf", "OTTO and the rest");
    const std::string empty = write("empty.ttf", "");
    const std::string text = write("text.ttf", "not a font at all");
    const std::string missing = (dir / "missing.ttf").string();
    const std::string folder = (dir / "a-directory.ttf").string();

    struct Answer {
        std::string file, family;
    };
    struct Case {
        const char* what;
        std::vector<std::string> installed;
        Answer liberation, sans;  // what fontconfig answers for each pattern
        std::string expected;
        std::vector<std::string> asked;  // patterns fontconfig was asked, in order
        bool noted;
    } cases[] = {
        {"installed file first", {missing, truetype}, {"/fc/lib.ttf", "Liberation Sans"}, {}, truetype, {}, false},
        {"OpenType outlines count", {opentype}, {}, {}, opentype, {}, false},
        {"no installed file: fontconfig's Liberation Sans",
         {missing, empty, text, folder},
         {"/fc/lib.ttf", "Liberation Sans"},
         {"/fc/dejavu.ttf", "DejaVu Sans"},
         "/fc/lib.ttf",
         {"Liberation Sans:style=Regular"},
         false},
        {"Liberation Sans nowhere: the sans match, noted",
         {},
         {"/fc/dejavu.ttf", "DejaVu Sans"},
         {"/fc/dejavu.ttf", "DejaVu Sans"},
         "/fc/dejavu.ttf",
         {"Liberation Sans:style=Regular", "sans-serif:style=Regular"},
         true},
        {"no font at all", {missing}, {}, {}, "", {"Liberation Sans:style=Regular", "sans-serif:style=Regular"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> asked;
        const EfisFontMatcher match = [&](const char* pattern, std::string& family) {
            asked.emplace_back(pattern);
            const Answer& a = asked.size() == 1 ? c.liberation : c.sans;
            family = a.family;
            return a.file;
        };
        std::string note;
        EXPECT_EQ(efis_find_font_file(c.installed, match, &note), c.expected);
        EXPECT_EQ(asked, c.asked);
        if (c.noted) {
            EXPECT_NE(note.find("Liberation Sans not found, using DejaVu Sans (/fc/dejavu.ttf)"), std::string::npos) << note;
        } else {
            EXPECT_EQ(note, "");
        }
    }
    fs::remove_all(dir);
}

}  // namespace

namespace {

// The own label and the scale of a frame, from sizes alone: where each goes and that neither
// covers the aircraft, the other or a fixed text, and both lie inside the area. The sizes are
// those of the default panel at zoom 4 (label 60 x 22 px, scale text 40 x 14 px, a 24 px symbol).
enum Side { BELOW_RIGHT, ABOVE_RIGHT, BELOW_LEFT, ABOVE_LEFT };
enum Corner { OLD_PLACE, BOTTOM_RIGHT, BOTTOM_LEFT, TOP_RIGHT };

struct CornerCase {
    const char* what;
    double w, h;
    float ship_x, ship_y;
    std::vector<EfisRect> taken;
    Side side;
    Corner corner;
};

EfisCornerInput corner_input(const CornerCase& c)
{
    EfisCornerInput in;
    in.width = c.w;
    in.height = c.h;
    in.ship_x = c.ship_x;
    in.ship_y = c.ship_y;
    in.symbol = {c.ship_x - 12, c.ship_y - 12, c.ship_x + 12, c.ship_y + 12};
    in.label_gap = 8;
    in.label_w = 60;
    in.label_h = 22;
    in.bar_len = 23;
    in.scale_text_w = 40;
    in.scale_text_h = 14.4f;
    in.taken = c.taken;
    return in;
}

}  // namespace

TEST(CornerLayout, OwnLabelAndScaleClearOfTheAircraftAndInside)
{
    const EfisRect overlay{2, 0, 80, 92};
    const EfisRect route_line{4, 212, 230, 227};
    const CornerCase cases[] = {
        {"north up, centred: both where they always stood", 247, 235, 123.5f, 117.5f, {overlay}, BELOW_RIGHT, OLD_PLACE},
        {"heading up, bottom middle (the label's corner over the bottom right)", 247, 235, 123.5f, 215, {overlay}, ABOVE_RIGHT, BOTTOM_LEFT},
        {"the program's panel, bottom middle", 225, 250, 112.5f, 230, {overlay}, ABOVE_RIGHT, BOTTOM_LEFT},
        {"heading up, bottom right", 247, 235, 227, 215, {overlay}, ABOVE_LEFT, OLD_PLACE},
        {"heading up, bottom left", 247, 235, 20, 215, {overlay}, ABOVE_RIGHT, OLD_PLACE},
        {"bottom, left of the middle", 247, 235, 100, 215, {overlay}, ABOVE_RIGHT, BOTTOM_RIGHT},
        {"heading up, top right", 247, 235, 227, 20, {overlay}, BELOW_LEFT, OLD_PLACE},
        {"bottom middle with a route line", 247, 235, 123.5f, 215, {overlay, route_line}, ABOVE_RIGHT, TOP_RIGHT},
        {"a large picture, centred", 800, 600, 400, 300, {overlay}, BELOW_RIGHT, OLD_PLACE},
    };
    for (const CornerCase& c : cases) {
        SCOPED_TRACE(c.what);
        const EfisCornerInput in = corner_input(c);
        const EfisCornerLayout k = efis_corner_layout(in);
        for (const EfisRect& r : {k.own_label, k.scale_bar, k.scale_text}) {
            EXPECT_FALSE(r.empty());
            EXPECT_TRUE(efis_rect_inside(r, c.w, c.h)) << r.left << "," << r.top << " " << r.right << "," << r.bottom;
            EXPECT_FALSE(efis_rects_overlap(r, in.symbol));
            for (const EfisRect& t : c.taken) EXPECT_FALSE(efis_rects_overlap(r, t)) << t.left << "," << t.top;
        }
        EXPECT_FALSE(efis_rects_overlap(k.own_label, k.scale_bar));
        EXPECT_FALSE(efis_rects_overlap(k.own_label, k.scale_text));
        EXPECT_FLOAT_EQ(k.own_label.right - k.own_label.left, in.label_w);
        EXPECT_FLOAT_EQ(k.own_label.bottom - k.own_label.top, in.label_h);

        // The side: a pixel clear of the symbol, the gap below or above the point.
        const bool right = c.side == BELOW_RIGHT || c.side == ABOVE_RIGHT, below = c.side == BELOW_RIGHT || c.side == BELOW_LEFT;
        if (right) EXPECT_FLOAT_EQ(k.own_label.left, in.symbol.right + 1);
        else EXPECT_FLOAT_EQ(k.own_label.right, in.symbol.left - 1);
        if (below) EXPECT_FLOAT_EQ(k.own_label.top, c.ship_y + in.label_gap);
        else EXPECT_FLOAT_EQ(k.own_label.bottom, c.ship_y - in.label_gap);

        // The scale: its text below the bar, 20 px in; the bar where the corner says.
        EXPECT_FLOAT_EQ(k.scale_text.left, k.bar_x + EFIS_SCALE_TEXT_INDENT_PX);
        EXPECT_FLOAT_EQ(k.scale_text.top, k.bar_y + EFIS_SCALE_TICK_PX);
        EXPECT_FLOAT_EQ(k.scale_bar.right - k.scale_bar.left, in.bar_len);
        const float W = float(c.w), H = float(c.h), unit_w = EFIS_SCALE_TEXT_INDENT_PX + in.scale_text_w;
        switch (c.corner) {
        case OLD_PLACE:
            EXPECT_FLOAT_EQ(k.bar_x, W - 150);
            EXPECT_FLOAT_EQ(k.bar_y, H - 30);
            break;
        case BOTTOM_RIGHT:
            EXPECT_FLOAT_EQ(k.scale_text.right, W - 4);
            EXPECT_FLOAT_EQ(k.scale_text.bottom, H - 4);
            break;
        case BOTTOM_LEFT:
            EXPECT_FLOAT_EQ(k.bar_x, 4);
            EXPECT_FLOAT_EQ(k.scale_text.bottom, H - 4);
            break;
        case TOP_RIGHT:
            EXPECT_FLOAT_EQ(k.bar_x, W - 4 - unit_w);
            EXPECT_FLOAT_EQ(k.scale_bar.top, 4);
            break;
        }
    }
}

// An aircraft panned out of the picture keeps its label beside it (not pulled in to an edge); in
// an area too small for any place the label is moved inside rather than cut; no label without a
// measured text.
TEST(CornerLayout, AircraftOutOfThePictureTinyAreaNoLabel)
{
    CornerCase off{"", 247, 235, 123.5f, 1117.5f, {}, BELOW_RIGHT, OLD_PLACE};
    EfisCornerInput in = corner_input(off);
    EfisCornerLayout k = efis_corner_layout(in);
    EXPECT_FLOAT_EQ(k.own_label.top, 1117.5f + 8);
    EXPECT_FLOAT_EQ(k.bar_x, 247 - 150);  // nothing of the aircraft in the way

    CornerCase tiny{"", 70, 40, 35, 20, {}, BELOW_RIGHT, OLD_PLACE};
    in = corner_input(tiny);
    k = efis_corner_layout(in);
    EXPECT_TRUE(efis_rect_inside(k.own_label, 70, 40));

    in = corner_input(CornerCase{"", 247, 235, 123.5f, 117.5f, {}, BELOW_RIGHT, OLD_PLACE});
    in.label_w = in.label_h = 0;
    EXPECT_TRUE(efis_corner_layout(in).own_label.empty());
}

TEST(CornerLayout, RectangleMovedInsideByWhatSticksOut)
{
    const struct {
        EfisRect in, out;
    } cases[] = {
        {{10, 10, 50, 20}, {10, 10, 50, 20}},        // inside: stays
        {{-30, 10, 70, 20}, {0, 10, 100, 20}},       // past the left edge
        {{80, 10, 130, 20}, {50, 10, 100, 20}},      // past the right edge
        {{10, 45, 50, 60}, {10, 35, 50, 50}},        // past the bottom
        {{90, -5, 110, 5}, {80, 0, 100, 10}},        // a corner
        {{20, 10, 170, 20}, {0, 10, 150, 20}},       // wider than the area: its start at the left edge
    };
    for (const auto& c : cases) {
        const EfisRect r = efis_rect_moved_inside(c.in, 100, 50);
        EXPECT_FLOAT_EQ(r.left, c.out.left);
        EXPECT_FLOAT_EQ(r.top, c.out.top);
        EXPECT_FLOAT_EQ(r.right, c.out.right);
        EXPECT_FLOAT_EQ(r.bottom, c.out.bottom);
    }
    EXPECT_TRUE(efis_rects_overlap({0, 0, 10, 10}, {9, 9, 20, 20}));
    EXPECT_FALSE(efis_rects_overlap({0, 0, 10, 10}, {10, 0, 20, 10}));  // sharing an edge
    EXPECT_FALSE(efis_rects_overlap({0, 0, 10, 10}, {}));                // empty
}
