#pragma once
// The readings other threads may have: after each control cycle the main thread publishes a copy
// of what queries need (the LAN server's "get" words, speech's "say" forms, the console's time of
// a reply written off the main thread); any thread reads the last copy whole. The Autopilot record
// itself belongs to the main thread: no other thread reads it.
//
// Command lines go the other way through the console's queue (post_command_line in
// core/console.h), which the tick runs in arrival order.
//
// Units as the record holds them, named in each field.

#include <cstdint>

struct Snapshot {
    bool valid = false;      // aircraft data have come in (the first cycle with them has run)
    double simtime_s = 0.0;  // the cycle's simulated time
    double latitude_rad = 0.0, longitude_rad = 0.0;
    double altitude_m = 0.0;         // MSL
    double altitude_agl_m = 0.0;
    double ias_mps = 0.0, tas_mps = 0.0, groundspeed_mps = 0.0;
    double mach = 0.0;
    double climbrate_mps = 0.0;      // positive up
    double heading_deg = 0.0;        // magnetic (true while true headings are flown)
    double bank_deg = 0.0, pitch_deg = 0.0;
    double fuel_gal = 0.0, fuel_capacity_gal = 0.0;  // US gallons
    double wind_kt = 0.0, wind_from_deg = 0.0;       // wind from, magnetic
    bool on_ground = false;
    bool ap_master = false;          // the autopilot master (AP button)
    std::int32_t apvmode = 0, aphmode = 0, apamode = 0, apsmode = 0;  // channel modes
    bool apvon = false, aphon = false, apaon = false, apson = false;  // channel engage flags
    double targetaltitude_m = 0.0, targetclimb_mps = 0.0, targetspeed_mps = 0.0, targetheading_deg = 0.0;
    char target_ident[64] = "";      // the selected target; empty: none
    double target_latitude_rad = 0.0, target_longitude_rad = 0.0;
    double target_distance_m = 0.0, target_bearing_deg = 0.0;
    std::uint64_t cycle = 0;         // counts the publications
};

// Main thread, after each cycle: `s` becomes what readers see (its `cycle` is set here).
void publish_snapshot(const Snapshot& s);
// Any thread: a copy of the last published snapshot (valid false until the first).
Snapshot read_snapshot();

// The thread that runs the control cycle says so once at start; is_core_thread tells the others
// apart (a reply written off it takes the snapshot's time, not the record's).
void mark_core_thread();
bool is_core_thread();
