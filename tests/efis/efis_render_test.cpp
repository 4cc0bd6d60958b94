// Frames of the map and of the text pages drawn into the render texture, saved as pictures under
// build/artifacts/efis and checked pixel by pixel. They need an X display: without DISPLAY the
// binary starts its own Xvfb (also when DISPLAY names a server that does not answer); with
// neither, the tests are skipped.

#include <gtest/gtest.h>

#include <SFML/Graphics/Image.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <sys/prctl.h>
#include <unistd.h>
#include <vector>

#include "../support/private_xvfb.h"
#include "efis_scene.h"
#include "efis/efis_panel.h"
#include "efis/efis_state.h"
#include "flightcontrol/laws.h"

#include <QApplication>
#include <QImage>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <chrono>

namespace {

using namespace efis_scene;

sf::Color rgb(std::int32_t c)
{
    return sf::Color(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

bool same_rgb(sf::Color a, sf::Color b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A pixel of colour c drawn at least half opaque over black (anti-aliased text edges included).
bool tinted(sf::Color p, sf::Color c)
{
    const int cmax = std::max({c.r, c.g, c.b}), pmax = std::max({p.r, p.g, p.b});
    if (cmax == 0 || pmax * 2 < cmax) return false;
    const double a = double(pmax) / cmax;
    return std::abs(p.r - a * c.r) <= 12 && std::abs(p.g - a * c.g) <= 12 && std::abs(p.b - a * c.b) <= 12;
}

// Where the frame just drawn must have put an entry, worked out from the frame's own centre,
// scale and rotation; true when that lies within the 100 px margin.
bool in_margin(const TARGET_INDEX& t)
{
    const double rotation = (mapmode == 1 && !towermode) ? app->heading + app->magvar : 0.0;
    double px, py;
    pos_to_screenpoints(px, py, rotation, centerlat, t.lat * DEG, centerlon, t.lon * DEG);
    const double x = shipx - px * xscale, y = shipy + py * yscale;
    return x >= -100 && x <= AREA_W + 100 && y >= -100 && y <= AREA_H + 100;
}

class EfisRender : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!app) create_autopilot();
        if (!efis_display_available()) return;
        make_test_surface();
    }

    // The tests' own surface of the drawing area's size, with the font and the aircraft symbol;
    // the panel tests make it again after their panel took its own.
    static void make_test_surface()
    {
        ASSERT_TRUE(efis_create_surface(AREA_W, AREA_H));
        efis_load_font();
        efis_load_plane(SKYVANE_TEST_SOURCE_DIR "/images/plane.gif");
    }

    void SetUp() override
    {
        if (!efis_display_available()) GTEST_SKIP() << "no X display and no xvfb-run";
        ASSERT_TRUE(efis_font_loaded());
        ASSERT_TRUE(efis_plane_loaded());
        dbg_str[0] = 0;
    }

    // Draws a frame, saves it as build/artifacts/efis/<scene>.png and returns it.
    sf::Image frame(const std::string& scene)
    {
        EXPECT_TRUE(efis_draw_frame());
        sf::Image img;
        EXPECT_TRUE(efis_frame_image(img));
        const std::filesystem::path dir = std::filesystem::path(SKYVANE_TEST_ARTIFACTS_DIR) / "efis";
        std::filesystem::create_directories(dir);
        const std::string path = (dir / (scene + ".png")).string();
        EXPECT_TRUE(img.saveToFile(path));
        std::printf("picture: %s\n", path.c_str());
        return img;
    }

    static int count_color(const sf::Image& img, sf::Color c, int x0, int y0, int x1, int y1)
    {
        int n = 0;
        const sf::Vector2u s = img.getSize();
        for (int y = std::max(y0, 0); y < std::min<int>(y1, s.y); ++y)
            for (int x = std::max(x0, 0); x < std::min<int>(x1, s.x); ++x)
                if (tinted(img.getPixel(x, y), c)) ++n;
        return n;
    }

    static void expect_white_centre(const sf::Image& img, int x, int y)
    {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                EXPECT_TRUE(same_rgb(img.getPixel(x + dx, y + dy), sf::Color::White)) << "at " << x + dx << "," << y + dy;
    }

    // Traffic entries inside the area whose centre no other symbol or label can reach.
    static std::vector<int> isolated_traffic(int first)
    {
        std::vector<int> out;
        for (int i = first; i < app->targetcount; ++i) {
            const TARGET_INDEX& t = app->targets[i];
            if (!t.plotted || t.screenx < 5 || t.screeny < 5 || t.screenx > AREA_W - 5 || t.screeny > AREA_H - 5) continue;
            bool alone = std::hypot(t.screenx - shipx, t.screeny - shipy) > 40;
            for (int j = 1; j < app->targetcount && alone; ++j) {
                const TARGET_INDEX& o = app->targets[j];
                if (j != i && o.plotted && std::hypot(o.screenx - t.screenx, o.screeny - t.screeny) < 60) alone = false;
            }
            if (alone) out.push_back(i);
        }
        return out;
    }
};

TEST_F(EfisRender, KsfoBothModesAtEachRange)
{
    struct Case {
        int mapmode;
        double range;
    } cases[] = {{0, 2}, {0, 10}, {0, 30}, {0, 100}, {1, 2}, {1, 10}, {1, 30}, {1, 100}};
    for (const Case& c : cases) {
        const Ksfo s = ksfo();
        mapmode = c.mapmode;
        radardlg_range = c.range;
        const std::string scene = std::string(c.mapmode ? "heading_up_" : "north_up_") + std::to_string(int(c.range)) + "nm";
        const sf::Image img = frame(scene);
        SCOPED_TRACE(scene);
        EXPECT_EQ(img.getSize(), sf::Vector2u(AREA_W, AREA_H));
        expect_white_centre(img, int(shipx), int(shipy));
        // The overlay's range row, red, in the top left corner.
        EXPECT_GT(count_color(img, sf::Color::Red, 0, 0, 60, 12), 10);
        // Traffic sprites in their colours wherever nothing else is near them.
        for (int i : isolated_traffic(s.first_traffic)) {
            const TARGET_INDEX& t = app->targets[i];
            const sf::Color want = rgb(t.type == 1 ? shipcolor : helicolor);
            EXPECT_TRUE(same_rgb(img.getPixel(t.screenx, t.screeny), want)) << t.ident << " at " << t.screenx << "," << t.screeny;
        }
        // Fixes get labels (and can be clicked) only at 20 nm and less.
        for (int fix : s.fixes) EXPECT_EQ(app->targets[fix].plotted, c.range <= 20 && in_margin(app->targets[fix])) << fix;
        // Batched: one call per array, its opaque and translucent runs apart, whatever the content.
        EXPECT_LE(efis_last_draw_calls(), 16);
    }
}

TEST_F(EfisRender, VorLabelsInVorColour)
{
    const Ksfo s = ksfo(0, 0);
    radardlg_range = 30;
    app->selectedtarget = 0;  // no range rings over the labels
    // The aircraft west of the field, so that no VOR lies under its own label (a label that would
    // overlap it stands elsewhere: see LabelsNeverOverlap).
    app->latitude = 37.55 * RAD;
    app->longitude = -122.45 * RAD;
    const sf::Image img = frame("vor_labels");
    for (int i : {s.vor_sfo, s.vor_oak}) {
        const TARGET_INDEX& t = app->targets[i];
        ASSERT_TRUE(t.plotted) << t.ident;
        EXPECT_GT(count_color(img, rgb(vorcolor), t.screenx + 4, t.screeny + 4, t.screenx + 30, t.screeny + 16), 5) << t.ident;
    }
}

// VOR and NDB symbols at each zoom: the outline (8z square or circle) in the navaid's colour around
// its point, within half a pixel of its place, nothing of it farther out, and its middle empty.
TEST_F(EfisRender, RadioSymbolsAtEachZoom)
{
    struct Case {
        const char* what;
        int type, zoom;
        std::int32_t color;
    };
    const Case cases[] = {
        {"VOR zoom 1", 5, 1, vorcolor}, {"VOR zoom 4", 5, 4, vorcolor}, {"VOR zoom 8", 5, 8, vorcolor},
        {"NDB zoom 8", 9, 8, ndbcolor}, {"NDB zoom 4", 9, 4, ndbcolor}, {"NDB zoom 2", 9, 2, ndbcolor},
    };
    for (const Case& c : cases) {
        reset_map_state();
        ksfo(0, 0);
        app->targetcount = 1;
        app->selectedtarget = app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
        mapmode = 0;
        userzoom = c.zoom;
        // 60 px east and 40 px north of the aircraft (north up), clear of every other drawing.
        const int i = add(c.type, "", "", lat_px(40), lon_px(60));
        const sf::Image img = frame(std::string("radio_symbol_") + (c.type == 5 ? "vor_" : "ndb_") + std::to_string(c.zoom));
        const TARGET_INDEX& t = app->targets[i];
        ASSERT_TRUE(t.plotted) << c.what;
        const double z = c.zoom * 0.25, half = 4 * z;
        int on_outline = 0, beyond = 0, in_middle = 0;
        for (int y = t.screeny - 20; y <= t.screeny + 20; ++y)
            for (int x = t.screenx - 20; x <= t.screenx + 20; ++x) {
                if (!tinted(img.getPixel(x, y), rgb(c.color))) continue;
                // Distance of the pixel centre from the point, as the outline's shape measures it.
                const double dx = std::abs(x + 0.5 - t.screenx), dy = std::abs(y + 0.5 - t.screeny);
                const double d = c.type == 5 ? std::max(dx, dy) : std::hypot(dx, dy);
                if (d > half + 1.5) ++beyond;
                else if (d >= half - 1.5) ++on_outline;
                if (half >= 4 && d < half - 1.5 && d > 2 * z + 1.5) ++in_middle;  // between outline and inner ring
            }
        EXPECT_GT(on_outline, 4 * half) << c.what;  // most of the outline's 8 * half px (square) or 2 pi half
        EXPECT_EQ(beyond, 0) << c.what;
        EXPECT_EQ(in_middle, 0) << c.what;
    }
}

// Two labels clash where their parts inside the drawing area overlap by more than the edge pixels
// (a box is the text's advance by 1.2 character sizes, a little more than its ink).
bool overlap(const EfisLabelBox& a, const EfisLabelBox& b)
{
    const float l = std::max({a.left, b.left, 0.0f}), r = std::min({a.right, b.right, float(AREA_W)});
    const float t = std::max({a.top, b.top, 0.0f}), btm = std::min({a.bottom, b.bottom, float(AREA_H)});
    return r - l > 2 && btm - t > 2;
}

bool inside(const EfisLabelBox& b, int x, int y)
{
    return x >= b.left && x <= b.right && y >= b.top && y <= b.bottom;
}

// Labels of the map never overlap one another: one whose place is taken stands mirrored about its
// point, or is left out, the less important and the farther first. The symbols stay and can be
// clicked. Switched off, every label is drawn.
TEST_F(EfisRender, LabelsNeverOverlap)
{
    // A VOR and an airport on one spot east of the aircraft, past the own label's end: the VOR
    // keeps its place, the airport's label goes elsewhere; a VOR under the own aircraft's label
    // stands to its left.
    ksfo(0, 0);
    keep_only_the_aircraft();
    const int vor = add(5, "ABC", "", lat_px(0), lon_px(75), 113.0);
    const int apt = add(13, "KABC", "ABC FIELD", lat_px(0), lon_px(75));
    const int under = add(5, "UND", "", lat_px(-10), lon_px(4), 114.0);
    const sf::Image img = frame("labels_declutter");
    const TARGET_INDEX &v = app->targets[vor], &a = app->targets[apt], &u = app->targets[under];
    EXPECT_TRUE(v.plotted && a.plotted && u.plotted);  // every symbol stays clickable
    EXPECT_GT(count_color(img, rgb(vorcolor), v.screenx + 4, v.screeny + 4, v.screenx + 24, v.screeny + 16), 5);
    EXPECT_EQ(count_color(img, rgb(arpcolor), v.screenx + 6, v.screeny + 6, v.screenx + 40, v.screeny + 16), 0)
        << "the airport's label over the VOR's";
    EXPECT_GT(count_color(img, rgb(arpcolor), 0, 0, AREA_W, AREA_H), 60) << "the airport's label stands elsewhere";
    // The VOR under the own label: in vorcolor left of its point, not over the aircraft's data.
    EXPECT_GT(count_color(img, rgb(vorcolor), u.screenx - 30, u.screeny - 20, u.screenx - 4, u.screeny + 20), 5);
    EXPECT_EQ(count_color(img, rgb(vorcolor), int(shipx) + 12, int(shipy) + 8, int(shipx) + 60, int(shipy) + 30), 0);
    std::vector<EfisLabelBox> boxes = efis_label_boxes();
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j) EXPECT_FALSE(overlap(boxes[i], boxes[j])) << i << " " << j;

