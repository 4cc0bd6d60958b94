#include "landingeval_tool/landingeval.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <ostream>
#include <sstream>

#include "flightcontrol/landing_eval.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"

namespace fs = std::filesystem;

namespace landingeval {

namespace {

const char* const usage =
    "Usage: skyvane-landingeval TELEMETRY.csv [--airport ICAO --runway RWY] [--point LAT,LON]\n"
    "                           [--navdata DIR]\n"
    "  --airport, --runway  evaluate against this runway (else the nearest aligned one within 3 km)\n"
    "  --point LAT,LON      evaluate against a point (decimal degrees), e.g. a helicopter pad\n"
    "  --navdata DIR        directory holding AIRAC/rwy.txt (default: ./AIRAC, else the shipped data)\n"
    "Exit status: 0 evaluated, 2 bad input.\n";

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

std::string trim(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

std::vector<std::string> split_commas(const std::string& line)
{
    std::vector<std::string> out;
    std::string field;
    std::istringstream in(line);
    while (std::getline(in, field, ',')) out.push_back(trim(field));
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

bool parse_number(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

double deg(double rad) { return rad * DEG; }

// Where the navigation data's home is: a directory holding "AIRAC", or the "AIRAC" folder itself.
bool navdata_home(const std::string& dir, std::string& home)
{
    const fs::path p(dir);
    if (fs::exists(p / "AIRAC" / "rwy.txt")) {
        home = p.string();
        return true;
    }
    if (fs::exists(p / "rwy.txt") && p.filename() == "AIRAC") {
        home = p.parent_path().empty() ? "." : p.parent_path().string();
        return true;
    }
    return false;
}

struct Target {
    bool point = false;
    double point_lat = 0, point_lon = 0;
    bool named = false;  // a runway given on the command line
    LandingRunway runway{};
};

// The runway for an event at a position with a heading: the named one when the event is near it
// (a flight from one airport to another takes off far from the runway it lands on), else the
// nearest aligned one.
bool runway_for(const Target& t, double lat, double lon, double heading, LandingRunway& out)
{
    if (t.named && landing_distance_m(t.runway.lat_deg, t.runway.lon_deg, lat, lon) <=
                       t.runway.length_m + named_runway_margin_m) {
        out = t.runway;
        return true;
    }
    return nearest_aligned_runway(lat, lon, heading, out);
}

// Index of the last row at least `span_s` before row i (row 0 when there is none).
std::size_t row_before(const std::vector<Row>& rows, std::size_t i, double span_s)
{
    std::size_t j = i;
    while (j > 0 && rows[i].simtime_s - rows[j].simtime_s < span_s) --j;
    return j;
}

// Whether the wheels touching the ground in row k (the previous row off them) only brush it: they
// were on it at most `brush_max_gap_s` before.
bool is_brush(const std::vector<Row>& rows, std::size_t k)
{
    for (std::size_t j = k; j-- > 0 && rows[k].simtime_s - rows[j].simtime_s <= brush_max_gap_s;)
        if (rows[j].onground) return true;
    return false;
}

// Whether the wheels leaving the ground in row `first_airborne` (the previous row on them) is a
// take-off: the ground run since row `ground_from` lasted long enough and the aircraft then stays up.
bool is_takeoff(const std::vector<Row>& rows, std::size_t ground_from, std::size_t first_airborne)
{
    const std::size_t liftoff = first_airborne - 1;
    if (rows[liftoff].simtime_s - rows[ground_from].simtime_s < takeoff_min_roll_s) return false;
    if (rows.back().simtime_s - rows[first_airborne].simtime_s < takeoff_min_airborne_s) return false;
    for (std::size_t k = first_airborne;
         k < rows.size() && rows[k].simtime_s - rows[first_airborne].simtime_s < takeoff_min_airborne_s; ++k)
        if (rows[k].onground) return false;
    return true;
}

void report_touchdown(const std::vector<Row>& rows, std::size_t i, std::size_t approach_from,
                      const Target& target, std::ostream& out)
{
    const Row& r = rows[i];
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
        out << landing_point_line(target.point_lat, target.point_lon, d, sink / FEET, r.ias_mps / KNOTS)
            << '\n';
    } else {
        LandingRunway runway{};
        if (runway_for(target, lat, lon, r.trueheading_deg, runway)) {
            const LandingSample s{lat, lon, sink, r.ias_mps / KNOTS, r.trueheading_deg, track};
            out << landing_line(runway, evaluate_landing(runway, s)) << '\n';
        } else {
            std::snprintf(text, sizeof text,
                          "Landing: no runway within 3 km (%.5f,%.5f), sink %.1f ft/s, %.0f kt", lat,
                          lon, sink / FEET, r.ias_mps / KNOTS);
            out << text << '\n';
        }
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
    std::snprintf(text, sizeof text,
                  "  at %.1f s (line %d); bounce %.1f m above the touchdown height, %s within %.0f s",
                  r.simtime_s, r.line, bounce_m,
                  airborne_again ? "airborne again" : "not airborne again", bounce_window_s);
    out << text << '\n';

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
    out << text << '\n';
}

void report_takeoff(const std::vector<Row>& rows, std::size_t roll_from, std::size_t liftoff,
                    const Target& target, std::ostream& out)
{
    const Row& l = rows[liftoff];
    const double lat = deg(l.lat_rad), lon = deg(l.lon_rad);
    char text[256];
    if (target.point) {
        std::snprintf(text, sizeof text, "Take-off: lift-off %.1f m from %.5f,%.5f at %.1f s",
                      landing_distance_m(target.point_lat, target.point_lon, lat, lon),
                      target.point_lat, target.point_lon, l.simtime_s);
        out << text << '\n';
        return;
    }
    const Row& s = rows[roll_from];
    LandingRunway runway{};
    if (!runway_for(target, deg(s.lat_rad), deg(s.lon_rad), s.trueheading_deg, runway)) {
        std::snprintf(text, sizeof text, "Take-off: no runway within 3 km of the roll's start, at %.1f s",
                      l.simtime_s);
        out << text << '\n';
        return;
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
    out << text << '\n';
}

bool parse_point(const std::string& text, double& lat, double& lon)
{
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    return parse_number(trim(text.substr(0, comma)), lat) &&
           parse_number(trim(text.substr(comma + 1)), lon) && std::fabs(lat) <= 90.0 &&
           std::fabs(lon) <= 180.0;
}

}  // namespace

bool read_telemetry(const std::string& path, std::vector<Row>& rows, std::string& error)
{
    rows.clear();
    std::ifstream in(path);
    if (!in) {
        error = path + ": cannot open";
        return false;
    }
    std::string line;
    if (!std::getline(in, line)) {
        error = path + ":1: empty file, no header";
        return false;
    }
    const std::vector<std::string> header = split_commas(line);
    std::map<std::string, std::size_t> col;
    for (std::size_t i = 0; i < header.size(); ++i) col.emplace(header[i], i);
    for (const char* needed : {"simtime", "latitude", "longitude", "onground", "climbrate", "ias",
                               "altitudeagl"}) {
        if (!col.count(needed)) {
            error = path + ":1: no column '" + needed + "'";
            return false;
        }
    }
    // The true heading; older files have only the displayed heading, which is magnetic unless
    // true headings were on, so heading + magvar is right only for those.
    const bool has_true = col.count("trueheading") != 0;
    if (!has_true && !(col.count("heading") && col.count("magvar"))) {
        error = path + ":1: no column 'trueheading' (nor 'heading' and 'magvar')";
        return false;
    }
    int number = 1;
    while (std::getline(in, line)) {
        ++number;
        if (trim(line).empty()) continue;
        const std::vector<std::string> f = split_commas(line);
        const auto get = [&](const char* name, double& v, bool required) {
            const auto it = col.find(name);
            if (it == col.end()) {
                v = 0.0;
                return !required;
            }
            if (it->second >= f.size() || !parse_number(f[it->second], v)) {
                error = path + ":" + std::to_string(number) + ": column '" + name +
                        "' holds no number";
                return false;
            }
            return true;
        };
        Row r{};
        r.line = number;
        double onground = 0, heading = 0, magvar = 0;
        bool ok = get("simtime", r.simtime_s, true) && get("latitude", r.lat_rad, true) &&
                  get("longitude", r.lon_rad, true) && get("onground", onground, true) &&
                  get("climbrate", r.climbrate_mps, true) && get("ias", r.ias_mps, true) &&
                  get("altitudeagl", r.altitudeagl_m, true) && get("cdi", r.cdi, false) &&
                  get("gsi", r.gsi, false);
        if (ok && has_true) {
            ok = get("trueheading", r.trueheading_deg, true);
        } else if (ok) {
            ok = get("heading", heading, true) && get("magvar", magvar, true);
            r.trueheading_deg = addheadings(heading, magvar);
        }
        if (ok && (std::fabs(r.lat_rad) > PI / 2 || std::fabs(r.lon_rad) > 2 * PI)) {
            error = path + ":" + std::to_string(number) + ": position out of range (radians expected)";
            ok = false;
        }
        if (!ok) {
            // A run cut off while writing leaves a last line without its line end: the rows
            // before it are whole and still worth evaluating.
            if (in.eof()) {
                error.clear();
                break;
            }
            return false;
        }
        r.onground = onground != 0.0;
        rows.push_back(r);
    }
    return true;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string file, airport, runway_name, point_text, navdata;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& v) {
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--airport") ok = value(airport);
        else if (a == "--runway") ok = value(runway_name);
        else if (a == "--point") ok = value(point_text);
        else if (a == "--navdata") ok = value(navdata);
        else if (a == "--help" || a == "-h") {
            out << usage;
            return 0;
        } else if (!a.empty() && a[0] == '-') {
            err << "skyvane-landingeval: unknown option " << a << '\n' << usage;
            return 2;
        } else if (file.empty()) file = a;
        else {
            err << "skyvane-landingeval: one telemetry file only (" << a << ")\n" << usage;
            return 2;
        }
        if (!ok) {
            err << "skyvane-landingeval: " << a << " needs a value\n" << usage;
            return 2;
        }
    }
    if (file.empty()) {
        err << "skyvane-landingeval: no telemetry file\n" << usage;
        return 2;
    }
    if (airport.empty() != runway_name.empty()) {
        err << "skyvane-landingeval: --airport and --runway go together\n";
        return 2;
    }

    Target target;
    if (!point_text.empty()) {
        if (!parse_point(point_text, target.point_lat, target.point_lon)) {
            err << "skyvane-landingeval: --point wants LAT,LON in decimal degrees, not '" << point_text
                << "'\n";
            return 2;
        }
        target.point = true;
    } else {
        std::string home;
        if (!navdata.empty()) {
            if (!navdata_home(navdata, home)) {
                err << "skyvane-landingeval: no AIRAC/rwy.txt in " << navdata << '\n';
                return 2;
            }
        } else if (!navdata_home(".", home)) {
#ifdef SKYVANE_DATA_DIR
            home = SKYVANE_DATA_DIR;
#endif
        }
        readAIRACTXTNavaids(home);
        if (rwindexmax == 0) {
            err << "skyvane-landingeval: no runways in " << home << "/AIRAC/rwy.txt\n";
            return 2;
        }
        if (!airport.empty()) {
            if (!runway_by_name(airport.c_str(), runway_name.c_str(), target.runway)) {
                err << "skyvane-landingeval: runway " << airport << ' ' << runway_name
                    << " is not in " << home << "/AIRAC/rwy.txt\n";
                return 2;
            }
            target.named = true;
        }
    }

    std::vector<Row> rows;
    std::string error;
    if (!read_telemetry(file, rows, error)) {
        err << "skyvane-landingeval: " << error << '\n';
        return 2;
    }

    int touchdowns = 0, takeoffs = 0;
    double last_touchdown = -1e300;
    std::size_t approach_from = 0;  // rows since the previous ground contact
    std::size_t ground_from = 0;    // first row of the present ground run
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const bool was = rows[i - 1].onground, is = rows[i].onground;
        if (is && !was) {
            if (is_brush(rows, i)) continue;
            ground_from = i;
            if (rows[i].simtime_s - last_touchdown > bounce_window_s) {
                report_touchdown(rows, i, approach_from, target, out);
                ++touchdowns;
                last_touchdown = rows[i].simtime_s;
            }
        } else if (!is && was) {
            const std::size_t liftoff = i - 1;  // the last row on the wheels
            approach_from = i;
            std::size_t roll_from = ground_from;
            while (roll_from < liftoff && rows[roll_from].ias_mps < roll_min_speed_mps &&
                   !target.point)
                ++roll_from;
            if (is_takeoff(rows, ground_from, i)) {
                report_takeoff(rows, roll_from, liftoff, target, out);
                ++takeoffs;
            }
        }
    }
    if (touchdowns == 0 && takeoffs == 0)
        out << "No take-off or touchdown in " << file << " (" << rows.size() << " rows).\n";
    return 0;
}

}  // namespace landingeval
