// The connection machinery against a scripted backend: definitions and packing, request periods,
// events, writes, texts, weather, quit.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/simconnect/backend.h"
#include "platform/simconnect/simconnect.h"
#include "platform/simconnect/units.h"
#include "records.h"

namespace {

using sc::Dimension;
using sctest::at;
using sctest::collect;
using sctest::Got;

// The scripted simulator. Numbers are kept in base units and converted with units.h, as a
// backend that talks to another program would.
struct FakeObject {
    sc::ObjectId id;
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;
};

// Global state shared by the fake backend and the tests. The backend reads and mutates it, the
// tests script and inspect it, and SetUp resets it to these defaults before each test.
struct FakeWorld {
    bool running = true;
    // find_variable refuses a numeric name missing from this map. It also refuses a unit whose
    // dimension is incompatible with the one stored here.
    std::map<std::string, Dimension> dimensions;  // every numeric variable the simulator has
    // The user aircraft has id 1. user_object() reports it, which is why the records and
    // transmissions below expect object 1.
    FakeObject user{1, {}, {}};
    std::vector<FakeObject> traffic;
    // find_event returns the position in this vector as the event handle, so sim_event(3, …) in a
    // script means SIM_RATE_DECR. Reordering these entries changes which scripted events the tests
    // mean.
    std::vector<std::string> events{"GEAR_UP", "THROTTLE1_SET", "SIM_RATE_INCR", "SIM_RATE_DECR"};
    // Appended once per transmit call as (event name, object, data), so tests can compare the
    // exact sequence the connection sent.
    std::vector<std::tuple<std::string, sc::ObjectId, std::uint32_t>> transmitted;
    // Records the value as the connection passed it, in the requested unit, before write converts
    // it to base units.
    std::vector<std::tuple<std::string, sc::ObjectId, double>> written;
    std::vector<std::pair<sc::ObjectId, sc::InitPosition>> positions;
    // advance runs these once, in insertion order, with the connection's listener. Entries queued
    // while they run wait for the following advance.
    std::vector<std::function<void(sc::BackendListener&)>> next_advance;  // run once, in order
    // When empty, both metar_nearest and metar_at report nothing, for any station name or
    // coordinates.
    std::optional<std::string> metar;
    // Compared exactly by metar_at. The weather test asks for "eddn" and still expects an
    // observation, so the connection must hand the name over as "EDDN".
    std::string metar_icao;
    // opens counts only successful opens. closes counts every close call.
    int opens = 0, closes = 0;
};

FakeWorld world;

// Looks up the user first, then traffic in order, and returns nullptr for any other id. read,
// read_text and object_exists rely on that nullptr.
FakeObject* object(sc::ObjectId id)
{
    if (id == world.user.id) return &world.user;
    for (auto& o : world.traffic)
        if (o.id == id) return &o;
    return nullptr;
}

class FakeBackend final : public sc::Backend {
public:
    // A stopped simulator refuses the connection without counting an open.
    bool open(std::string_view) override
    {
        if (!world.running) return false;
        ++world.opens;
        return true;
    }
    void close() override { ++world.closes; }

    // The time argument is ignored. After std::move the vector's state is unspecified, so clear()
    // makes it empty; scripts queued during this call then land in the emptied vector for the next
    // advance.
    void advance(std::uint64_t, sc::BackendListener& l) override
    {
        auto script = std::move(world.next_advance);
        world.next_advance.clear();
        for (auto& f : script) f(l);
    }

    // Every successful call appends a new entry to vars_ and returns its index as the handle, even
    // for a repeated name. Text variables are checked against the user's texts only, and their
    // unit is ignored.
    std::optional<int> find_variable(std::string_view name, std::string_view unit, bool text,
                                     std::string* error) override
    {
        std::string n(name);
        if (text) {
            if (!world.user.texts.count(n)) {
                *error = "no such text";
                return std::nullopt;
            }
            vars_.push_back({n, {}, true});
            return static_cast<int>(vars_.size() - 1);
        }
        auto d = world.dimensions.find(n);
        if (d == world.dimensions.end()) {
            *error = "no such variable";
            return std::nullopt;
        }
        // Two cases fail here: an unparsable unit such as "furlongs", and a parsable unit of the
        // wrong dimension, such as "Feet" for a speed. The connection turns both into
        // name_unrecognized.
        auto u = sc::parse_unit(unit);
        if (!u || !sc::dimensions_compatible(d->second, u->dimension)) {
            *error = "unit does not fit";
            return std::nullopt;
        }
        vars_.push_back({n, *u, false});
        return static_cast<int>(vars_.size() - 1);
    }

