// The shipped FlightGear property map against the program's vocabulary, the map's parser, the
// protocol files and the fgfs command line.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include <unistd.h>

#include "platform/simconnect/flightgear/flightgear.h"
#include "platform/simconnect/flightgear/mapping.h"
#include "platform/simconnect/units.h"
#include "simlink/ids.h"

namespace {

using namespace sc::fg;

// The map is parsed once per process, in a function-local static. If parsing fails, the EXPECT
// marks a failure in whichever test called first, and an empty Mapping is returned, so later
// lookups find nothing and fail their own asserts.
const Mapping& shipped()
{
    static const Mapping m = [] {
        std::string error;
        auto m = load_mapping(sc::flightgear_map_file(), &error);
        EXPECT_TRUE(m) << error;
        return m ? *m : Mapping{};
    }();
    return m;
}

// Every variable the program registers (its data definitions), with the unit it reads it in
// (null: a text); the position record is written whole, not mapped.
struct Registered {
    const char* variable;
    const char* unit;
};
// Collects name and unit from both data tables. Entries of type init_position are skipped because
// that record has no map line.
std::vector<Registered> registered()
{
    std::vector<Registered> r;
    for (const simlink::MainDatum& d : simlink::main_data) r.push_back({d.variable, d.unit});
    for (const simlink::OtherDatum& d : simlink::other_data)
        if (d.type != simlink::Datum::init_position) r.push_back({d.variable, d.unit});
    return r;
}

// For each registered variable the map must have an entry. The entry must be text exactly when the
// program reads it without a unit. Its unit must share a dimension with the program's unit, so a
// value in metres may serve a variable read in feet. SCOPED_TRACE puts the variable's name into
// every failure inside the loop.
TEST(FlightGearMap, EveryRegisteredVariableHasAPropertyInAFittingUnit)
{
    const Mapping& m = shipped();
    for (const Registered& r : registered()) {
        SCOPED_TRACE(r.variable);
        const Variable* v = find_variable(m, r.variable);
        ASSERT_NE(v, nullptr);
        EXPECT_EQ(v->text, r.unit == nullptr);
        // A text variable has no unit to compare, so the unit check stops here.
        if (!r.unit) continue;
        auto want = sc::parse_unit(r.unit);
        ASSERT_TRUE(want);
        // Only the dimension is compared, not the unit itself: the map may use any unit that
        // converts to the one the program asks for.
        EXPECT_TRUE(sc::dimensions_compatible(v->unit.dimension, want->dimension))
            << "map unit " << v->unit_text << " read as " << r.unit;
    }
}

TEST(FlightGearMap, EveryClientEventHasAWrite)
{
    // Each client event name must resolve to an event with at least one write; an event with none
    // would do nothing when sent.
    for (const char* e : simlink::client_event_names) {
        const Event* ev = find_event(shipped(), e);
        ASSERT_NE(ev, nullptr) << e;
        EXPECT_FALSE(ev->writes.empty()) << e;
    }
}

TEST(FlightGearMap, TrafficRecordVariablesAreMapped)
{
    // These are the traffic record fields, looked up with find_traffic rather than find_variable.
    for (const char* t : {"Title", "ATC ID", "ATC MODEL", "ATC AIRLINE", "ATC TYPE", "ATC FLIGHT NUMBER",
                          "Plane heading degrees magnetic", "Plane Altitude", "Airspeed indicated",
                          "Vertical speed", "Plane Latitude", "Plane Longitude"})
        EXPECT_NE(find_traffic(shipped(), t), nullptr) << t;
}

TEST(FlightGearMap, ProtocolFilesCarryEveryFieldInOrder)
{
    const Mapping& m = shipped();
    std::string out = protocol_out_xml(m, 20);
    std::string in = protocol_in_xml(m);
    // Counts occurrences by restarting the search one character past each match. For "<chunk>" no
    // two matches can overlap, so this is a plain count.
    auto count = [](const std::string& s, const std::string& what) {
        std::size_t n = 0;
        for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
        return n;
    };
    // The out file carries one chunk per stream entry.
    EXPECT_EQ(count(out, "<chunk>"), m.stream.size());
    // The in file carries one chunk per control and per mirror, plus one for the echo property.
    EXPECT_EQ(count(in, "<chunk>"), m.controls.size() + m.mirrors.size() + 1);  // the echo last
    EXPECT_NE(in.rfind("<node>" + m.echo_property + "</node>"), std::string::npos);
    // Taking rfind of both strings puts the last mention of the echo after the last control's
    // property.
    EXPECT_GT(in.rfind(m.echo_property), in.rfind(m.controls.back().property));
    // The c172p reads its throttle from current-engine: the mirror follows the controls.
    ASSERT_FALSE(m.mirrors.empty());
    // A mirror's control field is an index into controls, so this checks the first mirror copies
    // throttle1.
    EXPECT_EQ(m.controls[static_cast<std::size_t>(m.mirrors[0].control)].name, "throttle1");
    // The current-engine throttle node must lie after the last control and before the echo. That
    // means mirrors are written between the controls and the echo.
    EXPECT_GT(in.find("<node>/controls/engines/current-engine/throttle</node>"),
              in.find("<node>" + m.controls.back().property + "</node>"));
    EXPECT_LT(in.find("<node>/controls/engines/current-engine/throttle</node>"), in.rfind(m.echo_property));
    // Each control's present value comes back in the stream, so the vector starts from it.
    for (const ControlField& c : m.controls) EXPECT_GE(c.stream_index, 0) << c.name;
}

TEST(FlightGearMap, MalformedLinesAreRefusedWithTheirLineNumber)
{
    const std::string head = "clock | /t\nfreeze | /f\necho | /e\nposition | /la | /lo | /mv\n";
    struct Case {
        const char* what;
        std::string text;
        const char* error_part;
    } cases[] = {
        {"unknown kind", "bogus | x\n", "line 5: unknown line kind"},
        {"unknown unit", "var | X | furlongs | /p\n", "line 5: unknown unit"},
        {"unknown control", "var | X | feet | control:none\n", "no control named"},
        {"unknown state", "event | E | state:none = 1\n", "no state named"},
        {"write without value", "control | c | /c | float\nevent | E | control:c\n", "line 6: a write is TARGET = VALUE"},
        {"bad range", "control | c | /c | float | 1 0\n", "range"},
        {"bad type", "control | c | /c | double\n", "type is float"},
        {"duplicate variable", "var | X | feet | /a\nvar | x | feet | /b\n", "twice"},
        {"bad factor", "var | X | feet | two * /a\n", "not a factor"},
        {"bad wait", "event | E | wait 999999\n", "bad milliseconds"},
        {"unknown value", "control | c | /c | float\nevent | E | control:c = speed\n", "unknown value"},
        {"mirror of an unknown control", "mirror | c | /m\n", "line 5: mirror of 'c': no such control"},
        {"on-loss of an unknown control", "on-loss | c | 0\n", "line 5: on-loss of 'c': no such control"},
        {"on-loss without a number", "control | c | /c | float\non-loss | c | centre\n", "line 6: not a number"},
    };
    // Each case must be refused, and the error must contain the case's text, which for most cases
    // includes the line number.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(parse_mapping(head + c.text, &error)) << c.what;
        EXPECT_NE(error.find(c.error_part), std::string::npos) << c.what << ": " << error;
    }
    std::string error;
    // Without the head, a file is refused for its missing clock line.
    EXPECT_FALSE(parse_mapping("var | X | feet | /a\n", &error));
    EXPECT_NE(error.find("no 'clock' line"), std::string::npos) << error;
}

