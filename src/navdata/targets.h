#pragma once
// The target index: everything the aircraft can be sent to or can see on the map, built from the
// navigation arrays around the aircraft and followed by the AI traffic; its range test, distance,
// bearing and time en route, lookups by name, temporary fixes, the ILS approach reset and the
// once-a-second bookkeeping.
//
// Index layout after a build (positions into app->targets, entry 0 the scratch target that a build
// never fills): intersections (type 12), fixes (4), VOR (5), NDB (9), runways (14 with ILS, 15
// without), airports (13), each group in the order of its source array, then from tv_index_begin
// the AI aircraft (1) and AI helicopters (2). Selections are positions into this list; a build
// finds them again by their saved identifiers.

#include "navdata/target_index.h"

extern int tv_index_begin;    // index of the first traffic entry
extern int icao_index_begin;  // index of the first airport entry (airports end at tv_index_begin)

// Navigation entries stop at this index so that a full box still leaves room for all the traffic
// the simulator can report (1023 aircraft and 1023 helicopters).
inline constexpr int MAX_TRAFFIC_TARGETS = 2 * 1023;
inline constexpr int MAX_NAV_TARGETS_END = MAX_TARGETS - MAX_TRAFFIC_TARGETS;

// Half the side of the box of navigation entries around the aircraft (deg). The box is open.
inline constexpr double TARGET_BOX_DEG = 10.0;
// Movement from the last build position that triggers a rebuild (deg).
inline constexpr double TARGET_REBUILD_DEG = 0.5;

// Saved identifiers of the selection slots, used to find them again after a rebuild:
// oldtargetstr for selectedtarget and currenttarget, oldtargetstr3..5 for nexttarget..nexttarget3.
// Whoever sets a slot copies the entry's ident here.
extern char oldtargetstr[256];
extern char oldtargetstr3[256];
extern char oldtargetstr4[256];
extern char oldtargetstr5[256];

// Scales every reception range (1.0 normal, 2.0 high).
extern double range_multiplier;

// Rebuilds the whole index around the aircraft from the navigation arrays and the traffic arrays,
// restores the selection slots by identifier and records the build position. A slot whose
// identifier is gone is cleared; when that was the selected target, steering falls back to heading
// hold (a selected AI object is handed to the traffic refresh as a lost lock instead). Always true.
bool inittargets();

// True when the aircraft has moved more than TARGET_REBUILD_DEG in latitude or (wrapped across
// 180 deg) in longitude from the last build position, or no build has happened yet. An index built
// with its box reaching a pole holds every longitude, so only latitude counts then.
bool index_needs_rebuild();

// True when a box around latitude `lat_deg` reaches a pole and therefore takes all longitudes.
bool target_box_reaches_pole(double lat_deg);

// Signed longitude difference a - b brought into [-180, 180) (deg).
double wrap_lon_diff_deg(double a_deg, double b_deg);

// The per-kind adders: append the records of one kind that lie in the box around the aircraft
// from index `cnt` on and return the next free index. Navigation kinds stop at
// MAX_NAV_TARGETS_END, traffic at MAX_TARGETS; a full index never overwrites its last entry.
int addtargetsWP(int cnt);
int addtargetsFIX(int cnt);
int addtargetsVOR(int cnt);
int addtargetsNDB(int cnt);
int addtargetsRW(int cnt);
int addtargetsICAO(int cnt);
// AI aircraft (type 1) or helicopters (type 2) reported in the last second; no box test.
int addtargetsAC(int cnt);
int addtargetsHELI(int cnt);

// Traffic is always in range; an empty entry (type 0) or a position outside the index never is;
// anything else when its great-circle distance is below range (km) x range_multiplier.
bool targetinrange(int index);

// Once-a-second bookkeeping: panel read-outs, bank authority, simulator date and time, airborne
// time and distance, distances to departure and destination. Acts at most once a second.
void updatevesselindex();

// Distance (m), bearing (deg, magnetic unless true headings are in use) and time en route.
struct TARGET_DIST {
    double distance;
    double bearing;
    int etesec, etemin, etehour;
};
extern TARGET_DIST td;  // shared scratch record
// From (oldlat, oldlon) to (newlat, newlon), all in radians. Callers clear `result` first.
void calc_distance(double oldlat, double oldlon, double newlat, double newlon, TARGET_DIST& result);

extern TARGET_INDEX dep, dest;  // departure and destination airports set by command
extern int distance_dest;       // m
extern double heading_dest;     // deg
extern int distance_dep;        // m
extern int eta_sec;             // s

// Lookups by exact, case-sensitive identifier in the navigation arrays. Each reports through
// `found` (when given) whether anything matched, because the not-found values are also real
// values (0 ft, 0 deg, -1 deg).
// Elevation (ft) of the first airport called `name`; 0 if none.
double getairportelevation(const char* name, bool* found = nullptr);
// Latitude or longitude (deg) of the last airport called `name`; 0 if none.
double getAptLatFromTargetindex(const char* name, bool* found = nullptr);
double getAptLonFromTargetindex(const char* name, bool* found = nullptr);
// Latitude or longitude (deg) of the navaid called `name` within 10 deg (open, longitude wrapped)
// of (lastlat, lastlon) in radians: an intersection beats an NDB, an NDB beats a VOR, and within a
// kind the last record wins; -1 if none.
double getLatFromTargetindex(const char* name, double lastlat, double lastlon, bool* found = nullptr);
double getLonFromTargetindex(const char* name, double lastlat, double lastlon, bool* found = nullptr);

// Entry 0, the scratch target, cleared whole (no field of an earlier point survives), for a command
// to write its own point into and select.
TARGET_INDEX& scratch_target();

// The index entry called `name` (letter case ignored) that is in range and nearest to the aircraft,
// of all entries sharing that name; -1 if none. The index itself is not changed.
int find_target_nearest(const char* name);

// True if any index entry of type 14 (runway with ILS) has an ident containing `airport`.
bool has_ils(const char* airport);

// Appends the temporary fix "_<fixindex>" at (lat_deg, lon_deg), alt ft, to the fix array; nothing
// when the array is full. The index sees it at the next build.
void AddTempFix(int fixindex, double lat_deg, double lon_deg, double alt);
// Appends a user fix (not temporary; `alt` ft) to the fix array, every field set; false when the
// array is full. Like a temporary fix it reaches the index at the next build.
bool AddUserFix(const char* ident, double lat_deg, double lon_deg, double alt);
// Removes the temporary fixes at the end of the fix array (a user fix after them keeps them);
// returns how many it removed.
int empty_temporary_fixes();

// One-shot progress flags of the ILS approach, cleared by init_ils.
extern bool ils_throttle_zero_set, ils_app_speed_set, ils_flare_set, ils_finals_set, ils_breaks_set;
// Resets the ILS approach: heading set-point to the present heading, altitude set-point to the ILS
// elevation, the progress flags and the height call-outs cleared, the panel refreshed.
void init_ils();
