// One EFIS map frame with 2000 entries in view (300 of them traffic), 600 track points and 100
// route points on the default panel: composing the batches alone, and composing, drawing and
// copying the picture out (needs an X display, e.g. xvfb-run; skipped without one).

#include <benchmark/benchmark.h>

#include <SFML/Graphics/Image.hpp>

#include <random>

#include "efis_scene.h"

namespace {

using namespace efis_scene;

void dense_scene()
{
    if (!app) create_autopilot();
    ksfo(300, MAX_TRACK_SAMPLES);
    std::mt19937 rng(7);
    // Navaids, fixes and airports scattered over the 10 nm map.
    std::uniform_real_distribution<double> dlat(-0.14, 0.14), dlon(-0.17, 0.17);
    const int kinds[] = {12, 12, 12, 4, 5, 9, 13};
    while (app->targetcount < 2000 + 1) {
        char ident[16];
        std::snprintf(ident, sizeof ident, "X%04d", app->targetcount);
        add(kinds[app->targetcount % 7], ident, "SOMEWHERE", 37.62 + dlat(rng), -122.38 + dlon(rng), 112.3);
    }
    for (int k = 0; k < 100; ++k) {
        app->routepoints[k].lat = (37.55 + 0.0015 * k) * RAD;
        app->routepoints[k].lon = (-122.45 + 0.0012 * k) * RAD;
    }
    app->routepointsshown = 100;
}

void BM_ComposeFrame(benchmark::State& state)
{
    dense_scene();
    for (auto _ : state) benchmark::DoNotOptimize(efis_compose_frame());
    state.counters["plotted"] = static_cast<double>(efis_plotted().size());
}
BENCHMARK(BM_ComposeFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("p95", [](const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<std::size_t>(0.95 * s.size()))];
});

void BM_DrawAndCopyOut(benchmark::State& state)
{
    if (!efis_display_available() || !(efis_surface_exists() || efis_create_surface(AREA_W, AREA_H))) {
        state.SkipWithError("no X display");
        return;
    }
    efis_load_font();
    efis_load_plane(SKYVANE_BENCH_SOURCE_DIR "/images/plane.gif");
    dense_scene();
    sf::Image img;
    for (auto _ : state) {
        efis_draw_frame();
        efis_frame_image(img);
        benchmark::DoNotOptimize(img.getPixelsPtr());
    }
    state.counters["draw_calls"] = efis_last_draw_calls();
}
BENCHMARK(BM_DrawAndCopyOut)->Unit(benchmark::kMillisecond)->Repetitions(5)->ComputeStatistics("p95", [](const std::vector<double>& v) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    return s[std::min(s.size() - 1, static_cast<std::size_t>(0.95 * s.size()))];
});

}  // namespace
