#pragma once
// Commands that operate the aircraft and the simulator directly: brakes, engines, radios, trim,
// time acceleration, pause, direct control surfaces, flaps, gear, lights, views and switches.
// Each handler claims the lines of its forms (see interpreter.h for the contract); they sit in
// the interpreter's matching order where their words belong.

#include "commands/interpreter.h"

// set current utc; set brakes x; release|operate brakes|parkingbrake(s); engine start|stop
bool handle_aircraft_systems(const CommandLine& line, bool& result);
// set nav1|nav2|com|xpndr|transponder f
bool handle_set_radios(const CommandLine& line, bool& result);
// set elevatortrim|et p; set timeacc|timeacceleration x; timeacc plus|minus; ta x;
// block|deblock timeacc|timeacceleration; pause; unpause
bool handle_trim_and_time(const CommandLine& line, bool& result);
// burn; direct surfaces and flaps; toggle, view; operate gear; smoke, joystick, autorudder;
// inverse, normal controls; gear, spoilers, lights; operate|release wheelbrake; retrothrust;
// throttle zero, set throttle; surfaces neutral; move me|tgt
bool handle_aircraft_operations(const CommandLine& line, bool& result);
// stop engines
bool handle_stop_engines(const CommandLine& line, bool& result);
