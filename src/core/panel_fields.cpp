/*
 * Turns the panel's five numeric fields into set-points. Typed text and arrow or wheel steps
 * update the panel value, derive the matching target in the aircraft's units and reformat the
 * field text. panel_readouts builds the readout strings from the current flight state. UpdateDlg
 * copies the button records onto their check marks and then tells the desktop to refresh.
 */
#include "core/panel_fields.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "commands/interpreter.h"
#include "core/module_init.h"
#include "core/notices.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"

char panel_field_text[FIELD_COUNT][256];

namespace {

void set_text(PanelField field, const char* format, double value)
{
    std::snprintf(panel_field_text[field], sizeof panel_field_text[field], format, value);
}

// This is not a modulo: anything below 0 becomes 360 and anything above 360 becomes 0. So stepping
// heading 0 down by 1 shows 360, and typing 725 gives 0.
double wrap_degrees(double v)
{
    if (v < 0.0) return 360.0;
    if (v > 360.0) return 0.0;
    return v;
}

// Panel speed to the speed set-point (m/s) by the panel's speed unit.
void speed_follows()
{
    // Knots and Mach are converted; with neither unit shown, the panel speed is taken as m/s
    // already.
    if (show_knt)
        app->targetspeed = app->panelspeed * KNOTS;
    else if (show_mach)
        app->targetspeed = app->panelspeed * MACH_TO_MS;
    else
        app->targetspeed = app->panelspeed;
}

// Rounds to the nearest hundred; for example, 430 becomes 400.
double hundreds(double v) { return round_to_int(v / 100.0) * 100.0; }

}  // namespace

int isnumeric(const char* text)
{
    // A null or empty text counts as numeric, while a sign or decimal point does not;
    // panel_field_typed therefore reads an empty text as 0.
    for (const char* p = text; p && *p; ++p)
        if (*p < '0' || *p > '9') return 0;
    return 1;
}

bool panel_field_typed(PanelField field, const char* text)
{
    if (!app || !text || !isnumeric(text) || field < 0 || field >= FIELD_COUNT) return false;
    // Digits only: a long run of them is still a finite number, however large.
    double value = std::strtod(text, nullptr);
    switch (field) {
    case FIELD_COURSE:
        value = wrap_degrees(value);
        app->panelcourse = value;
        break;
    case FIELD_HEADING:
        value = wrap_degrees(value);
        app->panelheading = value;
        app->targetheading = value;
        break;
    case FIELD_SPEED:
        app->panelspeed = value;
        speed_follows();
        break;
    case FIELD_VS:
        app->panelclimb = value;
        // Converts feet per minute to per second and then scales by FEET; for example, 600 gives
        // 10 times FEET.
        app->targetclimb = value / 60.0 * FEET;
        break;
    case FIELD_ALT:
        app->panelaltitude = value;
        app->targetaltitude = value * FEET;
        break;
    default: return false;
    }
    set_text(field, "%6.0f", value);
    return true;
}

void panel_field_step(PanelField field, bool up, bool ctrl, bool shift, bool wheel)
{
    if (!app) return;
    // Ctrl takes precedence over Shift: the step is 0.1 with Ctrl, 10 with Shift and 1 otherwise.
    const double f = ctrl ? 0.1 : shift ? 10.0 : 1.0;
    const double sign = up ? 1.0 : -1.0;
    switch (field) {
    case FIELD_COURSE:
        app->panelcourse = wrap_degrees(app->panelcourse + sign * f);
        set_text(field, "%3.0f", app->panelcourse);
        break;
    case FIELD_HEADING:
        app->panelheading = wrap_degrees(app->panelheading + sign * f);
        app->targetheading = app->panelheading;
        set_text(field, "%3.0f", app->panelheading);
        break;
    case FIELD_SPEED: {
        // Knots step in whole units; Mach or m/s step in hundredths, so Shift moves Mach by 0.1.
        const double step = show_knt ? f : 0.01 * f;
        app->panelspeed += sign * step;
        if (app->panelspeed < 0.0) app->panelspeed = 0.0;
        speed_follows();
        set_text(field, show_knt ? "%3.0f" : wheel ? "%4.2f" : "%3.2f", app->panelspeed);
        break;
    }
    case FIELD_VS:
        // The value is rounded before stepping, so 430 stepped up with Shift becomes 1400, and
        // Ctrl steps by 10 ft/min; there is no lower clamp.
        app->panelclimb = hundreds(app->panelclimb) + sign * 100.0 * f;
        app->targetclimb = app->panelclimb / 60.0 * FEET;
        set_text(field, "%3.0f", app->panelclimb);
        break;
    case FIELD_ALT:
        // Ctrl moves exactly one foot; other steps round to the hundred first. The result never
        // goes below 0.
        if (ctrl)
            app->panelaltitude += sign;  // one foot, not rounded
        else
            app->panelaltitude = hundreds(app->panelaltitude) + sign * 100.0 * f;
        if (app->panelaltitude < 0.0) app->panelaltitude = 0.0;
        app->targetaltitude = app->panelaltitude * FEET;
        set_text(field, "%3.0f", app->panelaltitude);
        break;
    default: break;
    }
}

