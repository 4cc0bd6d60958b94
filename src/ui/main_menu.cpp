/*
 * Defines the main menu's items and carries out their commands. menu_items lists each entry by
 * menu title, command id and text. menu_item_state gives each id its enabled and checked state
 * from the flightplan flags, the recording flag and which windows exist, and menu_command acts on
 * the id. Most commands either set flags that other code acts on later (fp_mustload, fp_mustrun,
 * fp_mustimport), submit a command string, or first ask through a box; menu_command does nothing
 * at all while app is null.
 */
#include "ui/main_menu.h"

#include <QApplication>
#include <QUrl>
#include <QWidget>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "commands/file_boxes.h"
#include "commands/flightplan_import.h"
#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "commands/navigation_commands.h"
#include "core/message_box.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "efis/efis_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/laws.h"
#include "media/update_check.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"
#include "ui/frame_state.h"
#include "ui/landing_report_window.h"
#include "ui/options_dialog.h"


// Each nonzero id here has its own case in menu_command; an id missing there would fall to the
// default and do nothing. Entries with id 0 carry no text.
const MenuItemDef menu_items[] = {
    {"&File", 32773, "Options  ..."},
    {"&File", 0, nullptr},
    {"&File", 105, "&Exit"},
    {"Flightplan", 32777, "Load SKV flightplan ..."},
    {"Flightplan", 40001, "Load and run SKV flightplan ..."},
    {"Flightplan", 32778, "Import flightplan ..."},
    {"Flightplan", 32779, "Save as SKV flightplan ..."},
    {"Flightplan", 0, nullptr},
    {"Flightplan", 32780, "Copy waypoints to clipboard ..."},
    {"Flightplan", 0, nullptr},
    {"Flightplan", 32781, "Run flightplan"},
    {"Flightplan", 32782, "Stop flightplan"},
    {"Flightplan", 32783, "Pause flightplan"},
    {"Flightplan", 32784, "Next waypoint"},
    {"Flightplan", 32785, "Ignore waypoint alt/IAS"},
    {"Info", 32786, "Display LAT/LON"},
    {"Info", 32787, "Show local airports"},
    {"Info", 32788, "Show local NAV targets"},
    {"Info", 32789, "Query AIRAC database ..."},
    {"Info", 32801, "Landing report"},
    {"Google Earth", 32790, "Current position ..."},
    {"Google Earth", 32791, "Airport ..."},
    {"Google Earth", 32792, "Flight track ..."},
    {"Extras", 32793, "Set UTC time and date now"},
    {"Extras", 32794, "Add GPS waypoint here ..."},
    {"Extras", 32799, "Start GPS recording"},
    {"Extras", 32800, "Stop GPS recording"},
    {"Extras", 32798, "Restore normal window sizes"},
    {"Extras", 0, nullptr},
    {"Extras", 32796, "Get local weather report ..."},
    {"Extras", 32797, "Get weather report from airport ..."},
    {"&Help", 104, "&Info..."},
    {"&Help", 40000, "Check for program update ..."},
};
// The count is derived from the array, so adding an entry needs no other change here.
const int menu_item_count = sizeof menu_items / sizeof menu_items[0];

