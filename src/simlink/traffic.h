#pragma once
// AI traffic around the user aircraft as the simulator reported it in the last second.

#include <cstdint>

struct OtherPlaneStruct {
    std::uint32_t objectid;
    char title[256];
    char atcid[32];
    char atcmodel[32];
    char atcairline[32];
    char atctype[32];
    char atcflightnumber[8];
    double heading;  // deg magnetic
    double alt;      // ft
    double speed;    // m/s: (indicated kt + 20) * KNOTS
    double vspeed;   // m/s
    double lat, lon; // deg
};
using OtherHeliStruct = OtherPlaneStruct;

inline constexpr int MAX_TRAFFIC = 1024;

extern OtherPlaneStruct ac[MAX_TRAFFIC];
extern OtherHeliStruct hel[MAX_TRAFFIC];
extern int plane_index;  // aircraft filled since the last refresh
extern int heli_index;   // helicopters filled since the last refresh

// Stores one 440-byte traffic record into `entry`: numbers always, texts only when not empty.
void store_traffic_record(OtherPlaneStruct& entry, std::uint32_t objectid, const unsigned char* record);
