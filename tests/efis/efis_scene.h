#pragma once
// Map scenes for the EFIS tests and benchmark: a region around San Francisco with navaids, a
// runway with ILS, traffic, a route and a breadcrumb track, written straight into the index.

#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/settings_commands.h"
#include "core/alert.h"
#include "core/efis_lines.h"
#include "core/panel_state.h"
#include "efis/efis_map.h"
#include "efis/efis_render.h"
#include "efis/efis_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/track.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"

namespace efis_scene {

// The drawing area of the default 300 x 310 panel and the size that fixes its scale.
inline constexpr int AREA_W = 247;
inline constexpr int AREA_H = 235;
inline constexpr double INITIAL_W = 247.13;
inline constexpr double INITIAL_H = 234.85;

inline constexpr double KSFO_LAT = 37.6189, KSFO_LON = -122.3750;

inline int add(int type, const char* ident, const char* name, double lat_deg, double lon_deg, double freq = 0)
{
    const int i = app->targetcount++;
    TARGET_INDEX& t = app->targets[i];
    t = TARGET_INDEX{};
    t.type = type;
    std::snprintf(t.ident, sizeof t.ident, "%s", ident);
    std::snprintf(t.name, sizeof t.name, "%s", name);
    t.lat = lat_deg * RAD;
    t.lon = lon_deg * RAD;
    t.freq = freq;
    return i;
}

// Map state back to its defaults and an empty index (entry 0 the unused scratch target).
inline void reset_map_state()
{
    mapmode = 0;
    towermode = false;
    radardlg_range = 10;
    userzoom = 4;
    centermode = 1;
    waypointtocenter = 0;
    efislatoffset = 2;
    efisantoffset = 1;
    useroffsx = useroffsy = 0;
    showfix = showicao = true;
    display_latlon = false;
    efismode = 0;
    initialWidth = INITIAL_W;
    initialHeight = INITIAL_H;
    alertmode = false;
    sec4changed = true;
    OwnObjectID = 0;
    use_trueheadings = false;
    for (BUTTONINFO& b : dlg_buttons) b.engaged = false;
    dlg_buttons[BTN_AP].engaged = true;
    app->targetcount = 1;
    app->targets[0] = TARGET_INDEX{};
    app->selectedtarget = app->currenttarget = 0;
    app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
    app->routepointsshown = 0;
    track_index = 0;
    dest = TARGET_INDEX{};
    dep = TARGET_INDEX{};
    clear_efislines();
}

// The KSFO scene's aircraft alone, north up: no route, nothing selected or queued, an empty index.
inline void keep_only_the_aircraft()
{
    app->routepointsshown = 0;
    app->targetcount = 1;
    app->selectedtarget = app->currenttarget = 0;
    app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
    mapmode = 0;
}

// A position `east_px`, `north_px` pixels from the KSFO scene's aircraft (north up, range 10 nm,
// default panel), in degrees.
inline double deg_per_px()
{
    return 1.0 / efis_scale_px_per_m(10, INITIAL_W, INITIAL_H) / (RADIUS_EARTH * RAD);
}
inline double lat_px(double north_px) { return 37.62 + north_px * deg_per_px(); }
inline double lon_px(double east_px) { return -122.38 + east_px * deg_per_px() / std::cos(37.62 * RAD); }

struct Ksfo {
    int vor_sfo, vor_oak, ndb, rwy28r, airport, first_traffic;
    int fixes[3];
};

// The aircraft near KSFO heading 280 at 3000 ft, the AP on; `traffic` AI aircraft on a ring of
// 6 nm (every fifth a helicopter), a 6-point route, `track_points` breadcrumbs, SFO selected and
// three fixes queued.
inline Ksfo ksfo(int traffic = 20, int track_points = 200)
{
    reset_map_state();
    app->latitude = 37.62 * RAD;
    app->longitude = -122.38 * RAD;
    app->heading = 280;
    app->magvar = 13;  // true = magnetic + 13
    app->panelheading = 300;
    app->panelcourse = 280;
    app->altitude = 3000 * FEET;
    app->ias = 160 * KNOTS;
    app->winddirection = 280;
    app->windspeed = 12;
    app->ambientpressure = 1013;
    app->sealevelpressure = 1015;
    app->fuelcapacity = 50;
    app->fuelgallons = 40;
    Ksfo s{};
    s.fixes[0] = add(12, "BRIJJ", "", 37.70, -122.50);
    s.fixes[1] = add(12, "DUYET", "", 37.55, -122.30);
    s.fixes[2] = add(4, "WP01", "", 37.68, -122.25);
    s.vor_sfo = add(5, "SFO", "SAN FRANCISCO", 37.6196, -122.3738, 115.8);
    s.vor_oak = add(5, "OAK", "OAKLAND", 37.7259, -122.2236, 116.8);
    s.ndb = add(9, "PYE", "POINT REYES", 37.90, -122.60, 313);
    s.rwy28r = add(14, "KSFO 28R", "SAN FRANCISCO INTL", 37.6117, -122.3574, 109.55);
    app->targets[s.rwy28r].rwyheading = 298;
    s.airport = add(13, "KSFO", "SAN FRANCISCO INTL", KSFO_LAT, KSFO_LON);
    tv_index_begin = app->targetcount;
    s.first_traffic = app->targetcount;
    for (int k = 0; k < traffic; ++k) {
        const double a = 2 * PI * k / std::max(traffic, 1);
        char ident[16], model[16];
        std::snprintf(ident, sizeof ident, "N%03dAI", k);
        std::snprintf(model, sizeof model, k % 5 == 4 ? "R22" : "C172");
        const double dist_deg = 6.0 / 60.0;
        const int i = add(k % 5 == 4 ? 2 : 1, ident, model, 37.62 + dist_deg * std::cos(a),
                          -122.38 + dist_deg * std::sin(a) / std::cos(37.62 * RAD));
        app->targets[i].objectid = 100 + k;
        app->targets[i].heading = std::fmod(40.0 * k, 360.0);
        app->targets[i].alt = 2000 + 100 * k;
        app->targets[i].speed = 120 * KNOTS;
    }
    const double route[6][2] = {{37.62, -122.38}, {37.66, -122.48}, {37.75, -122.52},
                                {37.80, -122.40}, {37.72, -122.28}, {37.62, -122.30}};
    for (int k = 0; k < 6; ++k) {
        std::snprintf(app->routepoints[k].name, sizeof app->routepoints[k].name, "RP%d", k);
        app->routepoints[k].lat = route[k][0] * RAD;
        app->routepoints[k].lon = route[k][1] * RAD;
    }
    app->routepointsshown = 6;
    track_index = std::min(track_points, MAX_TRACK_SAMPLES);
    for (int k = 0; k < track_index; ++k) {
        track[k].latitude = 37.50 + 0.12 * k / std::max(track_index, 1);
        track[k].longitude = -122.20 - 0.18 * k / std::max(track_index, 1);
        track[k].altitude = 900;
    }
    app->selectedtarget = app->currenttarget = s.vor_sfo;
    app->nexttarget = s.fixes[0];
    app->nexttarget2 = s.fixes[1];
    app->nexttarget3 = s.fixes[2];
    return s;
}

}  // namespace efis_scene
