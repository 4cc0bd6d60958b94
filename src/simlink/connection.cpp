/*
 * Holds the simulator connection and the state shared with the rest of the program.
 * checksimconnect opens the connection when there is none, sets the status line and registers
 * every data definition, event mapping, system-event subscription and data request.
 * dispatch_simconnect then passes queued messages to MyDispatchProcSKV. It does nothing while the
 * handle is null, so checksimconnect must succeed first.
 */
#include "simlink/connection.h"

#include <cstdio>
#include <utility>
#include <string>

#include "core/console.h"
#include "core/session_log.h"
#include "flightcontrol/cycle.h"
#include "platform/clock/clock.h"
#include "simlink/ids.h"

// Null means not connected; checksimconnect opens a connection only while it is null.
sc::Handle hSimConnect = nullptr;
// Rewritten on each connection attempt with the simulator's name.
char simconnect_status[64] = "Not connected to the simulator.";
bool simrunning = false;
bool simpaused = false;
bool metarrequest = false;
bool metarreceived = false;
char metaricao[256];
char metarlocal[256];
std::uint32_t OwnObjectID = 0;
char szLastAcTitle[256];
std::uint32_t LastSelectedObjectID = 0;
bool tgtlocklost = false;
bool sec4changed = false;
int secondssilence = 0;
int sim_zuluhour = 0, sim_zuluminute = 0, sim_zulusec = 0, sim_dayofyear = 0, sim_year = 0;
int sim_timeoffs = 0;
int fbwelac = 0, fbwfac = 0, fbwsec = 0;
bool enginerunning = false;
double last_trueheading = 0.0;

using namespace simlink;

namespace {
// Set only around the dispatch call, so a nested timer tick sees it and returns.
bool dispatching = false;  // inside SimConnect_CallDispatch

// Adds one variable to a data definition with an epsilon of 0; without a datum id it gets the
// library's unused marker.
void add(sc::DefinitionId def, const char* variable, const char* unit,
         sc::DataType type = sc::DataType::float64, std::uint32_t datum = sc::unused)
{
    SimConnect_AddToDataDefinition(hSimConnect, def, variable, unit, type, 0.0f, datum);
}

sc::DataType datum_type(Datum d)
{
    switch (d) {
    case Datum::number: return sc::DataType::float64;
    case Datum::text: return sc::DataType::stringv;
    case Datum::text256: return sc::DataType::string256;
    case Datum::text32: return sc::DataType::string32;
    case Datum::text8: return sc::DataType::string8;
    case Datum::init_position: return sc::DataType::init_position;
    }
    // Reached only for a value outside the listed cases, which is then registered as a 64-bit
    // number.
    return sc::DataType::float64;
}

// Everything the program later refers to by number, in a fixed order; repeated on every new
// connection, so a reconnected simulator knows the same numbers.
void register_everything()
{
    // Main data is registered as float32 under each datum's own id, because the main request is
    // tagged and every value arrives with that id.
    for (const MainDatum& d : main_data)
        add(DEF_MAIN, d.variable, d.unit, sc::DataType::float32, d.id);

    for (const OtherDatum& d : other_data) add(d.def, d.variable, d.unit, datum_type(d.type));

    // client_event_names is indexed from EVT_NAV1_RADIO_SET. The contiguous ids through
    // EVT_SIM_RATE_DECR are mapped in one run, and the three ids below are looked up at their
    // offsets from the same start.
    for (std::uint32_t id = EVT_NAV1_RADIO_SET; id <= EVT_SIM_RATE_DECR; ++id)
        SimConnect_MapClientEventToSimEvent(hSimConnect, id,
                                            client_event_names[id - EVT_NAV1_RADIO_SET]);
    for (std::uint32_t id : {EVT_PARKING_BRAKES, EVT_ENGINE_AUTO_START, EVT_ENGINE_AUTO_SHUTDOWN})
        SimConnect_MapClientEventToSimEvent(hSimConnect, id,
                                            client_event_names[id - EVT_NAV1_RADIO_SET]);
    // The pilot's own rate changes are reported back, so timeacc follows them.
    SimConnect_AddClientEventToNotificationGroup(hSimConnect, GROUP_0, EVT_SIM_RATE_INCR);
    SimConnect_AddClientEventToNotificationGroup(hSimConnect, GROUP_0, EVT_SIM_RATE_DECR);
    // Highest priority, so the rate-change notifications reach this client.
    SimConnect_SetNotificationGroupPriority(hSimConnect, GROUP_0, sc::group_priority_highest);

    const std::pair<std::uint32_t, const char*> system_events[] = {
        {EVT_SIMSTART, "SimStart"}, {EVT_SIMSTOP, "SimStop"},   {EVT_PAUSED, "Paused"},
        {EVT_UNPAUSED, "Unpaused"}, {EVT_4SEC, "4sec"},         {EVT_1SEC, "1sec"},
        {EVT_6HZ, "6Hz"},           {EVT_FLIGHTLOADED, "FlightLoaded"},
        {EVT_FLIGHTSAVED, "FlightSaved"},
    };
    for (const auto& [id, name] : system_events)
        SimConnect_SubscribeToSystemEvent(hSimConnect, id, name);

    // Sent every visual frame, but only when a value changed, and tagged so that only the changed
    // data arrive with their ids.
    SimConnect_RequestDataOnSimObject(hSimConnect, REQ_MAIN, DEF_MAIN, sc::object_id_user,
                                      sc::Period::visual_frame,
                                      sc::data_request_flag_changed | sc::data_request_flag_tagged);
    SimConnect_RequestDataOnSimObject(hSimConnect, REQ_SLOW, DEF_SLOW, sc::object_id_user,
                                      sc::Period::second, sc::data_request_flag_default, 0, 30);
}
}  // namespace

// The simulator as the pilot knows it, for the connection lines.
const char* simulator_name()
{
    // Only the two known backend names get their own wording.
    const std::string backend = sc::selected_backend();
    if (backend == "builtin") return "the built-in simulator";
    if (backend == "flightgear") return "FlightGear";
    return "the simulator";  // a test's own backend
}

void checksimconnect()
{
    if (hSimConnect) return;
    // A failed open resets the handle, so the next call tries again, and the status line says
    // there is no connection.
    if (FAILED(SimConnect_Open(&hSimConnect, "Skyvane", nullptr, 0, nullptr, 0))) {
        hSimConnect = nullptr;
        std::snprintf(simconnect_status, sizeof simconnect_status, "Not connected to %s.", simulator_name());
        return;
    }
    add_dbgfile("Connected to SimConnect !\n");
    std::snprintf(simconnect_status, sizeof simconnect_status, "Connected to %s.", simulator_name());
    add_keyb_buffer(simconnect_status, 0);
    register_everything();
    // Both tick counts start at the moment of connection.
    starttickcount = tickcount_laststop = platform::clock_tickcount_ms();
    simrunning = true;
}

void dispatch_simconnect()
{
    // A message box opened while handling a message runs a nested event loop in which the timer
    // keeps ticking; the connection's queue must not be entered a second time from there.
    if (!hSimConnect || dispatching) return;
    dispatching = true;
    SimConnect_CallDispatch(hSimConnect, MyDispatchProcSKV, nullptr);
    // Cleared after the call returns, so the next tick can dispatch again.
    dispatching = false;
}
