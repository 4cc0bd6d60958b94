// The sequencing of the automatic manoeuvres, once per cycle: what happens as the waypoint check
// moves from fix to fix, and at distances and heights along the way (flaps, gear, lights, speeds,
// descent profiles, the flare, the braking and the end of the manoeuvre).
//
// An advance a -> b is the cycle in which trackingtarget is b and ltrackingtarget still a; the
// waypoint check runs earlier in the same cycle, so distances and the fix flown to are fresh.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "commands/arguments.h"
#include "commands/interpreter.h"
#include "commands/settings_commands.h"
#include "core/console.h"
#include "core/panel_buttons.h"
#include "core/panel_state.h"
#include "core/speech_queue.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/ground_steering.h"
#include "flightcontrol/laws.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

constexpr double TAXI_FAST_MPS = 10.28888;   // 20 kt
constexpr double TAXI_MEDIUM_MPS = 5.14444;  // 10 kt
constexpr double TAXI_SLOW_MPS = 2.57222;    // 5 kt
constexpr double ROLL_ON_MPS = 7.71666;      // 15 kt: taxi on after a landing without full stop
constexpr double HELI_CLIMB_SPEED_KT = 2.0;  // helicopter lift-off: forward speed while climbing
constexpr double HELI_CRUISE_MPS = 30.86664; // 60 kt after the lift-off
constexpr double STEP_DELAY_S = 5.0;         // standing still before the taxi ends
// Straight slopes towards a fix divide by the distance left: close to the fix the quotient runs
// away (and at 0 m divides by zero), so the distance counts as at least this much ...
constexpr double MIN_SLOPE_DISTANCE_M = 100.0;
// ... and no slope asks for more sink than this.
constexpr double MAX_SLOPE_SINK_MPS = 15.0;
constexpr double FIXES_AIM_PAST_THRESHOLD_M = 50.0;  // where the slope of a landing on fixes meets the runway
constexpr double ENTRY_CAPTURE_M = 2000.0;   // ILS set-up: entry points count as reached here

void announce(const char* text) { add_keyb_buffer(text, 1); }

bool advanced(int from, int to) { return ltrackingtarget == from && trackingtarget == to; }

void next_step()
{
    ++trackingstep;
    lasttrackingtime = simtime;
}

void set_climb(double v)
{
    app->targetclimb = v;
    update_vs_display();
}

void set_speed(double v)
{
    app->targetspeed = v;
    update_spd_display();
}

// The straight slope that reaches targetaltitude at the selected fix, limited (m/s, + up). The
// climb is also held to the aircraft's own take-off climb rate: asked for more than it can give
// (a light single after a go-around below the circuit height), the climb law trades the speed
// away until the aircraft hangs near the stall at full throttle.
double slope_to_fix(const Autopilot& a, double max_climb)
{
    if (takeoff_climb > 0.0) max_climb = std::min(max_climb, takeoff_climb / FEETMIN);
    const double d = std::max(a.targetdistance, MIN_SLOPE_DISTANCE_M);
    const double climb = -(a.altitude - a.targetaltitude) / d * a.groundspeed;
    return std::clamp(climb, -MAX_SLOPE_SINK_MPS, max_climb);
}

// Ends the manoeuvre. tracking_off puts back the heading convention the operator had; a heading
// hold set during the manoeuvre (true) is carried over into it, else the aircraft would turn by
// the variation the moment the manoeuvre ends.
void end_manoeuvre()
{
    const bool was_true = use_trueheadings;
    tracking_off();
    if (was_true && !use_trueheadings) {
        app->targetheading = addheadings(app->targetheading, -app->magvar);
        update_hdg_display();
    }
}

void closing_phrase()
{
    char phrase[SPEECH_LINE_SIZE];
    add_keyb_buffer(randomafterlandings(phrase), 2);
}

// Climb and speed texts in the units the commands will read them in.
double climb_text_value() { return climb_rule_fpm() ? takeoff_climb : takeoff_climb / FEETMIN; }
double speed_text_value(double kt) { return speed_rule_a() == SpeedUnit::knots ? kt : kt * KNOTS; }

