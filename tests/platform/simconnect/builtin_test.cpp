// The built-in simulator behind the connection: the program's data definitions and client events,
// system events on the virtual clock, writes, repeatability, stop and restart.

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/simconnect/builtin.h"
#include "platform/simconnect/simconnect.h"
#include "records.h"
#include "sim/simulator.h"

namespace {

using sctest::at;
using sctest::collect;
using sctest::Got;

// The main data block of the user aircraft as the program registers it: variable, unit, datum id.
struct MainDatum {
    const char* variable;
    const char* unit;
    std::uint32_t id;
};
// Each datum id appears once in this table, and the tagged-data test depends on that. pairs() keys
// a map by id, so the map's size equals the number of entries only while no two entries share an
// id. Units differ from the traffic definition: latitude is asked in radians here and in degrees
// there.
const MainDatum main_data[] = {
    {"Vertical Speed", "Feet per second", 0},
    {"Plane Latitude", "Radians", 22},
    {"Plane Longitude", "Radians", 23},
    {"Pitot Heat", "Bool", 1},
    {"Plane Altitude", "Feet", 24},
    {"Ground Altitude", "Meters", 26},
    {"Airspeed True", "Knots", 11},
    {"Airspeed Indicated", "Knots", 8},
    {"Ground Velocity", "Knots", 12},
    {"Airspeed Mach", "Mach", 9},
    {"Mach Max Operate", "Mach", 10},
    {"Plane Heading Degrees True", "Radians", 6},
    {"MagVar", "Degrees", 19},
    {"Plane Heading Degrees Magnetic", "Radians", 7},
    {"Simulation Rate", "Number", 2},
    {"G Force", "GForce", 3},
    {"Plane Bank Degrees", "Radians", 5},
    {"Plane Pitch Degrees", "Radians", 4},
    {"Velocity Body Z", "Feet per second", 16},
    {"Velocity Body Y", "Feet per second", 15},
    {"Velocity Body X", "Feet per second", 14},
    {"Gear Position", "Enum", 17},
    {"Flaps Handle Index", "Number", 18},
    {"NAV CDI:1", "Number", 20},
    {"NAV GSI:1", "Number", 21},
    {"Sim On Ground", "Bool", 28},
    {"Elevator Trim Indicator", "Number", 29},
    {"Ambient Temperature", "Celsius", 30},
    {"Ambient Pressure", "inHg", 35},
    {"Sea Level Pressure", "Millibars", 36},
    {"Ambient Wind Velocity", "Knots", 31},
    {"Ambient Wind Direction", "Degrees", 32},
    {"Fuel Total Quantity", "Gallons", 39},
    {"Fuel Total Capacity", "Gallons", 44},
    {"ENG FUEL FLOW GPH:0", "Gallons per hour", 40},
    {"ENG FUEL FLOW GPH:1", "Gallons per hour", 41},
    {"ENG FUEL FLOW GPH:2", "Gallons per hour", 42},
    {"ENG FUEL FLOW GPH:3", "Gallons per hour", 43},
    {"Total Weight", "Pounds", 38},
    {"Zulu Time", "Seconds", 47},
    {"Zulu Day of Year", "Number", 48},
    {"Zulu Year", "Number", 49},
    {"Time Zone Offset", "Seconds", 50},
    {"FLY BY WIRE ELAC SWITCH", "bool", 53},
    {"FLY BY WIRE FAC SWITCH", "bool", 55},
    {"FLY BY WIRE SEC SWITCH", "bool", 54},
    {"AUTO COORDINATION", "bool", 56},
    {"GENERAL ENG RPM:1", "Rpm", 57},
};

// Client events by id, 9 to 48.
const char* const client_events[] = {
    "NAV1_RADIO_SET", "NAV2_RADIO_SET", "COM_RADIO_SET", "XPNDR_SET", "AP_MASTER", "ADF_SET",
    "VOR1_SET", "TOGGLE_PUSHBACK", "TOGGLE_AFTERBURNER", "SMOKE_ON", "SMOKE_OFF", "GEAR_UP",
    "GEAR_DOWN", "SPOILERS_ON", "SPOILERS_OFF", "FLAPS_SET", "LANDING_LIGHTS_ON",
    "LANDING_LIGHTS_OFF", "STROBES_ON", "STROBES_OFF", "TOGGLE_NAV_LIGHTS", "PAUSE_ON",
    "PAUSE_OFF", "SIM_RATE_SET", "ELEVATOR_TRIM_SET", "BRAKES", "AXIS_LEFT_BRAKE_SET",
    "AXIS_RIGHT_BRAKE_SET", "VIEW_MODE", "JOYSTICK_CALIBRATE", "AUTORUDDER_TOGGLE",
    "THROTTLE1_SET", "FLY_BY_WIRE_ELAC_TOGGLE", "FLY_BY_WIRE_FAC_TOGGLE", "FLY_BY_WIRE_SEC_TOGGLE",
    "SIM_RATE_INCR", "SIM_RATE_DECR", "ENGINE_AUTO_SHUTDOWN", "ENGINE_AUTO_START",
    "PARKING_BRAKES"};
// A client event's id is this base plus its index in client_events. So PAUSE_ON at index 21 is id
// 30, LANDING_LIGHTS_ON at 16 is 25, SIM_RATE_INCR at 35 is 44 and PARKING_BRAKES at 39 is 48. The
// tests below send these literal ids.
constexpr std::uint32_t first_client_event = 9;

const char* const system_events[] = {"SimStart", "4sec", "1sec", "6Hz", "SimStop",
                                     "Paused", "Unpaused", "FlightLoaded", "FlightSaved"};
// Subscription ids are positions in system_events, because register_all subscribes each name with
// its index. This enum must keep the same order as that array.
enum : std::uint32_t { ev_simstart, ev_4sec, ev_1sec, ev_6hz, ev_simstop, ev_paused, ev_unpaused, ev_flightloaded, ev_flightsaved };

// These are the definition ids the tests use by name. register_all also fills definitions 3, 4, 10
// and 14, and the throttle loop fills definitions 7 to 9 after def_throttle1.
enum : std::uint32_t { def_main = 0, def_identity = 1, def_elevator = 5, def_throttle1 = 6, def_traffic = 15, def_initpos = 16 };

// Every line the connection logs is collected here. Tests compare this list to empty or count its
// entries, so SetUp clears it before each test.
std::vector<std::string> log_lines;
void sink(const char* line) { log_lines.emplace_back(line); }

// The fixture is shared by all tests. SetUp puts the clock, backend and log into a known state and
// stops any simulator still running. open() starts the simulator from start and connects. TearDown
// resets the process-wide settings.
class Builtin : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock is chosen before any simulator starts, so tick() advances time by
        // fixed steps and runs can be repeated.
        platform::clock_use_virtual();
        sc::select_backend("builtin");
        sc::log_reset();
        log_lines.clear();
        sc::set_log_sink(sink);
        // Stopping first means builtin_start in open() begins a fresh simulator even if an earlier
        // test left one running.
        sc::builtin_stop();
        // The start hook runs on each new simulator and adds one airport. The weather test finds
        // its observation by these coordinates and this ICAO code.
        sc::builtin_on_start([](skyvane::sim::Simulator& s) {
            skyvane::sim::Airport a;
            a.icao = "EDDN";
            a.name = "Nuernberg";
            a.lat_deg = 49.4987;
            a.lon_deg = 11.0669;
            a.elevation_ft = 1046.0;
            s.world().add_airport(a);
        });
        // Each test begins from default start settings with traffic off; only the traffic test
        // turns it on.
        start = sc::BuiltinStart{};
        start.traffic = false;
    }

    void TearDown() override
    {
        // Tests that close the connection themselves set h to null, so it is not closed a second
        // time here.
        if (h) SimConnect_Close(h);
        sc::builtin_stop();
        // The hook and the sink are process-wide. Clearing them keeps a later test from adding the
        // airport or writing into log_lines unless its own SetUp sets them again.
        sc::builtin_on_start(nullptr);
        sc::set_log_sink(nullptr);
    }

    // The configuration has to come before builtin_start, which reads it. A connection opens only
    // while the simulator runs, as StopQuitsAndStartAllowsAReconnection shows.
    void open()
    {
        sc::builtin_configure(start);
        ASSERT_TRUE(sc::builtin_start());
        ASSERT_EQ(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0), S_OK);
    }

    // What the program registers on a new connection (data definitions, events, subscriptions).
    void register_all()
    {
        // All main variables go into definition 0 as float32 with their datum id. Tagged requests
        // return that id next to each value.
        for (const auto& d : main_data)
            SimConnect_AddToDataDefinition(h, def_main, d.variable, d.unit, sc::DataType::float32, 0, d.id);
        // These fields have a null unit and the variable-length string type. Answers to this
        // definition are read back with SimConnect_RetrieveString.
        for (const char* v : {"TITLE", "ATC TYPE", "ATC ID", "ATC MODEL"})
            SimConnect_AddToDataDefinition(h, def_identity, v, nullptr, sc::DataType::stringv);
        // These four calls pass only the variable and the unit, so the data type and the remaining
        // arguments keep their defaults.
        SimConnect_AddToDataDefinition(h, 3, "Aileron Position", "Percent");
        SimConnect_AddToDataDefinition(h, 4, "Rudder Position", "Percent");
        SimConnect_AddToDataDefinition(h, def_elevator, "Elevator Position", "Percent");
        SimConnect_AddToDataDefinition(h, 10, "GEAR CENTER STEER ANGLE", "Percent");
        // Engines 1 to 4 map to definitions 6 to 9; for example, engine 3 gives 6 + 3 - 1 = 8.
        for (int i = 1; i <= 4; ++i)
            SimConnect_AddToDataDefinition(h, def_throttle1 + i - 1,
                                           ("GENERAL ENG THROTTLE LEVER POSITION:" + std::to_string(i)).c_str(),
                                           "percent");
        SimConnect_AddToDataDefinition(h, 14, "Indicated Altitude", "feet");
        for (std::uint32_t i = 0; i < std::size(client_events); ++i)
            SimConnect_MapClientEventToSimEvent(h, first_client_event + i, client_events[i]);
        // Ids 44 and 45 are SIM_RATE_INCR and SIM_RATE_DECR. Placing them in group 0 at the
        // highest priority lets a rate change made on the simulator side come back as an event
        // with group id 0.
        SimConnect_AddClientEventToNotificationGroup(h, 0, 44);
        SimConnect_AddClientEventToNotificationGroup(h, 0, 45);
        SimConnect_SetNotificationGroupPriority(h, 0, sc::group_priority_highest);
        // The field order fixes the byte layout of each answer. The title takes 256 bytes, four
        // 32-byte strings end at 384, and the 8-byte flight number ends at 392. Six doubles then
        // sit at 392, 400, 408, 416, 424 and 432, for 440 bytes in all.
        const std::tuple<const char*, const char*, sc::DataType> traffic[] = {
            {"Title", nullptr, sc::DataType::string256},
            {"ATC ID", nullptr, sc::DataType::string32},
            {"ATC MODEL", nullptr, sc::DataType::string32},
            {"ATC AIRLINE", nullptr, sc::DataType::string32},
            {"ATC TYPE", nullptr, sc::DataType::string32},
            {"ATC FLIGHT NUMBER", nullptr, sc::DataType::string8},
            {"Plane heading degrees magnetic", "Radians", sc::DataType::float64},
            {"Plane Altitude", "feet", sc::DataType::float64},
            {"Airspeed indicated", "Knots", sc::DataType::float64},
            {"Vertical speed", "Feet per second", sc::DataType::float64},
            {"Plane Latitude", "degrees", sc::DataType::float64},
            {"Plane Longitude", "degrees", sc::DataType::float64}};
        for (const auto& [v, u, t] : traffic) SimConnect_AddToDataDefinition(h, def_traffic, v, u, t);
        // Definition 16 holds one init_position value. Writing an sc::InitPosition to it moves the
        // user aircraft, as WritesReachTheControls checks.
        SimConnect_AddToDataDefinition(h, def_initpos, "Initial Position", nullptr, sc::DataType::init_position);
        // Each name is subscribed with its array index as the event id, which ties these names to
        // the ev_ enum.
        for (std::uint32_t i = 0; i < std::size(system_events); ++i)
            SimConnect_SubscribeToSystemEvent(h, i, system_events[i]);
    }

    // Advances the virtual clock one step, then dispatches once; everything delivered is collected
    // into the returned vector. Ten ticks make one second of program time in the tests below.
    std::vector<Got> tick()
    {
        platform::clock_tick();
        std::vector<Got> got;
        EXPECT_EQ(SimConnect_CallDispatch(h, collect, &got), S_OK);
        return got;
    }

    // Decodes a tagged answer. Each 8-byte entry is a uint32 datum id followed by a float value,
    // so a 16-byte block gives two pairs; trailing bytes too short for a full entry are ignored.
    static std::map<std::uint32_t, float> pairs(const Got& g)
    {
        const auto& r = g.as<sc::RecvSimObjectData>();
        std::map<std::uint32_t, float> out;
        for (std::uint32_t off = 0; off + 8 <= r.data_size(); off += 8)
            out[at<std::uint32_t>(r.data(), off)] = at<float>(r.data(), off + 4);
        return out;
    }

    static int count(const std::vector<Got>& got, sc::RecvKind kind)
    {
        int n = 0;
        for (const Got& g : got) n += g.kind() == kind;
        return n;
    }

    static int count_event(const std::vector<Got>& got, std::uint32_t id)
    {
        int n = 0;
        // The && stops on non-event records, so only event records are read as RecvEvent and
        // matched by id.
        for (const Got& g : got) n += g.kind() == sc::RecvKind::event && g.as<sc::RecvEvent>().event_id == id;
        return n;
    }

    // Reads the running simulator's current state directly, so tests can compare what the
    // connection reported with the values it came from.
    const skyvane::sim::AircraftState& state() { return sc::builtin_simulator()->state(); }

    sc::BuiltinStart start;
    sc::Handle h = nullptr;
};

