#include "navdata/targets.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include "commands/mode_commands.h"
#include "core/flight_record.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/cycle.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/navaids.h"
#include "simlink/connection.h"

#include "flightcontrol/autopilot.h"
#include "simlink/traffic.h"

int tv_index_begin = 1;
int icao_index_begin = 1;
char oldtargetstr[256];
char oldtargetstr3[256];
char oldtargetstr4[256];
char oldtargetstr5[256];
double range_multiplier = 1.0;
bool ils_throttle_zero_set = false, ils_app_speed_set = false, ils_flare_set = false,
     ils_finals_set = false, ils_breaks_set = false;

namespace {
// Reception ranges (km) per kind.
constexpr double WP_RANGE_KM = 600.0;
constexpr double FIX_RANGE_KM = 300.0;
constexpr double VOR_RANGE_KM = 600.0;
constexpr double NDB_RANGE_KM = 600.0;
constexpr double RW_RANGE_KM = 100.0;
constexpr double ICAO_RANGE_KM = 500.0;
constexpr double TRAFFIC_RANGE_KM = 300.0;
constexpr double RUNWAY_GLIDESLOPE_DEG = 3.0;

// Copies a text and pads the field with NULs.
template <std::size_t N>
void copy_text(char (&dest)[N], const char* text)
{
    std::size_t i = 0;
    for (; i + 1 < N && text[i]; ++i) dest[i] = text[i];
    std::memset(dest + i, 0, N - i);
}

// Copies a text and ends it; the rest of the field is left as it was (a build rewrites some 60,000
// entries, and clearing every 256-byte name would be a third of its time).
template <std::size_t N>
void copy_text_ended(char (&dest)[N], const char* text)
{
    std::size_t i = 0;
    for (; i + 1 < N && text[i]; ++i) dest[i] = text[i];
    dest[i] = '\0';
}

// Fills an index entry; every field not given is 0 except the map's, which keep what the last map
// frame drew until the next one (a click may be handled right after a rebuild).
void fill_entry(TARGET_INDEX& e, int type, const char* ident, const char* name, double freq,
                double lat_deg, double lon_deg, double alt_ft, double range_km)
{
    e.objectid = 0;
    copy_text(e.ident, ident);
    copy_text_ended(e.name, name);
    e.type = type;
    e.freq = freq;
    e.lat = lat_deg * RAD;
    e.lon = lon_deg * RAD;
    e.alt = alt_ft;
    e.speed = 0.0;
    e.heading = 0.0;
    e.vecalt = 0.0;
    e.rwyheading = 0.0;
    e.glideslope = 0.0;
    e.range = range_km;
}

// The box of navigation entries around the aircraft (deg), open on every side; longitudes compare
// wrapped so that a box straddling 180 deg holds both sides, and a box reaching a pole holds all.
struct Box {
    double lat, lon;
    bool all_lon;
    bool holds(double lat_deg, double lon_deg) const
    {
        if (!(lat_deg > lat - TARGET_BOX_DEG && lat_deg < lat + TARGET_BOX_DEG)) return false;
        return all_lon || std::fabs(wrap_lon_diff_deg(lon_deg, lon)) < TARGET_BOX_DEG;
    }
};

Box aircraft_box()
{
    const double lat = app->latitude * DEG;
    return Box{lat, app->longitude * DEG, target_box_reaches_pole(lat)};
}

// The positions of a large navigation array packed as floats, 8 bytes a record, in record order.
// A build scans the whole world for its box; reading each position from its record (up to 150
// bytes apart) makes that scan wait on memory for most of its time, while the packed positions of
// the 300,000 intersections fit in the cache. Made on first use and again whenever the array's
// address, count or a sample of its records changes (the arrays are filled once at start-up).
// Floats are only a first test, with a margin far above their rounding; the records that pass are
// tested again on their own doubles.
constexpr float PACKED_MARGIN_DEG = 0.01f;
constexpr int PACKED_MIN_COUNT = 4096;  // smaller arrays are scanned on their records

struct PackedPositions {
    const void* list = nullptr;
    int count = -1;
    std::uint64_t fingerprint = 0;
    std::vector<float> latlon;  // lat, lon of record i at 2i, 2i + 1 (deg)
};

template <class Record>
std::uint64_t positions_fingerprint(const Record* list, int count)
{
    std::uint64_t h = 1469598103934665603ull;
    if (count <= 0) return h;
    constexpr int SAMPLES = 64;
    for (int k = 0; k <= SAMPLES; ++k) {
        const Record& r = list[static_cast<std::int64_t>(count - 1) * k / SAMPLES];
        for (double v : {r.lat, r.lon}) {
            std::uint64_t bits;
            std::memcpy(&bits, &v, sizeof bits);
            h = (h ^ bits) * 1099511628211ull;
        }
    }
    return h;
}

template <class Record>
const std::vector<float>& packed_positions(PackedPositions& p, const Record* list, int count)
{
    const std::uint64_t fp = positions_fingerprint(list, count);
    if (p.list == list && p.count == count && p.fingerprint == fp) return p.latlon;
    p.latlon.resize(2 * static_cast<std::size_t>(count > 0 ? count : 0));
    for (int i = 0; i < count; ++i) {
        p.latlon[2 * static_cast<std::size_t>(i)] = static_cast<float>(list[i].lat);
        p.latlon[2 * static_cast<std::size_t>(i) + 1] = static_cast<float>(list[i].lon);
    }
    p.list = list;
    p.count = count;
    p.fingerprint = fp;
    return p.latlon;
}

// Longitude difference wrapped into [-180, 180) without fmod for the usual case.
float wrapped_diff(float a, float b)
{
    float d = a - b;
    if (d >= 180.0f) d -= 360.0f;
    if (d < -180.0f) d += 360.0f;
    return d;
}

// Calls f(i) for every record of `list` inside the box, in record order.
template <class Record, class F>
void for_each_in_box(PackedPositions& packed, const Record* list, int count, const Box& box, F&& f)
{
    if (!list || count <= 0) return;
    if (count < PACKED_MIN_COUNT) {
        for (int i = 0; i < count; ++i)
            if (box.holds(list[i].lat, list[i].lon) && !f(i)) return;
        return;
    }
    const std::vector<float>& ll = packed_positions(packed, list, count);
    const float lat = static_cast<float>(box.lat), lon = static_cast<float>(box.lon);
    const float reach = static_cast<float>(TARGET_BOX_DEG) + PACKED_MARGIN_DEG;
    const bool lon_plain = std::fabs(box.lon) <= 180.0;  // else the float wrap could miss
    for (int i = 0; i < count; ++i) {
        const float plat = ll[2 * static_cast<std::size_t>(i)], plon = ll[2 * static_cast<std::size_t>(i) + 1];
        if (!(std::fabs(plat - lat) < reach)) continue;
        if (!box.all_lon && lon_plain && !(std::fabs(wrapped_diff(plon, lon)) < reach)) continue;
        if (!box.holds(list[i].lat, list[i].lon)) continue;
        if (!f(i)) return;
    }
}

PackedPositions packed_wp, packed_vor, packed_ndb, packed_rw, packed_icao;

int add_navaids(int cnt, PackedPositions& packed, const NAVAID_INDEX* list, int count, int type, double range_km)
{
    if (!list) return cnt;
    const Box box = aircraft_box();
    for_each_in_box(packed, list, count, box, [&](int i) {
        if (cnt >= MAX_NAV_TARGETS_END) return false;
        const NAVAID_INDEX& n = list[i];
        fill_entry(app->targets[cnt++], type, n.ident, n.name, n.freq, n.lat, n.lon, n.alt, range_km);
        return true;
    });
    return cnt;
}

int add_traffic(int cnt, const OtherPlaneStruct* list, int count, int type)
{
    for (int i = 0; i < count && cnt < MAX_TARGETS; ++i, ++cnt) {
        const OtherPlaneStruct& t = list[i];
        TARGET_INDEX& e = app->targets[cnt];
        e = TARGET_INDEX{};
        e.objectid = t.objectid;
        std::snprintf(e.ident, sizeof e.ident, "%.63s", t.atcid);
        std::snprintf(e.name, sizeof e.name, "%s", t.atcmodel);
        e.type = type;
        e.lat = t.lat * RAD;
        e.lon = t.lon * RAD;
        e.alt = t.alt;
        e.speed = t.speed;
        e.heading = t.heading;
        e.range = TRAFFIC_RANGE_KM;
    }
    return cnt;
}

void log_count(const char* format, int cnt)
{
    char line[96];
    std::snprintf(line, sizeof line, format, cnt);
    add_dbgfile(line);
}

// A selection slot as it stood before a build: its number, its saved identifier and what the
// entry it named was.
struct SlotBefore {
    std::int32_t* slot;
    char* saved_ident;
    std::int32_t value;
    bool found;
};

bool is_traffic(int type) { return type == 1 || type == 2; }

// The selected target is gone: steer on the present heading, as on a lost traffic lock.
void hold_heading_for_lost_target()
{
    Autopilot& a = *app;
    if (a.apaon && a.apamode == 2) {
        a.targetheading = a.heading;
        a.apamode = 1;
        set_button(BTN_NAV, false);
        set_button(BTN_HDG, true);
    }
}
}  // namespace

