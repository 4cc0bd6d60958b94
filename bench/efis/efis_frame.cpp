// One EFIS map frame on the default panel (247 x 235 px drawing area, 10 nm, heading up):
//   - dense: 2000 entries in view (300 of them traffic), 600 track and 100 route points;
//   - world: the world set's densest box (the index built at 37N 89W, ~65,000 entries) with the
//     same traffic, track and route around the aircraft.
// Composing the batches alone, and the whole frame as the panel gets it: composing, drawing and
// copying the picture out into the panel's image (needs an X display, e.g. xvfb-run; skipped
// without one). Budget: 5 ms a frame with the copy-out.
//
// Labels that would overlap are left out (efis_declutter); DenseAllLabels draws every one of them.
//
// With SKYVANE_EFIS_BENCH_FRAMES=DIR the last frame of each drawing case is saved as DIR/<case>.png,
// to compare the pictures of two builds byte for byte.
//
// Each iteration is one frame; besides Google Benchmark's figures every case reports per-frame
// wall time and process CPU time (OpenGL in Mesa's llvmpipe draws on threads of its own), each as
// mean and 95th percentile, and the load average when it started, since the machine is shared.

#include <benchmark/benchmark.h>

#include <QImage>

#include <SFML/Graphics/Image.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "core/session_log.h"
#include "efis/efis_panel.h"
#include "efis_scene.h"
#include "navdata/navaids.h"
#include "world_set.h"

namespace {

using namespace efis_scene;

constexpr double DENSE_LAT_DEG = 37.0, DENSE_LON_DEG = -89.0;

// 600 track and 100 route points on the 10 nm map.
void track_route(double lat_deg, double lon_deg)
{
    track_index = MAX_TRACK_SAMPLES;
    for (int k = 0; k < track_index; ++k) {
        track[k].latitude = lat_deg - 0.12 + 0.24 * k / track_index;
        track[k].longitude = lon_deg + 0.15 - 0.3 * k / track_index;
        track[k].altitude = 900;
    }
    for (int k = 0; k < 100; ++k) {
        app->routepoints[k].lat = (lat_deg - 0.07 + 0.0015 * k) * RAD;
        app->routepoints[k].lon = (lon_deg - 0.07 + 0.0012 * k) * RAD;
    }
    app->routepointsshown = 100;
}

// The position drawn at pixel (x, y) of the frame `efis_compose_frame` just set up: the inverse
// of the map's projection (offset to bearing and distance, then the destination on the sphere).
void position_at_pixel(double x, double y, double& lat_deg, double& lon_deg)
{
    const double px = (shipx - x) / xscale, py = (y - shipy) / yscale;  // m, as pos_to_screenpoints
    const double d = std::hypot(px, py) / 6378000.0;                    // central angle
    const double rotation = mapmode == 1 ? app->heading + app->magvar : 0.0;
    const double b = (std::atan2(-px, -py) * DEG + rotation) * RAD;
    const double p1 = centerlat * RAD, l1 = centerlon * RAD;
    const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(b));
    const double l2 = l1 + std::atan2(std::sin(b) * std::sin(d) * std::cos(p1), std::cos(d) - std::sin(p1) * std::sin(p2));
    lat_deg = p2 * DEG;
    lon_deg = l2 * DEG;
}