// Every name the program registers is one the built-in simulator knows, and every client event
// is performed without complaint.
TEST_F(Builtin, KnowsEveryVariableAndEventTheProgramUses)
{
    open();
    register_all();
    // SIM_RATE_SET gets data 1, the real-time rate used elsewhere; every other event is sent with
    // 0.
    for (std::uint32_t i = 0; i < std::size(client_events); ++i) {
        std::uint32_t data = client_events[i] == std::string("SIM_RATE_SET") ? 1 : 0;
        SimConnect_TransmitClientEvent(h, sc::object_id_user, first_client_event + i, data,
                                       sc::group_priority_highest, sc::event_flag_group_id_is_priority);
    }
    // One dispatch returns the answers to everything sent above. Any exception names the failing
    // send id, and the empty log shows that no name was unknown.
    auto got = tick();
    for (const Got& g : got)
        if (g.kind() == sc::RecvKind::exception)
            ADD_FAILURE() << "exception " << static_cast<int>(g.as<sc::RecvException>().exception)
                          << " for send id " << g.as<sc::RecvException>().send_id;
    EXPECT_EQ(log_lines, std::vector<std::string>{});
}

TEST_F(Builtin, MainDataArrivesTaggedInTheUnitsAsked)
{
    start.on_ground = false;
    start.altitude_ft = 5000.0;
    start.airspeed_kt = 100.0;
    start.heading_deg = 90.0;
    open();
    register_all();
    // Changed plus tagged means only changed values are sent, each preceded by its datum id. On
    // the first frame every value counts as changed.
    SimConnect_RequestDataOnSimObject(h, 0, def_main, sc::object_id_user, sc::Period::visual_frame,
                                      sc::data_request_flag_changed | sc::data_request_flag_tagged);
    auto got = tick();
    const Got* data = nullptr;
    // The loop overwrites data each time, so the last data record in the dispatch is the one kept.
    for (const Got& g : got)
        if (g.kind() == sc::RecvKind::simobject_data) data = &g;
    ASSERT_NE(data, nullptr);
    auto v = pairs(*data);
    EXPECT_EQ(v.size(), std::size(main_data));  // the first answer carries everything

    const auto& s = state();
    // Angles asked in radians are compared with degrees times pi/180; for example, a heading of 90
    // degrees becomes about 1.5708.
    constexpr double deg = std::numbers::pi / 180.0;
    struct Check {
        std::uint32_t id;
        double expected;
        double tolerance;
    };
    // Each expected value is converted from the simulator's units to the unit asked for. Meters
    // divided by 0.3048 give feet, pascals divided by 3386.389 give inHg, and pascals divided by
    // 100 give millibars. Simulation rate, id 2, must read exactly 1.
    const Check checks[] = {
        {24, s.alt_msl_m / 0.3048, 0.5},
        {8, s.ias_kt, 0.01},
        {11, s.tas_kt, 0.01},
        {22, s.lat_deg * deg, 1e-6},
        {23, s.lon_deg * deg, 1e-6},
        {7, s.heading_magnetic_deg * deg, 1e-5},
        {6, s.heading_true_deg * deg, 1e-5},
        {19, s.magvar_deg, 1e-4},
        {35, s.ambient_pressure_pa / 3386.389, 1e-3},
        {36, s.sea_level_pressure_pa / 100.0, 0.01},
        {30, s.ambient_temperature_c, 0.01},
        {0, s.vertical_speed_mps / 0.3048, 0.01},
        {28, s.on_ground ? 1.0 : 0.0, 0.0},
        {2, 1.0, 0.0},
        {39, s.fuel_quantity_gal, 0.01},
    };
    for (const auto& c : checks) {
        SCOPED_TRACE(c.id);
        ASSERT_TRUE(v.count(c.id));
        // The tolerance grows by a millionth of the expected value to allow for float32 rounding;
        // for 5000 ft that adds 0.005.
        EXPECT_NEAR(v[c.id], c.expected, c.tolerance + 1e-6 * std::fabs(c.expected));
    }
    // Altitude and indicated speed must also stay near what the start asked for.
    EXPECT_NEAR(v[24], 5000.0, 50.0);
    EXPECT_NEAR(v[8], 100.0, 2.0);
}

