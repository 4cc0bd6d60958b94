// The FlightGear backend against a fake FlightGear on loopback: every mapping of the data file,
// the sign conventions of the built-in simulator, client events, the sequence echo, system events
// from the stream's clock, stream loss and reconnection, garbage datagrams, and a telnet interface
// that does not answer. The program clock is virtual; only socket delivery takes real time.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "fake_flightgear.h"
#include "platform/clock/clock.h"
#include "platform/simconnect/flightgear/flightgear.h"
#include "platform/simconnect/flightgear/net.h"
#include "platform/simconnect/simconnect.h"
#include "platform/simconnect/tables.h"
#include "records.h"

namespace {

using fgtest::FakeFlightGear;
using fgtest::TelnetStub;
using sctest::at;
using sctest::collect;
using sctest::Got;

constexpr double deg = std::numbers::pi / 180.0;

// Real time allowed for the telnet worker to do a job; generous for sanitizer builds on a busy
// machine. Tests wait for the outcome, never for this long when things work.
constexpr auto worker_patience = std::chrono::seconds(10);

template <class Pred>
bool eventually(Pred pred)
{
    auto until = std::chrono::steady_clock::now() + worker_patience;
    while (std::chrono::steady_clock::now() < until) {
        if (pred()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return pred();
}

const sc::fg::Mapping& shipped()
{
    static const sc::fg::Mapping m = *sc::fg::load_mapping(sc::flightgear_map_file(), nullptr);
    return m;
}

class FlightGearBackend : public ::testing::Test {
protected:
    void SetUp() override
    {
        platform::clock_use_virtual();
        sc::log_reset();
        sc::take_log_lines();
        telnet = std::make_unique<TelnetStub>(silent_telnet());
        fake = std::make_unique<FakeFlightGear>(shipped());
        sc::FlightGearConfig c;
        c.stream_port = 0;
        c.control_port = fake->control_port();
        c.telnet_port = telnet->port();
        sc::flightgear_configure(c);
        sc::select_backend("flightgear");
        // The first attempt binds the stream port; nothing streams yet, so it fails.
        EXPECT_TRUE(FAILED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
        port = sc::flightgear_stats().stream_port;
        ASSERT_NE(port, 0);
        fake->set("/sim/time/elapsed-sec", 10.0);
        fake->set("/sim/speed-up", 1.0);
        fake->set("/controls/gear/gear-down", 1.0);
        fake->set("/instrumentation/nav[0]/frequencies/selected-mhz", 110.5);
    }

    void TearDown() override
    {
        if (h) SimConnect_Close(h);
        h = nullptr;
        sc::select_backend("builtin");
        sc::flightgear_configure(sc::FlightGearConfig{});
        platform::clock_use_real();
    }

    virtual bool silent_telnet() const { return false; }

    void connect()
    {
        fake->send_line(port);
        ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
        got.clear();
    }

    // One tick: the fake streams a line (its clock advanced by the tick), then the dispatch.
    void tick(bool stream = true)
    {
        platform::clock_tick();
        if (stream) {
            fake->set("/sim/time/elapsed-sec", fake->get("/sim/time/elapsed-sec") + 0.1);
            fake->send_line(port);
        }
        SimConnect_CallDispatch(h, collect, &got);
    }

    std::vector<std::string> last_controls()
    {
        auto all = fake->take_controls();
        return all.empty() ? std::vector<std::string>{} : all.back();
    }

    double control_field(const std::vector<std::string>& packet, const char* name)
    {
        int i = sc::fg::find_control(shipped(), name);
        EXPECT_GE(i, 0) << name;
        if (i < 0 || static_cast<std::size_t>(i) >= packet.size()) return NAN;
        return std::stod(packet[static_cast<std::size_t>(i)]);
    }

    std::vector<std::uint32_t> events_received() const
    {
        std::vector<std::uint32_t> ids;
        for (const Got& g : got)
            if (g.kind() == sc::RecvKind::event) ids.push_back(g.as<sc::RecvEvent>().event_id);
        return ids;
    }

    // The value of the one float64 datum of definition `def` read once from the user aircraft.
    double read_once(sc::DefinitionId def)
    {
        got.clear();
        SimConnect_RequestDataOnSimObject(h, 90, def, sc::object_id_user, sc::Period::once);
        SimConnect_CallDispatch(h, collect, &got);
        for (const Got& g : got)
            if (g.kind() == sc::RecvKind::simobject_data && g.as<sc::RecvSimObjectData>().request_id == 90)
                return at<double>(g.as<sc::RecvSimObjectData>().data(), 0);
        ADD_FAILURE() << "no answer for definition " << def;
        return NAN;
    }

    bool logged(const std::string& part)
    {
        for (const std::string& l : sc::take_log_lines()) {
            log_seen.push_back(l);
        }
        for (const std::string& l : log_seen)
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::unique_ptr<TelnetStub> telnet;
    std::unique_ptr<FakeFlightGear> fake;
    std::uint16_t port = 0;
    sc::Handle h = nullptr;
    std::vector<Got> got;
    std::vector<std::string> log_seen;
};

// Each variable read from one property value set in the stream: FlightGear's property and unit
// turned into the simulator variable in the unit the program asks for.
struct Reading {
    const char* variable;
    const char* unit;
    const char* property;
    double fg_value;
    double expected;
};
const Reading readings[] = {
    {"Vertical Speed", "Feet per second", "/velocities/vertical-speed-fps", 12.5, 12.5},
    {"Plane Latitude", "Radians", "/position/latitude-deg", 21.3187, 21.3187 * deg},
    {"Plane Longitude", "Radians", "/position/longitude-deg", -157.9224, -157.9224 * deg},
    {"Pitot Heat", "Bool", "/controls/anti-ice/pitot-heat", 1, 1},
    {"Plane Altitude", "Feet", "/position/altitude-ft", 3012, 3012},
    {"Ground Altitude", "Meters", "/position/ground-elev-m", 4.5, 4.5},
    {"Airspeed True", "Knots", "/fdm/jsbsim/velocities/vtrue-kts", 104, 104},
    {"Airspeed Indicated", "Knots", "/velocities/airspeed-kt", 100, 100},
    {"Ground Velocity", "Knots", "/velocities/groundspeed-kt", 96, 96},
    {"Airspeed Mach", "Mach", "/velocities/mach", 0.16, 0.16},
    {"Plane Heading Degrees True", "Radians", "/orientation/heading-deg", 80, 80 * deg},
    {"MagVar", "Degrees", "/environment/magnetic-variation-deg", 9.5, 9.5},
    {"Plane Heading Degrees Magnetic", "Radians", "/orientation/heading-magnetic-deg", 70.5, 70.5 * deg},
    {"Simulation Rate", "Number", "/sim/speed-up", 2, 2},
    {"G Force", "GForce", "/accelerations/pilot-g", 1.2, 1.2},
    // Simulator signs: bank > 0 left wing down, pitch > 0 nose down; FlightGear's are the opposite.
    {"Plane Bank Degrees", "Radians", "/orientation/roll-deg", 20, -20 * deg},
    {"Plane Pitch Degrees", "Radians", "/orientation/pitch-deg", 5, -5 * deg},
    {"Velocity Body Z", "Feet per second", "/velocities/uBody-fps", 170, 170},
    {"Velocity Body Y", "Feet per second", "/velocities/wBody-fps", 8, -8},  // w is down, Y up
    {"Velocity Body X", "Feet per second", "/velocities/vBody-fps", -3, -3},
    {"Gear Position", "Enum", "/gear/gear[0]/position-norm", 1, 1},
    {"Flaps Handle Index", "Number", "/controls/flight/flaps", 0.5, 2},
    // Needle deflected right (fly right): the centre line is to the right, positive.
    {"NAV CDI:1", "Number", "/instrumentation/nav[0]/heading-needle-deflection-norm", 0.5, 63.5},
    // Glide-slope needle up (fly up): the aircraft is below the path, negative.
    {"NAV GSI:1", "Number", "/instrumentation/nav[0]/gs-needle-deflection-norm", 0.5, -59.5},
    {"Elevator Trim Indicator", "Number", "/controls/flight/elevator-trim", -0.25, 0.25},
    {"Ambient Temperature", "Celsius", "/environment/temperature-degc", 21, 21},
    {"Ambient Pressure", "inHg", "/environment/pressure-inhg", 26.8, 26.8},
    {"Sea Level Pressure", "Millibars", "/environment/pressure-sea-level-inhg", 29.92, 29.92 * 33.86389},
    {"Ambient Wind Velocity", "Knots", "/environment/wind-speed-kt", 12, 12},
    {"Ambient Wind Direction", "Degrees", "/environment/wind-from-heading-deg", 60, 60},
    {"Fuel Total Quantity", "Gallons", "/consumables/fuel/total-fuel-gal_us", 40, 40},
    {"ENG FUEL FLOW GPH:0", "Gallons per hour", "/engines/engine[0]/fuel-flow-gph", 9, 9},
    {"ENG FUEL FLOW GPH:3", "Gallons per hour", "/engines/engine[3]/fuel-flow-gph", 2, 2},
    {"Total Weight", "Pounds", "/fdm/jsbsim/inertia/weight-lbs", 2300, 2300},
    {"Zulu Year", "Number", "/sim/time/utc/year", 2026, 2026},
    {"Time Zone Offset", "Seconds", "/sim/time/local-offset", -36000, 36000},
    {"GENERAL ENG RPM:1", "Rpm", "/engines/engine[0]/rpm", 2350, 2350},
    {"Indicated Altitude", "feet", "/instrumentation/altimeter/indicated-altitude-ft", 2990, 2990},
    {"Aileron Position", "Percent", "/controls/flight/aileron", 0.3, 30},
    {"Rudder Position", "Percent", "/controls/flight/rudder", -0.2, -20},
    {"Elevator Position", "Percent", "/controls/flight/elevator", 0.1, -10},  // FlightGear +: nose down
    {"GENERAL ENG THROTTLE LEVER POSITION:1", "percent", "/controls/engines/engine[0]/throttle", 0.75, 75},
};

TEST_F(FlightGearBackend, EveryMappedPropertyArrivesConvertedWithTheSimulatorsSigns)
{
    for (const Reading& r : readings) fake->set(r.property, r.fg_value);
    connect();
    for (std::size_t i = 0; i < std::size(readings); ++i)
        SimConnect_AddToDataDefinition(h, static_cast<sc::DefinitionId>(100 + i), readings[i].variable,
                                       readings[i].unit, sc::DataType::float64);
    tick();
    for (std::size_t i = 0; i < std::size(readings); ++i) {
        const Reading& r = readings[i];
        EXPECT_NEAR(read_once(static_cast<sc::DefinitionId>(100 + i)), r.expected, 1e-6 * std::max(1.0, std::fabs(r.expected)))
            << r.variable << " from " << r.property << " = " << r.fg_value;
    }
}

// On the ground when any wheel is: after a touchdown in a crosswind the aircraft rolls on one main
// wheel and the nose wheel, and the roll-out must know it is on the ground.
TEST_F(FlightGearBackend, OnTheGroundOnAnyWheel)
{
    struct Case {
        const char* what;
        double nose, left, right, expected;
    } cases[] = {
        {"flying", 0, 0, 0, 0},
        {"left main only", 0, 1, 0, 1},
        {"right main only", 0, 0, 1, 1},
        {"nose wheel only", 1, 0, 0, 1},
        {"all three", 1, 1, 1, 1},
    };
    connect();
    SimConnect_AddToDataDefinition(h, 100, "Sim On Ground", "Bool");
    for (const Case& c : cases) {
        fake->set("/gear/gear[0]/wow", c.nose);
        fake->set("/gear/gear[1]/wow", c.left);
        fake->set("/gear/gear[2]/wow", c.right);
        tick();
        EXPECT_DOUBLE_EQ(read_once(100), c.expected) << c.what;
    }
}

TEST_F(FlightGearBackend, DerivedAndKeptValues)
{
    fake->set("/sim/time/utc/hour", 13);
    fake->set("/sim/time/utc/minute", 5);
    fake->set("/sim/time/utc/second", 7);
    fake->set("/sim/time/utc/year", 2026);
    fake->set("/sim/time/utc/month", 12);
    fake->set("/sim/time/utc/day", 12);
    fake->set("/consumables/fuel/tank[0]/capacity-gal_us", 28);
    fake->set("/consumables/fuel/tank[1]/capacity-gal_us", 28);
    connect();
    SimConnect_AddToDataDefinition(h, 100, "Zulu Time", "Seconds");
    SimConnect_AddToDataDefinition(h, 101, "Zulu Day of Year", "Number");
    SimConnect_AddToDataDefinition(h, 102, "Fuel Total Capacity", "Gallons");
    SimConnect_AddToDataDefinition(h, 103, "FLY BY WIRE ELAC SWITCH", "bool");
    SimConnect_AddToDataDefinition(h, 104, "Mach Max Operate", "Mach");
    tick();
    EXPECT_DOUBLE_EQ(read_once(100), 13 * 3600 + 5 * 60 + 7);
    EXPECT_DOUBLE_EQ(read_once(101), 346);
    EXPECT_DOUBLE_EQ(read_once(102), 56);
    EXPECT_DOUBLE_EQ(read_once(103), 0);
    EXPECT_GT(read_once(104), 0);
    // What FlightGear lacks is said once, then kept: the toggle's state reads back.
    EXPECT_TRUE(logged("FlightGear has no \"FLY BY WIRE ELAC SWITCH\": kept as state"));
    SimConnect_MapClientEventToSimEvent(h, 41, "FLY_BY_WIRE_ELAC_TOGGLE");
    SimConnect_TransmitClientEvent(h, 0, 41, 0, sc::group_priority_highest, 0);
    EXPECT_DOUBLE_EQ(read_once(103), 1);
    EXPECT_TRUE(logged("FlightGear has no event \"FLY_BY_WIRE_ELAC_TOGGLE\": kept as state"));
}

TEST_F(FlightGearBackend, ControlWritesKeepTheBuiltInSignsAndEveryFieldGoesInEveryPacket)
{
    fake->set("/controls/engines/engine[0]/throttle", 0.6);
    fake->set("/controls/flight/flaps", 0.25);
    connect();
    SimConnect_AddToDataDefinition(h, 3, "Aileron Position", "Percent");
    SimConnect_AddToDataDefinition(h, 4, "Rudder Position", "Percent");
    SimConnect_AddToDataDefinition(h, 5, "Elevator Position", "Percent");
    tick();
    // Before anything is written the vector holds FlightGear's own values.
    auto first = last_controls();
    ASSERT_EQ(first.size(), shipped().controls.size() + shipped().mirrors.size() + 1);
    EXPECT_DOUBLE_EQ(control_field(first, "throttle1"), 0.6);
    EXPECT_DOUBLE_EQ(control_field(first, "flaps"), 0.25);
    EXPECT_DOUBLE_EQ(control_field(first, "gear-down"), 1);
    EXPECT_DOUBLE_EQ(control_field(first, "nav1-mhz"), 110.5);

    double elevator = 50, aileron = 30, rudder = -20;  // percent: stick back, right, left pedal
    SimConnect_SetDataOnSimObject(h, 5, 0, 0, 1, 8, &elevator);
    SimConnect_SetDataOnSimObject(h, 3, 0, 0, 1, 8, &aileron);
    SimConnect_SetDataOnSimObject(h, 4, 0, 0, 1, 8, &rudder);
    tick();
    auto p = last_controls();
    ASSERT_EQ(p.size(), shipped().controls.size() + shipped().mirrors.size() + 1);
    EXPECT_DOUBLE_EQ(control_field(p, "elevator"), -0.5);  // FlightGear: negative pitches up
    EXPECT_DOUBLE_EQ(control_field(p, "aileron"), 0.3);
    EXPECT_DOUBLE_EQ(control_field(p, "rudder"), -0.2);
    EXPECT_DOUBLE_EQ(control_field(p, "throttle1"), 0.6);  // untouched fields go along unchanged

    // A mirrored control goes out twice: its own field and, after all controls, the mirror's.
    SimConnect_AddToDataDefinition(h, 6, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent");
    double throttle = 85;
    SimConnect_SetDataOnSimObject(h, 6, 0, 0, 1, 8, &throttle);
    tick();
    p = last_controls();
    ASSERT_EQ(p.size(), shipped().controls.size() + shipped().mirrors.size() + 1);
    EXPECT_DOUBLE_EQ(control_field(p, "throttle1"), 0.85);
    EXPECT_DOUBLE_EQ(std::stod(p[shipped().controls.size()]), 0.85) << "the current-engine throttle";

    // Out of range is clamped; the written value reads back as the simulator variable.
    elevator = 250;
    SimConnect_SetDataOnSimObject(h, 5, 0, 0, 1, 8, &elevator);
    tick();
    EXPECT_DOUBLE_EQ(control_field(last_controls(), "elevator"), -1.0);
    EXPECT_DOUBLE_EQ(read_once(5), 100);
}

// A client event, its data, and where it must land.
struct EventCase {
    const char* event;
    std::uint32_t data;
    const char* control;   // a control-vector field ...
    const char* property;  // ... or a telnet write
    double expected;
};
const EventCase event_cases[] = {
    {"NAV1_RADIO_SET", 0x11090, "nav1-mhz", nullptr, 110.90},
    {"GEAR_UP", 0, "gear-down", nullptr, 0},
    {"GEAR_DOWN", 0, "gear-down", nullptr, 1},
    {"FLAPS_SET", 2 * 4095, "flaps", nullptr, 8190.0 / 16383.0},
    {"THROTTLE1_SET", 16383, "throttle1", nullptr, 1.0},
    {"ELEVATOR_TRIM_SET", 16383, "elevator-trim", nullptr, -1.0},  // full nose-up trim
    {"AXIS_LEFT_BRAKE_SET", static_cast<std::uint32_t>(-16383), "brake-left", nullptr, 0.0},
    {"AXIS_RIGHT_BRAKE_SET", 16383, "brake-right", nullptr, 1.0},
    {"NAV2_RADIO_SET", 0x11350, nullptr, "/instrumentation/nav[1]/frequencies/selected-mhz", 113.5},
    {"COM_RADIO_SET", 0x12345, nullptr, "/instrumentation/comm[0]/frequencies/selected-mhz", 123.45},
    {"XPNDR_SET", 0x7000, nullptr, "/instrumentation/transponder/id-code", 7000},
    {"ADF_SET", 0x0345, nullptr, "/instrumentation/adf[0]/frequencies/selected-khz", 345},
    {"VOR1_SET", 265, nullptr, "/instrumentation/nav[0]/radials/selected-deg", 265},
    {"PARKING_BRAKES", 1, nullptr, "/controls/gear/brake-parking", 1},
    {"SPOILERS_ON", 0, nullptr, "/controls/flight/spoilers", 1},
    {"LANDING_LIGHTS_ON", 0, nullptr, "/controls/lighting/landing-lights", 1},
    {"STROBES_OFF", 0, nullptr, "/controls/lighting/strobe", 0},
    {"TOGGLE_NAV_LIGHTS", 0, nullptr, "/controls/lighting/nav-lights", 1},  // streamed 0
    {"PAUSE_ON", 0, nullptr, "/sim/freeze/clock", 1},
    {"SIM_RATE_SET", 4, nullptr, "/sim/speed-up", 4},
    {"SIM_RATE_INCR", 0, nullptr, "/sim/speed-up", 2},  // streamed 1x
    {"ENGINE_AUTO_SHUTDOWN", 0, nullptr, "/controls/engines/engine[0]/magnetos", 0},
};

TEST_F(FlightGearBackend, ClientEventsLandInTheControlVectorOrAsTelnetWrites)
{
    connect();
    tick();
    sc::ClientEventId id = 9;
    for (const EventCase& e : event_cases) {
        SCOPED_TRACE(e.event);
        SimConnect_MapClientEventToSimEvent(h, id, e.event);
        SimConnect_TransmitClientEvent(h, 0, id, e.data, sc::group_priority_highest, 0);
        ++id;
        tick();
        if (e.control) {
            EXPECT_NEAR(control_field(last_controls(), e.control), e.expected, 1e-9);
        } else {
            EXPECT_TRUE(eventually([&] {
                std::string v = telnet->property(e.property);
                return !v.empty() && std::fabs(std::stod(v) - e.expected) < 1e-6;
            })) << e.property << " = '" << telnet->property(e.property) << "'";
        }
    }
    for (const std::string& l : sc::take_log_lines()) EXPECT_EQ(l.find("telnet"), std::string::npos) << l;
}

TEST_F(FlightGearBackend, MovingTheAircraftAndStartingTheEngineAreTelnetWrites)
{
    connect();
    SimConnect_AddToDataDefinition(h, 16, "Initial Position", nullptr, sc::DataType::init_position);
    // Simulator signs: pitch 3 nose down, bank 10 left wing down.
    sc::InitPosition p{21.25, -157.9, 3000, 3, 10, 80, 0, 100};
    SimConnect_SetDataOnSimObject(h, 16, 0, 0, 1, sizeof p, &p);
    SimConnect_MapClientEventToSimEvent(h, 47, "ENGINE_AUTO_START");
    SimConnect_TransmitClientEvent(h, 0, 47, 0, sc::group_priority_highest, 0);
    tick();
    const std::pair<const char*, double> expected[] = {
        {"/position/latitude-deg", 21.25}, {"/position/longitude-deg", -157.9}, {"/position/altitude-ft", 3000},
        {"/orientation/heading-deg", 80},   {"/orientation/pitch-deg", -3},     {"/orientation/roll-deg", -10},
        {"/controls/switches/magnetos", 3}, {"/controls/engines/engine[0]/mixture", 1},
    };
    for (auto [property, value] : expected)
        EXPECT_TRUE(eventually([&] {
            std::string v = telnet->property(property);
            return !v.empty() && std::fabs(std::stod(v) - value) < 1e-9;
        })) << property << " = '" << telnet->property(property) << "'";
    // The starter is let go after its wait, never before it was engaged.
    // On the ground the altitude is the ground's, not the record's.
    fake->set("/position/ground-elev-m", 30.48);
    tick();
    p.on_ground = 1;
    p.altitude = 0;
    SimConnect_SetDataOnSimObject(h, 16, 0, 0, 1, sizeof p, &p);
    EXPECT_TRUE(eventually([&] {
        std::string v = telnet->property("/position/altitude-ft");
        return !v.empty() && std::fabs(std::stod(v) - 100) < 1e-6;
    })) << telnet->property("/position/altitude-ft");
    EXPECT_TRUE(eventually([&] {
        auto c = telnet->commands();
        auto on = std::find(c.begin(), c.end(), "set /controls/engines/engine[0]/starter 1");
        auto off = std::find(c.begin(), c.end(), "set /controls/engines/engine[0]/starter 0");
        return on != c.end() && off != c.end() && on < off;
    }));
}

TEST_F(FlightGearBackend, ThePilotsRateChangesAreReportedSkyvanesOwnAreNot)
{
    connect();
    SimConnect_MapClientEventToSimEvent(h, 32, "SIM_RATE_SET");
    SimConnect_MapClientEventToSimEvent(h, 44, "SIM_RATE_INCR");
    SimConnect_MapClientEventToSimEvent(h, 45, "SIM_RATE_DECR");
    SimConnect_AddClientEventToNotificationGroup(h, 0, 44);
    SimConnect_AddClientEventToNotificationGroup(h, 0, 45);
    SimConnect_SetNotificationGroupPriority(h, 0, sc::group_priority_highest);
    tick();
    got.clear();
    fake->set("/sim/speed-up", 2);  // the pilot presses the speed-up key in FlightGear
    tick();
    fake->set("/sim/speed-up", 1);
    tick();
    EXPECT_EQ(events_received(), (std::vector<std::uint32_t>{44, 45}));

    got.clear();
    SimConnect_TransmitClientEvent(h, 0, 32, 4, sc::group_priority_highest, 0);  // Skyvane sets 4x
    fake->set("/sim/speed-up", 4);
    tick();
    EXPECT_TRUE(events_received().empty());
}

TEST_F(FlightGearBackend, BrakesPulseForHalfASecondOfTheProgramClock)
{
    connect();
    SimConnect_MapClientEventToSimEvent(h, 34, "BRAKES");
    SimConnect_TransmitClientEvent(h, 0, 34, 0, sc::group_priority_highest, 0);
    tick();
    EXPECT_DOUBLE_EQ(control_field(last_controls(), "brake-left"), 1);
    for (int i = 0; i < 5; ++i) tick();
    auto p = last_controls();
    EXPECT_DOUBLE_EQ(control_field(p, "brake-left"), 0);
    EXPECT_DOUBLE_EQ(control_field(p, "brake-right"), 0);
}

TEST_F(FlightGearBackend, ControlPacketsEchoTheLastSequenceNumberAndTheEchoGivesTheLatency)
{
    connect();
    fake->set("/sim/time/elapsed-sec", 42.25);
    fake->send_line(port);
    platform::clock_tick();
    SimConnect_CallDispatch(h, collect, &got);
    auto p = last_controls();
    ASSERT_FALSE(p.empty());
    EXPECT_EQ(p.back(), "42.25");
    EXPECT_LT(sc::flightgear_stats().echo_latency_ms, 0);  // nothing echoed yet
    // FlightGear puts the echo into its property, which the next line carries.
    fake->set("/sim/skyvane/echo", 42.25);
    tick();
    EXPECT_GE(sc::flightgear_stats().echo_latency_ms, 0);
    EXPECT_NE(last_controls().back(), "42.25");  // the new line's number now

    // Once a minute the log has the stream's rate: here one line per 100 ms tick.
    for (int i = 0; i < 600; ++i) tick();
    EXPECT_TRUE(logged("FlightGear: 10.0 lines/s, control to echo"));
}

TEST_F(FlightGearBackend, SystemEventsFollowTheStreamsClockAndFreeze)
{
    sc::fg::Mapping const& m = shipped();
    (void)m;
    fake->set("/sim/time/elapsed-sec", 0.0);  // FlightGear still loading: time 0
    connect();
    for (auto [id, name] : {std::pair{0u, "SimStart"}, {1u, "4sec"}, {2u, "1sec"}, {3u, "6Hz"}, {4u, "SimStop"},
                            {5u, "Paused"}, {6u, "Unpaused"}})
        SimConnect_SubscribeToSystemEvent(h, id, name);
    for (int i = 0; i < 3; ++i) {
        platform::clock_tick();
        fake->send_line(port);
        SimConnect_CallDispatch(h, collect, &got);
    }
    EXPECT_TRUE(events_received().empty()) << "no SimStart while the clock stands at 0";

    // The clock runs from 0.05 s to 8.05 s in 0.1 s lines.
    fake->set("/sim/time/elapsed-sec", -0.05);
    for (int i = 0; i <= 81; ++i) tick();
    auto ids = events_received();
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.front(), 0u);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2u), 8);   // 1sec at 1..8 s
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 1u), 2);   // 4sec at 4 and 8 s
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 3u), 48);  // 6Hz
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5u), 0);

    got.clear();
    fake->set("/sim/freeze/master", 1);
    tick();
    tick();
    fake->set("/sim/freeze/master", 0);
    tick();
    ids = events_received();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5u), 1);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 6u), 1);
}

