#pragma once
// The number arguments of a command line, checked without running it: what the handlers would
// answer "Bad number in ..." (or refuse as a position or heading out of range) at run time, so
// that a plan check finds it before the flight does. The same readings as the handlers
// (arg_double, arg_int, the coordinate rule).

#include <string>

// "" when every number argument of `line` reads; else the reason ("bad number 'nan'", "latitude
// '999' out of range", ...). Lines of commands without number arguments always pass.
std::string argument_fault(const char* line);
