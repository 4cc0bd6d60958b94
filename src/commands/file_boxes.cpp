/*
 * Runs the plan file dialogs through the desktop file chooser and keeps the chosen file in three
 * globals: fp_path, szFlightplanDir and fp_name. Saving writes a banner and then the loaded plan's
 * table lines to fp_path, so with no path chosen it can only fail. A separate input box asks for a
 * recording's name.
 */
#include "commands/file_boxes.h"

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "commands/flightplan_state.h"
#include "core/message_box.h"
#include "flightcontrol/autopilot.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

constexpr const char* PLAN_FILTER = "Flightplan files (*.txt);;All files (*.*)";

std::string start_directory()
{
    // A directory kept from an earlier choice wins over the default.
    if (szFlightplanDir[0]) return szFlightplanDir;
    // The plans' directory under the working directory (on Windows any letter case found it).
    return (std::filesystem::current_path() / "Flightplans").string();
}

// The three values a chosen file sets.
void take_chosen_file(const std::string& path)
{
    // snprintf cuts a path longer than the buffer instead of writing past it.
    std::snprintf(fp_path, sizeof fp_path, "%s", path.c_str());
    const std::filesystem::path p(path);
    std::string dir = p.parent_path().string();
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::snprintf(szFlightplanDir, sizeof szFlightplanDir, "%s", dir.c_str());
    const std::string file = p.filename().string();
    // The last four characters are dropped, the ".txt" of a plan: "leg1.txt" gives "leg1", and a
    // file name of four characters or fewer gives "".
    std::snprintf(fp_name, sizeof fp_name, "%s", file.size() > 4 ? file.substr(0, file.size() - 4).c_str() : "");
}

std::optional<std::string> run_dialog(QWidget* window, bool save, const std::string& proposed)
{
    platform::desktop::FileRequest request;
    request.save = save;
    request.directory = start_directory();
    request.filter = PLAN_FILTER;
    request.proposed_name = proposed;
    request.default_suffix = "txt";
    request.owner = window;
    return desktop().choose_file(request);
}

}  // namespace

bool OpenFileBox(QWidget* window)
{
    const std::optional<std::string> chosen = run_dialog(window, false, {});
    // A cancelled dialog or an empty answer leaves the three values as they were.
    if (!chosen || chosen->empty()) return false;
    take_chosen_file(*chosen);
    return true;
}

bool SaveFileBox(QWidget* window)
{
    char proposed[300];
    // With departure AAAA and destination BBBB the proposal is "AAAA_BBBB.txt".
    std::snprintf(proposed, sizeof proposed, "%s_%s.txt", dep.ident, dest.ident);
    const std::optional<std::string> chosen = run_dialog(window, true, proposed);
    if (!chosen || chosen->empty()) return false;
    take_chosen_file(*chosen);
    return true;
}

bool saveflightplan(QWidget*)
{
    if (!app) return false;
    std::error_code ec;
    // The question is asked only when the file already exists; Cancel leaves it untouched.
    if (fp_path[0] && std::filesystem::exists(fp_path, ec) &&
        MessageBox("Overwrite existing file ?", "Skyvane", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return false;
    // With no path chosen nothing is opened and the same failure box appears.
    std::FILE* f = fp_path[0] ? std::fopen(fp_path, "w") : nullptr;
    if (!f) {
        MessageBox("Unable to save to file !", "Skyvane", MB_OK);
        return false;
    }
    for (const char* line :
         {"// -----------------------------------------------------------", "// Flightplan",
          "// for use with Skyvane", "// ", "// -----------------------------------------------------------",
          "// add your comment here ", "// and here", "//", "//"})
        std::fprintf(f, "%s\n", line);
    // Only the first fplinecount lines are written, never more than MAX_FPLINES.
    for (int i = 0; i < app->fplinecount && i < MAX_FPLINES; ++i) std::fprintf(f, "%s\n", app->fplines[i].text);
    // A full disk shows only when the buffers are written out.
    const bool write_error = std::ferror(f) != 0;
    // ferror is read before fclose ends the stream. Either failure reports the save as failed and
    // leaves fp_saved unchanged.
    const bool ok = std::fclose(f) == 0 && !write_error;
    if (!ok) {
        MessageBox("Unable to save to file !", "Skyvane", MB_OK);
        return false;
    }
    fp_saved = true;
    return true;
}

bool RecordingNameBox(QWidget* window, char* name, std::size_t size)
{
    // With a zero size there is no room even for the terminator, and name[0] could not be read.
    if (size == 0) return false;
    char typed[256] = "";
    if (InputBox(window, "Please enter a file name for your recording  !", "Skyvane", typed, sizeof typed) != IDOK)
        return false;
    std::snprintf(name, size, "%s", typed);
    // An empty name counts as cancelled.
    return name[0] != '\0';
}