namespace {

// A text request with the menu's cancel and failure messages. True with a text in `out`.
bool ask_text(const char* prompt, char* out, std::size_t size, const char* aborted = "You have aborted.",
              const char* failed = "An ERROR occurred.")
{
    // An InputBox result of 1 means OK and 2 means cancelled; any other value is reported with the
    // failure text.
    const int result = InputBox(hApWindow, prompt, "Skyvane", out, size);
    if (result == 1) return true;
    if (result == 2)
        MessageBox(aborted, "Skyvane Info", MB_OK | MB_ICONINFORMATION);
    else
        MessageBox(failed, "Skyvane Info", MB_OK | MB_ICONERROR);
    return false;
}

void info(const char* text, const char* title = "Skyvane info screen")
{
    MessageBox(text, title, MB_OK | MB_ICONEXCLAMATION);
}

void copy_waypoints()
{
    // The text comes from waypoint_names_text, built from the loaded plan lines; a failed
    // clipboard write shows an error box instead of the confirmation.
    if (!desktop().set_clipboard_text(waypoint_names_text())) {
        info("ERROR Unable to open clipboard !");
        return;
    }
    info("Waypoints copied to clipboard.");
}

void add_gps_waypoint_here()
{
    char name[256] = "";
    if (!ask_text("Enter the name of your new GPS waypoint (no spaces within string!):", name, sizeof name,
                  "You have aborted: the GPS waypoint is NOT saved.", "An ERROR occurred. GPS waypoint not saved."))
        return;
    // The name must be non-empty and free of blanks, since a name with a space is refused outright
    // rather than trimmed.
    if (!name[0] || std::strchr(name, ' ')) {
        MessageBox("ERROR: Your name string was empty or contained spaces.", "Skyvane Info", MB_OK | MB_ICONINFORMATION);
        return;
    }
    // Without a simulator connection, the entered name is dropped without a message.
    if (!hSimConnect) return;
    // The name is stored in upper case, e.g. wp1 becomes WP1.
    for (char* p = name; *p; ++p) *p = char(std::toupper(static_cast<unsigned char>(*p)));
    // AddUserFix takes degrees, so the radian latitude and longitude are scaled by DEG, and the
    // altitude is divided by FEET.
    if (!AddUserFix(name, app->latitude * DEG, app->longitude * DEG, app->altitude / FEET)) {
        // A full fix table keeps what it has; say so rather than claim a saved waypoint.
        MessageBox("The GPS fix table is full: the GPS waypoint is NOT saved.", "Skyvane Info", MB_OK | MB_ICONERROR);
        return;
    }
    // inittargets runs before the file write, so the new fix is usable in this session even when
    // the write then fails.
    inittargets();
    if (!write_user_fixes("gpsdef_earth.cfg")) {
        MessageBox("Unable to write gpsdef_earth.cfg: the GPS waypoint is kept for this session only.", "Skyvane Info",
                   MB_OK | MB_ICONERROR);
        return;
    }
    MessageBox("The new GPS waypoint has been saved.", "Skyvane Info", MB_OK | MB_ICONINFORMATION);
}

bool write_position_placemark(const char* path)
{
    std::FILE* f = std::fopen(path, "w");
    if (!f) return false;
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The stamp is UTC, written month first, then day, four-digit year, hour and minute.
    gmtime_r(&now, &utc);
    const int mo = utc.tm_mon + 1, d = utc.tm_mday, y = utc.tm_year + 1900, h = utc.tm_hour, mi = utc.tm_min;
    const double lat = app->latitude * DEG, lon = app->longitude * DEG, alt = app->altitude;
    std::fprintf(f, "<?xml version='1.0' encoding='UTF-8'?>\n");
    std::fprintf(f, "<kml xmlns='http://earth.google.com/kml/2.0'>");
    std::fprintf(f, "<Placemark>\n");
    std::fprintf(f, "  <name>Your aircraft pos (%02d/%02d/%04d %02d:%02d)</name>\n", mo, d, y, h, mi);
    std::fprintf(f,
                 "  <description>This is a flightsimulator aircraft position saved by Skyvane V %3.1f on "
                 "%02d/%02d/%04d %02d:%02d.</description>\n",
                 version, mo, d, y, h, mi);
    std::fprintf(f, "  <LookAt>\n    <longitude>%12.8f</longitude>\n    <latitude>%12.8f</latitude>\n", lon, lat);
    // The view range is the altitude plus 2000, e.g. 3500 at an altitude of 1500.
    std::fprintf(f, "    <range>%3.2f</range>\n    <tilt>80.00000000000</tilt>\n", alt + 2000.0);
    std::fprintf(f, "    <heading>%f</heading>\n  </LookAt>\n", app->heading);
    std::fprintf(f, "  <styleUrl>root://styleMaps#default+nicon=0x307+hicon=0x317</styleUrl>\n");
    std::fprintf(f, "  <Point>\n    <altitudeMode>absolute</altitudeMode>\n");
    std::fprintf(f, "    <coordinates>%f,%f,%f</coordinates>\n  </Point>\n</Placemark>\n</kml>\n", lon, lat, alt);
    // Success is judged by the open and the close alone.
    return std::fclose(f) == 0;
}

void reset_channels_for_load()
{
    // Before a plan loads, every autopilot channel is switched off and its mode cleared, the
    // control settings and bank and pitch targets go to 0, and the heading target is taken from
    // the present heading.
    Autopilot& a = *app;
    a.apaon = a.apvon = a.aphon = a.apson = 0;
    a.apamode = a.apvmode = a.aphmode = a.apsmode = 0;
    a.targetbank = a.targetpitch = 0.0;
    a.targetheading = a.heading;
    a.aileronset = a.elevatorset = a.rudderset = 0.0;
    switch_apdisplays_off();
}

}  // namespace