// ---- ILS landing (6) ----
void track_ils(Autopilot& a)
{
    switch (trackingstep) {
        case 0:
            SubmitCommand("select ae");
            SubmitCommand("headtarget");
            SubmitCommand("run apv");
            announce("New target: approach entry point.");
            next_step();
            break;
        case 1:
            if (a.targetdistance >= ENTRY_CAPTURE_M) break;
            SubmitCommand("set timeacc 1.");
            SubmitCommand("flaps 1.");
            SubmitCommand("select ie");
            set_speed((approach_entry_speed + 20.0) * KNOTS);
            announce("Flaps set to position 1, new target: ils entry point.");
            next_step();
            break;
        case 2:
            if (a.targetdistance >= ENTRY_CAPTURE_M) break;
            SubmitCommand("select bestrunway");
            SubmitCommand("set ils");
            next_step();
            break;
        case 3:
            if (a.cdi == 0.0 || a.cdi < -2.4 || a.cdi > 2.4) break;
            announce("Turning into ILS.");
            next_step();
            break;
        case 4:
            if (a.gsi == 0.0 || a.gsi < -0.3 || a.gsi > 0.3) break;
            announce("ILS established, sir.");
            next_step();
            break;
        default: break;  // the landing is the attitude and vertical channels' (ILS runway target)
    }
}

// ---- taxi to the runway (5) ----
void track_taxi(Autopilot& a)
{
    switch (trackingstep) {
        case 0:
            SubmitCommand("flaps 0.");
            SubmitCommand("landinglights on");
            SubmitCommand("strobelights on");
            SubmitCommand("navlights on");
            set_speed(TAXI_FAST_MPS);
            SubmitCommand("maintain speed");
            SubmitCommand("select _5");
            SubmitCommand("headtarget");
            next_step();
            break;
        case 1:
            if (a.targetdistance >= 20.0) break;
            SubmitCommand("select _4");
            set_speed(TAXI_MEDIUM_MPS);
            next_step();
            break;
        case 2:
            if (a.targetdistance >= 30.0) break;
            SubmitCommand("select _3");
            set_speed(TAXI_SLOW_MPS);
            next_step();
            break;
        case 3:
        case 4:
            if (a.targetdistance >= 10.0) break;
            SubmitCommand(trackingstep == 3 ? "select _2" : "select _1");
            next_step();
            break;
        case 5:
            if (a.targetdistance >= 10.0) break;
            SubmitCommand("set speed 0.");
            a.brakeshold = 1;
            next_step();
            break;
        case 6:
            if (simtime - lasttrackingtime <= STEP_DELAY_S) break;
            a.brakeshold = 0;
            a.release_brakes();
            park_after_stop(a);  // held at the holding point until the take-off or a speed
            SubmitCommand("head %f", loccourse);  // lined up: hold the runway heading
            SubmitCommand("play sound signs");
            a.fpwaiting = 0;
            end_manoeuvre();
            break;
        default: break;
    }
}

// ---- take-off and climb-out (4) ----
void takeoff_helicopter(Autopilot& a)
{
    if (trackingstep == 0) {
        next_step();
        SubmitCommand("landinglights on");
        SubmitCommand("strobelights on");
        SubmitCommand("navlights on");
        SubmitCommand("set climb %3.0f.", climb_text_value());
        SubmitCommand("set alt %3.0f.", takeoff_alt);
        SubmitCommand("run speed %3.0f.", speed_text_value(HELI_CLIMB_SPEED_KT));
        SubmitCommand("maintain speed");
        SubmitCommand("head ch");
        SubmitCommand("run apv");
        announce("Landing lights on.\r\nStrobe lights on.\r\nNAV lights on.");
    }
    if (a.altitudeagl <= 10.0) return;
    SubmitCommand("gear up");
    SubmitCommand("set speed %3.0f.", speed_text_value(HELI_CRUISE_MPS / KNOTS));
    SubmitCommand("landinglights off");
    if (!a.fpactive) announce("Gear up.\r\nPlease resume own navigation, sir");
    a.fpwaiting = 0;
    end_manoeuvre();
}