// An air start without a speed: a helicopter hovers, an aeroplane flies its cruise speed.
TEST_F(Builtin, AnAirStartWithoutSpeedHoversAHelicopterAndCruisesAnAeroplane)
{
    // These are bounds on indicated airspeed after two seconds: near zero for the helicopter and a
    // cruise range for the aeroplane.
    const struct {
        const char* aircraft;
        double min_ias_kt, max_ias_kt;
    } cases[] = {{"b206", 0.0, 3.0}, {"c172", 90.0, 140.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.aircraft);
        // start is rebuilt on each pass because the loop changes it. The connection and simulator
        // are shut down at the end of each pass, so the next open starts a new flight.
        start = sc::BuiltinStart{};
        start.traffic = false;
        start.aircraft = c.aircraft;
        start.on_ground = false;
        start.altitude_ft = 2000.0;
        start.airspeed_kt = 0.0;
        open();
        for (int i = 0; i < 20; ++i) tick();  // two seconds untouched: a trimmed start stays put
        EXPECT_FALSE(state().on_ground);
        EXPECT_GE(state().ias_kt, c.min_ias_kt);
        EXPECT_LE(state().ias_kt, c.max_ias_kt);
        EXPECT_NEAR(state().alt_msl_m / 0.3048, 2000.0, 30.0);
        SimConnect_Close(h);
        h = nullptr;
        sc::builtin_stop();
    }
}

