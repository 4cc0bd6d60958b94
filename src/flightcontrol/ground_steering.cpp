// Steering an aircraft on its wheels, and keeping a stopped one where it stopped.
#include "flightcontrol/ground_steering.h"

#include <algorithm>
#include <cmath>

#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"

bool parkedafterstop = false;

namespace {

// The line is joined at a point this many seconds of ground speed ahead, but never nearer than
// the minimum: at the lift-off speed of a jet about 500 m, at walking pace 60 m, so a 5 m offset
// asks for well under a degree at speed and a few degrees when slow.
constexpr double LINE_LOOKAHEAD_S = 6.0;
constexpr double LINE_MIN_LOOKAHEAD_M = 60.0;
// A runway is 45 to 60 m wide: more than this is not a correction but a turn.
constexpr double LINE_MAX_CORRECTION_DEG = 15.0;
// The sideways slide taken out above this speed (m/s along the body), by this share, up to this
// angle (deg; velbodyx + to the right).
constexpr double SLIDE_MIN_SPEED_MPS = 60.0;
constexpr double SLIDE_SHARE = 0.5;
constexpr double SLIDE_MAX_DEG = 10.0;

// Into-wind aileron: the crosswind's share of the airspeed, times this, in percent of travel.
constexpr double AILERON_PER_CROSSWIND_SHARE = 100.0;
constexpr double AILERON_MIN_AIRSPEED_MPS = 5.0;  // below it the share counts as at this speed
// Released when the speed channel is asked for more than this (m/s): a walking pace.
constexpr double MOVE_ON_SPEED_MPS = 1.0;

}  // namespace

void ground_line_offsets(const Autopilot& a, double lat_deg, double lon_deg, double course_true_deg,
                         double* along_m, double* right_m)
{
    const VECTOR3 point{lon_deg * RAD, lat_deg * RAD, 0.0};
    const VECTOR3 own{a.longitude, a.latitude, 0.0};
    const double d = CalcSphericalDistance(point, own) * RADIUS_EARTH;
    const double bearing = -CalcSphericalBearing(point, own) * DEG;  // true, from the point
    const double rel = headingdiff(bearing, course_true_deg) * RAD;
    *along_m = d * std::cos(rel);
    *right_m = d * std::sin(rel);
}

double ground_centre_line_heading(const Autopilot& a, double lat_deg, double lon_deg, double course_true_deg)
{
    double along = 0.0, right = 0.0;
    ground_line_offsets(a, lat_deg, lon_deg, course_true_deg, &along, &right);
    const double lookahead = std::max(LINE_MIN_LOOKAHEAD_M, LINE_LOOKAHEAD_S * std::fabs(a.groundspeed));
    const double correction = std::clamp(-std::atan2(right, lookahead) * DEG, -LINE_MAX_CORRECTION_DEG,
                                         LINE_MAX_CORRECTION_DEG);
    // Near a jet's lift-off speed the wing carries most of the weight, the tyres lose their grip
    // and a crosswind slides the aircraft sideways: half the angle between track and nose is
    // turned into the wind. All of it feeds back on itself (the track lags the nose) and swings
    // the roll from side to side.
    double drift = 0.0;
    if (a.velbodyz > SLIDE_MIN_SPEED_MPS)
        drift = SLIDE_SHARE * std::clamp(std::atan2(a.velbodyx, a.velbodyz) * DEG, -SLIDE_MAX_DEG, SLIDE_MAX_DEG);
    const double course = use_trueheadings ? course_true_deg : addheadings(course_true_deg, -a.magvar);
    return addheadings(course, correction - drift);
}

double ground_aileron_percent(const Autopilot& a)
{
    if (a.windspeed <= 0.0) return 0.0;
    // winddirection is magnetic; the heading is true while use_trueheadings.
    const double wind_from = use_trueheadings ? addheadings(a.winddirection, a.magvar) : a.winddirection;
    const double cross = a.windspeed * KNOTS * std::sin(headingdiff(wind_from, a.heading) * RAD);  // + from the right
    const double share = cross / std::max(a.ias, AILERON_MIN_AIRSPEED_MPS);
    return std::clamp(AILERON_PER_CROSSWIND_SHARE * share, -100.0, 100.0);
}

void park_after_stop(Autopilot& a)
{
    a.parkingbrakes_on();
    parkedafterstop = true;
}

void release_park_when_moving_on(Autopilot& a)
{
    if (!parkedafterstop) return;
    const bool manoeuvre = trackingmode != 0;
    const bool speed_asked = a.apson && a.apsmode == 2 && a.targetspeed > MOVE_ON_SPEED_MPS;
    if (!manoeuvre && !speed_asked) return;
    parkedafterstop = false;
    a.parkingbrakes_off();
}
