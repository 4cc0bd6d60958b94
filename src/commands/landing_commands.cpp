/*
 * Claims only the exact two-word line "display landingeval" and shows the touchdown evaluation.
 */
#include "commands/landing_commands.h"

#include "flightcontrol/landing_eval.h"

bool handle_display_landingeval(const CommandLine& line, bool& result)
{
    // A third word, even a trailing "and", leaves the line unclaimed here.
    if (!line.is(0, "display") || !line.is(1, "landingeval") || line.count != 2) return false;
    display_landing_evaluation();
    result = true;
    return true;
}
