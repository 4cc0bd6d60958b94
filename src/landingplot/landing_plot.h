#pragma once
// The landing report as a picture (Qt Charts, drawn into an image, no window): for one touchdown
// the approach profile against the 3-degree glide path, the final metres with the flare, the
// offset from the centre line and the runway seen from above, with the text report's lines as the
// caption. Used by skyvane-landingeval --plot and by the desktop's landing report window.

#include <QImage>
#include <QPointF>

#include <memory>
#include <string>

#include "flightcontrol/landing_report.h"

class QApplication;

namespace landingplot {

// The picture's size when none is asked for, pixels.
inline constexpr int default_width = 1600, default_height = 1000;
// Below this the axis labels no longer fit and are cut short.
inline constexpr int min_width = 1000, min_height = 700;
// The runway file holds no widths: the runways are drawn 45 m wide (most airline runways).
inline constexpr double drawn_runway_width_m = 45.0;
// The glide path drawn: 3 degrees, reaching the ground at the usual aiming point 300 m past the
// threshold (about 50 ft over the threshold).
inline constexpr double glide_path_deg = 3.0;
inline constexpr double aiming_point_m = 300.0;

// Where the runway view draws a point of the runway frame (m past the threshold, m right of the
// centre line; landing_eval.h) in the picture's pixels. Taken from the drawn chart itself.
struct RunwayPixelMap {
    double x0 = 0, x_per_m = 0;  // pixel x = x0 + x_per_m * along_m
    double y0 = 0, y_per_m = 0;  // pixel y = y0 + y_per_m * right_m (right is down: y_per_m > 0)
    QPointF to_pixel(double along_m, double right_m) const
    {
        return {x0 + x_per_m * along_m, y0 + y_per_m * right_m};
    }
};

// The picture of one touchdown, width x height pixels (at least min_width x min_height). A touchdown with no
// runway (a point landing) gets its caption and a note only; `map` is then left as it is.
QImage render_landing(const TouchdownReport& landing, int width, int height,
                      RunwayPixelMap* map = nullptr);

// Saves as PNG (no time stamps nor other varying chunks: the same picture gives the same bytes).
// False with `error` set when the file cannot be written.
bool write_png(const QImage& image, const std::string& path, std::string& error);

// The charts need a QApplication. Makes one for its lifetime when the process has none, on the
// offscreen platform unless QT_QPA_PLATFORM asks for another: pictures need no display, and the
// platform's screen resolution must not change the fonts.
class ChartApplication {
public:
    ChartApplication();
    ~ChartApplication();
    ChartApplication(const ChartApplication&) = delete;
    ChartApplication& operator=(const ChartApplication&) = delete;

private:
    std::unique_ptr<QApplication> own_;
};

}  // namespace landingplot