double wrap_lon_diff_deg(double a_deg, double b_deg)
{
    double d = std::fmod(a_deg - b_deg, 360.0);
    if (d < -180.0) d += 360.0;
    if (d >= 180.0) d -= 360.0;
    return d;
}

bool target_box_reaches_pole(double lat_deg)
{
    return lat_deg + TARGET_BOX_DEG >= 90.0 || lat_deg - TARGET_BOX_DEG <= -90.0;
}

int addtargetsWP(int cnt)
{
    if (!wp) return cnt;
    const Box box = aircraft_box();
    for_each_in_box(packed_wp, wp, waypointindexmax, box, [&](int i) {
        if (cnt >= MAX_NAV_TARGETS_END) return false;
        const WAYPOINT_INDEX& w = wp[i];
        fill_entry(app->targets[cnt++], 12, w.ident, w.ident, 0.0, w.lat, w.lon, 0.0, WP_RANGE_KM);
        return true;
    });
    return cnt;
}

int addtargetsFIX(int cnt)
{
    if (!fix) return cnt;
    const Box box = aircraft_box();
    for (int i = 0; i < fixindexmax && cnt < MAX_NAV_TARGETS_END; ++i) {
        const NAVAID_INDEX& f = fix[i];
        if (!box.holds(f.lat, f.lon)) continue;
        fill_entry(app->targets[cnt++], 4, f.ident, f.ident, 0.0, f.lat, f.lon, f.alt, FIX_RANGE_KM);
    }
    return cnt;
}

