#include "core/console.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "commands/interpreter.h"
#include "core/message_box.h"
#include "core/console_lock.h"
#include "core/module_init.h"
#include "core/speech_queue.h"
#include "settings/settings_globals.h"

namespace {

constexpr std::size_t CONSOLE_LIMIT = 893;  // beyond this, old text is dropped ...
constexpr std::size_t DROP_BLOCK = 131;     // ... in blocks of at least this many characters
constexpr std::size_t MAX_LINE = 255;       // the longest command line the interpreter takes

// Guards the console text, the posted command lines and the speech queue (core/console_lock.h).
std::mutex& console_lock = console_mutex();
std::string console = ">";
std::deque<std::string> posted;
std::string stdin_pending;  // a line read in part (at most MAX_LINE + 2 bytes: a CR may end it)
std::size_t stdin_dropped = 0;  // bytes of an overlong line thrown away so far; 0: none
bool stdin_open = true;
bool time_prefix = true;
double (*clock_source)() = nullptr;  // the simulated time now, s

// Standard output, headless: each line of the text (a reply may hold several, "\r\n" apart) on
// its own line, after the simulated time unless that is off.
void print_console_lines(const char* text)
{
    const std::string prefix =
        time_prefix ? console_time_prefix(clock_source ? clock_source() : 0.0) : std::string();
    std::string out;
    const char* line = text;
    for (;;) {
        const std::size_t n = std::strcspn(line, "\r\n");
        out += prefix;
        // Control bytes (a terminal's escape sequences among them) are shown, not obeyed.
        for (std::size_t k = 0; k < n; ++k) {
            const auto c = static_cast<unsigned char>(line[k]);
            if (c < 0x20 || c == 0x7f) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += '\n';
        line += n;
        if (*line == '\r') ++line;
        if (*line == '\n') ++line;
        if (*line == '\0') break;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void refuse_long_line(std::size_t bytes)
{
    char text[96];
    std::snprintf(text, sizeof text, "Line too long (%zu characters, at most %zu): not run.", bytes, MAX_LINE);
    add_keyb_buffer(text, 0);
}

// A line longer than the interpreter takes is refused whole: cut, "load fp" of a long path would
// load another file and "set alt 45000 ..." another altitude.
void run_line(const std::string& line)
{
    if (line.size() > MAX_LINE) {
        refuse_long_line(line.size());
        return;
    }
    char buffer[MAX_LINE + 1];
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());
    EnterCommand(buffer);
}

}  // namespace

std::mutex& console_mutex()
{
    static std::mutex lock;
    return lock;
}

void add_keyb_buffer(const char* text, int mode)
{
    if (!text) return;
    std::lock_guard<std::mutex> guard(console_lock);
    if (speechoutput && (mode == 1 || mode == 2)) speech_append_locked(text);
    if (mode == 2 || !ap_panel_up) return;  // speech only, or no panel and so no console
    std::string buf = console.substr(0, 1023);
    const std::size_t m = std::strlen(text);
    if (buf.size() + m > CONSOLE_LIMIT) buf.erase(0, std::min(buf.size(), DROP_BLOCK + m));
    buf += text;
    buf += "\r\n>";
    console = buf;
    if (headless) print_console_lines(text);
}

void console_set_clock(double (*now_s)())
{
    std::lock_guard<std::mutex> guard(console_lock);
    clock_source = now_s;
}

void console_set_time_prefix(bool on)
{
    std::lock_guard<std::mutex> guard(console_lock);
    time_prefix = on;
}

std::string console_time_prefix(double simtime_s)
{
    // Whole seconds, cut down (a line at 151.9 s was written in the 151st second); a clock that is
    // not (yet) running counts as 0.
    const long long s = std::isfinite(simtime_s) && simtime_s > 0 ? static_cast<long long>(simtime_s) : 0;
    char text[48];
    std::snprintf(text, sizeof text, "[%02lld:%02lld:%02lld] ", s / 3600, s / 60 % 60, s % 60);
    return text;
}

void console_set_panel(bool up)
{
    std::lock_guard<std::mutex> guard(console_lock);
    ap_panel_up = up;
}

std::string console_text()
{
    std::lock_guard<std::mutex> guard(console_lock);
    return console;
}

void console_reset()
{
    std::lock_guard<std::mutex> guard(console_lock);
    console.assign(1, '>');  // (assigning the literal trips a false -Wrestrict in GCC 12)
}

void console_set_text(const std::string& text)
{
    std::lock_guard<std::mutex> guard(console_lock);
    console = text.substr(0, 1023);
}

void console_enter_line(const std::string& typed)
{
    std::string line;
    {
        std::lock_guard<std::mutex> guard(console_lock);
        // The command is the console's last line with what was typed behind it, whole: however
        // full the console is, the line is never cut by the text shown before it.
        const auto lf = console.rfind('\n');
        const auto take = [&line](const std::string& text, std::size_t from) {
            for (std::size_t k = from; k < text.size(); ++k)
                if (text[k] != '>' && text[k] != '\r' && text[k] != '\n') line += text[k];
        };
        take(console, lf == std::string::npos ? 0 : lf + 1);
        take(typed, 0);
        std::string buf = (console + typed.substr(0, 1023)).substr(0, 1023);
        if (buf.size() > CONSOLE_LIMIT) buf.erase(0, DROP_BLOCK);
        buf += "\r\n>";
        console = buf;
    }
    if (!line.empty()) run_line(line);
}

void post_command_line(const std::string& line)
{
    std::lock_guard<std::mutex> guard(console_lock);
    posted.push_back(line);
}

void run_posted_commands()
{
    for (;;) {
        std::string line;
        {
            std::lock_guard<std::mutex> guard(console_lock);
            if (posted.empty()) return;
            line = std::move(posted.front());
            posted.pop_front();
        }
        run_line(line);
    }
}

void poll_standard_input()
{
    while (stdin_open) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        if (poll(&p, 1, 0) <= 0 || !(p.revents & (POLLIN | POLLHUP))) return;
        char chunk[4096];
        const ssize_t n = read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            stdin_open = false;  // end of input: the run goes on
            if (stdin_dropped > 0)
                refuse_long_line(stdin_dropped);
            else if (stdin_pending.size() > MAX_LINE)
                refuse_long_line(stdin_pending.size());
            else if (!stdin_pending.empty())
                console_enter_line(stdin_pending);
            stdin_pending.clear();
            stdin_dropped = 0;
            return;
        }
        // Each byte is looked at once: a line is kept only up to one byte more than the
        // longest command, the rest of an overlong line is counted and dropped up to its end.
        for (ssize_t k = 0; k < n; ++k) {
            const char c = chunk[k];
            if (c != '\n') {
                if (stdin_dropped > 0) {
                    ++stdin_dropped;
                } else if (stdin_pending.size() <= MAX_LINE + 1) {
                    stdin_pending += c;
                } else {
                    stdin_dropped = stdin_pending.size() + 1;
                    stdin_pending.clear();
                }
                continue;
            }
            if (stdin_dropped > 0) {
                refuse_long_line(stdin_dropped);
                stdin_dropped = 0;
                continue;
            }
            std::string line;
            line.swap(stdin_pending);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.size() > MAX_LINE)
                refuse_long_line(line.size());
            else
                console_enter_line(line);
        }
    }
}