TEST(FlightGearMap, ExpressionsAndBcd)
{
    std::string error;
    // SUM mixes a scaled stream property, a scaled control, a state and a constant. DOY takes
    // year, month and day properties.
    auto m = parse_mapping("clock | /t\nfreeze | /f\necho | /e\nposition | /la | /lo | /mv\n"
                           "control | c | /c | float\nstate | s | 2\n"
                           "var | SUM | feet | 3 * /a + -1 * control:c + state:s + 10\n"
                           "var | DOY | number | day-of-year /y /m /d\n",
                           &error);
    ASSERT_TRUE(m) << error;
    // One stream record, all zero. idx returns a property's position in the stream, and 0 for an
    // unknown name, which would alias the first field.
    std::vector<double> line(m->stream.size(), 0.0);
    auto idx = [&](const std::string& p) {
        for (std::size_t i = 0; i < m->stream.size(); ++i)
            if (m->stream[i].property == p) return i;
        return std::size_t{0};
    };
    line[idx("/a")] = 5;
    line[idx("/y")] = 2024;
    line[idx("/m")] = 3;
    line[idx("/d")] = 1;
    // Brace initialisation with one number gives one element: controls holds 4.0 and states holds
    // 2.0, not vectors of size 4 and 2.
    std::vector<double> controls{4}, states{2};
    // Traced: 3 * 5 + -1 * 4 + 2 + 10 = 23.
    EXPECT_DOUBLE_EQ(evaluate(find_variable(*m, "sum")->value, line, controls, states), 15 - 4 + 2 + 10);
    // 2024-03-01: 31 days of January plus 29 of February plus 1 gives 61. In 2023 February has 28,
    // giving 60.
    EXPECT_DOUBLE_EQ(evaluate(find_variable(*m, "doy")->value, line, controls, states), 61);  // leap year
    line[idx("/y")] = 2023;
    EXPECT_DOUBLE_EQ(evaluate(find_variable(*m, "doy")->value, line, controls, states), 60);
    // A damaged line's calendar is no date (0), whatever the numbers: beyond int, negative, NaN.
    for (double y : {2.4004e10, -2.4004e10, -1.0, std::nan("")}) {
        line[idx("/y")] = y;
        EXPECT_DOUBLE_EQ(evaluate(find_variable(*m, "doy")->value, line, controls, states), 0.0) << y;
    }
    line[idx("/y")] = 2023;
    // With the year valid again, a huge month and then a hugely negative day also give 0. Each
    // field is restored before the next one is damaged.
    line[idx("/m")] = 1e300;
    EXPECT_DOUBLE_EQ(evaluate(find_variable(*m, "doy")->value, line, controls, states), 0.0);
    line[idx("/m")] = 3;
    line[idx("/d")] = -3e9;
    EXPECT_DOUBLE_EQ(evaluate(find_variable(*m, "doy")->value, line, controls, states), 0.0);

    // Each hex digit holds one decimal digit, and the last two are hundredths: 1 1 0 9 0 reads as
    // 110.90.
    EXPECT_DOUBLE_EQ(bcd_mhz(0x11090), 110.90);
    EXPECT_DOUBLE_EQ(bcd_mhz(0x1090), 110.90);  // the short form without the leading 1
    EXPECT_DOUBLE_EQ(bcd_value(0x7700), 7700);
    // A digit A is no decimal digit, and the result is negative rather than a frequency.
    EXPECT_LT(bcd_mhz(0x1A090), 0);  // not a decimal digit
}

