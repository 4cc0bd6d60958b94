#include "landingplot/landing_plot.h"

#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImageWriter>
#include <QPainter>
#include <QtCharts/QAreaSeries>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegendMarker>
#include <QtCharts/QLineSeries>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "flightcontrol/units.h"

namespace landingplot {

namespace {

// Colours: the flown path dark blue, the reference (glide path, centre line) green and grey, the
// touchdown red, the stop black; the runway asphalt grey, the touchdown zone light green.
const QColor flown_colour(0x1f, 0x4e, 0xa8);
const QColor glide_colour(0x1a, 0x9a, 0x3a);
const QColor touchdown_colour(0xd6, 0x1f, 0x1f);
const QColor stop_colour(0x10, 0x10, 0x10);
const QColor runway_colour(0x8c, 0x8c, 0x8c);
const QColor zone_colour(0x8f, 0xe3, 0x8f);
const QColor reference_colour(0x70, 0x70, 0x70);

// Fonts in pixels, not points: the same picture whatever resolution the platform reports.
QFont font_px(int px, bool bold = false, const char* family = "DejaVu Sans")
{
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

// A range [lo, hi] widened to whole steps of a round size, with at most about eight intervals (more
// crowd the labels of a chart a quarter of the picture wide).
struct Range {
    double lo, hi;
    int ticks;
};
Range nice_range(double lo, double hi)
{
    if (hi - lo < 1e-9) hi = lo + 1.0;
    const double raw = (hi - lo) / 8.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(raw)));
    double step = magnitude;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0}) {
        step = m * magnitude;
        if (step >= raw) break;
    }
    Range r{std::floor(lo / step) * step, std::ceil(hi / step) * step, 0};
    r.ticks = static_cast<int>(std::lround((r.hi - r.lo) / step)) + 1;
    return r;
}

QValueAxis* add_axis(QChart* chart, Qt::Alignment where, const QString& title, const Range& r,
                     const char* format, bool reverse = false)
{
    auto* axis = new QValueAxis;
    axis->setRange(r.lo, r.hi);
    axis->setTickCount(r.ticks);
    axis->setLabelFormat(format);
    axis->setTitleText(title);
    axis->setReverse(reverse);
    axis->setTruncateLabels(false);
    axis->setLabelsFont(font_px(13));
    axis->setTitleFont(font_px(14, true));
    chart->addAxis(axis, where);
    return axis;
}

// The offset from the centre line, right down as seen from above the approach, labelled as a pilot
// says it: "20 L", "0", "20 R".
QValueAxis* add_offset_axis(QChart* chart, const Range& r)
{
    auto* axis = new QCategoryAxis;
    const double step = (r.hi - r.lo) / (r.ticks - 1);
    axis->setStartValue(r.lo - step);
    for (int k = 0; k < r.ticks; ++k) {
        const double v = r.lo + k * step;
        const QString number = QString::number(std::fabs(v), 'g', 4);
        axis->append(std::fabs(v) < step / 2 ? QStringLiteral("0") : number + (v < 0 ? " L" : " R"), v);
    }
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setTruncateLabels(false);
    axis->setRange(r.lo, r.hi);
    axis->setTitleText(QStringLiteral("Centre-line offset (m)"));
    axis->setReverse(true);
    axis->setLabelsFont(font_px(13));
    axis->setTitleFont(font_px(14, true));
    chart->addAxis(axis, Qt::AlignLeft);
    return axis;
}

template <typename Series>
Series* attach(QChart* chart, Series* s, QAbstractAxis* x, QAbstractAxis* y, bool in_legend = true)
{
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    if (!in_legend)
        for (QLegendMarker* m : chart->legend()->markers(s)) m->setVisible(false);
    return s;
}

QLineSeries* line_series(const QString& name, const QColor& colour, double width,
                         Qt::PenStyle style = Qt::SolidLine)
{
    auto* s = new QLineSeries;
    s->setName(name);
    QPen pen(colour);
    pen.setWidthF(width);
    pen.setStyle(style);
    s->setPen(pen);
    return s;
}

QScatterSeries* marker_series(const QString& name, const QColor& colour, double size,
                              QScatterSeries::MarkerShape shape, double x, double y)
{
    auto* s = new QScatterSeries;
    s->setName(name);
    s->setMarkerShape(shape);
    s->setMarkerSize(size);
    s->setColor(colour);
    s->setBorderColor(Qt::white);
    s->append(x, y);
    return s;
}