int addtargetsVOR(int cnt) { return add_navaids(cnt, packed_vor, vor, vorindexmax, 5, VOR_RANGE_KM); }
int addtargetsNDB(int cnt) { return add_navaids(cnt, packed_ndb, ndb, ndbindexmax, 9, NDB_RANGE_KM); }

int addtargetsRW(int cnt)
{
    if (!rw) return cnt;
    const Box box = aircraft_box();
    for_each_in_box(packed_rw, rw, rwindexmax, box, [&](int i) {
        if (cnt >= MAX_NAV_TARGETS_END) return false;
        const NAVAID_INDEX& r = rw[i];
        TARGET_INDEX& e = app->targets[cnt++];
        fill_entry(e, r.freq > 0.0 ? 14 : 15, r.ident, r.name, r.freq, r.lat, r.lon, 0.0, RW_RANGE_KM);
        e.rwyheading = r.heading;
        e.glideslope = RUNWAY_GLIDESLOPE_DEG;
        return true;
    });
    return cnt;
}

int addtargetsICAO(int cnt)
{
    if (!icao) return cnt;
    const Box box = aircraft_box();
    for_each_in_box(packed_icao, icao, airportindexmax, box, [&](int i) {
        if (cnt >= MAX_NAV_TARGETS_END) return false;
        const AIRPORT_INDEX& p = icao[i];
        fill_entry(app->targets[cnt++], 13, p.ident, p.name, 0.0, p.lat, p.lon, p.elev, ICAO_RANGE_KM);
        return true;
    });
    return cnt;
}

