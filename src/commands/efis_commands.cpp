/*
 * Three console commands, each claiming its line only when word 0 matches and then setting result.
 * print and cls change the console page's lines and switch the panel to that page (mode 2).
 * efismode picks a page from a fixed word table.
 */
#include "commands/efis_commands.h"

#include <string>

#include "core/efis_lines.h"
#include "settings/settings_globals.h"

bool handle_print(const CommandLine& l, bool& result)
{
    if (!l.is(0, "print", "echo")) return false;
    std::string text;
    for (int k = 1; k < l.count; ++k) {
        text += ' ';
        text += l.word(k);
    }
    add_efisline(text.c_str(), efis_fontsize, EFIS_GREEN);
    efismode = 2;
    result = true;
    return true;
}

bool handle_cls(const CommandLine& l, bool& result)
{
    if (!l.is(0, "cls")) return false;
    clear_efislines();
    efismode = 2;
    result = true;
    return true;
}

bool handle_efismode(const CommandLine& l, bool& result)
{
    if (!l.is(0, "efismode")) return false;
    const struct {
        const char* word;
        int mode;
    } modes[] = {{"nav", 0}, {"console", 2}, {"flightplan", 3}, {"status", 1}};
    for (const auto& m : modes) {
        if (l.is(1, m.word)) {
            efismode = m.mode;
            result = true;
            return true;
        }
    }
    return false;  // "efismode map" and the like are not recognized
}
