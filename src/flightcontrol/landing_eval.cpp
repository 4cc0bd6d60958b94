#include "flightcontrol/landing_eval.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "commands/interpreter.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"

namespace {

// A runway qualifies as the one landed on when its threshold is this near the touchdown and its
// heading this close to the aircraft's.
constexpr double aligned_search_radius_m = 3000.0;
constexpr double aligned_max_heading_diff_deg = 30.0;

// The manoeuvre's runway is trusted only while the touchdown is plausibly on it: a runway chosen
// for an earlier flight somewhere else is not evaluated against.
constexpr double manoeuvre_runway_radius_m = 10000.0;

// Below this sink the gear has already stopped the descent in the touchdown cycle.
constexpr double gear_stopped_sink_mps = 0.1;

// North and east offsets (m) of position 2 from position 1, equirectangular around position 1.
void north_east_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg,
                  double& north_m, double& east_m)
{
    double dlon = lon2_deg - lon1_deg;
    if (dlon > 180.0) dlon -= 360.0;
    if (dlon < -180.0) dlon += 360.0;
    north_m = (lat2_deg - lat1_deg) * RAD * RADIUS_EARTH;
    east_m = dlon * RAD * RADIUS_EARTH * std::cos(lat1_deg * RAD);
}

void fill_runway(const NAVAID_INDEX& r, LandingRunway& out)
{
    std::snprintf(out.name, sizeof out.name, "%.39s", r.ident);
    out.lat_deg = r.lat;
    out.lon_deg = r.lon;
    out.heading_true_deg = r.heading;  // the runway file holds true headings
    out.length_m = r.length;           // and lengths in metres
}

}  // namespace

void runway_offsets(const LandingRunway& runway, double lat_deg, double lon_deg, double& along_m,
                    double& right_m)
{
    double north = 0.0, east = 0.0;
    north_east_m(runway.lat_deg, runway.lon_deg, lat_deg, lon_deg, north, east);
    const double h = runway.heading_true_deg * RAD;
    along_m = north * std::cos(h) + east * std::sin(h);
    right_m = -north * std::sin(h) + east * std::cos(h);
}

double landing_distance_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg)
{
    double north = 0.0, east = 0.0;
    north_east_m(lat1_deg, lon1_deg, lat2_deg, lon2_deg, north, east);
    return std::hypot(north, east);
}

double ground_track_deg(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg,
                        double min_move_m)
{
    double north = 0.0, east = 0.0;
    north_east_m(lat1_deg, lon1_deg, lat2_deg, lon2_deg, north, east);
    if (std::hypot(north, east) < min_move_m) return -1.0;
    double track = std::atan2(east, north) * DEG;
    if (track < 0.0) track += 360.0;
    if (track >= 360.0) track -= 360.0;
    return track;
}

LandingResult evaluate_landing(const LandingRunway& runway, const LandingSample& sample)
{
    LandingResult r{};
    runway_offsets(runway, sample.lat_deg, sample.lon_deg, r.past_threshold_m, r.right_of_centre_m);
    r.sink_fps = sample.sink_mps / FEET;
    r.ias_kt = sample.ias_kt;
    r.crab_deg = headingdiff(sample.heading_true_deg, sample.track_true_deg);
    return r;
}

std::string landing_line(const LandingRunway& runway, const LandingResult& result)
{
    char text[256];
    const double along = result.past_threshold_m;
    const double right = result.right_of_centre_m;
    // Rounded before the sign is chosen, so -0.04 m reads "0.0 m right", never "-0.0".
    const double along_shown = std::round(std::fabs(along));
    const double right_shown = std::round(std::fabs(right) * 10.0) / 10.0;
    const bool before = along < 0.0 && along_shown > 0.0;
    const bool left = right < 0.0 && right_shown > 0.0;
    double crab = std::round(result.crab_deg);
    if (crab == 0.0) crab = 0.0;  // no "-0"
    std::snprintf(text, sizeof text,
                  "Landing: %s, %.0f m %s threshold, %.1f m %s, sink %.1f ft/s, %.0f kt, crab %.0f",
                  runway.name, along_shown, before ? "before" : "past", right_shown,
                  left ? "left" : "right", result.sink_fps, result.ias_kt, crab);
    return text;
}

