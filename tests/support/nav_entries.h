#pragma once
// Entries written straight into the program's navigation arrays, for fixtures that need a few
// navaids, runways, airports or intersections at known places. Positions in degrees, north and
// east positive; the caller keeps within the arrays' capacities.

#include <cstdint>
#include <cstdio>

#include "navdata/navaids.h"

namespace nav_entries {

// Appends a VOR, NDB, runway or fix to `list`, whose count is `count`. Frequency in the list's
// unit (MHz, kHz; 0: none), runway heading in degrees true and length in metres.
inline NAVAID_INDEX& add_navaid(NAVAID_INDEX* list, std::int32_t& count, const char* ident,
                                const char* name, double lat, double lon, double freq = 0.0,
                                double heading = 0.0, double length = 0.0)
{
    NAVAID_INDEX& n = list[count++];
    n = NAVAID_INDEX{};
    std::snprintf(n.ident, sizeof n.ident, "%s", ident);
    std::snprintf(n.name, sizeof n.name, "%s", name);
    n.lat = lat;
    n.lon = lon;
    n.freq = freq;
    n.heading = heading;
    n.length = length;
    return n;
}

// Appends an airport; elevation in feet.
inline AIRPORT_INDEX& add_airport(const char* ident, const char* name, double lat, double lon,
                                  double elev_ft)
{
    AIRPORT_INDEX& a = icao[airportindexmax++];
    a = AIRPORT_INDEX{};
    std::snprintf(a.ident, sizeof a.ident, "%s", ident);
    std::snprintf(a.name, sizeof a.name, "%s", name);
    a.lat = lat;
    a.lon = lon;
    a.elev = elev_ft;
    return a;
}

// Appends an intersection.
inline WAYPOINT_INDEX& add_intersection(const char* ident, double lat, double lon)
{
    WAYPOINT_INDEX& w = wp[waypointindexmax++];
    w = WAYPOINT_INDEX{};
    std::snprintf(w.ident, sizeof w.ident, "%s", ident);
    w.lat = lat;
    w.lon = lon;
    return w;
}

}  // namespace nav_entries