std::string waypoint_names_text()
{
    std::string text;
    if (!app) return text;
    // Lines are bounded by both fplinecount and MAX_FPLINES.
    for (int i = 0; i < app->fplinecount && i < MAX_FPLINES; ++i) {
        const char* line = app->fplines[i].text;
        // Only lines holding the substring waypoint count, wherever it appears in the line.
        if (!std::strstr(line, "waypoint")) continue;
        // The fourth field: after the third blank up to the fourth (every blank counts).
        const char* p = line;
        for (int blanks = 0; *p && blanks < 3; ++p)
            if (*p == ' ') ++blanks;
        // For "fly to waypoint WP1 alt" the loop stops after the third blank, so field is WP1.
        // With fewer than three blanks, p reaches the end, field is empty and only a lone blank is
        // added.
        std::string field;
        for (; *p && *p != ' '; ++p) field += *p;
        // The text stays within 1023 characters, counting each trailing blank; the first name that
        // would pass this ends the list, so later names are dropped.
        if (text.size() + field.size() + 1 > 1023) break;
        text += field + ' ';
    }
    return text;
}

MenuItemState menu_item_state(int id)
{
    const bool panel = hApWindow != nullptr;
    // Load, import and save need the panel; Run needs a loaded plan that is not running; stop,
    // next, pause and input apply only while running, with pause and input also showing a check
    // mark.
    switch (id) {
    case 32777:
    case 40001:
    case 32778: return {panel && !fp_running, false};
    case 32779: return {panel && fp_imported, false};
    case 32780: return {panel && (fp_loaded || fp_saved), false};
    case 32781: return {fp_loaded && !fp_running, false};
    case 32782:
    case 32784: return {fp_running, false};
    case 32783: return {fp_running, fp_paused};
    case 32785: return {fp_running, fp_userinput};
    case 32786: return {true, display_latlon};
    case 32787:
    case 32788:
    case 32793: return {panel && hEfisWindow != nullptr, false};
    case 32789:
    case 32791:
    case 32792:
    case 32794: return {panel, false};
    // The two recording items are exclusive: exactly one of them is enabled at any time.
    case 32799: return {!recording, false};
    case 32800: return {recording, false};
    case 40000: return {update_check_available(), false};
    // Unlisted ids, among them Exit, Options, Info, Landing report, Current position and the
    // weather items, are always enabled and never checked.
    default: return {true, false};
    }
}