// 2000 entries inside the drawing area of the default heading-up map: 1700 navaids, fixes and
// airports, 300 traffic; with 600 track and 100 route points.
void dense_scene()
{
    if (!app) create_autopilot();
    ksfo(0, 0);
    mapmode = 1;  // the panel's default: heading up, the aircraft at the bottom
    app->targetcount = 1;
    efis_compose_frame();  // the frame's centre and scale for the placement below
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> px(0, AREA_W), py(0, AREA_H);
    const int kinds[] = {12, 12, 12, 4, 5, 9, 13};
    auto place = [&](int type, const char* ident, const char* name) {
        double lat, lon;
        position_at_pixel(px(rng), py(rng), lat, lon);
        return add(type, ident, name, lat, lon, 112.3);
    };
    while (app->targetcount < 1700 + 1) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "X%04d", app->targetcount);
        place(kinds[app->targetcount % 7], ident, "SOMEWHERE");
    }
    tv_index_begin = app->targetcount;
    for (int k = 0; k < 300; ++k) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "N%03dAI", k);
        const int i = place(k % 5 == 4 ? 2 : 1, ident, k % 5 == 4 ? "R22" : "C172");
        app->targets[i].objectid = 100 + k;
        app->targets[i].heading = std::fmod(37.0 * k, 360.0);
        app->targets[i].alt = 2000 + 10 * k;
        app->targets[i].speed = 120 * KNOTS;
    }
    track_route(37.62, -122.38);
}

// The world set converted once, its index built around the densest box.
struct World {
    bool ready = false;
    std::string why_not;
    std::filesystem::path home;
    int entries = 0;

    World()
    {
        home = std::filesystem::temp_directory_path() / "skyvane-efis-bench";
        if (!convert_world_set(home, why_not)) return;
        open_session_log(home.string());
        readAIRACTXTNavaids(home.string());
        ready = true;
    }
    ~World()
    {
        free_navdata();
        close_session_log();
        if (!home.empty()) std::filesystem::remove_all(home);
    }
};

World& world()
{
    static World w;
    return w;
}

bool world_scene(benchmark::State& state)
{
    World& w = world();
    if (!w.ready) {
        state.SkipWithError(w.why_not.c_str());
        return false;
    }
    if (!app) create_autopilot();
    ksfo(0, 0);
    mapmode = 1;
    app->latitude = DENSE_LAT_DEG * RAD;
    app->longitude = DENSE_LON_DEG * RAD;
    app->targetcount = 1;
    inittargets();
    w.entries = app->targetcount - 1;
    efis_compose_frame();
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> px(0, AREA_W), py(0, AREA_H);
    tv_index_begin = app->targetcount;
    for (int k = 0; k < 300; ++k) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "N%03dAI", k);
        double lat, lon;
        position_at_pixel(px(rng), py(rng), lat, lon);
        const int i = add(k % 5 == 4 ? 2 : 1, ident, k % 5 == 4 ? "R22" : "C172", lat, lon);
        app->targets[i].objectid = 100 + k;
        app->targets[i].heading = std::fmod(37.0 * k, 360.0);
        app->targets[i].alt = 2000 + 10 * k;
        app->targets[i].speed = 120 * KNOTS;
    }
    track_route(DENSE_LAT_DEG, DENSE_LON_DEG);
    app->selectedtarget = app->currenttarget = app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
    return true;
}

bool surface_ready(benchmark::State& state)
{
    if (!efis_display_available() || !(efis_surface_exists() || efis_create_surface(AREA_W, AREA_H))) {
        state.SkipWithError("no X display");
        return false;
    }
    if (!efis_font_loaded()) efis_load_font();
    if (!efis_plane_loaded()) efis_load_plane(SKYVANE_BENCH_SOURCE_DIR "/images/plane.gif");
    return true;
}

void save_last_frame(const char* name)
{
    const char* dir = std::getenv("SKYVANE_EFIS_BENCH_FRAMES");
    if (dir && *dir) efis_save_frame(std::string(dir) + "/" + name + ".png");
}