// Checks the launch line for a start on a runway and for a start in the air, with both sharing the
// same three ports.
TEST(FlightGearCommand, PrintsTheLinkAndReducedStartOnRunwayOrInAir)
{
    sc::FlightGearConfig c;
    c.stream_port = 6001;
    c.control_port = 6002;
    c.telnet_port = 6003;
    sc::FgfsStart ground;
    ground.airport = "PHNL";
    ground.runway = "08L";
    // shell_join quotes an argument holding a blank as a whole, hence '--data=/tmp/fg data' with
    // the quotes around the option.
    std::string cmd = sc::shell_join(sc::fgfs_command(ground, c, "/tmp/fg data"));
    for (const char* part : {"fgfs ", "--aircraft=c172p", "--airport=PHNL", "--runway=08L", "'--data=/tmp/fg data'",
                             "--generic=socket,out,20,127.0.0.1,6001,udp,skyvane-out",
                             "--generic=socket,in,20,127.0.0.1,6002,udp,skyvane-in",
                             "--telnet=socket,bi,100,127.0.0.1,6003,tcp", "--disable-terrasync",
                             "--disable-real-weather-fetch", "--disable-ai-traffic", "--disable-sound"})
        EXPECT_NE(cmd.find(part), std::string::npos) << part << " in " << cmd;
    // A runway start names an airport and runway only. No coordinates and no multiplayer option
    // appear.
    EXPECT_EQ(cmd.find("--multiplay"), std::string::npos);
    EXPECT_EQ(cmd.find("--lat="), std::string::npos);

    sc::FgfsStart air;
    // in_air switches to coordinates. Latitude and longitude print with six decimals, altitude,
    // heading and vc as given, and no airport option.
    air.in_air = true;
    air.lat_deg = 21.25;
    air.lon_deg = -157.9;
    air.alt_ft = 3000;
    air.heading_deg = 80;
    air.kias = 100;
    // real_weather turns the default --disable-real-weather-fetch into
    // --enable-real-weather-fetch.
    air.real_weather = true;
    air.aircraft = "dhc6";
    cmd = sc::shell_join(sc::fgfs_command(air, c, "/d"));
    for (const char* part : {"--aircraft=dhc6", "--lat=21.250000", "--lon=-157.900000", "--altitude=3000",
                             "--heading=80", "--vc=100", "--enable-real-weather-fetch"})
        EXPECT_NE(cmd.find(part), std::string::npos) << part << " in " << cmd;
    EXPECT_EQ(cmd.find("--airport"), std::string::npos);
}