    // Converts the stored base-unit value into the registered unit. For example, 304.8 read with
    // "feet" gives 1000. An unknown object or a variable the object lacks reads as 0.0.
    double read(int v, sc::ObjectId id) override
    {
        FakeObject* o = object(id);
        if (!o || !o->numbers.count(vars_[v].name)) return 0.0;
        return sc::to_unit(o->numbers[vars_[v].name], vars_[v].unit);
    }
    // An unknown object or an unset text yields the empty string.
    std::string read_text(int v, sc::ObjectId id) override
    {
        FakeObject* o = object(id);
        return o && o->texts.count(vars_[v].name) ? o->texts[vars_[v].name] : "";
    }
    // Refuses by name only. A successful write logs the raw value and stores it in base units, so
    // -25 in "Percent" becomes -0.25.
    bool write(int v, sc::ObjectId id, double value, std::string* error) override
    {
        if (vars_[v].name == "READ ONLY") {
            *error = "read-only";
            return false;
        }
        world.written.emplace_back(vars_[v].name, id, value);
        object(id)->numbers[vars_[v].name] = sc::from_unit(value, vars_[v].unit);
        return true;
    }
    // Records the object and position untouched and always succeeds, so the test can compare the
    // bytes.
    bool set_initial_position(sc::ObjectId id, const sc::InitPosition& p) override
    {
        world.positions.emplace_back(id, p);
        return true;
    }
    // Exact, case-sensitive match. The client test maps "throttle1_set" yet expects THROTTLE1_SET,
    // so the connection must upper-case event names before asking.
    std::optional<int> find_event(std::string_view name, std::string* error) override
    {
        auto it = std::find(world.events.begin(), world.events.end(), name);
        if (it == world.events.end()) {
            *error = "no such event";
            return std::nullopt;
        }
        return static_cast<int>(it - world.events.begin());
    }
    bool transmit(int e, sc::ObjectId id, std::uint32_t data, std::string*) override
    {
        world.transmitted.emplace_back(world.events[e], id, data);
        return true;
    }
    sc::ObjectId user_object() override { return world.user.id; }
    // Ignores the type and radius, and always lists the user first, then traffic in insertion
    // order. That order fixes the entry numbers in the by-type records.
    std::vector<sc::ObjectId> objects(sc::SimObjectType, double) override
    {
        std::vector<sc::ObjectId> ids{world.user.id};
        for (auto& o : world.traffic) ids.push_back(o.id);
        return ids;
    }
    bool object_exists(sc::ObjectId id) override { return object(id) != nullptr; }
    // Coordinates are ignored; the answer depends only on whether a METAR is set.
    std::optional<std::string> metar_nearest(double, double) override { return world.metar; }
    std::optional<std::string> metar_at(std::string_view icao) override
    {
        if (icao == world.metar_icao) return world.metar;
        return std::nullopt;
    }

private:
    // For text entries the unit is left default and never used.
    struct Var {
        std::string name;
        sc::Unit unit;
        bool text;
    };
    std::vector<Var> vars_;
};

// Each line passed to the sink, in order. Tests count these to check that the log de-duplicates
// lines.
std::vector<std::string> log_lines;
void sink(const char* line) { log_lines.emplace_back(line); }

class Connection : public ::testing::Test {
protected:
    // Each test starts with a fresh world, the fake backend selected, an empty log and a virtual
    // clock. It also starts with an open handle whose first dispatch held exactly one open record.
    void SetUp() override
    {
        world = FakeWorld{};
        world.dimensions = {{"PLANE ALTITUDE", Dimension::length},
                            {"AIRSPEED INDICATED", Dimension::speed},
                            {"PLANE HEADING DEGREES MAGNETIC", Dimension::angle},
                            {"VERTICAL SPEED", Dimension::speed},
                            {"PLANE LATITUDE", Dimension::angle},
                            {"PLANE LONGITUDE", Dimension::angle},
                            {"GENERAL ENG RPM:1", Dimension::angular_rate},
                            {"ELEVATOR POSITION", Dimension::ratio},
                            {"READ ONLY", Dimension::number}};
        world.user.texts = {{"TITLE", "Fake 172"},
                            {"ATC ID", "D-EFAK"},
                            {"ATC MODEL", "C172"},
                            {"ATC AIRLINE", ""},
                            {"ATC TYPE", "Cessna"},
                            {"ATC FLIGHT NUMBER", "123456789"}};
        // Registered under "fake" and selected right after, so every open in these tests goes
        // through FakeBackend until TearDown switches back to "builtin".
        sc::register_backend("fake", [] { return std::make_unique<FakeBackend>(); });
        sc::select_backend("fake");
        sc::log_reset();
        log_lines.clear();
        sc::set_log_sink(sink);
        // With a virtual clock, time moves only on clock_tick. Request periods can then be counted
        // exactly in ticks.
        platform::clock_use_virtual();
        ASSERT_EQ(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0), S_OK);
        ASSERT_NE(h, nullptr);
        auto first = dispatch();
        ASSERT_EQ(first.size(), 1u);
        EXPECT_EQ(first[0].kind(), sc::RecvKind::open);
    }

    // Tests that close the handle themselves set h to nullptr, so it is not closed twice. The sink
    // is removed because it writes into log_lines, which belongs to this file.
    void TearDown() override
    {
        if (h) {
            EXPECT_EQ(SimConnect_Close(h), S_OK);
        }
        sc::set_log_sink(nullptr);
        sc::select_backend("builtin");
    }

    // collect copies every record of one dispatch into got, in delivery order.
    std::vector<Got> dispatch()
    {
        std::vector<Got> got;
        EXPECT_EQ(SimConnect_CallDispatch(h, collect, &got), S_OK);
        return got;
    }

    // One control cycle: the clock moves one tick, then the dispatch.
    std::vector<Got> tick()
    {
        // The clock moves before the dispatch, so period checks see the new time. Each tick is one
        // 100 ms control cycle in the period test.
        platform::clock_tick();
        return dispatch();
    }

    sc::Handle h = nullptr;
};

