#include "ui/landing_report_window.h"

#include <QApplication>
#include <QDialog>
#include <QGuiApplication>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

#include "core/message_box.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "landingplot/landing_plot.h"
#include "ui/frame_state.h"

namespace {

std::deque<TelemetryRow> recent;

// The open report window, if any: asked again, it shows the newest landing in place.
QPointer<QDialog> report_window;

}  // namespace

void recent_flight_add(const TelemetryRow& row)
{
    if (!recent.empty() && row.simtime_s < recent.back().simtime_s) recent.clear();
    recent.push_back(row);
    while (!recent.empty() && row.simtime_s - recent.front().simtime_s > recent_flight_span_s)
        recent.pop_front();
}

void recent_flight_record_row()
{
    if (!app) return;
    TelemetryRow r{};
    r.simtime_s = simtime;
    r.lat_rad = app->latitude;
    r.lon_rad = app->longitude;
    r.altitudeagl_m = app->altitudeagl;
    // True heading whatever the display shows, as the telemetry file's "trueheading".
    r.trueheading_deg = use_trueheadings ? app->heading : addheadings(app->heading, app->magvar);
    r.climbrate_mps = app->climbrate;
    r.ias_mps = app->ias;
    r.cdi = app->cdi;
    r.gsi = app->gsi;
    r.onground = app->onground != 0;
    r.line = 0;
    recent_flight_add(r);
}

void recent_flight_clear() { recent.clear(); }

const std::deque<TelemetryRow>& recent_flight_rows() { return recent; }

bool last_recent_landing(TouchdownReport& out)
{
    const std::vector<TelemetryRow> rows(recent.begin(), recent.end());
    // The landing manoeuvre's runway when there is one (it tells parallel runways apart also where
    // their thresholds are staggered), for touchdowns near it; else each touchdown's nearest
    // aligned runway.
    ReportTarget target;
    if (app && app->bestrunwayfound && runway_by_ident(app->bestrunway, target.runway)) target.named = true;
    const TelemetryReport report = evaluate_telemetry(rows, target);
    for (auto it = report.landings.rbegin(); it != report.landings.rend(); ++it) {
        if (it->has_runway) {
            out = *it;
            return true;
        }
    }
    return false;
}

void show_landing_report()
{
    TouchdownReport landing;
    if (!last_recent_landing(landing)) {
        MessageBox("No landing on a runway in the last 15 minutes of flight.", "Skyvane landing report",
                   MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (headless || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // No windows: the report's lines go where a box's text goes.
        std::string text;
        for (const std::string& line : landing.lines) text += line + "\n";
        MessageBox(text.c_str(), "Skyvane landing report", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // As large as the screen has room for, up to its own size, and not below the size its labels
    // need (the window scrolls then).
    QSize size(landingplot::default_width, landingplot::default_height);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen)
        size = size.boundedTo(screen->availableSize() * 0.9)
                   .expandedTo(QSize(landingplot::min_width, landingplot::min_height));
    const QImage image = landingplot::render_landing(landing, size.width(), size.height());

    if (!report_window) {
        report_window = new QDialog(hApWindow, Qt::Window);
        report_window->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(report_window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* scroll = new QScrollArea(report_window);
        auto* label = new QLabel(scroll);
        label->setObjectName("landingReportPicture");
        scroll->setWidget(label);
        layout->addWidget(scroll);
    }
    auto* label = report_window->findChild<QLabel*>("landingReportPicture");
    label->setPixmap(QPixmap::fromImage(image));
    label->resize(image.size());
    report_window->setWindowTitle(QString("Skyvane landing report: %1").arg(landing.runway.name));
    QSize window_size = image.size() + QSize(4, 4);
    if (screen) window_size = window_size.boundedTo(screen->availableSize());
    report_window->resize(window_size);
    report_window->show();
    report_window->raise();
    report_window->activateWindow();
}
