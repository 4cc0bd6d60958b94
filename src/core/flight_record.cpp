/*
 * Holds the process-wide flight record; init_db_flight restarts it from the aircraft state and the
 * current simulation time.
 */
#include "core/flight_record.h"

#include "core/message_box.h"
#include "flightcontrol/autopilot.h"

FLIGHT flight;

bool init_db_flight(bool ask, bool clear)
{
    if (ask) {
        const int answer = MessageBox(
            "Do you really want start a new flight record in the database which will erase the "
            "existing data of the current flightsim session ?",
            "Skyvane info screen", MB_OKCANCEL | MB_ICONEXCLAMATION);
        // Cancelling leaves the record untouched but still reports true.
        if (answer != IDOK) return true;
    }
    if (clear) flight = FLIGHT{};
    if (app) {
        flight.deplatitude = app->latitude * DEG;
        flight.deplongitude = app->longitude * DEG;
        flight.startonground = app->onground != 0;
        app->lastgroundchange = 0.0;
    }
    flight.gmin = 1.0;
    flight.gmax = 1.0;
    flight.startsimtime = simtime;
    if (app) {
        flight.starttime = app->simzulutime;
        // If the aircraft is already airborne at the start, the start time is also taken as the
        // take-off time.
        if (!app->onground) flight.takeofftime = app->simzulutime;
    }
    return true;
}
