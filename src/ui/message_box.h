#pragma once
// The program's message box: the platform's dialog on a desktop; headless, the text goes to the
// session log and standard error and the default answer is taken, so nothing ever blocks.

#include <cstddef>
#include <string>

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

int MessageBox(const char* text, const char* caption, unsigned type);

// Asks for one line of text: 1 on OK (the text, cut to length - 1 characters, in `buffer`), 2 when
// cancelled or closed, 0 when no dialog could be shown. Headless: 2 without asking.
int InputBox(QWidget* owner, const char* prompt, const char* title, char* buffer, std::size_t length);

// Scripted answers for tests: each message box or text request takes the next queued answer
// (in the order queued) instead of asking, and is logged as a headless one is.
void queue_box_answer(int answer);
void queue_input_answer(int result, const std::string& text = std::string());
void clear_queued_answers();
