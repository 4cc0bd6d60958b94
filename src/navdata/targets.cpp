#include "navdata/targets.h"

#include "flightcontrol/autopilot.h"

// No navigation arrays are loaded yet, so a build holds no entries: it records where it was made
// (the control cycle rebuilds after 0.5 degrees of movement from there) and empties the index.
void inittargets()
{
    if (!app) return;
    app->targetcount = 1;  // entry 0, the scratch target, is never filled by a build
    app->indexlatitude = app->latitude;
    app->indexlongitude = app->longitude;
    app->indexaltitudeft = app->altitudeft;
    app->targetsbuilt = 1;
}

void updatevesselindex() {}