void takeoff_aircraft(Autopilot& a)
{
    switch (trackingstep) {
        case 0:
            SubmitCommand("stop apv");
            SubmitCommand("flaps 1.");
            SubmitCommand("landinglights on");
            SubmitCommand("strobelights on");
            SubmitCommand("navlights on");
            announce("Landing lights on.\r\nStrobe lights on.\r\nNAV lights on.");
            SubmitCommand("set climb %3.0f.", climb_text_value());
            SubmitCommand("set alt %3.0f.", takeoff_alt);
            SubmitCommand("run speed %3.0f.", speed_text_value(takeoff_speed + 20.0));
            SubmitCommand("maintain speed");
            SubmitCommand("select _1");
            SubmitCommand("headtarget");
            next_step();
            break;
        case 1:
            if (a.ias <= 0.7 * takeoff_speed * KNOTS) break;
            SubmitCommand("run apv");
            announce("V1.\r\nRotate.");
            next_step();
            break;
        case 2:
        case 3:
        case 4:
            if (a.targetdistance >= 200.0 && a.altitudeagl <= 100.0) break;
            SubmitCommand("select _%d", trackingstep);
            next_step();
            break;
        case 5:
            if (a.altitudeagl <= 100.0) break;
            SubmitCommand("gear up");
            SubmitCommand("flaps 0");
            SubmitCommand("head ch");
            SubmitCommand("landinglights off");
            if (!a.fpactive) announce("Gear up.\r\nPlease resume own navigation, Sir.");
            a.fpwaiting = 0;
            end_manoeuvre();  // the vertical channel goes on capturing takeoff_alt
            break;
        default: break;
    }
}

// The descent to the runway of touch-and-go and autolanding: a straight slope to the threshold
// elevation aimed 50 m past the threshold (like every slope, dividing by at least 100 m and asking
// at most 15 m/s of sink: high over the threshold it asked for hundreds), throttle to zero and the
// flare over the last metres. Returns true below the throttle-zero height.
bool touch_profile(Autopilot& a)
{
    a.finaldistance = CalcSphericalDistance(VECTOR3{a.longitude, a.latitude, 0.0},
                                            VECTOR3{a.finallon * RAD, a.finallat * RAD, 0.0}) *
                      RADIUS_EARTH;
    a.targetaltitude = a.finalelev * FEET;
    update_alt_display();
    const double to_aim = std::max(a.finaldistance + FIXES_AIM_PAST_THRESHOLD_M, MIN_SLOPE_DISTANCE_M);
    double climb = std::max(-(a.altitude - a.targetaltitude) / to_aim * a.groundspeed, -MAX_SLOPE_SINK_MPS);
    const bool throttle_zero = a.altitude < a.targetaltitude + speedzeroheight;
    if (throttle_zero) climb = -3.0;
    if (a.altitude < a.targetaltitude + flareheight) climb = -1.5;
    set_climb(climb);
    return throttle_zero;
}

// ---- touch-and-go circuits (3) ----
// Ground roll before going around (s) by the runway's length (m).
double touchandgo_roll_s(double runway_m) { return runway_m <= 1500.0 ? 2.0 : runway_m <= 2500.0 ? 5.0 : 10.0; }