int addtargetsAC(int cnt) { return add_traffic(cnt, ac, plane_index, 1); }
int addtargetsHELI(int cnt) { return add_traffic(cnt, hel, heli_index, 2); }

bool inittargets()
{
    if (!app) return true;
    Autopilot& a = *app;

    // What the selection slots named before the entries move.
    auto valid = [&](std::int32_t i) { return i > 0 && i < MAX_TARGETS; };
    const std::int32_t selected_before = a.selectedtarget;
    const bool selected_was_traffic = valid(selected_before) && is_traffic(a.targets[selected_before].type);
    const std::uint32_t selected_objectid = valid(selected_before) ? a.targets[selected_before].objectid : 0;
    SlotBefore queued[3] = {{&a.nexttarget, oldtargetstr3, a.nexttarget, false},
                            {&a.nexttarget2, oldtargetstr4, a.nexttarget2, false},
                            {&a.nexttarget3, oldtargetstr5, a.nexttarget3, false}};
    const bool mustrestore = a.selectedtarget > 0 || a.currenttarget > 0 || a.nexttarget > 0 ||
                             a.nexttarget2 > 0 || a.nexttarget3 > 0;

    char line[96];
    std::snprintf(line, sizeof line, "Reading local NAV targets into NAV index. Mustrestore: %i", mustrestore ? 1 : 0);
    add_dbgfile(line);

    int cnt = 1;  // entry 0, the scratch target, is never filled by a build
    cnt = addtargetsWP(cnt);
    log_count("Waypoints added. Cnt: %i ", cnt);
    cnt = addtargetsFIX(cnt);
    log_count("Fixes added. Cnt: %i ", cnt);
    cnt = addtargetsVOR(cnt);
    log_count("VOR's added. Cnt: %i ", cnt);
    cnt = addtargetsNDB(cnt);
    log_count("NDB's added. Cnt: %i ", cnt);
    cnt = addtargetsRW(cnt);
    log_count("Runways added. Cnt: %i ", cnt);
    icao_index_begin = cnt;
    cnt = addtargetsICAO(cnt);
    log_count("ICAO's added. Cnt: %i ", cnt);
    tv_index_begin = cnt;
    cnt = addtargetsAC(cnt);
    log_count("AC's added. Cnt: %i ", cnt);
    cnt = addtargetsHELI(cnt);
    log_count("Heli's added. Cnt (targetindexmax): %i ", cnt);
    a.targetcount = cnt;
    a.targetsbuilt = 1;

    if (mustrestore) {
        // Exact, case-sensitive; of several entries with one identifier the last wins.
        bool selected_found = false;
        auto same = [](const char* a_text, const char* b_text) {
            return a_text[0] == b_text[0] && std::strcmp(a_text, b_text) == 0;
        };
        for (int i = 0; i < a.targetcount; ++i) {
            const char* ident = a.targets[i].ident;
            if (same(ident, oldtargetstr)) {
                a.selectedtarget = a.currenttarget = i;
                selected_found = true;
            }
            for (SlotBefore& q : queued)
                if (q.value != 0 && same(ident, q.saved_ident)) {
                    *q.slot = i;
                    q.found = true;
                }
        }
        // A slot whose entry is gone would otherwise name whatever entry now has its number.
        for (SlotBefore& q : queued)
            if (q.value != 0 && !q.found) {
                *q.slot = 0;
                q.saved_ident[0] = '\0';
            }
        if (!selected_found) {
            if (a.currenttarget > 0) a.currenttarget = 0;
            if (selected_before > 0) {
                a.selectedtarget = a.currenttarget = 0;
                if (selected_was_traffic) {
                    // The traffic refresh finds it again by object id when it is reported again.
                    LastSelectedObjectID = selected_objectid;
                    tgtlocklost = true;
                }
                hold_heading_for_lost_target();
            }
        }
    }

    a.indexlatitude = a.latitude;
    a.indexlongitude = a.longitude;
    a.indexaltitudeft = a.altitudeft;
    return true;
}

