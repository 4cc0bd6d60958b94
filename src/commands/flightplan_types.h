#pragma once
// Records of the loaded flight plan: its text lines and the route drawn on the map.

#include <cstdint>

struct FPLINE {
    char text[256];
    std::uint8_t started;
    std::uint8_t finished;
    std::uint8_t spare[6];
};

struct ROUTEPOINT {
    char name[72];
    double lat;  // rad
    double lon;  // rad
    std::uint8_t spare[8];
};

inline constexpr int MAX_FPLINES = 1024;
inline constexpr int MAX_ROUTEPOINTS = 1024;
inline constexpr int MAX_REFLINES = 1024;
