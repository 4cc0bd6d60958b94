#pragma once
// The program's message box and text request, on the desktop seam (platform/desktop): the Qt
// dialogs on a desktop; headless, the text goes to the session log and standard error and the
// default answer is taken, so nothing ever blocks; scripted answers for tests.

#include <cstddef>
#include <string>

#include "platform/desktop/desktop.h"

class QWidget;

// Buttons and icons (combine one of each with |).
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONINFORMATION = 0x40;
inline constexpr unsigned MB_ICONERROR = 0x10;

// Answers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// True while no window may be shown (the --headless option).
extern bool headless;

// The desktop every box, text request, file dialog, clipboard use and shell "open" goes to:
// the one installed by use_desktop; else the scripted answers while some are queued; else the
// headless desktop when `headless` is set or no interactive desktop is registered; else that one.
platform::desktop::Desktop& desktop();
// Installs `d` for everything (tests); null goes back to the choice above.
void use_desktop(platform::desktop::Desktop* d);
// The desktop's start registers its boxes and dialogs (Qt's) once its application object exists.
void register_interactive_desktop(platform::desktop::Desktop* d);

// Boxes wait for their answer only where the event loop may run again: not before the loop runs
// and not inside a control cycle. Elsewhere a box is shown without waiting and its unattended
// answer is taken. The frame says which applies; true until it does.
void set_boxes_may_wait(bool may_wait);

// `unattended_answer`: what the box answers when nobody can (0: the default button's, OK or Yes).
int MessageBox(const char* text, const char* caption, unsigned type, int unattended_answer = 0);

// Asks for one line of text: 1 on OK (the text, cut to length - 1 characters, in `buffer`), 2 when
// cancelled or closed, 0 when no dialog could be shown. Headless: 2 without asking.
int InputBox(QWidget* owner, const char* prompt, const char* title, char* buffer, std::size_t length);

// Scripted answers for tests: each message box or text request takes the next queued answer
// (in the order queued) instead of asking, and is logged as a headless one is.
void queue_box_answer(int answer);
void queue_input_answer(int result, const std::string& text = std::string());
void clear_queued_answers();
