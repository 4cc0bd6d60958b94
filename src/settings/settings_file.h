#pragma once
// The settings file "skyvane.ini" (in the working directory): window positions and sizes,
// display units, autopilot limits and approach geometry, feature switches, directories, the LAN
// server port and the aircraft definitions.
//
// Reading a key: a missing key, an empty value or the text "Empty" leaves the setting as it is.
// Integers and switches are read with C base prefixes ("0x1F" hexadecimal, "017" octal) and must
// fit 16 bits; a switch is on only for exactly 1. Decimal values are read in single precision.
// A value that is not a whole number of its kind (or not finite) leaves the setting as it is;
// such keys are named once per load in the session log, and saving leaves their lines alone as
// long as the program did not change the setting, so nothing the user wrote is lost.

#include <string>
#include <utility>
#include <vector>

inline constexpr const char* SETTINGS_FILE = "skyvane.ini";
inline constexpr const char* SETTINGS_GENERAL = "Skyvane.General";
inline constexpr const char* SETTINGS_FLIGHTPLAN = "Skyvane.Flightplan";

// Reads the settings of `path` and the aircraft definitions (completing and appending lines of
// the aircraft section as needed). Loads only when `mode` is 3; otherwise it writes its first
// console line and nothing else.
void LoadAPIni(int mode, const char* path);

// Writes the settings saved at shutdown to `path` in one atomic write (`mode` is not used).
// False when the file could not be written: it is then unchanged, and errno tells why when the
// system said.
bool SaveAPIni(int mode, const char* path);

// The settings the start-up sequence reads before the windows exist: the main window's place,
// tooltips, notification sounds, complete stop, server start, topmost panels, sound preservation
// and the three directories.
void load_startup_settings(const char* path);

// The shutdown sequence's keys, written before SaveAPIni: "FsDir", "FlightplanDir",
// "FlightplanImportDir".
bool save_directory_settings(const char* path);

// What the shutdown saves: the directories and SaveAPIni's keys, in one atomic write (two writes
// left half a session behind when the program was killed between them).
bool save_session_settings(const char* path);

// Writes one key of "Skyvane.General" from its setting's present value (the options dialog
// writes each key it changes). False for an unknown key or when the file cannot be written.
bool write_setting(const char* key, const char* path);

// Every key of the file with its setting's present value as the file would hold it, in reading
// order (the options dialog, documentation and tests list the settings from here).
std::vector<std::pair<std::string, std::string>> settings_values();

// Puts every setting of the file back to its default (tests; a reload from scratch).
void reset_settings_to_defaults();

// When the working directory has no settings file, copies the one shipped with the program
// there, so the tuned aircraft definitions are in use from the first start. False when there was
// none to copy or the copy failed; LoadAPIni then starts from defaults.
bool install_default_settings(const char* path);