    // A crowd: 400 navaids, fixes and airports and 60 traffic on the 10 nm map, one VOR selected
    // and three entries queued.
    const Ksfo s = ksfo(60, 0);
    std::srand(5);
    auto jitter = [] { return (std::rand() % 2001 - 1000) / 1000.0; };
    const int kinds[] = {5, 9, 12, 4, 13};
    for (int k = 0; k < 400; ++k) {
        char ident[8];
        std::snprintf(ident, sizeof ident, "C%03d", k);
        add(kinds[k % 5], ident, "CROWD", 37.62 + 0.09 * jitter(), -122.38 + 0.11 * jitter(), 110.0);
    }
    const int selected = s.vor_oak;
    app->selectedtarget = app->currenttarget = selected;
    efis_declutter = false;
    frame("labels_crowd_all");
    const std::size_t all = efis_label_boxes().size();
    efis_declutter = true;
    const sf::Image crowd = frame("labels_crowd_decluttered");
    boxes = efis_label_boxes();
    EXPECT_LT(boxes.size(), all / 2) << "most of the crowd's labels left out";
    EXPECT_GT(boxes.size(), 20u);
    int clashes = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i)
        for (std::size_t j = i + 1; j < boxes.size(); ++j)
            clashes += (!boxes[i].always || !boxes[j].always) && overlap(boxes[i], boxes[j]);
    // Only the always-drawn ones may meet: the fixed texts, the selected and the queued labels.
    EXPECT_EQ(clashes, 0);
    // The selected and queued entries keep their labels: in their own place or mirrored about
    // their point.
    for (int i : {selected, s.fixes[0], s.fixes[1], s.fixes[2]}) {
        const TARGET_INDEX& t = app->targets[i];
        if (!t.plotted || t.screenx < 0 || t.screenx > AREA_W || t.screeny < 0 || t.screeny > AREA_H) continue;
        const bool labelled = std::any_of(boxes.begin(), boxes.end(), [&](const EfisLabelBox& b) {
            return b.always && (inside(b, t.screenx + 5, t.screeny + 5) || inside(b, t.screenx - 5, t.screeny + 5) ||
                                inside(b, t.screenx + 5, t.screeny - 5) || inside(b, t.screenx - 5, t.screeny - 5));
        });
        EXPECT_TRUE(labelled) << t.ident;
    }
    expect_white_centre(crowd, int(shipx), int(shipy));
    int plotted = 0;
    for (int i = 1; i < app->targetcount; ++i) plotted += app->targets[i].plotted;
    EXPECT_GT(plotted, 300);  // left-out labels leave their symbols clickable
}

