// The flight-plan runner: one step per control cycle, handing the plan's lines to the
// interpreter and holding it where a line waits for a condition.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/flightplan_commands.h"
#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "commands/settings_commands.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

bool fp_mustload = false;
bool fp_mustimport = false;
bool fp_mustrun = false;
bool fp_loaded = false;
bool fp_imported = false;
bool fp_running = false;
bool fp_saved = false;
bool blocktimeacc = false;

namespace {

// A finished line settles this long before the next one starts (s). Times are compared with a
// margin so that "more than" never depends on how the clock's milliseconds round to seconds
// (two cycles 100 ms apart are not more than 0.1 s apart).
constexpr double LINE_SETTLE_S = 0.1;
constexpr double CLOCK_MARGIN_S = 1e-6;
// A waypoint leg counts as reached within these distances: on the ground (m), and the height above
// ground (ft) from which the high-altitude radius applies.
constexpr double LEG_REACHED_GROUND_M = 15.0;
constexpr double LEG_HIGH_RADIUS_FROM_FT = 5000.0;
// The 0.2 degree window of the intersection wait, and the largest step between two cycles that
// still counts as crossing the value (beyond it the bearing passed the opposite side).
constexpr double INTERSECTION_WINDOW_DEG = 0.1;
constexpr double INTERSECTION_MAX_STEP_DEG = 90.0;

bool is_end_line(const char* text) { return std::strcmp(text, "end") == 0 || std::strcmp(text, "en") == 0; }

// Bearing difference a - b brought into [-180, 180).
double wrap180(double d)
{
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0.0) d += 360.0;
    return d - 180.0;
}

bool bearing_crossed(Autopilot& a)
{
    const double now = wrap180(a.targetbearing - a.fpwaitvalue);
    const double before = wrap180(fp_previous_bearing - a.fpwaitvalue);
    fp_previous_bearing = a.targetbearing;
    if (std::fabs(now) < INTERSECTION_WINDOW_DEG) return true;
    if (std::isnan(before)) return false;
    return (before < 0.0) != (now < 0.0) && std::fabs(before) < INTERSECTION_MAX_STEP_DEG &&
           std::fabs(now) < INTERSECTION_MAX_STEP_DEG;
}

bool leg_reached(const Autopilot& a)
{
    if (a.onground) return a.targetdistance < LEG_REACHED_GROUND_M;
    const double height_ft = (a.altitude - a.groundaltitude) / FEET;
    return a.targetdistance < (height_ft < LEG_HIGH_RADIUS_FROM_FT ? wp_prec_low : wp_prec_high);
}

// Whether the condition of the present wait holds now.
bool wait_released(Autopilot& a)
{
    const double v = a.fpwaitvalue;
    switch (a.fpwaitkind) {
        case FPWAIT_SECONDS: {
            const double rate = timeacc > 0.0 ? timeacc : 1.0;
            return simtime - a.fpwaitstart > a.fpwaitseconds / rate + CLOCK_MARGIN_S;
        }
        case FPWAIT_ABS_SECONDS: return simtime > a.fpwaitstart + a.fpwaitseconds + CLOCK_MARGIN_S;
        case FPWAIT_ALTCLIMB: return a.altitude > v;
        case FPWAIT_ALTDESC: return a.altitude < v;
        case FPWAIT_DISTIN: return a.targetdistance < v;
        case FPWAIT_DISTOUT: return a.targetdistance > v;
        case FPWAIT_SINKRATE: return a.climbrate < v;
        case FPWAIT_CLIMBRATE: return a.climbrate > v;
        case FPWAIT_SPEEDMORE: return a.ias > v;
        case FPWAIT_SPEEDLESS: return a.ias < v;
        case FPWAIT_BANKMORE: return a.bank > v;
        case FPWAIT_BANKLESS: return a.bank < v;
        case FPWAIT_PITCHMORE: return a.pitch > v;
        case FPWAIT_PITCHLESS: return a.pitch < v;
        case FPWAIT_YAWMORE: return a.heading > v;
        case FPWAIT_YAWLESS: return a.heading < v;
        case FPWAIT_INTERSECTION: return bearing_crossed(a);
        case FPWAIT_GROUNDCONTACT: return a.onground != 0;
        case FPWAIT_LEG: return leg_reached(a);
        case FPWAIT_INRANGE: return targetinrange(static_cast<int>(v));
        case FPWAIT_ZULUTIME:
            return a.simzulutm.tm_hour == static_cast<int>(v) &&
                   a.simzulutm.tm_min == static_cast<int>(a.fpwaitvalue2);
        case FPWAIT_TRACKINGCOUNTER:
            if (static_cast<int>(a.fplapcounter) < static_cast<int>(v)) return false;
            tracking_off();
            a.fplapcounter = 0.0;
            return true;
        default: return false;  // the operator's or a manoeuvre's release
    }
}

