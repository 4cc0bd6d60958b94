// Waypoint sequencing: bearing and distance to the selected target with a wind correction, when
// a target counts as reached, moving on to the next one, and tuning the radios to a new target.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"
#include "flightcontrol/tracking.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

constexpr int TYPE_VOR = 5, TYPE_NDB = 9, TYPE_AIRPORT = 13, TYPE_ILS = 14;
constexpr double MAX_WIND_CORRECTION_DEG = 30.0;  // near zero airspeed the formula gives hundreds

bool valid(int i) { return app && i >= 0 && i < app->targetcount && i < MAX_TARGETS; }

// Fraction of the crosswind component by the wind's angle to the track (deg, -179 .. 180):
// a coarse sine, 0 with the wind straight ahead or behind.
double wind_factor(int d)
{
    const int a = std::abs(d);
    double f = a < 30 ? 0.33 : a < 60 ? 0.66 : a < 120 ? 1.0 : a < 150 ? 0.66 : a < 180 ? 0.33 : 0.0;
    if (d == 0) f = 0.0;
    return d < 0 ? -f : f;
}

// Wind correction angle (deg) for flying the true bearing: a quarter of the drift angle
// 15 x wind speed x factor / TAS (kt).
double wind_correction(const Autopilot& a, double true_bearing)
{
    if (a.onground || a.truespeed <= 0.0) return 0.0;
    const double wind_true = addheadings(a.winddirection, a.magvar);  // where the wind blows from
    const int d = static_cast<int>(headingdiff(wind_true, true_bearing));
    const double wca = a.windspeed * wind_factor(d) / (a.truespeed / KNOTS / 60.0) * 0.25;
    return std::fmax(-MAX_WIND_CORRECTION_DEG, std::fmin(MAX_WIND_CORRECTION_DEG, wca));
}

void save_ident(char (&saved)[256], int index)
{
    std::snprintf(saved, sizeof saved, "%s", valid(index) ? app->targets[index].ident : "");
}

// The entry whose ident is "_<number>" (a fix of the running manoeuvre), or 0.
int find_manoeuvre_fix(int number)
{
    char ident[16];
    std::snprintf(ident, sizeof ident, "_%d", number);
    for (int i = 1; i < app->targetcount && i < MAX_TARGETS; ++i)
        if (std::strcmp(app->targets[i].ident, ident) == 0) return i;
    return 0;
}

// Capture distance of a holding fix (m). The heading law banks a degree per degree of heading
// error up to maxbank, so a right-angle turn at the fix takes one turn radius at maxbank
// (V^2 / (g tan maxbank)) plus the exponential roll-out, whose time constant V / g covers about
// another V^2 / g; both grow as tan(turn / 2) for other angles. A jet at 260 kt true needs some
// 3.7 km where the 1000 m of the other fixes lets it swing 1.5 km past the fix, out of the
// protected area. V is the larger of true and ground speed (a tailwind widens the turn over the
// ground). Never more than 45 % of the way to the following fix, which would otherwise be
// captured at once.
double holding_capture_m(const Autopilot& a, double normal_m)
{
    constexpr double GRAVITY = 9.80665;             // m/s^2
    constexpr double MAX_TURN_DEG = 120.0;          // tan(turn / 2) beyond this grows without use
    constexpr double MAX_SHARE_OF_NEXT_LEG = 0.45;
    if (!valid(a.selectedtarget) || !valid(a.nexttarget)) return normal_m;
    const TARGET_INDEX& fix = a.targets[a.selectedtarget];
    const TARGET_INDEX& next = a.targets[a.nexttarget];
    const VECTOR3 at_fix{fix.lon, fix.lat, 0.0}, at_next{next.lon, next.lat, 0.0};
    // Both bearings negated (as CalcSphericalBearing gives them); their difference is the turn.
    const double inbound_deg = -CalcSphericalBearing(a.ownpos, at_fix) * DEG;
    const double outbound_deg = -CalcSphericalBearing(at_fix, at_next) * DEG;
    const double turn_deg = std::fmin(std::fabs(headingdiff(outbound_deg, inbound_deg)), MAX_TURN_DEG);
    const double v = std::fmax(a.truespeed, a.groundspeed);
    const double bank_deg = std::fmin(60.0, std::fmax(5.0, maxbank));
    const double lead_m = (v * v / (GRAVITY * std::tan(bank_deg * RAD)) + v * v / GRAVITY) * std::tan(turn_deg / 2.0 * RAD);
    const double next_leg_m = CalcSphericalDistance(at_fix, at_next) * RADIUS_EARTH;
    return std::fmax(normal_m, std::fmin(lead_m, MAX_SHARE_OF_NEXT_LEG * next_leg_m));
}

void advance_manoeuvre(Autopilot& a)
{
    ++trackingtarget;
    if (trackingmode == 1 && a.fpactive && trackingtarget == 4) a.fplapcounter += 1.0;
    if (trackingtarget > trackingtargets) trackingtarget = 1;
    int numbers[4];
    for (int k = 0; k < 4; ++k) {
        int n = trackingtarget + k;
        while (trackingtargets > 0 && n > trackingtargets) n -= trackingtargets;
        numbers[k] = n;
    }
    a.selectedtarget = a.currenttarget = find_manoeuvre_fix(numbers[0]);
    a.nexttarget = find_manoeuvre_fix(numbers[1]);
    a.nexttarget2 = find_manoeuvre_fix(numbers[2]);
    a.nexttarget3 = find_manoeuvre_fix(numbers[3]);
    save_ident(oldtargetstr, a.selectedtarget);
    save_ident(oldtargetstr3, a.nexttarget);
    save_ident(oldtargetstr4, a.nexttarget2);
    save_ident(oldtargetstr5, a.nexttarget3);
}

