/*
 * Holds the autopilot panel's shared records and converts the autopilot's target values into the
 * units the display switches choose. Each update function that has a read-out slot writes the
 * converted number both to that slot and to the matching panel field of app, and every update
 * function does nothing while app is null.
 */
#include "ui/panel_state.h"

#include <cstring>
#include <initializer_list>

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
    if (slot < 0 || slot >= DLG_BUTTON_COUNT) return;
    dlg_buttons[slot].engaged = engaged;
    dlg_marks[slot] = engaged;
}

// The read-out slots and panel fields the set-point displays write. The panel's fields come with
// the panel itself; until then only the records are kept current.
void update_alt_display()
{
    if (!app) return;
    dlg_readings[4].value = show_ft ? app->targetaltitude / FEET : app->targetaltitude;
    app->panelaltitude = dlg_readings[4].value;
}

void update_spd_display()
{
    if (!app) return;
    // Knots win when both switches are on; with neither, the record's own speed unit is shown.
    if (show_knt)
        dlg_readings[1].value = app->targetspeed / KNOTS;
    else if (show_mach)
        dlg_readings[1].value = app->targetspeed / MACH_TO_MS;
    else
        dlg_readings[1].value = app->targetspeed;
    app->panelspeed = dlg_readings[1].value;
}

void update_hdg_display()
{
    if (!app) return;
    // Heading is copied unconverted and has no read-out slot.
    app->panelheading = app->targetheading;
}

void update_vs_display()
{
    if (!app) return;
    dlg_readings[3].value = show_ft ? app->targetclimb * FEETMIN : app->targetclimb;
    app->panelclimb = dlg_readings[3].value;
}

void switch_apdisplays_off()
{
    // Twelve slots, each cleared through set_button so record and mark go off together.
    for (int slot : {BTN_NAV, BTN_HDG, BTN_ALT, BTN_SPD, BTN_AP, BTN_LND, BTN_TO, BTN_VCT, BTN_CAM,
                     BTN_INV, BTN_LVL, BTN_VS})
        set_button(slot, false);
}
