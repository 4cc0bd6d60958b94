// The vertical and speed channels. Each does nothing while its engage flag is 0.
//
// Vertical modes: 0 climb law only; 1 climb to targetaltitude then disengage; 2 altitude capture
// within 200 m; 3 hold targetclimb as given; 5 waypoint slope or glideslope; 6 descend to the
// ground; 8 height above ground.
#include <cmath>

#include "commands/interpreter.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"

namespace {

constexpr double CAPTURE_BAND_M = 200.0;      // altitude capture starts this far from the target
constexpr double CAPTURE_GAIN = 2.0 / 100.0;  // m/s of climb per metre of difference
constexpr int TARGET_ILS = 14;
constexpr double MAX_SLOPE_SINK_MPS = 15.0;  // a slope towards a fix asks no more sink than this
// The runway positions of the navigation files are landing thresholds, and a glide path crosses
// the threshold at about 50 ft: it meets the runway in the touchdown zone, 50 ft / tan(slope)
// past the threshold (291 m at 3 degrees). The straight slope flown close in aims there; aimed at
// the threshold it leaves the glide path for a steeper line and touches down at the threshold.
constexpr double THRESHOLD_CROSSING_HEIGHT_M = 50.0 * FEET;
constexpr double NO_GLIDESLOPE_AIM_PAST_M = 50.0;  // a runway without a slope angle

double aim_past_threshold_m(const TARGET_INDEX& t)
{
    if (!(t.glideslope > 0.0 && t.glideslope < 45.0)) return NO_GLIDESLOPE_AIM_PAST_M;
    return THRESHOLD_CROSSING_HEIGHT_M / std::tan(t.glideslope * RAD);
}

void set_targetclimb(double v)
{
    app->targetclimb = v;
    update_vs_display();
}

void waypoint_mode(Autopilot& a)
{
    const bool tracking_allows = trackingmode == 0 || trackingmode == 6;
    const int sel = a.selectedtarget;
    const bool ils = sel >= 0 && sel < MAX_TARGETS && a.targets[sel].type == TARGET_ILS;
    const double above = a.altitude - a.targetaltitude;
    if (ils && !a.ignoregs && tracking_allows) {
        const double to_aim = a.targetdistance + aim_past_threshold_m(a.targets[sel]);
        double climb = -above / to_aim * a.groundspeed - 10.0 * a.gsi;
        if (a.targetdistancerate > 0.0 || a.targetdistance < 6000.0) {
            // Close in (or moving away): the straight slope alone, then the last metres.
            climb = -above / to_aim * a.groundspeed;
            if (a.altitude < a.targetaltitude + 25.0) climb = -3.0;
            if (a.altitude < a.targetaltitude + 15.0) climb = -1.5;
        }
        set_targetclimb(climb);
        return;
    }
    const bool slope = (a.targetdistance > 1000.0 && tracking_allows) ||
                       (trackingmode == 1 && a.targetdistancerate < 0.0 && a.targetdistance > 1000.0);
    // A straight slope that reaches the target altitude at the target; within 1000 m the last
    // set-point is kept.
    if (slope) set_targetclimb(std::fmax(-above / a.targetdistance * a.groundspeed, -MAX_SLOPE_SINK_MPS));
}

}  // namespace

void process_vertical_autopilot()
{
    Autopilot& a = *app;
    if (!a.apvon) return;

    if (a.apvmode == 1 && ((a.targetclimb > 0.0 && a.altitude > a.targetaltitude) ||
                           (a.targetclimb < 0.0 && a.altitude < a.targetaltitude))) {
        a.apvon = 0;
        set_targetclimb(0.0);
        if (a.helicopter) a.apvmode = 0;
    }
    if (a.apvmode == 2 && std::fabs(a.targetaltitude - a.altitude) < CAPTURE_BAND_M)
        set_targetclimb((a.targetaltitude - a.altitude) * CAPTURE_GAIN);
    if (a.apvmode == 6 && a.onground && !a.fpactive) {
        SubmitCommand("stop all");
        switch_apdisplays_off();
        a.turnenginesoff();
        a.targetaltitude = a.groundaltitude;
        update_alt_display();
    }

    switch (a.apvmode) {
        case 5: waypoint_mode(a); break;
        case 6: {
            const double h = a.altitude - a.groundaltitude;
            set_targetclimb(h > 300.0 ? -5.0 : h > 100.0 ? -2.5 : h > 20.0 ? -1.0 : -0.5);
            a.targetaltitude = h;  // the read-out shows the height left
            update_alt_display();
            break;
        }
        case 8:
            a.targetaltitude = a.groundaltitude + (show_ft ? a.panelaltitude * FEET : a.panelaltitude);
            update_alt_display();
            set_targetclimb((a.targetaltitude - a.altitude) / 100.0 * 5.0);
            break;
        default: break;
    }

    if (a.helicopter && a.heli3axis == 0)
        a.setclimb_thr();
    else {
        // On the ground the aircraft cannot follow a sink set-point: the integral would wind up
        // against the runway and pitch the nose at the next lift-off. It is held there.
        const double held = a.climberror;
        a.adjustclimbpitch();
        if (a.onground) a.climberror = held;
    }
}

void process_speed()
{
    Autopilot& a = *app;
    if (!a.apson || a.apsmode != 2) return;
    // On the ground a slow set-point is compared with the speed along the body axis.
    a.dosetspeed(a.targetspeed, a.onground ? 2 : 1);
}