// A label's box spans the text drawn, whether the text is all ASCII or holds multi-byte letters
// (measured by different paths): a box narrower than its text lets others overlap it, a wider one
// leaves labels out for nothing.
TEST_F(EfisRender, LabelBoxSpansItsText)
{
    for (const char* name : {"FIELD", "Z\xC3\xBCRICH \xC3\x89T\xC3\x89"}) {
        SCOPED_TRACE(name);
        ksfo(0, 0);
        keep_only_the_aircraft();
        // 60 px below the aircraft and 100 px left of it: clear of the overlay, the own label and
        // the scale.
        const int apt = add(13, "KABC", name, lat_px(-60), lon_px(-100));
        const sf::Image img = frame("label_box_text");
        const TARGET_INDEX& a = app->targets[apt];
        ASSERT_TRUE(a.plotted);
        const std::vector<EfisLabelBox> boxes = efis_label_boxes();
        const auto box = std::find_if(boxes.begin(), boxes.end(), [&](const EfisLabelBox& b) {
            return !b.always && inside(b, a.screenx + 6, a.screeny + 6);
        });
        ASSERT_NE(box, boxes.end());
        // The airport's square ends 5 px below its point: rows from there down hold only text.
        int minx = AREA_W, maxx = -1;
        for (int y = a.screeny + 6; y < std::min<int>(static_cast<int>(box->bottom), AREA_H); ++y)
            for (int x = 0; x < AREA_W; ++x)
                if (tinted(img.getPixel(x, y), rgb(arpcolor))) minx = std::min(minx, x), maxx = std::max(maxx, x);
        ASSERT_GE(maxx, 0) << "no text drawn";
        EXPECT_NEAR(minx, box->left, 2.0);
        EXPECT_NEAR(maxx + 1, box->right, 2.0);
    }
}

