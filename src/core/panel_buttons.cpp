/*
 * Implements the autopilot panel's mode buttons. panel_button_clicked flips the clicked button's
 * check mark, plays the switch sound and calls a handler, which updates the button records and
 * submits interpreter commands. Records (dlg_buttons) hold what is engaged and marks (dlg_marks)
 * hold what is shown; UpdateDlg later copies records onto marks, so a handler that sets only the
 * record lets the mark catch up at the next refresh. Most handlers switch their mode off when it
 * was engaged; otherwise they clear conflicting modes and start the manoeuvre only while AP is
 * engaged.
 */
#include "core/panel_buttons.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "commands/mode_commands.h"
#include "core/alert.h"
#include "core/console.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/targets.h"
#include "simlink/connection.h"

namespace {

// Reads the record, not the mark, so inside a handler it still gives the state from before this
// click.
bool on(int slot) { return dlg_buttons[slot].engaged; }

// "X on/off": the record and the check mark together.
void set_on(int slot, bool engaged) { set_button(slot, engaged); }

// "X record on/off": the record alone; the mark follows at the next refresh.
void set_record(int slot, bool engaged) { dlg_buttons[slot].engaged = engaged; }

// Index 0 never counts as a selection, and the bounds check keeps the lookup inside the targets
// array.
bool selected_is_ils_runway()
{
    const int i = app->selectedtarget;
    return i > 0 && i < MAX_TARGETS && app->targets[i].type == 14;
}

// Fills the four alert texts, each cut to fit its buffer, starts the alert's duration at the
// current simtime and plays the signs sound.
void show_alert(const char* title, const char* l1, const char* l2, const char* l3, double dur)
{
    std::snprintf(alerttitle, sizeof alerttitle, "%s", title);
    std::snprintf(alertline1, sizeof alertline1, "%s", l1);
    std::snprintf(alertline2, sizeof alertline2, "%s", l2);
    std::snprintf(alertline3, sizeof alertline3, "%s", l3);
    alertmode = true;
    alerttime = simtime;
    alertduration = dur;
    SubmitCommand("play sound signs");
}

// Glide path engaged directly; an ILS runway also sets the altitude to the glide path's origin.
// `elevation_ft` is where that origin's elevation comes from for the caller.
void approach_setup(double elevation_ft)
{
    // Engages the vertical channel in approach mode, then marks ALT and APR engaged and switches
    // LVL and VS off.
    app->apvon = 1;
    app->apvmode = 5;
    if (selected_is_ils_runway()) {
        app->targetaltitude = elevation_ft * FEET;
        update_alt_display();
    }
    set_on(BTN_LVL, false);
    set_on(BTN_ALT, true);
    set_on(BTN_APR, true);
    set_on(BTN_VS, false);
}

// If NAV was engaged, only its record is cleared, since the click already flipped the mark off.
// Otherwise, with AP engaged, apa and aph stop before heading for the target, and an ILS runway
// also initialises the ILS. HDG goes off in that case.
void click_nav()
{
    if (on(BTN_NAV)) {
        set_record(BTN_NAV, false);
        SubmitCommand("stop apa");
        SubmitCommand("stop aph");
        return;
    }
    if (on(BTN_AP)) {
        SubmitCommand("stop apa");
        SubmitCommand("stop aph");
        SubmitCommand("headtarget");
        tgtlocklost = false;
        if (selected_is_ils_runway()) init_ils();
    }
    set_on(BTN_HDG, false);
    set_record(BTN_NAV, true);
}

void click_hdg()
{
    if (on(BTN_HDG)) {
        set_record(BTN_HDG, false);
        SubmitCommand("stop apa");
        return;
    }
    // Engaging HDG switches NAV off; with AP engaged it ends tracking and restarts the heading
    // command at the target heading.
    set_on(BTN_NAV, false);
    if (on(BTN_AP)) {
        tracking_off();
        SubmitCommand("stop apa");
        SubmitCommand("stop aph");
        SubmitCommand("head %5.0f", app->targetheading);
        tgtlocklost = false;
    }
    set_record(BTN_HDG, true);
}

void click_spd(bool ctrl)
{
    // A Ctrl-click only swaps the speed unit shown; the record stays as it was and the flipped
    // mark returns at the next refresh.
    if (ctrl) {
        show_knt = !show_knt;
        return;
    }
    if (on(BTN_SPD)) {
        set_record(BTN_SPD, false);
        SubmitCommand("stop aps");
        return;
    }
    // Engaging SPD resets the speed error sum, switches to knots and clears MCH and VCT; the speed
    // command is sent only while AP is engaged.
    set_record(BTN_SPD, true);
    app->speederrorsum = 0.0;
    set_on(BTN_MCH, false);
    show_mach = false;
    show_knt = true;
    update_spd_display();
    set_on(BTN_VCT, false);
    init_adjusts();
    if (on(BTN_AP)) SubmitCommand("maintain speed");
}

void click_mch()
{
    if (on(BTN_MCH)) {
        set_record(BTN_MCH, false);
        SubmitCommand("stop aps");
        show_mach = false;
        return;
    }
    set_record(BTN_MCH, true);
    app->speederrorsum = 0.0;
    set_on(BTN_SPD, false);
    show_mach = true;
    show_knt = false;
    // Mach hold starts with the current true speed as its set-point.
    app->targetspeed = app->truespeed;
    update_spd_display();
    init_adjusts();
    set_on(BTN_VCT, false);
    if (on(BTN_AP)) SubmitCommand("maintain speed");
}

void click_vct()
{
    if (on(BTN_VCT)) {
        set_on(BTN_VCT, false);
        set_on(BTN_SPD, false);
        set_on(BTN_LND, false);
        SubmitCommand("stop aph");
        show_profile = false;
        return;
    }
    // The click flipped the mark on; it stays on only if one of the two vector modes applies.
    dlg_marks[BTN_VCT] = false;
    if (!on(BTN_AP)) return;
    const char* command = nullptr;
    if (on(BTN_LND) && app->helicopter) {
        command = "run target vectorland";
        set_on(BTN_SPD, true);
    }
    // HLD is checked last, so with LND (helicopter) and HLD both engaged the altitude profile
    // runs, although the LND branch has already switched SPD on.
    if (on(BTN_HLD)) command = "run altprofile";
    if (!command) return;
    set_on(BTN_VCT, true);
    SubmitCommand("%s", command);
}

void click_inv(bool ctrl)
{
    if (!ctrl) return;  // the flipped mark returns to the record at the next refresh
    if (on(BTN_INV)) {
        set_record(BTN_INV, false);
        SubmitCommand("play sound click");
        reverse = false;
    } else {
        set_record(BTN_INV, true);
        SubmitCommand("play sound click");
        reverse = true;
    }
}

void click_to()
{
    if (on(BTN_TO)) {
        set_record(BTN_TO, false);
        SubmitCommand("stop apv");
        return;
    }
    set_record(BTN_TO, true);
    // The take-off run starts only on the ground with AP engaged; VCT and LND go off either way.
    if (app->onground && on(BTN_AP)) {
        SubmitCommand("stop apv");
        SubmitCommand("run takeoff %f", app->panelaltitude);
    }
    set_on(BTN_VCT, false);
    set_on(BTN_LND, false);
}

void click_lnd()
{
    if (on(BTN_LND)) {
        set_record(BTN_LND, false);
        SubmitCommand("stop apv");
        return;
    }
    set_record(BTN_LND, true);
    if (on(BTN_AP)) {
        SubmitCommand("stop apv");
        SubmitCommand("run land");
    }
    // Engaging landing clears the take-off, stop, hold and vector modes.
    set_on(BTN_TO, false);
    set_on(BTN_STP, false);
    set_on(BTN_HLD, false);
    set_on(BTN_VCT, false);
}

void click_stp()
{
    if (on(BTN_STP)) {
        set_record(BTN_STP, false);
        SubmitCommand("stop aph");
        return;
    }
    if (on(BTN_AP)) {
        SubmitCommand("stop aps");
        SubmitCommand("stop aph");
        SubmitCommand("run hold");
    }
    set_record(BTN_STP, true);
    // Stop-and-hold clears the vector, NAV, HDG, SPD and take-off modes, both record and mark.
    for (int slot : {BTN_VCT, BTN_NAV, BTN_HDG, BTN_SPD, BTN_TO}) set_on(slot, false);
}

void click_hld()
{
    if (on(BTN_HLD)) {
        set_record(BTN_HLD, false);
        SubmitCommand("stop apv");
        return;
    }
    set_record(BTN_HLD, true);
    // Hold takes the present altitude as the set-point with zero climb, and engages ALT in place
    // of LVL and VS.
    app->targetaltitude = app->altitude;
    app->targetclimb = 0.0;
    update_vs_display();
    set_on(BTN_LVL, false);
    set_on(BTN_VS, false);
    set_on(BTN_ALT, true);
}

void click_vs()
{
    if (on(BTN_VS)) {
        set_record(BTN_VS, false);
        return;
    }
    if (on(BTN_HLD)) set_on(BTN_HLD, false);
    if (on(BTN_LVL)) set_on(BTN_LVL, false);
    // The noaltadj climb is set and apv restarts only when AP and ALT are both engaged.
    if (on(BTN_AP) && on(BTN_ALT)) {
        SubmitCommand("set climb noaltadj %3.0f", app->panelclimb);
        SubmitCommand("run apv");
    }
    set_record(BTN_VS, true);
}

void click_lvl()
{
    if (on(BTN_LVL)) {
        set_record(BTN_LVL, false);
        // Leaving LVL while VS and AP stay engaged falls back to a plain noaltadj climb.
        if (on(BTN_VS) && on(BTN_AP)) {
            SubmitCommand("set climb noaltadj %3.0f", app->panelclimb);
            SubmitCommand("run apv");
        }
        return;
    }
    if (on(BTN_HLD)) set_on(BTN_HLD, false);
    // LVL forces VS on and cancels approach.
    if (!on(BTN_VS)) set_on(BTN_VS, true);
    if (on(BTN_APR)) set_on(BTN_APR, false);
    if (on(BTN_AP) && on(BTN_ALT)) {
        SubmitCommand("set climb %3.0f", app->panelclimb);
        SubmitCommand("set alt %3.0f", app->panelaltitude);
        SubmitCommand("run apv");
    }
    set_record(BTN_LVL, true);
}

void click_apr()
{
    if (on(BTN_APR)) {
        set_record(BTN_APR, false);
        app->apvmode = 0;
        return;
    }
    if (on(BTN_HLD)) set_on(BTN_HLD, false);
    if (on(BTN_LVL)) set_on(BTN_LVL, false);
    if (on(BTN_AP)) approach_setup(app->ilselevation);
    set_record(BTN_APR, true);
}

void click_alt()
{
    if (on(BTN_ALT)) {
        init_errors();
        SubmitCommand("stop apv");
        set_record(BTN_ALT, false);
        return;
    }
    if (on(BTN_LND)) set_on(BTN_LND, false);
    if (on(BTN_AP)) {
        // With LVL engaged, both climb and panel altitude are set; with VS alone the climb uses
        // noaltadj. For example, VS on, LVL off and panelclimb 500 submit "set climb noaltadj 500"
        // and then "run apv".
        if (on(BTN_VS) || on(BTN_LVL))
            SubmitCommand(on(BTN_LVL) ? "set climb %3.0f" : "set climb noaltadj %3.0f", app->panelclimb);
        if (on(BTN_LVL)) SubmitCommand("set alt %3.0f", app->panelaltitude);
        init_errors();
        SubmitCommand("run apv");
        // With approach armed over an ILS runway, the altitude set-point comes from the selected
        // target's alt.
        if (on(BTN_APR) && selected_is_ils_runway())
            approach_setup(app->targets[app->selectedtarget].alt);
    }
    set_record(BTN_ALT, true);
}

}  // namespace

