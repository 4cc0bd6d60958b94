// The horizontal (position) channel of helicopters: hold a hover over a fixed point of the
// ground (mode 1), or fly a vectored landing onto the selected target that ends in that hover
// (mode 5). Does nothing while aphon is 0.
#include <cmath>

#include "flightcontrol/autopilot.h"
#include "flightcontrol/steps.h"
#include "ui/panel_state.h"

namespace {

constexpr double HOVER_HEIGHT_M = 20.0;   // over the target of a vectored landing
constexpr double CAPTURE_DISTANCE_M = 8.0;
constexpr double SLOWDOWN_DISTANCE_M = 700.0;
constexpr double MIN_APPROACH_SPEED_MPS = 5.0;

void hold_position(Autopilot& a)
{
    a.adjusthold();
    if (!a.onground) return;
    // Landed: everything off, ready for a new departure.
    a.aphon = 0;
    a.aphmode = 0;
    a.apson = 0;
    a.apsmode = 0;
    a.apvon = 0;
    a.apvmode = 0;
    a.targetaltitude = a.groundaltitude + 1000.0;
    a.targetclimb = 2.5;
    a.targetheading = a.heading;
    update_alt_display();
    update_vs_display();
    update_hdg_display();
    switch_apdisplays_off();
    a.turnenginesoff();
}

void vectored_landing(Autopilot& a)
{
    const int sel = a.selectedtarget;
    const double target_alt_ft = sel >= 0 && sel < MAX_TARGETS ? a.targets[sel].alt : 0.0;
    a.targetaltitude = target_alt_ft * FEET + HOVER_HEIGHT_M;
    update_alt_display();

    // The distance rate differenced from one cycle to the next is noise at approach speeds: the
    // position arrives as 32-bit floats of radians, in steps of 0.4 m (latitude) and 1.2 m
    // (longitude), so at 5 m/s it reads 0, -1 or -12 m/s by turns; a 0 drops the steering for a
    // cycle and a sign flip captures the hover tens of metres short. The rate along the bearing
    // from the body speeds (m/s, x right, z forward) is the same quantity without the steps.
    const double off_rad = headingdiff(a.targetbearing, a.heading) / DEG;
    const double closing_rate = -(a.velbodyz * std::cos(off_rad) + a.velbodyx * std::sin(off_rad));

    // A growing distance means the target has been overflown only where the approach has been
    // flown, inside the slow-down distance; farther out it means the aircraft points elsewhere
    // (started facing away, or turning in), and taken as an overflight it would capture the hover
    // there, kilometres short. Out there the aircraft turns towards the target instead.
    const bool overflown = closing_rate > 0.0 && a.targetdistance < SLOWDOWN_DISTANCE_M;

    if (!overflown && a.targetdistance > CAPTURE_DISTANCE_M) {
        a.turnheading(a.targetbearing, 1.0);
    } else {
        a.targetheading = a.heading;
        update_hdg_display();
        a.turnheading(a.heading, 1.0);
    }

    a.targetclimb = a.targetdistance < 500.0
                        ? -1.0
                        : -(a.altitude - a.targetaltitude) / a.targetdistance * a.velbodyz;
    // The last 500 m sink at 1 m/s whatever the height; an approach that takes longer than the
    // height allows (slowed by a crosswind, say) would reach the ground short of the target. The
    // hover height is the floor until the capture hands over to the hover.
    if (a.targetclimb < 0.0 && a.altitude <= a.targetaltitude) a.targetclimb = 0.0;

    if (overflown || a.targetdistance < CAPTURE_DISTANCE_M) {
        // Over the target (or past it): sink slowly and hand over to the hover.
        a.targetclimb = -0.5;
        a.apvon = 1;
        a.apvmode = 0;
        a.targetheading = a.heading;
        a.apson = 0;
        a.apsmode = 0;
        set_button(BTN_SPD, false);
        set_button(BTN_MCH, false);
        a.targetspeed = 0.0;
        a.vectorlandspeed = 0.0;
        a.aphmode = 1;
        update_hdg_display();
    }
    update_vs_display();

    if (a.helicopter)
        a.setclimb_thr();
    else
        a.adjustclimbpitch();

    if (a.targetdistance < SLOWDOWN_DISTANCE_M) {
        if (a.vectorlandspeed == 0.0) a.vectorlandspeed = a.velbodyz;
        a.targetspeed = a.targetdistance / SLOWDOWN_DISTANCE_M * a.vectorlandspeed;
    }
    if (a.targetspeed < MIN_APPROACH_SPEED_MPS) a.targetspeed = MIN_APPROACH_SPEED_MPS;
    update_spd_display();
    a.setacceleration_ax(2);
}

}  // namespace

void process_horizontal_autopilot()
{
    Autopilot& a = *app;
    if (!a.aphon) return;
    if (a.aphmode == 1)
        hold_position(a);
    else if (a.aphmode == 5)
        vectored_landing(a);
}