// A clock no simulator could have (near 2^53 s, where adding a period no longer changes it; far
// beyond; negative) is ignored: the dispatch returns at once instead of counting periodic events
// for ever, and events flow again once the clock is sane.
TEST_F(FlightGearBackend, ImplausibleClocksAreIgnoredNotCountedThrough)
{
    fake->set("/sim/time/elapsed-sec", 0.95);
    connect();
    for (auto [id, name] : {std::pair{0u, "SimStart"}, {1u, "4sec"}, {2u, "1sec"}, {3u, "6Hz"}})
        SimConnect_SubscribeToSystemEvent(h, id, name);
    for (int i = 0; i < 10; ++i) tick();
    got.clear();
    for (const double clock_s : {9007199254740990.0, 4503599627370496.5, 1e300, -1e9, 1e8 + 1.0}) {
        fake->set("/sim/time/elapsed-sec", clock_s);
        tick();
        tick();
    }
    EXPECT_TRUE(events_received().empty());
    fake->set("/sim/time/elapsed-sec", 30.05);
    tick();  // a step back from the last sane clock: a restart, nothing is caught up
    for (int i = 0; i < 20; ++i) tick();
    const auto ids = events_received();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 2u), 2);  // 1sec at 31 and 32 s
}

TEST_F(FlightGearBackend, StreamLossStopsCommandingThenTheNextOpenReconnectsAndReregisters)
{
    fake->set("/position/altitude-ft", 1000);
    connect();
    SimConnect_SubscribeToSystemEvent(h, 4, "SimStop");
    SimConnect_AddToDataDefinition(h, 100, "Plane Altitude", "Feet");
    tick();
    EXPECT_DOUBLE_EQ(read_once(100), 1000);
    // Stick right and back, throttle set, when the stream stops.
    SimConnect_AddToDataDefinition(h, 3, "Aileron Position", "Percent");
    SimConnect_AddToDataDefinition(h, 5, "Elevator Position", "Percent");
    SimConnect_AddToDataDefinition(h, 6, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent");
    double aileron = 60, elevator = 40, throttle = 80;
    SimConnect_SetDataOnSimObject(h, 3, 0, 0, 1, 8, &aileron);
    SimConnect_SetDataOnSimObject(h, 5, 0, 0, 1, 8, &elevator);
    SimConnect_SetDataOnSimObject(h, 6, 0, 0, 1, 8, &throttle);
    tick();
    EXPECT_DOUBLE_EQ(control_field(last_controls(), "aileron"), 0.6);

    // FlightGear closes: nothing for 2 s of the program clock.
    got.clear();
    for (int i = 0; i < 19; ++i) tick(false);
    EXPECT_TRUE(std::none_of(got.begin(), got.end(), [](const Got& g) { return g.kind() == sc::RecvKind::quit; }));
    for (int i = 0; i < 3; ++i) tick(false);
    auto ids = events_received();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 4u), 1);
    EXPECT_TRUE(std::any_of(got.begin(), got.end(), [](const Got& g) { return g.kind() == sc::RecvKind::quit; }));
    EXPECT_TRUE(logged("commanding stopped"));
    // The last packet lets go of the stick (FlightGear flies on with it) and keeps the throttle.
    auto last = last_controls();
    EXPECT_DOUBLE_EQ(control_field(last, "aileron"), 0.0);
    EXPECT_DOUBLE_EQ(control_field(last, "elevator"), 0.0);
    EXPECT_DOUBLE_EQ(control_field(last, "rudder"), 0.0);
    EXPECT_DOUBLE_EQ(control_field(last, "throttle1"), 0.8);
    tick(false);
    EXPECT_TRUE(fake->take_controls().empty()) << "no control packet after the stream stopped";
    SimConnect_Close(h);
    h = nullptr;
    // FlightGear restarts: a new telnet interface on the same port, another aircraft.
    const std::uint16_t telnet_port = telnet->port();
    telnet.reset();
    telnet = std::make_unique<TelnetStub>(false, telnet_port);
    telnet->set_property("/sim/description", "Restarted aircraft");

    // While FlightGear is away every open fails (the tick retries) ...
    for (int i = 0; i < 5; ++i) {
        platform::clock_tick();
        EXPECT_TRUE(FAILED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
    }
    // ... and once it streams again the next open connects and the new registration reads.
    fake->set("/position/altitude-ft", 2500);
    fake->send_line(port);
    ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
    SimConnect_AddToDataDefinition(h, 100, "Plane Altitude", "Feet");
    tick();
    EXPECT_DOUBLE_EQ(read_once(100), 2500);
    EXPECT_FALSE(fake->take_controls().empty());
    // The set-up reads go to the new FlightGear, through a new telnet connection.
    SimConnect_AddToDataDefinition(h, 1, "TITLE", nullptr, sc::DataType::stringv);
    EXPECT_TRUE(eventually([&] {
        got.clear();
        SimConnect_RequestDataOnSimObject(h, 1, 1, sc::object_id_user, sc::Period::once);
        SimConnect_CallDispatch(h, collect, &got);
        for (const Got& g : got)
            if (g.kind() == sc::RecvKind::simobject_data)
                return std::string(reinterpret_cast<const char*>(g.as<sc::RecvSimObjectData>().data())) ==
                       "Restarted aircraft";
        return false;
    }));
}

