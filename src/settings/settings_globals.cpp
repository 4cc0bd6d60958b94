/*
 * Defines the settings variables with their start values. A load from the settings file replaces
 * the values it can read, and reset_settings_to_defaults replaces every one from the table's
 * defaults.
 */
#include "settings/settings_globals.h"

// Defaults; the table of the settings file (settings_file.cpp) carries the same values and a
// test holds the two together.
int apxpos = 0, apypos = 0, apfullwidth = 460, apfullheight = 210;
int efxpos = 0, efypos = 0, efisfullwidth = 300, efisfullheight = 310;
// fwwidth and fwheight start at 0; load_startup_settings raises them to at least 50 and 20.
int fwxpos = 0, fwypos = 0, fwwidth = 0, fwheight = 0;
int efis_fontsize = 10, userzoom = 4;
bool initmodule_settime = true, checkupdates = true, autobrakes = true, autorthrust = true;
bool speechoutput = true, speechrecognition = true;
char speech_voice[64] = "en-us";
int speech_rate = 140;
int std_range = 50;
double ils_entry_distance = 0.0, approach_entry_altitude = 0.0, approach_entry_distance = 0.0;
double approach_entry_offset_deg = 0.0;
double baselength_normal = 1.0, baselength_short = 0.7, baselength_ultrashort = 0.5;
double baselength_straight = 1.0;
// Three letters and the NUL; a longer value in the file is cut to three letters when read.
char screenshot_encoder[4] = "JPG";
double screenshot_quality = 50.0, screenshot_thumbwidth = 0.0, screenshot_thumbheight = 0.0;
bool displaylandingeval = false;
int tuning = 5;
std::uint16_t default_port = 27015;
bool addtooltips = true, playnotificationsounds = true, completestop = true, startserver = true;
bool maketopmost = false, preservesound = false;
char szFlightplanDir[SETTINGS_DIR_SIZE] = "", szFlightplanImportDir[SETTINGS_DIR_SIZE] = "";
char szMp3ImportDir[SETTINGS_DIR_SIZE] = "", szFsDir[SETTINGS_DIR_SIZE] = "";
char fp_import_dir[256] = "";
