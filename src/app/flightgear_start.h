#pragma once
// Flying FlightGear: the fgfs command line Skyvane prints, and the checks of the options that
// apply when FlightGear is the simulator.

#include <cstdio>
#include <string>

#include "app/options.h"

// Writes the protocol files and prints the fgfs command line (one line) to `out`. Exit code:
// 0, or 2 with a message on `err` when the files cannot be written.
int print_fgfs_command(const FrameOptions& options, std::FILE* out, std::FILE* err);

// With --sim flightgear, FlightGear's own command line places the aircraft: start options of the
// built-in simulator are refused here, with one line in `error`.
bool check_flightgear_options(const FrameOptions& options, std::string& error);
