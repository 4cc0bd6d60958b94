#pragma once
// Reading a flight-plan file into the lines the line table stores, with the file's faults.
//
// Format: plain 8-bit text, one command line per line. A UTF-8 byte-order mark at the start is
// skipped; each line is trimmed (leading blanks and tabs; trailing blanks, tabs, CR and LF); a
// trimmed line of at most one character, or one beginning with "//", is dropped. Faults that
// refuse the whole file, each reported "FILE:LINE: reason" with the 1-based line of the file:
// a NUL byte (a UTF-16 file, or not text at all), a line over 254 characters (it would be cut
// into extra commands), more than 1024 stored lines.

#include <string>
#include <string_view>

#include "platform/files/read_file.h"
#include <vector>

inline constexpr int FP_MAX_LINE_CHARS = 254;

struct PlanFileLine {
    std::string text;  // trimmed
    int file_line;     // 1-based line of the file it came from
};

struct PlanFileRead {
    std::vector<PlanFileLine> lines;   // empty when `errors` is not
    std::vector<std::string> errors;   // "FILE:LINE: reason"; any error refuses the file
    std::vector<std::string> unknown;  // "FILE:LINE: not recognized" for lines no command claims
    bool opened = false;               // the file could be read at all
    platform::ReadFault open_fault = platform::ReadFault::none;
    std::string open_error;            // why not: "FILE: is a directory", ...
};

// No plan comes near this (1024 stored lines of at most 254 characters, and their comments).
inline constexpr std::size_t FP_MAX_FILE_BYTES = 4u << 20;

// Splits `bytes` (the whole file) by the rules above; `file` names it in the messages. Lines no
// command would claim are listed in `unknown`; they are still stored.
PlanFileRead read_plan_text(std::string_view bytes, const std::string& file);
// Reads the file at `path` and splits it; opened is false, with open_error, when it is missing,
// not a regular file or larger than FP_MAX_FILE_BYTES.
PlanFileRead read_plan_file(const std::string& path);

// "Flightplans/<name>.txt" (or `relative` as given) under the working directory when it exists
// there, else under the shipped data directory when it exists there, else the working-directory
// path (which then fails to open with its own name in the message).
std::string find_plan_path(const std::string& relative);