bool panel_aircraft_kind_chosen(const char* text)
{
    if (!app || !text) return false;
    SubmitCommand("play sound switch_small");
    // Any text without "Fixed Wing", including an empty one, counts as a helicopter.
    const bool fixed_wing = std::strstr(text, "Fixed Wing") != nullptr;
    app->helicopter = fixed_wing ? 0 : 1;
    init_adjusts();
    set_record(BTN_HELI, !fixed_wing);
    return !fixed_wing;
}

void panel_button_clicked(int slot, bool ctrl, bool shift)
{
    if (!app || slot < 0 || slot >= DLG_BUTTON_COUNT) return;
    dlg_marks[slot] = !dlg_marks[slot];
    // On a fixed-wing aircraft T/O and LND stop after the mark flip, so only the mark changes and
    // the next refresh restores it.
    if ((slot == BTN_TO || slot == BTN_LND) && !app->helicopter) return;
    // AP gets no switch sound here; switching it on plays the alert's sound instead.
    if (slot == BTN_CAM || slot == BTN_INV)
        ;  // these two send their own click sound
    else if (slot != BTN_AP)
        SubmitCommand("play sound switch_small");
    switch (slot) {
    case BTN_AP:
        if (on(BTN_AP))
            switch_ap_off();
        else
            switch_ap_on();
        break;
    case BTN_NAV: click_nav(); break;
    case BTN_HDG: click_hdg(); break;
    case BTN_SPD: click_spd(ctrl); break;
    case BTN_MCH: click_mch(); break;
    case BTN_VCT: click_vct(); break;
    case BTN_CAM:
        dlg_marks[BTN_CAM] = false;
        SubmitCommand(shift ? "take screenshot userinput" : "take screenshot");
        break;
    case BTN_INV: click_inv(ctrl); break;
    case BTN_TO: click_to(); break;
    case BTN_LND: click_lnd(); break;
    case BTN_STP: click_stp(); break;
    case BTN_HLD: click_hld(); break;
    case BTN_VS: click_vs(); break;
    case BTN_LVL: click_lvl(); break;
    case BTN_APR: click_apr(); break;
    case BTN_ALT: click_alt(); break;
    default: break;
    }
}

