#pragma once
// The "builtin" backend: the in-process built-in simulator (sim/), as if it were a simulator
// program running beside Skyvane.
//
// The simulator is one per process. It starts with the first open (or builtin_start) from the
// start configuration, runs only inside SimConnect_CallDispatch (by the program clock's elapsed
// time times its simulation rate, in its own fixed steps) and keeps its state between
// connections. builtin_stop makes it quit: every connection gets SimStop and the quit record at
// its next dispatch, and opens fail until builtin_start.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/simconnect/backend.h"

namespace skyvane::sim {
class Simulator;
}

namespace sc {

enum class BuiltinTurbulence { none, light, moderate, severe };

struct BuiltinStart {
    std::string aircraft;  // aircraft file name without extension ("c172"); empty: the default
    double latitude_deg = 49.4987;
    double longitude_deg = 11.0669;
    double heading_deg = 270.0;  // true
    bool on_ground = true;       // parked, engine at idle; else in level flight, trimmed
    double altitude_ft = 3000.0; // MSL, in the air only
    double airspeed_kt = 0.0;    // indicated, in the air only; 0: a helicopter hovers, an
                                 // aeroplane takes its cruise speed
    double wind_direction_deg = 0.0;  // true, where it blows from
    double wind_speed_kt = 0.0;
    BuiltinTurbulence turbulence = BuiltinTurbulence::none;
    std::uint64_t seed = 1;      // turbulence and traffic
    double simulation_rate = 1.0;
    bool traffic = true;
    bool unlimited_fuel = false;  // the tanks never empty (Simulator::set_fuel_unlimited)
};

// The configuration the next start uses. Does not touch a running simulator.
void builtin_configure(const BuiltinStart& start);
const BuiltinStart& builtin_configuration();

// Runs after every start (and every loaded flight), before the first step: the place to fill the
// simulator's world (airports, runways, ILS) or set its clock and weather in more detail.
void builtin_on_start(std::function<void(skyvane::sim::Simulator&)> hook);

// Starts the simulator from the configuration, if it is not running. False (and a log line) when
// the configuration cannot be flown (an aircraft file that does not load).
bool builtin_start();
// The simulator quits. Connections get SimStop and quit at their next dispatch.
void builtin_stop();
bool builtin_running();

// Loads a new flight into the running simulator: connections get SimStop, FlightLoaded and
// SimStart, in that order, at their next dispatch.
bool builtin_load_flight(const BuiltinStart& start);

// The pilot operates the simulator: pauses or unpauses it (connections get Paused / Unpaused),
// or performs one of its events ("SIM_RATE_INCR", data), which connections that put the event
// into a notification group are told of. False when the simulator is not running or the event is
// unknown.
bool builtin_pilot_pause(bool paused);
bool builtin_pilot_event(const char* event_name, std::uint32_t data = 0);
// The pilot saves the flight (nothing is written; connections get FlightSaved).
bool builtin_pilot_save_flight();

// The running simulator, or null: for tests and for feeding its world. Never keep the pointer
// across builtin_stop.
skyvane::sim::Simulator* builtin_simulator();

// Used by make_backend.
std::unique_ptr<Backend> make_builtin_backend();

}  // namespace sc
