#pragma once
// The program's hot keys: Alt+arrows pan the north-up map, Alt+A and Alt+E raise the panels,
// Alt+F the simulator's window; Alt+? and Alt+/ show the Info box.
//
// On an X11 display they are grabbed for the whole desktop (platform/desktop/x11_hot_keys).
// On Wayland, on Qt's offscreen platform, without a display, or for a key another program
// holds, they are application shortcuts instead: they act while a Skyvane window has the focus;
// the session log says so once.

#include <functional>

class QWidget;

// Ids of the two Info keys (after the seven hot keys).
inline constexpr int HOTKEY_INFO_QUESTION = 8;
inline constexpr int HOTKEY_INFO_SLASH = 9;

// The seven hot keys (ids 1 to 7) and the two Info keys, for as long as `panel` lives (the
// shortcuts are its children). `action` gets the id of each key pressed; by default
// run_hot_key. Logs the registration.
void register_hot_keys(QWidget* panel, std::function<void(int id)> action = {});

// Why the keys cannot be grabbed for the whole desktop here (platform name, environment), or
// empty when they can be tried.
const char* desktop_grab_unavailable(const char* platform_name, const char* display, const char* wayland_display,
                                     const char* session_type);

// What hot key `id` does (1 to 7; the Info keys run the menu's Info command).
void hot_key_pressed(int id);
void run_hot_key(int id);
