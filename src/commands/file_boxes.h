#pragma once
// The flight-plan file dialogs and the saving of the loaded plan. Headless there is no dialog:
// every box answers as if cancelled.

#include <cstddef>

class QWidget;

// Open dialog for plan files ("*.txt"), starting in szFlightplanDir or "Flightplans" under the
// working directory. On OK: fp_path (full path), szFlightplanDir (its directory, with a trailing
// separator) and fp_name (the file name without its last four characters) are set; true.
bool OpenFileBox(QWidget* window);
// Save dialog with the same filter, proposing "<dep>_<dest>.txt"; sets the same three values.
bool SaveFileBox(QWidget* window);
// Writes the loaded plan to fp_path: the banner, then one line per table entry. Asks before
// overwriting an existing file; reports a file that cannot be written. True when written.
bool saveflightplan(QWidget* window);
// Asks for the name of a finished recording (at most size - 1 characters). False: cancelled.
bool RecordingNameBox(QWidget* window, char* name, std::size_t size);
