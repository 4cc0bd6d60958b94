#pragma once
// One entry of the target index: a navigation aid, runway, airport, fix or AI traffic object the
// aircraft can be sent to or can see on the map. Type codes: 1 AI aircraft, 2 AI helicopter,
// 4 user or temporary fix, 5 VOR, 9 NDB, 12 intersection or computed point, 13 airport,
// 14 runway with ILS, 15 runway without ILS; 0 an empty entry.

#include <cstdint>

struct TARGET_INDEX {
    std::uint32_t objectid;  // simulator object id of AI traffic; 0 otherwise
    char ident[64];          // navaid ident, runway code, ICAO code, fix name, ATC id of traffic
    char name[256];          // long name; ATC model of traffic
    std::int32_t type;       // type code above
    double freq;             // VOR MHz, NDB kHz, ILS MHz; 0 otherwise
    double lat, lon;         // rad
    double alt;              // ft: airport elevation, fix altitude, traffic altitude
    double speed;            // m/s, traffic only
    double heading;          // deg magnetic, traffic only
    double vecalt;           // third component of the position vector (fixdef only)
    std::int32_t screenx, screeny;  // where the map last drew the entry (render-panel pixels)
    double rwyheading;       // deg true, runways only
    double glideslope;       // deg: 3.0 for runways, 0 otherwise
    double range;            // reception range (km)
    bool plotted;            // drawn by the last map frame, may be hit-tested
};

inline constexpr int MAX_TARGETS = 128000;
