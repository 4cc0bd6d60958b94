#include "flightcontrol/landing_report.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "flightcontrol/units.h"

namespace {

// A touchdown within this time of the previous one is a bounce of it (the control cycle's rule).
constexpr double bounce_window_s = 20.0;
// A lift-off counts as a take-off when the ground run before it lasted this long and the aircraft
// then stays airborne this long; shorter hops are bounces.
constexpr double takeoff_min_roll_s = 3.0;
constexpr double takeoff_min_airborne_s = 10.0;
// Wheels that leave the runway and touch it again within this time brush it: the ground run goes
// on (a lift-off that touches once more for a moment is still the run's take-off, and the brush is
// neither a touchdown nor the start of a new run).
constexpr double brush_max_gap_s = 1.0;
// The roll proper starts when the aircraft moves: slower rows (holding on the runway) are left out.
constexpr double roll_min_speed_mps = 5.0;
// A named runway is used for events within its length plus this of its threshold.
constexpr double named_runway_margin_m = 3000.0;
// The track is taken over the last second before the touchdown.
constexpr double track_span_s = 1.0;
// The approach band whose needle deviations are reported (ft above ground).
constexpr double band_top_ft = 1000.0, band_bottom_ft = 200.0;
// Below this sink the gear has already stopped the descent in the touchdown row.
constexpr double gear_stopped_sink_mps = 0.1;
// The final approach: the aircraft's heading within this of the runway's (a base turn ends it).
constexpr double final_max_heading_diff_deg = 45.0;
// Position noise allowed when walking back along the final, metres.
constexpr double final_backtrack_m = 1.0;
// The ground speed of the run is taken over this span (positions are noisy over one cycle).
constexpr double run_speed_span_s = 1.0;

double deg(double rad) { return rad * DEG; }

// The runway for an event at a position with a heading: the named one when the event is near it
// (a flight from one airport to another takes off far from the runway it lands on), else the
// nearest aligned one.
bool runway_for(const ReportTarget& t, double lat, double lon, double heading, LandingRunway& out)
{
    if (t.named && landing_distance_m(t.runway.lat_deg, t.runway.lon_deg, lat, lon) <=
                       t.runway.length_m + named_runway_margin_m) {
        out = t.runway;
        return true;
    }
    return nearest_aligned_runway(lat, lon, heading, out);
}

// Index of the last row at least `span_s` before row i (row 0 when there is none).
std::size_t row_before(const std::vector<TelemetryRow>& rows, std::size_t i, double span_s)
{
    std::size_t j = i;
    while (j > 0 && rows[i].simtime_s - rows[j].simtime_s < span_s) --j;
    return j;
}

// Whether the wheels touching the ground in row k (the previous row off them) only brush it: they
// were on it at most `brush_max_gap_s` before.
bool is_brush(const std::vector<TelemetryRow>& rows, std::size_t k)
{
    for (std::size_t j = k; j-- > 0 && rows[k].simtime_s - rows[j].simtime_s <= brush_max_gap_s;)
        if (rows[j].onground) return true;
    return false;
}

// Whether the wheels leaving the ground in row `first_airborne` (the previous row on them) is a
// take-off: the ground run since row `ground_from` lasted long enough and the aircraft then stays up.
bool is_takeoff(const std::vector<TelemetryRow>& rows, std::size_t ground_from, std::size_t first_airborne)
{
    const std::size_t liftoff = first_airborne - 1;
    if (rows[liftoff].simtime_s - rows[ground_from].simtime_s < takeoff_min_roll_s) return false;
    if (rows.back().simtime_s - rows[first_airborne].simtime_s < takeoff_min_airborne_s) return false;
    for (std::size_t k = first_airborne;
         k < rows.size() && rows[k].simtime_s - rows[first_airborne].simtime_s < takeoff_min_airborne_s; ++k)
        if (rows[k].onground) return false;
    return true;
}

double heading_diff_deg(double a, double b)
{
    double d = std::fmod(std::fabs(a - b), 360.0);
    return d > 180.0 ? 360.0 - d : d;
}

RunwayPathPoint path_point(const LandingRunway& runway, const TelemetryRow& r)
{
    RunwayPathPoint p{0, 0, r.altitudeagl_m, r.onground};
    runway_offsets(runway, deg(r.lat_rad), deg(r.lon_rad), p.along_m, p.right_m);
    return p;
}

// The path around the touchdown in row i: the final approach back to the first row that is not
// heading for the runway (or is too far out, or before `approach_from`), then the ground run up to
// the stop, the take-off's lift-off or the last row.
void fill_path(const std::vector<TelemetryRow>& rows, std::size_t i, std::size_t approach_from,
               TouchdownReport& td)
{
    std::size_t first = i;
    double later_along_m = path_point(td.runway, rows[i]).along_m;
    while (first > approach_from) {
        const TelemetryRow& r = rows[first - 1];
        const RunwayPathPoint p = path_point(td.runway, r);
        // Earlier rows lie further out on a final; one beyond the later row (the aircraft then moved
        // away from the threshold, or the recording jumps) is no longer part of it.
        if (p.along_m < -final_approach_max_m || p.along_m > later_along_m + final_backtrack_m ||
            heading_diff_deg(r.trueheading_deg, td.runway.heading_true_deg) > final_max_heading_diff_deg)
            break;
        later_along_m = p.along_m;
        --first;
    }
    std::size_t last = rows.size() - 1;
    td.run_end = RunEnd::FileEnd;
    std::size_t ground_from = i;
    for (std::size_t k = i + 1; k < rows.size(); ++k) {
        if (rows[k].onground && !rows[k - 1].onground && !is_brush(rows, k)) ground_from = k;
        if (!rows[k].onground && rows[k - 1].onground && is_takeoff(rows, ground_from, k)) {
            last = k - 1;
            td.run_end = RunEnd::LiftOff;
            break;
        }
        const std::size_t j = row_before(rows, k, run_speed_span_s);
        const double dt = rows[k].simtime_s - rows[j].simtime_s;
        if (rows[k].onground && dt >= run_speed_span_s &&
            landing_distance_m(deg(rows[j].lat_rad), deg(rows[j].lon_rad), deg(rows[k].lat_rad),
                               deg(rows[k].lon_rad)) / dt < run_stopped_mps) {
            last = k;
            td.run_end = RunEnd::Stopped;
            break;
        }
    }
    for (std::size_t k = first; k <= last; ++k) td.path.push_back(path_point(td.runway, rows[k]));
    const RunwayPathPoint stop = path_point(td.runway, rows[last]);
    td.stop_along_m = stop.along_m;
    td.stop_right_m = stop.right_m;
}

TouchdownReport touchdown_report(const std::vector<TelemetryRow>& rows, std::size_t i,
                                 std::size_t approach_from, const ReportTarget& target)
{
    TouchdownReport td;
    const TelemetryRow& r = rows[i];
    td.simtime_s = r.simtime_s;
    const double lat = deg(r.lat_rad), lon = deg(r.lon_rad);
    double sink = -r.climbrate_mps;
    if (sink < gear_stopped_sink_mps && i > 0 && -rows[i - 1].climbrate_mps > sink)
        sink = -rows[i - 1].climbrate_mps;
    const std::size_t j = row_before(rows, i, track_span_s);
    double track = ground_track_deg(deg(rows[j].lat_rad), deg(rows[j].lon_rad), lat, lon);
    if (track < 0.0) track = r.trueheading_deg;

    char text[256];
    if (target.point) {
        const double d = landing_distance_m(target.point_lat, target.point_lon, lat, lon);
        td.lines.push_back(
            landing_point_line(target.point_lat, target.point_lon, d, sink / FEET, r.ias_mps / KNOTS));
    } else if (runway_for(target, lat, lon, r.trueheading_deg, td.runway)) {
        const LandingSample s{lat, lon, sink, r.ias_mps / KNOTS, r.trueheading_deg, track};
        const LandingResult result = evaluate_landing(td.runway, s);
        td.lines.push_back(landing_line(td.runway, result));
        td.has_runway = true;
        td.touchdown_along_m = result.past_threshold_m;
        td.touchdown_right_m = result.right_of_centre_m;
        fill_path(rows, i, approach_from, td);
    } else {
        std::snprintf(text, sizeof text,
                      "Landing: no runway within 3 km (%.5f,%.5f), sink %.1f ft/s, %.0f kt", lat, lon,
                      sink / FEET, r.ias_mps / KNOTS);
        td.lines.push_back(text);
    }

    // Bounces: the height above the touchdown row's own (the sensor's height on its wheels) over
    // the following window, and whether the wheels left the ground in it. A take-off in the window
    // (a touch-and-go's) ends it: its climb is no bounce.
    double bounce_m = 0.0;
    bool airborne_again = false;
    std::size_t ground_from = i;
    for (std::size_t k = i + 1; k < rows.size() && rows[k].simtime_s - r.simtime_s <= bounce_window_s;
         ++k) {
        if (rows[k].onground && !rows[k - 1].onground && !is_brush(rows, k)) ground_from = k;
        if (!rows[k].onground && rows[k - 1].onground && is_takeoff(rows, ground_from, k)) break;
        bounce_m = std::max(bounce_m, rows[k].altitudeagl_m - r.altitudeagl_m);
        if (!rows[k].onground) airborne_again = true;
    }
    // Rows kept in memory have no file line to point to.
    char line_ref[32] = "";
    if (r.line > 0) std::snprintf(line_ref, sizeof line_ref, " (line %d)", r.line);
    std::snprintf(text, sizeof text,
                  "  at %.1f s%s; bounce %.1f m above the touchdown height, %s within %.0f s",
                  r.simtime_s, line_ref, bounce_m,
                  airborne_again ? "airborne again" : "not airborne again", bounce_window_s);
    td.lines.push_back(text);

    double cdi_max = 0.0, gsi_max = 0.0;
    int samples = 0;
    for (std::size_t k = approach_from; k < i; ++k) {
        const double h_ft = rows[k].altitudeagl_m / FEET;
        if (rows[k].onground || h_ft > band_top_ft || h_ft < band_bottom_ft) continue;
        cdi_max = std::max(cdi_max, std::fabs(rows[k].cdi));
        gsi_max = std::max(gsi_max, std::fabs(rows[k].gsi));
        ++samples;
    }
    if (samples > 0) {
        std::snprintf(text, sizeof text,
                      "  approach %.0f-%.0f ft: max |cdi| %.2f, max |gsi| %.2f (%d rows)", band_top_ft,
                      band_bottom_ft, cdi_max, gsi_max, samples);
    } else {
        std::snprintf(text, sizeof text, "  approach %.0f-%.0f ft: no rows", band_top_ft,
                      band_bottom_ft);
    }
    td.lines.push_back(text);
    return td;
}

std::string takeoff_line(const std::vector<TelemetryRow>& rows, std::size_t roll_from, std::size_t liftoff,
                         const ReportTarget& target)
{
    const TelemetryRow& l = rows[liftoff];
    const double lat = deg(l.lat_rad), lon = deg(l.lon_rad);
    char text[256];
    if (target.point) {
        std::snprintf(text, sizeof text, "Take-off: lift-off %.1f m from %.5f,%.5f at %.1f s",
                      landing_distance_m(target.point_lat, target.point_lon, lat, lon),
                      target.point_lat, target.point_lon, l.simtime_s);
        return text;
    }
    const TelemetryRow& s = rows[roll_from];
    LandingRunway runway{};
    if (!runway_for(target, deg(s.lat_rad), deg(s.lon_rad), s.trueheading_deg, runway)) {
        std::snprintf(text, sizeof text, "Take-off: no runway within 3 km of the roll's start, at %.1f s",
                      l.simtime_s);
        return text;
    }
    double max_off = 0.0;
    for (std::size_t k = roll_from; k <= liftoff; ++k) {
        double along = 0, right = 0;
        runway_offsets(runway, deg(rows[k].lat_rad), deg(rows[k].lon_rad), along, right);
        max_off = std::max(max_off, std::fabs(right));
    }
    double along = 0, right = 0;
    runway_offsets(runway, lat, lon, along, right);
    const double fraction = runway.length_m > 0.0 ? along / runway.length_m * 100.0 : 0.0;
    std::snprintf(text, sizeof text,
                  "Take-off: %s, roll max %.1f m off the centre line, lift-off %.0f m past threshold "
                  "(%.0f %% of %.0f m) at %.1f s",
                  runway.name, max_off, along, fraction, runway.length_m, l.simtime_s);
    return text;
}

}  // namespace

