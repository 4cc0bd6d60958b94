#include "flightcontrol/cycle.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "core/alert.h"
#include "core/flight_record.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/notices.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "core/snapshot.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/ground_steering.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/steps.h"
#include "flightcontrol/track.h"
#include "navdata/targets.h"
#include "platform/clock/clock.h"
#include "simlink/connection.h"

std::uint64_t currenttickcount = 0;
std::uint64_t starttickcount = 0;
std::uint64_t tickcount_laststop = 0;
int debugtime = 0;
CycleStepObserver cycle_step_observer = nullptr;

namespace {
// Control starts this long after every (re)start of the simulation, and the module
// initialisation this long after it, so the first readings have settled.
constexpr std::uint64_t control_delay_ms = 1000;
constexpr std::uint64_t init_module_delay_ms = 3000;

struct CycleStep {
    const char* name;
    void (*run)();
};

// The fixed order of the cycle. Later steps rely on earlier ones within the same cycle: the
// waypoint check refreshes distance and bearing before the manoeuvres read them; manoeuvres and
// the flight plan change set-points before the channels act on them; the attitude channel flies a
// pitch set-point the vertical channel wrote in the same cycle.
constexpr CycleStep cycle_steps[] = {
    {"process_basicstuff", process_basicstuff},
    {"process_recording", process_recording},
    {"process_waypointcheck", process_waypointcheck},
    {"process_flightparams", process_flightparams},
    {"process_debug", process_debug},
    {"process_tracking", process_tracking},
    {"process_flightplan", process_flightplan},
    {"process_vertical_autopilot", process_vertical_autopilot},
    {"process_horizontal_autopilot", process_horizontal_autopilot},
    {"process_compoundfunctions", process_compoundfunctions},
    {"process_speed", process_speed},
};

// Change per second between two readings; a cycle without a time step keeps the old rate.
void update_rate(double& rate, double value, double& previous)
{
    rate = (value - previous) / simtimediff;
    previous = value;
}
}  // namespace

void PreStepTimerProc()
{
    if (!hSimConnect) {
        checksimconnect();
        if (!simrunning) PreStep();
    } else {
        PreStep();
        notices().map_frame();
    }
    if (hSimConnect) dispatch_simconnect();
    publish_cycle_snapshot();
}

void publish_cycle_snapshot()
{
    Snapshot s;
    if (app) {
        const Autopilot& a = *app;
        s.valid = a.datavalid != 0;
        s.simtime_s = simtime;
        s.latitude_rad = a.latitude;
        s.longitude_rad = a.longitude;
        s.altitude_m = a.altitude;
        s.altitude_agl_m = a.altitudeagl;
        s.ias_mps = a.ias;
        s.tas_mps = a.truespeed;
        s.groundspeed_mps = a.groundspeed;
        s.mach = a.machnumber;
        s.climbrate_mps = a.climbrate;
        s.heading_deg = a.heading;
        s.bank_deg = a.bank;
        s.pitch_deg = a.pitch;
        s.fuel_gal = a.fuelgallons;
        s.fuel_capacity_gal = a.fuelcapacity;
        s.wind_kt = a.windspeed;
        s.wind_from_deg = a.winddirection;
        s.on_ground = a.onground != 0;
        s.ap_master = dlg_buttons[BTN_AP].engaged;
        s.apvmode = a.apvmode;
        s.aphmode = a.aphmode;
        s.apamode = a.apamode;
        s.apsmode = a.apsmode;
        s.apvon = a.apvon != 0;
        s.aphon = a.aphon != 0;
        s.apaon = a.apaon != 0;
        s.apson = a.apson != 0;
        s.targetaltitude_m = a.targetaltitude;
        s.targetclimb_mps = a.targetclimb;
        s.targetspeed_mps = a.targetspeed;
        s.targetheading_deg = a.targetheading;
        if (a.selectedtarget > 0 && a.selectedtarget < MAX_TARGETS) {
            const TARGET_INDEX& t = a.targets[a.selectedtarget];
            std::snprintf(s.target_ident, sizeof s.target_ident, "%s", t.ident);
            s.target_latitude_rad = t.lat;
            s.target_longitude_rad = t.lon;
            s.target_distance_m = a.targetdistance;
            s.target_bearing_deg = a.targetbearing;
        }
    }
    publish_snapshot(s);
}

void PreStep()
{
    if (!app) return;
    currenttickcount = platform::clock_tickcount_ms();
    simtime = static_cast<double>(static_cast<std::int64_t>(currenttickcount - starttickcount)) /
              1000.0;
    if (!simrunning) tickcount_laststop = currenttickcount;
    if (alertmode && simtime - alerttime > alertduration) alertmode = false;

    const bool gate_open = ap_panel_up && hSimConnect && simrunning &&
                           currenttickcount - tickcount_laststop > control_delay_ms;
    if (gate_open) {
        if (blocktimeacc) app->set_timeacc(1.0);
        if (metarrequest && metarreceived) {
            metarrequest = false;
            metarreceived = false;
            MessageBox(metaricao, "SKV METAR (AIRPORT)", MB_OK);
        }
        if (fp_mustload) {
            fp_mustload = false;
            SubmitCommand("load fp");
            fp_loaded = true;
        }
        if (fp_mustimport) {
            fp_mustimport = false;
            SubmitCommand("import fp");
            fp_loaded = true;
            fp_imported = true;
        }
        if (fp_mustrun) {
            fp_mustrun = false;
            SubmitCommand("run fp");
            fp_running = true;
        }
        release_park_when_moving_on(*app);
        if (app->brakeshold) app->operate_brakes(100.0);

        for (const CycleStep& step : cycle_steps) {
            if (cycle_step_observer) cycle_step_observer(step.name);
            step.run();
        }

        // The on-ground flag as this cycle saw it, for the next cycle's take-off and touchdown
        // detection. It is taken after the steps (not before them, in the bookkeeping step), so
        // that the detection compares against the previous cycle and not against itself.
        app->longround = initmodule ? app->onground : 1;
    }
    ltrackingtarget = trackingtarget;
}