void track_touchandgo(Autopilot& a)
{
    if (advanced(3, 4) && a.fpactive) a.fplapcounter += 1.0;
    if (trackingtarget == 1) tg_slowed = false;
    if (trackingtarget == 2 && !tg_slowed) {
        tg_slowed = true;
        beforetouchandgospeed = a.targetspeed;
        set_speed(approach_entry_speed * KNOTS);
    }
    if (advanced(2, 3)) {
        modetouch = true;
        modego = false;
    }
    if (advanced(12, 13) && a.fpactive) {  // inside a plan one lap is flown
        a.fpwaiting = 0;
        end_manoeuvre();
        return;
    }
    if (advanced(1, 2)) {
        SubmitCommand("flaps 3.");
        announce("Flaps 3.");
    }
    if (advanced(2, 3)) {
        SubmitCommand("landinglights on");
        if (nogear) {
            announce("Landinglights on");
        } else {
            SubmitCommand("gear down");
            announce("Gear down\r\nLandinglights on");
        }
        tg_geardown = true;
    }
    if (modego && tg_geardown && a.altitudeagl > 10.0) {
        tg_geardown = false;
        SubmitCommand("flaps 0.");
        SubmitCommand("landinglights off");
        if (nogear) {
            announce("Flaps 0\r\nLandinglights off");
        } else {
            SubmitCommand("gear up");
            announce("Gear up\r\nFlaps 0\r\nLandinglights off");
        }
    }

    if (trackingtarget >= 3 && !modego) {
        if (touch_profile(a)) set_speed(0.0);
        if (!a.onground) return;
        if (touchandgowait == 0.0) touchandgowait = simtime;
        if (simtime - touchandgowait < touchandgo_roll_s(a.bestrunwaylength)) return;
        touchandgowait = 0.0;
        modego = true;
        modetouch = false;
        // The climb integral was held on the roll at what the flare had wound into it. Nose down
        // (some 16 % of elevator on the light single, flared fast with full flaps) it cancels the
        // climb set-point: the aircraft skims the runway past its rotation speed and its wheels
        // touch again as it finally lifts off, a second touchdown to the flight record. The go
        // is a take-off: a nose-down bias is cleared; a nose-up one (the jet's) helps the rotation.
        a.climberror = std::max(a.climberror, 0.0);
        SubmitCommand("flaps 1.");
        set_speed(beforetouchandgospeed);
        beforetouchandgospeed = 0.0;
        a.targetaltitude = approach_alt;
        update_alt_display();
        return;
    }
    set_climb(slope_to_fix(a, 5.0));
}

// Height callouts above the touchdown elevation, at most one per cycle.
void height_callouts(const Autopilot& a)
{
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
            return;
        }
    }
}

// ---- landing on GPS fixes (2) ----
void autolanding_stopped(Autopilot& a)
{
    if (completestop) {
        if (braketimer == 0.0) {
            braketimer = simtime + STEP_DELAY_S;
            SubmitCommand("stop aps");
            a.turnenginesoff();
            return;
        }
        if (simtime < braketimer) return;
        braketimer = 0.0;
        a.brakeshold = 0;
        SubmitCommand("landinglights off");
        if (!a.fpactive) SubmitCommand("flaps 0.");
        a.release_brakes();
        park_after_stop(a);  // the engines idle: without it the aircraft rolls away
        end_manoeuvre();
        SubmitCommand("head %f", use_trueheadings ? loccourse : magloccourse);
        closing_phrase();
        if (!a.fpactive)
            SubmitCommand("play sound signs");
        else
            a.fpwaiting = 0;
        return;
    }
    braketimer = 0.0;
    a.brakeshold = 0;
    if (!a.fpactive) SubmitCommand("flaps 0.");
    a.release_brakes();
    end_manoeuvre();
    SubmitCommand("head %f", use_trueheadings ? loccourse : magloccourse);
    if (!a.fpactive) {
        SubmitCommand("stop aps");
        a.turnenginesoff();
        SubmitCommand("run speed 15.");
        SubmitCommand("maintain speed");
    }
    closing_phrase();
    if (!a.fpactive)
        SubmitCommand("play sound signs");
    else
        a.fpwaiting = 0;
}

void track_autolanding(Autopilot& a)
{
    if (advanced(1, 2)) {
        SubmitCommand("set timeacc 1.");
        SubmitCommand("flaps 2.");
        announce("Flaps 2");
        set_speed(approach_entry_speed * KNOTS);
    }
    if (advanced(2, 3)) {
        SubmitCommand("flaps 3.");
        SubmitCommand("landinglights on");
        if (nogear) {
            announce("Flaps 3\r\nLandinglights on");
        } else {
            SubmitCommand("gear down");
            announce("Flaps 3\r\nGear down \r\nLandinglights on");
        }
    }
    if (trackingtarget < 3) {
        set_climb(slope_to_fix(a, 10.0));
        return;
    }
    if (touch_profile(a)) set_speed(completestop ? 0.0 : ROLL_ON_MPS);
    height_callouts(a);
    if (!a.onground) return;
    if (!ils_breaks_set) {
        ils_breaks_set = true;
        announce("Brakes on and reverse thrust, sir");
        SubmitCommand("play sound signs");
    }
    if (a.groundspeed > (completestop ? 1.0 : ROLL_ON_MPS)) {
        retrothrust = a.ias > 30.0 && autorthrust;
        if (autobrakes) a.brakeshold = 1;
        return;
    }
    retrothrust = false;
    autolanding_stopped(a);
}

