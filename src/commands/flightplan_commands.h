#pragma once
// The flight-plan commands: loading, running, stopping, resuming, looping and waiting, the
// reference file, and recording the flown track into a plan. Each handler claims the lines of its
// forms (see interpreter.h for the contract).

#include <cstdint>
#include <string>

#include "commands/interpreter.h"

// What a running plan waits for (fpwaitkind). 0 is a manoeuvre's wait, released by the manoeuvre.
enum FpWaitKind : std::int32_t {
    FPWAIT_MANOEUVRE = 0,
    FPWAIT_SECONDS = 1,        // seconds of simulated time (scaled by the time acceleration)
    FPWAIT_ABS_SECONDS = 2,    // seconds of system time
    FPWAIT_FREEPAD = 3,        // only the operator's release
    FPWAIT_ALTCLIMB = 4,
    FPWAIT_ALTDESC = 5,
    FPWAIT_DISTIN = 6,
    FPWAIT_DISTOUT = 7,
    FPWAIT_SINKRATE = 8,
    FPWAIT_CLIMBRATE = 9,
    FPWAIT_SPEEDMORE = 10,
    FPWAIT_SPEEDLESS = 11,
    FPWAIT_ANTEROGRADE = 12,   // only the operator's release
    FPWAIT_RETROGRADE = 13,    // only the operator's release
    FPWAIT_BANKMORE = 14,
    FPWAIT_BANKLESS = 15,
    FPWAIT_PITCHMORE = 16,
    FPWAIT_PITCHLESS = 17,
    FPWAIT_YAWMORE = 18,
    FPWAIT_YAWLESS = 19,
    FPWAIT_INTERSECTION = 20,  // the bearing to the selected target crosses the value
    FPWAIT_GROUNDCONTACT = 21,
    FPWAIT_LEG = 22,           // a waypoint leg (the navigation commands set it)
    FPWAIT_INRANGE = 23,
    FPWAIT_ZULUTIME = 24,
    FPWAIT_TRACKINGCOUNTER = 25,
    FPWAIT_APPROACH = 26,      // set ils: the approach logic releases it
};

// start rec; stop rec (exactly two words).
bool handle_recording(const CommandLine& line, bool& result);
// resume flightplan.
bool handle_resume_flightplan(const CommandLine& line, bool& result);
// load fp|flightplan [name]; load ref|reference <name>.
bool handle_load_flightplan(const CommandLine& line, bool& result);
bool handle_load_reference(const CommandLine& line, bool& result);
// loop [line [times]]; wait ...
bool handle_loop_wait(const CommandLine& line, bool& result);
// run fp|flightplan [line]; stop fp|flightplan.
bool handle_run_stop_flightplan(const CommandLine& line, bool& result);

// Loads the plan file at `path` into the line table, naming the plan `name`; reports on the
// console. A refused file leaves the table empty and fplinecount 0. A plan that is running when
// another is loaded (a "load fp" line of the plan) is replaced and continues at its line 0.
bool load_flightplan(const std::string& path, const char* name);

// The plan ran to its end: "stop flightplan", then "End of flight plan, sir.".
void end_flightplan();
// The plan cannot go on: it stops where it is (lines and marks kept) and says why.
void fail_flightplan(const char* reason);

// Counts the plans loaded; the runner sees a plan replaced by its own line by the change.
extern unsigned fp_generation;
// The runner's memory of a wait: whether the manoeuvre a kind-0 wait stands for has started,
// and the bearing of the previous cycle for the intersection wait (NaN: none yet).
extern bool fp_manoeuvre_started;
extern double fp_previous_bearing;