// The map's corner: the own label and the scale stand clear of the aircraft's symbol, of each
// other and of the other fixed texts, wholly inside the picture, wherever the aircraft stands and
// at any zoom; and they are what the frame drew (the label boxes hold them). On the default panel
// (heading up, the aircraft 20 px above the bottom edge) the symbol used to hide the scale's
// "2.0 nm" and the bottom edge cut the label's second line.
TEST_F(EfisRender, OwnLabelAndScaleClearOfTheAircraft)
{
    struct Case {
        const char* what;
        int mapmode, lat_offset, ant_offset, zoom;
        bool route;
        bool scale_in_old_place;  // nothing in its way: where it always stood
    };
    const Case cases[] = {
        {"heading up, bottom middle (default panel)", 1, 2, 1, 4, false, false},
        {"heading up, bottom middle, route line", 1, 2, 1, 4, true, false},
        {"heading up, bottom left", 1, 1, 1, 4, false, false},
        {"heading up, bottom right", 1, 3, 1, 4, false, false},
        {"heading up, top right", 1, 3, 3, 4, false, true},
        {"heading up, bottom middle, zoom 8", 1, 2, 1, 8, false, false},
        {"heading up, middle, zoom 8", 1, 2, 2, 8, false, true},
        {"north up, centred", 0, 2, 1, 4, false, true},
    };
    auto same_box = [](const EfisLabelBox& b, const EfisRect& r) {
        return std::abs(b.left - r.left) < 0.5f && std::abs(b.top - r.top) < 0.5f && std::abs(b.right - r.right) < 0.5f &&
               std::abs(b.bottom - r.bottom) < 0.5f;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ksfo(0, 0);
        keep_only_the_aircraft();
        mapmode = c.mapmode;
        efislatoffset = c.lat_offset;
        efisantoffset = c.ant_offset;
        userzoom = c.zoom;
        if (c.route) {
            std::snprintf(dep.ident, sizeof dep.ident, "KSFO");
            std::snprintf(dest.ident, sizeof dest.ident, "KOAK");
        }
        frame("corner_" + std::to_string(&c - cases));
        const EfisCornerLayout& k = efis_map_corner();
        ASSERT_FALSE(k.symbol.empty());
        ASSERT_FALSE(k.own_label.empty());
        ASSERT_FALSE(k.scale_text.empty());
        EXPECT_TRUE(k.symbol.left <= shipx && shipx <= k.symbol.right && k.symbol.top <= shipy && shipy <= k.symbol.bottom);
        const struct {
            const char* name;
            EfisRect r;
        } parts[] = {{"own label", k.own_label}, {"scale text", k.scale_text}, {"scale bar", k.scale_bar}};
        for (const auto& p : parts) {
            EXPECT_FALSE(efis_rects_overlap(p.r, k.symbol)) << p.name;
            EXPECT_TRUE(efis_rect_inside(p.r, AREA_W, AREA_H))
                << p.name << " " << p.r.left << "," << p.r.top << " " << p.r.right << "," << p.r.bottom;
        }
        EXPECT_FALSE(efis_rects_overlap(k.own_label, k.scale_text));
        EXPECT_FALSE(efis_rects_overlap(k.own_label, k.scale_bar));
        // Drawn as laid out, and clear of the overlay's rows and the route line.
        const std::vector<EfisLabelBox>& boxes = efis_label_boxes();
        int own = 0, scale = 0;
        for (const EfisLabelBox& b : boxes) {
            if (same_box(b, k.own_label)) ++own;
            else if (same_box(b, k.scale_text)) ++scale;
            else if (b.always) {
                const EfisRect r{b.left, b.top, b.right, b.bottom};
                EXPECT_FALSE(efis_rects_overlap(r, k.own_label)) << b.left << "," << b.top;
                EXPECT_FALSE(efis_rects_overlap(r, k.scale_text)) << b.left << "," << b.top;
                EXPECT_FALSE(efis_rects_overlap(r, k.scale_bar)) << b.left << "," << b.top;
            }
        }
        EXPECT_EQ(own, 1);
        EXPECT_EQ(scale, 1);
        if (c.scale_in_old_place) {
            EXPECT_FLOAT_EQ(k.bar_x, AREA_W - 150.0f);
            EXPECT_FLOAT_EQ(k.bar_y, AREA_H - 30.0f);
        }
    }
}

// Place labels are never cut by the picture's edges: near the left edge a label whose own place
// is taken stands inside (not mirrored out of the picture), near the right edge it stands left of
// its point or is moved in, and the label of a point beyond the edge is left out rather than cut.
// With decluttering off each stays in its own place, moved inside.
TEST_F(EfisRender, PlaceLabelsStayInsideThePicture)
{
    for (bool declutter : {true, false}) {
        SCOPED_TRACE(declutter ? "decluttered" : "every label");
        ksfo(0, 0);
        keep_only_the_aircraft();
        // A VOR holds the own place of an airport on the same spot, 6 px from the left edge (below
        // the overlay's rows).
        const double cx = AREA_W / 2.0;  // the aircraft's column, north up
        add(5, "HMB", "", lat_px(-40), lon_px(6 - cx), 110.0);
        const int left = add(13, "KHAF", "HALF MOON BAY", lat_px(-40), lon_px(6 - cx));
        const int right = add(13, "KRGT", "RIGHT EDGE FIELD", lat_px(-60), lon_px(AREA_W - 10 - cx));
        const int beyond = add(13, "KOUT", "BEYOND THE EDGE", lat_px(-80), lon_px(-20 - cx));
        efis_declutter = declutter;
        const sf::Image img = frame(declutter ? "labels_inside_edges" : "labels_inside_edges_all");
        efis_declutter = true;
        for (int i : {left, right, beyond}) EXPECT_TRUE(app->targets[i].plotted) << app->targets[i].ident;
        for (const EfisLabelBox& b : efis_label_boxes())
            EXPECT_TRUE(efis_label_inside(b, AREA_W, AREA_H)) << b.left << "," << b.top << " " << b.right << "," << b.bottom;
        // Both airports' labels are drawn: "KHAF (HALF MOON BAY)" from the left edge, the other
        // reaching the right one (each alone in its strip).
        const int y = int(shipy);
        EXPECT_GT(count_color(img, rgb(arpcolor), 0, y + 15, 60, y + 55), 60);
        EXPECT_GT(count_color(img, rgb(arpcolor), 180, y + 45, AREA_W, y + 85), 60);
    }
}

