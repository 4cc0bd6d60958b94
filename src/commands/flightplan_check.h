#pragma once
// Checking a plan file without flying it (the --check-plan option): no simulator, no window.

#include <cstdio>
#include <string>

// Prints the lines the line table would hold, numbered from 0 as "run fp N" counts them, to `out`;
// the file's faults and the lines no command claims ("FILE:LINE: reason") to `err`. Returns the
// exit code: 0 for a clean plan, 1 for a refused or unreadable file or any line not recognized.
int check_plan_file(const std::string& path, std::FILE* out, std::FILE* err);
