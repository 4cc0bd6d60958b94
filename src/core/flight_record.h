#pragma once
// The record of the present flight: where and when it started, extremes, take-off and the last
// touchdown. One process-wide instance, zero at start.

#include <cstdint>

struct FLIGHT {
    double distanceflown;                 // m flown while airborne
    double deplatitude, deplongitude;     // deg, where the record started
    char actitle[256];                    // simulator title of the user aircraft
    char actype[64], acident[64];         // ATC type and ATC id
    char acmodel[256];                    // ATC model
    std::int64_t starttime;               // simulator UTC (calendar seconds) at the start
    std::int64_t takeofftime;             // simulator UTC of the first take-off; 0 while none
    std::int64_t landingzulu;             // simulator UTC of the last touchdown
    double airbornetime;                  // s airborne
    double startsimtime;                  // simtime at the start
    double takeoffsimtime;                // simtime of the first take-off; 0 while none
    double landingsimtime;                // simtime of the last touchdown
    double bankmax, bankmin, pitchmax, pitchmin;  // deg
    double landingias;                    // kt at the last touchdown
    double landingwindspeed;              // kt
    double landingwinddirection;          // deg
    double landingheading;                // deg
    std::int32_t landingflaps, landinggear;
    double climbmax, climbmin;            // ft/min
    double gmax, gmin;                    // g; both start at 1.0
    double altitudemax;                   // ft
    double iasmax;                        // kt
    bool startonground;
};

extern FLIGHT flight;

// Starts a new flight record; with `ask` the operator confirms first, with `clear` the record
// is zeroed first. Always returns true.
bool init_db_flight(bool ask, bool clear);
