// Target selection and waypoint legs: what the attitude channel steers to next.
#include "commands/navigation_commands.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "commands/arguments.h"
#include "commands/manoeuvre_commands.h"
#include "commands/mode_commands.h"
#include "commands/navigation_names.h"
#include "core/console.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/track.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"

// Home airport ident, written only by "set home airport"; farselect ih reads it only while
// homedefined is true.
char ICAO_home[64] = "";
// Cleared at the start of each "set home airport" and set again only when a nearest airport was
// found, so a failed search leaves no home.
bool homedefined = false;
// While true, waypoint_set_points returns at once and gps_waypoint gives no altitude or speed
// set-points: only the attitude channel's wait for the point is engaged.
bool fp_userinput = false;

namespace {

// Target entry type codes; entries of type 0 are passed over by the name search.
constexpr int TYPE_FIX = 4, TYPE_VOR = 5, TYPE_NDB = 9, TYPE_POINT = 12, TYPE_AIRPORT = 13, TYPE_ILS = 14;
// Range (km) given to the scratch entry 0, so that targetinrange-style checks on it pass at any
// usual distance.
constexpr double SCRATCH_RANGE_KM = 10000.0;
constexpr double GPS_SELECT_RANGE_KM = 100000.0;
constexpr double WAYPOINT_DESCENT_MS = -7.6197;  // 1500 ft/min down
constexpr double GPS_CLIMB_MS = 7.6197;          // 1500 ft/min up
// So nearest_airport returns -1 when no airport lies within 999 nm.
constexpr double NEAREST_START_NM = 999.0;       // airports farther than this are never "nearest"

// Truncates to N-1 characters and always terminates; a null text gives an empty string.
template <std::size_t N>
void copy_text(char (&dest)[N], const char* text)
{
    std::snprintf(dest, N, "%s", text ? text : "");
}

// Callers return true after it, so a malformed line still counts as handled.
void bad_line(const CommandLine& l) { reply(0, "Bad number or position in '%s'.", l.copy); }


// Codes 1, 2 and 15 have no named constant here; any code not listed reads as "target".
const char* type_text(int type)
{
    switch (type) {
    case 1: return "aircraft";
    case 2: return "helicopter";
    case TYPE_FIX: return "fix";
    case TYPE_VOR: return "VOR";
    case TYPE_NDB: return "NDB";
    case TYPE_POINT: return "intersection";
    case TYPE_AIRPORT: return "airport";
    case TYPE_ILS: return "runway with ILS";
    case 15: return "runway";
    default: return "target";
    }
}

// Great-circle distance scaled by RADIUS_EARTH; the vectors take longitude first, and entry
// coordinates are in radians as stored in the index.
double distance_to_m(const TARGET_INDEX& e)
{
    const VECTOR3 own{app->longitude, app->latitude, app->altitudeft};
    return CalcSphericalDistance(own, VECTOR3{e.lon, e.lat, 0.0}) * RADIUS_EARTH;
}

// The bearing (deg, magnetic unless true headings are in use) from the aircraft to an entry.
double bearing_to(const TARGET_INDEX& e)
{
    // Only the bearing of the result is used; the distance fields are ignored.
    TARGET_DIST d{};
    calc_distance(app->latitude, app->longitude, e.lat, e.lon, d);
    return d.bearing;
}

// The entries called `name` (exactly, or ignoring letter case): how many there are, how many of
// them are in range, and the nearest in range (-1 if none).
struct NameSearch {
    // Every entry whose ident equals the name, in range or not.
    int matches = 0;
    // Index of the nearest match in range; -1 with matches > 0 means the name exists but is out of
    // range, which callers use to pick their message.
    int nearest = -1;
};

NameSearch search_index(const char* name, bool ignore_case)
{
    NameSearch s;
    // An empty name finds nothing: matches 0, nearest -1.
    if (!name[0]) return s;
    const Autopilot& a = *app;
    const int n = a.targetcount < MAX_TARGETS ? a.targetcount : MAX_TARGETS;
    // Read only once nearest is set, so its 0 start never wins a comparison.
    double best_m = 0.0;
    // Folds a-z to A-Z only when ignore_case; used for the cheap first-character test before the
    // full comparison.
    auto fold = [ignore_case](char c) {
        return ignore_case && c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    };
    const char first = fold(name[0]);
    for (int i = 0; i < n; ++i) {
        const TARGET_INDEX& e = a.targets[i];
        if (fold(e.ident[0]) != first || e.type == 0) continue;  // most entries differ at once
        if ((ignore_case ? strcasecmp(e.ident, name) : std::strcmp(e.ident, name)) != 0) continue;
        ++s.matches;
        // Out-of-range matches are counted but never chosen.
        if (!targetinrange(i)) continue;
        const double d = distance_to_m(e);
        // Strict < keeps the earlier index on equal distances.
        if (s.nearest < 0 || d < best_m) {
            s.nearest = i;
            best_m = d;
        }
    }
    return s;
}

// Of several entries with one name the nearest in range is taken; the operator is told which.
void tell_shared(const NameSearch& s)
{
    // Silent for a unique name or when no match is in range.
    if (s.matches < 2 || s.nearest < 0) return;
    const TARGET_INDEX& e = app->targets[s.nearest];
    char text[256];
    // The metre distance is converted to nm with NMILE for the message.
    std::snprintf(text, sizeof text, "%i targets are called %s; taking the %s at %.1f nm.", s.matches,
                  e.ident, type_text(e.type), distance_to_m(e) * NMILE);
    add_keyb_buffer(text, 0);
}

// Makes entry i the selected and current target, its ident the one a rebuild finds it by.
void select_entry(int i, bool clear_queue)
{
    Autopilot& a = *app;
    // The same index becomes both selected and current target; its ident is kept in oldtargetstr.
    a.selectedtarget = a.currenttarget = i;
    copy_text(oldtargetstr, a.targets[i].ident);
    // True for the select commands, which drop the queued next targets; waypoint legs keep the
    // queue.
    if (clear_queue) {
        a.nexttarget = a.nexttarget2 = a.nexttarget3 = 0;
        oldtargetstr3[0] = oldtargetstr4[0] = oldtargetstr5[0] = '\0';
    }
    track_mustupdate = true;
    tgtlocklost = false;  // else the traffic refresh would drop the new selection
}

// Entry 0, the scratch target, written whole (nothing of the previous point survives).
TARGET_INDEX& write_scratch(const char* ident, int type, double lat_deg, double lon_deg, double range_km)
{
    // Entry 0 is reset to a default TARGET_INDEX first; degrees in, radians stored (e.g. 50 deg is
    // kept as 50*RAD).
    TARGET_INDEX& e = app->targets[0];
    e = TARGET_INDEX{};
    copy_text(e.ident, ident);
    copy_text(e.name, ident);
    e.type = type;
    e.lat = lat_deg * RAD;
    e.lon = lon_deg * RAD;
    e.range = range_km;
    return e;
}

// Elevation (ft) of the last airport called `code`.
bool last_airport_elevation(const char* code, double& elev)
{
    bool found = false;
    // The loop runs to the end, so with several airports of one code the last wins; without a
    // match or without the icao array elev is left untouched.
    for (int i = 0; icao && i < airportindexmax; ++i)
        if (std::strcmp(icao[i].ident, code) == 0) {
            elev = icao[i].elev;
            found = true;
        }
    return found;
}

// The radios for a new target; an airport's elevation becomes the glide path's. For an ILS runway
// `approach` also takes that elevation from the runway's airport, sets the magnetic course and
// resets the approach; a waypoint leg only tunes the localiser on the runway's own heading and
// keeps the leg's altitude.
void tune_for(const TARGET_INDEX& e, bool approach)
{
    Autopilot& a = *app;
    switch (e.type) {
    case TYPE_VOR:
        a.set_nav1freq(e.freq);
        a.set_vorobs(bearing_to(e));
        break;
    case TYPE_NDB: a.set_adffreq(e.freq); break;
    case TYPE_AIRPORT: a.ilselevation = e.alt; break;
    case TYPE_ILS: {
        // A waypoint leg keeps this runway heading as the course; only the approach converts it.
        double course = e.rwyheading;
        if (approach) {
            char code[64];
            copy_text(code, e.ident);
            // An ILS ident starts with its airport code and a blank (the form runway_of checks),
            // so cutting at the first blank leaves the code, e.g. "ABCD 27L" gives "ABCD".
            if (char* blank = std::strchr(code, ' ')) *blank = '\0';
            double elev = 0.0;
            if (last_airport_elevation(code, elev)) a.ilselevation = elev;
            // With magnetic headings the course is the runway heading less the variation, e.g. 270
            // with magvar 3 gives 267.
            if (!use_trueheadings) course = addheadings(e.rwyheading, -a.magvar);
        }
        a.set_nav1freq(e.freq);
        a.set_vorobs(course);
        // The approach state is reset only when selected as an approach, not for a waypoint leg.
        if (approach) init_ils();
        // Records the runway so "select bestrunway" and the entry-point commands can find it again
        // without a name.
        a.bestrunwayfound = 1;
        copy_text(a.bestrunway, e.ident);
        break;
    }
    default: break;
    }
}

// The nearest airport of the index (nm, from 999 down), or -1.
int nearest_airport()
{
    const Autopilot& a = *app;
    int best = -1;
    double best_nm = NEAREST_START_NM;
    // The airports of a build lie together, from icao_index_begin up to the traffic; only they are
    // read (the whole index is some 28 MB to walk for its types).
    // A flat-earth estimate (no more than a few per cent off within the box) passes over the
    // airports that cannot be nearer; the great-circle distance decides between the others.
    constexpr double ESTIMATE_MARGIN = 1.05;
    const double own_lat = a.latitude, own_lon = a.longitude;  // rad
    // The bound is the smallest of the entry count, the array size and the start of the traffic
    // entries.
    const int n = std::min({a.targetcount, MAX_TARGETS, tv_index_begin});
    // Index 0 is the scratch target and is never considered.
    for (int i = std::max(1, icao_index_begin); i < n; ++i) {
        const TARGET_INDEX& e = a.targets[i];
        if (e.type != TYPE_AIRPORT) continue;
        // Longitude difference wrapped so airports across the antimeridian estimate correctly.
        const double dlon = wrap_lon_diff_deg(e.lon * DEG, own_lon * DEG) * RAD;
        // East distance shrunk by the cosine of the mean latitude, the flat-earth approximation.
        const double east = dlon * std::cos(0.5 * (e.lat + own_lat)), north = e.lat - own_lat;
        const double estimate_nm = std::sqrt(east * east + north * north) * RADIUS_EARTH * NMILE;
        // E.g. with 40 nm the best so far, airports estimated beyond 42 nm are skipped without the
        // great-circle calculation.
        if (estimate_nm > best_nm * ESTIMATE_MARGIN) continue;
        const double nm = distance_to_m(e) * NMILE;
        // Strict <, so ties keep the earlier airport; starting at 999 nm excludes anything
        // farther.
        if (nm < best_nm) {
            best_nm = nm;
            best = i;
        }
    }
    return best;
}

bool is_temporary_fix_name(const char* name)
{
    // Exactly two characters, "_1" to "_7".
    return name[0] == '_' && name[1] >= '1' && name[1] <= '7' && name[2] == '\0';
}

bool select_by_name(const CommandLine& l)
{
    Autopilot& a = *app;
    char name[256];
    // "bestrunway" stands for the stored runway only while one has been found; otherwise it is
    // looked up as an ordinary name.
    if (l.is(1, "bestrunway") && a.bestrunwayfound) {
        copy_text(name, a.bestrunway);
    } else if (!name_words(l, 1, name, sizeof name)) {
        // Quotes the line from its second word on, found in the unmodified copy at the offset that
        // word has in the word buffer.
        reply(0, "Target '%s' not found.", l.copy + (l.tok[1] - l.words));
        return false;
    }
    // Case-insensitive here, unlike the case-sensitive search of waypoint legs.
    const NameSearch s = search_index(name, true);
    if (s.matches == 0) {
        reply(0, "Target '%s' not found.", name);
        return false;
    }
    if (s.nearest < 0) {
        reply(0, "ERROR: Not in range ....");
        return false;
    }
    tell_shared(s);
    // Tuned as an approach, then selected with the next-target queue cleared.
    tune_for(a.targets[s.nearest], true);
    select_entry(s.nearest, true);
    // Temporary fixes get reply level 0 instead of 1.
    reply(is_temporary_fix_name(name) ? 0 : 1, "Target %s selected.", name);
    return true;
}

// The nearer of two points seen from the aircraft; on a tie the second.
void nearer_point(double lat1, double lon1, double lat2, double lon2, double& lat, double& lon)
{
    // Both points and the aircraft taken at zero altitude for the comparison.
    const VECTOR3 own{app->longitude, app->latitude, 0.0};
    const double d1 = CalcSphericalDistance(own, VECTOR3{lon1, lat1, 0.0});
    const double d2 = CalcSphericalDistance(own, VECTOR3{lon2, lat2, 0.0});
    if (d1 < d2) {
        lat = lat1;
        lon = lon1;
    } else {
        lat = lat2;
        lon = lon2;
    }
}

// Radians in, degrees out, wrapped as a difference from longitude 0.
double normalised_lon_deg(double lon_rad) { return wrap_lon_diff_deg(lon_rad * DEG, 0.0); }

// The point `nm` nautical miles from the runway on the true bearing `bearing_deg` (rad out).
void point_from(const NAVAID_INDEX& r, double nm, double bearing_deg, double& lat, double& lon)
{
    // Runway navaid coordinates are degrees, converted to radians; the distance goes in km and the
    // bearing in radians, and lat/lon come out in radians.
    const VECTOR3 from{r.lon * RAD, r.lat * RAD, 0.0};
    CalcSphericalGPSPosition(from, lat, lon, nm * NM_TO_KM_MULT, bearing_deg * RAD);
}

// Altitude and speed of a waypoint leg; `fixed_climb` for a leg to a position.
void waypoint_set_points(double alt, double speed, bool fixed_climb)
{
    // Flight plan set-points given by the user take precedence: nothing is changed.
    if (fp_userinput) return;
    Autopilot& a = *app;
    // In profile mode the altitude is the height above ground of reading 4, not a target altitude.
    if (show_profile) {
        a.apvon = 1;
        a.apvmode = 8;
        dlg_readings[4].value = alt;
    } else if (!a.onground) {
        a.apvon = 1;
        a.targetaltitude = altitude_to_m(alt, altitude_rule_b_feet());
        update_alt_display();
        // Helicopters use vertical mode 5 and get no climb rate.
        if (a.helicopter) {
            a.apvmode = 5;
        } else {
            // Climbs use 1500 ft/min for a position leg, otherwise the configured waypoint climb
            // converted by FEETMIN; any descent is 1500 ft/min.
            if (a.altitude < a.targetaltitude)
                a.targetclimb = fixed_climb ? GPS_CLIMB_MS : a.waypointclimb / FEETMIN;
            else
                a.targetclimb = WAYPOINT_DESCENT_MS;
            update_vs_display();
            a.apvmode = 2;
            // Cleared so the level-off at the new altitude is detected anew.
            reachedaltitudeflag = false;
            set_button(BTN_LVL, true);
        }
    }
    a.apson = 1;
    a.apsmode = 2;
    // Waypoint legs use speed rule b with MACH_FACTOR; gps_waypoint uses rule a with the sea-level
    // factor.
    a.targetspeed = speed_to_ms(speed, speed_rule_b(), MACH_FACTOR);
    update_spd_display();
}

// The flight plan waits for the waypoint; the attitude channel steers to it.
void wait_for_waypoint()
{
    Autopilot& a = *app;
    a.apaon = 1;
    a.apamode = 2;
    a.fpwaitkind = FPWAIT_WAYPOINT;
    a.fpwaiting = 1;
    // The wait's start time, taken from the simulator clock.
    a.fpwaitstart = simtime;
    set_button(BTN_HDG, false);
    set_button(BTN_NAV, true);
}

bool waypoint(const CommandLine& l)
{
    Autopilot& a = *app;
    double alt = 0.0, speed = 0.0, lat = 0.0, lon = 0.0;
    // Six words is the position form: wp alt speed name lat lon; shorter lines name an indexed
    // target only.
    const bool position = l.count == 6;
    if (!arg_double(l, 1, alt) || !arg_double(l, 2, speed) ||
        (position && (!arg_latitude(l, 4, lat) || !arg_longitude(l, 5, lon)))) {
        bad_line(l);
        return true;
    }
    const char* name = l.word(3);
    const NameSearch before = search_index(name, false);
    // Returning before tracking_off leaves the current tracking and selection untouched.
    if (before.nearest < 0 && !position) {  // nothing to fly to: the present flight goes on
        if (before.matches > 0)
            reply(1, "Next flightplan target %s not in range.", name);
        else
            reply(1, "Target not found.");
        return true;
    }
    tracking_off();
    const NameSearch s = search_index(name, false);  // the rebuild may have moved it
    if (s.nearest >= 0) {
        tell_shared(s);
        const TARGET_INDEX& e = a.targets[s.nearest];
        // The next-target queue is kept for the flight plan.
        select_entry(s.nearest, false);
        waypoint_set_points(alt, speed, false);
        wait_for_waypoint();
        tune_for(e, false);
        reply(1, "Next flightplan target %s selected.", name);
        return true;
    }
    // The position is used only when the name has no entry in range; the scratch entry then
    // carries the name.
    if (position) {
        write_scratch(name, TYPE_POINT, lat, lon, SCRATCH_RANGE_KM);
        select_entry(0, false);
        waypoint_set_points(alt, speed, true);
        wait_for_waypoint();
        reply(1, " GPS %s selected.", name);
        return true;
    }
    if (s.matches > 0)
        reply(1, "Next flightplan target %s not in range.", name);
    else
        reply(1, "Target not found.");
    return true;
}

bool gps_waypoint(const CommandLine& l)
{
    Autopilot& a = *app;
    // "ca" in place of the altitude or "cs" in place of the speed keeps that channel as it is,
    // e.g. "gpswp ca 250 lat lon" sets only the speed.
    const bool keep_alt = l.is(1, "ca"), keep_speed = l.is(2, "cs");
    double alt = 0.0, speed = 0.0, lat = 0.0, lon = 0.0;
    if ((!keep_alt && !arg_double(l, 1, alt)) || (!keep_speed && !arg_double(l, 2, speed)) ||
        !arg_latitude(l, 3, lat) || !arg_longitude(l, 4, lon)) {
        bad_line(l);
        return true;
    }
    tracking_off();
    char ident[64];
    // The scratch ident is the coordinates to five decimals.
    std::snprintf(ident, sizeof ident, "%.5f %.5f", lat, lon);
    write_scratch(ident, TYPE_POINT, lat, lon, SCRATCH_RANGE_KM);
    select_entry(0, false);
    if (!fp_userinput) {
        if (!keep_alt) {
            if (show_profile) {
                a.apvon = 1;
                a.apvmode = 8;
                dlg_readings[4].value = alt;
            } else if (!a.onground) {
                a.apvon = 1;
                // Vertical mode 5 with altitude rule a; no climb rate is set here.
                a.apvmode = 5;
                a.targetaltitude = altitude_to_m(alt, altitude_rule_a_feet());
                update_alt_display();
            }
        }
        if (!keep_speed) {
            a.apson = 1;
            a.apsmode = 2;
            a.targetspeed = speed_to_ms(speed, speed_rule_a(), MACH_FACTOR_SEA_LEVEL);
            update_spd_display();
        }
    }
    wait_for_waypoint();
    return true;
}

bool gps_select(const CommandLine& l)
{
    double lat = 0.0, lon = 0.0, elevation = 0.0;
    // Longitude comes before latitude in this form: gpsselect name lon lat [elevation].
    const bool has_elevation = l.count >= 5;
    if (!arg_longitude(l, 2, lon) || !arg_latitude(l, 3, lat) || (has_elevation && !arg_double(l, 4, elevation))) {
        bad_line(l);
        return true;
    }
    tracking_off();
    TARGET_INDEX& e = write_scratch(l.word(1), TYPE_FIX, lat, lon, GPS_SELECT_RANGE_KM);
    if (has_elevation) e.alt = elevation / FEET;  // metres given, feet kept
    select_entry(0, false);
    reply(1, "Target %s selected.", l.word(1));
    return true;
}

bool far_select(const CommandLine& l)
{
    char name[256] = "";
    bool ok = true;
    if (l.is(1, "ih"))
        upper_copy(name, sizeof name, homedefined ? ICAO_home : "");
    else
        ok = name_words(l, 1, name, sizeof name);
    bool found = false;
    double lat = 0.0, lon = 0.0;
    if (ok && name[0]) {
        // Only the latitude lookup reports whether the airport exists.
        lat = getAptLatFromTargetindex(name, &found);
        lon = getAptLonFromTargetindex(name);
    }
    if (!found) {
        reply(0, "Airport not found.");
        return true;
    }
    tracking_off();
    write_scratch(name, TYPE_POINT, lat, lon, SCRATCH_RANGE_KM);
    select_entry(0, false);
    reply(2, "Distant target %s selected.", name);
    // The reply's message also goes to the keyboard buffer.
    add_keyb_buffer(app->message, 0);
    return true;
}

// A user fix: kept in the fix array like those read at start-up, so every rebuild keeps it.
bool fix_define(const CommandLine& l)
{
    double lat = 0.0, lon = 0.0, alt = 0.0;
    if (!arg_latitude(l, 2, lat) || !arg_longitude(l, 3, lon) || !arg_double(l, 4, alt)) {
        bad_line(l);
        return true;
    }
    tracking_off();
    // Without a fix array, nothing is added after tracking has been switched off.
    if (!fix) return true;
    NAVAID_INDEX probe{};
    copy_text(probe.ident, l.word(1));
    // A fix with the same ident and latitude is taken as already defined and the line is accepted
    // silently.
    for (int i = 0; i < fixindexmax; ++i)
        if (std::strcmp(fix[i].ident, probe.ident) == 0 && fix[i].lat == lat) return true;
    if (fixindexmax >= MAX_FIXES) {
        reply(0, "Fix %s not added: the fix list is full.", probe.ident);
        return true;
    }
    NAVAID_INDEX& f = fix[fixindexmax++];
    f = probe;
    f.lat = lat;
    f.lon = lon;
    f.alt = alt;
    f.temporary = false;
    // Rebuilds the target index so the new fix can be selected at once.
    inittargets();
    return true;
}

}  // namespace