bool index_needs_rebuild()
{
    if (!app) return false;
    const Autopilot& a = *app;
    if (!a.targetsbuilt) return true;
    if (std::fabs(a.latitude - a.indexlatitude) * DEG > TARGET_REBUILD_DEG) return true;
    if (target_box_reaches_pole(a.indexlatitude * DEG)) return false;
    return std::fabs(wrap_lon_diff_deg(a.longitude * DEG, a.indexlongitude * DEG)) > TARGET_REBUILD_DEG;
}

bool targetinrange(int index)
{
    if (!app || index < 0 || index >= MAX_TARGETS) return false;
    const Autopilot& a = *app;
    if (index >= a.targetcount && index != 0) return false;
    const TARGET_INDEX& e = a.targets[index];
    if (e.type == 0) return false;
    if (is_traffic(e.type)) return true;
    const VECTOR3 own{a.longitude, a.latitude, a.altitudeft};
    const VECTOR3 pos{e.lon, e.lat, 0.0};
    return CalcSphericalDistance(own, pos) * RADIUS_EARTH < e.range * range_multiplier * 1000.0;
}

void AddTempFix(int fixindex, double lat_deg, double lon_deg, double alt)
{
    if (!fix || fixindexmax < 0 || fixindexmax >= MAX_FIXES) return;
    NAVAID_INDEX& f = fix[fixindexmax];
    f = NAVAID_INDEX{};  // a slot freed by empty_temporary_fixes is reused
    std::snprintf(f.ident, sizeof f.ident, "_%d", fixindex);
    f.lat = lat_deg;
    f.lon = lon_deg;
    f.alt = alt;
    f.temporary = true;
    ++fixindexmax;
}

bool AddUserFix(const char* ident, double lat_deg, double lon_deg, double alt)
{
    if (!fix || !ident || fixindexmax < 0 || fixindexmax >= MAX_FIXES) return false;
    NAVAID_INDEX& f = fix[fixindexmax];
    f = NAVAID_INDEX{};
    copy_text_ended(f.ident, ident);
    f.lat = lat_deg;
    f.lon = lon_deg;
    f.alt = alt;
    ++fixindexmax;
    return true;
}

TARGET_INDEX& scratch_target()
{
    app->targets[0] = TARGET_INDEX{};
    return app->targets[0];
}

int empty_temporary_fixes()
{
    if (!fix) return 0;
    int removed = 0;
    for (; fixindexmax > 0 && fix[fixindexmax - 1].temporary; ++removed) --fixindexmax;
    return removed;
}

void init_ils()
{
    if (!app) return;
    app->targetheading = app->heading;
    update_hdg_display();
    app->targetaltitude = app->ilselevation * FEET;
    update_alt_display();
    ils_throttle_zero_set = ils_app_speed_set = ils_flare_set = ils_finals_set = ils_breaks_set = false;
    say1000 = say500 = say100 = say50 = false;
    // A landing interrupted during its 5 s wait after the stop leaves the release time set; the
    // next landing would then skip closing the engines at its stop and roll off with power on.
    braketimer = 0.0;
}

TARGET_DIST td;
TARGET_INDEX dep, dest;
int distance_dest = 0;
double heading_dest = 0.0;
int distance_dep = 0;
int eta_sec = 0;

namespace {
std::uint64_t ti_lcurrenttickcount = 0;

// Seconds since 1970 of a UTC date given by year, day of year and time of day.
std::int64_t utc_seconds(int year, int doy, int hour, int minute, int second)
{
    int month = 1, day = 1;
    Autopilot::dayofyear_todate(year, doy, month, day);
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return static_cast<std::int64_t>(timegm(&t));  // timegm normalises an hour out of 0..23
}
}  // namespace

