/*
 * Builds the options dialog from option_boxes and moves its check-box states to and from the
 * settings globals and the settings file. options_initial_states fills one bool per table row,
 * open_options_dialog shows them as boxes named by id, and OK reads them back by that name into
 * options_apply, which sets the globals and writes the matching keys. Rows whose box needs the
 * autopilot panel are skipped on both sides while hApWindow is null. hOptionsPanel keeps the
 * dialog to a single instance until it is destroyed.
 */
#include "ui/options_dialog.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "core/message_box.h"
#include "efis/efis_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "platform/profile/profile.h"
#include "settings/settings_file.h"
#include "settings/settings_globals.h"
#include "ui/ap_panel.h"
#include "ui/frame_state.h"
#include "core/speech_queue.h"

QDialog* hOptionsPanel = nullptr;

// Row order is the dialog's order and the index of every checked array. Only 1011 is inverted:
// checking it sets use_trueheadings to false. 1017 has no setting and only triggers storing the
// window geometry.
const OptionBoxDef option_boxes[] = {
    {1011, "Use magnetic headings", &use_trueheadings, "UseTrueHeadings", true, true},
    {1012, "Set UTC time and day of year upon load (free flight)", &initmodule_settime, "SetTimeOnLoad", false, true},
    {1013, "Auto reverse thrust ON ", &autorthrust, "AutoReverseThrust", false, true},
    {1014, "Auto brakes ON", &autobrakes, "AutoBrakes", false, true},
    {1017, "Save current window positions (AP panel + EFIS)", nullptr, nullptr, false, true},
    {1005, "Check for program updates", &checkupdates, "CheckUpdates", false, false},
    {1007, "Start Skyvane server", &startserver, "StartServer", false, false},
    {1008, "Show tooltips", &addtooltips, "AddTooltips", false, false},
    {40099, "Play waypoint notifications", &playnotificationsounds, "PlayNotificationSounds", false, false},
    {1001, "Complete stop on runway after autolanding", &completestop, "CompleteStopAfterLandings", false, false},
    {1006, "AP and EFIS panel are TOPMOST", &maketopmost, "MakeTopmost", false, false},
    {1004, "Preserve simulator sound on window change (next start)", &preservesound, "PreserveFsxSound", false, false},
    {1009, "Speech output ", &speechoutput, "SpeechOutput", false, false},
    {1015, "Speech recognition", &speechrecognition, "SpeechRecognition", false, false},
};
const int option_box_count = sizeof option_boxes / sizeof option_boxes[0];

namespace {

// The file's own value of a key, as an integer; `fallback` when missing or unreadable.
int file_int(const char* key, int fallback, const char* path)
{
    return GetPrivateProfileInt(SETTINGS_GENERAL, key, fallback, path);
}

// frameGeometry includes the window frame; a null widget leaves the four values unchanged.
void store_geometry(QWidget* w, int& x, int& y, int& width, int& height)
{
    if (!w) return;
    const QRect r = w->frameGeometry();
    x = r.x();
    y = r.y();
    width = r.width();
    height = r.height();
}

}  // namespace

void options_initial_states(bool* checked, const char* path)
{
    const bool panel = hApWindow != nullptr;
    for (int i = 0; i < option_box_count; ++i) {
        const OptionBoxDef& d = option_boxes[i];
        // Every row starts unchecked, so the window-position row always opens unchecked.
        checked[i] = false;
        if (d.needs_panel && !panel) continue;  // disabled, nothing pre-set
        // The heading and time rows come from the file's saved values rather than the live
        // globals; UseTrueHeadings 0 means magnetic, which the inverted box shows as checked.
        if (d.id == 1011)
            checked[i] = file_int("UseTrueHeadings", 0, path) == 0;  // missing or 0: magnetic
        else if (d.id == 1012)
            checked[i] = file_int("SetTimeOnLoad", 0, path) != 0;
        else if (d.setting)
            checked[i] = *d.setting;
    }
}

