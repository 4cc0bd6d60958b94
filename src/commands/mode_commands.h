#pragma once
// The autopilot mode commands: engaging and disengaging the four channels and giving them their
// set-points. Each handler claims the lines of its forms (see interpreter.h for the contract).

#include "commands/interpreter.h"

extern bool show_profile;  // the altitude profile mode (height above ground) is on

// Vertical channel: set climb|desc ..., set alt|altitude, set wpalt|waypointaltitude,
// set ils|approach (two words), ignore|follow gs|glideslope.
bool handle_set_climb(const CommandLine& line, bool& result);
bool handle_set_altitude(const CommandLine& line, bool& result);
bool handle_set_waypoint_altitude(const CommandLine& line, bool& result);
bool handle_glideslope(const CommandLine& line, bool& result);

// Speed channel: set speed|ias ...; run|maintain speed|spd.
bool handle_set_speed(const CommandLine& line, bool& result);
bool handle_run_speed(const CommandLine& line, bool& result);

// Attitude channel: head, set heading, headtarget, nav, vectorheading, vectortarget, bank, pitch.
bool handle_lateral_modes(const CommandLine& line, bool& result);

// Compound modes by one word (land, lnd, hold, hld) and the run words (run land|hold|target
// vectorland|altprofile|apv|aph).
bool handle_compound_modes(const CommandLine& line, bool& result);
bool handle_run_modes(const CommandLine& line, bool& result);

// Every engaged panel mode button clicked off: switch apbuttons off.
bool handle_switch_apbuttons(const CommandLine& line, bool& result);
// The autopilot master on or off, as the panel's AP button switches it: switch ap on|off.
bool handle_switch_ap(const CommandLine& line, bool& result);

// Switching off: stop, stop all|formation|aph|aps|apv|apa.
bool handle_stop_commands(const CommandLine& line, bool& result);
