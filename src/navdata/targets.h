#pragma once
// Building and refreshing the target index.

extern int tv_index_begin;  // index of the first traffic entry

// Rebuilds the target index around the aircraft from the loaded navigation arrays and traffic.
void inittargets();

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

#include "navdata/target_index.h"
extern TARGET_INDEX dep, dest;  // departure and destination airports set by command
extern int distance_dest;       // m
extern double heading_dest;     // deg
extern int distance_dep;        // m
extern int eta_sec;             // s

// Append the AI aircraft (type 1) or helicopters (type 2) reported in the last second from index
// `cnt` on; return the next free index. Entries beyond the index's capacity are left out.
int addtargetsAC(int cnt);
int addtargetsHELI(int cnt);