void process_basicstuff()
{
    // Panel buttons follow the channels they stand for.
    if (!app->apvon) {
        set_button(BTN_TO, false);
        set_button(BTN_LND, false);
    }
    if (!app->aphon) set_button(BTN_STP, false);
    if (app->fpactive && !dlg_buttons[BTN_AP].engaged) set_button(BTN_AP, true);

    if (app->targetsbuilt) updatevesselindex();
    sample_track();
    if (index_needs_rebuild()) inittargets();  // half a degree from where it was built

    app->datavalid = 1;
    app->speedbythrottle = !app->helicopter;
    app->speedbypitch = app->helicopter;

    if (!initmodule && currenttickcount - tickcount_laststop > init_module_delay_ms) init_module();

    app->driftangle = 0.1;

    if (timeacc != ltimeacc) {
        init_adjusts();
        app->bankerror = 0.0;
        char line[128];
        std::snprintf(line, sizeof line, "Time acc has changed from %f to %f\n", ltimeacc, timeacc);
        add_dbgfile(line);
        ltimeacc = timeacc;
    }

    simtimediff = simtime - lsimtime;
    lsimtime = simtime;
    // Two cycles on the same tick (or a clock restart) give no usable time step: the rates stay
    // as they were and the previous values are kept, so the next cycle measures across both.
    if (simtimediff > 0.0) {
        update_rate(app->headingrate, app->heading, app->lheading);  // not unwrapped at 0/360
        update_rate(app->bankrate, app->bank, app->lbank);
        update_rate(app->pitchrate, app->pitch, app->lpitch);
        update_rate(app->iasrate, app->ias, app->lias);
        update_rate(app->targetdistancerate, app->targetdistance, app->ltargetdistance);
    }

    app->altitudechange = app->altitude - app->laltitude;
    app->climbchange = app->climbrate - app->lclimbrate;
    app->climbdiff = app->targetclimb - app->climbrate;
    app->lclimbrate = app->climbrate;
    app->laltitude = app->altitude;
}

void process_flightparams()
{
    Autopilot& a = *app;
    const double altitude_ft = a.altitude / FEET;
    const double ias_kt = a.ias / KNOTS;
    const double climb_fpm = a.climbrate * 60.0 / FEET;
    if (altitude_ft > flight.altitudemax) flight.altitudemax = altitude_ft;
    if (ias_kt > flight.iasmax) flight.iasmax = ias_kt;
    if (a.bank > flight.bankmax) flight.bankmax = a.bank;
    if (a.bank < flight.bankmin) flight.bankmin = a.bank;
    if (a.pitch > flight.pitchmax) flight.pitchmax = a.pitch;
    if (a.pitch < flight.pitchmin) flight.pitchmin = a.pitch;
    if (climb_fpm > flight.climbmax) flight.climbmax = climb_fpm;
    if (climb_fpm < flight.climbmin) flight.climbmin = climb_fpm;
    if (a.gforce > flight.gmax) flight.gmax = a.gforce;
    if (a.gforce < flight.gmin) flight.gmin = a.gforce;

    // Touchdown: recorded unless it follows the previous one within 20 s or the connection is
    // younger than a minute (bounces and the settling of a start on the ground).
    if (a.onground == 1 && a.longround == 0 && simtime > 60.0 &&
        simtime - a.lastgroundchange > 20.0) {
        flight.landingias = a.lias / KNOTS;
        flight.landingheading = a.heading;
        flight.landingwindspeed = a.windspeed;
        flight.landingwinddirection = a.winddirection;
        flight.landinggear = a.gearposition;
        flight.landingflaps = a.flapsindex;
        a.lastgroundchange = simtime;
        flight.landingsimtime = simtime;
        flight.landingzulu = a.simzulutime;
        SubmitCommand("display landingeval");
    }

    // Take-off: only the first of a flight record is kept.
    if (a.onground == 0 && a.longround == 1 && flight.takeoffsimtime == 0.0 &&
        simtime - a.lastgroundchange > 20.0) {
        flight.takeoffsimtime = simtime;
        flight.takeofftime = a.simzulutime;
    }
}

void process_debug()
{
    if (debugtime < 600) {
        ++debugtime;
        return;
    }
    debugtime = 0;
    const Autopilot& a = *app;
    const LocalTime t = local_time_now();
    char line[160];
    add_dbgfile("------------------------------------------------------------------------");
    std::snprintf(line, sizeof line, "%02i:%02i:%02i %03i    Copilot reports flight status:",
                  t.hour, t.minute, t.second, t.millisecond);
    add_dbgfile(line);
    std::snprintf(line, sizeof line, "                       Altitude    : %9.2f [m]   %9.2f [ft]",
                  a.altitude, a.altitude / FEET);
    add_dbgfile(line);
    std::snprintf(line, sizeof line,
                  "                       Climbrate   : %9.2f [m/s] %9.2f [ft/min]", a.climbrate,
                  a.climbrate * 60.0 / FEET);
    add_dbgfile(line);
    std::snprintf(line, sizeof line, "                       IAS         : %9.2f [m/s] %9.2f [kts]",
                  a.ias, a.ias / KNOTS);
    add_dbgfile(line);
    std::snprintf(line, sizeof line, "                       Heading     : %9.2f [deg]", a.heading);
    add_dbgfile(line);
    add_dbgfile("------------------------------------------------------------------------");
}
