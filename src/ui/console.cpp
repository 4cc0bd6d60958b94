#include "ui/console.h"

#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>

#include "commands/interpreter.h"
#include "ui/frame_state.h"
#include "ui/message_box.h"

namespace {

constexpr std::size_t CONSOLE_LIMIT = 893;  // beyond this, old text is dropped ...
constexpr std::size_t DROP_BLOCK = 131;     // ... in blocks of at least this many characters

std::mutex console_lock;  // guards the console text and the posted command lines
std::string console = ">";
std::deque<std::string> posted;
std::string stdin_pending;  // a line read in part
bool stdin_open = true;
bool time_prefix = true;
double clock_s = 0.0;  // the simulated time the cycle last gave, s

// Standard output, headless: each line of the text (a reply may hold several, "\r\n" apart) on
// its own line, after the simulated time unless that is off.
void print_console_lines(const char* text)
{
    const std::string prefix = time_prefix ? console_time_prefix(clock_s) : std::string();
    std::string out;
    const char* line = text;
    for (;;) {
        const std::size_t n = std::strcspn(line, "\r\n");
        out += prefix;
        out.append(line, n);
        out += '\n';
        line += n;
        if (*line == '\r') ++line;
        if (*line == '\n') ++line;
        if (*line == '\0') break;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void run_line(const std::string& line)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, "%s", line.c_str());  // cut to 255 characters
    EnterCommand(buffer);
}

}  // namespace

void add_keyb_buffer(const char* text, int mode)
{
    if (!text || mode == 2) return;  // the speech half joins with speech output
    std::lock_guard<std::mutex> guard(console_lock);
    if (!hApWindow) return;  // no panel, no console
    std::string buf = console.substr(0, 1023);
    const std::size_t m = std::strlen(text);
    if (buf.size() + m > CONSOLE_LIMIT) buf.erase(0, std::min(buf.size(), DROP_BLOCK + m));
    buf += text;
    buf += "\r\n>";
    console = buf;
    if (headless) print_console_lines(text);
}

void console_set_time(double simtime_s)
{
    std::lock_guard<std::mutex> guard(console_lock);
    clock_s = simtime_s;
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

void console_set_panel(QWidget* panel)
{
    std::lock_guard<std::mutex> guard(console_lock);
    hApWindow = panel;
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
        std::string buf = (console + typed).substr(0, 1023);
        const auto lf = buf.rfind('\n');
        for (char c : buf.substr(lf == std::string::npos ? 0 : lf + 1))
            if (c != '>' && c != '\r' && c != '\n') line += c;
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
            if (!stdin_pending.empty()) console_enter_line(stdin_pending);
            stdin_pending.clear();
            return;
        }
        stdin_pending.append(chunk, static_cast<std::size_t>(n));
        for (auto lf = stdin_pending.find('\n'); lf != std::string::npos; lf = stdin_pending.find('\n')) {
            std::string line = stdin_pending.substr(0, lf);
            stdin_pending.erase(0, lf + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            console_enter_line(line);
        }
    }
}
