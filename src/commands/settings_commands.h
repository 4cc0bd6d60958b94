#pragma once
// The settings commands: options that other parts consult (flight-plan units, navigation range,
// control limits and gains, approach geometry, waypoint capture radii, helicopter control
// options, display switches). None flies the aircraft; each writes an option and, for some,
// answers on the console. Each handler claims the lines of its forms (see interpreter.h).

#include "commands/interpreter.h"

extern bool nogear;             // automatic landings keep the gear up
extern double radardlg_range;   // nm, range of the EFIS map
extern bool towermode;          // tower view of the EFIS map
extern double wp_prec_high;     // m, waypoint capture radius from 5000 ft above ground up

// set nogear; set gear.
bool handle_set_gear(const CommandLine& line, bool& result);
// set navrange normal|high; set debug cp|off; set distanceunits miles|meters;
// set speedunits knots|meters|kmh|mach; set radarrange <nm>.
bool handle_set_options(const CommandLine& line, bool& result);
// set maxbank <deg>; set maxpitch <deg>.
bool handle_set_limits(const CommandLine& line, bool& result);
// set waypointclimb <ft/min>.
bool handle_set_waypointclimb(const CommandLine& line, bool& result);
// set ils normal|short (the two-word "set ils" is the glide-path command).
bool handle_set_ils_presets(const CommandLine& line, bool& result);
// set amplification aileron|rudder|elevator <x>; set apmodeheli 3ax|4ax;
// set apcontrol airfoil|plane|helicopter; set userinput on|off.
bool handle_set_control_options(const CommandLine& line, bool& result);
// set wphitprecision <low m> <high m>; set approachentrydistance|ilsentrydistance <nm>;
// set approachentryoffset <deg>; set approachentryaltitude <ft>.
bool handle_set_navigation_parameters(const CommandLine& line, bool& result);
// set cp|ci|cd <gain>; get pid; set towermode on|off.
bool handle_climb_gains(const CommandLine& line, bool& result);
