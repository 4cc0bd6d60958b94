/*
 * Shows the flightplan file dialogs and the recording-name box, and writes the loaded flightplan
 * to disk. Both file boxes run one non-native Qt dialog that starts in the plans directory. An
 * accepted choice sets the shared globals fp_path, szFlightplanDir and fp_name, and saveflightplan
 * then writes to fp_path. Without windows (headless, or no QApplication) every box returns false
 * without asking.
 */
#include "ui/file_boxes.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <cstdio>
#include <filesystem>

#include "commands/flightplan_state.h"
#include "flightcontrol/autopilot.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "ui/message_box.h"

namespace {

constexpr const char* PLAN_FILTER = "Flightplan files (*.txt);;All files (*.*)";

bool dialogs_available() { return !headless && QApplication::instance(); }

QString start_directory()
{
    // A remembered directory wins; an empty one falls back to Flightplans under the present
    // working directory.
    if (szFlightplanDir[0]) return QString::fromLocal8Bit(szFlightplanDir);
    // The plans' directory under the working directory (on Windows any letter case found it).
    return QString::fromStdString((std::filesystem::current_path() / "Flightplans").string());
}

// The three values a chosen file sets.
void take_chosen_file(const QString& chosen)
{
    const std::string path = chosen.toLocal8Bit().toStdString();
    std::snprintf(fp_path, sizeof fp_path, "%s", path.c_str());
    const std::filesystem::path p(path);
    std::string dir = p.parent_path().string();
    // The directory always ends in a slash, so a name can be appended to it directly:
    // /data/plans/a.txt gives /data/plans/.
    if (dir.empty() || dir.back() != '/') dir += '/';
    std::snprintf(szFlightplanDir, sizeof szFlightplanDir, "%s", dir.c_str());
    const std::string file = p.filename().string();
    // fp_name drops the last four characters, the length of .txt, whatever they are: KSFO_KLAX.txt
    // gives KSFO_KLAX, and a file name of four characters or fewer gives an empty name.
    std::snprintf(fp_name, sizeof fp_name, "%s", file.size() > 4 ? file.substr(0, file.size() - 4).c_str() : "");
}

QString run_dialog(QWidget* window, QFileDialog::AcceptMode mode, const QString& proposed)
{
    QFileDialog dialog(window, QString(), start_directory(), PLAN_FILTER);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ReadOnly, false);
    dialog.setAcceptMode(mode);
    dialog.setDefaultSuffix("txt");
    // Opening demands an existing file, while saving accepts a new name; the default suffix adds
    // .txt when the typed name has none.
    dialog.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!proposed.isEmpty()) dialog.selectFile(proposed);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().first();
}

}  // namespace

bool OpenFileBox(QWidget* window)
{
    if (!dialogs_available()) return false;
    const QString chosen = run_dialog(window, QFileDialog::AcceptOpen, {});
    if (chosen.isEmpty()) return false;
    take_chosen_file(chosen);
    return true;
}

bool SaveFileBox(QWidget* window)
{
    if (!dialogs_available()) return false;
    char proposed[300];
    // The proposed name joins the departure and destination idents, e.g. EDDF and EGLL give
    // EDDF_EGLL.txt.
    std::snprintf(proposed, sizeof proposed, "%s_%s.txt", dep.ident, dest.ident);
    const QString chosen = run_dialog(window, QFileDialog::AcceptSave, QString::fromLocal8Bit(proposed));
    if (chosen.isEmpty()) return false;
    take_chosen_file(chosen);
    return true;
}

bool saveflightplan(QWidget*)
{
    if (!app) return false;
    std::error_code ec;
    // Only an existing target asks first, and a cancel leaves it untouched; an error from exists
    // counts as not existing, so no question is asked.
    if (fp_path[0] && std::filesystem::exists(fp_path, ec) &&
        MessageBox("Overwrite existing file ?", "Skyvane", MB_OKCANCEL | MB_ICONEXCLAMATION) != IDOK)
        return false;
    std::FILE* f = fp_path[0] ? std::fopen(fp_path, "w") : nullptr;
    if (!f) {
        MessageBox("Unable to save to file !", "Skyvane", MB_OK);
        return false;
    }
    for (const char* line :
         {"// -----------------------------------------------------------", "// Flightplan for FSX",
          "// for use with Aerovane", "// ", "// -----------------------------------------------------------",
          "// add your comment here ", "// and here", "//", "//"})
        std::fprintf(f, "%s\n", line);
    // The fixed header comes first, then the plan lines, never more than MAX_FPLINES even if
    // fplinecount says more.
    for (int i = 0; i < app->fplinecount && i < MAX_FPLINES; ++i) std::fprintf(f, "%s\n", app->fplines[i].text);
    // A full disk shows only when the buffers are written out.
    const bool write_error = std::ferror(f) != 0;
    // The error flag is read before fclose, since the stream may not be used after it; both a
    // stream error and a failed close count as a failed save.
    const bool ok = std::fclose(f) == 0 && !write_error;
    if (!ok) {
        MessageBox("Unable to save to file !", "Skyvane", MB_OK);
        return false;
    }
    // fp_saved enables the copy item and lets an imported plan run without the save demand in
    // menu_command.
    fp_saved = true;
    return true;
}

bool RecordingNameBox(QWidget* window, char* name, std::size_t size)
{
    if (!dialogs_available() || size == 0) return false;
    QInputDialog box(window);
    box.setOption(QInputDialog::NoButtons, false);
    box.setWindowTitle("Skyvane");
    box.setLabelText("Please enter a file name for your recording  !");
    box.setInputMode(QInputDialog::TextInput);
    if (box.exec() != QDialog::Accepted) return false;
    const std::string text = box.textValue().toLocal8Bit().toStdString();
    // At most 255 characters are copied, always terminated within size; an empty entry returns
    // false just like a cancel.
    std::snprintf(name, size, "%.255s", text.c_str());
    return name[0] != '\0';
}