TEST_F(EfisRender, HeadingUpTurnsTheMapByTheTrueHeading)
{
    ksfo(0, 0);
    mapmode = 1;
    efisantoffset = 2;  // centre in the middle
    app->heading = 90 - app->magvar;  // true heading 090
    app->routepointsshown = 0;
    app->targetcount = 1;
    const int east = add(5, "EST", "", 37.62, -122.38 + 5.0 / 60 / std::cos(37.62 * RAD), 110.0);
    frame("heading_up_090");
    const TARGET_INDEX& t = app->targets[east];
    EXPECT_NEAR(t.screenx, shipx, 1.5);
    EXPECT_LT(t.screeny, shipy - 100);
}

TEST_F(EfisRender, EntriesBeyondTheMarginChangeNoPixel)
{
    ksfo(0, 0);
    radardlg_range = 10;
    const sf::Image before = frame("margin_without");
    // An airport 150 px left of the area with a label long enough to reach into it if drawn.
    const int far = add(13, "FAR", "A VERY LONG AIRPORT NAME THAT WOULD REACH INTO THE PICTURE", lat_px(0),
                        lon_px(-(shipx + 150)));
    const sf::Image after = frame("margin_with_far_entry");
    EXPECT_FALSE(app->targets[far].plotted);
    EXPECT_NEAR(app->targets[far].screenx, -150, 2);  // projected, its position kept
    const sf::Vector2u size = before.getSize();
    int differing = 0;
    for (unsigned y = 0; y < size.y; ++y)
        for (unsigned x = 0; x < size.x; ++x)
            if (before.getPixel(x, y) != after.getPixel(x, y)) ++differing;
    EXPECT_EQ(differing, 0);
}

