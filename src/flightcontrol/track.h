#pragma once
// The breadcrumb track drawn on the map: up to 600 samples of the flown path.

#include <cstdint>

struct TRACK_INDEX {
    double latitude;   // deg
    double longitude;  // deg
    double altitude;   // m
};

inline constexpr int MAX_TRACK_SAMPLES = 600;

extern TRACK_INDEX track[MAX_TRACK_SAMPLES];
extern std::int32_t track_index;           // samples stored
extern std::int32_t ltrack_sampletime;     // whole seconds of simtime at the last sample
extern std::int32_t track_sampleinterval;  // s between samples below 3048 m AGL
extern bool track_mustupdate;              // forces a sample at the next cycle

// Takes a breadcrumb sample when one is due (called every cycle).
void sample_track();