// A filled rectangle of the runway frame [along0, along1] x [right0, right1].
QAreaSeries* area_series(const QString& name, const QColor& colour, double along0, double along1,
                         double right0, double right1)
{
    auto* upper = new QLineSeries;
    auto* lower = new QLineSeries;
    upper->append(along0, right1);
    upper->append(along1, right1);
    lower->append(along0, right0);
    lower->append(along1, right0);
    auto* s = new QAreaSeries(upper, lower);
    // The area series draws its edge series but does not own them.
    upper->setParent(s);
    lower->setParent(s);
    s->setName(name);
    s->setBrush(colour);
    s->setPen(QPen(colour, 1.0));
    return s;
}

QChart* new_chart(const QString& title)
{
    auto* chart = new QChart;
    chart->setTitle(title);
    chart->setTitleFont(font_px(16, true));
    chart->setBackgroundRoundness(0);
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(font_px(13));
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

double glide_height_m(double along_m)
{
    return std::max(0.0, (aiming_point_m - along_m) * std::tan(glide_path_deg * RAD));
}

QString stop_name(RunEnd end)
{
    switch (end) {
    case RunEnd::Stopped: return QStringLiteral("Stop");
    case RunEnd::LiftOff: return QStringLiteral("Lift-off");
    case RunEnd::FileEnd: break;
    }
    return QStringLiteral("End of recording");
}

// The threshold as a dotted vertical line at 0 over the whole height axis.
void add_threshold_line(QChart* chart, QValueAxis* x, QValueAxis* y)
{
    QLineSeries* threshold = line_series(QStringLiteral("Threshold"), reference_colour, 1.0, Qt::DotLine);
    threshold->append(0.0, 0.0);
    threshold->append(0.0, y->max());
    attach(chart, threshold, x, y);
}

// (a) Height above ground over the distance to the threshold (nm, counting down to the right,
// negative past it) from as far out as the final was flown, against the glide path.
QChart* profile_chart(const TouchdownReport& td)
{
    QChart* chart = new_chart(QStringLiteral("Vertical profile against the glide path"));
    double d_max = 1.0, d_min = 0.0, h_max_m = 500.0 * FEET;
    for (const RunwayPathPoint& p : td.path) {
        d_max = std::max(d_max, -p.along_m / NM_TO_METERS);
        d_min = std::min(d_min, -p.along_m / NM_TO_METERS);
        h_max_m = std::max(h_max_m, p.agl_m);
    }
    h_max_m = std::max(h_max_m, std::min(glide_height_m(-d_max * NM_TO_METERS), 2.0 * h_max_m));
    const Range xr = nice_range(d_min, d_max);
    QValueAxis* x = add_axis(chart, Qt::AlignBottom, QStringLiteral("Distance to threshold (nm)"), xr,
                             "%.1f", true);
    QValueAxis* y = add_axis(chart, Qt::AlignLeft, QStringLiteral("Height AGL (ft)"),
                             nice_range(0.0, h_max_m / FEET), "%.0f");

    QLineSeries* glide = line_series(QStringLiteral("3° glide path"), glide_colour, 2.0, Qt::DashLine);
    glide->append(xr.hi, glide_height_m(-xr.hi * NM_TO_METERS) / FEET);
    glide->append(-aiming_point_m / NM_TO_METERS, 0.0);
    attach(chart, glide, x, y);
    add_threshold_line(chart, x, y);
    QLineSeries* flown = line_series(QStringLiteral("Flown"), flown_colour, 2.0);
    for (const RunwayPathPoint& p : td.path) flown->append(-p.along_m / NM_TO_METERS, p.agl_m / FEET);
    attach(chart, flown, x, y);
    attach(chart,
           marker_series(QStringLiteral("Touchdown"), touchdown_colour, 11.0,
                         QScatterSeries::MarkerShapeCircle, -td.touchdown_along_m / NM_TO_METERS, 0.0),
           x, y);
    return chart;
}

// (a') The last kilometre and the flare: height in ft over metres past the threshold, where the
// flown line leaves the glide path for the touchdown zone.
QChart* flare_chart(const TouchdownReport& td)
{
    QChart* chart = new_chart(QStringLiteral("Final and flare"));
    const double lo = -1200.0;
    const double hi = std::max(touchdown_zone_to_m + 200.0, td.touchdown_along_m + 300.0);
    double h_max_m = glide_height_m(lo);
    for (const RunwayPathPoint& p : td.path)
        if (p.along_m >= lo && p.along_m <= hi) h_max_m = std::max(h_max_m, p.agl_m);
    h_max_m = std::min(h_max_m, 1000.0 * FEET);
    const Range xr = nice_range(lo, hi);
    QValueAxis* x = add_axis(chart, Qt::AlignBottom, QStringLiteral("Distance past threshold (m)"), xr,
                             "%.0f");
    QValueAxis* y = add_axis(chart, Qt::AlignLeft, QStringLiteral("Height AGL (ft)"),
                             nice_range(0.0, h_max_m / FEET), "%.0f");

    QLineSeries* zone = line_series(QStringLiteral("Touchdown zone"), zone_colour, 8.0);
    zone->append(touchdown_zone_from_m, 0.0);
    zone->append(touchdown_zone_to_m, 0.0);
    attach(chart, zone, x, y);
    QLineSeries* glide = line_series(QStringLiteral("3° glide path"), glide_colour, 2.0, Qt::DashLine);
    glide->append(xr.lo, glide_height_m(xr.lo) / FEET);
    glide->append(aiming_point_m, 0.0);
    attach(chart, glide, x, y);
    add_threshold_line(chart, x, y);
    QLineSeries* flown = line_series(QStringLiteral("Flown"), flown_colour, 2.0);
    for (const RunwayPathPoint& p : td.path)
        if (p.along_m >= xr.lo - 100.0 && p.along_m <= xr.hi + 100.0) flown->append(p.along_m, p.agl_m / FEET);
    attach(chart, flown, x, y);
    attach(chart,
           marker_series(QStringLiteral("Touchdown"), touchdown_colour, 11.0,
                         QScatterSeries::MarkerShapeCircle, td.touchdown_along_m, 0.0),
           x, y);
    return chart;
}

// (b) The offset from the centre line over the distance to the threshold, from the final's start
// to the stop.
QChart* lateral_chart(const TouchdownReport& td)
{
    QChart* chart = new_chart(QStringLiteral("Offset from the centre line"));
    double d_max = 1.0, d_min = 0.0, off = drawn_runway_width_m;
    for (const RunwayPathPoint& p : td.path) {
        d_max = std::max(d_max, -p.along_m / NM_TO_METERS);
        d_min = std::min(d_min, -p.along_m / NM_TO_METERS);
        off = std::max(off, std::fabs(p.right_m));
    }
    const Range yr = nice_range(-off, off);
    const Range xr = nice_range(d_min, d_max);
    QValueAxis* x = add_axis(chart, Qt::AlignBottom, QStringLiteral("Distance to threshold (nm)"), xr,
                             "%.1f", true);
    QValueAxis* y = add_offset_axis(chart, yr);

    QLineSeries* centre = line_series(QStringLiteral("Centre line"), glide_colour, 1.5, Qt::DashLine);
    centre->append(xr.hi, 0.0);
    centre->append(xr.lo, 0.0);
    attach(chart, centre, x, y);
    for (double side : {-1.0, 1.0}) {
        QLineSeries* edge = line_series(QStringLiteral("Runway edges"), reference_colour, 1.0, Qt::DotLine);
        edge->append(0.0, side * drawn_runway_width_m / 2);
        edge->append(-td.runway.length_m / NM_TO_METERS, side * drawn_runway_width_m / 2);
        attach(chart, edge, x, y, side < 0);
    }
    QLineSeries* flown = line_series(QStringLiteral("Flown"), flown_colour, 2.0);
    for (const RunwayPathPoint& p : td.path) flown->append(-p.along_m / NM_TO_METERS, p.right_m);
    attach(chart, flown, x, y);
    attach(chart,
           marker_series(QStringLiteral("Touchdown"), touchdown_colour, 11.0,
                         QScatterSeries::MarkerShapeCircle, -td.touchdown_along_m / NM_TO_METERS,
                         td.touchdown_right_m),
           x, y);
    attach(chart,
           marker_series(stop_name(td.run_end), stop_colour, 11.0, QScatterSeries::MarkerShapeRectangle,
                         -td.stop_along_m / NM_TO_METERS, td.stop_right_m),
           x, y);
    return chart;
}

// (c) The runway from above, approach from the left, the right of the centre line down: surface,
// touchdown zone, the track over it, touchdown and stop. Not to scale across: the width is
// stretched so that metres of offset show.
QChart* runway_chart(const TouchdownReport& td, QLineSeries*& track_out)
{
    QChart* chart = new_chart(QStringLiteral("Runway from above, touchdown zone 150-600 m"));
    const double lo = std::min(-300.0, td.touchdown_along_m - 200.0);
    const double hi = std::max(td.runway.length_m, td.stop_along_m) + 200.0;
    double off = drawn_runway_width_m;
    for (const RunwayPathPoint& p : td.path)
        if (p.along_m >= lo && p.along_m <= hi) off = std::max(off, std::fabs(p.right_m) + 5.0);
    const Range xr = nice_range(lo, hi);
    QValueAxis* x = add_axis(chart, Qt::AlignBottom, QStringLiteral("Distance past threshold (m)"), xr,
                             "%.0f");
    QValueAxis* y = add_offset_axis(chart, nice_range(-off, off));

    const double half = drawn_runway_width_m / 2;
    attach(chart,
           area_series(QStringLiteral("Runway"), runway_colour, 0.0, td.runway.length_m, -half,
                       half),
           x, y);
    attach(chart,
           area_series(QStringLiteral("Touchdown zone"), zone_colour, touchdown_zone_from_m,
                       touchdown_zone_to_m, -half, half),
           x, y);
    QLineSeries* centre = line_series(QStringLiteral("Centre line"), Qt::white, 1.5, Qt::DashLine);
    centre->append(0.0, 0.0);
    centre->append(td.runway.length_m, 0.0);
    attach(chart, centre, x, y, false);
    QLineSeries* track = line_series(QStringLiteral("Track"), flown_colour, 2.0);
    for (const RunwayPathPoint& p : td.path)
        if (p.along_m >= xr.lo - 500.0 && p.along_m <= xr.hi + 500.0) track->append(p.along_m, p.right_m);
    attach(chart, track, x, y);
    attach(chart,
           marker_series(QStringLiteral("Touchdown"), touchdown_colour, 13.0,
                         QScatterSeries::MarkerShapeCircle, td.touchdown_along_m, td.touchdown_right_m),
           x, y);
    attach(chart,
           marker_series(stop_name(td.run_end), stop_colour, 13.0, QScatterSeries::MarkerShapeRectangle,
                         td.stop_along_m, td.stop_right_m),
           x, y);
    track_out = track;
    return chart;
}

}  // namespace