// Text reaching past the right and bottom edges is cut before it is drawn (the rasteriser's own
// clipping is slow): what shows of it must be the very pixels the same text has where nothing cuts
// it. The overlay stands at the top left whatever the area's size, so a small area shows the
// overlay's top left corner of a large one, cut through its texts.
TEST_F(EfisRender, TextCutAtTheEdgesKeepsItsPixels)
{
    reset_map_state();
    ksfo(0, 0);
    display_latlon = true;
    useroffsy = -1000;  // the aircraft, its heading lines and label far below the area
    const sf::Image whole = frame("cut_text_whole");
    constexpr int SMALL_W = 56, SMALL_H = 45;  // through "Wind 280@12" and the "QNH" row
    ASSERT_TRUE(efis_create_surface(SMALL_W, SMALL_H));
    const sf::Image cut = frame("cut_text_small");
    ASSERT_TRUE(efis_create_surface(AREA_W, AREA_H));
    int differing = 0, lit = 0, lit_right = 0, lit_bottom = 0;
    for (int y = 0; y < SMALL_H; ++y)
        for (int x = 0; x < SMALL_W; ++x) {
            const sf::Color p = cut.getPixel(x, y);
            if (p != whole.getPixel(x, y)) ++differing;
            if (p.r > 100) {
                ++lit;
                lit_right += x == SMALL_W - 1;
                lit_bottom += y == SMALL_H - 1;
            }
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(lit, 200);  // the overlay's red text is there
    EXPECT_GT(lit_right, 0);  // and glyphs are cut by both edges
    EXPECT_GT(lit_bottom, 0);
}

// Glyphs and kerning are looked up in tables that point into the font's own; loading the font
// again must leave the text exactly as it was (and, under the address sanitizer, read nothing freed).
TEST_F(EfisRender, FontLoadedAgainDrawsTheSameText)
{
    reset_map_state();
    ksfo(0, 0);
    display_latlon = true;
    const sf::Image before = frame("font_before_reload");
    ASSERT_TRUE(efis_load_font());
    const sf::Image after = frame("font_after_reload");
    ASSERT_EQ(before.getSize(), after.getSize());
    int differing = 0, lit = 0;
    for (unsigned y = 0; y < before.getSize().y; ++y)
        for (unsigned x = 0; x < before.getSize().x; ++x) {
            differing += before.getPixel(x, y) != after.getPixel(x, y);
            lit += after.getPixel(x, y).r > 100;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(static_cast<int>(efis_label_boxes().size()), 3);  // labels were drawn, not only symbols
    EXPECT_GT(lit, 200);
}

TEST_F(EfisRender, ZoomTowerAndAlertScenes)
{
    for (int zoom : {1, 8}) {
        ksfo();
        userzoom = zoom;
        const sf::Image img = frame("userzoom_" + std::to_string(zoom));
        expect_white_centre(img, int(shipx), int(shipy));
        // The overlay's first row grows with the zoom: taller at 8 than at 1.
        const int rows = count_color(img, sf::Color::Red, 0, 0, 80, 30);
        EXPECT_GT(rows, 0);
    }
    ksfo();
    towermode = true;
    mapmode = 1;  // tower mode keeps the map north up whatever the mode
    app->heading = 90;
    const sf::Image tower = frame("tower_mode");
    EXPECT_FLOAT_EQ(shipx, AREA_W / 2.0f);  // heading-up offsets do not apply
    // Without the gear and fuel rows the overlay ends after four rows.
    EXPECT_EQ(count_color(tower, sf::Color::Red, 0, 4 * 15 + 2, 60, 8 * 15), 0);

    ksfo();
    dlg_buttons[BTN_AP].engaged = false;
    alertmode = true;
    std::snprintf(alerttitle, sizeof alerttitle, "Welcome");
    std::snprintf(alertline1, sizeof alertline1, "Switch me on, please.");
    alertline2[0] = alertline3[0] = 0;
    const sf::Image alert = frame("ap_off_alert");
    // Only the alert box: its white frame, red text, and no map at all.
    EXPECT_GT(count_color(alert, sf::Color::White, int(0.2 * AREA_W) - 1, int(0.35 * AREA_H) - 1, int(0.8 * AREA_W) + 2,
                          int(0.35 * AREA_H) + 2),
              100);
    EXPECT_GT(count_color(alert, sf::Color::Red, int(0.2 * AREA_W), int(0.35 * AREA_H), int(0.8 * AREA_W), int(0.65 * AREA_H)), 10);
    EXPECT_EQ(count_color(alert, rgb(vorcolor), 0, 0, AREA_W, AREA_H), 0);
    EXPECT_EQ(count_color(alert, sf::Color::Red, 0, 0, 60, 12), 0);  // no overlay
    EXPECT_TRUE(efis_plotted().empty());
}

TEST_F(EfisRender, AcrossTheDateLineAndAtThePole)
{
    reset_map_state();
    app->latitude = 0;
    app->longitude = 179.99 * RAD;
    app->heading = 0;
    app->magvar = 0;
    const int west = add(5, "DLW", "", 0, -179.95, 112.0);  // 0.06 deg east across the seam
    frame("across_180");
    const TARGET_INDEX& t = app->targets[west];
    ASSERT_TRUE(t.plotted);
    const double expected_px = 0.06 * RAD * RADIUS_EARTH * efis_scale_px_per_m(10, INITIAL_W, INITIAL_H);
    EXPECT_NEAR(t.screenx - shipx, expected_px, 1.0);
    EXPECT_NEAR(t.screeny, shipy, 1.0);

    reset_map_state();
    app->latitude = 89.99 * RAD;
    app->longitude = 0;
    const int over = add(5, "POL", "", 89.95, 180.0, 112.0);  // over the pole
    const sf::Image img = frame("pole");
    EXPECT_TRUE(app->targets[over].plotted);
    expect_white_centre(img, int(shipx), int(shipy));
}

TEST_F(EfisRender, EmptyIndexAndBrokenInput)
{
    reset_map_state();
    app->latitude = 37.62 * RAD;
    app->longitude = -122.38 * RAD;
    app->targetcount = 0;
    const sf::Image empty = frame("empty_index");
    expect_white_centre(empty, int(shipx), int(shipy));
    EXPECT_GT(count_color(empty, sf::Color::Red, 0, 0, 60, 12), 10);

    // NaN entries are neither drawn nor clickable; nor is traffic or a runway without a heading.
    const Ksfo s = ksfo(3, 0);
    app->targets[app->targetcount - 1].lat = NAN;
    app->targets[app->targetcount - 2].heading = INFINITY;
    app->targets[s.rwy28r].rwyheading = NAN;
    frame("nan_entries");
    EXPECT_FALSE(app->targets[app->targetcount - 1].plotted);
    EXPECT_FALSE(app->targets[app->targetcount - 2].plotted);
    EXPECT_FALSE(app->targets[s.rwy28r].plotted);
    EXPECT_TRUE(app->targets[app->targetcount - 3].plotted);  // the sound one beside them

    // Own position unknown: the overlay and nothing of the map.
    ksfo(3, 0);
    app->latitude = NAN;
    const sf::Image lost = frame("own_position_nan");
    EXPECT_GT(count_color(lost, sf::Color::Red, 0, 0, 60, 12), 10);
    EXPECT_EQ(count_color(lost, sf::Color::White, 0, 0, AREA_W, AREA_H), 0);
    EXPECT_TRUE(efis_plotted().empty());
}

TEST_F(EfisRender, TextPages)
{
    reset_map_state();
    for (int k = 0; k < 20; ++k) add_efisline(("console line " + std::to_string(k)).c_str(), 10, EFIS_GREEN);
    efismode = 2;
    const sf::Image console = frame("page_console");
    EXPECT_GT(count_color(console, rgb(EFIS_COLOR_GREY), 0, 0, AREA_W, 12), 20);  // header
    EXPECT_GT(count_color(console, sf::Color::Green, 0, 14, AREA_W, 40), 20);     // first lines
    efispage = 1;
    frame("page_console_2");
    efispage = 5;  // beyond the last page: brought back
    frame("page_console_clamped");
    EXPECT_EQ(efispage, 1);

    efismode = 1;
    for (int page = 0; page < 3; ++page) {
        efis_statuspage = page;
        const sf::Image img = frame("page_status_" + std::to_string(page));
        EXPECT_GT(count_color(img, rgb(EFIS_COLOR_GREY), 0, 25, AREA_W, 45), 20) << page;
    }
    EXPECT_EQ(efispage, 1);  // the status pages leave the console's page alone

    efismode = 3;
    app->fplinecount = 3;
    app->fpline = 1;
    for (int k = 0; k < 3; ++k) std::snprintf(app->fplines[k].text, sizeof app->fplines[k].text, "set alt %d", 1000 * k);
    const sf::Image plan = frame("page_flightplan");
    EXPECT_GT(count_color(plan, sf::Color::Red, 0, 2 * 15, AREA_W, 3 * 15), 10);  // the current line
    app->fplinecount = 0;
}

int frames_drawn = 0;
void (*panel_hook)() = nullptr;
void count_frame()
{
    ++frames_drawn;
    if (panel_hook) panel_hook();
}

QApplication& qt_application()
{
    static int argc = 1;
    static char name[] = "efis-render-tests";
    static char* argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication application(argc, argv);
    return application;
}

// The EFIS panel (300 x 310 px) over the KSFO scene; it makes a surface of its own.
bool open_ksfo_panel()
{
    qt_application();
    ksfo();
    efisfullwidth = 300;
    efisfullheight = 310;
    return create_efis_panel(nullptr);
}

// The frame read straight into a caller's rows: each row as the saved picture has it, top row
// first, nothing written past a row into the padding; another size is refused untouched.
TEST_F(EfisRender, FramePixelsCopiedIntoRowsOfAnyStride)
{
    ksfo();
    mapmode = 1;
    const sf::Image img = frame("copy_out");
    unsigned w = 0, h = 0;
    efis_frame_size(w, h);
    ASSERT_EQ(sf::Vector2u(w, h), img.getSize());
    const std::size_t row = std::size_t(w) * 4;
    for (const std::size_t stride : {row, row + 12}) {
        SCOPED_TRACE(stride);
        std::vector<std::uint8_t> buf(stride * h, 0xA5);
        ASSERT_TRUE(efis_copy_frame_pixels(buf.data(), w, h, stride));
        for (unsigned y = 0; y < h; ++y) {
            ASSERT_EQ(std::memcmp(buf.data() + y * stride, img.getPixelsPtr() + y * row, row), 0) << "row " << y;
            for (std::size_t k = row; k < stride; ++k) ASSERT_EQ(buf[y * stride + k], 0xA5) << "row " << y;
        }
    }
    std::vector<std::uint8_t> buf((w + 1) * 4 * h, 0xA5);
    EXPECT_FALSE(efis_copy_frame_pixels(buf.data(), w + 1, h, (w + 1) * 4));
    EXPECT_FALSE(efis_copy_frame_pixels(buf.data(), w, h, row - 4));
    EXPECT_TRUE(std::all_of(buf.begin(), buf.end(), [](std::uint8_t b) { return b == 0xA5; }));
}

// The panel shows the frame 1:1: the picture widget is the drawing area's size and its grab holds
// the red overlay in its top left corner, as the saved picture does.
TEST_F(EfisRender, PanelShowsTheFrame)
{
    ASSERT_TRUE(open_ksfo_panel());
    ASSERT_TRUE(efis_surface_exists());  // made on a worker thread: waited for here
    initialWidth = INITIAL_W;
    initialHeight = INITIAL_H;
    panel_hook = efis_on_frame;
    efis_on_frame = count_frame;
    frames_drawn = 0;
    UpdateRadarDlg();
    ASSERT_EQ(frames_drawn, 1);
    const QImage& shown = efis_panel_image();
    QWidget* picture = hEfisWindow->findChildren<QWidget*>().front();
    EXPECT_EQ(picture->geometry().topLeft(), QPoint(renderpanelx, renderpanely));
    EXPECT_EQ(picture->size(), QSize(int(renderpanelwidth), int(renderpanelheight)));
    EXPECT_EQ(shown.size(), picture->size());
    const QImage grab = picture->grab().toImage().convertToFormat(QImage::Format_RGBA8888);
    ASSERT_EQ(grab.size(), shown.size());
    int red = 0;
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 60; ++x) {
            const QColor c = grab.pixelColor(x, y);
            if (tinted(sf::Color(c.red(), c.green(), c.blue()), sf::Color::Red)) ++red;
        }
    EXPECT_GT(red, 10);
    sf::Image saved;
    ASSERT_TRUE(efis_frame_image(saved));
    EXPECT_EQ(int(saved.getSize().x), grab.width());
    EXPECT_EQ(int(saved.getSize().y), grab.height());
    efis_on_frame = panel_hook;
    destroy_efis_panel();
    // The tests above draw into a surface of their own again.
    make_test_surface();
}

// The panel's surface is made on a worker thread while the ticks run: a tick before it is ready
// draws nothing and does not wait; the first frame after it has the font (the welcome box's red
// text) and the size the panel was given meanwhile.
TEST_F(EfisRender, PanelSurfaceMadeWhileTicksRun)
{
    ASSERT_TRUE(open_ksfo_panel());
    ASSERT_TRUE(alertmode);
    EXPECT_TRUE(efis_surface_building());  // only the main thread takes it over
    size_EFIS(320, 330);                   // resized before the surface is there
    efis_set_pacing_clock(nullptr);        // no frame due later from an earlier test's tick
    panel_hook = efis_on_frame;
    efis_on_frame = count_frame;
    frames_drawn = 0;
    int empty_ticks = 0;
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (frames_drawn == 0 && std::chrono::steady_clock::now() < give_up) {
        UpdateRadarDlg();
        if (frames_drawn) break;
        ++empty_ticks;
        EXPECT_TRUE(efis_surface_building());
        usleep(2000);
    }
    std::printf("ticks without a frame while the surface was made: %d\n", empty_ticks);
    ASSERT_EQ(frames_drawn, 1);
    EXPECT_FALSE(efis_surface_building());
    EXPECT_TRUE(efis_font_loaded());
    EXPECT_TRUE(efis_plane_loaded());
    sf::Image img;
    ASSERT_TRUE(efis_frame_image(img));
    EXPECT_EQ(img.getSize(), sf::Vector2u(320 - 75, 330 - 60));
    EXPECT_EQ(efis_panel_image().size(), QSize(320 - 75, 330 - 60));
    const int w = int(img.getSize().x), h = int(img.getSize().y);
    EXPECT_GT(count_color(img, sf::Color::Red, int(0.2 * w), int(0.35 * h), int(0.8 * w), int(0.65 * h)), 50);
    efis_on_frame = panel_hook;
    destroy_efis_panel();
    EXPECT_FALSE(efis_surface_exists());
    alertmode = false;
    make_test_surface();
}

// A hidden panel (a headless run) copies its frame out only when it is asked for: what it hands
// out then is the last frame drawn, pixel for pixel, after one frame or after several.
TEST_F(EfisRender, HiddenPanelHandsOutItsLastFrame)
{
    ASSERT_TRUE(open_ksfo_panel());
    ASSERT_TRUE(efis_surface_exists());
    hEfisWindow->hide();
    auto same_as_drawn = [](const QImage& shown) {
        sf::Image drawn;
        if (!efis_frame_image(drawn)) return false;
        const sf::Vector2u s = drawn.getSize();
        if (shown.width() != int(s.x) || shown.height() != int(s.y) || shown.format() != QImage::Format_RGBA8888)
            return false;
        for (unsigned y = 0; y < s.y; ++y)
            if (std::memcmp(shown.constScanLine(int(y)), drawn.getPixelsPtr() + std::size_t(y) * s.x * 4, s.x * 4) != 0)
                return false;
        return true;
    };
    struct Step {
        const char* what;
        bool alert;
        int frames;
    } steps[] = {{"one frame with the welcome box", true, 1}, {"three frames, the box gone", false, 3}};
    int red_before = -1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        alertmode = step.alert;
        for (int k = 0; k < step.frames; ++k) {
            ASSERT_TRUE(efis_draw_frame());
            efis_on_frame();  // as a paced frame hands it on
            app->longitude += 0.001 * RAD;
        }
        const QImage& shown = efis_panel_image();
        EXPECT_TRUE(same_as_drawn(shown));
        ASSERT_FALSE(shown.isNull());
        sf::Image shown_sf;  // RGBA rows of 4-byte pixels: no padding between them
        shown_sf.create(unsigned(shown.width()), unsigned(shown.height()), shown.constBits());
        const int red = count_color(shown_sf, sf::Color::Red, 0, 0, shown.width(), shown.height());
        if (red_before >= 0) {
            EXPECT_LT(red, red_before);  // the later frame, not the first one
        }
        red_before = red;
    }
    alertmode = false;
    destroy_efis_panel();
    make_test_surface();
}