TEST_F(Connection, OpenFailsWithoutASimulatorAndSaysSoOnce)
{
    // Starts as a non-null sentinel, so the test can see that a failed open writes nullptr.
    sc::Handle other = reinterpret_cast<sc::Handle>(1);
    // The backend refuses the open, so it fails without counting an open.
    world.running = false;
    EXPECT_LT(SimConnect_Open(&other, "Skyvane", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(other, nullptr);

    // A backend name nobody registered: both opens fail, but only one line is expected. So a
    // refused open logs nothing, and the unknown backend is logged once, not once per attempt.
    sc::select_backend("no such simulator");
    EXPECT_LT(SimConnect_Open(&other, "Skyvane", nullptr, 0, nullptr, 0), 0);
    EXPECT_LT(SimConnect_Open(&other, "Skyvane", nullptr, 0, nullptr, 0), 0);
    EXPECT_EQ(other, nullptr);
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_NE(log_lines[0].find("no such simulator"), std::string::npos);
}

// The traffic record: fixed texts then doubles, 440 bytes, one record per object found.
TEST_F(Connection, UntaggedRecordsByTypeHaveTheDefinitionLayout)
{
    // Five 32-byte strings would not fit; here it is 256 + 4 × 32 + 8 = 392 bytes of text, then
    // six doubles (48 bytes), for 440 in all. That gives offsets 0, 256, 288, 320, 352 and 384 for
    // the texts and 392 to 432 for the doubles.
    const std::tuple<const char*, const char*, sc::DataType> datums[] = {
        {"TITLE", nullptr, sc::DataType::string256},
        {"ATC ID", nullptr, sc::DataType::string32},
        {"ATC MODEL", nullptr, sc::DataType::string32},
        {"ATC AIRLINE", nullptr, sc::DataType::string32},
        {"ATC TYPE", nullptr, sc::DataType::string32},
        {"ATC FLIGHT NUMBER", nullptr, sc::DataType::string8},
        {"PLANE HEADING DEGREES MAGNETIC", "Radians", sc::DataType::float64},
        {"PLANE ALTITUDE", "feet", sc::DataType::float64},
        {"AIRSPEED INDICATED", "Knots", sc::DataType::float64},
        {"VERTICAL SPEED", "Feet per second", sc::DataType::float64},
        {"PLANE LATITUDE", "degrees", sc::DataType::float64},
        {"PLANE LONGITUDE", "degrees", sc::DataType::float64},
    };
    for (const auto& [var, unit, type] : datums)
        SimConnect_AddToDataDefinition(h, 15, var, unit, type);
    // Base units: 304.8 m is 1000 ft, 1852/36 m/s is 100 knots, -0.6096 m/s is -2 ft/s, and 0.5
    // rad is about 28.65 degrees. The heading is already in radians and passes through unchanged.
    world.user.numbers = {{"PLANE HEADING DEGREES MAGNETIC", 1.5},
                          {"PLANE ALTITUDE", 304.8},
                          {"AIRSPEED INDICATED", 1852.0 / 36.0},
                          {"VERTICAL SPEED", -0.6096},
                          {"PLANE LATITUDE", 0.5},
                          {"PLANE LONGITUDE", -0.25}};
    // The traffic object carries only an altitude and a title. Its other numbers read as 0 and its
    // other texts as empty.
    world.traffic.push_back({7, {{"PLANE ALTITUDE", 3048.0}}, {{"TITLE", "Traffic"}}});

    // Request 5 on definition 15 with radius 200000, the largest the next test accepts.
    EXPECT_EQ(SimConnect_RequestDataOnSimObjectType(h, 5, 15, 200000, sc::SimObjectType::aircraft), S_OK);
    auto got = dispatch();
    // One record per object from objects(): user first (entry 1), traffic second (entry 2), both
    // out of 2.
    ASSERT_EQ(got.size(), 2u);
    for (std::uint32_t i = 0; i < 2; ++i) {
        ASSERT_EQ(got[i].kind(), sc::RecvKind::simobject_data_bytype);
        const auto& r = got[i].as<sc::RecvSimObjectDataByType>();
        EXPECT_EQ(r.request_id, 5u);
        EXPECT_EQ(r.define_id, 15u);
        EXPECT_EQ(r.entry_number, i + 1);
        EXPECT_EQ(r.out_of, 2u);
        EXPECT_EQ(r.define_count, 12u);
        EXPECT_EQ(r.data_size(), 440u);
    }
    const auto& user = got[0].as<sc::RecvSimObjectDataByType>();
    EXPECT_EQ(user.object_id, 1u);
    const std::byte* d = user.data();
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 0), "Fake 172");
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 256), "D-EFAK");
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 288), "C172");
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 320), "");
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 352), "Cessna");
    EXPECT_STREQ(reinterpret_cast<const char*>(d + 384), "1234567");  // cut to 7 + the zero
    EXPECT_DOUBLE_EQ(at<double>(d, 392), 1.5);
    EXPECT_NEAR(at<double>(d, 400), 1000.0, 1e-9);
    EXPECT_NEAR(at<double>(d, 408), 100.0, 1e-9);
    EXPECT_NEAR(at<double>(d, 416), -2.0, 1e-9);
    EXPECT_NEAR(at<double>(d, 424), 0.5 * 180.0 / std::numbers::pi, 1e-9);
    EXPECT_NEAR(at<double>(d, 432), -0.25 * 180.0 / std::numbers::pi, 1e-9);
    // A double of the record read in place: the record is 8-byte aligned.
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(d + 392) % 8, 0u);

    const auto& traffic = got[1].as<sc::RecvSimObjectDataByType>();
    EXPECT_EQ(traffic.object_id, 7u);
    EXPECT_STREQ(reinterpret_cast<const char*>(traffic.data()), "Traffic");
    EXPECT_NEAR(at<double>(traffic.data(), 400), 10000.0, 1e-9);
    EXPECT_EQ(at<double>(traffic.data(), 408), 0.0);  // not carried by this object
}

