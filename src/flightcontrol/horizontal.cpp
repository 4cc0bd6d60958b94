// The horizontal (position) channel of helicopters: hold a hover over a fixed point of the
// ground (mode 1), or fly a vectored landing onto the selected target that ends in that hover
// (mode 5). Does nothing while aphon is 0.
#include <cmath>

#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/laws.h"
#include "flightcontrol/steps.h"
#include "flightcontrol/tracking.h"

namespace {

constexpr double HOVER_HEIGHT_M = 20.0;   // over the target of a vectored landing
constexpr double CAPTURE_DISTANCE_M = 8.0;
constexpr double SLOWDOWN_DISTANCE_M = 700.0;
constexpr double MIN_APPROACH_SPEED_MPS = 5.0;
constexpr double LEVEL_BELOW_MPS = 10.0;  // forward speed below which the heading law keeps wings level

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

// The hover that takes over from a vectored landing holds the target, not the point where it was
// captured (which, in a crosswind or after an overflight, lies tens of metres off): its drift
// memories start at the aircraft's offset from the target in body axes, forward and (with the
// sign reversed, as adjusthold keeps it) to the right.
void hold_over_target(Autopilot& a)
{
    const double d = CalcDistanceToTarget(a.selectedtarget);  // 0 without a target: hold here
    const double bearing_true = -CalcBearingToTarget(a.selectedtarget) * DEG;
    const double heading_true = use_trueheadings ? a.heading : addheadings(a.heading, a.magvar);
    const double off_rad = headingdiff(bearing_true, heading_true) * RAD;
    a.holderrorz = -d * std::cos(off_rad);
    a.holderrorx = d * std::sin(off_rad);
    a.holdsumz = a.holdsumx = 0.0;
}

// Steering of the vectored landing. Slower than 10 m/s forward the heading law keeps the wings
// level and turns with the tail rotor alone, so a crosswind carries the helicopter sideways at
// most of its speed and the approach passes the target tens of metres downwind. There the bank
// damps the sideways drift as the hover does (2 degrees per m/s), and the nose points at the
// target itself: the wind correction added to the bearing is a fixed-wing crab angle, up to 30
// degrees at these airspeeds, which the banked helicopter does not need.
void steer(Autopilot& a, double heading)
{
    constexpr double DRIFT_DAMPING_DEG_PER_MPS = 2.0;
    constexpr double DRIFT_BANK_MAX_DEG = 25.0;  // as in the hover
    if (!a.helicopter || a.onground || a.velbodyz >= LEVEL_BELOW_MPS) {
        a.turnheading(heading, 1.0);
        return;
    }
    a.targetbank = clamp_output(-DRIFT_DAMPING_DEG_PER_MPS * a.velbodyx, -DRIFT_BANK_MAX_DEG, DRIFT_BANK_MAX_DEG);
    a.adjustbank();
    a.adjustyaw(heading);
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
        const bool slow = a.helicopter && a.velbodyz < LEVEL_BELOW_MPS;
        const double corrected = use_trueheadings ? 0.0 : a.windcorrection;  // added only then
        steer(a, slow ? addheadings(a.targetbearing, -corrected) : a.targetbearing);
    } else {
        a.targetheading = a.heading;
        update_hdg_display();
        steer(a, a.heading);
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
        hold_over_target(a);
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