// ---- pacing on an injected clock --------------------------------------------------------------
// The frames are real; only the time they take is injected: the frame hook moves the clock on by
// the forced frame time, so a loaded machine cannot change the outcome.

using SteadyClock = std::chrono::steady_clock;
using Ms = std::chrono::duration<double, std::milli>;

SteadyClock::time_point fake_now{};
double forced_frame_ms = 0;
SteadyClock::time_point fake_clock()
{
    return fake_now;
}
void forced_frame()
{
    ++frames_drawn;
    fake_now += std::chrono::duration_cast<SteadyClock::duration>(Ms(forced_frame_ms));
}

struct TickRun {
    std::vector<double> gaps_ms;  // between the starts of consecutive ticks
    int late = 0;                 // ticks that started more than 5 ms after their timeout
    int frames = 0;
    double elapsed_ms = 0;
    bool positions_kept = true;  // skipped ticks left the shown frame's click positions alone
};

// `ticks` ticks of the 100 ms timer as Qt runs a repeating timer: when a tick fires, its next
// timeout becomes the last one plus the interval, or the moment of firing plus the interval when
// that has passed already; a tick fires at its timeout, or as soon as the thread is free again.
// Each tick runs 2 ms of control cycle, then UpdateRadarDlg; the aircraft moves on between ticks.
TickRun run_ticks(double frame_ms, int ticks)
{
    constexpr auto period = std::chrono::milliseconds(100), cycle = std::chrono::milliseconds(2),
                   late_after = std::chrono::milliseconds(5);
    forced_frame_ms = frame_ms;
    fake_now = SteadyClock::time_point{} + std::chrono::hours(1);
    efis_set_pacing_clock(fake_clock);
    void (*hook)() = efis_on_frame;
    efis_on_frame = forced_frame;
    frames_drawn = 0;
    TickRun run;
    SteadyClock::time_point timeout = fake_now, first = fake_now, last_start{};
    std::vector<EfisPlotted> shown;
    for (int k = 0; k < ticks; ++k) {
        const SteadyClock::time_point start = std::max(timeout, fake_now);
        fake_now = start;
        if (start - timeout > late_after) ++run.late;
        if (k > 0) run.gaps_ms.push_back(Ms(start - last_start).count());
        last_start = start;
        timeout = timeout + period < start ? start + period : timeout + period;
        fake_now += cycle;
        app->longitude += 0.0005 * RAD;
        const int before = frames_drawn;
        UpdateRadarDlg();
        if (frames_drawn == before) {
            const auto& now_shown = efis_plotted();
            run.positions_kept &= now_shown.size() == shown.size() &&
                                  std::equal(shown.begin(), shown.end(), now_shown.begin(), [](const auto& a, const auto& b) {
                                      return a.index == b.index && a.x == b.x && a.y == b.y;
                                  });
        } else {
            shown = efis_plotted();
        }
    }
    run.frames = frames_drawn;
    run.elapsed_ms = Ms(fake_now - first).count();
    efis_on_frame = hook;
    efis_set_pacing_clock(nullptr);
    return run;
}

