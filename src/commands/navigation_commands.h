#pragma once
// The navigation and target commands: listings of airports and navigation targets, the database
// search, the runway for the wind, departure, destination and home airports, approach and ILS
// entry points, target selection, flight-plan waypoint legs and user fixes. Each handler claims
// the lines of its forms (see interpreter.h for the contract).

#include <cstdint>

#include "commands/interpreter.h"

// The home airport ("set home airport"), used by "farselect ih" and "find bestrunway home_airport".
extern char ICAO_home[64];
extern bool homedefined;
// Waypoint legs leave altitude and speed to the operator while set.
extern bool fp_userinput;

// The flight plan waits for the selected waypoint to be reached.
inline constexpr std::int32_t FPWAIT_WAYPOINT = 22;

// dir ap|icao [text] [-d] [-r [nm]] [-h]; dir nav [text] [-r [nm]] [-h].
bool handle_directory(const CommandLine& line, bool& result);
// find bestrunway <airport>; find <text> [-h].
bool handle_find(const CommandLine& line, bool& result);
// set origin|dep|departure <icao>; set dest|destination <icao>.
bool handle_set_airports(const CommandLine& line, bool& result);
// select|sel approachentry|ae|ilsentry|ie [runway].
bool handle_select_entry_points(const CommandLine& line, bool& result);
// set home airport.
bool handle_set_home(const CommandLine& line, bool& result);
// select|sel nearest airport; select|sel bestrunway; select|sel <name>. A name that is unknown or
// out of range makes the line's result false.
bool handle_select(const CommandLine& line, bool& result);
// waypoint|wp, gpswaypoint|gpswp, gpsselect|gpssel, farselect, fixdef, formation.
bool handle_waypoint_commands(const CommandLine& line, bool& result);
