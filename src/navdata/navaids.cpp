#include "navdata/navaids.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "navdata/nav_text.h"
#include "ui/session_log.h"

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

void parse_station(const Line& l, NAVAID_INDEX& r)
{
    r = NAVAID_INDEX{};
    copy_text(r.ident, sizeof r.ident, column(l, station::ident, station::ident_w));
    r.lat = number(column(l, station::lat, station::lat_w));
    r.lon = number(column(l, station::lon, station::lon_w));
    r.freq = number(column(l, station::freq, station::freq_w));
    copy_text(r.name, sizeof r.name, column(l, station::name, to_end));
}

void parse_runway(const Line& l, NAVAID_INDEX& r)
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
    r.lat = number(column(l, runway::lat, runway::lat_w));
    r.lon = number(column(l, runway::lon, runway::lon_w));
    r.heading = number(column(l, runway::heading, runway::heading_w));
    r.length = number(column(l, runway::length, runway::length_w));
    if (l.length >= runway::ils_min_length) r.freq = number(column(l, runway::freq, runway::freq_w));
}

void parse_airport(const Line& l, AIRPORT_INDEX& r)
{
    r = AIRPORT_INDEX{};
    copy_text(r.ident, sizeof r.ident, column(l, airport::ident, airport::ident_w));
    r.lat = number(column(l, airport::lat, airport::lat_w));
    r.lon = number(column(l, airport::lon, airport::lon_w));
    r.elev = number(column(l, airport::elev, airport::elev_w));
    copy_text(r.name, sizeof r.name, column(l, airport::name, to_end));
}

void parse_intersection(const Line& l, WAYPOINT_INDEX& r)
{
    r = WAYPOINT_INDEX{};
    copy_text(r.ident, sizeof r.ident, column(l, intersection::ident, intersection::ident_w));
    r.lat = number(column(l, intersection::lat, intersection::lat_w));
    r.lon = number(column(l, intersection::lon, intersection::lon_w));
}

void log_line(const std::string& text) { add_dbgfile(text.c_str()); }

// Reads one AIRAC file into `records` (capacity slots) and returns the count, or -1 when the file
// cannot be opened. Lines past the capacity are read and ignored.
template <typename Record, typename Parse>
int load_airac_file(const std::string& path, Record* records, int capacity, Parse parse)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return -1;
    int count = 0;
    {
        navtext::LineReader reader(file, airac_piece);
        Line line;
        while (reader.next(line)) {
            if (line.size > 0 && line.text[0] == ';') continue;
            if (count >= capacity) continue;
            parse(line, records[count]);
            ++count;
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

void allocate_navdata()
{
    // Value-initialised: every record starts zero-filled.
    if (!vor) vor = new NAVAID_INDEX[MAX_VOR]();
    if (!ndb) ndb = new NAVAID_INDEX[MAX_NDB]();
    if (!rw) rw = new NAVAID_INDEX[MAX_RUNWAYS]();
    if (!icao) icao = new AIRPORT_INDEX[MAX_AIRPORTS]();
    if (!wp) wp = new WAYPOINT_INDEX[MAX_WAYPOINTS]();
    if (!fix) fix = new NAVAID_INDEX[MAX_FIXES]();
    vorindexmax = ndbindexmax = rwindexmax = airportindexmax = waypointindexmax = fixindexmax = 0;
}

void free_navdata()
{
    delete[] vor;
    delete[] ndb;
    delete[] rw;
    delete[] icao;
    delete[] wp;
    delete[] fix;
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
        switch (i) {
        case 0: n = load_airac_file(path, vor, MAX_VOR, parse_station); break;
        case 1: n = load_airac_file(path, ndb, MAX_NDB, parse_station); break;
        case 2: n = load_airac_file(path, rw, MAX_RUNWAYS, parse_runway); break;
        case 3: n = load_airac_file(path, icao, MAX_AIRPORTS, parse_airport); break;
        case 4: n = load_airac_file(path, wp, MAX_WAYPOINTS, parse_intersection); break;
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