// A forced 40 ms frame: ticks stay 100 +- 5 ms apart (every other tick draws). A 300 ms frame
// makes the tick after it late, and at most one tick in five. Quick frames draw on every tick.
// Drawing never takes much more than a fifth of the time.
TEST_F(EfisRender, FramesPacedToAFifthOfTheThread)
{
    ksfo();
    QWidget stand_in;  // UpdateRadarDlg draws only while a panel exists
    hEfisWindow = &stand_in;
    struct Case {
        const char* what;
        double frame_ms;
        int ticks;
        bool all_on_time;
    } cases[] = {
        {"quick frames", 5, 30, true},
        {"40 ms frames", 40, 60, true},
        {"300 ms frames", 300, 80, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TickRun run = run_ticks(c.frame_ms, c.ticks);
        ASSERT_GE(run.frames, 2);
        EXPECT_TRUE(run.positions_kept);
        EXPECT_LE(run.frames * c.frame_ms, 0.2 * run.elapsed_ms + c.frame_ms) << run.frames << " frames";
        if (c.all_on_time) {
            EXPECT_EQ(run.late, 0);
            for (double g : run.gaps_ms) {
                EXPECT_GE(g, 95.0);
                EXPECT_LE(g, 105.0);
            }
        } else {
            EXPECT_GE(run.late, 1);  // a 300 ms frame cannot hide
            EXPECT_LE(run.late * 5, c.ticks);
        }
        if (c.frame_ms <= 10) {
            EXPECT_EQ(run.frames, c.ticks);
        }
    }
    hEfisWindow = nullptr;
}

}  // namespace

// Without a display, a private Xvfb (tests/support/private_xvfb.h) for this process. Listing
// the tests needs no display.
int main(int argc, char** argv)
{
    bool listing = false;
    for (int k = 1; k < argc; ++k) listing |= std::string(argv[k]).rfind("--gtest_list_tests", 0) == 0;
    if (!listing) ensure_x_display();  // none: the tests skip
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
