#pragma once
// The console: the operator's line-oriented conversation with the program. Every reply goes out
// through add_keyb_buffer; a line typed behind the prompt goes to the command interpreter.
//
// The console text starts with the prompt ">"; every line written ends with "\r\n>". It never
// holds more than 896 characters after an append: old text leaves from the front in blocks of at
// least 131 characters. Headless, the console is standard output (each message one line) and
// standard input (each line a command), each line written after the simulated time "[hh:mm:ss] "
// unless that is switched off.

#include <string>

// mode 0: console; 1: console and speech; 2: speech only. Safe from any thread.
void add_keyb_buffer(const char* text, int mode);

// The panel that shows the console comes and goes: ap_panel_up (core/module_init.h) is set under
// the console's lock, since other threads' replies look at it. Main thread.
void console_set_panel(bool up);

// Where the prefix takes the simulated time from (s): the program's start hands in a reader of
// the cycle's clock, so the flight control never calls up into the console. Null: 0. Read by the
// thread that writes the reply: the program's reader gives other threads the published
// snapshot's time (core/snapshot.h), never the record's.
void console_set_clock(double (*now_s)());
// Whether headless console lines on standard output begin with the simulated time (default on).
void console_set_time_prefix(bool on);
// "[00:02:31] " for 151.x s: the prefix of a headless console line written at that simulated time.
std::string console_time_prefix(double simtime_s);

// The console text now (a copy).
std::string console_text();
// Starts the console with the first prompt (when the panel is created) or clears it.
void console_reset();
// Replaces the console text (the console field's own edits, at most 1023 characters kept).
void console_set_text(const std::string& text);

// The operator typed `typed` behind the prompt and pressed Enter: the line is taken from the
// console text as typed there and handed to the interpreter (main thread only).
void console_enter_line(const std::string& typed);

// Command lines from other threads (LAN clients, the voice recogniser) and the program's own
// scripted lines: queued here and run on the main thread in arrival order by run_posted_commands,
// which the timer calls before every cycle. The one way in for any thread but the main one.
void post_command_line(const std::string& line);
void run_posted_commands();

// Headless: takes every complete line already waiting on standard input and runs it, without
// waiting for more. End of input stops the reading, not the program.
void poll_standard_input();
