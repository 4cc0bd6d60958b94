// The two desktops that never show anything: headless (nobody there) and scripted (tests).
#include <cstdio>
#include <mutex>

#include "platform/desktop/desktop.h"

namespace platform::desktop {

namespace {
// Guards log_sink, which set_log_sink and log_line share.
std::mutex sink_lock;
std::function<void(const std::string&)> log_sink;

// The one-line descriptions that the headless and scripted desktops log instead of showing
// anything.
std::string box_line(const Box& box) { return "Message box '" + box.title + "': " + box.text; }
std::string text_line(const TextRequest& r) { return "Text request '" + r.title + "': " + r.prompt; }
std::string file_line(const FileRequest& r)
{
    return std::string(r.save ? "Save" : "Open") + " file dialog (" + r.filter + ") in '" + r.directory + "'";
}

class HeadlessDesktop final : public Desktop {
public:
    // Nothing waits for an answer: the text goes to the sink and to standard error, and the box's
    // unattended answer is returned.
    int message_box(const Box& box) override
    {
        log_line(box_line(box), true);
        return unattended_answer(box);
    }
    TextReply request_text(const TextRequest& request) override
    {
        log_line(text_line(request) + ": cancelled, nobody to answer", true);
        return {answer_cancel, {}};
    }
    std::optional<std::string> choose_file(const FileRequest& request) override
    {
        log_line(file_line(request) + ": cancelled, nobody to answer", true);
        return std::nullopt;
    }
    bool set_clipboard_text(const std::string& text) override
    {
        // The in-memory clipboard is shared across threads, so every read and write takes lock_.
        std::lock_guard g(lock_);
        clipboard_ = text;
        return true;
    }
    std::string clipboard_text() override
    {
        std::lock_guard g(lock_);
        return clipboard_;
    }
    bool open_with_shell(const std::string& path) override
    {
        log_line("Not opened (no desktop): " + path, true);
        // Always refuses, so callers see the same failure as a shell that could not open the file.
        return false;
    }

private:
    std::mutex lock_;
    std::string clipboard_;
};
}  // namespace

void set_log_sink(std::function<void(const std::string& line)> sink)
{
    std::lock_guard g(sink_lock);
    log_sink = std::move(sink);
}

// The sink is called while sink_lock is held. Standard error gets the line when the caller asks
// for it, or when no sink is set, so the line always goes somewhere.
void log_line(const std::string& line, bool to_stderr)
{
    {
        std::lock_guard g(sink_lock);
        if (log_sink) log_sink(line);
    }
    if (to_stderr || !log_sink) std::fprintf(stderr, "%s\n", line.c_str());
}

// A nonzero unattended_answer is returned as it is. Zero means the default button: for a yes_no
// box that gives answer_yes (6), otherwise answer_ok (1).
int unattended_answer(const Box& box)
{
    if (box.unattended_answer) return box.unattended_answer;
    return box.buttons == Buttons::yes_no ? answer_yes : answer_ok;
}

Desktop& headless_desktop()
{
    // A single instance, built on the first call.
    static HeadlessDesktop desktop;
    return desktop;
}

// Resets queues, records and the clipboard. The clipboard_available and shell_succeeds switches
// keep their settings.
void ScriptedDesktop::clear()
{
    box_answers_.clear();
    text_answers_.clear();
    file_answers_.clear();
    boxes.clear();
    text_requests.clear();
    file_requests.clear();
    opened.clear();
    clipboard_.clear();
}

// The box is recorded and logged before it is answered, so tests see every box. The log line goes
// to the sink only, never to standard error.
int ScriptedDesktop::message_box(const Box& box)
{
    boxes.push_back(box);
    log_line(box_line(box), false);
    if (box_answers_.empty()) return unattended_answer(box);
    const int answer = box_answers_.front();
    box_answers_.pop_front();
    return answer;
}

TextReply ScriptedDesktop::request_text(const TextRequest& request)
{
    text_requests.push_back(request);
    log_line(text_line(request), false);
    // An empty queue means cancel, so an unscripted request behaves as one nobody answered.
    if (text_answers_.empty()) return {answer_cancel, {}};
    TextReply reply = text_answers_.front();
    text_answers_.pop_front();
    return reply;
}

std::optional<std::string> ScriptedDesktop::choose_file(const FileRequest& request)
{
    file_requests.push_back(request);
    log_line(file_line(request), false);
    if (file_answers_.empty()) return std::nullopt;
    std::optional<std::string> path = file_answers_.front();
    file_answers_.pop_front();
    return path;
}

bool ScriptedDesktop::set_clipboard_text(const std::string& text)
{
    // With clipboard_available false, the clipboard keeps its old text and the write reports
    // failure.
    if (!clipboard_available) return false;
    clipboard_ = text;
    return true;
}

bool ScriptedDesktop::open_with_shell(const std::string& path)
{
    opened.push_back(path);
    return shell_succeeds;
}

}  // namespace platform::desktop