// Unknown definition 99 gives unrecognized_id, and radius 200001 gives out_of_bounds. The
// exceptions come back in call order at the next dispatch.
TEST_F(Connection, TypeRequestsCheckDefinitionAndRadius)
{
    SimConnect_AddToDataDefinition(h, 15, "PLANE ALTITUDE", "feet");
    SimConnect_RequestDataOnSimObjectType(h, 5, 99, 1000, sc::SimObjectType::all);
    SimConnect_RequestDataOnSimObjectType(h, 6, 15, 200001, sc::SimObjectType::all);
    auto got = dispatch();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].as<sc::RecvException>().exception, sc::ExceptionCode::unrecognized_id);
    EXPECT_EQ(got[1].as<sc::RecvException>().exception, sc::ExceptionCode::out_of_bounds);
}

// Main data as (datum id, float) pairs, only what changed.
TEST_F(Connection, TaggedChangedOnlySendsChangedPairs)
{
    // The last argument is the datum id that tags each pair. Three of these five entries are
    // refused: an unknown name, an unparsable unit and a length unit for a speed.
    SimConnect_AddToDataDefinition(h, 0, "VERTICAL SPEED", "Feet per second", sc::DataType::float32, 0, 0);
    SimConnect_AddToDataDefinition(h, 0, "NO SUCH THING", "Number", sc::DataType::float32, 0, 1);
    SimConnect_AddToDataDefinition(h, 0, "PLANE ALTITUDE", "Feet", sc::DataType::float32, 0, 24);
    SimConnect_AddToDataDefinition(h, 0, "PLANE ALTITUDE", "furlongs", sc::DataType::float32, 0, 25);
    SimConnect_AddToDataDefinition(h, 0, "AIRSPEED INDICATED", "Feet", sc::DataType::float32, 0, 8);
    // 0.3048 m/s is 1 ft/s, and 30.48 m is 100 ft.
    world.user.numbers = {{"VERTICAL SPEED", 0.3048}, {"PLANE ALTITUDE", 30.48}};
    SimConnect_RequestDataOnSimObject(h, 0, 0, sc::object_id_user, sc::Period::visual_frame,
                                      sc::data_request_flag_changed | sc::data_request_flag_tagged);

    // Each pair is 8 bytes: the uint32 tag at off, then the float at off + 4. define_count here
    // counts pairs sent, not datums defined.
    auto pairs = [](const Got& g) {
        const auto& r = g.as<sc::RecvSimObjectData>();
        std::vector<std::pair<std::uint32_t, float>> out;
        for (std::uint32_t off = 0; off + 8 <= r.data_size(); off += 8)
            out.emplace_back(at<std::uint32_t>(r.data(), off), at<float>(r.data(), off + 4));
        EXPECT_EQ(out.size(), r.define_count);
        EXPECT_EQ(r.data_size(), 8 * r.define_count);
        return out;
    };

    auto got = tick();
    // Three names the simulator refuses: three exceptions, three log lines, no pairs for them.
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(got[i].as<sc::RecvException>().exception, sc::ExceptionCode::name_unrecognized);
    EXPECT_EQ(log_lines.size(), 3u);
    ASSERT_EQ(got[3].kind(), sc::RecvKind::simobject_data);
    EXPECT_EQ(got[3].as<sc::RecvSimObjectData>().request_id, 0u);
    auto first = pairs(got[3]);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[0].first, 0u);
    EXPECT_FLOAT_EQ(first[0].second, 1.0f);
    EXPECT_EQ(first[1].first, 24u);
    EXPECT_FLOAT_EQ(first[1].second, 100.0f);

    EXPECT_TRUE(tick().empty());  // nothing changed

    // 60.96 m is 200 ft. Only tag 24 changed, so only that pair is sent.
    world.user.numbers["PLANE ALTITUDE"] = 60.96;
    got = tick();
    ASSERT_EQ(got.size(), 1u);
    auto second = pairs(got[0]);
    ASSERT_EQ(second.size(), 1u);
    EXPECT_EQ(second[0].first, 24u);
    EXPECT_FLOAT_EQ(second[0].second, 200.0f);
}

TEST_F(Connection, UntaggedChangedOnlySendsWholeBlockWhenAnythingChanged)
{
    // With no type given, the datum is packed as a float64, as the double read at offset 0 shows.
    SimConnect_AddToDataDefinition(h, 14, "PLANE ALTITUDE", "feet");
    SimConnect_AddToDataDefinition(h, 14, "NO SUCH THING", "number", sc::DataType::int32);
    SimConnect_AddToDataDefinition(h, 14, "VERTICAL SPEED", "feet per minute", sc::DataType::int32);
    // -0.3048 × 10.5 / 60 m/s is -10.5 ft/min. The int32 field keeps -10, truncated toward zero.
    world.user.numbers = {{"PLANE ALTITUDE", 304.8}, {"VERTICAL SPEED", -0.3048 * 10.5 / 60.0}};
    SimConnect_RequestDataOnSimObject(h, 4, 14, sc::object_id_user, sc::Period::visual_frame,
                                      sc::data_request_flag_changed);
    auto got = tick();
    ASSERT_EQ(got.size(), 2u);  // the exception, then the data
    const auto& r = got[1].as<sc::RecvSimObjectData>();
    ASSERT_EQ(r.data_size(), 16u);  // the unknown datum keeps its place, as zero
    EXPECT_NEAR(at<double>(r.data(), 0), 1000.0, 1e-9);
    EXPECT_EQ(at<std::int32_t>(r.data(), 8), 0);
    EXPECT_EQ(at<std::int32_t>(r.data(), 12), -10);  // truncated, as a cast
    EXPECT_TRUE(tick().empty());
    // Changing one datum resends the whole 16-byte block, unchanged fields included.
    world.user.numbers["VERTICAL SPEED"] = 0.0;
    got = tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].as<sc::RecvSimObjectData>().data_size(), 16u);
}