// ---- approach with hand-over on final (7) ----
void track_finals(Autopilot& a)
{
    if (advanced(1, 2)) {
        SubmitCommand("set timeacc 1.");
        SubmitCommand("landinglights on");
        announce("Landinglights on");
        set_speed(approach_entry_speed * KNOTS);
    }
    if (advanced(3, 4)) {
        char runway[sizeof a.bestrunway];
        std::snprintf(runway, sizeof runway, "%s", a.bestrunway);
        end_manoeuvre();
        SubmitCommand("select %s", runway);
        click_apdisplays_off();
        announce("Autopilot disabled.");
        announce("The aircraft is now in your command, Sir.");
        SubmitCommand("play sound signs");
        return;
    }
    set_climb(trackingtarget < 3 ? slope_to_fix(a, 10.0) : -5.0);
}

// On the legs along the extended centre line the fixes alone would be chased: flown in true
// headings they get no wind correction, and the pursuit drifts downwind, about 90 m off the
// centre line at the threshold in a 15 kt crosswind. There the runway's course is flown instead,
// turned towards the centre line by its distance from it and crabbed into the wind.
// The correction aims at the centre line this many seconds of ground speed ahead, so that a fast
// aircraft (with its slower turns) takes a proportionally gentler intercept.
constexpr double CENTRE_LINE_LOOKAHEAD_S = 20.0;
constexpr double CENTRE_LINE_MAX_CORRECTION_DEG = 30.0;

bool on_centre_line_leg()
{
    switch (trackingmode) {
        case TRACK_AUTOLANDING: return trackingtarget >= 3;
        case TRACK_TOUCHANDGO: return trackingtarget >= 3 && trackingtarget <= 11;
        case TRACK_FINALS: return trackingtarget == 3;
        default: return false;
    }
}

void steer_centre_line(Autopilot& a)
{
    const double course = a.bestrunwayheading;  // true; manoeuvres fly true headings
    if (a.onground) {  // the roll-out: a shorter look ahead, no crab
        a.targetbearing = ground_centre_line_heading(a, a.finallat, a.finallon, course);
        return;
    }
    const VECTOR3 threshold{a.finallon * RAD, a.finallat * RAD, 0.0};
    const VECTOR3 own{a.longitude, a.latitude, 0.0};
    const double d = CalcSphericalDistance(threshold, own) * RADIUS_EARTH;
    const double bearing = -CalcSphericalBearing(threshold, own) * DEG;
    const double right_m = d * std::sin((bearing - course) * RAD);  // + right of the centre line
    // Near the threshold the look ahead shortens to half, so that a gust's offset over the last
    // kilometre is taken out before the wheels touch (at 20 s the light single touched down 14 m
    // beside the centre line); far out the gentler intercept stays.
    const double speed = std::max(a.groundspeed, 10.0);
    const double lookahead_m =
        std::clamp(d / 4.0, speed * CENTRE_LINE_LOOKAHEAD_S / 2.0, speed * CENTRE_LINE_LOOKAHEAD_S);
    const double correction = std::clamp(-std::atan2(right_m, lookahead_m) * DEG, -CENTRE_LINE_MAX_CORRECTION_DEG,
                                         CENTRE_LINE_MAX_CORRECTION_DEG);
    double drift = 0.0;  // deg, + to the right: the crab angle that holds the course
    if (!a.onground && a.truespeed > 1.0) {
        const double wind_from = addheadings(a.winddirection, a.magvar);  // true
        const double cross = a.windspeed * KNOTS * std::sin(headingdiff(wind_from, course) * RAD);
        drift = std::asin(std::clamp(cross / a.truespeed, -0.5, 0.5)) * DEG;
    }
    a.targetbearing = addheadings(course, correction + drift);
}

