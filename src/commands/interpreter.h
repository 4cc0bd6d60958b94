#pragma once
// The one entry point of the command language, and what handlers get from it.

// Processes one command line (at most 255 characters; longer input is cut). Returns true when a
// handler (or the comment rule) claimed the line and did not report a failure. The caller's
// buffer is only read.
bool EnterCommand(char* line);

// The running flight plan hands its current line over: as EnterCommand, and a comment, an
// unrecognized line or a trailing "and" of that line moves the plan on by one line. Lines the
// program or the operator enter meanwhile (sounds, a manoeuvre's own steps, typed lines) never
// move the plan.
bool EnterPlanLine(char* line);

// A line the program itself enters (a button, a menu item, a manoeuvre's own step): formatted
// into the record's command buffer (cut at its size) and handed to EnterCommand. Returns false
// without running anything while there is no state record. Lines from outside (typed or posted)
// go through the console instead, which refuses an overlong line whole rather than cutting it.
bool SubmitCommand(const char* format, ...) __attribute__((format(printf, 1, 2)));

// One line split into words at blanks (character 32 only; a tab is part of a word). The words
// point into the record's own copy of the line, so the record is neither copied nor moved.
struct CommandLine {
    static constexpr int max_tokens = 256;
    const char* tok[max_tokens];
    int count;            // words, a trailing "and" included
    char copy[256];       // the whole line as received, cut to 255 characters
    char words[256];      // the same text, NUL between the words

    CommandLine() = default;
    CommandLine(const CommandLine&) = delete;
    CommandLine& operator=(const CommandLine&) = delete;

    // Cuts `line` to 255 characters and splits it; a null line gives no words.
    void split(const char* line);
    // Word i, or "" beyond the last word.
    const char* word(int i) const { return i >= 0 && i < count ? tok[i] : ""; }
    // Exact, case-sensitive comparison; a word beyond the last equals nothing.
    bool is(int i, const char* text) const;
    // Either of two forms of one word ("alt" or "altitude").
    bool is(int i, const char* text, const char* alternative) const
    {
        return is(i, text) || is(i, alternative);
    }
};

// Whether some handler (or the comment rule) would claim `line`, decided from the words of the
// line and their count without running any handler: nothing changes, nothing is logged. Flight
// plans are checked with it when they are loaded.
bool command_claimed(const char* line);

// A handler claims the line (returns true) or lets the next one try (false). A handler that has
// claimed a line reports a failure through its own reply; `result` is what EnterCommand returns
// (true unless the handler sets it false). Handlers run only while the state record exists.
using CommandHandler = bool (*)(const CommandLine& line, bool& result);

// Composes a reply in the state record's `message` and hands it to the console: mode 0 console,
// 1 console and speech, 2 speech only. Does nothing while there is no state record.
void reply(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