// Entries of a /proc/self directory: the open descriptors, the threads.
std::size_t entries(const char* dir)
{
    std::size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(dir); it != std::filesystem::directory_iterator(); ++it) ++n;
    return n;
}

TEST_F(FlightGearBackend, TwentyCutsEachStopCommandingAndEachRestartReconnectsWithNothingLeftBehind)
{
    constexpr int CUTS = 20;
    // The stream stops for this many ticks: beyond the 2 s of the stream timeout, varied.
    constexpr int SILENT_TICKS[] = {22, 25, 31, 40};
    // A restarted FlightGear's clock starts again near zero.
    constexpr double RESTART_CLOCK_S = 3.0;

    auto register_and_command = [&](double aileron) {
        SimConnect_SubscribeToSystemEvent(h, 4, "SimStop");
        SimConnect_SubscribeToSystemEvent(h, 2, "1sec");
        SimConnect_AddToDataDefinition(h, 100, "Plane Altitude", "Feet");
        SimConnect_AddToDataDefinition(h, 1, "TITLE", nullptr, sc::DataType::stringv);
        SimConnect_AddToDataDefinition(h, 3, "Aileron Position", "Percent");
        SimConnect_SetDataOnSimObject(h, 3, 0, 0, 1, 8, &aileron);
    };
    auto title = [&] {
        got.clear();
        SimConnect_RequestDataOnSimObject(h, 1, 1, sc::object_id_user, sc::Period::once);
        SimConnect_CallDispatch(h, collect, &got);
        for (const Got& g : got)
            if (g.kind() == sc::RecvKind::simobject_data && g.as<sc::RecvSimObjectData>().request_id == 1)
                return std::string(reinterpret_cast<const char*>(g.as<sc::RecvSimObjectData>().data()));
        return std::string{};
    };

    fake->set("/position/altitude-ft", 1000);
    telnet->set_property("/sim/description", "First start");
    connect();
    register_and_command(10);
    tick();
    EXPECT_DOUBLE_EQ(read_once(100), 1000);
    EXPECT_TRUE(eventually([&] { return title() == "First start"; }));
    const std::size_t fds = entries("/proc/self/fd");
    const std::size_t threads = entries("/proc/self/task");
    const sc::ConnectionTables tables = sc::connection_tables(h);
    sc::take_log_lines();
    const std::uint16_t telnet_port = telnet->port();

    for (int cut = 1; cut <= CUTS; ++cut) {
        SCOPED_TRACE("cut " + std::to_string(cut));
        // Flying along, commanded: every tick sends the control vector.
        for (int i = 0; i < 5; ++i) tick();
        ASSERT_FALSE(fake->take_controls().empty());

        // The stream stops and the telnet interface goes with FlightGear.
        telnet.reset();
        got.clear();
        const int silent = SILENT_TICKS[cut % std::size(SILENT_TICKS)];
        for (int i = 0; i < silent; ++i) tick(false);
        auto ids = events_received();
        EXPECT_EQ(std::count(ids.begin(), ids.end(), 4u), 1) << "one SimStop";
        EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Got& g) { return g.kind() == sc::RecvKind::quit; }), 1);
        fake->take_controls();
        tick(false);
        EXPECT_TRUE(fake->take_controls().empty()) << "no control packet after the stream stopped";
        EXPECT_FALSE(sc::flightgear_stats().connected);
        SimConnect_Close(h);
        h = nullptr;
        EXPECT_EQ(sc::connections_held(), 0u);

        // While FlightGear is away every open fails.
        for (int i = 0; i < 3; ++i) {
            platform::clock_tick();
            EXPECT_TRUE(FAILED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
            EXPECT_EQ(h, nullptr);
        }

        // It restarts: a new telnet interface on the same port, its clock from the start, the
        // aircraft elsewhere; the next open connects and the new registration reads its data.
        const std::string name = "Restart " + std::to_string(cut);
        telnet = std::make_unique<TelnetStub>(false, telnet_port);
        telnet->set_property("/sim/description", name);
        const double alt_ft = 1000.0 + 100.0 * cut;
        fake->set("/position/altitude-ft", alt_ft);
        fake->set("/sim/time/elapsed-sec", RESTART_CLOCK_S);
        fake->send_line(port);
        ASSERT_TRUE(sc::flightgear_wait_for_datagram(1000));
        ASSERT_TRUE(SUCCEEDED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
        register_and_command(10.0 + cut);
        tick();
        EXPECT_TRUE(sc::flightgear_stats().connected);
        EXPECT_DOUBLE_EQ(read_once(100), alt_ft);
        EXPECT_DOUBLE_EQ(control_field(last_controls(), "aileron"), (10.0 + cut) / 100.0);
        EXPECT_TRUE(eventually([&] { return title() == name; }));
        // The clock starting again is the new session's clock, not a jump back of the old one:
        // the one-second event comes at its next whole second.
        got.clear();
        for (int i = 0; i < 15; ++i) tick();
        ids = events_received();
        EXPECT_GE(std::count(ids.begin(), ids.end(), 2u), 1) << "1sec after the restart";
        EXPECT_EQ(sc::connections_held(), 1u);
        EXPECT_EQ(sc::connection_tables(h).datums, tables.datums);
        EXPECT_EQ(sc::connection_tables(h).subscriptions, tables.subscriptions);
    }

    // Nothing of the twenty sessions stays open: no socket, no telnet worker.
    EXPECT_TRUE(eventually([&] { return entries("/proc/self/fd") <= fds && entries("/proc/self/task") <= threads; }))
        << entries("/proc/self/fd") << " descriptors (" << fds << " before), "
        << entries("/proc/self/task") << " threads (" << threads << " before)";
    int stopped = 0, connected = 0;
    for (const std::string& l : sc::take_log_lines()) {
        if (l.find("commanding stopped") != std::string::npos) ++stopped;
        if (l.find("FlightGear: connected") != std::string::npos) ++connected;
    }
    EXPECT_EQ(stopped, CUTS);
    EXPECT_EQ(connected, CUTS);
}

