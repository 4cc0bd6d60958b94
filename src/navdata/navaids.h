#pragma once
// The navigation database: six process-wide arrays of fixed capacity, filled once at start-up from
// the text files in "AIRAC" (VOR, NDB, runways, airports, intersections) and from the user's GPS
// fixes in "gpsdef_earth.cfg". Positions here are decimal degrees, north and east positive (the
// target index converts them to radians). Records 0 to count - 1 of each array are valid, in file
// order; a count never exceeds its capacity.

#include <cstddef>
#include <cstdint>
#include <string>

// Longest texts each record holds (the buffers have one more byte for the terminating NUL).
inline constexpr std::size_t NAVAID_IDENT_LEN = 56;    // user-fix names; station idents are <= 4
inline constexpr std::size_t NAVAID_NAME_LEN = 45;
inline constexpr std::size_t AIRPORT_IDENT_LEN = 9;
inline constexpr std::size_t AIRPORT_NAME_LEN = 45;
inline constexpr std::size_t WAYPOINT_IDENT_LEN = 15;  // the file supplies at most 5

// One VOR, NDB, runway or user/temporary fix.
struct NAVAID_INDEX {
    char ident[NAVAID_IDENT_LEN + 1];  // station ident, "ICAO RWY" (e.g. "EDDF 25L") or fix name
    char name[NAVAID_NAME_LEN + 1];    // station name; runways: same text as ident; fixes: unused
    double freq;                       // VOR MHz, NDB kHz, runway ILS MHz (0 = no ILS); 0 for fixes
    double lat, lon;                   // deg, north and east positive
    double alt;                        // ft; user and temporary fixes only, 0 otherwise
    double length;                     // m; runways only
    double heading;                    // deg true; runways only
    bool temporary;                    // a fix added at run time, never written to the user-fix file
};

// One airport.
struct AIRPORT_INDEX {
    char ident[AIRPORT_IDENT_LEN + 1];  // ICAO code
    char name[AIRPORT_NAME_LEN + 1];
    double lat, lon;                    // deg, north and east positive
    double elev;                        // ft
};

// One intersection.
struct WAYPOINT_INDEX {
    char ident[WAYPOINT_IDENT_LEN + 1];
    double lat, lon;  // deg, north and east positive
};

// What a record of the navigation files may hold. The loader leaves out a record with a field
// outside these (or not a finite number), and the converter writes none.
namespace navlimits {
inline constexpr double lat_max_deg = 90.0;   // |latitude|
inline constexpr double lon_max_deg = 180.0;  // |longitude|
inline constexpr double heading_max_deg = 360.0;  // runway headings 0..360 deg true
// VHF navigation band: VOR 108.00-117.95 MHz; localisers 108.10-111.95 MHz, though the world data
// list a few ILS up to 117.95.
inline constexpr double vhf_nav_min_mhz = 108.0, vhf_nav_max_mhz = 118.0;
// NDB in the long and medium wave bands; the world data's lowest is 126 kHz, highest 1737 kHz.
inline constexpr double ndb_min_khz = 100.0, ndb_max_khz = 1800.0;
// Runway length end to end (m): the longest (dry lakebeds) are about 12 km.
inline constexpr double runway_max_m = 20000.0;
// Airport elevation (ft): the world data range from -1266 ft to 14422 ft.
inline constexpr double elevation_min_ft = -2000.0, elevation_max_ft = 30000.0;
}  // namespace navlimits

// Capacities of the six arrays.
inline constexpr int MAX_VOR = 4300;
inline constexpr int MAX_NDB = 7000;
inline constexpr int MAX_RUNWAYS = 66000;
inline constexpr int MAX_AIRPORTS = 30000;
inline constexpr int MAX_WAYPOINTS = 300000;
inline constexpr int MAX_FIXES = 2048;

extern NAVAID_INDEX* vor;     // "AIRAC/vor.txt", MAX_VOR records
extern NAVAID_INDEX* ndb;     // "AIRAC/ndb.txt", MAX_NDB records
extern NAVAID_INDEX* rw;      // "AIRAC/rwy.txt", MAX_RUNWAYS records
extern AIRPORT_INDEX* icao;   // "AIRAC/apt.txt", MAX_AIRPORTS records
extern WAYPOINT_INDEX* wp;    // "AIRAC/wpt.txt", MAX_WAYPOINTS records
extern NAVAID_INDEX* fix;     // "gpsdef_earth.cfg", then temporary fixes; MAX_FIXES records

extern std::int32_t vorindexmax;
extern std::int32_t ndbindexmax;
extern std::int32_t rwindexmax;
extern std::int32_t airportindexmax;
extern std::int32_t waypointindexmax;
extern std::int32_t fixindexmax;

// Allocates the six arrays zero-filled with the capacities above and sets every count to 0. Called
// once at start-up; a second call leaves arrays that already exist as they are.
void allocate_navdata();

// Releases the six arrays (at shutdown) and sets every count to 0.
void free_navdata();

// Loads "vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt" from "<home>/AIRAC" and the user
// fixes from "<home>/gpsdef_earth.cfg", in that order, writing one session-log line per file. A file
// that cannot be opened leaves its array empty. Allocates the arrays first if that has not happened.
// Always returns true. `home` is the working directory the program runs in.
bool readAIRACTXTNavaids(const std::string& home = ".");

// Reads the user-fix file at `path` into `fix` from slot 0 and sets fixindexmax; returns false
// (count 0) when the file cannot be opened. Part of readAIRACTXTNavaids, which also logs.
bool load_user_fixes(const std::string& path);

// Writes every non-temporary fix of `fix`, in array order, to the user-fix file at `path`, headed by
// the explanatory comment block. The file is replaced atomically (a temporary file renamed over it),
// so a failed write never loses the fixes already saved. Returns false when it cannot be written.
bool write_user_fixes(const std::string& path);