// "1sec", "4sec" and "6Hz" follow simulated time: the rate multiplies them, a pause stops them.
TEST_F(Builtin, PeriodicSystemEventsFollowSimulatedTime)
{
    struct Case {
        const char* description;
        double rate;
        // 100 ticks are 10 s of program time. At rate 4 that is 40 simulated seconds, which gives
        // 40 one-second events, 10 four-second events and 240 at 6 Hz.
        int one_sec, four_sec, six_hz;  // in 10 s of program time
    };
    const Case cases[] = {
        {"real time", 1.0, 10, 2, 60},
        {"four times", 4.0, 40, 10, 240},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        start.simulation_rate = c.rate;
        open();
        register_all();
        std::vector<Got> got;
        for (int i = 0; i < 100; ++i)
            for (Got& g : tick()) got.push_back(std::move(g));
        // SimStart arrives once per open, whatever the rate.
        EXPECT_EQ(count_event(got, ev_simstart), 1);
        EXPECT_EQ(count_event(got, ev_1sec), c.one_sec);
        EXPECT_EQ(count_event(got, ev_4sec), c.four_sec);
        EXPECT_EQ(count_event(got, ev_6hz), c.six_hz);
        SimConnect_Close(h);
        h = nullptr;
        sc::builtin_stop();
    }
}

