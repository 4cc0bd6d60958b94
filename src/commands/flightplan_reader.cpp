/*
 * Turns a flight-plan file into the trimmed lines the line table stores, and checks them.
 * read_plan_file reads the whole file with a size bound, then hands the bytes to read_plan_text,
 * which splits, trims and filters them. The first fault in a file stops the split and clears every
 * stored line. Lines that no command claims are only listed as warnings. find_plan_path picks
 * which copy of a relative path to open: the working directory's or the shipped data directory's.
 */
#include "commands/flightplan_reader.h"

#include <cstdio>
#include <filesystem>

#include "commands/flightplan_types.h"
#include "commands/interpreter.h"

#ifndef SKYVANE_DATA_DIR
#define SKYVANE_DATA_DIR "data"
#endif

namespace {

std::string at(const std::string& file, int line, const char* reason)
{
    return file + ":" + std::to_string(line) + ": " + reason;
}

bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

PlanFileRead read_plan_text(std::string_view bytes, const std::string& file)
{
    PlanFileRead r;
    r.opened = true;
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    int file_line = 0;
    std::size_t pos = 0;
    while (pos < bytes.size()) {
        ++file_line;
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        std::string_view raw = bytes.substr(pos, end - pos);
        // After the last line this points past the end and ends the loop, so a file ending in "\n"
        // gets no extra empty line.
        pos = end + 1;
        if (raw.find('\0') != std::string_view::npos) {
            r.errors.push_back(at(file, file_line, "NUL byte: not an 8-bit text file (UTF-16?)"));
            break;
        }
        // CR is cut before the length check, so a CRLF file may still hold lines of exactly 254
        // characters.
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        if (raw.size() > static_cast<std::size_t>(FP_MAX_LINE_CHARS)) {
            r.errors.push_back(at(file, file_line, "line longer than 254 characters"));
            break;
        }
        while (!raw.empty() && is_blank(raw.front())) raw.remove_prefix(1);
        while (!raw.empty() && (is_blank(raw.back()) || raw.back() == '\r')) raw.remove_suffix(1);
        // Blank lines, one-character lines and comment lines are dropped before the 1024 limit, so
        // they never count toward it.
        if (raw.size() <= 1 || raw.substr(0, 2) == "//") continue;
        if (r.lines.size() >= static_cast<std::size_t>(MAX_FPLINES)) {
            r.errors.push_back(at(file, file_line, "more than 1024 lines"));
            break;
        }
        r.lines.push_back({std::string(raw), file_line});
    }
    // Any error empties `lines`, keeping the rule that a refused file stores nothing.
    if (!r.errors.empty()) {
        r.lines.clear();
        return r;
    }
    // "end" and "en" are the runner's own: never handed to the interpreter.
    for (const PlanFileLine& l : r.lines)
        if (l.text != "end" && l.text != "en" && !command_claimed(l.text.c_str())) r.unknown.push_back(at(file, l.file_line, "not recognized"));
    return r;
}

PlanFileRead read_plan_file(const std::string& path)
{
    std::string bytes;
    const platform::ReadResult read = platform::read_regular_file(path, FP_MAX_FILE_BYTES, bytes);
    // `opened` stays false here, which is how callers tell a file that could not be read from a
    // file with faulty lines.
    if (!read) {
        PlanFileRead r;
        r.open_fault = read.fault;
        r.open_error = read.message;
        return r;
    }
    return read_plan_text(bytes, path);
}

std::string find_plan_path(const std::string& relative)
{
    std::error_code ec;
    // The error_code overload makes a filesystem failure count as "not there" instead of throwing.
    if (std::filesystem::is_regular_file(relative, ec)) return relative;
    const std::filesystem::path shipped = std::filesystem::path(SKYVANE_DATA_DIR) / relative;
    if (std::filesystem::is_regular_file(shipped, ec)) return shipped.string();
    // Falling back to the unchanged path lets the later open fail with the name the user gave.
    return relative;
}