double process_cpu_ms()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Runs `frame` once per iteration and reports per-frame wall and process CPU time.
template <class Frame>
void timed_frames(benchmark::State& state, Frame frame)
{
    double load[1] = {-1};
    getloadavg(load, 1);
    std::vector<double> wall, cpu;
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const double c0 = process_cpu_ms();
        frame();
        cpu.push_back(process_cpu_ms() - c0);
        wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - w0).count());
    }
    auto mean = [](const std::vector<double>& v) {
        double s = 0;
        for (double x : v) s += x;
        return v.empty() ? 0 : s / v.size();
    };
    auto p95 = [](std::vector<double> v) {
        if (v.empty()) return 0.0;
        std::sort(v.begin(), v.end());
        return v[std::min(v.size() - 1, static_cast<std::size_t>(0.95 * v.size()))];
    };
    state.counters["wall_mean_ms"] = mean(wall);
    state.counters["wall_p95_ms"] = p95(wall);
    state.counters["cpu_mean_ms"] = mean(cpu);
    state.counters["cpu_p95_ms"] = p95(cpu);
    state.counters["loadavg_1min"] = load[0];
    state.counters["plotted"] = static_cast<double>(efis_plotted().size());
    state.counters["draw_calls"] = efis_last_draw_calls();
    state.counters["labels"] = static_cast<double>(efis_label_boxes().size());
}

void BM_ComposeDense(benchmark::State& state)
{
    dense_scene();
    timed_frames(state, [] { benchmark::DoNotOptimize(efis_compose_frame()); });
}
BENCHMARK(BM_ComposeDense)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Composing with the font loaded: the labels measured, placed and turned into glyph quads, as
// efis_draw_frame does before it hands the batches to OpenGL.
void BM_ComposeDenseWithText(benchmark::State& state)
{
    if (!surface_ready(state)) return;
    dense_scene();
    timed_frames(state, [] { benchmark::DoNotOptimize(efis_compose_frame()); });
}
BENCHMARK(BM_ComposeDenseWithText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The frame as the panel gets it: drawn, then copied out into the image the panel paints.
void BM_FrameWithCopyOutDense(benchmark::State& state)
{
    if (!surface_ready(state)) return;
    dense_scene();
    QImage image;
    timed_frames(state, [&] {
        efis_draw_frame();
        efis_copy_frame_out(image);
        benchmark::DoNotOptimize(image.constBits());
    });
    save_last_frame("dense");
}
BENCHMARK(BM_FrameWithCopyOutDense)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The same with every label drawn, overlapping or not: what leaving out the overlapping ones saves.
void BM_FrameWithCopyOutDenseAllLabels(benchmark::State& state)
{
    if (!surface_ready(state)) return;
    dense_scene();
    efis_declutter = false;
    QImage image;
    timed_frames(state, [&] {
        efis_draw_frame();
        efis_copy_frame_out(image);
        benchmark::DoNotOptimize(image.constBits());
    });
    save_last_frame("dense_all_labels");
    efis_declutter = true;
}
BENCHMARK(BM_FrameWithCopyOutDenseAllLabels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The fixed cost: an empty map (overlay, aircraft) drawn and copied out.
void BM_FrameWithCopyOutEmpty(benchmark::State& state)
{
    if (!surface_ready(state)) return;
    if (!app) create_autopilot();
    ksfo(0, 0);
    mapmode = 1;
    app->targetcount = 1;
    app->routepointsshown = 0;
    QImage image;
    timed_frames(state, [&] {
        efis_draw_frame();
        efis_copy_frame_out(image);
        benchmark::DoNotOptimize(image.constBits());
    });
    save_last_frame("empty");
}
BENCHMARK(BM_FrameWithCopyOutEmpty)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ComposeWorldDensestBox(benchmark::State& state)
{
    if (!world_scene(state)) return;
    timed_frames(state, [] { benchmark::DoNotOptimize(efis_compose_frame()); });
    state.counters["entries"] = world().entries;
}
BENCHMARK(BM_ComposeWorldDensestBox)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_FrameWithCopyOutWorldDensestBox(benchmark::State& state)
{
    if (!surface_ready(state) || !world_scene(state)) return;
    QImage image;
    timed_frames(state, [&] {
        efis_draw_frame();
        efis_copy_frame_out(image);
        benchmark::DoNotOptimize(image.constBits());
    });
    save_last_frame("world");
    state.counters["entries"] = world().entries;
}
BENCHMARK(BM_FrameWithCopyOutWorldDensestBox)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