void upper_copy(char* out, std::size_t size, const char* text)
{
    // Nothing, not even a terminator, is written into an empty buffer.
    if (size == 0) return;
    std::size_t i = 0;
    // Reads each character before writing at the same index, so out and text may be one buffer, as
    // name_words uses it; only ASCII a-z change.
    for (; text && text[i] && i + 1 < size; ++i) {
        const char c = text[i];
        out[i] = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    }
    out[i] = '\0';
}

bool name_words(const CommandLine& l, int first, char* out, std::size_t size)
{
    // Lines with fewer than one or more than four name words are refused with an empty result.
    if (size) out[0] = '\0';
    const int n = l.count - first;
    if (n < 1 || n > 4 || size == 0) return false;
    std::size_t used = 0;
    for (int i = first; i < l.count; ++i) {
        const int w = std::snprintf(out + used, size - used, i == first ? "%s" : " %s", l.word(i));
        // A word that does not fit is cut by snprintf and no further words are added.
        if (w < 0 || static_cast<std::size_t>(w) >= size - used) break;
        used += static_cast<std::size_t>(w);
    }
    upper_copy(out, size, out);
    return true;
}

bool runway_of(const char* runway_ident, const char* code)
{
    const std::size_t n = std::strlen(code);
    // The ident must start with the code followed by a blank: "ABCD 27" matches "ABCD", "ABCDE 27"
    // does not, and an empty code never matches.
    return n > 0 && std::strncmp(runway_ident, code, n) == 0 && runway_ident[n] == ' ';
}