bool options_apply(const bool* checked, const char* path)
{
    const bool panel = hApWindow != nullptr;
    bool store_windows = false;
    std::vector<const char*> keys;
    // While a manoeuvre flies true headings for itself, the operator's choice is the one it
    // puts back at its end: the box sets that one, and the file gets it.
    const bool manoeuvre_headings = trackingmode != 0;
    // Kept so the live value the manoeuvre flies can be restored after the file values are taken.
    const bool flown_trueheadings = use_trueheadings;
    for (int i = 0; i < option_box_count; ++i) {
        const OptionBoxDef& d = option_boxes[i];
        if (d.needs_panel && !panel) continue;  // a disabled box changes nothing
        if (!d.setting) {
            store_windows = checked[i];
            continue;
        }
        // During a manoeuvre the heading box writes ouse_trueheadings instead, leaving the flown
        // use_trueheadings alone.
        bool* setting = d.setting == &use_trueheadings && manoeuvre_headings ? &ouse_trueheadings : d.setting;
        *setting = d.inverted ? !checked[i] : checked[i];
        keys.push_back(d.key);
        // Checking a speech box also starts it; unchecking only clears the switch.
        if (d.setting == &speechoutput && checked[i]) start_speech_output();
        if (d.setting == &speechrecognition && checked[i]) start_speech_recognition();
    }
    if (store_windows) {
        store_geometry(hApWindow, apxpos, apypos, apfullwidth, apfullheight);
        store_geometry(hEfisWindow, efxpos, efypos, efisfullwidth, efisfullheight);
        // The panel's owner is the hidden main window.
        store_geometry(hApWindow ? hApWindow->parentWidget() : nullptr, fwxpos, fwypos, fwwidth, fwheight);
        // These 13 keys cover the three windows just measured and UserZoom, which is written with
        // its present value.
        for (const char* key : {"APPanelXPos", "APPanelYPos", "APPanelWidth", "APPanelHeight", "EFPanelXPos",
                                "EFPanelYPos", "EFPanelWidth", "EFPanelHeight", "UserZoom", "SkvWindowXPos",
                                "SkvWindowYPos", "SkvWindowWidth", "SkvWindowHeight"})
            keys.push_back(key);
    }
    // Every key in one replacement of the file: all of them land or none does.
    if (manoeuvre_headings) use_trueheadings = ouse_trueheadings;
    // settings_values renders every setting as a name and its text; with the swap around it, the
    // heading key carries the operator's choice while the next line restores the flown value.
    const std::vector<std::pair<std::string, std::string>> values = settings_values();
    if (manoeuvre_headings) use_trueheadings = flown_trueheadings;
    std::vector<platform::profile::Entry> entries;
    // A key with no entry in values is written nowhere; entries follow the order of keys.
    for (const char* key : keys)
        for (const auto& [name, value] : values)
            if (name == key) entries.push_back({name, value});
    // Cleared so an errno left from earlier is not reported; zero afterwards gives the generic
    // reason.
    errno = 0;
    if (platform::profile::write(path, SETTINGS_GENERAL, entries)) return true;
    const int error = errno;
    const std::string text =
        std::string("Unable to save skyvane.ini: ") + (error ? std::strerror(error) : "the file could not be replaced");
    MessageBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
    return false;
}

bool open_options_dialog(QWidget* owner)
{
    if (hOptionsPanel) {
        hOptionsPanel->raise();
        return true;
    }
    auto* dialog = new QDialog(owner);
    dialog->setWindowTitle("Skyvane Options");
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    bool checked[sizeof option_boxes / sizeof option_boxes[0]];
    options_initial_states(checked, SETTINGS_FILE);
    const bool panel = hApWindow != nullptr;
    for (int i = 0; i < option_box_count; ++i) {
        auto* box = new QCheckBox(option_boxes[i].text, dialog);
        // The id as object name is how the OK handler finds each box again.
        box->setObjectName(QString::number(option_boxes[i].id));
        box->setChecked(checked[i]);
        box->setEnabled(!option_boxes[i].needs_panel || panel);
        layout->addWidget(box);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog] {
        bool states[sizeof option_boxes / sizeof option_boxes[0]];
        for (int i = 0; i < option_box_count; ++i) {
            auto* box = dialog->findChild<QCheckBox*>(QString::number(option_boxes[i].id));
            // A box that cannot be found counts as unchecked; disabled boxes are read too, but
            // options_apply skips them.
            states[i] = box && box->isChecked();
        }
        options_apply(states, SETTINGS_FILE);
        // Closing deletes the dialog (WA_DeleteOnClose), whose destroyed signal clears
        // hOptionsPanel so the next call builds a new one.
        dialog->close();
    });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::close);
    QObject::connect(dialog, &QObject::destroyed, [] { hOptionsPanel = nullptr; });
    hOptionsPanel = dialog;
    // 212 x 250 dialog units, as large again when the captions need it.
    dialog->resize(dlu_to_px(0, 0, 212, 250).size().expandedTo(dialog->sizeHint()));
    dialog->show();
    // (200, 200) in screen coordinates, as the dialog is a window of its own.
    dialog->move(200, 200);
    return true;
}
