#pragma once
// What the program asks of the desktop: message boxes, one-line text requests, file dialogs, the
// clipboard and the shell's "open" action. Three implementations behind one interface:
//
//  - qt_desktop(): Qt Widgets. Boxes and text requests are modal (a nested event loop) unless the
//    request says otherwise; file dialogs are Qt's own, never the platform's native one, so they
//    look and behave the same everywhere; "open" goes to QDesktopServices (xdg-open).
//  - headless_desktop(): nobody is there to answer. A box's text goes to the log sink and standard
//    error and its unattended answer is taken; text requests and file dialogs are cancelled; the
//    clipboard is kept in memory; "open" is refused and logged.
//  - ScriptedDesktop: for tests. Answers are queued beforehand and taken in order; nothing is
//    shown and no event loop runs. Every request is recorded.
//
// None of them knows the program: owners are plain widgets, texts are 8-bit as the callers hold them.

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace platform::desktop {

enum class Buttons { ok, ok_cancel, yes_no };
enum class Icon { none, information, warning, error };

// Answers of a box or a text request, numbered as the program's callers expect them.
inline constexpr int answer_failed = 0;  // nothing could be shown
inline constexpr int answer_ok = 1;
inline constexpr int answer_cancel = 2;
inline constexpr int answer_yes = 6;
inline constexpr int answer_no = 7;

struct Box {
    std::string text;
    std::string title;
    Buttons buttons = Buttons::ok;
    Icon icon = Icon::none;
    // The answer taken when nobody can answer (headless, or a box that may not wait). 0: the
    // default button's (OK, or Yes).
    int unattended_answer = 0;
    // False: the box is shown without waiting for it (no nested event loop) and the unattended
    // answer is returned at once; for boxes raised where the event loop must not run again.
    bool wait = true;
    QWidget* owner = nullptr;
};

// The answer a box gives when nobody answers it.
int unattended_answer(const Box& box);

struct TextRequest {
    std::string prompt;
    std::string title;
    QWidget* owner = nullptr;
};

struct TextReply {
    int result = answer_cancel;  // answer_ok, answer_cancel or answer_failed
    std::string text;            // the typed text when result is answer_ok
};

struct FileRequest {
    bool save = false;          // a save dialog (any name) or an open dialog (an existing file)
    std::string title;          // empty: the toolkit's own
    std::string directory;      // where the dialog starts
    std::string filter;         // "Flightplan files (*.txt);;All files (*.*)"
    std::string proposed_name;  // preselected file name (save dialogs)
    std::string default_suffix; // added to a typed name without one (without the dot)
    QWidget* owner = nullptr;
};

class Desktop {
public:
    virtual ~Desktop() = default;
    virtual int message_box(const Box& box) = 0;
    virtual TextReply request_text(const TextRequest& request) = 0;
    // The chosen file's full path, or nothing when cancelled.
    virtual std::optional<std::string> choose_file(const FileRequest& request) = 0;
    // False when there is no clipboard to write to.
    virtual bool set_clipboard_text(const std::string& text) = 0;
    virtual std::string clipboard_text() = 0;
    // Opens a local file with the program the desktop has for its kind. False when that failed.
    virtual bool open_with_shell(const std::string& path) = 0;
};

// Where the headless and scripted desktops write what they would have shown (one line each);
// standard error gets the same lines from the headless one. Unset: standard error only.
void set_log_sink(std::function<void(const std::string& line)> sink);
// One line to the log sink (and standard error when `to_stderr`).
void log_line(const std::string& line, bool to_stderr);

Desktop& qt_desktop();
Desktop& headless_desktop();

class ScriptedDesktop : public Desktop {
public:
    // Queued answers, taken in order. An empty queue gives the unattended answer (boxes),
    // a cancel (text requests, file dialogs).
    void queue_box_answer(int answer) { box_answers_.push_back(answer); }
    void queue_text_answer(int result, const std::string& text = std::string())
    {
        text_answers_.push_back({result, text});
    }
    void queue_file_answer(std::optional<std::string> path) { file_answers_.push_back(std::move(path)); }
    bool has_box_answer() const { return !box_answers_.empty(); }
    bool has_text_answer() const { return !text_answers_.empty(); }
    void clear();

    // What was asked, in order.
    std::vector<Box> boxes;
    std::vector<TextRequest> text_requests;
    std::vector<FileRequest> file_requests;
    std::vector<std::string> opened;  // paths given to open_with_shell
    bool clipboard_available = true;
    bool shell_succeeds = true;

    int message_box(const Box& box) override;
    TextReply request_text(const TextRequest& request) override;
    std::optional<std::string> choose_file(const FileRequest& request) override;
    bool set_clipboard_text(const std::string& text) override;
    std::string clipboard_text() override { return clipboard_; }
    bool open_with_shell(const std::string& path) override;

private:
    std::deque<int> box_answers_;
    std::deque<TextReply> text_answers_;
    std::deque<std::optional<std::string>> file_answers_;
    std::string clipboard_;
};

}  // namespace platform::desktop