TEST_F(Builtin, PauseStopsTheSimulatorAndIsReported)
{
    open();
    register_all();
    tick();
    // Id 30 is PAUSE_ON. The simulated time read right after must not change during the 30 ticks
    // that follow.
    SimConnect_TransmitClientEvent(h, 0, 30, 0, sc::group_priority_highest, sc::event_flag_group_id_is_priority);  // PAUSE_ON
    double t0 = sc::builtin_simulator()->simulated_time_s();
    std::vector<Got> got;
    for (int i = 0; i < 30; ++i)
        for (Got& g : tick()) got.push_back(std::move(g));
    EXPECT_EQ(count_event(got, ev_paused), 1);
    EXPECT_EQ(count_event(got, ev_1sec), 0);
    // The check is exact equality: not one simulated step is taken while paused.
    EXPECT_EQ(sc::builtin_simulator()->simulated_time_s(), t0);

    SimConnect_TransmitClientEvent(h, 0, 31, 0, sc::group_priority_highest, sc::event_flag_group_id_is_priority);  // PAUSE_OFF
    got.clear();
    // Ten ticks after PAUSE_OFF make one second, so exactly one 1sec event is expected.
    for (int i = 0; i < 10; ++i)
        for (Got& g : tick()) got.push_back(std::move(g));
    EXPECT_EQ(count_event(got, ev_unpaused), 1);
    EXPECT_EQ(count_event(got, ev_1sec), 1);

    // A pause made on the simulator side is reported through the same subscription as one sent by
    // the client.
    ASSERT_TRUE(sc::builtin_pilot_pause(true));
    EXPECT_EQ(count_event(tick(), ev_paused), 1);
}

TEST_F(Builtin, WritesReachTheControls)
{
    start.on_ground = false;
    start.altitude_ft = 5000.0;
    start.airspeed_kt = 100.0;
    open();
    register_all();
    double elevator = -50.0, throttle = 75.0;
    // The write is one value of 8 bytes: a double in percent. -50 percent must reach the elevator
    // as -0.5, and 75 percent must reach throttle 1 as 0.75.
    SimConnect_SetDataOnSimObject(h, def_elevator, sc::object_id_user, 0, 1, 8, &elevator);
    SimConnect_SetDataOnSimObject(h, def_throttle1, sc::object_id_user, 0, 1, 8, &throttle);
    // None of the ten ticks may raise an exception for the writes.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(count(tick(), sc::RecvKind::exception), 0);
    EXPECT_NEAR(state().elevator, -0.5, 1e-6);
    EXPECT_NEAR(state().throttle[0], 0.75, 1e-6);

    ASSERT_FALSE(state().parking_brake);
    ASSERT_FALSE(state().lights.landing);
    // Ids 48 and 25 come from first_client_event plus indices 39 and 16 in client_events.
    for (std::uint32_t id : {48u, 25u})  // PARKING_BRAKES (data 1: set), LANDING_LIGHTS_ON
        SimConnect_TransmitClientEvent(h, 0, id, 1, sc::group_priority_highest, sc::event_flag_group_id_is_priority);
    tick();
    EXPECT_TRUE(state().parking_brake);
    EXPECT_TRUE(state().lights.landing);

    // The checks below read the first three fields as latitude 49, longitude 11 and altitude 8000
    // ft.
    sc::InitPosition p{49.0, 11.0, 8000.0, 0.0, 0.0, 180.0, 0, 120};
    SimConnect_SetDataOnSimObject(h, def_initpos, sc::object_id_user, 0, 1, sizeof p, &p);
    tick();
    EXPECT_NEAR(state().lat_deg, 49.0, 0.01);
    EXPECT_NEAR(state().lon_deg, 11.0, 0.01);
    EXPECT_NEAR(state().alt_msl_m / 0.3048, 8000.0, 50.0);
}

