/*
 * Runs the module initialisation once aircraft data exists: it copies the present flight state
 * into the set-points unless the settings supplied them, refreshes all four displays either way,
 * and restarts the track and the flight record without asking.
 */
#include "core/module_init.h"

#include "core/flight_record.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/track.h"

bool ap_panel_up = false;
bool initmodule = false;
bool initmodule_dlgreadings = false;

void init_module()
{
    if (!app) return;
    if (!initmodule_dlgreadings) app->targetheading = app->heading;
    update_hdg_display();
    if (!initmodule_dlgreadings) app->targetclimb = app->climbrate;
    update_vs_display();
    if (!initmodule_dlgreadings) app->targetspeed = app->ias;
    update_spd_display();
    if (!initmodule_dlgreadings) app->targetaltitude = app->altitude;
    update_alt_display();
    track_index = 0;
    ltrack_sampletime = track_sampleinterval;
    initmodule = true;
    init_db_flight(false, true);
}
