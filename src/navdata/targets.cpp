#include "navdata/targets.h"

#include <cstdio>
#include <cstring>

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

void updatevesselindex() {}
