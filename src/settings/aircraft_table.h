#pragma once
// Aircraft definitions from the settings file: speeds and gains per aircraft model.

#include <string>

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

// Reads one definition "title,model,takeoff,approach,cruise,minimum,holding leg[,takeoff climb,
// is helicopter,bank gain,climb gain,throttle gain,flare height,speed-zero height]". Fields 3 to
// 14 are whole numbers; missing ones of 8 to 14 take their defaults and set *completed. False
// when the title, model or one of fields 3 to 7 is missing.
bool parse_aircraft_definition(const char* value, AIRCRAFT& out, bool* completed = nullptr);

// Fills `aircrafts` from the keys ac0 .. ac639 of section "Skyvane.Aircraft" of an ini file.
// Returns the number of definitions read; a missing file reads none.
int load_aircraft_definitions(const std::string& ini_path);
