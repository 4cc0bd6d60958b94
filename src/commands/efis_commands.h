#pragma once
// The commands that write the EFIS console page or switch the panel's page.

#include "commands/interpreter.h"

// print|echo <words>: one green line on the console page (each word after the first preceded by
// one blank, so the line begins with a blank), and the panel shows that page.
bool handle_print(const CommandLine& l, bool& result);
// cls: empties the console page and shows it.
bool handle_cls(const CommandLine& l, bool& result);
// efismode nav|console|flightplan|status: the panel's page.
bool handle_efismode(const CommandLine& l, bool& result);
