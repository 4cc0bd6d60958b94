#pragma once
// Checking a plan file without flying it (the --check-plan option): no simulator, no window.

#include <cstdio>
#include <string>

#include "commands/flightplan_import.h"

// Prints the lines the line table would hold, numbered from 0 as "run fp N" counts them, to `out`;
// the file's faults and the lines no command claims ("FILE:LINE: reason") to `err`. A simulator
// plan (".pln" or ".xml", any letter case) is converted first, with `header` and the cruising
// speed `cruising_speed_kt`. Returns the exit code: 0 for a clean plan, 1 for a refused or
// unreadable file, any line not recognized or any number a command would refuse.
int check_plan_file(const std::string& path, ImportHeader header, double cruising_speed_kt, std::FILE* out,
                    std::FILE* err);
