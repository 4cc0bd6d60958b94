#pragma once
// "Skyvane Options": the switches of the settings file as check boxes. OK applies every box and
// writes its key at once; Cancel or closing changes nothing.

class QDialog;
class QWidget;

struct OptionBoxDef {
    int id;
    const char* text;
    bool* setting;     // null for the window-position action
    const char* key;   // settings key written on OK; null for the action
    bool inverted;     // the box shows the opposite of the setting
    bool needs_panel;  // disabled while the autopilot panel does not exist
};
extern const OptionBoxDef option_boxes[];
extern const int option_box_count;

extern QDialog* hOptionsPanel;  // the open options dialog; null while none is open

// The box states the dialog opens with (`checked[i]` for option_boxes[i]).
void options_initial_states(bool* checked, const char* settings_path);
// OK: every setting from its box and its key written to `settings_path`; with the window box
// checked, the panels' present places and sizes too. All keys go in one replacement of the file;
// when it cannot be written, "Unable to save skyvane.ini: REASON" is shown, the file stays as
// it was, and the result is false (the settings still hold for this session).
bool options_apply(const bool* checked, const char* settings_path);

// Opens the dialog (once; a second call raises the open one). False if it cannot be created.
bool open_options_dialog(QWidget* owner);