void advance_queue(Autopilot& a)
{
    if (playnotificationsounds) SubmitCommand("play sound ding");
    a.selectedtarget = a.nexttarget;
    a.nexttarget = a.nexttarget2;
    a.nexttarget2 = a.nexttarget3;
    a.nexttarget3 = 0;
    save_ident(oldtargetstr, a.selectedtarget);
    save_ident(oldtargetstr3, a.nexttarget);
    save_ident(oldtargetstr4, a.nexttarget2);
    save_ident(oldtargetstr5, a.nexttarget3);
}

void tune_radios(Autopilot& a)
{
    if (!valid(a.selectedtarget)) return;
    const TARGET_INDEX& t = a.targets[a.selectedtarget];
    switch (t.type) {
        case TYPE_VOR:
            a.set_nav1freq(t.freq);
            a.set_vorobs(a.targetbearing);
            break;
        case TYPE_NDB: a.set_adffreq(t.freq); break;
        case TYPE_AIRPORT: a.ilselevation = t.alt; break;
        case TYPE_ILS:
            loccourse = use_trueheadings ? t.rwyheading : addheadings(t.rwyheading, -a.magvar);
            a.set_nav1freq(t.freq);
            a.set_vorobs(loccourse);
            break;
        default: break;
    }
}

}  // namespace

double CalcDistanceToTarget(int target)
{
    Autopilot& a = *app;
    a.ownpos = VECTOR3{a.longitude, a.latitude, a.altitudeft};
    if (!valid(target) || a.targets[target].type == 0) return 0.0;  // no target: no distance
    const TARGET_INDEX& t = a.targets[target];
    a.targetpos = VECTOR3{t.lon, t.lat, t.vecalt};
    return CalcSphericalDistance(a.ownpos, a.targetpos) * RADIUS_EARTH;
}

double CalcBearingToTarget(int target)
{
    Autopilot& a = *app;
    a.ownpos = VECTOR3{a.longitude, a.latitude, a.altitudeft};
    if (!valid(target) || a.targets[target].type == 0) return 0.0;
    const TARGET_INDEX& t = a.targets[target];
    a.targetpos = VECTOR3{t.lon, t.lat, t.vecalt};
    return CalcSphericalBearing(a.ownpos, a.targetpos);
}

void process_waypointcheck()
{
    Autopilot& a = *app;
    if (a.targetcount > 0) {
        a.rawbearing = CalcBearingToTarget(a.selectedtarget) * DEG;
        double bearing = -a.rawbearing;
        if (bearing < 0.0) bearing += 360.0;
        if (bearing >= 360.0) bearing -= 360.0;
        a.targetbearing = bearing;
        a.windcorrection = wind_correction(a, bearing);
        if (!use_trueheadings) {
            a.targetbearing = addheadings(a.targetbearing, a.windcorrection);
            a.targetbearing = addheadings(a.targetbearing, -a.magvar);
        }
        a.targetdistance = CalcDistanceToTarget(a.selectedtarget);

        double capture = 1000.0;
        if ((trackingmode == 2 && trackingtarget > 3) ||
            (trackingmode == 3 && trackingtarget >= 4 && trackingtarget <= 8))
            capture = 300.0;
        if (trackingmode == 1) capture = holding_capture_m(a, capture);
        const bool reached = a.nexttarget != 0 && ((!a.onground && a.targetdistance < capture) ||
                                                   (a.onground && a.targetdistance < 30.0));
        if (reached) {
            if (trackingmode != 0)
                advance_manoeuvre(a);
            else
                advance_queue(a);
        }
        if (a.selectedtarget != a.lselectedtarget) {
            tune_radios(a);
            // The distance jumps from the old target (or from 0) to the new one. Measured as a
            // rate, the jump would read as flying away and capture a vectored landing's hover
            // at once, wherever the aircraft is; the rate starts again from this distance.
            a.targetdistancerate = 0.0;
            a.ltargetdistance = a.targetdistance;
        }
    }
    a.driftangle = 0.1;
    a.lselectedtarget = a.selectedtarget;
}

// While "start rec" records and no plan runs: a GPS waypoint line each time the aircraft has
// moved 50 m on the ground or 5 km in the air from the last recorded point (the first point after
// start-up is measured from 0/0, so it is written at once).
void process_recording()
{
    Autopilot& a = *app;
    if (!recording || !rec_fp || a.fpactive) return;
    constexpr double GROUND_STEP_M = 50.0, AIR_STEP_M = 5000.0;
    const VECTOR3 last{a.reclongitude, a.reclatitude, a.recaltitudeft};
    const VECTOR3 here{a.longitude, a.latitude, a.altitudeft};
    const double d = CalcSphericalDistance(last, here) * RADIUS_EARTH;
    if (d <= (a.onground ? GROUND_STEP_M : AIR_STEP_M)) return;
    std::fprintf(rec_fp, "gpswaypoint %3.1f %3.1f %12.8f %12.8f\n", a.altitude / FEET, a.ias / KNOTS,
                 a.latitude * DEG, a.longitude * DEG);
    std::fflush(rec_fp);
    a.reclongitude = a.longitude;
    a.reclatitude = a.latitude;
    a.recaltitudeft = a.altitudeft;
}
