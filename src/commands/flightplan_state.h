#pragma once
// Flight-plan switches shared between the menu, the runner and the control cycle.

#include <cstdio>

extern bool fp_mustload;    // the menu asked for "load fp" at the next cycle
extern bool fp_mustimport;  // the menu asked for "import fp"
extern bool fp_mustrun;     // the menu asked for "run fp"
extern bool fp_loaded;
extern bool fp_imported;
extern bool fp_running;
extern bool fp_saved;
extern bool fp_paused;
extern bool blocktimeacc;   // while set, every cycle forces the simulation rate to 1

// The plan file chosen in a dialog: its full path (empty until one is chosen) and its file name
// without the extension; "load fp" without a name reads fp_path, else Flightplans/<fp_name>.txt.
inline constexpr int FP_PATH_SIZE = 256;
extern char fp_path[FP_PATH_SIZE];
extern char fp_name[FP_PATH_SIZE];

// Track recording into a plan file ("start rec" to "stop rec").
extern bool recording;
extern std::FILE* rec_fp;

// How the last started plan ended, for a scripted run that waits for it.
enum class PlanEnd {
    none,       // not ended (running, paused, or never run)
    completed,  // ran to its last line ("End of flight plan, sir.")
    failed,     // stopped by a fault: a chained plan that did not load, a manoeuvre that ended
};
extern PlanEnd fp_end;