// The take-off roll follows a line, not the bearing to the fix ahead: pursuing a point 2 km away
// leaves an offset almost uncorrected (5 m is a tenth of a degree). From a runway the line is
// that runway's axis: its fixes are laid back from the farthest, each step turning by the
// convergence of the meridians, and fix 1 lies some 4 m beside the axis. Elsewhere it is the
// line of the fixes.
struct TakeoffLine {
    double fix1_lat = 0.0, fix1_lon = 0.0;  // rad: the fix the line was found for
    double lat_deg = 0.0, lon_deg = 0.0, course_true = 0.0;
    bool valid = false;
};
TakeoffLine takeoff_line;

constexpr int TYPE_ILS_RUNWAY = 14, TYPE_RUNWAY = 15;
constexpr double DEPARTURE_RUNWAY_BACK_M = 2000.0;  // fix 1 lies this far past the reference
constexpr double RUNWAY_MATCH_M = 100.0;            // the reference within this of a runway threshold
constexpr double RUNWAY_MATCH_DEG = 3.0;            // and the fixes along its heading

void find_takeoff_line(const Autopilot& a, const TARGET_INDEX& p, const TARGET_INDEX& q)
{
    takeoff_line = TakeoffLine{p.lat, p.lon, p.lat * DEG, p.lon * DEG, 0.0, true};
    takeoff_line.course_true = -CalcSphericalBearing(VECTOR3{p.lon, p.lat, 0.0}, VECTOR3{q.lon, q.lat, 0.0}) * DEG;
    double ref_lat = 0.0, ref_lon = 0.0;
    CalcSphericalGPSPosition(VECTOR3{p.lon, p.lat, 0.0}, ref_lat, ref_lon, DEPARTURE_RUNWAY_BACK_M / 1000.0,
                             addheadings(takeoff_line.course_true, 180.0) * RAD);
    const int n = std::min(a.targetcount, MAX_TARGETS);
    double best_m = RUNWAY_MATCH_M;
    for (int i = 1; i < n; ++i) {
        const TARGET_INDEX& t = a.targets[i];
        if (t.type != TYPE_ILS_RUNWAY && t.type != TYPE_RUNWAY) continue;
        if (std::fabs(t.lat - ref_lat) > 0.001 || std::fabs(headingdiff(t.rwyheading, takeoff_line.course_true)) > RUNWAY_MATCH_DEG)
            continue;
        const double m = CalcSphericalDistance(VECTOR3{t.lon, t.lat, 0.0}, VECTOR3{ref_lon, ref_lat, 0.0}) * RADIUS_EARTH;
        if (m < best_m) {
            best_m = m;
            takeoff_line.lat_deg = t.lat * DEG;
            takeoff_line.lon_deg = t.lon * DEG;
            takeoff_line.course_true = t.rwyheading;
        }
    }
}

void steer_takeoff_roll(Autopilot& a)
{
    const int first = find_target_nearest("_1"), last = find_target_nearest("_4");
    if (first <= 0 || last <= 0) return;
    const TARGET_INDEX& p = a.targets[first];
    if (!takeoff_line.valid || takeoff_line.fix1_lat != p.lat || takeoff_line.fix1_lon != p.lon)
        find_takeoff_line(a, p, a.targets[last]);
    a.targetbearing = ground_centre_line_heading(a, takeoff_line.lat_deg, takeoff_line.lon_deg, takeoff_line.course_true);
}

}  // namespace

void process_tracking()
{
    Autopilot& a = *app;
    if (on_centre_line_leg()) steer_centre_line(a);
    if (trackingmode == TRACK_TAKEOFF && !a.helicopter && a.onground) steer_takeoff_roll(a);
    switch (trackingmode) {
        case TRACK_ILS: track_ils(a); break;
        case TRACK_TAXI: track_taxi(a); break;
        case TRACK_TAKEOFF:
            if (a.helicopter)
                takeoff_helicopter(a);
            else
                takeoff_aircraft(a);
            break;
        case TRACK_TOUCHANDGO: track_touchandgo(a); break;
        case TRACK_AUTOLANDING: track_autolanding(a); break;
        case TRACK_FINALS: track_finals(a); break;
        default: break;  // the holding is flown by the waypoint check alone
    }
}