TEST_F(FlightGearBackend, GarbageDatagramsAreDroppedCountedAndReportedOnceASecond)
{
    fake->set("/position/altitude-ft", 1500);
    connect();
    SimConnect_AddToDataDefinition(h, 100, "Plane Altitude", "Feet");
    tick();
    sc::take_log_lines();
    auto before = sc::flightgear_stats();

    std::string good = fake->line();
    std::string nan_line = good, inf_line = good;
    nan_line.replace(0, nan_line.find(','), "nan");
    inf_line.replace(0, inf_line.find(','), "-inf");
    std::string hex_line = good;
    hex_line.replace(0, hex_line.find(','), "0x1F");
    const std::string garbage[] = {
        "", "hello", "1,2,3\n", good.substr(0, good.rfind(',')) + "\n", good + good,
        nan_line, inf_line, "x" + good, std::string(3, '\0'), hex_line,
    };
    for (const std::string& g : garbage) fake->send_raw(port, g);
    tick(false);
    auto after = sc::flightgear_stats();
    EXPECT_EQ(after.dropped - before.dropped, std::size(garbage));
    EXPECT_EQ(after.dropped_not_finite - before.dropped_not_finite, 4u);  // nan, -inf, "x...", hex
    EXPECT_EQ(after.lines, before.lines);
    EXPECT_DOUBLE_EQ(read_once(100), 1500);  // the last good line stands, no NaN

    for (int i = 0; i < 10; ++i) tick();
    int reports = 0;
    for (const std::string& l : sc::take_log_lines())
        if (l.find("datagrams dropped") != std::string::npos) {
            ++reports;
            EXPECT_NE(l.find("10 state datagrams dropped"), std::string::npos) << l;
        }
    EXPECT_EQ(reports, 1);
}