// The same start and the same inputs on the virtual clock give the same flight, bit for bit.
TEST_F(Builtin, RunsOnTheVirtualClockAreRepeatable)
{
    start.on_ground = false;
    start.altitude_ft = 4000.0;
    start.airspeed_kt = 110.0;
    // Turbulence is used with a fixed seed; any randomness has to follow the seed for two flights
    // to match.
    start.turbulence = sc::BuiltinTurbulence::moderate;
    start.seed = 42;
    // Each flight opens, requests changed tagged main data every frame and drives the elevator
    // with a 10-percent sine. It records the raw words of every data record, then shuts down.
    auto fly = [&] {
        open();
        register_all();
        SimConnect_RequestDataOnSimObject(h, 0, def_main, sc::object_id_user, sc::Period::visual_frame,
                                          sc::data_request_flag_changed | sc::data_request_flag_tagged);
        std::vector<std::vector<std::uint64_t>> trace;
        for (int i = 0; i < 300; ++i) {
            double elevator = 10.0 * std::sin(i * 0.05);
            SimConnect_SetDataOnSimObject(h, def_elevator, sc::object_id_user, 0, 1, 8, &elevator);
            for (const Got& g : tick())
                if (g.kind() == sc::RecvKind::simobject_data) trace.push_back(g.words);
        }
        SimConnect_Close(h);
        h = nullptr;
        sc::builtin_stop();
        return trace;
    };
    auto first = fly();
    auto second = fly();
    // 300 records for 300 ticks shows that some value changes every frame, so the comparison
    // covers the whole flight.
    EXPECT_EQ(first.size(), 300u);
    // Comparing the whole vector checks every word, so a single differing bit fails the test.
    EXPECT_TRUE(first == second);
}

// The simulator quits: SimStop and quit reach the connection, opens fail until it runs again.
TEST_F(Builtin, StopQuitsAndStartAllowsAReconnection)
{
    open();
    register_all();
    tick();
    // The simulator is stopped while the connection is open. The next dispatch must carry exactly
    // SimStop and then quit, in that order.
    sc::builtin_stop();
    EXPECT_FALSE(sc::builtin_running());
    auto got = tick();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].as<sc::RecvEvent>().event_id, ev_simstop);
    EXPECT_EQ(got[1].kind(), sc::RecvKind::quit);
    // Closing a connection whose simulator has quit still succeeds.
    EXPECT_EQ(SimConnect_Close(h), S_OK);
    h = nullptr;

    sc::Handle other = nullptr;
    // With no simulator running, open returns a negative result and leaves the handle null.
    EXPECT_LT(SimConnect_Open(&other, "Skyvane", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(other, nullptr);

    // builtin_start is called without a new builtin_configure, so it runs with the settings open()
    // configured earlier.
    ASSERT_TRUE(sc::builtin_start());
    ASSERT_EQ(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0), S_OK);
    register_all();
    got = tick();
    // A new connection's first record is the open record, and SimStart follows in the same
    // dispatch.
    EXPECT_EQ(got[0].kind(), sc::RecvKind::open);
    EXPECT_EQ(count_event(got, ev_simstart), 1);
    EXPECT_EQ(count(got, sc::RecvKind::exception), 0);
}

TEST_F(Builtin, LoadedAndSavedFlightsAreAnnounced)
{
    open();
    register_all();
    tick();
    // This copies the current start and changes only the air-start settings.
    sc::BuiltinStart air = start;
    air.on_ground = false;
    air.altitude_ft = 6000.0;
    air.airspeed_kt = 100.0;
    ASSERT_TRUE(sc::builtin_load_flight(air));
    auto got = tick();
    std::vector<std::uint32_t> order;
    for (const Got& g : got) {
        if (g.kind() != sc::RecvKind::event) continue;
        auto id = g.as<sc::RecvEvent>().event_id;
        // Only the three events whose order matters are kept; other events in the same dispatch
        // are skipped.
        if (id == ev_simstop || id == ev_flightloaded || id == ev_simstart) order.push_back(id);
    }
    EXPECT_EQ(order, (std::vector<std::uint32_t>{ev_simstop, ev_flightloaded, ev_simstart}));
    EXPECT_FALSE(state().on_ground);

    // A save made on the simulator side is announced as FlightSaved.
    ASSERT_TRUE(sc::builtin_pilot_save_flight());
    EXPECT_EQ(count_event(tick(), ev_flightsaved), 1);
}

TEST_F(Builtin, UserAircraftAmongTheAircraftByType)
{
    open();
    register_all();
    tick();
    // Request 5 asks for aircraft within 200000 using the traffic layout. Request 1 asks for the
    // user object alone using the identity definition.
    SimConnect_RequestDataOnSimObjectType(h, 5, def_traffic, 200000, sc::SimObjectType::aircraft);
    SimConnect_RequestDataOnSimObjectType(h, 1, def_identity, 0, sc::SimObjectType::user);
    auto got = tick();
    const Got* user = nullptr;
    const Got* identity = nullptr;
    for (const Got& g : got) {
        if (g.kind() != sc::RecvKind::simobject_data_bytype) continue;
        const auto& r = g.as<sc::RecvSimObjectDataByType>();
        if (r.request_id == 5 && r.object_id == skyvane::sim::Simulator::kUserObjectId) user = &g;
        if (r.request_id == 1) identity = &g;
    }
    ASSERT_NE(user, nullptr);
    const auto& r = user->as<sc::RecvSimObjectDataByType>();
    // 440 bytes is the traffic layout added up: 256 + 4 * 32 + 8 + 6 * 8.
    ASSERT_EQ(r.data_size(), 440u);
    // The title field is 256 bytes, so at most 255 characters fit before the terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(r.data())), state().identity.title.substr(0, 255));
    // Altitude is the double at offset 400 and latitude the one at 424, in the feet and degrees
    // the traffic definition asked for.
    EXPECT_NEAR(at<double>(r.data(), 400), state().alt_msl_m / 0.3048, 0.5);
    EXPECT_NEAR(at<double>(r.data(), 424), state().lat_deg, 1e-9);

    ASSERT_NE(identity, nullptr);
    const char* p = reinterpret_cast<const char*>(identity->as<sc::RecvSimObjectDataByType>().data());
    const char* text = nullptr;
    std::uint32_t n = 0;
    // A stringv field has no fixed length. The helper is given the whole record and its size to
    // find the string that starts at p.
    ASSERT_EQ(SimConnect_RetrieveString(identity->recv(), identity->size, p, &text, &n), S_OK);
    EXPECT_EQ(std::string(text), state().identity.title);
}

