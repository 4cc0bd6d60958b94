#include "navdata/navaids.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>

#include "core/session_log.h"
#include "navdata/nav_text.h"

NAVAID_INDEX* vor = nullptr;
NAVAID_INDEX* ndb = nullptr;
NAVAID_INDEX* rw = nullptr;
AIRPORT_INDEX* icao = nullptr;
WAYPOINT_INDEX* wp = nullptr;
NAVAID_INDEX* fix = nullptr;

std::int32_t vorindexmax = 0;
std::int32_t ndbindexmax = 0;
std::int32_t rwindexmax = 0;
std::int32_t airportindexmax = 0;
std::int32_t waypointindexmax = 0;
std::int32_t fixindexmax = 0;

using navtext::column;
using navtext::copy_text;
using navtext::Line;
using navtext::number;
using navtext::to_end;

namespace {

// A line of the AIRAC files holds at most this many characters, its line end included.
constexpr std::size_t airac_piece = 255;

// Column layouts (0-based offset, width).
namespace station {  // vor.txt and ndb.txt; offsets 34 and 35 are not read
constexpr std::size_t ident = 0, ident_w = 4;
constexpr std::size_t lat = 4, lat_w = 11;
constexpr std::size_t lon = 15, lon_w = 11;
constexpr std::size_t freq = 26, freq_w = 8;
constexpr std::size_t name = 36;
}  // namespace station
namespace runway {  // rwy.txt; offset 40 is not read
constexpr std::size_t code = 0, code_w = 4;
constexpr std::size_t designator = 4, designator_w = 4;
constexpr std::size_t lat = 8, lat_w = 11;
constexpr std::size_t lon = 19, lon_w = 11;
constexpr std::size_t heading = 30, heading_w = 5;
constexpr std::size_t length = 35, length_w = 5;
constexpr std::size_t freq = 41, freq_w = 6;
constexpr std::size_t ils_min_length = 43;  // the ILS column exists only on longer lines
}  // namespace runway
namespace airport {  // apt.txt; offset 33 is not read (writers put ';' there)
constexpr std::size_t ident = 0, ident_w = 4;
constexpr std::size_t lat = 4, lat_w = 11;
constexpr std::size_t lon = 15, lon_w = 11;
constexpr std::size_t elev = 26, elev_w = 7;
constexpr std::size_t name = 34;
}  // namespace airport
namespace intersection {  // wpt.txt: the latitude window overlaps the longitude's first column
constexpr std::size_t ident = 0, ident_w = 5;
constexpr std::size_t lat = 5, lat_w = 11;
constexpr std::size_t lon = 15, lon_w = 11;
}  // namespace intersection

// Why a record was left out: the field, its text, and whether it was a number at all.
struct Fault {
    const char* field = "";
    navtext::Field text{"", 0};
    bool out_of_range = false;
};

// Reads a number that must lie in [lo, hi]; false with `fault` filled otherwise.
bool checked(navtext::Field f, double lo, double hi, const char* name, double& out, Fault& fault)
{
    double v = 0;
    if (!navtext::exact_number(f, v)) {
        fault = Fault{name, f, false};
        return false;
    }
    if (!(v >= lo && v <= hi)) {
        fault = Fault{name, f, true};
        return false;
    }
    out = v;
    return true;
}

bool checked_position(navtext::Field lat, navtext::Field lon, double& out_lat, double& out_lon, Fault& fault)
{
    return checked(lat, -navlimits::lat_max_deg, navlimits::lat_max_deg, "latitude", out_lat, fault) &&
           checked(lon, -navlimits::lon_max_deg, navlimits::lon_max_deg, "longitude", out_lon, fault);
}

// Each parser fills the record and returns true, or returns false with the first faulty field:
// the caller then leaves the record out.
bool parse_station(const Line& l, NAVAID_INDEX& r, double freq_min, double freq_max, Fault& fault)
{
    r = NAVAID_INDEX{};
    copy_text(r.ident, sizeof r.ident, column(l, station::ident, station::ident_w));
    copy_text(r.name, sizeof r.name, column(l, station::name, to_end));
    return checked_position(column(l, station::lat, station::lat_w), column(l, station::lon, station::lon_w), r.lat,
                            r.lon, fault) &&
           checked(column(l, station::freq, station::freq_w), freq_min, freq_max, "frequency", r.freq, fault);
}

bool parse_vor(const Line& l, NAVAID_INDEX& r, Fault& fault)
{
    return parse_station(l, r, navlimits::vhf_nav_min_mhz, navlimits::vhf_nav_max_mhz, fault);  // MHz
}

bool parse_ndb(const Line& l, NAVAID_INDEX& r, Fault& fault)
{
    return parse_station(l, r, navlimits::ndb_min_khz, navlimits::ndb_max_khz, fault);  // kHz
}

bool parse_runway(const Line& l, NAVAID_INDEX& r, Fault& fault)
{
    r = NAVAID_INDEX{};
    const navtext::Field code = column(l, runway::code, runway::code_w);
    const navtext::Field designator = column(l, runway::designator, runway::designator_w);
    // "EDDF 25L": both parts are at most 4 characters, so ident and name always hold them whole.
    char joined[runway::code_w + 1 + runway::designator_w + 1];
    std::memcpy(joined, code.p, code.n);
    joined[code.n] = ' ';
    std::memcpy(joined + code.n + 1, designator.p, designator.n);
    const navtext::Field both{joined, code.n + 1 + designator.n};
    copy_text(r.ident, sizeof r.ident, both);
    copy_text(r.name, sizeof r.name, both);
    if (!checked_position(column(l, runway::lat, runway::lat_w), column(l, runway::lon, runway::lon_w), r.lat, r.lon,
                          fault) ||
        !checked(column(l, runway::heading, runway::heading_w), 0.0, navlimits::heading_max_deg, "heading", r.heading,
                 fault) ||
        !checked(column(l, runway::length, runway::length_w), 0.0, navlimits::runway_max_m, "length", r.length, fault))
        return false;
    if (r.length <= 0) {  // a runway needs two distinct ends
        fault = Fault{"length", column(l, runway::length, runway::length_w), true};
        return false;
    }
    if (l.length >= runway::ils_min_length) {
        // The ILS column is optional: blank (or 0) for none, else a frequency in the VHF band.
        const navtext::Field f = column(l, runway::freq, runway::freq_w);
        double freq = 0;
        if (f.n > 0 && !(navtext::exact_number(f, freq) && freq == 0) &&
            !checked(f, navlimits::vhf_nav_min_mhz, navlimits::vhf_nav_max_mhz, "ILS frequency", freq, fault))
            return false;
        r.freq = freq;
    }
    return true;
}

bool parse_airport(const Line& l, AIRPORT_INDEX& r, Fault& fault)
{
    r = AIRPORT_INDEX{};
    copy_text(r.ident, sizeof r.ident, column(l, airport::ident, airport::ident_w));
    copy_text(r.name, sizeof r.name, column(l, airport::name, to_end));
    return checked_position(column(l, airport::lat, airport::lat_w), column(l, airport::lon, airport::lon_w), r.lat,
                            r.lon, fault) &&
           checked(column(l, airport::elev, airport::elev_w), navlimits::elevation_min_ft, navlimits::elevation_max_ft,
                   "elevation", r.elev, fault);
}

bool parse_intersection(const Line& l, WAYPOINT_INDEX& r, Fault& fault)
{
    r = WAYPOINT_INDEX{};
    copy_text(r.ident, sizeof r.ident, column(l, intersection::ident, intersection::ident_w));
    navtext::Field lat = column(l, intersection::lat, intersection::lat_w);
    // The latitude's window ends on the longitude's first column, which holds its sign when negative.
    const char* window_end = l.text + intersection::lat + intersection::lat_w;
    if (lat.n > 0 && lat.p + lat.n == window_end && (lat.p[lat.n - 1] == '-' || lat.p[lat.n - 1] == '+')) --lat.n;
    return checked_position(lat, column(l, intersection::lon, intersection::lon_w), r.lat, r.lon, fault);
}

void log_line(const std::string& text) { add_dbgfile(text.c_str()); }

// A field's text as a log shows it: printable ASCII as it is, other bytes as \xNN, cut short.
std::string shown(navtext::Field f)
{
    std::string out;
    for (std::size_t i = 0; i < f.n && i < 24; ++i) {
        const auto c = static_cast<unsigned char>(f.p[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (f.n > 24) out += "...";
    return out;
}

// What one file held that could not be taken: how many records, and the first few named.
struct LeftOut {
    int count = 0;
    std::string examples;
};
constexpr int examples_named = 3;

// Reads one AIRAC file into `records` (capacity slots) and returns the count, or -1 when the file
// cannot be opened. Lines past the capacity are read and ignored. A line with a field that is not a
// finite number in its range is left out and counted in `left_out`; blank lines are no records.
template <typename Record, typename Parse>
int load_airac_file(const std::string& path, Record* records, int capacity, Parse parse, LeftOut& left_out)
{
    std::FILE* file = navtext::open_text_file(path);
    if (!file) return -1;
    int count = 0;
    {
        navtext::LineReader reader(file, airac_piece);
        Line line;
        std::uint64_t line_number = 1;  // of the piece in hand; pieces of an over-long line share it
        for (; reader.next(line); line_number += line.line_end ? 1 : 0) {
            if (line.size > 0 && line.text[0] == ';') continue;
            if (column(line, 0, to_end).n == 0) continue;
            if (count >= capacity) continue;
            Fault fault;
            if (parse(line, records[count], fault)) {
                ++count;
                continue;
            }
            if (++left_out.count <= examples_named) {
                if (!left_out.examples.empty()) left_out.examples += "; ";
                left_out.examples += "line " + std::to_string(line_number) + ": " + fault.field + " '" +
                                     shown(fault.text) + "'" + (fault.out_of_range ? " out of range" : "");
            }
        }
    }
    std::fclose(file);
    return count;
}

struct AiracFile {
    const char* name;
    const char* count_format;    // %i is the count
    const char* failure_suffix;  // follows "Skyvane: Unable to open <path>"
};

}  // namespace

namespace {
// The arrays are plain records (implicit-lifetime types), so calloc's zero bytes are their
// zero-filled value. calloc takes fresh zero pages from the kernel for arrays this large, and only
// the pages the loaded files fill get backed by memory; a value-initialising new would write (and
// fault in) all of them, about 22 MB of mostly empty capacity, at every start.
template <class T>
T* zeroed_array(std::size_t count)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    void* p = std::calloc(count, sizeof(T));
    if (!p) throw std::bad_alloc();
    return static_cast<T*>(p);
}
}  // namespace

void allocate_navdata()
{
    if (!vor) vor = zeroed_array<NAVAID_INDEX>(MAX_VOR);
    if (!ndb) ndb = zeroed_array<NAVAID_INDEX>(MAX_NDB);
    if (!rw) rw = zeroed_array<NAVAID_INDEX>(MAX_RUNWAYS);
    if (!icao) icao = zeroed_array<AIRPORT_INDEX>(MAX_AIRPORTS);
    if (!wp) wp = zeroed_array<WAYPOINT_INDEX>(MAX_WAYPOINTS);
    if (!fix) fix = zeroed_array<NAVAID_INDEX>(MAX_FIXES);
    vorindexmax = ndbindexmax = rwindexmax = airportindexmax = waypointindexmax = fixindexmax = 0;
}

void free_navdata()
{
    std::free(vor);
    std::free(ndb);
    std::free(rw);
    std::free(icao);
    std::free(wp);
    std::free(fix);
    vor = ndb = rw = fix = nullptr;
    icao = nullptr;
    wp = nullptr;
    vorindexmax = ndbindexmax = rwindexmax = airportindexmax = waypointindexmax = fixindexmax = 0;
}

bool readAIRACTXTNavaids(const std::string& home)
{
    if (!vor || !ndb || !rw || !icao || !wp || !fix) allocate_navdata();

    const std::string airac = home + "/AIRAC/";
    // The open-failure lines differ in their trailing characters; the log keeps them as they are.
    const AiracFile files[] = {
        {"vor.txt", "%i VOR targets read", "\n "},
        {"ndb.txt", "%i NDB targets read", " "},
        {"rwy.txt", "%i runways read", " "},
        {"apt.txt", "%i airports read", "\n "},
        {"wpt.txt", "%i FIXes read", ""},
    };
    std::int32_t* const counts[] = {&vorindexmax, &ndbindexmax, &rwindexmax, &airportindexmax,
                                    &waypointindexmax};

    for (int i = 0; i < 5; ++i) {
        const std::string path = airac + files[i].name;
        int n = 0;
        LeftOut left_out;
        switch (i) {
        case 0: n = load_airac_file(path, vor, MAX_VOR, parse_vor, left_out); break;
        case 1: n = load_airac_file(path, ndb, MAX_NDB, parse_ndb, left_out); break;
        case 2: n = load_airac_file(path, rw, MAX_RUNWAYS, parse_runway, left_out); break;
        case 3: n = load_airac_file(path, icao, MAX_AIRPORTS, parse_airport, left_out); break;
        case 4: n = load_airac_file(path, wp, MAX_WAYPOINTS, parse_intersection, left_out); break;
        }
        if (n < 0) {
            log_line("Skyvane: Unable to open " + path + files[i].failure_suffix);
            *counts[i] = 0;
            continue;
        }
        *counts[i] = n;
        char text[64];
        std::snprintf(text, sizeof text, files[i].count_format, n);
        log_line(text);
        if (left_out.count > 0)
            log_line(std::string(files[i].name) + ": " + std::to_string(left_out.count) + " records left out (" +
                     left_out.examples + (left_out.count > examples_named ? "; ..." : "") + ")");
    }

    const std::string user_fixes = home + "/gpsdef_earth.cfg";
    if (load_user_fixes(user_fixes)) {
        char text[64];
        std::snprintf(text, sizeof text, "%i user GPS targets read", static_cast<int>(fixindexmax));
        log_line(text);
    } else {
        log_line("Unable to read file " + user_fixes);
    }
    if (filep_dbg) std::fflush(filep_dbg);
    return true;
}
