#pragma once
// The one entry point of the command language, and what handlers get from it.

// Processes one command line (at most 255 characters; longer input is cut). Returns true when a
// handler (or the comment rule) claimed the line.
bool EnterCommand(char* line);

// One line split into words at blanks (character 32 only). Tokens beyond `count` read as "".
struct CommandLine {
    static constexpr int max_tokens = 256;
    const char* tok[max_tokens];
    int count;          // words, a trailing "and" included
    char copy[256];     // the whole line as received
    const char* word(int i) const { return i >= 0 && i < count ? tok[i] : ""; }
    bool is(int i, const char* text) const;  // exact, case-sensitive
};

// A handler claims the line (returns true) or lets the next one try (false). A handler that has
// claimed a line reports a failure through its own reply; `result` is what EnterCommand returns.
using CommandHandler = bool (*)(const CommandLine& line, bool& result);

// The handlers of the mode commands (switching the channels off, ...).
bool handle_stop_commands(const CommandLine& line, bool& result);
