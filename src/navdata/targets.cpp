#include "navdata/targets.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "commands/mode_commands.h"
#include "flightcontrol/cycle.h"
#include "simlink/connection.h"
#include "ui/flight_record.h"
#include "ui/panel_state.h"

#include "flightcontrol/autopilot.h"
#include "simlink/traffic.h"

int tv_index_begin = 1;

namespace {
constexpr double TRAFFIC_RANGE_KM = 300.0;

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
}  // namespace

int addtargetsAC(int cnt) { return add_traffic(cnt, ac, plane_index, 1); }
int addtargetsHELI(int cnt) { return add_traffic(cnt, hel, heli_index, 2); }

// No navigation arrays are loaded yet, so a build holds only the traffic: it records where it
// was made (the control cycle rebuilds after 0.5 degrees of movement from there).
void inittargets()
{
    if (!app) return;
    tv_index_begin = 1;  // entry 0, the scratch target, is never filled by a build
    app->targetcount = addtargetsHELI(addtargetsAC(tv_index_begin));
    app->indexlatitude = app->latitude;
    app->indexlongitude = app->longitude;
    app->indexaltitudeft = app->altitudeft;
    app->targetsbuilt = 1;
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
