/*
 * Keeps the console page's line buffer and counters: add_efisline fills it from the front,
 * clear_efislines empties it, and in headless runs each accepted line is also printed.
 */
#include "core/efis_lines.h"

#include <cstdio>

#include "core/message_box.h"

EFIS_LINE efislines[EFIS_LINE_COUNT];
std::int32_t efiscurrline = 0;
std::int32_t efispage = 0;
std::int32_t efismode = 0;

void clear_efislines()
{
    for (EFIS_LINE& l : efislines) l = EFIS_LINE{};
    efiscurrline = 0;
    efispage = 0;
}

namespace {
void put(EFIS_LINE& line, const char* text, std::int32_t size, std::int32_t color)
{
    std::snprintf(line.text, sizeof line.text, "%s", text ? text : "");
    line.size = size;
    line.color = color;
}
}  // namespace

bool add_efisline(const char* text, std::int32_t size, std::int32_t color)
{
    if (efiscurrline < 0) efiscurrline = 0;
    // Once 1023 lines are in use this test fires, so at most 1023 texts are kept and every later
    // call rewrites the notice in slot 1023.
    if (efiscurrline + 1 >= EFIS_LINE_COUNT) {
        put(efislines[EFIS_LINE_COUNT - 1], "End of screen buffer. Output truncated.", size, EFIS_RED);
        return false;
    }
    put(efislines[efiscurrline++], text, size, color);
    if (headless) {
        std::printf("%s\n", efislines[efiscurrline - 1].text);
        std::fflush(stdout);
    }
    return true;
}
