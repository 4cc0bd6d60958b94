#pragma once
// Aircraft definitions from the settings file: speeds and gains per aircraft model.

#include <string>
#include <vector>

struct AIRCRAFT {
    char title[384];
    char model[560];              // compared with the simulator's ATC model of the user aircraft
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
    double flareheight;           // m above the touchdown elevation
    double speedzeroheight;       // m above the touchdown elevation
    double climbpitch_derivative;  // the climb law's derivative gain at rate 1 (1 unless given)
};

inline constexpr int MAX_AIRCRAFTS = 640;
extern AIRCRAFT aircrafts[MAX_AIRCRAFTS];  // zero-filled; empty slots have an empty model

inline constexpr const char* AIRCRAFT_SECTION = "Skyvane.Aircraft";

// Reads one definition "title,model,takeoff,approach,cruise,minimum,holding leg[,takeoff climb,
// is helicopter,bank gain,climb gain,throttle gain,flare height,speed-zero height[,climb
// derivative gain]]". Fields keep their places: an empty field counts as missing. Fields 3 to 15
// are whole numbers (a fraction is dropped). Missing ones of 8 to 14 take their defaults and set
// *completed, and `completed_line` receives the definition with all 14 fields (and the 15th when
// given). A gain or height of 0.1 or less takes its default too; the optional derivative gain's is
// 1, the climb law's own. False, with `out` cleared, when the title, model or one of fields 3 to 7
// is missing or a number field holds something else than a number. Fields after the 15th are
// ignored.
bool parse_aircraft_definition(const char* value, AIRCRAFT& out, bool* completed = nullptr,
                               std::string* completed_line = nullptr);

// True if a slot holds exactly this model.
bool ac_defined(const char* which);

// Fills `aircrafts` from the keys ac0 .. ac639 of the aircraft section of an ini file without
// changing the file. Returns the number of definitions read; a missing file reads none.
int load_aircraft_definitions(const std::string& ini_path);

// The aircraft part of loading the settings file: clears the table, fills it from ac0 .. ac639
// (none when ac1 is missing or empty), writes completed definitions back under their keys and
// appends the built-in definitions whose model no line of the file defines, numbered on from the
// highest key read (from ac1 when none was read) over keys the file does not have. What it did,
// for the caller's messages:
struct AircraftLoad {
    bool no_ac1 = false;                  // ac1 missing or empty: no aircraft read
    int read = 0;                         // definitions in the table
    int completed = 0;                    // definitions written back with their missing fields
    int appended = 0;                     // built-in definitions added to the file
    std::vector<std::string> unreadable;  // keys left as they are: "ac7" ...
    bool write_failed = false;            // the file could not be written
};
AircraftLoad load_aircraft_section(const std::string& ini_path);

// The built-in definitions, in the order they are appended.
struct BuiltinAircraft {
    const char* model;
    const char* definition;
};
extern const BuiltinAircraft builtin_aircraft[20];