// When standing requests answer, counted in control cycles of 100 ms from the request.
TEST_F(Connection, RequestPeriodsOriginIntervalAndLimit)
{
    struct Case {
        const char* description;
        sc::Period period;
        std::uint32_t origin, interval, limit;
        int cycles;                 // how long to watch
        std::vector<int> expected;  // cycles that carry an answer, 1 = the first dispatch
    };
    // A second is 10 ticks. "every third frame after one": origin 1 skips frame 1, then interval 2
    // skips two frames between answers, giving 2, 5, 8. "every 31st second": interval 30 gives 31
    // s, or 310 ticks, between answers. "origin 2, twice": first answer at 2 s (tick 20), then 30,
    // then the limit stops it.
    const Case cases[] = {
        {"every frame", sc::Period::visual_frame, 0, 0, 0, 5, {1, 2, 3, 4, 5}},
        {"every third frame after one", sc::Period::visual_frame, 1, 2, 0, 10, {2, 5, 8}},
        {"three frames then done", sc::Period::sim_frame, 0, 0, 3, 10, {1, 2, 3}},
        {"once", sc::Period::once, 0, 0, 0, 10, {1}},
        {"every second", sc::Period::second, 0, 0, 0, 35, {1, 10, 20, 30}},
        {"every 31st second", sc::Period::second, 0, 30, 0, 650, {1, 310, 620}},
        {"seconds, origin 2, twice", sc::Period::second, 2, 0, 2, 60, {20, 30}},
    };
    SimConnect_AddToDataDefinition(h, 14, "PLANE ALTITUDE", "feet");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        // Every case reuses request id 4. That relies on the Period::never request below stopping
        // the previous case; twelve silent ticks check that it did.
        SimConnect_RequestDataOnSimObject(h, 4, 14, sc::object_id_user, c.period, 0, c.origin,
                                          c.interval, c.limit);
        std::vector<int> answered;
        for (int cycle = 1; cycle <= c.cycles; ++cycle)
            for (const Got& g : tick())
                if (g.kind() == sc::RecvKind::simobject_data) answered.push_back(cycle);
        EXPECT_EQ(answered, c.expected);
        SimConnect_RequestDataOnSimObject(h, 4, 14, sc::object_id_user, sc::Period::never);
        for (int cycle = 0; cycle < 12; ++cycle) EXPECT_TRUE(tick().empty());
    }
}

TEST_F(Connection, SystemEventsArriveUnderTheSubscribedIds)
{
    // Subscription names are matched without regard to case. "Tuesday" is refused, and its
    // exception is delivered ahead of the scripted events at the next dispatch.
    EXPECT_EQ(SimConnect_SubscribeToSystemEvent(h, 0, "SimStart"), S_OK);
    SimConnect_SubscribeToSystemEvent(h, 2, "1sec");
    SimConnect_SubscribeToSystemEvent(h, 7, "flightloaded");  // names regardless of case
    SimConnect_SubscribeToSystemEvent(h, 9, "Tuesday");
    world.next_advance.push_back([](sc::BackendListener& l) {
        l.system_event(sc::SystemEvent::sim_start);
        // Raised by the simulator but never subscribed, so no record is expected for it.
        l.system_event(sc::SystemEvent::six_hz);  // not subscribed
        l.system_event(sc::SystemEvent::one_sec);
        l.system_event(sc::SystemEvent::flight_loaded);
    });
    auto got = tick();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].as<sc::RecvException>().exception, sc::ExceptionCode::name_unrecognized);
    const std::uint32_t ids[] = {0, 2, 7};
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(got[i + 1].kind(), sc::RecvKind::event);
        EXPECT_EQ(got[i + 1].as<sc::RecvEvent>().event_id, ids[i]);
        EXPECT_EQ(got[i + 1].as<sc::RecvEvent>().group_id, sc::unused);
    }
}

