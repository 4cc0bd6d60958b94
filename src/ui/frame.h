#pragma once
// The program's frame: start-up, the hidden main window, the 100 ms timer and shutdown.

#include <string>

struct FrameOptions {
    bool headless = false;   // no window is shown (Qt's offscreen platform)
    bool fast = false;       // virtual clock, ticks back to back
    double duration_s = -1;  // simulated seconds to run, then shut down; negative: until closed
};

// Reads the command line. Returns false with a message in `error` for an unknown option or a
// bad value; `help` is set when the usage text was asked for.
bool parse_frame_options(int argc, char** argv, FrameOptions& options, std::string& error,
                         bool& help);
const char* frame_usage();

// Runs the program on an existing QApplication: creates everything, runs the message loop until
// shutdown and returns the exit code (0 after a normal shutdown or a failed initialisation).
int WinMain(const FrameOptions& options);

// Orderly shutdown from anywhere (menu Exit, closing the panel, end of --duration, a signal):
// destroys the hidden main window, which takes the panels down and ends the message loop.
void request_shutdown();
