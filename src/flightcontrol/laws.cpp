// The control laws: proportional-integral-derivative laws with hand-set gains, clamps and
// anti-windup rules. Each keeps its memories in the state record and writes one kind of output.
//
// Output signs: rudder + nose right, aileron + roll right, elevator + nose up; percent of full
// travel. Headings in degrees, bank + right wing down, pitch + nose up, climb rate m/s + up.
#include "flightcontrol/laws.h"

#include <cmath>
#include <cstdio>

#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/ground_steering.h"
#include "simlink/connection.h"
#include "simlink/outputs.h"

using namespace simlink;

bool retrothrust = false;
int display_debug_str = 0;
char dbg_str[512];

double clamp_output(double v, double lo, double hi)
{
    if (!std::isfinite(v)) return 0.0;
    return v < lo ? lo : (v > hi ? hi : v);
}

namespace {
// Collective (helicopter) through the throttle event: 0 .. 16383.
constexpr double EVENT_FULL_SCALE = 16383.0;
}  // namespace

namespace {
// A fixed-wing aircraft on its wheels. The rudder axis turns the rudder and the nose wheel
// together, and the nose wheel yaws the aircraft at about v tan(angle) / wheelbase: the response
// grows with the ground speed, so the gains fall with it and the loop keeps its margin from a
// walking pace to the lift-off. The integral carries the steady steering that holds a crosswind's
// weathervane torque (tens of percent); a proportional law alone needs as many degrees of
// heading error for it and turns the aircraft off the runway.
constexpr double GROUND_REFERENCE_SPEED_MPS = 30.0;  // the gains below hold at this ground speed
constexpr double GROUND_MIN_SPEED_MPS = 10.0;        // slower counts as this (no gain blow-up)
constexpr double GROUND_KP = 8.0;                    // percent per degree of heading error
constexpr double GROUND_KD = 5.0;                    // percent per degree per second of yaw rate
constexpr double GROUND_KI = 3.0;                    // percent per degree second
constexpr double GROUND_INTEGRATE_MIN_SPEED_MPS = 1.0;  // standing, steering turns nothing
constexpr double LAW_RESTART_GAP_S = 0.5;            // not called for longer: a fresh start

// Yaw rate (deg/s, + to the right) from the heading rate, which is not unwrapped at 0/360.
double yaw_rate_dps(double heading_rate)
{
    if (simtimediff <= 0.0) return heading_rate;
    const double step = heading_rate * simtimediff;
    if (step > 180.0) return heading_rate - 360.0 / simtimediff;
    if (step < -180.0) return heading_rate + 360.0 / simtimediff;
    return heading_rate;
}
}  // namespace

// On the ground yawerror holds the integral term itself (percent of travel), so that the gain
// falling with speed does not move the steering the integral has found.
double Autopilot::ground_steering(double d)
{
    const double dt = simtime - yawdeltatime;
    if (dt > LAW_RESTART_GAP_S || dt < 0.0) yawerror = 0.0;  // touchdown, or the law engaged anew
    const double scale = GROUND_REFERENCE_SPEED_MPS / std::fmax(std::fabs(groundspeed), GROUND_MIN_SPEED_MPS);
    const double rate = yaw_rate_dps(headingrate);
    const double pd = scale * (GROUND_KP * d - GROUND_KD * rate);
    // Anti-windup: the integral stops while the output is held at full travel in its direction.
    const bool saturated = (pd + yawerror >= 100.0 && d > 0.0) || (pd + yawerror <= -100.0 && d < 0.0);
    if (std::fabs(groundspeed) > GROUND_INTEGRATE_MIN_SPEED_MPS && dt > 0.0 && dt <= LAW_RESTART_GAP_S && !saturated)
        yawerror = clamp_output(yawerror + GROUND_KI * scale * d * dt, -100.0, 100.0);
    return clamp_output(pd + yawerror, -100.0, 100.0);
}

void Autopilot::adjustyaw(double newheading)
{
    const double d = headingdiff(newheading, heading);
    if (onground && !helicopter) {
        double out = ground_steering(d);
        if (reverse) out = -out;
        yawdelta = d;
        yawdeltatime = simtime;
        send_output(DEF_RUDDER, out);
        return;
    }
    const double p = helicopter ? 1.5 * d : d;
    double out = p + 0.0002 * yawerror;
    if (onground) {
        if (out > -60.0 && out < 60.0) yawerror += d;
        out = clamp_output(out, -60.0, 60.0);  // nose-wheel steering: gentler on the ground
    } else {
        if (out > -100.0 && out < 100.0) yawerror += d / timeacc;
        out = clamp_output(out, -100.0, 100.0);
    }
    if (reverse) out = -out;
    yawdelta = d;
    yawdeltatime = simtime;
    send_output(DEF_RUDDER, out);
}

void Autopilot::zeroyaw() { send_output(DEF_RUDDER, 0.0); }

void Autopilot::adjustpitch()
{
    const double e = targetpitch - pitch;
    pitcherror += e;
    double out = clamp_output(0.05 * e + 0.001 * pitcherror, -1.0, 1.0);
    if (reverse) out = -out;
    send_output(DEF_ELEVATOR, out * 100.0);
}

