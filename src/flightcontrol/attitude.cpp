// The attitude and heading channel: what the heading, bank and pitch laws are asked to do.
//
// Modes: 0 hold targetbank (and targetpitch unless the vertical channel flies the pitch);
// 1 turn to and hold targetheading; 3 direct surfaces (fractions of full travel); 2, 4 and 5
// fly towards targets. Any other value behaves as 0.
#include "flightcontrol/autopilot.h"
#include "flightcontrol/steps.h"
#include "simlink/outputs.h"

void process_compoundfunctions()
{
    Autopilot& a = *app;
    if (!a.apaon) return;
    switch (a.apamode) {
        case 3:
            send_output(simlink::DEF_RUDDER, a.rudderset * 100.0);
            send_output(simlink::DEF_AILERON, a.aileronset * 100.0);
            send_output(simlink::DEF_ELEVATOR, a.elevatorset * 100.0);
            break;
        case 1: a.turnheading(a.targetheading, 1.0); break;
        case 2:
        case 4:
        case 5:
            // Flying towards targets and the helicopter vector modes join with navigation.
            break;
        default:
            a.dobank(a.targetbank, 1.0);
            if (!a.apvon) a.dopitch(a.targetpitch, 1.0);
            break;
    }
}