TEST_F(FlightGearBackend, OpenFailsWhileFlightGearDoesNotAnswer)
{
    for (int i = 0; i < 10; ++i) {
        platform::clock_tick();
        EXPECT_TRUE(FAILED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
        EXPECT_EQ(h, nullptr);
    }
    EXPECT_TRUE(logged("waiting for its state stream"));
    EXPECT_FALSE(logged("no data came"));
    // A FlightGear that never sends (an unknown option or aircraft leaves it on a hidden dialog)
    // is said once, after 90 s.
    for (int i = 0; i < 900; ++i) {
        platform::clock_tick();
        EXPECT_TRUE(FAILED(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0)));
    }
    EXPECT_TRUE(logged("no data came for 90 s"));
}

// A dump's reply ends with an empty line of its own; the commands after it get their own answers.
TEST(FlightGearTelnet, RepliesAfterADumpStayInStep)
{
    TelnetStub stub;
    stub.set_property("/sim/aircraft", "c172p");
    stub.set_property("/environment/metar/data", "");
    sc::fg::TelnetClient client;
    std::string error;
    ASSERT_TRUE(client.connect(stub.port(), &error)) << error;
    for (int i = 0; i < 3; ++i) {
        auto doc = client.dump("/ai/models", &error);
        ASSERT_TRUE(doc) << error;
        EXPECT_NE(doc->find("</PropertyList>"), std::string::npos);
        EXPECT_EQ(client.get("/sim/aircraft", &error).value_or("?"), "c172p") << error;
        EXPECT_EQ(client.get("/environment/metar/data", &error).value_or("?"), "") << "an empty value is a reply";
    }
}

