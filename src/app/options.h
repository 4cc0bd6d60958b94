#pragma once
// The command line of the skyvane program.

#include <string>
#include <vector>

#include "simlink/sim_start.h"

// The start of the built-in simulator (aircraft, place, weather) comes from SimStartOptions.
struct FrameOptions : SimStartOptions {
    bool headless = false;   // no window is shown (Qt's offscreen platform)
    bool fast = false;       // virtual clock, ticks back to back
    bool console_time = true;  // headless console lines on stdout begin with the simulated time
    double duration_s = -1;  // simulated seconds to run, then shut down; negative: until closed

    std::string sim = "builtin";  // simulator backend: builtin or flightgear
    bool print_fgfs_command = false;  // print the fgfs command line and exit
    bool fgfs_terrasync = false, fgfs_real_weather = false, fgfs_ai_traffic = false, fgfs_multiplayer = false;
    bool fgfs_minimal_rendering = false;  // that command draws only the sky (software OpenGL)
    bool list_aircraft = false;

    std::string navdata;  // folder holding AIRAC (or the AIRAC folder); empty: ./AIRAC, else shipped
    std::string telemetry;  // CSV file, one row per control cycle; empty: none
    std::vector<std::string> exec;  // command lines run in order once the module has initialised
    std::string plan;        // flight-plan file loaded and run once the module has initialised
    std::string check_plan;  // flight-plan file to check and print; nothing else runs
    std::string import_plan;  // simulator .pln or FlightGear route: imported, then run like --plan
    std::string import_header = "plane";  // its header lines: plane, heli or none
    std::string snapshot_windows;  // directory for pictures of every window and menu at the end
    std::string screenshot_map;  // EFIS map picture written after the last tick (.png, .jpg, .bmp, .tga)
    // Size (px) of that picture; 0 x 0: the panel's drawing area. The scale stays the panel's, so a
    // larger picture shows more of the map around the aircraft.
    int map_width = 0, map_height = 0;

    // Speech output.
    std::string voice = "en-us";  // eSpeak NG voice or language ...
    int rate_wpm = 140;           // ... and words per minute
    bool voice_given = false, rate_given = false;  // on the command line: they win over the settings
    bool list_voices = false;     // print the voices and exit
    std::string say;              // speak this text and exit ...
    std::string say_wav;          // ... into this 16-bit mono WAV file instead of the speakers
    bool say_noise = false;       // ... with white noise added at say_noise_dbfs
    double say_noise_dbfs = 0;
    std::string record_speech;    // every spoken line also as DIR/NNN.wav with DIR/index.txt
};

// Reads the command line. Returns false with a message in `error` for an unknown option or a
// malformed value; `help` is set when the usage text was asked for. Whether an aircraft, airport
// or runway exists is checked later, against the data.
bool parse_frame_options(int argc, char** argv, FrameOptions& options, std::string& error,
                         bool& help);
const char* frame_usage();