TEST_F(Connection, ClientEventsAreTransmittedAndReportedThroughGroups)
{
    // Ids 44 and 45 go into notification group 0 below. Id 20 is in no group, so the simulator's
    // GEAR_UP is not reported.
    SimConnect_MapClientEventToSimEvent(h, 20, "GEAR_UP");
    SimConnect_MapClientEventToSimEvent(h, 40, "throttle1_set");
    SimConnect_MapClientEventToSimEvent(h, 44, "SIM_RATE_INCR");
    SimConnect_MapClientEventToSimEvent(h, 45, "SIM_RATE_DECR");
    SimConnect_MapClientEventToSimEvent(h, 46, "NO_SUCH_EVENT");
    SimConnect_AddClientEventToNotificationGroup(h, 0, 44);
    SimConnect_AddClientEventToNotificationGroup(h, 0, 45);
    SimConnect_SetNotificationGroupPriority(h, 0, sc::group_priority_highest);

    // The data word passes to the backend unchanged. This includes values with the high bits set.
    EXPECT_EQ(SimConnect_TransmitClientEvent(h, sc::object_id_user, 40, 0xFFFFC001u, sc::group_priority_highest,
                                             sc::event_flag_group_id_is_priority), S_OK);
    SimConnect_TransmitClientEvent(h, sc::object_id_user, 20, 0, sc::group_priority_highest,
                                   sc::event_flag_group_id_is_priority);
    SimConnect_TransmitClientEvent(h, sc::object_id_user, 44, 0, sc::group_priority_highest,
                                   sc::event_flag_group_id_is_priority);
    // Id 46 was mapped to an unknown name. The expected transmissions and the two exceptions below
    // show that it sends nothing and raises no second exception.
    SimConnect_TransmitClientEvent(h, sc::object_id_user, 46, 0, sc::group_priority_highest,
                                   sc::event_flag_group_id_is_priority);
    SimConnect_TransmitClientEvent(h, sc::object_id_user, 99, 0, sc::group_priority_highest,
                                   sc::event_flag_group_id_is_priority);
    using T = std::tuple<std::string, sc::ObjectId, std::uint32_t>;
    // Only the three mapped, known events reach the backend, in call order, all addressed to the
    // user object 1.
    EXPECT_EQ(world.transmitted, (std::vector<T>{{"THROTTLE1_SET", 1, 0xFFFFC001u},
                                                 {"GEAR_UP", 1, 0},
                                                 {"SIM_RATE_INCR", 1, 0}}));

    // The pilot changes the rate in the simulator: reported; gear is in no group: not.
    world.next_advance.push_back([](sc::BackendListener& l) {
        l.sim_event(0, 0);  // GEAR_UP
        l.sim_event(3, 0);  // SIM_RATE_DECR
        l.sim_event(2, 0);  // SIM_RATE_INCR
    });
    auto got = tick();
    // The unknown name and the unmapped id were refused; the own transmission is not echoed.
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].as<sc::RecvException>().exception, sc::ExceptionCode::name_unrecognized);
    EXPECT_EQ(got[1].as<sc::RecvException>().exception, sc::ExceptionCode::unrecognized_id);
    EXPECT_EQ(got[2].as<sc::RecvEvent>().event_id, 45u);
    EXPECT_EQ(got[2].as<sc::RecvEvent>().group_id, 0u);
    EXPECT_EQ(got[3].as<sc::RecvEvent>().event_id, 44u);
    // Only the unknown event name is logged; the unmapped id 99 is not.
    ASSERT_EQ(log_lines.size(), 1u);
    EXPECT_NE(log_lines[0].find("NO_SUCH_EVENT"), std::string::npos);
}

TEST_F(Connection, WritesOneValueOrAnInitialPosition)
{
    // "Percent" on a ratio variable: -25 percent is stored as -0.25 by the fake backend.
    SimConnect_AddToDataDefinition(h, 5, "ELEVATOR POSITION", "Percent");
    SimConnect_AddToDataDefinition(h, 16, "Initial Position", nullptr, sc::DataType::init_position);
    SimConnect_AddToDataDefinition(h, 17, "READ ONLY", "Number");
    world.traffic.push_back({7, {}, {}});

    double value = -25.0;
    // Arguments: definition 5, the user object, no flags, one element of 8 bytes.
    EXPECT_EQ(SimConnect_SetDataOnSimObject(h, 5, sc::object_id_user, 0, 1, 8, &value), S_OK);
    ASSERT_EQ(world.written.size(), 1u);
    EXPECT_EQ(std::get<1>(world.written[0]), 1u);
    EXPECT_DOUBLE_EQ(std::get<2>(world.written[0]), -25.0);
    EXPECT_DOUBLE_EQ(world.user.numbers["ELEVATOR POSITION"], -0.25);

    // The position is passed to set_initial_position byte for byte, which the memcmp below checks.
    sc::InitPosition p{49.4987, 11.066897, 5000.0, -0.0, -1.0, 180.0, 0, 0};
    SimConnect_SetDataOnSimObject(h, 16, 7, 0, 1, sizeof p, &p);
    ASSERT_EQ(world.positions.size(), 1u);
    EXPECT_EQ(world.positions[0].first, 7u);
    EXPECT_EQ(std::memcmp(&world.positions[0].second, &p, sizeof p), 0);

    double nan = std::nan("");
    SimConnect_SetDataOnSimObject(h, 5, sc::object_id_user, 0, 1, 8, &nan);     // not finite
    SimConnect_SetDataOnSimObject(h, 5, sc::object_id_user, 0, 1, 4, &value);   // wrong size
    SimConnect_SetDataOnSimObject(h, 5, 12345, 0, 1, 8, &value);                // no such object
    SimConnect_SetDataOnSimObject(h, 17, sc::object_id_user, 0, 1, 8, &value);  // read-only
    SimConnect_ClearDataDefinition(h, 5);
    SimConnect_SetDataOnSimObject(h, 5, sc::object_id_user, 0, 1, 8, &value);   // gone
    // None of the five refused writes reached the backend.
    EXPECT_EQ(world.written.size(), 1u);
    std::vector<sc::ExceptionCode> codes;
    for (const Got& g : tick())
        if (g.kind() == sc::RecvKind::exception) codes.push_back(g.as<sc::RecvException>().exception);
    // Exceptions come back in call order. The read-only write yields data_error because the
    // backend itself refuses it. The cleared definition 5 is no longer known, hence
    // unrecognized_id.
    EXPECT_EQ(codes, (std::vector<sc::ExceptionCode>{
                         sc::ExceptionCode::data_error, sc::ExceptionCode::size_mismatch,
                         sc::ExceptionCode::object_unknown, sc::ExceptionCode::data_error,
                         sc::ExceptionCode::unrecognized_id}));
}