TEST_F(Builtin, PilotRateChangeIsReportedThroughTheGroup)
{
    open();
    register_all();
    tick();
    // SIM_RATE_INCR from the simulator side comes back as client event 44 in group 0, because
    // register_all put 44 into that group. The rate goes from 1 to 2.
    ASSERT_TRUE(sc::builtin_pilot_event("SIM_RATE_INCR"));
    auto got = tick();
    ASSERT_EQ(count_event(got, 44), 1);
    for (const Got& g : got) {
        if (g.kind() == sc::RecvKind::event && g.as<sc::RecvEvent>().event_id == 44) {
            EXPECT_EQ(g.as<sc::RecvEvent>().group_id, 0u);
        }
    }
    EXPECT_EQ(sc::builtin_simulator()->simulation_rate(), 2.0);
}

TEST_F(Builtin, WeatherNearAnAirportOrExceptionFifteen)
{
    open();
    // 49.5, 11.0 lies next to the airport SetUp adds at 49.4987, 11.0669. The first and third
    // requests share id 2, so they are told apart only by order of arrival.
    SimConnect_WeatherRequestObservationAtNearestStation(h, 2, 49.5f, 11.0f);
    SimConnect_WeatherRequestObservationAtStation(h, 3, "EDDN");
    // This point is far from the only airport SetUp adds. The answer is the exception
    // weather_unable_to_get_observation rather than an observation.
    SimConnect_WeatherRequestObservationAtNearestStation(h, 2, -40.0f, -150.0f);  // open ocean
    auto got = tick();
    std::vector<const Got*> answers;
    for (const Got& g : got)
        if (g.kind() == sc::RecvKind::weather_observation || g.kind() == sc::RecvKind::exception)
            answers.push_back(&g);
    // Answers arrive in request order: two observations, then the exception.
    ASSERT_EQ(answers.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(answers[i]->kind(), sc::RecvKind::weather_observation);
        // Both observations begin with the station code, so the nearest-station lookup and the
        // lookup by code find the same airport.
        EXPECT_EQ(std::string(answers[i]->as<sc::RecvWeatherObservation>().metar()).substr(0, 5), "EDDN ");
    }
    ASSERT_EQ(answers[2]->kind(), sc::RecvKind::exception);
    EXPECT_EQ(answers[2]->as<sc::RecvException>().exception, sc::ExceptionCode::weather_unable_to_get_observation);
}

TEST_F(Builtin, UnknownNamesAreReportedOnce)
{
    open();
    // A bad variable, a bad unit and an unknown event are each used three times, and the event is
    // also sent three times. The log must hold three lines, one per distinct name, so neither the
    // repeats nor the sends add lines.
    for (int i = 0; i < 3; ++i) {
        SimConnect_AddToDataDefinition(h, 0, "PLANE WARP FACTOR", "Number");
        SimConnect_AddToDataDefinition(h, 0, "PLANE ALTITUDE", "parsecs");
        SimConnect_MapClientEventToSimEvent(h, 60, "ENGAGE_WARP");
        SimConnect_TransmitClientEvent(h, 0, 60, 0, sc::group_priority_highest, sc::event_flag_group_id_is_priority);
    }
    tick();
    EXPECT_EQ(log_lines.size(), 3u);
}

TEST_F(Builtin, AStartThatCannotBeFlownFailsTheOpen)
{
    // The simulator cannot load an aircraft by this name. The start fails, opens fail without
    // setting the handle, and the first log line names the aircraft.
    start.aircraft = "no-such-aircraft";
    sc::builtin_configure(start);
    EXPECT_FALSE(sc::builtin_start());
    EXPECT_LT(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(h, nullptr);
    ASSERT_FALSE(log_lines.empty());
    EXPECT_NE(log_lines[0].find("no-such-aircraft"), std::string::npos);
}

}  // namespace

