/*
 * Maps each key of the settings file onto the process-wide variable that holds it, through one
 * constant table that reading, writing, listing and resetting all walk. Loading reads the keys
 * flagged for its phase and checks each value; it records in unread_keys every key whose text
 * could not be used, together with the setting's value at that moment. Saving formats the present
 * values and holds back such a key while that value is unchanged, so the user's own line stays.
 * LoadAPIni also reads the aircraft section and puts every unusable key of both into one
 * session-log line.
 */
#include "settings/settings_file.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <strings.h>
#include <type_traits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "core/console.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/notices.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/track.h"
#include "platform/profile/profile.h"
#include "settings/aircraft_table.h"
#include "settings/limits.h"
#include "settings/settings_globals.h"

namespace pp = platform::profile;

namespace {

// A text setting: its character array and the array's full size. read_key treats a size above 256
// as a directory (the 260-byte arrays). It reads those with the longer limit and refuses to
// shorten them.
struct Text {
    char* buffer;
    std::size_t size;  // with the terminating NUL
};
using Target = std::variant<int*, std::uint16_t*, bool*, double*, Text>;

// Bit flags of SettingKey::read_by. READ_LOAD keys are read by LoadAPIni and READ_STARTUP keys by
// load_startup_settings. A key with 0, as FsDir, is read by neither, but it is still saved, listed
// by settings_values and reset.
enum : unsigned { READ_LOAD = 1, READ_STARTUP = 2 };

// One key of the file: where its value lives, its default, how it is written and who reads it.
struct SettingKey {
    const char* section;
    const char* key;
    // The kind of pointer decides how read_key parses the text and how formatted writes it.
    Target target;
    // Used only by reset_settings_to_defaults and converted to the target's type: 0.7 stays 0.7
    // for a double, is cut to 0 for an int, and any nonzero value turns a switch on.
    double default_value;      // numbers and switches
    const char* default_text;  // texts
    const char* format;        // as SaveAPIni and the options dialog write it
    unsigned read_by;          // READ_LOAD, READ_STARTUP
    // Checked only by integer_value, so only for int, uint16 and bool targets. For example
    // UserZoom=9 is outside 1..8, so it counts as unreadable and the zoom keeps its value.
    int min = INT16_MIN, max = INT16_MAX;  // accepted range of integers (16 bits)
    // Consulted only for double targets. Reading brings a value outside the range to the nearer
    // end, and formatted does the same before writing.
    const Limit* limit = nullptr;          // numbers kept in this range (said in the session log)
};

// In the order LoadAPIni reads them.
constexpr SettingKey keys[] = {
    {SETTINGS_GENERAL, "APPanelXPos", &apxpos, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "APPanelYPos", &apypos, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "APPanelWidth", &apfullwidth, 460, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "APPanelHeight", &apfullheight, 210, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "EFPanelXPos", &efxpos, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "EFPanelYPos", &efypos, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "EFPanelWidth", &efisfullwidth, 300, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "EFPanelHeight", &efisfullheight, 310, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "SkvWindowXPos", &fwxpos, 0, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "SkvWindowYPos", &fwypos, 0, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "SkvWindowWidth", &fwwidth, 0, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "SkvWindowHeight", &fwheight, 0, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "EfisFontSize", &efis_fontsize, 10, nullptr, "%i", READ_LOAD},
    // The map knows scale steps 1 to 8 only.
    {SETTINGS_GENERAL, "UserZoom", &userzoom, 4, nullptr, "%i", READ_LOAD, 1, 8},
    {SETTINGS_GENERAL, "ShowKnt", &show_knt, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "ShowMach", &show_mach, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "ShowFt", &show_ft, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "UseTrueHeadings", &use_trueheadings, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "SetTimeOnLoad", &initmodule_settime, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "CheckUpdates", &checkupdates, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "AutoBrakes", &autobrakes, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "AutoReverseThrust", &autorthrust, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "SpeechOutput", &speechoutput, 1, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "SpeechRecognition", &speechrecognition, 1, nullptr, "%i", READ_LOAD},
    // Chosen by hand in the file, never written by the program (not in save_order).
    {SETTINGS_GENERAL, "SpeechVoice", Text{speech_voice, sizeof speech_voice}, 0, "en-us", "%s", READ_LOAD},
    {SETTINGS_GENERAL, "SpeechRate", &speech_rate, 140, nullptr, "%i", READ_LOAD, 80, 450},
    {SETTINGS_GENERAL, "TrackSampleInterval", &track_sampleinterval, 10, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "APDirStandardRange", &std_range, 50, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "APMaxBank", &maxbank, limits::maxbank.fallback, nullptr, "%3.1f", READ_LOAD,
     INT16_MIN, INT16_MAX, &limits::maxbank},
    {SETTINGS_GENERAL, "APMaxPitch", &maxpitch, limits::maxpitch.fallback, nullptr, "%3.1f", READ_LOAD,
     INT16_MIN, INT16_MAX, &limits::maxpitch},
    {SETTINGS_GENERAL, "ILSEntryDistance", &ils_entry_distance, 0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "ApproachEntryAltitude", &approach_entry_altitude, 0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "ApproachEntryDistance", &approach_entry_distance, 0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "ApproachEntryOffsetDeg", &approach_entry_offset_deg, 0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "BaselengthNormal", &baselength_normal, 1.0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "BaselengthShort", &baselength_short, 0.7, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "BaselengthUltrashort", &baselength_ultrashort, 0.5, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "BaselengthStraight", &baselength_straight, 1.0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "ScreenshotEncoder", Text{screenshot_encoder, sizeof screenshot_encoder}, 0, "JPG", "%s",
     READ_LOAD},
    {SETTINGS_GENERAL, "ScreenshotQuality", &screenshot_quality, 50.0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "ScreenshotThumbnailWidth", &screenshot_thumbwidth, 0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "ScreenshotThumbnailHeight", &screenshot_thumbheight, 0, nullptr, "%3.1f", READ_LOAD},
    {SETTINGS_GENERAL, "DisplayLandingEval", &displaylandingeval, 0, nullptr, "%i", READ_LOAD},
    {SETTINGS_GENERAL, "Tuning", &tuning, 5, nullptr, "%i", READ_LOAD},
    // Port 0 would make the server listen on a port nobody knows.
    {SETTINGS_GENERAL, "ServerPort", &default_port, 27015, nullptr, "%i", READ_LOAD, 1, UINT16_MAX},
    {SETTINGS_GENERAL, "AddTooltips", &addtooltips, 1, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "PlayNotificationSounds", &playnotificationsounds, 1, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "CompleteStopAfterLandings", &completestop, 1, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "StartServer", &startserver, 1, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "MakeTopmost", &maketopmost, 0, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "PreserveFsxSound", &preservesound, 0, nullptr, "%i", READ_STARTUP},
    {SETTINGS_GENERAL, "FlightplanDir", Text{szFlightplanDir, sizeof szFlightplanDir}, 0, "", "%s",
     READ_STARTUP},
    {SETTINGS_GENERAL, "FlightplanImportDir", Text{szFlightplanImportDir, sizeof szFlightplanImportDir}, 0, "",
     "%s", READ_STARTUP},
    {SETTINGS_GENERAL, "Mp3ImportDir", Text{szMp3ImportDir, sizeof szMp3ImportDir}, 0, "", "%s", READ_STARTUP},
    {SETTINGS_GENERAL, "FsDir", Text{szFsDir, sizeof szFsDir}, 0, "", "%s", 0},
    {SETTINGS_FLIGHTPLAN, "fp_import_dir", Text{fp_import_dir, sizeof fp_import_dir}, 0, "", "%s", READ_LOAD},
};

// Written at shutdown, in this order (keys new to the file are appended in this order).
const char* const save_order[] = {
    "Version", "HelicopterModus", "APPanelUP", "EFPanelUP", "APPanelXPos", "APPanelYPos", "APPanelWidth",
    "APPanelHeight", "EFPanelXPos", "EFPanelYPos", "EFPanelWidth", "EFPanelHeight", "EfisFontSize", "UserZoom",
    "ShowKnt", "ShowMach", "ShowFt", "SetTimeOnLoad", "UseTrueHeadings", "CheckUpdates", "AutoBrakes",
    "AutoReverseThrust", "SpeechOutput", "SpeechRecognition", "TrackSampleInterval", "APDirStandardRange",
    "APMaxBank", "APMaxPitch", "DisplayLandingEval", "Tuning", "AddTooltips", "PlayNotificationSounds",
    "CompleteStopAfterLandings", "StartServer", "MakeTopmost", "PreserveFsxSound", "ServerPort",
    "BaselengthNormal", "BaselengthShort", "BaselengthUltrashort", "BaselengthStraight"};

// Keys whose value could not be read at the last load, with the setting's value then as the
// file would hold it: saving leaves such a line alone while the setting is unchanged.
std::map<std::string, std::string> unread_keys;

// Case-insensitive linear search, so "apmaxbank" finds APMaxBank. Returns nullptr for a name not
// in the table; shutdown_entries skips such a name and write_setting returns false.
const SettingKey* find_key(const char* name)
{
    for (const SettingKey& k : keys)
        if (!strcasecmp(k.key, name)) return &k;
    return nullptr;
}

// Gives the value as the file would hold it. Texts are written as they are, doubles through the
// key's format after their limit, switches as 1 or 0 and other integers in decimal. For example,
// maxbank 75 set by a command gives "60.0", and default_port 27015 gives "27015".
std::string formatted(const SettingKey& k)
{
    // Room for a full directory of 259 characters and its NUL. snprintf cuts anything longer.
    char buf[SETTINGS_DIR_SIZE + 16];
    std::visit(
        [&](auto t) {
            using T = decltype(t);
            if constexpr (std::is_same_v<T, Text>)
                std::snprintf(buf, sizeof buf, "%s", t.buffer);
            else if constexpr (std::is_same_v<T, double*>)
                // Whoever set it, a value beyond its range is never written.
                std::snprintf(buf, sizeof buf, k.format,
                              k.limit ? std::clamp(*t, k.limit->min, k.limit->max) : *t);
            else if constexpr (std::is_same_v<T, bool*>)
                std::snprintf(buf, sizeof buf, "%i", *t ? 1 : 0);
            else
                std::snprintf(buf, sizeof buf, "%i", static_cast<int>(*t));
        },
        k.target);
    return buf;
}

// A whole integer with C base prefixes, within [min, max].
std::optional<long> integer_value(const char* s, int min, int max)
{
    char* end = nullptr;
    errno = 0;
    // Base 0 accepts C prefixes. "0x1F" gives 31 and "017" gives 15, but "08" stops at the 8 and
    // is rejected because end does not reach the terminator.
    const long v = std::strtol(s, &end, 0);
    // Rejects text with no digits, characters after the number, a value beyond long, or one
    // outside [min, max]. For example, SpeechRate=500 fails the 80..450 range.
    if (end == s || *end != '\0' || errno == ERANGE || v < min || v > max) return std::nullopt;
    return v;
}

std::optional<double> decimal_value(const char* s)
{
    char* end = nullptr;
    errno = 0;
    // Single precision, so "0.7" is stored as the nearest float. An overflow such as "1e39" sets
    // ERANGE, and "inf" or "nan" parse but fail isfinite; all three are rejected.
    const float v = std::strtof(s, &end);
    if (end == s || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
    return static_cast<double>(v);
}

// Applies the reading rule to one key. False when the value is there but unusable.
bool read_key(const SettingKey& k, const char* path)
{
    // Only the 260-byte arrays count as directories; fp_import_dir, at 256 bytes, does not.
    const bool directory = std::holds_alternative<Text>(k.target) && std::get<Text>(k.target).size > 256;
    char value[SETTINGS_DIR_SIZE];
    // "Empty" comes back when the key is absent, so an absent key, a literal "Empty" and an empty
    // value all take the early return below.
    GetPrivateProfileString(k.section, k.key, "Empty", value, directory ? 260 : 256, path);
    if (!strcmp(value, "Empty") || value[0] == '\0') {
        // The only switch that is on when its key is missing altogether.
        if (!strcmp(k.key, "CheckUpdates") && !pp::read(path, k.section, k.key)) checkupdates = true;
        // Nothing to read is not an unusable value, so the key is neither logged nor recorded.
        return true;
    }
    return std::visit(
        [&](auto t) {
            using T = decltype(t);
            if constexpr (std::is_same_v<T, Text>) {
                // A directory longer than its setting holds is not taken cut: a cut directory is
                // another directory, and saving would write the cut one back over the user's.
                const auto whole = directory ? pp::read(path, k.section, k.key) : std::nullopt;
                // A directory of t.size characters or more cannot fit with its NUL. The key then
                // counts as unreadable and the array is left untouched.
                if (whole && whole->size() >= t.size) return false;
                // Other texts are cut to fit their array: "PNGX" becomes "PNG" in the 4-byte
                // encoder array.
                std::snprintf(t.buffer, t.size, "%s", value);
                return true;
            } else if constexpr (std::is_same_v<T, double*>) {
                auto v = decimal_value(value);
                // For example, APMaxBank=75 becomes 60 and APMaxPitch=0 becomes 1, each with a log
                // line. A value brought to a range end still counts as read.
                if (v && k.limit && (*v < k.limit->min || *v > k.limit->max)) {
                    // A value written by hand beyond the plausible range: kept at its end, said.
                    *v = *v < k.limit->min ? k.limit->min : k.limit->max;
                    char line[160];
                    std::snprintf(line, sizeof line, "Settings file %s: %s limited to %g.", path, k.key, *v);
                    add_dbgfile(line);
                }
                // Only a usable value is stored. Otherwise the setting keeps what it held, either
                // its default or the result of an earlier load.
                if (v) *t = *v;
                return v.has_value();
            } else {
                const auto v = integer_value(value, k.min, k.max);
                if (v) {
                    // A switch is on only for exactly 1. "2" fits the 16-bit range and is read,
                    // and it turns the switch off.
                    if constexpr (std::is_same_v<T, bool*>)
                        *t = *v == 1;
                    else
                        *t = static_cast<std::remove_pointer_t<T>>(*v);
                }
                return v.has_value();
            }
        },
        k.target);
}

// Reads the keys of `which`; unusable ones are collected for the one log line.
void read_keys(unsigned which, const char* path, std::vector<std::string>& unreadable)
{
    for (const SettingKey& k : keys) {
        // Keys not flagged for this phase are skipped and keep any record from another phase.
        if (!(k.read_by & which)) continue;
        if (read_key(k, path)) {
            // A successful read drops any record from an earlier load, so the next save writes the
            // key again.
            unread_keys.erase(k.key);
            continue;
        }
        // The raw text is shown in the log, cut to 40 characters plus "...". It is empty when
        // pp::read returns nothing.
        const auto raw = pp::read(path, k.section, k.key);
        std::string shown = raw ? *raw : "";
        if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
        unreadable.push_back(std::string(k.key) + "=\"" + shown + "\"");
        // Records the setting's value as it stands now, which the failed read left unchanged.
        // value_to_save compares against it to tell whether anything has since changed the
        // setting.
        unread_keys[k.key] = formatted(k);
    }
}

// Builds one line, e.g. "Settings file skyvane.ini: could not read UserZoom="9", ServerPort="0""
// followed by the consequence. A space comes before the first item and ", " between the others.
void log_once(const char* path, const char* what, const std::vector<std::string>& items, const char* consequence)
{
    std::string line = std::string("Settings file ") + path + ": " + what;
    for (std::size_t i = 0; i < items.size(); ++i) line += (i ? ", " : " ") + items[i];
    line += consequence;
    add_dbgfile(line.c_str());
}

// A missing or unreadable file is said once, before anything is read from it.
bool note_missing_file(const char* path)
{
    // A readable file returns false and is read normally.
    if (pp::readable(path)) return false;
    // Tells a file that exists but cannot be read apart from one that is not there; both cases
    // return true.
    if (std::filesystem::exists(path))
        log_once(path, "cannot be read;", {}, " every setting keeps its default and the file is left alone.");
    else
        log_once(path, "not found;", {}, " every setting keeps its default.");
    return true;
}

}  // namespace

// Lists every table entry in table order, including FsDir and keys that are never saved, each
// formatted as saving would write it.
std::vector<std::pair<std::string, std::string>> settings_values()
{
    std::vector<std::pair<std::string, std::string>> out;
    for (const SettingKey& k : keys) out.emplace_back(k.key, formatted(k));
    return out;
}

void reset_settings_to_defaults()
{
    for (const SettingKey& k : keys) {
        std::visit(
            [&](auto t) {
                using T = decltype(t);
                if constexpr (std::is_same_v<T, Text>)
                    std::snprintf(t.buffer, t.size, "%s", k.default_text);
                else if constexpr (std::is_same_v<T, bool*>)
                    *t = k.default_value != 0;
                else
                    *t = static_cast<std::remove_pointer_t<T>>(k.default_value);
            },
            k.target);
    }
    // With no records left, the next save writes every key from the reset values.
    unread_keys.clear();
}

void LoadAPIni(int mode, const char* path)
{
    add_keyb_buffer("Loading parameters ...", 0);
    // Any mode other than 3, or a null path, stops here after the first console line.
    if (mode != 3 || !path) return;
    // A missing file is reported first. Reading still runs and leaves the defaults; the flag only
    // silences the write-failure line further down.
    const bool missing = note_missing_file(path);

    std::vector<std::string> unreadable;
    // Only READ_LOAD keys are read here; the READ_STARTUP keys belong to load_startup_settings.
    read_keys(READ_LOAD, path, unreadable);
    add_keyb_buffer("Done.", 0);

    add_keyb_buffer("Read aircrafts from skyvane.ini ...", 0);
    const AircraftLoad ac = load_aircraft_section(path);
    if (ac.no_ac1) MessageBox("Error. No aircraft defined in skyvane.ini", "Error", MB_OK | MB_ICONERROR);
    // Unusable aircraft keys join the same list, so one log line names them all.
    unreadable.insert(unreadable.end(), ac.unreadable.begin(), ac.unreadable.end());
    // The information box appears only when definitions were completed and the write succeeded.
    if (ac.completed > 0 && !ac.write_failed) {
        char text[256];
        std::snprintf(text, sizeof text,
                      "Additional parameters such as takeoff climb, isheli, bank and pitch sensitivity were "
                      "added for %i aircrafts. You can check skyvane.ini if necessary.",
                      ac.completed);
        MessageBox(text, "Skyvane Info", MB_OK | MB_ICONINFORMATION);
    }
    if (!unreadable.empty())
        log_once(path, "could not read", unreadable, "; their settings keep their defaults, the lines stay as they are.");
    if (ac.write_failed && !missing)
        log_once(path, "could not be written;", {}, " completed and built-in aircraft definitions were not added.");
    add_keyb_buffer("Done.", 0);
}

void load_startup_settings(const char* path)
{
    if (!path) return;
    std::vector<std::string> unreadable;
    read_keys(READ_STARTUP, path, unreadable);
    // Both sizes start at 0, so a file without these keys, or with smaller values, still gives a
    // 50 by 20 window.
    if (fwwidth < 50) fwwidth = 50;
    if (fwheight < 20) fwheight = 20;
    if (!unreadable.empty())
        log_once(path, "could not read", unreadable, "; their settings keep their defaults, the lines stay as they are.");
}

namespace {

// The value of a key as it is to be saved, or nothing when the file's own (unreadable) text is to
// stay: the setting was not changed since that text was read.
std::optional<std::string> value_to_save(const SettingKey& k)
{
    std::string value = formatted(k);
    const auto unread = unread_keys.find(k.key);
    // The file's unreadable line stays only while the formatted value equals the one recorded at
    // the failed read. For example, with UserZoom=abc recorded as "4", a save with zoom 4 leaves
    // "abc", and after the zoom is set to 6 the save writes "6".
    if (unread != unread_keys.end() && unread->second == value) return std::nullopt;
    return value;
}

std::vector<pp::Entry> directory_entries()
{
    std::vector<pp::Entry> entries;
    // Only these three directories are saved; Mp3ImportDir and fp_import_dir are read but never
    // written here. The dereference of find_key needs all three names to be present in keys.
    for (const char* key : {"FsDir", "FlightplanDir", "FlightplanImportDir"})
        if (auto v = value_to_save(*find_key(key))) entries.push_back({key, std::move(*v)});
    return entries;
}

std::vector<pp::Entry> shutdown_entries()
{
    char buf[64];
    std::vector<pp::Entry> entries;
    // Four decimals, e.g. "1.2500".
    std::snprintf(buf, sizeof buf, "%6.4f", version);
    entries.push_back({"Version", buf});
    // A null app is saved as "0".
    entries.push_back({"HelicopterModus", app && app->helicopter ? "1" : "0"});
    entries.push_back({"APPanelUP", ap_panel_up ? "1" : "0"});
    entries.push_back({"EFPanelUP", notices().map_open() ? "1" : "0"});
    // The loop starts at 4, so the four computed keys must stay at the head of save_order.
    for (std::size_t i = 4; i < std::size(save_order); ++i) {  // the first four are computed above
        const SettingKey* k = find_key(save_order[i]);
        // Names in save_order that are missing from keys are skipped.
        if (!k) continue;
        if (auto v = value_to_save(*k)) entries.push_back({k->key, std::move(*v)});  // else the user's text stays
    }
    return entries;
}

}  // namespace

bool SaveAPIni(int /*mode*/, const char* path)
{
    add_keyb_buffer("Saving parameters ...", 0);
    if (!path) return false;
    const bool written = pp::write(path, SETTINGS_GENERAL, shutdown_entries());
    // errno is taken straight after the write because log_once and add_keyb_buffer may change it
    // before the caller looks.
    const int write_errno = errno;
    if (!written) log_once(path, "could not be written;", {}, " the settings of this session are not saved.");
    add_keyb_buffer("Done.", 0);
    errno = write_errno;  // the caller reports why
    return written;
}

bool save_directory_settings(const char* path)
{
    if (!path) return false;
    // Unlike SaveAPIni, this writes no console lines and no log line on failure.
    return pp::write(path, SETTINGS_GENERAL, directory_entries());
}

bool save_session_settings(const char* path)
{
    add_keyb_buffer("Saving parameters ...", 0);
    if (!path) return false;
    // The directories come first, then the shutdown keys, all in a single pp::write call.
    std::vector<pp::Entry> entries = directory_entries();
    for (pp::Entry& e : shutdown_entries()) entries.push_back(std::move(e));
    const bool written = pp::write(path, SETTINGS_GENERAL, entries);
    const int write_errno = errno;
    if (!written) log_once(path, "could not be written;", {}, " the settings of this session are not saved.");
    add_keyb_buffer("Done.", 0);
    errno = write_errno;
    return written;
}

bool write_setting(const char* key, const char* path)
{
    const SettingKey* k = key && path ? find_key(key) : nullptr;
    if (!k) return false;
    // An explicit write replaces the user's unreadable text, so the record is dropped and later
    // saves write the key too.
    unread_keys.erase(k->key);
    // Writes into the key's own section, so fp_import_dir goes to Skyvane.Flightplan.
    return pp::write(path, k->section, {{k->key, formatted(*k)}});
}

bool install_default_settings(const char* path)
{
#ifdef SKYVANE_DATA_DIR
    std::error_code ec;
    // A null path or an existing file returns false, so no file is ever overwritten.
    if (!path || std::filesystem::exists(path, ec)) return false;
    return std::filesystem::copy_file(SKYVANE_DATA_DIR "/skyvane.ini", path, ec) && !ec;
#else
    (void)path;
    // Without SKYVANE_DATA_DIR there is nothing to copy, so this always returns false.
    return false;
#endif
}
