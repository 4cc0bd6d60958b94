// Switching the autopilot channels off.
#include <initializer_list>

#include "commands/interpreter.h"
#include "commands/mode_commands.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "ui/console.h"
#include "ui/panel_state.h"

bool show_profile = false;

namespace {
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

bool handle_stop_commands(const CommandLine& l, bool&)
{
    if (!l.is(0, "stop") || !app) return false;
    Autopilot& a = *app;
    if (l.count == 1 || l.is(1, "all")) {
        all_channels_off();
        if (l.is(1, "all")) tracking_off();
        init_errors();
        add_keyb_buffer("Autopilot off.", 1);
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
