#pragma once
// The set-up commands of the automatic manoeuvres: taxi to the runway, the fly forms (circuits,
// landings on GPS fixes, finals, ILS landing, holding) and the departure procedure. Each lays its
// numbered temporary fixes "_1", "_2", ..., engages the channels it needs and hands the sequencing
// to process_tracking. Each handler claims the lines of its forms (see interpreter.h).

#include "commands/interpreter.h"

// taxi holdingpoint|hp <airport> [words].
bool handle_taxi(const CommandLine& line, bool& result);
// fly [normal|short|ultrashort|straight] touchandgo|tg|autolanding|al|finals <airport> [words];
// fly [word] ilslanding [target words]; fly [left|right] holding|hl.
bool handle_fly(const CommandLine& line, bool& result);
// takeoff|t/o [alt]; run takeoff|t/o [alt].
bool handle_takeoff(const CommandLine& line, bool& result);

// The approach geometry `fly ilslanding` falls back to when the settings leave the entry points on
// the threshold (0): the normal ILS approach.
inline constexpr double NORMAL_ILS_ENTRY_DISTANCE_NM = 12.0;
inline constexpr double NORMAL_APPROACH_ENTRY_ALTITUDE_FT = 3500.0;
inline constexpr double NORMAL_APPROACH_ENTRY_DISTANCE_NM = 20.0;
inline constexpr double NORMAL_APPROACH_ENTRY_OFFSET_DEG = 20.0;

// Takes the normal ILS approach geometry (and says so on the console) when the settings leave an
// entry point on the threshold. Every use of the entry points calls it first.
void ils_geometry_defaults();

// A holding's short legs are at least this long (km): with the 1000 m capture radius a shorter
// leg has its fixes captured back to back and the pattern collapses.
inline constexpr double MIN_HOLDING_SHORT_LEG_KM = 2.0;
