#pragma once
// State of the autopilot panel that other subsystems read and write: the button records (the
// record is authoritative, a button's check mark only mirrors it), the read-out records and the
// display unit switches.

struct BUTTONINFO {
    bool engaged;
};
struct READINFO {
    double value;
    char text[256];
};

inline constexpr int DLG_BUTTON_COUNT = 21;
inline constexpr int DLG_READING_COUNT = 8;

// Button slots the control cycle keeps in step with the channels.
inline constexpr int BTN_AP = 0;
inline constexpr int BTN_TO = 11;
inline constexpr int BTN_LND = 12;
inline constexpr int BTN_STP = 13;

extern BUTTONINFO dlg_buttons[DLG_BUTTON_COUNT];
extern READINFO dlg_readings[DLG_READING_COUNT];
extern bool show_ft;    // altitudes in feet (else metres)
extern bool show_knt;   // speeds in knots
extern bool show_mach;  // speeds in Mach
extern int dlg_add;
extern int dlg_whichadd;
extern double dlg_whatadd;

// Clears the button and read-out records and sets the display defaults (feet, knots).
void init_panel_state();

// Sets a button record; its check mark mirrors it at the next panel refresh.
void set_button(int slot, bool engaged);

// Refresh the set-point fields after a set-point changed (no-ops while the panel has no fields).
void update_alt_display();
void update_spd_display();
void update_hdg_display();
void update_vs_display();
