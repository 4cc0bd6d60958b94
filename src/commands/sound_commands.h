#pragma once
// Sound effects by name ("play sound ding"). The program asks for them everywhere (panel clicks,
// waypoints, landings); this build has no sound output yet, so the request is noted in the
// session log instead of played, and the line never ends as unrecognized.

#include "commands/interpreter.h"

// play sound NAME (at least three words).
bool handle_play_sound(const CommandLine& line, bool& result);