namespace {
struct ClimbGains {
    double p_factor, i, d, w;
};
// Gains of the climb law by the integer simulation rate: at higher rates each cycle covers more
// simulated time, so the proportional gain and the integration weight come down.
ClimbGains climb_gains(double rate)
{
    switch (static_cast<int>(rate >= 1.0 && rate <= 1024.0 ? rate : 0.0)) {
        case 1: return {1.0, 0.01, 1.0, 5.0};
        case 2: return {0.5, 0.01, 0.1, 5.0};
        case 4: return {1.0 / 3.0, 0.01, 0.1, 2.5};
        case 8: return {0.25, 0.01, 0.1, 1.25};
        case 16: return {0.25, 0.01, 0.1, 1.25};
        case 32: return {0.0625, 0.01, 0.1, 0.8};
        case 64: return {1.0 / 40.0, 0.01, 0.1, 0.5};
        case 128: return {1.0 / 40.0, 0.01, 0.1, 0.3};
        default: return {1.0, 0.05, 1.0, 1.0};
    }
}
}  // namespace

void Autopilot::adjustclimbpitch()
{
    const double dt = climbpitchtime > 0.0 ? simtime - climbpitchtime : 1.0;
    const double e = targetclimb - climbrate;
    const ClimbGains g = climb_gains(timeacc);
    // A gain the operator has set stays as given (at the rate it was given for: a change of rate
    // reloads the start gains).
    if (!climb_gains_given.p) adj.set[2].p = climbpitch_proportional * g.p_factor;
    if (!climb_gains_given.i) adj.set[2].i = g.i;
    // An aircraft whose flight path follows the elevator slowly (the jet) takes a larger derivative
    // gain: with the table's alone its flare overshoots, floating or sinking hard in gusts.
    if (!climb_gains_given.d) adj.set[2].d = g.d * climbpitch_derivative;
    const double P = adj.set[2].p * e;
    const double I = adj.set[2].i * climberror;
    const double D = dt > 0.0 ? adj.set[2].d * (e - lclimbdelta) / dt : 0.0;
    climberror += g.w * e;
    // More up-elevator in a turn.
    double out = clamp_output(P + I + D + std::fabs(0.5 * bank), -100.0, 100.0);
    lclimbdelta = e;
    climbpitchtime = simtime;
    if (reverse) out = -out;
    if (hSimConnect) {
        targetpitch = out;
        if (helicopter)
            adjustpitch();  // flown as a pitch set-point in degrees
        else
            send_output(DEF_ELEVATOR, out);
    }
    if (display_debug_str == 1)
        std::snprintf(dbg_str, sizeof dbg_str,
                      "tclimb %f climbrate %f diff %f prop %f int  %f climberror %f derivative %f "
                      "timediff %f setval %f",
                      targetclimb, climbrate, e, P, I, climberror, D, dt, out);
}

void Autopilot::adjustbank()
{
    const double dt = banktime > 0.0 ? simtime - banktime : 0.0;
    const double e = reverse ? targetbank - invbank : targetbank - bank;
    const double P = timeacc == 1.0 ? adj.set[3].p * e : e;
    const double I = adj.set[3].i * bankerror;
    const double D = dt > 0.0 ? adj.set[3].d * (e - lbankdelta) / dt : 0.0;
    double out = P + I + D;
    if (out > -100.0 && out < 100.0) bankerror += 10.0 * e;
    out = clamp_output(out, -100.0, 100.0);
    // Slew limit: at most 5 percent per call, so a full reversal takes 4 s.
    out = clamp_output(out, lastbanksetval - 5.0, lastbanksetval + 5.0);
    lastbanksetval = out;
    // The direct-surface mode reads aileronset as a fraction of full travel; store the bank law's
    // output in the same unit, so that entering that mode never sends a hundredfold value.
    aileronset = out / 100.0;
    lbankdelta = e;
    banktime = simtime;
    send_output(DEF_AILERON, out);
}

namespace {
// The wind trim of the position hold: the drift memories integrated over time, so that a steady
// wind is held against by a steady attitude and not by a standing offset (at 0.05 degree of bank
// per metre, the 2 degrees a 15 kt crosswind takes would need 40 m). Deg per metre second. On a
// helicopter accelerating about 0.17 m/s^2 per degree of tilt, the lateral axis (2 degrees per m/s,
// 0.05 per m) stays stable below about 0.017; the forward axis (0.1 per m) below twice that.
constexpr double HOLD_TRIM_GAIN = 0.01;
constexpr double HOLD_TRIM_MAX_DEG = 10.0;

// Adds the drift of this cycle to its integral unless the trim is at its limit and the drift
// would push it farther (anti-windup); returns the trim (deg).
double hold_trim(double& sum, double drift_m, double dt_s)
{
    const double next = sum + drift_m * dt_s;
    if (std::fabs(HOLD_TRIM_GAIN * next) <= HOLD_TRIM_MAX_DEG || std::fabs(next) < std::fabs(sum)) sum = next;
    return clamp_output(HOLD_TRIM_GAIN * sum, -HOLD_TRIM_MAX_DEG, HOLD_TRIM_MAX_DEG);
}
}  // namespace