bool handle_set_airports(const CommandLine& l, bool&)
{
    const bool origin = l.is(1, "origin") || l.is(1, "dep", "departure");
    // Claims set origin|dep|departure and set dest|destination; the code is upper-cased and must
    // equal an airport ident exactly.
    if (!l.is(0, "set") || (!origin && !l.is(1, "dest", "destination"))) return false;
    char code[64];
    upper_copy(code, sizeof code, l.word(2));
    for (int i = 0; icao && code[0] && i < airportindexmax; ++i) {
        const AIRPORT_INDEX& p = icao[i];
        if (std::strcmp(p.ident, code) != 0) continue;
        TARGET_INDEX& t = origin ? dep : dest;
        // The record is rewritten whole from the first matching airport, degrees converted to
        // radians.
        t = TARGET_INDEX{};
        copy_text(t.ident, p.ident);
        copy_text(t.name, p.name);
        t.lat = p.lat * RAD;
        t.lon = p.lon * RAD;
        reply(0, origin ? "DEP is %s" : "DST is %s", code);
        return true;
    }
    reply(0, origin ? "Dep. not found." : "DEST not found.");
    return true;
}

bool handle_select_entry_points(const CommandLine& l, bool&)
{
    if (!l.is(0, "select", "sel")) return false;
    const bool approach = l.is(1, "approachentry", "ae");
    if (!approach && !l.is(1, "ilsentry", "ie")) return false;
    Autopilot& a = *app;
    char runway[256] = "";
    // Without a runway name the stored best runway is used; if none is stored the name stays empty
    // and "Runway not found" follows.
    if (l.count == 2) {
        if (a.bestrunwayfound) copy_text(runway, a.bestrunway);
    } else {
        name_words(l, 2, runway, sizeof runway);
    }
    const NAVAID_INDEX* r = nullptr;
    for (int i = 0; rw && runway[0] && i < rwindexmax; ++i)
        if (std::strcmp(rw[i].ident, runway) == 0) r = &rw[i];
    if (!r) {
        reply(1, "Runway not found.");
        return true;
    }
    // An entry point left on the threshold would send the approach across the runway.
    if ((approach ? approach_entry_distance : ils_entry_distance) <= 0.0) ils_geometry_defaults();
    double lat = 0.0, lon = 0.0;
    if (approach) {
        double lat1, lon1, lat2, lon2;
        // Two candidates on the reciprocal bearing plus and minus the offset, e.g. heading 270 and
        // offset 20 give bearings 110 and 70; the nearer to the aircraft is taken.
        point_from(*r, approach_entry_distance, addheadings(r->heading, approach_entry_offset_deg + 180.0), lat1, lon1);
        point_from(*r, approach_entry_distance, addheadings(r->heading, 180.0 - approach_entry_offset_deg), lat2, lon2);
        nearer_point(lat1, lon1, lat2, lon2, lat, lon);
    } else {
        // The ILS entry lies on the extended centreline, on the reciprocal bearing.
        point_from(*r, ils_entry_distance, addheadings(r->heading, 180.0), lat, lon);
    }
    char ident[64];
    std::snprintf(ident, sizeof ident, approach ? "Approach entry %s" : "ILS entry %s", runway);
    // The radian result goes back to degrees because write_scratch takes degrees.
    write_scratch(ident, TYPE_POINT, lat * DEG, normalised_lon_deg(lon), SCRATCH_RANGE_KM);
    select_entry(0, false);
    reply(1, "%s selected, Sir.", ident);
    return true;
}

