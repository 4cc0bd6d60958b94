#pragma once
// The program's frame: start-up, the hidden main window, the 100 ms timer and shutdown.

#include "app/options.h"

// Runs the program on an existing QApplication: creates everything, runs the message loop until
// shutdown and returns the exit code (0 after a normal shutdown or a failed initialisation).
int WinMain(const FrameOptions& options);

// Orderly shutdown from anywhere (menu Exit, closing the panel, end of --duration, a signal):
// destroys the hidden main window, which takes the panels down and ends the message loop.
void request_shutdown();

// Called at the start of every control cycle the timer runs (not for a tick postponed behind a
// dialog), on the main thread; for measuring how evenly the event loop serves the timer. Null: none.
void set_tick_observer(void (*observer)());