namespace {

// Traffic around the airport answers the traffic definition with its own values, each kind to
// its own request.
TEST_F(Builtin, TrafficObjectsAnswerTheTrafficDefinition)
{
    // Only this test runs with traffic. Fifty ticks let five seconds pass before the requests.
    start.traffic = true;
    open();
    register_all();
    for (int i = 0; i < 50; ++i) tick();
    SimConnect_RequestDataOnSimObjectType(h, 5, def_traffic, 200000, sc::SimObjectType::aircraft);
    // Aircraft and helicopters go to separate requests, 5 and 6, with the same layout. Each object
    // must answer only the request for its kind.
    SimConnect_RequestDataOnSimObjectType(h, 6, def_traffic, 200000, sc::SimObjectType::helicopter);
    // The answers carry the values of the moment they were asked for.
    std::map<std::uint32_t, skyvane::sim::TrafficObject> asked;
    // The snapshot is taken after the requests but before the dispatch, the moment the answers
    // describe, so values can be compared to 1e-9.
    for (const auto& o : sc::builtin_simulator()->objects_within(skyvane::sim::ObjectKind::All, 200000))
        asked[o.id] = o;
    auto got = tick();
    constexpr double deg = std::numbers::pi / 180.0;
    int traffic_seen = 0;
    for (const Got& g : got) {
        if (g.kind() != sc::RecvKind::simobject_data_bytype) continue;
        const auto& r = g.as<sc::RecvSimObjectDataByType>();
        if (r.object_id == skyvane::sim::Simulator::kUserObjectId) {
            // The user's aircraft answers the aircraft request and is left out of the traffic
            // count.
            EXPECT_EQ(r.request_id, 5u);  // the user flies an aeroplane
            continue;
        }
        ASSERT_TRUE(asked.count(r.object_id));
        // operator[] on asked is reached only after the count check above has passed.
        const skyvane::sim::TrafficObject* o = &asked[r.object_id];
        SCOPED_TRACE(o->title);
        ++traffic_seen;
        EXPECT_EQ(r.request_id, o->kind == skyvane::sim::ObjectKind::Helicopter ? 6u : 5u);
        const std::byte* d = r.data();
        // The offsets and truncation follow the traffic layout. 255, 31 and 7 characters leave
        // room for the terminator in fields of 256, 32 and 8 bytes.
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d)), o->title.substr(0, 255));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 256)), o->atc_id.substr(0, 31));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 288)), o->atc_model.substr(0, 31));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 320)), o->atc_airline.substr(0, 31));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 352)), o->atc_type.substr(0, 31));
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(d + 384)), o->atc_flight_number.substr(0, 7));
        // Heading was asked in radians; the other doubles were asked in feet, knots, feet per
        // second and degrees.
        EXPECT_NEAR(at<double>(d, 392), o->heading_magnetic_deg * deg, 1e-9);
        EXPECT_NEAR(at<double>(d, 400), o->alt_ft, 1e-9);
        EXPECT_NEAR(at<double>(d, 408), o->ias_kt, 1e-9);
        EXPECT_NEAR(at<double>(d, 416), o->vertical_speed_fps, 1e-9);
        EXPECT_NEAR(at<double>(d, 424), o->lat_deg, 1e-9);
        EXPECT_NEAR(at<double>(d, 432), o->lon_deg, 1e-9);
    }
    // At least one traffic object must answer, or the checks above would prove nothing.
    EXPECT_GT(traffic_seen, 0);
}

}  // namespace

namespace {

// Dispatches at uneven intervals (the real clock's way): every whole simulated second, 4 s and
// sixth of a second passed is reported exactly once, whatever the cut between dispatches.
TEST_F(Builtin, PeriodicSystemEventsAtUnevenDispatches)
{
    // The seven waits add up to 1397 ms. 140 dispatches make 20 rounds, or 27.94 s of program
    // time, and at rate 2 about 55.9 s of simulated time, above the 50 s asserted.
    start.simulation_rate = 2.0;
    open();
    register_all();
    std::vector<Got> got;
    const double t0 = sc::builtin_simulator()->simulated_time_s();
    const std::uint64_t waits_ms[] = {37, 1, 250, 3, 90, 1000, 16};
    for (int i = 0; i < 140; ++i) {
        // The waits advance the virtual clock by uneven amounts, from 1 ms to a whole second, so
        // period boundaries fall anywhere within a dispatch.
        platform::clock_wait_ms(waits_ms[i % std::size(waits_ms)]);
        EXPECT_EQ(SimConnect_CallDispatch(h, collect, &got), S_OK);
    }
    const double t1 = sc::builtin_simulator()->simulated_time_s();
    ASSERT_GT(t1 - t0, 50.0);
    // Whole periods, counted on the simulator's fixed steps; a hair of tolerance for the
    // floating-point time at an exact period boundary.
    auto periods = [&](double per_s) {
        // This counts the boundaries crossed between t0 and t1. With t0 = 0.5 and t1 = 56.4,
        // one-second periods give 56 - 0 = 56 and four-second periods give 14 - 0 = 14.
        return static_cast<int>(std::floor(t1 * per_s + 1e-6) - std::floor(t0 * per_s + 1e-6));
    };
    EXPECT_EQ(count_event(got, ev_1sec), periods(1.0));
    EXPECT_EQ(count_event(got, ev_4sec), periods(0.25));
    EXPECT_EQ(count_event(got, ev_6hz), periods(6.0));
}

}  // namespace
