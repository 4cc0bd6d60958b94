#pragma once
// Converts X-Plane-layout apt.dat, nav.dat and fix.dat into the five fixed-column navigation files
// Skyvane reads from its "AIRAC" folder: vor.txt, ndb.txt, rwy.txt, apt.txt and wpt.txt.
//
// Taken: land airports (row 1) and their land runways (row 100, one line per runway end), VOR
// (row 3), NDB (row 2), the localiser frequency of full ILS (row 4) on the runway end it serves,
// intersections. Left out: seaplane bases, heliports, localisers without glide slope, DME, markers.
//
// When the data exceeds what Skyvane's arrays hold, the converter leaves out, in this order and
// saying so: closed airports ("[X]" names) with their runways; then the shortest runways; for
// VOR and NDB the stations of shortest range; for airports those whose longest runway is shortest;
// for intersections the last in the file.

#include <optional>
#include <ostream>
#include <string>

#include "navdata/navaids.h"

namespace navconv {

// A region in decimal degrees; west > east means the region spans the 180th meridian.
struct Region {
    double south = -90, west = -180, north = 90, east = 180;
    bool contains(double lat, double lon) const;
};

// Parses "SOUTH,WEST,NORTH,EAST" (decimal degrees); nullopt when malformed or out of range.
std::optional<Region> parse_region(const std::string& text);

struct Limits {  // the capacities of the arrays the files are loaded into
    int vor = MAX_VOR, ndb = MAX_NDB, runways = MAX_RUNWAYS, airports = MAX_AIRPORTS, waypoints = MAX_WAYPOINTS;
};

struct Options {
    std::string apt_path, nav_path, fix_path;  // inputs, gzip-compressed or plain; empty = not given
    std::string out_dir;                      // where the five files go (created if missing)
    std::optional<Region> region;
    Limits limits;
    bool verbose = false;       // name every item left out, not only how many
    int max_line_reports = 20;  // per input file
};

struct Result {
    int vor = 0, ndb = 0, runways = 0, airports = 0, waypoints = 0;  // records written
    std::uint64_t unreadable_lines = 0;
    bool inputs_ok = true;   // every given input opened and read to its end
    bool outputs_ok = true;  // every output written
};

// Reads the inputs, selects and writes the outputs, reporting to `log`. An input that cannot be
// opened leaves the files made from it unwritten.
Result convert(const Options& options, std::ostream& log);

}  // namespace navconv