std::string landing_point_line(double point_lat_deg, double point_lon_deg, double distance_m,
                               double sink_fps, double ias_kt)
{
    char text[256];
    std::snprintf(text, sizeof text, "Landing: %.1f m from %.5f,%.5f, sink %.1f ft/s, %.0f kt",
                  distance_m, point_lat_deg, point_lon_deg, sink_fps, ias_kt);
    return text;
}

bool nearest_aligned_runway(double lat_deg, double lon_deg, double heading_true_deg,
                            LandingRunway& out)
{
    if (!rw) return false;
    int best = -1;
    double best_m = aligned_search_radius_m;
    for (int i = 0; i < rwindexmax; ++i) {
        const NAVAID_INDEX& r = rw[i];
        if (std::fabs(headingdiff(heading_true_deg, r.heading)) > aligned_max_heading_diff_deg)
            continue;
        const double d = landing_distance_m(r.lat, r.lon, lat_deg, lon_deg);
        if (d <= best_m) {
            best_m = d;
            best = i;
        }
    }
    if (best < 0) return false;
    fill_runway(rw[best], out);
    return true;
}

bool runway_by_ident(const char* ident, LandingRunway& out)
{
    if (!rw || !ident || !*ident) return false;
    for (int i = 0; i < rwindexmax; ++i) {
        if (strcasecmp(rw[i].ident, ident) == 0) {
            fill_runway(rw[i], out);
            return true;
        }
    }
    return false;
}

bool runway_by_name(const char* airport, const char* runway, LandingRunway& out)
{
    if (!airport || !runway) return false;
    char ident[64];
    std::snprintf(ident, sizeof ident, "%s %s", airport, runway);
    return runway_by_ident(ident, out);
}

void display_landing_evaluation()
{
    if (!app) return;
    const Autopilot& a = *app;
    const double lat = a.latitude * DEG;
    const double lon = a.longitude * DEG;
    const double heading_true = use_trueheadings ? a.heading : addheadings(a.heading, a.magvar);

    // The track over the last second (the record keeps the position of one second earlier); a
    // standing aircraft has none and counts as uncrabbed.
    double track = ground_track_deg(a.llatitude * DEG, a.llongitude * DEG, lat, lon);
    if (track < 0.0) track = heading_true;

    // The touchdown cycle's reading is the first one on the ground. When the gear has already
    // stopped the descent in it, the cycle before (the last airborne one) tells the sink it landed
    // with: climbchange is this cycle's climb rate minus the previous one.
    double sink = -a.climbrate;
    const double previous_sink = -(a.climbrate - a.climbchange);
    const bool from_previous = sink < gear_stopped_sink_mps && previous_sink > sink;
    if (from_previous) sink = previous_sink;

    LandingSample s{lat, lon, sink, a.ias / KNOTS, heading_true, track};

    LandingRunway runway{};
    bool found = false;
    if (a.bestrunwayfound) {
        // The record's own runway when it is in the loaded data; else the manoeuvre's threshold.
        found = runway_by_ident(a.bestrunway, runway);
        if (!found && (a.finallat != 0.0 || a.finallon != 0.0)) {
            std::snprintf(runway.name, sizeof runway.name, "%.39s", a.bestrunway);
            runway.lat_deg = a.finallat;
            runway.lon_deg = a.finallon;
            runway.heading_true_deg = a.bestrunwayheading;
            runway.length_m = a.bestrunwaylength;
            found = true;
        }
        if (found && landing_distance_m(runway.lat_deg, runway.lon_deg, lat, lon) >
                         manoeuvre_runway_radius_m)
            found = false;
    }
    if (!found) found = nearest_aligned_runway(lat, lon, heading_true, runway);
    const std::string line = found ? landing_line(runway, evaluate_landing(runway, s))
                                   : std::string("Landing: no runway within 3 km.");
    reply(0, "%s", line.c_str());
    add_dbgfile(line.c_str());
    if (from_previous) add_dbgfile("Landing: sink of the last airborne cycle (the gear had stopped it)");
}
