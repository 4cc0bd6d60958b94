// The autopilot panel's costs on the main thread: the whole periodic refresh (UpdateDlg with
// every widget brought up to date) and one console line with the console field redrawn.
// Targets: UpdateDlg under 1 ms, a console line with its widget update under 0.1 ms.
// Offscreen platform (no display needed); run a Release build.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "core/console.h"
#include "core/panel_fields.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "ui/ap_panel.h"
#include "ui/desktop_notices.h"
#include "ui/frame_state.h"

namespace {

QApplication& application()
{
    static int argc = 1;
    static char name[] = "ui-bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    static const bool installed = (install_desktop(), true);  // the refresh reaches the widgets
    (void)installed;
    return app;
}

struct Panel {
    Panel()
    {
        application();
        create_autopilot();
        console_reset();
        panel.reset(create_ap_panel(nullptr));
    }
    ~Panel()
    {
        panel.reset();
        destroy_autopilot();
    }
    std::unique_ptr<ApPanel> panel;
};

// A refresh with changing read-outs and set-points, so every text really changes.
void BM_UpdateDlg(benchmark::State& state)
{
    Panel p;
    double step = 0.0;
    for (auto _ : state) {
        step += 1.0;
        app->altitude = 1500.0 + step;
        app->heading = std::fmod(step, 360.0);
        app->ias = 60.0 + std::fmod(step, 20.0);
        app->targetaltitude = 1600.0 + std::fmod(step, 50.0);
        update_alt_display();
        update_hdg_display();
        update_spd_display();
        update_vs_display();
        dlg_buttons[BTN_ALT].engaged = (static_cast<int>(step) & 1) != 0;
        benchmark::DoNotOptimize(UpdateDlg());
    }
}
BENCHMARK(BM_UpdateDlg)->Unit(benchmark::kMicrosecond);

// One reply line on a console holding a full page, then the console field redrawn.
void BM_AddKeybBufferWithWidgetUpdate(benchmark::State& state)
{
    Panel p;
    for (int i = 0; i < 60; ++i) add_keyb_buffer("Altitude set to 5000 ft.", 0);
    p.panel->refresh_console();
    int n = 0;
    char line[64];
    for (auto _ : state) {
        std::snprintf(line, sizeof line, "Heading set to %03i.", n++ % 360);
        add_keyb_buffer(line, 0);
        p.panel->refresh_console();
    }
}
BENCHMARK(BM_AddKeybBufferWithWidgetUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
