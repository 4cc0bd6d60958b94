#pragma once
// The program's hot keys: Alt+arrows pan the north-up map, Alt+A and Alt+E raise the panels,
// Alt+F the simulator's window; Alt+? and Alt+/ show the Info box.
//
// They are application shortcuts: they act while one of the program's windows has the focus.
// Grabbing them for the whole desktop needs the X server's key grab, which this build does not
// make; the start-up log says so once.

class QWidget;

// The seven hot keys (ids 1 to 7) and the two Info keys on `panel`. Logs the registration.
void register_hot_keys(QWidget* panel);

// What hot key `id` does (also run by the tests).
void hot_key_pressed(int id);
