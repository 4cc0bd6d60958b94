#pragma once
// Switches of the control laws beside the state record.

#include <string>

extern bool retrothrust;        // the throttle law asks for reverse thrust
extern int display_debug_str;   // 1: the climb law formats its terms into dbg_str
extern char dbg_str[512];

// Percent output clamped to [lo, hi]; a value that is not finite becomes 0 (a corrupt reading
// must never move a surface).
double clamp_output(double v, double lo, double hi);