QImage render_landing(const TouchdownReport& landing, int width, int height, RunwayPixelMap* map)
{
    width = std::max(width, min_width);
    height = std::max(height, min_height);
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);

    // The caption: the text report's lines of this touchdown under the charts.
    const QFont caption_font = font_px(15, false, "DejaVu Sans Mono");
    const int line_px = QFontMetrics(caption_font).lineSpacing();
    const int caption_h = line_px * static_cast<int>(landing.lines.size() + 1) + 8;
    const int charts_h = height - caption_h;

    QGraphicsScene scene(0, 0, width, height);
    QLineSeries* track = nullptr;
    QChart* runway = nullptr;
    if (landing.has_runway) {
        QChart* charts[4] = {profile_chart(landing), lateral_chart(landing), flare_chart(landing),
                             runway = runway_chart(landing, track)};
        const double w = width / 2.0, h = charts_h / 2.0;
        for (int k = 0; k < 4; ++k) {
            scene.addItem(charts[k]);
            charts[k]->setGeometry(QRectF((k % 2) * w, (k / 2) * h, w, h));
            // Lay out now (plot areas, axes): there is no event loop turn before the drawing.
            if (charts[k]->layout()) charts[k]->layout()->activate();
        }
    }

    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
    painter.setPen(Qt::black);
    painter.setFont(caption_font);
    int y = charts_h + 4 + QFontMetrics(caption_font).ascent();
    if (!landing.has_runway) {
        painter.drawText(12, line_px * 2, QStringLiteral("No runway near this touchdown: no profile to draw."));
        y = line_px * 4;
    }
    for (const std::string& line : landing.lines) {
        painter.drawText(12, y, QString::fromStdString(line));
        y += line_px;
    }
    painter.end();

    if (map && runway && track) {
        // Two points of the frame through the chart's own mapping give the linear map it draws with.
        const QPointF origin = runway->mapToPosition(QPointF(0.0, 0.0), track) + runway->pos();
        const QPointF far = runway->mapToPosition(QPointF(1000.0, 10.0), track) + runway->pos();
        map->x0 = origin.x();
        map->y0 = origin.y();
        map->x_per_m = (far.x() - origin.x()) / 1000.0;
        map->y_per_m = (far.y() - origin.y()) / 10.0;
    }
    return image;
}

bool write_png(const QImage& image, const std::string& path, std::string& error)
{
    QImageWriter writer(QString::fromStdString(path), "png");
    if (!writer.write(image)) {
        error = path + ": cannot write the picture (" + writer.errorString().toStdString() + ")";
        return false;
    }
    return true;
}

namespace {
int app_argc = 1;
char app_name[] = "skyvane";
char* app_argv[] = {app_name, nullptr};
}  // namespace

ChartApplication::ChartApplication()
{
    if (QCoreApplication::instance()) return;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime directory and warns on standard error without one (services,
    // CI and root shells often have none): the same as the program's own start provides.
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QByteArray dir = "/tmp/skyvane-runtime-" + QByteArray::number(static_cast<qulonglong>(::getuid()));
        if (::mkdir(dir.constData(), 0700) == 0 || errno == EEXIST) qputenv("XDG_RUNTIME_DIR", dir);
    }
    own_ = std::make_unique<QApplication>(app_argc, app_argv);
}

ChartApplication::~ChartApplication() = default;

}  // namespace landingplot