void calc_distance(double oldlat, double oldlon, double newlat, double newlon, TARGET_DIST& r)
{
    const VECTOR3 from{oldlon, oldlat, app ? app->altitudeft : 0.0};
    const VECTOR3 to{newlon, newlat, app ? app->altitudeft : 0.0};
    double b = -CalcSphericalBearing(from, to) * DEG;
    if (b < 0.0) b += 360.0;
    if (!use_trueheadings && app) {
        b -= app->magvar;
        if (b < 0.0) b += 360.0;
        if (b > 360.0) b -= 360.0;
    }
    r.bearing = b;
    r.distance = CalcSphericalDistance(from, to) * RADIUS_EARTH;
    const double speed = !app ? 0.0 : app->onground ? cruising_speed * KNOTS : app->groundspeed;
    r.etesec = speed > 0.0 ? truncate_to_int(r.distance / speed / timeacc) : 0;
    r.etehour = r.etesec / 3600;
    r.etemin = (r.etesec - r.etehour * 3600) / 60;
}

void updatevesselindex()
{
    if (!app || currenttickcount - ti_lcurrenttickcount < 1000) return;
    Autopilot& a = *app;
    if (show_knt)
        dlg_readings[1].value = a.targetspeed / KNOTS;
    else if (show_mach)
        dlg_readings[1].value = a.targetspeed * MS_TO_MACH_DIV;
    else
        dlg_readings[1].value = a.targetspeed;
    dlg_readings[2].value = a.targetheading;
    dlg_readings[3].value = show_ft ? a.targetclimb * 60.0 / FEET : a.targetclimb;
    if (!show_profile) dlg_readings[4].value = show_ft ? a.targetaltitude / FEET : a.targetaltitude;
    if (a.selectedtarget >= 0 && a.selectedtarget < MAX_TARGETS)
        std::snprintf(dlg_readings[6].text, sizeof dlg_readings[6].text, "%s", a.targets[a.selectedtarget].ident);
    dlg_readings[7].value = a.targetdistance;

    a.bankfactor = 1.0;

    if (sim_year > 0) {
        a.lsimzulutime = a.simzulutime;
        a.simzulutime = utc_seconds(sim_year, sim_dayofyear, sim_zuluhour, sim_zuluminute, sim_zulusec);
        a.simlocaltime = utc_seconds(sim_year, sim_dayofyear, sim_zuluhour - sim_timeoffs,
                                     sim_zuluminute, sim_zulusec);
        const std::time_t zulu = static_cast<std::time_t>(a.simzulutime);
        const std::time_t local = static_cast<std::time_t>(a.simlocaltime);
        gmtime_r(&zulu, &a.simzulutm);
        gmtime_r(&local, &a.simlocaltm);
    }
    if (!a.onground) {
        if (flight.takeofftime == 0) flight.takeofftime = a.simzulutime;
        if (a.lsimzulutime != 0) flight.airbornetime += static_cast<double>(a.simzulutime - a.lsimzulutime);
    }
    if (a.llatitude != 0.0) {
        TARGET_DIST moved{};
        calc_distance(a.llatitude, a.llongitude, a.latitude, a.longitude, moved);
        if (!a.onground) flight.distanceflown += moved.distance;
    }
    a.llatitude = a.latitude;
    a.llongitude = a.longitude;
    a.laltitudeft = a.altitudeft;

    TARGET_DIST to_dest{}, from_dep{};
    calc_distance(a.latitude, a.longitude, dest.lat, dest.lon, to_dest);
    calc_distance(dep.lat, dep.lon, a.latitude, a.longitude, from_dep);
    distance_dest = truncate_to_int(to_dest.distance);
    heading_dest = to_dest.bearing;
    distance_dep = truncate_to_int(from_dep.distance);
    eta_sec = a.velbodyz > 0.0 ? truncate_to_int(distance_dest / a.velbodyz / timeacc) : 0;
    ti_lcurrenttickcount = currenttickcount;
}
