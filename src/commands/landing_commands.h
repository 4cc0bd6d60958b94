#pragma once
// display landingeval: the evaluation of the touchdown the control cycle has just detected.

#include "commands/interpreter.h"

bool handle_display_landingeval(const CommandLine& line, bool& result);
