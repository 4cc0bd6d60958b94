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

// Button slots.
inline constexpr int BTN_AP = 0;    // autopilot master
inline constexpr int BTN_HELI = 1;  // "Helicopter" chosen in the aircraft-kind list
inline constexpr int BTN_NAV = 2;   // steer to the selected target
inline constexpr int BTN_SPD = 3;   // speed hold in knots
inline constexpr int BTN_MCH = 4;   // speed hold in Mach
inline constexpr int BTN_HDG = 5;   // heading hold
inline constexpr int BTN_APR = 6;   // approach
inline constexpr int BTN_ALT = 7;   // altitude control master
inline constexpr int BTN_LVL = 8;   // climb or descend to the altitude set-point and level off
inline constexpr int BTN_HLD = 9;   // hold the present altitude
inline constexpr int BTN_VS = 10;   // climb at the vertical-speed set-point
inline constexpr int BTN_TO = 11;   // helicopter take-off
inline constexpr int BTN_LND = 12;  // helicopter landing
inline constexpr int BTN_STP = 13;  // helicopter hover
inline constexpr int BTN_VCT = 14;  // vector flight
inline constexpr int BTN_CAM = 15;  // screenshot (momentary)
inline constexpr int BTN_INV = 16;  // inverted flight

extern BUTTONINFO dlg_buttons[DLG_BUTTON_COUNT];
// The buttons' check marks: set with the record by set_button, flipped by a click before its
// handler runs, and set from the records by the periodic refresh.
extern bool dlg_marks[DLG_BUTTON_COUNT];
extern READINFO dlg_readings[DLG_READING_COUNT];
extern bool show_ft;    // altitudes in feet (else metres)
extern bool show_knt;   // speeds in knots
extern bool show_mach;  // speeds in Mach
extern int dlg_add;
extern int dlg_whichadd;
extern double dlg_whatadd;

// Clears the button and read-out records and sets the display defaults (feet, knots).
void init_panel_state();

// Switches a button on or off: its record and its check mark.
void set_button(int slot, bool engaged);

// Refresh the set-point fields after a set-point changed (no-ops while the panel has no fields).
void update_alt_display();
void update_spd_display();
void update_hdg_display();
void update_vs_display();

// Switches the set-point read-outs off (the aircraft has landed and everything is off).
void switch_apdisplays_off();