// The reduced set keeps the scene (a user with a GPU sees the aircraft); the minimal set masks it
// out, scenery still loaded, and caps the frame rate.
TEST(FlightGearCommand, MinimalRenderingMasksTheSceneOnlyWhenAsked)
{
    const char* masks[] = {"--prop:/sim/rendering/draw-mask/terrain=false",
                           "--prop:/sim/rendering/draw-mask/models=false",
                           "--prop:/sim/rendering/draw-mask/aircraft=false",
                           "--prop:/sim/rendering/draw-mask/clouds=false", "--prop:/sim/frame-rate-throttle-hz=40"};
    sc::FgfsStart start;
    start.airport = "PHNL";
    // Without minimal_rendering: none of the masks, a 640x480 window, and terrasync still off.
    std::string cmd = sc::shell_join(sc::fgfs_command(start, sc::FlightGearConfig{}, "/d"));
    for (const char* m : masks) EXPECT_EQ(cmd.find(m), std::string::npos) << m << " in " << cmd;
    EXPECT_NE(cmd.find("--geometry=640x480"), std::string::npos) << cmd;
    EXPECT_NE(cmd.find("--disable-terrasync"), std::string::npos) << cmd;

    start.minimal_rendering = true;
    cmd = sc::shell_join(sc::fgfs_command(start, sc::FlightGearConfig{}, "/d"));
    for (const char* m : masks) EXPECT_NE(cmd.find(m), std::string::npos) << m << " in " << cmd;
    // With minimal_rendering the masks are added and the window shrinks to 320x240. The 640x480
    // option must not also appear, and the shader setting of the reduced set stays.
    EXPECT_NE(cmd.find("--geometry=320x240"), std::string::npos) << cmd;
    EXPECT_EQ(cmd.find("--geometry=640x480"), std::string::npos) << "one window size only: " << cmd;
    EXPECT_NE(cmd.find("/sim/rendering/shaders/quality-level=0"), std::string::npos) << "the reduced set stays: " << cmd;
}

TEST(FlightGearCommand, ProtocolFilesAreWrittenIntoTheOwnFolder)
{
    namespace fs = std::filesystem;
    // The folder is removed first, so flightgear_write_protocol has to create the folder and its
    // Protocol subfolder itself.
    fs::path dir = fs::temp_directory_path() / ("skyvane-fg-proto-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    std::string error;
    ASSERT_TRUE(sc::flightgear_write_protocol(dir.string(), &error)) << error;
    std::ifstream out(dir / "Protocol" / "skyvane-out.xml"), in(dir / "Protocol" / "skyvane-in.xml");
    std::stringstream o, i;
    o << out.rdbuf();
    i << in.rdbuf();
    EXPECT_EQ(o.str(), protocol_out_xml(shipped(), 20));
    EXPECT_EQ(i.str(), protocol_in_xml(shipped()));
    // No .tmp file may remain beside the written file after the call.
    EXPECT_FALSE(fs::exists(dir / "Protocol" / "skyvane-out.xml.tmp"));
    fs::remove_all(dir);
}

}  // namespace
