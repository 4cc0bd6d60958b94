#pragma once
// The session log "session_dbg.txt": created anew at each start in the directory the program was
// started in, one line per call, flushed after each line so a crash loses nothing.

#include <cstdio>
#include <string>

extern std::FILE* filep_dbg;   // the open session log, null before opening and after closing
extern bool writedebugfile;    // enables add_dbgfile and the session-closed lines
extern double version;         // program version shown in the log header

// Creates the log in `directory` (the start directory) and writes its five header lines.
// Returns false when the file cannot be created; the program then runs without a log.
bool open_session_log(const std::string& directory = ".");

// Writes `text` and a line feed, then flushes; does nothing unless writedebugfile is set.
void add_dbgfile(const char* text);

// The three session-closed lines (rule, date and time, rule), only with writedebugfile.
void write_session_closed_lines();

// Writes a line whatever writedebugfile says (the frame's own start-up and shutdown lines).
void write_dbgline(const char* text);

// Writes the last line and closes the file.
void close_session_log();

// The local date and time now, to the millisecond.
struct LocalTime {
    int year, month, day, hour, minute, second, millisecond;
};
LocalTime local_time_now();

// Removes leading spaces and tabs and trailing spaces, tabs and line feeds in place (carriage
// returns stay). Returns its argument.
char* trim(char* text);

// Turns a..z into A..Z in place and returns its argument.
char* uppercase(char* text);