void switch_ap_on()
{
    if (!app) return;
    set_on(BTN_AP, true);
    show_alert("Autopilot is on.", "Right-click top of this panel", "for quickselect options.",
               "Happy landings. ", 10.0);
    add_keyb_buffer("Autopilot on.", 1);
    init_errors();
    init_adjusts();
    // With ALT engaged, LVL and VS decide the vertical commands: both send altitude and climb, LVL
    // alone sends altitude, VS alone sends a noaltadj climb. approach_setup follows when APR is
    // engaged.
    if (on(BTN_ALT)) {
        if (on(BTN_VS) && on(BTN_LVL)) {
            SubmitCommand("set alt %3.0f", app->panelaltitude);
            SubmitCommand("set climb %3.0f", app->panelclimb);
            SubmitCommand("run apv");
        } else if (on(BTN_LVL)) {
            SubmitCommand("set alt %3.0f", app->panelaltitude);
            SubmitCommand("run apv");
        } else if (on(BTN_VS)) {
            SubmitCommand("set climb noaltadj %3.0f", app->panelclimb);
            SubmitCommand("run apv");
        }
        if (on(BTN_APR)) approach_setup(app->ilselevation);
    }
    if (on(BTN_HDG)) SubmitCommand("head %3.0f", app->targetheading);
    if (on(BTN_NAV) && app->datavalid) SubmitCommand("headtarget");
    if (on(BTN_LND) && on(BTN_VCT) && app->helicopter) SubmitCommand("run target vectorland");
    if (on(BTN_HLD) && on(BTN_VCT)) SubmitCommand("run altprofile");
    // Take-off, land and stop-and-hold each submit "stop all" before their run, and they are
    // checked in that order.
    if (app->onground && on(BTN_TO) && app->helicopter) {
        SubmitCommand("stop all");
        SubmitCommand("run takeoff %f", app->panelaltitude);
    }
    if (on(BTN_LND) && app->helicopter) {
        SubmitCommand("stop all");
        SubmitCommand("run land");
    }
    if (on(BTN_STP)) {
        SubmitCommand("stop all");
        SubmitCommand("run hold");
    }
    // Each engaged speed button sends the speed command unless VCT is engaged; without valid data
    // the target speed is passed explicitly.
    for (int slot : {BTN_SPD, BTN_MCH}) {
        if (!on(slot) || on(BTN_VCT)) continue;
        if (app->datavalid)
            SubmitCommand("maintain speed");
        else
            SubmitCommand("run speed %f", app->targetspeed);
    }
}

void switch_ap_off()
{
    if (!app) return;
    set_on(BTN_AP, false);
    // Disengaging also ends any flight plan run, releases held brakes and turns tracking off
    // before stopping all manoeuvres.
    fp_running = false;
    app->brakeshold = 0;
    app->release_brakes();
    tracking_off();
    SubmitCommand("stop all");
}

void click_apdisplays_off()
{
    // Works from the check marks: a button whose mark an earlier handler already cleared through
    // set_on is skipped, so the order decides which handlers run.
    for (int slot : {BTN_NAV, BTN_HDG, BTN_ALT, BTN_LVL, BTN_HLD, BTN_APR, BTN_VS, BTN_VCT, BTN_LND,
                     BTN_TO, BTN_INV, BTN_SPD})
        if (dlg_marks[slot]) panel_button_clicked(slot);
}