TEST_F(Connection, TaggedWriteAppliesEachPair)
{
    world.dimensions["THROTTLE"] = Dimension::ratio;
    // The tags 3 and 4 are what the block refers to. The datum type decides each value's size:
    // float32 for the throttle, float64 for the altitude.
    SimConnect_AddToDataDefinition(h, 6, "THROTTLE", "percent", sc::DataType::float32, 0, 3);
    SimConnect_AddToDataDefinition(h, 6, "PLANE ALTITUDE", "feet", sc::DataType::float64, 0, 4);
    // The pairs are in the opposite order to the definition: tag 4 with an 8-byte double, then tag
    // 3 with a 4-byte float, 20 bytes in all.
    std::byte block[4 + 8 + 4 + 4];
    std::uint32_t id4 = 4, id3 = 3;
    double alt = 1000.0;
    float thr = 50.0f;
    std::memcpy(block, &id4, 4);
    std::memcpy(block + 4, &alt, 8);
    std::memcpy(block + 12, &id3, 4);
    std::memcpy(block + 16, &thr, 4);
    SimConnect_SetDataOnSimObject(h, 6, sc::object_id_user, sc::data_set_flag_tagged, 1, sizeof block, block);
    // 1000 ft is 304.8 m, and 50 percent is 0.5, as stored by the fake backend.
    EXPECT_NEAR(world.user.numbers["PLANE ALTITUDE"], 304.8, 1e-9);
    EXPECT_NEAR(world.user.numbers["THROTTLE"], 0.5, 1e-9);
}

// Identification strings of variable length, walked with the advance each one reports.
TEST_F(Connection, RetrieveStringWalksVariableLengthTexts)
{
    for (const char* v : {"TITLE", "ATC TYPE", "ATC ID", "ATC MODEL"})
        SimConnect_AddToDataDefinition(h, 1, v, nullptr, sc::DataType::stringv);
    world.user.texts["ATC TYPE"] = "abc";  // 3 + zero: exactly 4 bytes
    SimConnect_RequestDataOnSimObjectType(h, 1, 1, 0, sc::SimObjectType::user);
    auto got = dispatch();
    ASSERT_EQ(got.size(), 1u);
    const auto& r = got[0].as<sc::RecvSimObjectDataByType>();
    // "Fake 172" plus its zero is 9 bytes, padded to 12. "abc" takes 4, "D-EFAK" 7 padded to 8,
    // and "C172" 5 padded to 8.
    EXPECT_EQ(r.data_size(), 12u + 4u + 8u + 8u);  // each text padded to 4 bytes
    const char* p = reinterpret_cast<const char*>(r.data());
    std::vector<std::string> texts;
    for (int i = 0; i < 4; ++i) {
        const char* s = nullptr;
        std::uint32_t n = 0;
        // RetrieveString returns the text at p and the number of bytes it occupies, padding
        // included. Advancing p by n reaches the next text.
        ASSERT_EQ(SimConnect_RetrieveString(got[0].recv(), got[0].size, p, &s, &n), S_OK);
        texts.emplace_back(s);
        p += n;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"Fake 172", "abc", "D-EFAK", "C172"}));
    // The last text ends exactly at the end of the record.
    EXPECT_EQ(p, reinterpret_cast<const char*>(got[0].recv()) + got[0].size);

    // Past the end, or a text that runs off the record unterminated.
    const char* s = nullptr;
    std::uint32_t n = 0;
    EXPECT_LT(SimConnect_RetrieveString(got[0].recv(), got[0].size, p, &s, &n), 0);
    // A copy in uint64 storage keeps the delivered record intact and 8-byte aligned. Its last 8
    // bytes, the padded "C172", are then overwritten with 'x', leaving no terminator.
    std::vector<std::uint64_t> words = got[0].words;
    auto* bytes = reinterpret_cast<char*>(words.data());
    std::memset(bytes + got[0].size - 8, 'x', 8);
    EXPECT_LT(SimConnect_RetrieveString(reinterpret_cast<const sc::Recv*>(bytes), got[0].size,
                                        bytes + got[0].size - 8, &s, &n), 0);
}

TEST_F(Connection, WeatherObservationOrExceptionFifteen)
{
    world.metar = "EDDN 121350Z 27010KT 9999 SCT030 15/07 Q1013";
    world.metar_icao = "EDDN";
    // The METAR is cleared before the dispatch, yet the first two requests are still answered. So
    // the backend is consulted when each request is made, and the answers wait for the dispatch.
    SimConnect_WeatherRequestObservationAtNearestStation(h, 2, 49.5f, 11.07f);
    // The station name is given in lower case and still answered.
    SimConnect_WeatherRequestObservationAtStation(h, 3, "eddn");
    SimConnect_WeatherRequestObservationAtStation(h, 3, "XXXX");
    world.metar.reset();
    SimConnect_WeatherRequestObservationAtNearestStation(h, 2, 0.0f, 0.0f);
    auto got = dispatch();
    ASSERT_EQ(got.size(), 4u);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(got[i].kind(), sc::RecvKind::weather_observation);
        const auto& w = got[i].as<sc::RecvWeatherObservation>();
        EXPECT_EQ(w.request_id, i == 0 ? 2u : 3u);
        EXPECT_STREQ(w.metar(), "EDDN 121350Z 27010KT 9999 SCT030 15/07 Q1013");
        // The record size covers the fixed part plus the text and its terminator.
        EXPECT_LE(sizeof(sc::RecvWeatherObservation) + std::strlen(w.metar()) + 1, w.size);
    }
    for (int i = 2; i < 4; ++i) {
        ASSERT_EQ(got[i].kind(), sc::RecvKind::exception);
        // Compared as the raw number 15, which pins the numeric value of this exception code.
        EXPECT_EQ(static_cast<std::uint32_t>(got[i].as<sc::RecvException>().exception), 15u);
    }
}

