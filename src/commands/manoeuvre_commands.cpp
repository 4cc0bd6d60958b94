// Set-up of the automatic manoeuvres: the runway for the wind, the fix geometry relative to the
// runway threshold (or to the aircraft), and the channels engaged for the sequencing.
//
// Fix geometry: every fix is placed from the previous one (the first from the threshold P) on a
// great circle; h is the runway's true heading, B the base leg (base_leg nm) in km.
#include "commands/manoeuvre_commands.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "commands/arguments.h"
#include "commands/navigation_commands.h"
#include "core/console.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/track.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"

namespace {

constexpr int TYPE_ILS = 14, TYPE_RUNWAY = 15, TYPE_AIRPORT = 13;
constexpr double BESTRUNWAY_MIN_WIND_KT = 3.0;  // below it the wind does not choose the runway
constexpr double CLIMBOUT_SPEED_MARGIN_KT = 20.0;
constexpr double CIRCUIT_HEIGHT_PER_LEG_M = 1000.0;   // circuit height per nm of base leg
constexpr double STRAIGHT_HEIGHT_PER_LEG_M = 2000.0;  // the straight variant flies higher
constexpr double DEPARTURE_RUNWAY_NM = 0.5;  // a take-off this near a runway target uses its axis
constexpr double NEAREST_START_NM = 999.0;
constexpr double HELI_TAKEOFF_HEIGHT_M = 500.0, AIRCRAFT_TAKEOFF_HEIGHT_M = 1000.0;

// A position on the sphere, radians.
struct Point {
    double lat, lon;
};

Point move(Point p, double km, double bearing_deg)
{
    Point out{};
    CalcSphericalGPSPosition(VECTOR3{p.lon, p.lat, 0.0}, out.lat, out.lon, km, bearing_deg * RAD);
    return out;
}

void add_fix(int number, Point p) { AddTempFix(number, p.lat * DEG, p.lon * DEG, app->altitude); }

double distance_from_aircraft(Point p)
{
    return CalcSphericalDistance(VECTOR3{app->longitude, app->latitude, 0.0}, VECTOR3{p.lon, p.lat, 0.0});
}

// The index entry called "_<number>", or 0.
int find_fix(int number)
{
    char ident[16];
    std::snprintf(ident, sizeof ident, "_%d", number);
    for (int i = 1; i < app->targetcount && i < MAX_TARGETS; ++i)
        if (std::strcmp(app->targets[i].ident, ident) == 0) return i;
    return 0;
}

// After the fixes: the index rebuilt, fixes 1 to 4 in the selection slots, the map's track
// sampled at once.
void select_first_fixes()
{
    Autopilot& a = *app;
    inittargets();
    track_mustupdate = true;
    // Flying to fix 1 from now: an advance at the very next cycle (a set-up within reach of fix 1)
    // is then seen as 1 -> 2, with its flaps and speeds.
    ltrackingtarget = trackingtarget;
    a.selectedtarget = a.currenttarget = find_fix(1);
    a.nexttarget = find_fix(2);
    a.nexttarget2 = find_fix(3);
    a.nexttarget3 = find_fix(4);
    struct Slot {
        char* saved;
        int index;
    } slots[] = {{oldtargetstr, a.selectedtarget}, {oldtargetstr3, a.nexttarget},
                 {oldtargetstr4, a.nexttarget2}, {oldtargetstr5, a.nexttarget3}};
    for (const Slot& s : slots) std::snprintf(s.saved, 256, "%s", s.index ? a.targets[s.index].ident : "");
    tgtlocklost = false;
}

void upper_text(std::string& s)
{
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

enum class Manoeuvre { taxi, touchandgo, autolanding, finals };

// The runway choice shared by taxi and the fly forms; `at` is the word holding the airport.
// False (after its error reply) when no manoeuvre can start.
bool choose_runway(const CommandLine& l, int at, Manoeuvre kind)
{
    Autopilot& a = *app;
    const bool taxi = kind == Manoeuvre::taxi;
    if (l.count <= at) {
        reply(0, "Error. No airport ICAO code given.");
        return false;
    }
    std::string code = l.word(at);
    upper_text(code);
    const bool to_bestrunway = taxi && code == "BESTRUNWAY";
    if (code == "HOME_AIRPORT" && homedefined) {
        code = ICAO_home;
        upper_text(code);
    }
    double elev_ft = 0.0;
    std::string search;
    if (to_bestrunway) {
        search = a.bestrunway;  // "ICAO RWY" of the runway chosen last
    } else {
        bool found = false;
        for (int i = 0; icao && i < airportindexmax; ++i)
            if (code == icao[i].ident) {
                elev_ft = icao[i].elev;
                found = true;
                break;
            }
        if (!found) {
            reply(0, "Error. Airport not found in database.");
            return false;
        }
        search = code;
    }
    // Further words narrow the choice (a designator such as "28R"): at most three of them.
    std::string rest;
    for (int i = at + 1; i < l.count && i <= at + 3; ++i) {
        if (l.is(i, "and") && i == l.count - 1) break;
        if (!rest.empty()) rest += ' ';
        rest += l.word(i);
    }
    upper_text(rest);

    a.bestrunwayfound = 0;
    // The operator's heading convention is saved when no manoeuvre runs (also for the taxi, which
    // ends by restoring it), and the manoeuvre flies true headings.
    if (trackingmode == 0) ouse_trueheadings = use_trueheadings;
    use_trueheadings = true;

    // Candidates: runways of this airport (the ident starts with the code and a blank, so "ZZ9"
    // does not take the runways of "KZZ9") whose name holds the further words, in file order.
    const NAVAID_INDEX* chosen = nullptr;
    const std::string prefix = to_bestrunway ? std::string() : code + ' ';
    for (int i = 0; rw && i < rwindexmax; ++i) {
        const NAVAID_INDEX& r = rw[i];
        if (to_bestrunway) {
            if (search.empty() || search != r.ident) continue;
        } else {
            if (std::strncmp(r.ident, prefix.c_str(), prefix.size()) != 0) continue;
            if (!rest.empty() && !std::strstr(r.ident + prefix.size(), rest.c_str())) continue;
        }
        if (!chosen) {
            chosen = &r;
            if (taxi) break;
            continue;
        }
        const double diff = std::fabs(headingdiff(a.metarwinddirection, r.heading));
        const double chosen_diff = std::fabs(headingdiff(a.metarwinddirection, chosen->heading));
        if ((a.metarwindspeed > BESTRUNWAY_MIN_WIND_KT && diff < chosen_diff) ||
            (diff == chosen_diff && r.length > chosen->length))
            chosen = &r;
    }
    if (!chosen) {
        use_trueheadings = ouse_trueheadings;
        reply(0, "Error. No runway found.");
        return false;
    }
    std::snprintf(a.bestrunway, sizeof a.bestrunway, "%s", chosen->ident);
    a.bestrunwayfound = 1;
    a.bestrunwayheading = chosen->heading;
    a.targetbearing = chosen->heading;
    a.bestrunwaylength = chosen->length;
    a.finallat = chosen->lat;
    a.finallon = chosen->lon;
    a.finalelev = to_bestrunway ? 0.0 : elev_ft;
    loccourse = chosen->heading;
    magloccourse = chosen->heading - a.magvar;

    if (taxi) {
        reply(0, "%s", a.bestrunway);
        return true;
    }
    reply(0, "%s selected (%3.0f %3.0f/%3.0f %3.0f)", a.bestrunway, a.bestrunwayheading, a.metarwinddirection,
          a.metarwindspeed, a.bestrunwaylength);
    switch (kind) {
        case Manoeuvre::touchandgo: reply(2, " %s selected, Sir.", a.bestrunway); break;
        case Manoeuvre::autolanding:
            add_keyb_buffer("Runway", 2);
            reply(2, " %s selected, Sir. ", a.bestrunway);
            break;
        default:
            add_keyb_buffer("Runway", 2);
            reply(2, "%s selected, Sir.", a.bestrunway);
            break;
    }
    reply(1, "Switching to true heading display for the approach, Sir.");
    return true;
}

// The first fix of the landings: on the approach's centre line (straight), or of the two points
// diagonally behind fix 2 the one nearer to the aircraft (the second on a tie).
void first_landing_fix(Point p2, double h, double B, const char* variant)
{
    if (std::strcmp(variant, "straight") == 0) {
        add_fix(1, move(p2, 4 * B, h - 180.0));
        return;
    }
    const double legs = std::strcmp(variant, "short") == 0 ? 4.0 : std::strcmp(variant, "ultrashort") == 0 ? 2.0 : 6.0;
    const Point left = move(p2, legs * B, h - 135.0), right = move(p2, legs * B, h - 225.0);
    add_fix(1, distance_from_aircraft(left) < distance_from_aircraft(right) ? left : right);
}

void lay_circuit(Point P, double h, double B, bool straight)
{
    Point p;
    if (straight) {
        add_fix(13, P);
        p = move(P, 4 * B, h);
        add_fix(12, p);
        p = move(p, 2 * B, h - 180.0);
        add_fix(11, p);
    } else {
        p = move(P, 5 * B, h - 90.0);  // abeam the threshold
        add_fix(13, p);
        p = move(p, 4 * B, h);
        add_fix(12, p);
        p = move(p, 5 * B, h + 90.0);  // on the extended centre line, 4B past the threshold
        add_fix(11, p);
    }
    for (int n = 10; n >= 3; --n) {
        p = move(p, B, h - 180.0);
        add_fix(n, p);
    }
    p = move(p, 4 * B, h - 180.0);
    add_fix(2, p);
    add_fix(1, move(p, 5 * B, straight ? h - 180.0 : h - 135.0));
}

void lay_autolanding(Point P, double h, double B, const char* variant)
{
    Point p = move(P, 2 * B, h);
    add_fix(9, p);
    for (int n = 8; n >= 3; --n) {
        p = move(p, B, h - 180.0);
        add_fix(n, p);
    }
    const bool straight = std::strcmp(variant, "straight") == 0;
    const double to2 = straight ? 2 * B : std::strcmp(variant, "ultrashort") == 0 ? B : 4 * B;
    p = move(p, to2, h - 180.0);
    add_fix(2, p);
    first_landing_fix(p, h, B, variant);
}

void lay_finals(Point P, double h, double B, const char* variant)
{
    Point p = move(P, 2 * B, h);
    add_fix(5, p);
    p = move(p, 8 * B, h - 180.0);
    add_fix(4, p);
    p = move(p, B, h - 180.0);
    add_fix(3, p);
    p = move(p, B, h - 180.0);
    add_fix(2, p);
    first_landing_fix(p, h, B, variant);
}

bool is_variant(const char* w)
{
    return std::strcmp(w, "normal") == 0 || std::strcmp(w, "short") == 0 || std::strcmp(w, "ultrashort") == 0 ||
           std::strcmp(w, "straight") == 0;
}

double variant_leg(const char* w)
{
    if (std::strcmp(w, "short") == 0) return baselength_short;
    if (std::strcmp(w, "ultrashort") == 0) return baselength_ultrashort;
    if (std::strcmp(w, "straight") == 0) return baselength_straight;
    if (std::strcmp(w, "normal") == 0) return baselength_normal;
    return 1.0;
}

// A manoeuvre sets its speeds as it goes; an idle speed channel would not fly them, so it is
// engaged here at `kt` (knots). A channel already on keeps its own speed.
void engage_idle_speed_channel(Autopilot& a, double kt)
{
    if (a.apson) return;
    a.targetspeed = kt * KNOTS;
    update_spd_display();
    a.apsmode = 2;
    a.apson = 1;
    a.speederrorsum = 0.0;
    set_button(BTN_SPD, true);
}

// Touch-and-go (3), autolanding (2) or finals (7) at the airport named by word `at`.
bool fly_pattern(const CommandLine& l, int at, const char* variant, int mode)
{
    Autopilot& a = *app;
    if (variant[0] && !is_variant(variant)) {
        reply(0, "Error. Command '%s' not recognized.", variant);
        return false;
    }
    const Manoeuvre kind = mode == TRACK_TOUCHANDGO ? Manoeuvre::touchandgo
                           : mode == TRACK_AUTOLANDING ? Manoeuvre::autolanding
                                                       : Manoeuvre::finals;
    if (!choose_runway(l, at, kind)) return false;

    base_leg = variant_leg(variant);
    const double B = base_leg * NM_TO_KM_MULT;
    const double h = a.bestrunwayheading;
    const Point P{a.finallat * RAD, a.finallon * RAD};
    const bool straight = std::strcmp(variant, "straight") == 0;
    empty_temporary_fixes();
    if (mode == TRACK_TOUCHANDGO)
        lay_circuit(P, h, B, straight);
    else if (mode == TRACK_AUTOLANDING)
        lay_autolanding(P, h, B, variant);
    else
        lay_finals(P, h, B, variant);

    trackingmode = mode;
    trackingtarget = 1;
    trackingtargets = mode == TRACK_TOUCHANDGO ? 13 : 9;
    select_first_fixes();
    a.apaon = 1;
    a.apamode = 2;
    a.headingerror = 0.0;
    set_button(BTN_NAV, true);
    set_button(BTN_HDG, false);
    engage_idle_speed_channel(a, takeoff_speed + CLIMBOUT_SPEED_MARGIN_KT);
    approach_alt = a.finalelev * FEET + base_leg * (straight ? STRAIGHT_HEIGHT_PER_LEG_M : CIRCUIT_HEIGHT_PER_LEG_M);
    a.targetaltitude = approach_alt;
    update_alt_display();
    a.apvmode = 5;
    a.apvon = 1;
    for (int b : {BTN_ALT, BTN_LVL, BTN_VS}) set_button(b, true);
    a.fpwaiting = 1;
    // One-shot flags of the landing: a new manoeuvre starts with none of them given.
    ils_breaks_set = false;
    braketimer = 0.0;
    say1000 = say500 = say100 = say50 = false;
    if (mode == TRACK_TOUCHANDGO) {
        modego = true;
        modetouch = false;
        tg_geardown = false;
        tg_slowed = false;
        touchandgowait = 0.0;
    }
    return true;
}

bool fly_holding(bool left)
{
    Autopilot& a = *app;
    const double c = trackingmode == 0 ? addheadings(a.heading, use_trueheadings ? 0.0 : a.magvar) : a.heading;
    const double s = left ? -90.0 : 90.0;
    const double L = holdingbase_leg * NM_TO_KM_MULT;
    double S = L / 2.0;
    if (S < MIN_HOLDING_SHORT_LEG_KM) {
        reply(0, "Holding: short leg of %.1f km raised to %.1f km.", S, MIN_HOLDING_SHORT_LEG_KM);
        S = MIN_HOLDING_SHORT_LEG_KM;
    }
    if (trackingmode == 0) ouse_trueheadings = use_trueheadings;
    use_trueheadings = true;
    empty_temporary_fixes();
    Point p{a.latitude, a.longitude};
    p = move(p, L, c);
    add_fix(1, p);
    p = move(p, S, c + s);
    add_fix(2, p);
    p = move(p, L, c + 2 * s);
    add_fix(3, p);
    add_fix(4, move(p, S, c + 3 * s));
    trackingmode = TRACK_HOLDING;
    trackingtarget = 1;
    trackingtargets = 4;
    select_first_fixes();
    a.apaon = 1;
    a.apamode = 2;
    a.headingerror = 0.0;
    set_button(BTN_NAV, true);
    set_button(BTN_HDG, false);
    reply(0, "Holding pattern created.");
    return true;
}

// The ILS landing sets its approach speeds as it goes; with the speed channel off they would not
// be flown (a jet left on idle thrust gathered 240 kt down the glide path and landed at it). As
// the other fly commands do, an idle speed channel is engaged, here at the first leg's speed.
void engage_ils_speed(Autopilot& a)
{
    engage_idle_speed_channel(a, approach_entry_speed + CLIMBOUT_SPEED_MARGIN_KT);
}

// fly [word] ilslanding [target words]; `at` is the word "ilslanding".
bool fly_ilslanding(const CommandLine& l, int at, bool& result)
{
    Autopilot& a = *app;
    result = false;
    if (l.count > at + 1) {
        std::string line = "select";
        for (int i = at + 1; i < l.count; ++i) line += std::string(" ") + l.word(i);
        if (!SubmitCommand("%.250s", line.c_str())) {
            reply(0, "'fly ilslanding' returns an error: Target error.");
            return true;
        }
        reply(0, "Target found.");
    }
    const int sel = a.selectedtarget;
    const int type = sel > 0 && sel < a.targetcount && sel < MAX_TARGETS ? a.targets[sel].type : 0;
    if (type == TYPE_ILS) {
        ils_geometry_defaults();
        const TARGET_INDEX& t = a.targets[sel];
        // The entry points are laid from the runway chosen last: this one.
        std::snprintf(a.bestrunway, sizeof a.bestrunway, "%s", t.ident);
        a.bestrunwayfound = 1;
        char code[64];
        std::snprintf(code, sizeof code, "%s", t.ident);
        if (char* blank = std::strchr(code, ' ')) *blank = '\0';
        trackingmode = TRACK_ILS;
        trackingstep = 0;
        a.fpwaiting = 1;
        a.targetaltitude = (getairportelevation(code) + approach_entry_altitude) * FEET;
        update_alt_display();
        a.apvmode = 5;
        engage_ils_speed(a);
        result = true;
        return true;
    }
    if (type == TYPE_AIRPORT) {
        ils_geometry_defaults();
        SubmitCommand("find bestrunway %.200s", a.targets[sel].ident);
        if (!a.bestrunwayfound) {
            reply(0, "'fly ilslanding' returns an error: No runway found !");
            return true;
        }
        reply(0, "ILS runway found.");
        trackingmode = TRACK_ILS;
        trackingstep = 0;
        a.fpwaiting = 1;
        engage_ils_speed(a);
        result = true;
        return true;
    }
    reply(0, "'fly ilslanding' returns an error: No ILS runway or near airport selected !");
    return true;
}

// The reference of the departure: the nearest runway target when the aircraft stands within
// DEPARTURE_RUNWAY_NM of it, else the aircraft itself on its present (true) heading.
void departure_reference(Point& ref, double& heading_true)
{
    Autopilot& a = *app;
    ref = Point{a.latitude, a.longitude};
    heading_true = use_trueheadings ? a.heading : addheadings(a.heading, a.magvar);
    double best_nm = NEAREST_START_NM;
    int best = -1;
    const int n = a.targetcount < MAX_TARGETS ? a.targetcount : MAX_TARGETS;
    for (int i = 1; i < n; ++i) {
        const TARGET_INDEX& t = a.targets[i];
        if (t.type != TYPE_ILS && t.type != TYPE_RUNWAY) continue;
        const double nm = distance_from_aircraft(Point{t.lat, t.lon}) * RADIUS_EARTH * NMILE;
        if (nm < best_nm) {
            best_nm = nm;
            best = i;
        }
    }
    if (best > 0 && best_nm < DEPARTURE_RUNWAY_NM) {
        ref = Point{a.targets[best].lat, a.targets[best].lon};
        heading_true = a.targets[best].rwyheading;
    }
}

bool takeoff(const CommandLine& l, int value_at)
{
    Autopilot& a = *app;
    if (l.count > value_at && !l.is(value_at, "and")) {
        double v = 0.0;
        if (!arg_double(l, value_at, v)) return true;  // an unreadable altitude: the line is ignored
        takeoff_alt = v;
    } else {
        const double height_m = a.helicopter ? HELI_TAKEOFF_HEIGHT_M : AIRCRAFT_TAKEOFF_HEIGHT_M;
        takeoff_alt = (a.fpfeet || show_ft) ? (a.groundaltitude + height_m) / FEET : a.groundaltitude + height_m;
    }
    Point ref{};
    double h = 0.0;
    departure_reference(ref, h);
    if (trackingmode == 0) ouse_trueheadings = use_trueheadings;
    use_trueheadings = true;
    reply(1, "Switching to true heading display for departure, Sir.");
    empty_temporary_fixes();
    // Fixes 2, 3, 5 and 7 km ahead: laid from the farthest back towards the reference.
    Point p = move(ref, 7.0, h);
    add_fix(4, p);
    p = move(p, 2.0, h - 180.0);
    add_fix(3, p);
    p = move(p, 2.0, h - 180.0);
    add_fix(2, p);
    add_fix(1, move(p, 1.0, h - 180.0));
    if (a.fpactive) a.fpwaiting = 1;
    trackingstep = 0;
    trackingmode = TRACK_TAKEOFF;
    trackingtarget = 1;
    trackingtargets = 4;
    select_first_fixes();
    return true;
}

}  // namespace

// When the approach settings leave both entry points on the threshold (0, the defaults), the
// normal ILS approach is taken instead.
void ils_geometry_defaults()
{
    if (ils_entry_distance > 0.0 && approach_entry_distance > 0.0) return;
    ils_entry_distance = NORMAL_ILS_ENTRY_DISTANCE_NM;
    approach_entry_altitude = NORMAL_APPROACH_ENTRY_ALTITUDE_FT;
    approach_entry_distance = NORMAL_APPROACH_ENTRY_DISTANCE_NM;
    approach_entry_offset_deg = NORMAL_APPROACH_ENTRY_OFFSET_DEG;
    reply(0, "Approach entry settings were 0: using the normal ILS approach (entry %.0f nm, approach entry %.0f nm "
             "%.0f deg off, %.0f ft).",
          ils_entry_distance, approach_entry_distance, approach_entry_offset_deg, approach_entry_altitude);
}

bool handle_taxi(const CommandLine& l, bool& result)
{
    if (!l.is(0, "taxi") || !l.is(1, "holdingpoint", "hp")) return false;
    Autopilot& a = *app;
    if (!choose_runway(l, 2, Manoeuvre::taxi)) {
        result = false;
        return true;
    }
    const double h = a.bestrunwayheading;
    const Point P{a.finallat * RAD, a.finallon * RAD};
    empty_temporary_fixes();
    Point p = move(P, 0.3, h + 90.0);  // 300 m abeam the threshold
    add_fix(5, p);
    p = move(p, 0.3, h - 90.0);  // back at the threshold
    add_fix(4, p);
    p = move(p, 0.1, h);
    add_fix(3, p);
    p = move(p, 0.05, h);
    add_fix(2, p);
    add_fix(1, move(p, 0.05, h));  // 200 m down the runway
    inittargets();
    track_mustupdate = true;
    loccourse = use_trueheadings ? h : addheadings(h, -a.magvar);
    trackingmode = TRACK_TAXI;
    trackingstep = 0;
    a.fpwaiting = 1;
    reply(0, "Taxi procedure started.");
    return true;
}

bool handle_fly(const CommandLine& l, bool& result)
{
    if (!l.is(0, "fly") || l.count < 2) return false;
    // The manoeuvre word is the second word, or the third after a variant word.
    int at = 1;
    const char* variant = "";
    auto manoeuvre_word = [&](int i) {
        return l.is(i, "touchandgo", "tg") || l.is(i, "autolanding", "al") || l.is(i, "finals") ||
               l.is(i, "ilslanding") || l.is(i, "holding", "hl");
    };
    if (!manoeuvre_word(1)) {
        if (!manoeuvre_word(2)) {
            for (int i = 3; i < l.count; ++i)
                if (l.is(i, "ilslanding")) {
                    reply(0, "'fly ilslanding' returns an unspecific error.");
                    result = false;
                    return true;
                }
            return false;
        }
        at = 2;
        variant = l.word(1);
    }
    if (l.is(at, "ilslanding")) return fly_ilslanding(l, at, result);
    if (l.is(at, "holding", "hl")) {
        if (variant[0] && std::strcmp(variant, "left") != 0 && std::strcmp(variant, "right") != 0) {
            reply(0, "Error. Command '%s' not recognized.", variant);
            result = false;
            return true;
        }
        result = fly_holding(std::strcmp(variant, "left") == 0);
        return true;
    }
    const int mode = l.is(at, "touchandgo", "tg") ? TRACK_TOUCHANDGO
                     : l.is(at, "autolanding", "al") ? TRACK_AUTOLANDING
                                                     : TRACK_FINALS;
    result = fly_pattern(l, at + 1, variant, mode);
    return true;
}

bool handle_takeoff(const CommandLine& l, bool&)
{
    if (l.is(0, "takeoff", "t/o")) return takeoff(l, 1);
    if (l.is(0, "run") && l.is(1, "takeoff", "t/o")) return takeoff(l, 2);
    return false;
}
