// The attitude and heading channel: what the heading, bank and pitch laws are asked to do.
//
// Modes: 0 hold targetbank (and targetpitch unless the vertical channel flies the pitch);
// 1 turn to and hold targetheading; 2 fly towards the selected target (an ILS runway: intercept,
// land, roll out and stop); 3 direct surfaces (fractions of full travel); 4 and 5 (helicopters)
// yaw to a heading or to the target with the bank from a step table and the speed by pitch.
// Any other value behaves as 0.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/interpreter.h"
#include "core/console.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/ground_steering.h"
#include "flightcontrol/laws.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"
#include "flightcontrol/tracking.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/outputs.h"

namespace {

constexpr int TYPE_AIRCRAFT = 1, TYPE_HELICOPTER = 2, TYPE_ILS = 14;
constexpr double CDI_FULL_SCALE = 2.5;         // dots
constexpr double DEG_PER_DOT = 3.0;            // localiser correction
constexpr double PEGGED_INTERCEPT_DEG = 30.0;  // to the localiser course, needle at full scale
constexpr double TAXI_SPEED_MPS = 7.71666;     // 15 kt

void announce(const char* text) { add_keyb_buffer(text, 1); }

const TARGET_INDEX* selected()
{
    const int s = app->selectedtarget;
    return s >= 0 && s < app->targetcount && s < MAX_TARGETS ? &app->targets[s] : nullptr;
}

double localiser_course(const TARGET_INDEX& t)
{
    return use_trueheadings ? t.rwyheading : addheadings(t.rwyheading, -app->magvar);
}

// The drift angle of the wind triangle (deg, + to the right), so that the localiser is tracked
// rather than merely pointed at in a crosswind.
double drift_correction()
{
    const Autopilot& a = *app;
    if (a.truespeed <= 1.0 || a.onground) return 0.0;
    const double wind_from = use_trueheadings ? addheadings(a.winddirection, a.magvar) : a.winddirection;
    const double rel = headingdiff(wind_from, loccourse) * RAD;  // wind relative to the course
    const double cross = a.windspeed * KNOTS * std::sin(rel);
    const double ratio = std::fmax(-0.5, std::fmin(0.5, cross / a.truespeed));
    return std::asin(ratio) * DEG;
}

// Stopped after an ILS landing: the manoeuvre ends and the brakes come off.
void release_after_stop(Autopilot& a)
{
    if (trackingmode == 6) tracking_off();
    braketimer = 0.0;
    a.brakeshold = 0;
    a.release_brakes();
}

void ils_landing(Autopilot& a, const TARGET_INDEX& t)
{
    loccourse = localiser_course(t);
    magloccourse = addheadings(t.rwyheading, -a.magvar);
    const bool alive = a.cdi > -CDI_FULL_SCALE && a.cdi < CDI_FULL_SCALE;
    if (!a.onground && a.altitude > a.targetaltitude + 25.0) {
        if (alive) {
            // Both the bearing to the runway (far out) and the localiser course (inside 1500 m)
            // carry the whole drift angle of the wind triangle. The waypoint check corrects the
            // bearing by a quarter of it only; the rest would be left to 3 degrees per dot, and a
            // 15 kt crosswind then settles 2 dots downwind and lands 50 m off the centre line.
            const double far_base = addheadings(a.targetbearing, use_trueheadings ? 0.0 : -a.windcorrection);
            const double base = a.targetdistance > 1500.0 ? addheadings(far_base, drift_correction())
                                                          : addheadings(loccourse, drift_correction());
            a.turnheading(addheadings(base, DEG_PER_DOT * a.cdi), 1.0);
        } else if (trackingmode == 6) {
            // The ILS landing manoeuvre has no heading of the operator's to fall back on (it is
            // whatever the aircraft flew when the runway was selected): with the needle at full
            // scale, e.g. after overshooting the localiser from a steep turn-in, intercept it at
            // 30 degrees from the side the needle shows. Held on that stale heading the aircraft
            // flew away from the localiser while the glide path law took it down to the ground.
            a.turnheading(addheadings(loccourse, a.cdi > 0.0 ? PEGGED_INTERCEPT_DEG : -PEGGED_INTERCEPT_DEG), 1.0);
        } else {
            a.turnheading(a.targetheading, 1.0);
        }
    } else if (a.onground) {
        // The roll-out follows the centre line (the runway target is its threshold), so that a
        // touchdown beside it or a gust on the roll is taken out rather than rolled parallel.
        a.turnheading(ground_centre_line_heading(a, t.lat * DEG, t.lon * DEG, t.rwyheading), 1.0);
    } else {
        // The last 25 m keep the crab into the wind and the localiser's 3 degrees per dot down to
        // the touchdown; the nose comes round to the runway on the wheels, where the ground
        // steering holds the centre line. Turning the nose to the runway in the air (in the
        // flare, by bank) turns the track downwind with it: 15 kt of crosswind then carry the
        // light single 16 to 38 m beside the centre line before its wheels touch.
        a.turnheading(addheadings(addheadings(loccourse, drift_correction()), alive ? DEG_PER_DOT * a.cdi : 0.0), 1.0);
    }
    a.targetdistance = CalcDistanceToTarget(a.selectedtarget);

    // The ILS landing's set-up selects the runway only to name it, with the approach entry's
    // altitude in targetaltitude, for the cycle before its first step selects the entry point.
    // Below that altitude (a set-up at 2000 ft under an entry at 3500 ft) the phases below would
    // take the aircraft for flaring: throttle to zero for good on the way out to the entry.
    if (trackingmode == 6 && trackingstep == 0) return;

    if (a.targetdistance < 30000.0 && !ils_app_speed_set) {
        ils_app_speed_set = true;
        SubmitCommand("gear down");
        SubmitCommand("flaps 3.");
        announce("Gear down.\r\nFlaps 3.");
        a.targetspeed = approach_entry_speed * KNOTS;
        update_spd_display();
    }
    if (a.targetdistance < 3000.0 && ils_app_speed_set && !ils_finals_set) {
        ils_finals_set = true;
        SubmitCommand("landinglights on");
        SubmitCommand("play sound signs");
    }
    if (a.altitude < a.targetaltitude + speedzeroheight && !ils_throttle_zero_set) {
        ils_throttle_zero_set = true;
        a.targetspeed = completestop ? 0.0 : TAXI_SPEED_MPS;
        update_spd_display();
    }
    if (a.altitude < a.targetaltitude + flareheight && !ils_flare_set) {
        ils_flare_set = true;
        announce("Flare.");
    }
    const double height_ft = (a.altitude - a.targetaltitude) * METERS_TO_FEET;
    struct Callout {
        double below_ft;
        bool* said;
        const char* text;
    } callouts[] = {{1000, &say1000, "1000 feet, sir"}, {500, &say500, "500"}, {100, &say100, "100"}, {50, &say50, "50"}};
    for (const Callout& c : callouts) {
        if (height_ft < c.below_ft && !*c.said) {
            *c.said = true;
            announce(c.text);
            break;  // at most one per cycle
        }
    }

    if (!a.onground) return;
    if (!ils_breaks_set) {
        ils_breaks_set = true;
        announce("Brakes and reverse thrust operated.");
    }
    const bool rolling = a.groundspeed > (completestop ? 3.0 : TAXI_SPEED_MPS);
    if (rolling) {
        retrothrust = a.ias > 30.0 && autorthrust;
        if (autobrakes) a.brakeshold = 1;
        return;
    }
    retrothrust = false;
    if (completestop) {
        if (braketimer == 0.0) {
            braketimer = simtime + 5.0;
            SubmitCommand("stop aps");
            a.turnenginesoff();
            return;
        }
        if (simtime < braketimer) return;
        release_after_stop(a);
        park_after_stop(a);  // the engines idle: without it the aircraft rolls away
        if (!a.fpactive) {
            SubmitCommand("flaps 0.");
            SubmitCommand("stop all");
            announce("ILS autolanding complete.");
            SubmitCommand("play sound signs");
        } else {
            SubmitCommand("flaps 0.");
            SubmitCommand("head ch");
            a.fpwaiting = 0;
            a.fpwaitkind = 0;
        }
        return;
    }
    release_after_stop(a);
    if (!a.fpactive) {
        SubmitCommand("flaps 0.");
        SubmitCommand("head ch");
        SubmitCommand("stop aps");
        a.turnenginesoff();
        SubmitCommand("run speed 15.");
        SubmitCommand("maintain speed");
    } else {
        SubmitCommand("flaps 0.");
        SubmitCommand("head ch");
        a.fpwaiting = 0;
    }
    announce("ILS autolanding complete.");
    SubmitCommand("play sound signs");
    if (a.fpactive) a.fpwaitkind = 0;
}

void ils_helicopter(Autopilot& a, const TARGET_INDEX& t)
{
    loccourse = localiser_course(t);
    const bool alive = a.cdi > -CDI_FULL_SCALE && a.cdi < CDI_FULL_SCALE;
    if (!a.onground && a.altitude > a.targetaltitude + 25.0) {
        if (alive)
            a.turnheading(a.targetdistance > 15000.0 ? a.targetbearing
                                                     : addheadings(loccourse, DEG_PER_DOT * a.cdi),
                          1.0);
        else
            a.turnheading(a.targetheading, 1.0);
    } else {
        a.turnheading(loccourse, 1.0);
    }
    if (a.altitude < a.targetaltitude + 200.0) {
        a.apvmode = 3;
        a.targetclimb = -2.0;
    }
    if (a.altitude < a.targetaltitude + 15.0) a.targetclimb = -0.5;
    update_vs_display();
    if (a.onground || a.altitude < a.targetaltitude + 3.0) {
        if (a.groundspeed > 1.0) {
            if (autobrakes) a.brakeshold = 1;
            return;
        }
        tracking_off();
        a.brakeshold = 0;
        a.release_brakes();
        if (!a.fpactive) {
            SubmitCommand("stop all");
            switch_apdisplays_off();
        } else {
            a.fpwaiting = 0;
        }
    }
}

void fly_to_target(Autopilot& a)
{
    const TARGET_INDEX* t = selected();
    if (!t || t->type == 0) {
        // No target: hold the present heading rather than steer for 0 N 0 E.
        a.turnheading(a.heading, 1.0);
        return;
    }
    if (t->type == TYPE_ILS) {
        if (a.helicopter)
            ils_helicopter(a, *t);
        else
            ils_landing(a, *t);
        return;
    }
    if (a.onground || a.helicopter || trackingmode != 0) {
        a.turnheading(a.targetbearing, 1.0);
        return;
    }
    if (t->type == TYPE_AIRCRAFT || t->type == TYPE_HELICOPTER) {
        a.turnheading(a.targetbearing, 1.0);
        a.targetaltitude = t->alt * FEET;  // follow the traffic at its altitude
        update_alt_display();
        return;
    }
    a.turnheading(a.targetdistance > wp_prec_low ? a.targetbearing : a.heading, 1.0);
}

// Helicopter vector modes: bank from a step table by the heading error (flown by the bank law,
// within 30 degrees and maxbank and level below 10 m/s forward, else the roll axis would drift),
// yaw with the tail rotor, speed by pitch.
void vector_mode(Autopilot& a, double wanted, bool to_target)
{
    if (!a.helicopter) return;
    const double d = headingdiff(wanted, a.heading - a.driftangle);
    const double m = std::fabs(d);
    double band = -1.0;  // on a band boundary the previous set-point stays
    if (m > 30 && m < 180) band = 65;
    else if (m > 3 && m < 30) band = 30;
    else if (m > 0.5 && m < 3) band = 5;
    else if (m > 0.1 && m < 0.5) band = 0.2;
    else if (m < 0.1) band = 0;
    // With the target behind, the error jumps between +180 and -180 as the nose swings past it:
    // the turn keeps the side it was banked to, or each jump would reverse the bank.
    constexpr double BEHIND_DEG = 150.0;
    const double side = m > BEHIND_DEG && a.targetbank != 0.0 ? (a.targetbank < 0 ? -1.0 : 1.0) : (d < 0 ? -1.0 : 1.0);
    if (band >= 0.0) a.targetbank = side * band * a.bankfactor;
    // The collective holds the altitude in turns of up to 30 degrees; steeper, the helicopter sinks
    // some 150 m in each turn back to the target.
    constexpr double VECTOR_BANK_MAX_DEG = 30.0;
    const double bank_max = std::fmin(maxbank, VECTOR_BANK_MAX_DEG);
    a.targetbank = a.velbodyz < 10.0 ? 0.0 : clamp_output(a.targetbank, -bank_max, bank_max);
    // A target inside the circle the helicopter turns on at this bank (just passed, now abeam)
    // cannot be reached by turning: turning on, it circles the target for ever. It flies straight
    // until the turn at full bank leads back over the target (turn radius d / (2 sin error)).
    if (to_target && a.velbodyz >= 10.0 && m > 3.0) {
        constexpr double GRAVITY = 9.80665;  // m/s^2
        const double min_radius_m = a.velbodyz * a.velbodyz / (GRAVITY * std::tan(bank_max * RAD));
        if (a.targetdistance < 2.0 * min_radius_m * std::sin(m * RAD)) a.targetbank = 0.0;
    }
    if (!a.onground) a.adjustbank();
    // In forward flight the bank turns the helicopter; the tail rotor keeps the nose near the
    // flight path. Full pedal for a large heading error (the target behind, after a pass) yaws it
    // broadside into a 30 m/s airflow, and it rolls past 90 degrees and dives. There the yaw law
    // is given at most a few degrees of the error; hovering, it turns on the tail rotor alone.
    constexpr double FORWARD_FLIGHT_MPS = 10.0;  // as for the bank: level below it
    constexpr double YAW_LEAD_MAX_DEG = 10.0;
    double yaw_to = wanted;
    if (!a.onground && a.velbodyz >= FORWARD_FLIGHT_MPS)
        yaw_to = addheadings(a.heading, clamp_output(headingdiff(wanted, a.heading), -YAW_LEAD_MAX_DEG, YAW_LEAD_MAX_DEG));
    a.adjustyaw(yaw_to);
    if (a.speedbypitch || std::strcmp(a.ownmodel, "ShuttlePB") == 0)
        a.setacceleration_ax(2);
    else
        a.targetpitch = 0.0;
}

}  // namespace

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
        case 2: fly_to_target(a); break;
        case 4: vector_mode(a, a.targetheading, false); break;
        case 5: vector_mode(a, a.targetbearing, true); break;
        default:
            a.dobank(a.targetbank, 1.0);
            if (!a.apvon) a.dopitch(a.targetpitch, 1.0);
            break;
    }
}
