#pragma once
// Where and how the built-in simulator starts: the command-line options resolved against the
// aircraft data and the navigation files, and the simulator's world fed from those files.

#include <cstdint>
#include <cstdio>
#include <string>

enum class TurbulenceOption { none, light, moderate, severe };

// What the command line asks of the built-in simulator's start.
struct SimStartOptions {
    std::string aircraft;  // built-in aircraft name; empty: the light single
    std::string airport;   // start lined up on this airport's runway ...
    std::string runway;
    bool in_air = false;   // ... or in the air, trimmed in level flight
    double lat_deg = 0, lon_deg = 0, alt_ft = 0, heading_deg = 0, kias = 0;
    double wind_from_deg = 0, wind_kt = 0;
    TurbulenceOption turbulence = TurbulenceOption::none;
    std::uint64_t seed = 1;
    bool unlimited_fuel = false;  // the tanks never empty, the mass stays as loaded
};

// The directory whose "AIRAC" folder holds the navigation files: the one chosen by
// choose_navdata, else the working directory when it has one, else the data shipped with the
// program.
std::string navdata_home();

// Chooses the navigation data of `dir` (--navdata): a folder holding "AIRAC", or the "AIRAC"
// folder itself; a relative name that is neither where the program runs is looked up in the
// shipped data ("Honolulu"). An empty `dir` keeps the default. False, with one line in `error`,
// when no AIRAC folder with a runway file is found.
bool choose_navdata(const std::string& dir, std::string& error);

// Prints one line per built-in aircraft: name, "fixed-wing" or "helicopter", class in words.
void print_aircraft_list(std::FILE* out);

namespace skyvane::sim {
class World;
}
// Gives the simulator's world the airports, runways and ILS of the loaded navigation files within
// a few hundred kilometres of (lat, lon).
void feed_world(skyvane::sim::World& world, double lat_deg, double lon_deg);

// Checks the aircraft, airport and runway of the options against the data (the navigation files
// must be loaded) and sets the built-in simulator's start and world. False, with one line in
// `error`, when the start cannot be flown.
bool configure_builtin_start(const SimStartOptions& options, std::string& error);