TEST_F(FlightGearBackend, SetUpReadsTheAircraftTextsAndTrafficWithinTheRadius)
{
    telnet->set_property("/sim/description", "Cessna C172P Skyhawk (160hp)");
    telnet->set_property("/sim/multiplay/callsign", "N172SV");
    telnet->set_property("/environment/metar/data", "PHNL 121253Z 06012KT 10SM FEW025 27/19 A3002");
    telnet->set_dump(
        "<?xml version=\"1.0\"?>\n<PropertyList>\n  <count type=\"int\">3</count>\n"
        "  <aircraft>\n    <callsign type=\"string\">UAL12</callsign>\n    <valid type=\"bool\">true</valid>\n"
        "    <position><latitude-deg type=\"double\">21.35</latitude-deg><longitude-deg type=\"double\">-157.95</longitude-deg>"
        "<altitude-ft type=\"double\">4500</altitude-ft></position>\n"
        "    <orientation><true-heading-deg type=\"double\">90</true-heading-deg></orientation>\n"
        "    <velocities><true-airspeed-kt type=\"double\">250</true-airspeed-kt><vertical-speed-fps type=\"double\">-10</vertical-speed-fps></velocities>\n"
        "    <sim><model><path type=\"string\">Aircraft/737/737.xml</path></model></sim>\n  </aircraft>\n"
        "  <aircraft n=\"1\">\n    <callsign type=\"string\">FAR1</callsign>\n"
        "    <position><latitude-deg>35.0</latitude-deg><longitude-deg>-120.0</longitude-deg></position>\n  </aircraft>\n"
        "  <aircraft n=\"2\">\n    <callsign>GONE</callsign><valid>false</valid>\n"
        "    <position><latitude-deg>21.3</latitude-deg><longitude-deg>-157.9</longitude-deg></position>\n  </aircraft>\n"
        "</PropertyList>\n");
    fake->set("/position/latitude-deg", 21.32);
    fake->set("/position/longitude-deg", -157.92);
    fake->set("/environment/magnetic-variation-deg", 10);
    connect();
    SimConnect_AddToDataDefinition(h, 1, "TITLE", nullptr, sc::DataType::stringv);
    const std::pair<const char*, sc::DataType> strings[] = {
        {"Title", sc::DataType::string256}, {"ATC ID", sc::DataType::string32}, {"ATC MODEL", sc::DataType::string32},
        {"ATC AIRLINE", sc::DataType::string32}, {"ATC TYPE", sc::DataType::string32},
        {"ATC FLIGHT NUMBER", sc::DataType::string8}};
    for (auto [v, t] : strings) SimConnect_AddToDataDefinition(h, 15, v, nullptr, t);
    SimConnect_AddToDataDefinition(h, 15, "Plane heading degrees magnetic", "Radians");
    SimConnect_AddToDataDefinition(h, 15, "Plane Altitude", "feet");
    SimConnect_AddToDataDefinition(h, 15, "Airspeed indicated", "Knots");
    SimConnect_AddToDataDefinition(h, 15, "Vertical speed", "Feet per second");
    SimConnect_AddToDataDefinition(h, 15, "Plane Latitude", "degrees");
    SimConnect_AddToDataDefinition(h, 15, "Plane Longitude", "degrees");
    tick();
    ASSERT_TRUE(eventually([&] {
        auto commands = telnet->commands();
        return std::count(commands.begin(), commands.end(), "get /sim/description") > 0;
    }));

    // The first request asks FlightGear; the answer is there a moment later.
    SimConnect_RequestDataOnSimObjectType(h, 5, 15, 200000, sc::SimObjectType::aircraft);
    tick();
    std::vector<Got> traffic;
    ASSERT_TRUE(eventually([&] {
        platform::clock_tick();
        fake->send_line(port);
        got.clear();
        SimConnect_RequestDataOnSimObjectType(h, 5, 15, 200000, sc::SimObjectType::aircraft);
        SimConnect_CallDispatch(h, collect, &got);
        traffic.clear();
        for (const Got& g : got)
            if (g.kind() == sc::RecvKind::simobject_data_bytype) traffic.push_back(g);
        return traffic.size() == 2;
    }));
    const Got* other = nullptr;
    for (const Got& g : traffic)
        if (g.as<sc::RecvSimObjectData>().object_id != 1) other = &g;
    ASSERT_NE(other, nullptr);
    const std::byte* d = other->as<sc::RecvSimObjectData>().data();
    ASSERT_EQ(other->as<sc::RecvSimObjectData>().data_size(), 440u);
    EXPECT_STREQ(reinterpret_cast<const char*>(d), "Aircraft/737/737.xml");
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 256), "UAL12");
    EXPECT_NEAR(at<double>(d, 392), 80 * deg, 1e-9);  // true 90, variation 10 east
    EXPECT_DOUBLE_EQ(at<double>(d, 400), 4500);
    EXPECT_DOUBLE_EQ(at<double>(d, 408), 250);
    EXPECT_DOUBLE_EQ(at<double>(d, 416), -10);
    EXPECT_DOUBLE_EQ(at<double>(d, 424), 21.35);
    EXPECT_DOUBLE_EQ(at<double>(d, 432), -157.95);

    // The user aircraft's identification, read at set-up, not in the tick.
    got.clear();
    SimConnect_RequestDataOnSimObjectType(h, 1, 1, 0, sc::SimObjectType::user);
    SimConnect_CallDispatch(h, collect, &got);
    bool found = false;
    for (const Got& g : got)
        if (g.kind() == sc::RecvKind::simobject_data_bytype) {
            const auto& r = g.as<sc::RecvSimObjectData>();
            const char* text = nullptr;
            std::uint32_t adv = 0;
            ASSERT_TRUE(SUCCEEDED(SimConnect_RetrieveString(g.recv(), g.size, r.data(), &text, &adv)));
            EXPECT_STREQ(text, "Cessna C172P Skyhawk (160hp)");
            found = true;
        }
    EXPECT_TRUE(found);

    // Weather: FlightGear's METAR, for its own station only.
    got.clear();
    SimConnect_WeatherRequestObservationAtNearestStation(h, 2, 21.32f, -157.92f);
    SimConnect_WeatherRequestObservationAtStation(h, 3, "PHNL");
    SimConnect_WeatherRequestObservationAtStation(h, 3, "KSFO");
    SimConnect_CallDispatch(h, collect, &got);
    std::vector<std::string> observations;
    int unable = 0;
    for (const Got& g : got) {
        if (g.kind() == sc::RecvKind::weather_observation)
            observations.push_back(g.as<sc::RecvWeatherObservation>().metar());
        if (g.kind() == sc::RecvKind::exception &&
            g.as<sc::RecvException>().exception == sc::ExceptionCode::weather_unable_to_get_observation)
            ++unable;
    }
    EXPECT_EQ(observations, (std::vector<std::string>(2, "PHNL 121253Z 06012KT 10SM FEW025 27/19 A3002")));
    EXPECT_EQ(unable, 1);
}

class FlightGearSilentTelnet : public FlightGearBackend {
protected:
    bool silent_telnet() const override { return true; }
};

TEST_F(FlightGearSilentTelnet, ATelnetReplyLaterThanOneSecondIsALoggedFailureAndNeverStopsTheTicks)
{
    connect();
    SimConnect_MapClientEventToSimEvent(h, 48, "PARKING_BRAKES");
    SimConnect_TransmitClientEvent(h, 0, 48, 1, sc::group_priority_highest, 0);
    // Ticks go on while the worker waits: every tick still sends its control packet.
    for (int i = 0; i < 5; ++i) {
        tick();
        EXPECT_EQ(fake->take_controls().size(), 1u);
    }
    EXPECT_TRUE(eventually([&] {
        tick();
        return logged("no telnet reply within 1000 ms");
    }));
}

}  // namespace
