#pragma once
// Aircraft definitions from the settings file: speeds and gains per aircraft model.

struct AIRCRAFT {
    char title[384];
    char model[560];
    double takeoff_speed;         // kt
    double approach_entry_speed;  // kt
    double cruising_speed;        // kt
    double minimum_speed;         // kt
    double holdingbase_leg;       // nm
    double takeoff_climb;         // ft/min
    bool isheli;
    double bank_proportional;
    double climbpitch_proportional;
    double throttle_proportional;
    double flareheight;           // m
    double speedzeroheight;       // m
};

inline constexpr int MAX_AIRCRAFTS = 640;
extern AIRCRAFT aircrafts[MAX_AIRCRAFTS];  // zero-filled; empty slots have an empty model
