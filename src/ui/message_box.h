#pragma once
// The program's message box: the platform's dialog on a desktop; headless, the text goes to the
// session log and standard error and the default answer is taken, so nothing ever blocks.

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