void panel_background_ctrl_click()
{
    if (!app) return;
    // Each current reading is converted to the panel's units and sent as a set command, with speed
    // in whichever unit the panel shows.
    SubmitCommand("set alt %f", app->altitude / FEET);
    SubmitCommand("set climb %f", app->climbrate * FEETMIN);
    SubmitCommand("set heading %f", app->heading);
    if (show_knt)
        SubmitCommand("set speed %f", app->ias / KNOTS);
    else if (show_mach)
        SubmitCommand("set speed %f", app->truespeed / MACH_TO_MS);
    else
        SubmitCommand("set speed %f", app->ias);
}

PanelReadouts panel_readouts()
{
    PanelReadouts r{};
    if (!app) return r;
    const bool plan = app->fpactive;
    const bool tracking = trackingmode >= 1;
    // The mode reads FP, TR, both or nothing, from the active plan and a tracking mode of 1 or
    // more.
    std::snprintf(r.mode, sizeof r.mode, "%s", plan && tracking ? "FP TR" : plan ? "FP" : tracking ? "TR" : "");
    const int t = app->currenttarget;
    if (t > 0 && t < MAX_TARGETS) {
        const TARGET_INDEX& e = app->targets[t];
        // Shows at most ten characters of the target's name, or its ident when the name is empty.
        std::snprintf(r.target, sizeof r.target, "%.10s", e.name[0] ? e.name : e.ident);
    }
    std::snprintf(r.bearing, sizeof r.bearing, "%3.0f", app->targetbearing);
    const double nm = dlg_readings[7].value * 0.000539957;
    // app->targetdistance chooses the format, while the number comes from dlg_readings[7]; from
    // 100000 on, the decimals are dropped.
    std::snprintf(r.distance, sizeof r.distance, app->targetdistance >= 100000.0 ? "%4.0f" : "%5.1f", nm);
    const double vs_fpm = app->climbrate * 60.0 / FEET;
    const double alt_ft = app->altitude / FEET;
    if (show_knt)
        std::snprintf(r.status, sizeof r.status, "HDG %03.0f deg IAS: %04.0f knt VS: %04.0f ft/m ALT: %05.0f ft",
                      app->heading, app->ias / KNOTS, vs_fpm, alt_ft);
    else if (show_mach)
        std::snprintf(r.status, sizeof r.status, "HDG %03.0f deg IAS: %04.2f mach VS: %04.0f ft/m ALT: %05.0f ft",
                      app->heading, app->machnumber, vs_fpm, alt_ft);
    else  // metres per second: the speed in the unit the fields show
        std::snprintf(r.status, sizeof r.status, "HDG %03.0f deg IAS: %04.1f m/s VS: %04.0f ft/m ALT: %05.0f ft",
                      app->heading, app->ias, vs_fpm, alt_ft);
    return r;
}

bool UpdateDlg()
{
    if (!ap_panel_up || !app) return true;
    // Marks that a click flipped without changing the record return to it here; BTN_CAM and
    // BTN_HELI are not in the list.
    for (int slot : {BTN_AP, BTN_NAV, BTN_SPD, BTN_MCH, BTN_HDG, BTN_LVL, BTN_HLD, BTN_ALT, BTN_VS, BTN_INV,
                     BTN_TO, BTN_LND, BTN_STP, BTN_VCT, BTN_APR})
        dlg_marks[slot] = dlg_buttons[slot].engaged;
    notices().panel_refresh();
    return true;
}