// What the callback asks for is answered at the next dispatch, not within the running one.
TEST_F(Connection, AnswersToRequestsFromTheCallbackComeNextTime)
{
    SimConnect_AddToDataDefinition(h, 15, "PLANE ALTITUDE", "feet");
    SimConnect_SubscribeToSystemEvent(h, 2, "1sec");
    struct Ctx {
        sc::Handle h;
        std::vector<sc::RecvKind> kinds;
    } ctx{h, {}};
    // When the event record arrives, the callback makes a new request from inside the running
    // dispatch.
    auto proc = [](const sc::Recv* m, std::uint32_t, void* c) {
        auto* x = static_cast<Ctx*>(c);
        x->kinds.push_back(m->kind);
        if (m->kind == sc::RecvKind::event)
            SimConnect_RequestDataOnSimObjectType(x->h, 5, 15, 200000, sc::SimObjectType::aircraft);
    };
    world.next_advance.push_back([](sc::BackendListener& l) { l.system_event(sc::SystemEvent::one_sec); });
    // There is no clock tick here; the scripted event arrives with this dispatch alone.
    SimConnect_CallDispatch(h, proc, &ctx);
    EXPECT_EQ(ctx.kinds, (std::vector<sc::RecvKind>{sc::RecvKind::event}));
    ctx.kinds.clear();
    SimConnect_CallDispatch(h, proc, &ctx);
    EXPECT_EQ(ctx.kinds, (std::vector<sc::RecvKind>{sc::RecvKind::simobject_data_bytype}));
}

// The simulator closes: the quit record, then the callback closes the handle from inside the
// dispatch; nothing after it is delivered and the handle is gone.
TEST_F(Connection, QuitThenCloseInsideTheCallback)
{
    SimConnect_SubscribeToSystemEvent(h, 4, "SimStop");
    world.next_advance.push_back([](sc::BackendListener& l) {
        l.system_event(sc::SystemEvent::sim_stop);
        l.quit();
        l.system_event(sc::SystemEvent::sim_stop);  // after quit: never delivered
    });
    struct Ctx {
        sc::Handle* h;
        std::vector<sc::RecvKind> kinds;
    } ctx{&h, {}};
    auto proc = [](const sc::Recv* m, std::uint32_t, void* c) {
        auto* x = static_cast<Ctx*>(c);
        x->kinds.push_back(m->kind);
        // Closing from inside the callback and nulling h makes TearDown skip its own close.
        if (m->kind == sc::RecvKind::quit && SimConnect_Close(*x->h) >= 0) *x->h = nullptr;
    };
    // Keeps the closed handle's value so that later calls on it can be checked to fail.
    sc::Handle old = h;
    EXPECT_EQ(SimConnect_CallDispatch(h, proc, &ctx), S_OK);
    EXPECT_EQ(ctx.kinds, (std::vector<sc::RecvKind>{sc::RecvKind::event, sc::RecvKind::quit}));
    EXPECT_EQ(h, nullptr);
    EXPECT_EQ(world.closes, 1);
    // Both dispatch and close on the closed handle report failure.
    EXPECT_LT(SimConnect_CallDispatch(old, proc, &ctx), 0);
    EXPECT_LT(SimConnect_Close(old), 0);

    // Reconnecting registers everything anew under the same numbers.
    ASSERT_EQ(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0), S_OK);
    // The second successful open on the fake backend.
    EXPECT_EQ(world.opens, 2);
    EXPECT_EQ(dispatch().at(0).kind(), sc::RecvKind::open);
}

TEST_F(Connection, AfterQuitCallsFailUntilClosed)
{
    // Nothing is closed here. TearDown later closes h, which is still non-null, and expects S_OK.
    world.next_advance.push_back([](sc::BackendListener& l) { l.quit(); });
    auto got = tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind(), sc::RecvKind::quit);
    // After quit, calls on the still-open handle fail, and ticks deliver nothing more.
    EXPECT_LT(SimConnect_AddToDataDefinition(h, 0, "PLANE ALTITUDE", "feet"), 0);
    EXPECT_LT(SimConnect_TransmitClientEvent(h, 0, 20, 0, 1, 0), 0);
    EXPECT_TRUE(tick().empty());
}

TEST_F(Connection, UnknownNamesAreLoggedOnceAcrossReconnections)
{
    // Each round repeats one unknown variable twice and one unknown event, then reconnects. Only
    // two lines are expected overall, one per unknown name, across the repeat and the
    // reconnection.
    for (int round = 0; round < 2; ++round) {
        SimConnect_AddToDataDefinition(h, 0, "WARP FACTOR", "number");
        SimConnect_AddToDataDefinition(h, 0, "WARP FACTOR", "number");
        SimConnect_MapClientEventToSimEvent(h, 50, "ENGAGE");
        ASSERT_EQ(SimConnect_Close(h), S_OK);
        ASSERT_EQ(SimConnect_Open(&h, "Skyvane", nullptr, 0, nullptr, 0), S_OK);
    }
    EXPECT_EQ(log_lines.size(), 2u);

    // Without a sink the lines wait in the queue.
    sc::set_log_sink(nullptr);
    SimConnect_AddToDataDefinition(h, 0, "IMPULSE", "number");
    // take_log_lines hands over the queued lines and empties the queue, so a second call returns
    // nothing.
    auto lines = sc::take_log_lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("IMPULSE"), std::string::npos);
    EXPECT_TRUE(sc::take_log_lines().empty());
}

}  // namespace
