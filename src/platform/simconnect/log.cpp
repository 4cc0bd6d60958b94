/*
 * Sends each log line to the sink when one is set, otherwise keeps it in a queue capped at the
 * newest 1000 lines. log_once passes each distinct text once until log_reset.
 */
#include <deque>
#include <set>

#include "platform/simconnect/backend.h"

namespace sc {
namespace {

LogSink sink = nullptr;
std::deque<std::string> queued;
std::set<std::string> reported;

// Without a sink nobody may ever drain the queue; keep the newest lines only.
constexpr std::size_t max_queued_lines = 1000;

}  // namespace

void set_log_sink(LogSink s)
{
    sink = s;
    if (!sink) return;
    // A newly set sink first receives the queued lines, oldest first.
    while (!queued.empty()) {
        sink(queued.front().c_str());
        queued.pop_front();
    }
}

std::vector<std::string> take_log_lines()
{
    std::vector<std::string> out(queued.begin(), queued.end());
    queued.clear();
    return out;
}

void log_line(const std::string& line)
{
    if (sink) {
        sink(line.c_str());
        return;
    }
    queued.push_back(line);
    if (queued.size() > max_queued_lines) queued.pop_front();
}

void log_once(const std::string& line)
{
    if (reported.insert(line).second) log_line(line);
}

void log_reset()
{
    reported.clear();
    queued.clear();
}

}  // namespace sc