void Autopilot::adjusthold()
{
    const double dt = timeacc * simtimediff;
    // Forward axis: the distance drifted forward, integrated, pulls the nose up.
    holderrorz += dt * velbodyz;
    const double iz = clamp_output(adj.set[4].i * holderrorz, -15.0, 15.0);
    const double pitch_sp = clamp_output(2.0 * velbodyz + iz + hold_trim(holdsumz, holderrorz, dt), -15.0, 15.0);
    // Lateral axis (drift memory with its sign reversed).
    holderrorx += dt * (-velbodyx);
    const double ix = clamp_output(adj.set[4].third * holderrorx, -10.0, 10.0);
    const double bank_sp = clamp_output(-2.0 * velbodyx + ix + hold_trim(holdsumx, holderrorx, dt), -25.0, 25.0);
    targetpitch = pitch_sp;
    adjustpitch();
    targetbank = bank_sp;
    adjustbank();
    adjustyaw(targetheading);
}

void Autopilot::adjustheading(double newheading)
{
    const double d = headingdiff(newheading, heading);
    if (d > -maxbank && d < maxbank) headingerror += d / timeacc;
    double bank_sp = clamp_output(d, -maxbank, maxbank);  // a degree of bank per degree of error
    if (bankfactor < 1.0) bank_sp *= bankfactor;
    targetbank = helicopter && velbodyz < 10.0 ? 0.0 : bank_sp;
    headingdelta = d;
    headingdeltatime = simtime;
    if (!onground) {
        adjustbank();
        if (!helicopter) zeroyaw();
    } else if (!helicopter) {
        // On its wheels the bank law would wind up against the gear: the ailerons go into the
        // wind instead, at the bank law's slew rate so that the lift-off takes over smoothly.
        const double out = clamp_output(ground_aileron_percent(*this), lastbanksetval - 5.0, lastbanksetval + 5.0);
        lastbanksetval = out;
        aileronset = out / 100.0;
        send_output(DEF_AILERON, out);
    }
    if (onground || helicopter) adjustyaw(newheading);
}

bool Autopilot::turnheading(double newheading, double)
{
    adjustheading(newheading);
    return true;
}

bool Autopilot::dobank(double bankangle, double)
{
    const double diff = bankangle - bank;
    targetbank = bankangle;
    adjustbank();
    return diff > -0.1 && diff < 0.1;
}

bool Autopilot::dopitch(double pitchangle, double)
{
    const double diff = pitchangle - pitch;
    targetpitch = pitchangle;
    adjustpitch();
    return diff > -0.1 && diff < 0.1;
}

void Autopilot::setacceleration_thr(int speedmode)
{
    double reference = ias;
    if (speedmode == 1)
        reference = show_mach ? truespeed : ias;
    else if (speedmode == 2)
        reference = targetspeed <= 40.0 ? velbodyz : ias;
    const double e = targetspeed - reference;
    if (!speedbythrottle) {
        dopitch(0.0, 1.0);
        return;
    }
    double out = throttle_proportional * e + 0.05 * speederrorsum;
    if (out > 0.0 && out < 100.0) speederrorsum += e;
    out = clamp_output(out, 0.0, 100.0);
    if (retrothrust) out = -20.0;
    for (Definition lever : {DEF_THROTTLE1, DEF_THROTTLE2, DEF_THROTTLE3, DEF_THROTTLE4})
        send_output(lever, out);
}

bool Autopilot::setacceleration_ax(int speedmode)
{
    const double e = speedmode == 1 ? ias - targetspeed : velbodyz - targetspeed;
    // Too fast gives nose up.
    targetpitch = clamp_output(2.0 * e * adj.set[10].p, -maxpitch, maxpitch);
    adjustpitch();
    return true;
}

bool Autopilot::dosetspeed(double, int speedmode)
{
    if (helicopter)
        setacceleration_ax(speedmode);
    else
        setacceleration_thr(speedmode);
    return false;
}

void Autopilot::setclimb_thr()
{
    const double e = targetclimb - climbrate;
    const double P = adj.set[8].p * e;
    const double s = climberror + timeacc * simtimediff * e;
    double I = adj.set[8].i * s;
    if (I > -1.0 && I < 1.0) climberror = s;  // anti-windup: the integral stops at its limits
    I = clamp_output(I, -1.0, 1.0);
    const double out = clamp_output(P + I, 0.0, 1.0);
    transmit_event(EVT_THROTTLE1_SET, static_cast<std::uint32_t>(out * EVENT_FULL_SCALE));
}

void Autopilot::turnenginesoff()
{
    if (helicopter) {
        transmit_event(EVT_THROTTLE1_SET, 0);
        return;
    }
    turnenginescompleteoff();
}

void Autopilot::turnenginescompleteoff()
{
    for (Definition lever : {DEF_THROTTLE1, DEF_THROTTLE2, DEF_THROTTLE3, DEF_THROTTLE4})
        send_output(lever, 0.0);
}