void release_wait(Autopilot& a)
{
    if (a.fpwaitkind == FPWAIT_LEG && playnotificationsounds) SubmitCommand("play sound ding");
    a.fpwaiting = 0;
    if (a.fpwaitkind == FPWAIT_ZULUTIME) a.fpwaitvalue2 = 0.0;
    a.fpwaitkind = FPWAIT_MANOEUVRE;
    a.fpwaitvalue = 0.0;
    a.fpwaitseconds = 0.0;
    ++a.fpline;
}

// A plan held by a manoeuvre (a wait of kind 0) that has ended without releasing it would wait for
// ever: a heading command or another manoeuvre ended it. The manoeuvre must have run first, so a
// wait set in the cycle in which its manoeuvre starts is left alone.
bool manoeuvre_wait_abandoned(const Autopilot& a)
{
    if (!a.fpwaiting || a.fpwaitkind != FPWAIT_MANOEUVRE) {
        fp_manoeuvre_started = false;
        return false;
    }
    if (trackingmode != 0) {
        fp_manoeuvre_started = true;
        return false;
    }
    return fp_manoeuvre_started;
}

}  // namespace

void process_flightplan()
{
    Autopilot& a = *app;
    if (!a.fpactive) return;
    if (manoeuvre_wait_abandoned(a)) {
        fail_flightplan("manoeuvre ended");
        return;
    }
    if (a.fpwaiting && wait_released(a)) release_wait(a);
    if (a.fpline < 0) a.fpline = 0;
    // Past the last line (a released wait, a comment or a trailing "and" on the last line): the
    // plan has run out, and entry fplinecount is never read (it may not exist).
    if (a.fpline >= a.fplinecount) {
        end_flightplan();
        return;
    }
    FPLINE* line = &a.fplines[a.fpline];
    if (!a.fpwaiting && !line->started) {
        line->started = 1;
        if (line->text[0] && !is_end_line(line->text)) {
            const unsigned generation = fp_generation;
            std::snprintf(a.command, sizeof a.command, "%s", line->text);
            EnterPlanLine(a.command);
            // The line loaded another plan (it starts at its first line next cycle), or stopped
            // this one.
            if (generation != fp_generation || !a.fpactive) return;
            if (a.fpline >= a.fplinecount) {
                end_flightplan();
                return;
            }
            line = &a.fplines[a.fpline];
        }
    }
    if (!line->finished) {
        line->finished = 1;
        a.fplinetime = simtime;
    }
    const double settled = simtime - a.fplinetime;
    const bool heading_hold = a.apaon && a.apamode == 1;
    if (!a.fpwaiting && line->started && line->finished &&
        (settled > LINE_SETTLE_S + CLOCK_MARGIN_S || (heading_hold && settled > 0.0))) {
        if (a.fpline + 1 >= a.fplinecount)
            end_flightplan();
        else if (!is_end_line(line->text))
            ++a.fpline;
    }
}
