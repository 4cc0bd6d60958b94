/*
 * Command-line landing evaluator: it checks every argument and the plot path first, so mistakes
 * are reported before any output. It then picks the target: a point given by --point, or else
 * runways read from the navigation data, by name or left unnamed. It reads the telemetry CSV into
 * rows, prints the evaluation's report lines and, with --plot, draws one PNG per landing. Exit
 * status is 0 once evaluated and 2 on any bad input or unwritable picture.
 */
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

#include <unistd.h>

#include "flightcontrol/landing_eval.h"
#include "flightcontrol/landing_report.h"
#include "flightcontrol/units.h"
#include "landingplot/landing_plot.h"
#include "navdata/navaids.h"

namespace fs = std::filesystem;

namespace landingeval {

namespace {

// Printed to out for --help, and to err after an unknown option, a missing value or a wrong count
// of files.
const char* const usage =
    "Usage: skyvane-landingeval TELEMETRY.csv [--airport ICAO --runway RWY] [--point LAT,LON]\n"
    "                           [--navdata DIR] [--plot FILE.png [--plot-size WxH]]\n"
    "  --airport, --runway  evaluate against this runway (else the nearest aligned one within 3 km)\n"
    "  --point LAT,LON      evaluate against a point (decimal degrees), e.g. a helicopter pad\n"
    "  --navdata DIR        directory holding AIRAC/rwy.txt (default: ./AIRAC, else the shipped data)\n"
    "  --plot FILE.png      also draw each landing: the vertical profile against the\n"
    "                       3-degree glide path, the final and flare, the offset from the centre\n"
    "                       line from 10 nm out to the stop and the runway from above (touchdown,\n"
    "                       stop, touchdown zone 150-600 m), the text report's lines as caption\n"
    "                       (a landing with no runway near gets its caption only).\n"
    "                       One picture per landing: FILE.png for the first, FILE-2.png for the\n"
    "                       second and so on. Needs no display.\n"
    "  --plot-size WxH      the pictures' size in pixels (default 1600x1000, at least 1000x700)\n"
    "Exit status: 0 evaluated, 2 bad input (also: a picture that cannot be written).\n";

std::string trim(const std::string& s)
{
    // Only spaces, tabs and carriage returns are stripped: "  ias \r" gives "ias", and an
    // all-blank string gives "".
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
    // getline yields no field after a trailing comma, so one is added: "a,b," gives three fields,
    // the last one empty. An empty line gives no fields.
    if (!line.empty() && line.back() == ',') out.emplace_back();
    return out;
}

bool parse_number(const std::string& text, double& value)
{
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    // The whole text must be the number: "12abc" fails on end, an overflow fails on errno, and
    // "nan" or "inf" fails on isfinite. value is written even when false is returned.
    return end && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Where the navigation data's home is: a directory holding "AIRAC", or the "AIRAC" folder itself.
bool navdata_home(const std::string& dir, std::string& home)
{
    const fs::path p(dir);
    if (fs::exists(p / "AIRAC" / "rwy.txt")) {
        home = p.string();
        return true;
    }
    // For the AIRAC folder itself the home is its parent: "/data/AIRAC" gives "/data", and a bare
    // "AIRAC" gives ".".
    if (fs::exists(p / "rwy.txt") && p.filename() == "AIRAC") {
        home = p.parent_path().empty() ? "." : p.parent_path().string();
        return true;
    }
    return false;
}

bool parse_size(const std::string& text, int& width, int& height)
{
    // Only a lowercase 'x' separates the two numbers: "1600x1000" gives 1600 by 1000.
    const auto x = text.find('x');
    double w = 0, h = 0;
    if (x == std::string::npos || !parse_number(text.substr(0, x), w) ||
        !parse_number(text.substr(x + 1), h))
        return false;
    // Fractions such as "1000.5x700" are rejected, and so are sizes below the plot's minimum or
    // above 8000.
    if (w < landingplot::min_width || h < landingplot::min_height || w > 8000 || h > 8000 ||
        w != std::floor(w) || h != std::floor(h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

// The picture of the n-th landing (from 1): the path asked for, then "-2", "-3"... before its
// extension.
std::string picture_path(const std::string& base, std::size_t n)
{
    // Example: base "out/land.png" with n 3 gives "out/land-3.png", and a base without an
    // extension, "land", gives "land-3".
    if (n == 1) return base;
    const fs::path p(base);
    fs::path numbered = p.parent_path() / (p.stem().string() + "-" + std::to_string(n));
    numbered += p.extension();
    return numbered.string();
}

// Whether a picture can be written at `path` (checked before the evaluation, so that a mistyped
// directory is reported before any output).
bool picture_writable(const std::string& path, std::string& reason)
{
    const fs::path p(path);
    std::error_code ec;
    // A path ending in a separator ("out/") or naming an existing directory has no file to write.
    if (p.filename().empty() || fs::is_directory(p, ec)) {
        reason = "is no file name";
        return false;
    }
    const fs::path dir = p.parent_path().empty() ? fs::path(".") : p.parent_path();
    if (!fs::is_directory(dir, ec)) {
        reason = "its directory " + dir.string() + " does not exist";
        return false;
    }
    // The directory must accept new files, and a file already there must itself be writable, since
    // it will be overwritten.
    if (::access(dir.c_str(), W_OK) != 0 || (fs::exists(p, ec) && ::access(p.c_str(), W_OK) != 0)) {
        reason = "is not writable";
        return false;
    }
    return true;
}

bool parse_point(const std::string& text, double& lat, double& lon)
{
    // The split is at the first comma, so "1,2,3" fails: "2,3" is no number.
    const auto comma = text.find(',');
    if (comma == std::string::npos) return false;
    return parse_number(trim(text.substr(0, comma)), lat) &&
           parse_number(trim(text.substr(comma + 1)), lon) && std::fabs(lat) <= 90.0 &&
           std::fabs(lon) <= 180.0;
}

}  // namespace

bool read_telemetry(const std::string& path, std::vector<Row>& rows, std::string& error)
{
    // rows is emptied first; on failure it keeps the rows read before the bad line.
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
    // emplace keeps the first column of a duplicated name.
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
        // A column missing from the header gives 0 and succeeds only when it is optional. A
        // present column fails when this row is too short for it or holds no number there.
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
        // The && chain stops at the first bad column, so the error names that one; cdi and gsi are
        // optional.
        bool ok = get("simtime", r.simtime_s, true) && get("latitude", r.lat_rad, true) &&
                  get("longitude", r.lon_rad, true) && get("onground", onground, true) &&
                  get("climbrate", r.climbrate_mps, true) && get("ias", r.ias_mps, true) &&
                  get("altitudeagl", r.altitudeagl_m, true) && get("cdi", r.cdi, false) &&
                  get("gsi", r.gsi, false);
        if (ok && has_true) {
            ok = get("trueheading", r.trueheading_deg, true);
        } else if (ok) {
            ok = get("heading", heading, true) && get("magvar", magvar, true);
            // Without trueheading, the true heading is taken from addheadings of the displayed
            // heading and magvar.
            r.trueheading_deg = addheadings(heading, magvar);
        }
        // Degrees caught here: a latitude of 33.9 is far beyond PI/2 radians.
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
        // Any nonzero onground value counts as on the ground.
        r.onground = onground != 0.0;
        rows.push_back(r);
    }
    return true;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    std::string file, airport, runway_name, point_text, navdata, plot, plot_size;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const auto value = [&](std::string& v) {
            // value consumes the next argument by advancing i, so an option's value is never taken
            // for the file name.
            if (i + 1 >= args.size()) return false;
            v = args[++i];
            return true;
        };
        bool ok = true;
        if (a == "--airport") ok = value(airport);
        else if (a == "--runway") ok = value(runway_name);
        else if (a == "--point") ok = value(point_text);
        else if (a == "--navdata") ok = value(navdata);
        else if (a == "--plot") ok = value(plot) && !plot.empty() && plot[0] != '-';
        else if (a == "--plot-size") ok = value(plot_size);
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
    // Either both are given or neither.
    if (airport.empty() != runway_name.empty()) {
        err << "skyvane-landingeval: --airport and --runway go together\n";
        return 2;
    }

    int plot_width = landingplot::default_width, plot_height = landingplot::default_height;
    if (!plot_size.empty() && !parse_size(plot_size, plot_width, plot_height)) {
        err << "skyvane-landingeval: --plot-size wants WIDTHxHEIGHT in pixels, 1000x700 to 8000x8000, not '"
            << plot_size << "'\n";
        return 2;
    }
    // The picture path is checked before navdata or telemetry are read.
    if (!plot.empty()) {
        std::string reason;
        if (!picture_writable(plot, reason)) {
            err << "skyvane-landingeval: --plot " << plot << ": " << reason << '\n';
            return 2;
        }
    }

    ReportTarget target;
    // --point wins: navigation data is not read, and --airport and --runway are then ignored.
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
        // Without --airport, target.named stays false.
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

    const TelemetryReport report = evaluate_telemetry(rows, target);
    for (const std::string& line : report.lines) out << line << '\n';
    // Report lines alone would say nothing when nothing happened, so the row count is added.
    if (report.landings.empty() && report.takeoffs == 0)
        out << "No take-off or touchdown in " << file << " (" << rows.size() << " rows).\n";
    if (!plot.empty()) {
        // The chart application is created before the first picture and lives until the loop ends.
        const landingplot::ChartApplication app;
        // Counting from 1 gives the first landing the plain path. A failed write stops with status
        // 2, after the earlier pictures were already written and listed.
        for (std::size_t n = 1; n <= report.landings.size(); ++n) {
            const std::string path = picture_path(plot, n);
            const QImage image =
                landingplot::render_landing(report.landings[n - 1], plot_width, plot_height);
            if (!landingplot::write_png(image, path, error)) {
                err << "skyvane-landingeval: " << error << '\n';
                return 2;
            }
            out << "Landing report picture: " << path << '\n';
        }
        // With --plot but no landing, this line says so instead of staying silent.
        if (report.landings.empty()) out << "Landing report picture: none, no landing in " << file << '\n';
    }
    return 0;
}

}  // namespace landingeval
