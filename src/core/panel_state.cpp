/*
 * Holds the panel's records and unit switches and keeps each set-point's views in step: each
 * update_*_display reads a target from the app record, converts it to the panel's unit and writes
 * the read-out slot, the app's panel* copy and the field text. init_panel_state resets everything
 * to feet and knots, and set_button changes a button's record and check mark together.
 */
#include "core/panel_state.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "core/panel_fields.h"
#include "flightcontrol/autopilot.h"

BUTTONINFO dlg_buttons[DLG_BUTTON_COUNT];
bool dlg_marks[DLG_BUTTON_COUNT];
READINFO dlg_readings[DLG_READING_COUNT];
bool show_ft = true;
bool show_knt = true;
bool show_mach = false;
int dlg_add = 0;
int dlg_whichadd = 0;
double dlg_whatadd = 0.0;

void init_panel_state()
{
    std::memset(dlg_buttons, 0, sizeof dlg_buttons);
    std::memset(dlg_marks, 0, sizeof dlg_marks);
    std::memset(panel_field_text, 0, sizeof panel_field_text);
    std::memset(dlg_readings, 0, sizeof dlg_readings);
    show_ft = true;
    show_mach = false;
    show_knt = true;
    dlg_add = 0;
    dlg_whichadd = 0;
    dlg_whatadd = 0.0;
}

void set_button(int slot, bool engaged)
{
    // Slots outside 0..20, such as -1 or 21, change nothing.
    if (slot < 0 || slot >= DLG_BUTTON_COUNT) return;
    dlg_buttons[slot].engaged = engaged;
    dlg_marks[slot] = engaged;
}

namespace {
void field_text(PanelField field, const char* format, double value)
{
    std::snprintf(panel_field_text[field], sizeof panel_field_text[field], format, value);
}
}  // namespace

// The read-out slots and panel fields the set-point displays write. The panel's fields come with
// the panel itself; until then only the records are kept current.
void update_alt_display()
{
    if (!app) return;
    dlg_readings[4].value = show_ft ? app->targetaltitude / FEET : app->targetaltitude;
    app->panelaltitude = dlg_readings[4].value;
    field_text(FIELD_ALT, "%4.0f", app->panelaltitude);
}

void update_spd_display()
{
    if (!app) return;
    // Knots win when show_knt and show_mach are both set; with neither set, the record's value is
    // shown unconverted.
    if (show_knt)
        dlg_readings[1].value = app->targetspeed / KNOTS;
    else if (show_mach)
        dlg_readings[1].value = app->targetspeed / MACH_TO_MS;
    else
        dlg_readings[1].value = app->targetspeed;
    app->panelspeed = dlg_readings[1].value;
    // Knots show as whole numbers, while Mach or unconverted speeds get two decimals: 0.824
    // becomes "0.82".
    field_text(FIELD_SPEED, show_knt ? "%4.0f" : "%4.2f", app->panelspeed);
}

void update_hdg_display()
{
    if (!app) return;
    // Heading needs no conversion and has no read-out slot.
    app->panelheading = app->targetheading;
    field_text(FIELD_HEADING, "%3.0f", app->panelheading);
}

void update_vs_display()
{
    if (!app) return;
    dlg_readings[3].value = show_ft ? app->targetclimb * FEETMIN : app->targetclimb;
    app->panelclimb = dlg_readings[3].value;
    field_text(FIELD_VS, "%4.0f", app->panelclimb);
}

void switch_apdisplays_off()
{
    // The twelve listed slots go off; HELI, MCH, APR, HLD, STP and slots 17 to 20 keep their
    // state.
    for (int slot : {BTN_NAV, BTN_HDG, BTN_ALT, BTN_SPD, BTN_AP, BTN_LND, BTN_TO, BTN_VCT, BTN_CAM,
                     BTN_INV, BTN_LVL, BTN_VS})
        set_button(slot, false);
}
