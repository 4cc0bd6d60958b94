#pragma once
// Process-wide settings kept in the settings file that no other subsystem declares. Each starts at
// its default; the settings file overrides what it holds. Settings owned elsewhere: show_ft,
// show_knt, show_mach (ui/panel_state.h), use_trueheadings, maxbank, maxpitch
// (flightcontrol/autopilot.h), track_sampleinterval (flightcontrol/track.h), version
// (ui/session_log.h).

#include <cstdint>

// Window positions and outer sizes, screen pixels.
extern int apxpos, apypos;                    // autopilot panel
extern int apfullwidth, apfullheight;         // 460 x 210
extern int efxpos, efypos;                    // EFIS panel
extern int efisfullwidth, efisfullheight;     // 300 x 310
extern int fwxpos, fwypos, fwwidth, fwheight; // hidden main window; width >= 50, height >= 20

extern int efis_fontsize;  // text size of new console-page lines
extern int userzoom;       // map symbol scale step, 1 to 8

extern bool initmodule_settime;  // set the simulator's UTC time and day when a free flight loads
extern bool checkupdates;        // look for a newer version at start-up
extern bool autobrakes;          // brake automatically after landing
extern bool autorthrust;         // reverse thrust automatically after landing
extern bool speechoutput;        // spoken output
extern bool speechrecognition;   // spoken commands
extern char speech_voice[64];    // the synthesizer's voice or language (read, never written)
extern int speech_rate;          // its words per minute (read, never written)

extern int std_range;  // nm, default search radius of the directory listing

// Approach geometry.
extern double ils_entry_distance;         // nm
extern double approach_entry_altitude;    // ft above the airport
extern double approach_entry_distance;    // nm
extern double approach_entry_offset_deg;  // deg off the runway axis

// Base-leg length factors of the traffic patterns.
extern double baselength_normal;      // 1.0
extern double baselength_short;       // 0.7
extern double baselength_ultrashort;  // 0.5
extern double baselength_straight;    // 1.0

extern char screenshot_encoder[4];   // "JPG", "PNG", "BMP" or "TGA"
extern double screenshot_quality;    // kept, no other effect
extern double screenshot_thumbwidth, screenshot_thumbheight;  // kept, no other effect

extern bool displaylandingeval;  // kept and written back, no other effect
extern int tuning;               // kept and written back, no other effect

extern std::uint16_t default_port;  // LAN server TCP port

extern bool addtooltips;             // tooltips on panel controls
extern bool playnotificationsounds;  // waypoint notification sounds
extern bool completestop;            // full stop on the runway after an automatic landing
extern bool startserver;             // start the LAN server
extern bool maketopmost;             // panels stay on top of other windows
extern bool preservesound;           // keep the simulator's sound on focus change (next start)

// Directories, up to 259 characters.
inline constexpr int SETTINGS_DIR_SIZE = 260;
extern char szFlightplanDir[SETTINGS_DIR_SIZE];        // last flight-plan directory
extern char szFlightplanImportDir[SETTINGS_DIR_SIZE];  // last import directory
extern char szMp3ImportDir[SETTINGS_DIR_SIZE];         // searched for music
extern char szFsDir[SETTINGS_DIR_SIZE];                // working directory at start-up

extern char fp_import_dir[256];  // kept, no other effect
