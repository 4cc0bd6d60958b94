// Compound modes entered by one word, the run words that engage channels, and switching off.
#include "commands/mode_commands.h"

#include <initializer_list>

#include "core/panel_buttons.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"

bool show_profile = false;

namespace {

constexpr double PROFILE_DEFAULT_HEIGHT_M = 300.0;  // the profile mode's first height above ground

// Descend to the ground (vertical mode 6); the vertical channel ends it on touchdown.
void land()
{
    app->apvmode = 6;
    app->apvon = 1;
}

// Hold the position over the ground (horizontal mode 1), which flies attitude and speed itself.
void hold()
{
    Autopilot& a = *app;
    a.aphmode = 1;
    a.aphon = 1;
    a.apson = 0;
    a.apaon = 0;
    a.targetspeed = 0.0;
    update_spd_display();
    a.targetheading = a.heading;
    // The hover holds the point where it is engaged: drift memories left by an earlier hover would
    // fly it back towards that hover's point.
    a.holderrorx = a.holderrorz = 0.0;
    a.holdsumx = a.holdsumz = 0.0;
    set_button(BTN_SPD, false);
    set_button(BTN_MCH, false);
}

void all_channels_off()
{
    Autopilot& a = *app;
    a.fpactive = 0;
    a.fpwaiting = 0;
    a.apvon = a.aphon = a.apaon = a.apson = 0;
    a.apvmode = a.aphmode = a.apamode = a.apsmode = 0;
    show_profile = false;
}

}  // namespace

bool handle_compound_modes(const CommandLine& l, bool&)
{
    if (l.is(0, "land", "lnd")) {
        land();
        return true;
    }
    if (l.is(0, "hold", "hld")) {
        hold();
        return true;
    }
    return false;
}

bool handle_run_modes(const CommandLine& l, bool&)
{
    if (!l.is(0, "run")) return false;
    Autopilot& a = *app;
    if (l.is(1, "land", "lnd")) {
        land();
        return true;
    }
    if (l.is(1, "hold", "hld")) {
        hold();
        return true;
    }
    // Vectored landing on the target (horizontal mode 5) flies all four channels itself.
    if (l.is(1, "target", "tgt") && l.is(2, "vectorland", "vctlnd")) {
        a.aphmode = 5;
        a.aphon = 1;
        a.apson = a.apvon = a.apaon = 0;
        return true;
    }
    // Height above ground (vertical mode 8); the altitude read-out shows that height.
    if (l.is(1, "altprofile")) {
        a.apvmode = 8;
        a.apvon = 1;
        dlg_readings[4].value = PROFILE_DEFAULT_HEIGHT_M;
        show_profile = true;
        for (int b : {BTN_HLD, BTN_VCT, BTN_ALT}) set_button(b, true);
        return true;
    }
    if (l.is(1, "apv")) {
        a.apvon = 1;
        a.aileronset = a.elevatorset = a.rudderset = 0.0;
        set_button(BTN_ALT, true);
        return true;
    }
    if (l.is(1, "aph")) {
        a.aphon = 1;
        set_button(BTN_NAV, true);
        return true;
    }
    return false;
}

bool handle_switch_apbuttons(const CommandLine& l, bool&)
{
    if (!l.is(0, "switch") || !l.is(1, "apbuttons") || !l.is(2, "off")) return false;
    click_apdisplays_off();
    reply(1, "All AP buttons off.");
    return true;
}

// The master switch as the AP button works it (the same handler runs). The button toggles; the
// command names the state it wants, so a master already in that state is left alone: clicking it
// again would switch it the other way.
bool handle_switch_ap(const CommandLine& l, bool&)
{
    if (!l.is(0, "switch") || !l.is(1, "ap") || !(l.is(2, "on") || l.is(2, "off"))) return false;
    const bool want_on = l.is(2, "on");
    if (dlg_buttons[BTN_AP].engaged == want_on) {
        reply(1, want_on ? "Autopilot already on." : "Autopilot already off.");
        return true;
    }
    panel_button_clicked(BTN_AP);
    return true;
}

bool handle_stop_commands(const CommandLine& l, bool&)
{
    if (!l.is(0, "stop")) return false;
    Autopilot& a = *app;
    // "stop" and "stop all" leave the panel's buttons as they are.
    if (l.count == 1 || l.is(1, "all")) {
        all_channels_off();
        if (l.is(1, "all")) tracking_off();
        init_errors();
        reply(1, "Autopilot off.");
        return true;
    }
    if (l.is(1, "formation")) return true;
    if (l.is(1, "aph")) {
        a.aphon = 0;
        a.aphmode = 0;
        set_button(BTN_NAV, false);
        return true;
    }
    if (l.is(1, "aps")) {
        a.apson = 0;
        a.apsmode = 0;
        set_button(BTN_SPD, false);
        set_button(BTN_MCH, false);
        return true;
    }
    if (l.is(1, "apv")) {
        a.apvon = 0;
        a.apvmode = 0;
        show_profile = false;
        a.ignoregs = 0;
        for (int b : {BTN_APR, BTN_VS, BTN_LVL, BTN_HLD, BTN_ALT}) set_button(b, false);
        return true;
    }
    if (l.is(1, "apa")) {
        a.apaon = 0;
        a.apamode = 0;
        a.aileronset = a.elevatorset = a.rudderset = 0.0;
        return true;
    }
    return false;
}