bool handle_set_home(const CommandLine& l, bool&)
{
    if (!l.is(0, "set") || !l.is(1, "home") || !l.is(2, "airport")) return false;
    tracking_off();
    homedefined = false;
    const int i = nearest_airport();
    if (i < 0) {
        reply(1, "Target not found.");
        return true;
    }
    copy_text(ICAO_home, app->targets[i].ident);
    homedefined = true;
    reply(1, "%s is now home base, Sir.", ICAO_home);
    return true;
}

bool handle_select(const CommandLine& l, bool& result)
{
    if (!l.is(0, "select", "sel")) return false;
    // Nearest-airport selection also clears the next-target queue.
    if (l.is(1, "nearest") && l.is(2, "airport")) {
        tracking_off();
        const int i = nearest_airport();
        if (i < 0) {
            reply(0, "Target not found.");
            return true;
        }
        select_entry(i, true);
        reply(2, " %s selected, Sir.", app->targets[i].name);
        add_keyb_buffer(app->message, 0);
        return true;
    }
    // A bare "select" is left for other handlers to claim.
    if (l.count < 2) return false;
    // The outcome reports whether a target was selected.
    result = select_by_name(l);
    return true;
}

bool handle_waypoint_commands(const CommandLine& l, bool&)
{
    // Each form is claimed only from its minimum word count; once called, the sub-handler always
    // returns true, even on bad input.
    if (l.is(0, "waypoint", "wp") && l.count >= 4) return waypoint(l);
    if (l.is(0, "gpswaypoint", "gpswp") && l.count >= 4) return gps_waypoint(l);
    if (l.is(0, "gpsselect", "gpssel") && l.count >= 4) return gps_select(l);
    if (l.is(0, "farselect") && l.count >= 2) return far_select(l);
    if (l.is(0, "fixdef") && l.count >= 5) return fix_define(l);
    if (l.is(0, "formation") && l.count >= 4) return true;  // accepted; flying in formation is not offered
    return false;
}
