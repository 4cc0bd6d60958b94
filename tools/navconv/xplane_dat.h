#pragma once
// Readers for the public navigation data layouts of open-source flight simulators (the X-Plane
// "dat" files as FlightGear ships them): apt.dat (version 1000), nav.dat (810) and fix.dat (600),
// gzip-compressed or plain. Positions are decimal degrees, north and east positive.
//
// A line the reader cannot make sense of is reported (file, line number, reason, the line itself)
// and skipped; reading goes on. A compressed file that ends early, or a file that is not in the
// expected layout at all, is reported the same way and the status says so (the caller decides
// whether what was read is worth writing).
//
// Only regular files are read (a directory, a device or a FIFO is refused before reading), and
// never more than ReadOptions::max_bytes once decompressed nor ReadOptions::max_records records: a
// few kilobytes of gzip can inflate to gigabytes, and the reader stops at the cap instead of
// following them.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace navconv {

// One end of a land runway.
struct RunwayEnd {
    std::string designator;  // "28L"
    double lat = 0, lon = 0; // deg, the runway end (start of the paved surface)
    double heading_deg = 0;  // deg true, from this end towards the other
    double length_m = 0;     // m, end to end
    double ils_mhz = 0;      // localiser frequency of an ILS serving this end; 0 = none
};

struct Airport {
    std::string ident;  // ICAO code (or the local code the data uses)
    std::string name;
    int elev_ft = 0;
    bool closed = false;    // the data marks closed airports with a name starting "[X]"
    bool has_position = false;
    double lat = 0, lon = 0;  // deg, mean of its runway ends (of its helipads and water runways
                              // when it has no land runway)
    std::vector<RunwayEnd> runways;  // land runways, both ends of each in turn
};

struct Station {  // a VOR or an NDB
    std::string ident, name;
    double lat = 0, lon = 0;
    double freq = 0;      // VOR MHz, NDB kHz
    int range_nm = 0;     // reception range the data gives
};

struct Localizer {  // the localiser of a full ILS (with glide slope)
    std::string airport, runway;
    double freq_mhz = 0;
};

struct Intersection {
    std::string ident;
    double lat = 0, lon = 0;
};

// What a reader says about one input file.
struct ReadStatus {
    bool opened = false;
    std::string source;        // the version line of the file, for the output headers
    std::uint64_t lines = 0;   // lines read
    std::uint64_t unreadable = 0;  // lines reported and skipped
    bool complete = false;     // read to its end without a read or decompression error
    bool ended = false;        // the end-of-data row ("99") was seen
    bool unterminated = false; // the last line has no line end (a plain file cut short ends so)
    bool layout_known = false; // the version line of the layout was found at the start
    bool too_large = false;    // stopped at ReadOptions::max_bytes or max_records
    std::string failure;       // why the file was not read whole; empty when it was
};

// Decompressed bytes one input may hold. The world-wide files of data cycle 2013.10 are 6.7 MB
// (apt.dat without taxiways), 2.0 MB (nav.dat) and 3.6 MB (fix.dat); a complete apt.dat of later
// cycles with every taxiway and sign row is a few hundred MB. 512 MiB is well above all of them.
inline constexpr std::uint64_t default_max_input_bytes = 512ull << 20;
// Records one input may give (airports and runway ends, stations, or intersections): the world
// files of 2013 hold 27,486 airports with about 67,000 runway ends, 14,000 stations and 119,723
// intersections. The byte cap alone would let 512 MiB of short rows fill some gigabytes of memory.
inline constexpr std::uint64_t default_max_records = 2'000'000;
// Longest line kept whole: the longest in the world files is 960 characters. A longer line is
// reported and skipped without being held in memory.
inline constexpr std::size_t max_line_bytes = 64 * 1024;

// Readers report problems to `log`, at most `max_reports` single lines per file, then a count.
struct ReadOptions {
    std::ostream* log = nullptr;
    int max_reports = 20;
    std::uint64_t max_bytes = default_max_input_bytes;  // decompressed, per file
    std::uint64_t max_records = default_max_records;    // per file
};

ReadStatus read_apt_dat(const std::string& path, std::vector<Airport>& airports, const ReadOptions& options);
ReadStatus read_nav_dat(const std::string& path, std::vector<Station>& vors, std::vector<Station>& ndbs,
                        std::vector<Localizer>& ils, const ReadOptions& options);
ReadStatus read_fix_dat(const std::string& path, std::vector<Intersection>& fixes, const ReadOptions& options);

// Whether a text names a runway end: a number 01..36 (a leading zero optional), then at most one
// capital letter (L, R, C; T, S ...).
bool is_runway_designator(const std::string& text);
// The designator of the opposite end of a runway: "31" -> "13", "28L" -> "10R", "9" -> "27".
// Empty when `text` is no runway designator.
std::string reciprocal_designator(const std::string& text);

// Great-circle initial bearing (deg true, 0..360) and distance (m) from the first point to the second.
double bearing_deg(double lat1, double lon1, double lat2, double lon2);
double distance_m(double lat1, double lon1, double lat2, double lon2);

}  // namespace navconv