TelemetryReport evaluate_telemetry(const std::vector<TelemetryRow>& rows, const ReportTarget& target)
{
    TelemetryReport report;
    double last_touchdown = -1e300;
    std::size_t approach_from = 0;  // rows since the previous ground contact
    std::size_t ground_from = 0;    // first row of the present ground run
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const bool was = rows[i - 1].onground, is = rows[i].onground;
        if (is && !was) {
            if (is_brush(rows, i)) continue;
            ground_from = i;
            if (rows[i].simtime_s - last_touchdown > bounce_window_s) {
                TouchdownReport td = touchdown_report(rows, i, approach_from, target);
                report.lines.insert(report.lines.end(), td.lines.begin(), td.lines.end());
                report.landings.push_back(std::move(td));
                last_touchdown = rows[i].simtime_s;
            }
        } else if (!is && was) {
            const std::size_t liftoff = i - 1;  // the last row on the wheels
            approach_from = i;
            std::size_t roll_from = ground_from;
            while (roll_from < liftoff && rows[roll_from].ias_mps < roll_min_speed_mps && !target.point)
                ++roll_from;
            if (is_takeoff(rows, ground_from, i)) {
                report.lines.push_back(takeoff_line(rows, roll_from, liftoff, target));
                ++report.takeoffs;
            }
        }
    }
    return report;
}
