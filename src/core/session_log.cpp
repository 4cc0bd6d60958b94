/*
 * Writes the session log: open_session_log creates the file and its header, the write functions
 * append single flushed lines, and close_session_log writes a closing line and nulls the handle.
 * Before opening, after closing or when opening failed, filep_dbg is null and every write is
 * silently skipped. The file also holds the local-time helper and the in-place string helpers.
 */
#include "core/session_log.h"

#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>

std::FILE* filep_dbg = nullptr;
bool writedebugfile = true;
double version = 1.51;

namespace {
constexpr const char* rule = "----------------------------------------------------------------";

void write_line(const char* text)
{
    if (!filep_dbg) return;
    std::fputs(text, filep_dbg);
    std::fputc('\n', filep_dbg);
    std::fflush(filep_dbg);
}

void write_dated_line(const char* prefix)
{
    const LocalTime t = local_time_now();
    char line[256];
    // Month comes first, then day and four-digit year, then the time with three-digit
    // milliseconds.
    std::snprintf(line, sizeof line, "%s %02i/%02i/%04i: Local time %02i:%02i:%02i %03i", prefix,
                  t.month, t.day, t.year, t.hour, t.minute, t.second, t.millisecond);
    write_line(line);
}
}  // namespace

LocalTime local_time_now()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(now);
    // Milliseconds within the current second, taken from the epoch count modulo 1000.
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm tm_local{};
    localtime_r(&secs, &tm_local);
    return LocalTime{tm_local.tm_year + 1900, tm_local.tm_mon + 1, tm_local.tm_mday,
                     tm_local.tm_hour,        tm_local.tm_min,     tm_local.tm_sec,
                     static_cast<int>(ms)};
}

bool open_session_log(const std::string& directory)
{
    // Reopening closes the previous file first, and mode "w" empties any existing log.
    if (filep_dbg) std::fclose(filep_dbg);
    const std::string path = (std::filesystem::path(directory) / "session_dbg.txt").string();
    filep_dbg = std::fopen(path.c_str(), "w");
    if (!filep_dbg) return false;
    write_line("Session debug file created for writing. ");
    write_line(rule);
    write_dated_line("Session started at:");
    char line[64];
    std::snprintf(line, sizeof line, "Skyvane Version: %3.2f", version);
    write_line(line);
    write_line(rule);
    return true;
}

void add_dbgfile(const char* text)
{
    if (writedebugfile) write_line(text);
}

void write_dbgline(const char* text) { write_line(text); }

void write_session_closed_lines()
{
    if (!writedebugfile) return;
    write_line(rule);
    write_dated_line("Session closed at:");
    write_line(rule);
}

void close_session_log()
{
    if (!filep_dbg) return;
    // Written whatever writedebugfile says.
    write_line("Session_dbg file closed normally. ");
    std::fclose(filep_dbg);
    filep_dbg = nullptr;
}

char* trim(char* text)
{
    if (!text) return text;
    std::size_t start = 0;
    while (text[start] == ' ' || text[start] == '\t') ++start;
    std::size_t len = std::strlen(text + start);
    // memmove is needed because source and destination overlap, and len + 1 carries the
    // terminator. For "  ab \n", start is 2 and len is 4, then the loop below strips '\n' and ' '
    // to leave "ab".
    if (start > 0) std::memmove(text, text + start, len + 1);
    while (len > 0 && (text[len - 1] == ' ' || text[len - 1] == '\t' || text[len - 1] == '\n'))
        text[--len] = '\0';
    return text;
}

char* uppercase(char* text)
{
    if (!text) return text;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 'a' + 'A');
    return text;
}
