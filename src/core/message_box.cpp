/*
 * Sends message boxes and text requests to one desktop: an installed one, else the scripted queue
 * while it holds an answer, else the registered interactive desktop or the headless one. The first
 * desktop() call also routes the platform's log lines to the session log. MessageBox and InputBox
 * turn the MB_ flags and null strings into the platform's request structures before dispatching
 * them.
 */
#include "core/message_box.h"

#include <cstdio>

#include "core/session_log.h"

bool headless = false;

namespace pd = platform::desktop;

namespace {
pd::Desktop* installed = nullptr;
pd::Desktop* interactive = nullptr;  // the desktop's own, registered at its start
bool may_wait = true;

// The answers tests queue through the functions below.
pd::ScriptedDesktop& queued()
{
    static pd::ScriptedDesktop scripted;
    return scripted;
}

void route_log_to_session()
{
    // The static initialiser runs once, so the sink is installed only on the first desktop() call.
    static const bool done = [] {
        pd::set_log_sink([](const std::string& line) { write_dbgline(line.c_str()); });
        return true;
    }();
    (void)done;
}

pd::Desktop& unscripted()
{
    if (headless || !interactive) return pd::headless_desktop();
    return *interactive;
}
}  // namespace

pd::Desktop& desktop()
{
    route_log_to_session();
    if (installed) return *installed;
    return unscripted();
}

void use_desktop(pd::Desktop* d) { installed = d; }

void register_interactive_desktop(pd::Desktop* d) { interactive = d; }

void set_boxes_may_wait(bool wait) { may_wait = wait; }

int MessageBox(const char* text, const char* caption, unsigned type, int unattended_answer)
{
    pd::Box box;
    box.text = text ? text : "";
    box.title = caption ? caption : "";
    // The low four bits choose the buttons and the next four choose the icon; for example 0x31
    // gives OK/Cancel with a warning icon, and unknown values fall back to OK with no icon.
    switch (type & 0xF) {
    case MB_OKCANCEL: box.buttons = pd::Buttons::ok_cancel; break;
    case MB_YESNO: box.buttons = pd::Buttons::yes_no; break;
    default: box.buttons = pd::Buttons::ok; break;
    }
    switch (type & 0xF0) {
    case MB_ICONEXCLAMATION: box.icon = pd::Icon::warning; break;
    case MB_ICONINFORMATION: box.icon = pd::Icon::information; break;
    case MB_ICONERROR: box.icon = pd::Icon::error; break;
    default: box.icon = pd::Icon::none; break;
    }
    box.unattended_answer = unattended_answer;
    box.wait = may_wait;
    pd::Desktop& d = desktop();
    // Queued answers are used only while no desktop is installed; desktop() is still called first
    // so that the log sink is in place.
    if (!installed && queued().has_box_answer()) return queued().message_box(box);
    return d.message_box(box);
}

int InputBox(QWidget* owner, const char* prompt, const char* title, char* buffer, std::size_t length)
{
    if (!buffer || length == 0) return 0;
    pd::TextRequest request;
    request.prompt = prompt ? prompt : "";
    request.title = title ? title : "";
    request.owner = owner;
    pd::Desktop& d = desktop();
    const pd::TextReply reply =
        !installed && queued().has_text_answer() ? queued().request_text(request) : d.request_text(request);
    // Only an OK copies text, cut to length - 1 characters; a missing buffer or zero length has
    // already returned 0.
    if (reply.result == 1) std::snprintf(buffer, length, "%s", reply.text.c_str());
    return reply.result;
}

void queue_box_answer(int answer) { queued().queue_box_answer(answer); }
void queue_input_answer(int result, const std::string& text) { queued().queue_text_answer(result, text); }
void clear_queued_answers() { queued().clear(); }