void menu_command(int id)
{
    if (!app) return;
    char text[256] = "";
    switch (id) {
    case 105:
        if (shutdown_request) shutdown_request();
        break;
    case 32777:
        if (!OpenFileBox(hApWindow)) break;
        fp_mustload = true;
        // Load alone clears the autopilot channels; load-and-run below sets both flags and leaves
        // the channels as they are.
        reset_channels_for_load();
        break;
    case 40001:
        if (!OpenFileBox(hApWindow)) break;
        fp_mustload = fp_mustrun = true;
        break;
    case 32778:
        if (!OpenImportFileBox(hApWindow)) break;
        // The two headers are exclusive: both flags start cleared, and the helicopter question
        // comes only after the fixed-wing one is declined.
        fp_addplaneheader = fp_addheliheader = false;
        if (MessageBox("Do you want to add a standard takeoff and landing procedure for fixed wing aircraft ?",
                       "Skyvane info screen", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            fp_addplaneheader = true;
        else if (MessageBox("Do you want to add a standard takeoff procedure for helicopter aircraft ?",
                            "Skyvane info screen", MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            fp_addheliheader = true;
        fp_mustimport = true;
        // A fresh import counts as unsaved, so Run will demand a save first.
        fp_saved = false;
        break;
    case 32779:
        // The plan is written only after a file was chosen; a cancelled box writes nothing.
        if (SaveFileBox(hApWindow)) saveflightplan(hApWindow);
        break;
    case 32780: copy_waypoints(); break;
    case 32781:
        if (fp_imported && !fp_saved) {
            // The && chain stops at the first step that fails (OK, a chosen file, a successful
            // write), and any failure shows the not-running box instead of setting fp_mustrun.
            const bool saved = MessageBox("You must save imported flightplans to SKV format before running !",
                                          "Skyvane info screen", MB_OKCANCEL | MB_ICONEXCLAMATION) == IDOK &&
                               SaveFileBox(hApWindow) && saveflightplan(hApWindow);
            if (saved)
                fp_mustrun = true;
            else
                MessageBox("Flightplan not running.", "Skyvane", MB_OK | MB_ICONEXCLAMATION);
        } else {
            fp_mustrun = true;
        }
        break;
    case 32782: SubmitCommand("stop fp"); break;
    case 32783:
        // fpactive is taken from the old paused flag before the toggle: pausing (fp_paused false)
        // sets fpactive to 0, and resuming sets it to 1.
        app->fpactive = fp_paused ? 1 : 0;
        fp_paused = !fp_paused;
        break;
    case 32784: app->fpwaiting = 0; break;
    case 32785: fp_userinput = !fp_userinput; break;
    case 32786:
        display_latlon = !display_latlon;
        if (!display_latlon) dbg_str[0] = '\0';
        break;
    case 32787: SubmitCommand("dir ap"); break;
    case 32801: show_landing_report(); break;
    case 32788: SubmitCommand("dir nav"); break;
    case 32789:
        if (!ask_text("Enter the search string / substring:", text, sizeof text)) break;
        // An empty search string is refused; any other is passed to find, e.g. "find EDD".
        if (text[0])
            SubmitCommand("find %s", text);
        else
            MessageBox("ERROR: Your name string was empty.", "Skyvane Info", MB_OK | MB_ICONINFORMATION);
        break;
    case 32790:
        if (!hSimConnect) break;
        // The placemark is written to the working directory and opened through the desktop shell
        // by its absolute path; nothing happens without a simulator connection or when the write
        // fails.
        if (write_position_placemark("google_earth_pos.kml"))
            desktop().open_with_shell(std::filesystem::absolute("google_earth_pos.kml").string());
        break;
    case 32791:
        if (!ask_text("Enter 4 letter ICAO search string:", text, sizeof text)) break;
        // Only exactly four characters pass, e.g. KJFK; the characters themselves are not checked.
        if (std::strlen(text) == 4)
            SubmitCommand("ge %s", text);
        else
            MessageBox("ERROR: Your ICAO string was empty or longer than 4 characters.", "Skyvane Info",
                       MB_OK | MB_ICONINFORMATION);
        break;
    case 32792: SubmitCommand("gt"); break;
    case 32793: app->set_currentdate(); break;
    case 32794: add_gps_waypoint_here(); break;
    case 32799:
        if (!recording) SubmitCommand("start rec");
        break;
    case 32800:
        if (recording) SubmitCommand("stop rec");
        break;
    case 32798:
        // Restore sets the zoom to 4 and puts each open window back at its stored position with a
        // fixed size: 448 by 331 for the panel and 300 by 310 for the map.
        userzoom = 4;
        if (hApWindow) hApWindow->setGeometry(apxpos, apypos, 448, 331);
        if (hEfisWindow) hEfisWindow->setGeometry(efxpos, efypos, 300, 310);
        break;
    case 32796: SubmitCommand("metar"); break;
    case 32797:
        if (!ask_text("Please enter the airport ICAO (4 letters) for weather check:", text, sizeof text)) break;
        if (std::strlen(text) == 4)
            SubmitCommand("metar %s", text);
        else
            MessageBox("ERROR: The ICAO string is not 4 letters long.", "Skyvane Info", MB_OK | MB_ICONINFORMATION);
        break;
    case 104: {
        char about[256];
        // Here the version is shown with three decimals, against one in the placemark's
        // description.
        std::snprintf(about, sizeof about,
                      "Skyvane V %3.3f\n\nAn external autopilot and copilot for desktop flight simulators.",
                      version);
        MessageBox(about, "Skyvane info screen", MB_OK | MB_ICONEXCLAMATION);
        break;
    }
    case 40000:
        // A result of -1 from check_updates means no connection and 1 means a newer version; any
        // other value is reported as up to date.
        switch (check_updates()) {
        case -1: MessageBox("Could not connect to update server !", "Error", MB_OK | MB_ICONEXCLAMATION); break;
        case 1:
            MessageBox("A new version of Skyvane is available.", "Skyvane update available", MB_OK | MB_ICONEXCLAMATION);
            break;
        default: MessageBox("The program is up to date.", "Skyvane info", MB_OK | MB_ICONEXCLAMATION); break;
        }
        break;
    case 32773:
        // The dialog's parent is the panel's parent widget, or none without a panel; a false
        // return shows the warning.
        if (!open_options_dialog(hApWindow ? hApWindow->parentWidget() : nullptr))
            MessageBox("Unable to create Skyvane Options panel", "Warning!", MB_OK | MB_ICONINFORMATION);
        break;
    default: break;
    }
}
