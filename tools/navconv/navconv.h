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
//
// A row whose frequency, elevation or runway length would not fit its column (or lies outside what
// the loader accepts) is left out and named like the rest.
//
// The five files are replaced together or not at all: each is written to a temporary file in the
// output folder and renamed over the old one only when every input was read to its end (no read
// or decompression error, at most max_input_bytes, not ending inside a line without its end-of-data
// row), was in its layout and held records, and each output that should have records has some. Otherwise the
// old files are left as they were and the temporaries removed.

#include <optional>
#include <ostream>
#include <string>

#include "navconv/xplane_dat.h"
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
    std::uint64_t max_input_bytes = default_max_input_bytes;  // per input, decompressed
    std::uint64_t max_input_records = default_max_records;    // per input
};

struct Result {
    int vor = 0, ndb = 0, runways = 0, airports = 0, waypoints = 0;  // records written
    std::uint64_t unreadable_lines = 0;
    bool inputs_ok = true;   // every given input opened, read to its end, every line used
    bool outputs_ok = true;  // every output written
    bool replaced = false;   // the output files were replaced; false: the old ones are untouched
};

// Reads the inputs, selects and writes the outputs, reporting to `log`. When an input cannot be
// read whole, or an output cannot be written, no output file is changed.
Result convert(const Options& options, std::ostream& log);

}  // namespace navconv
