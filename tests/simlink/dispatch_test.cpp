// The receive procedure, fed with records built here exactly as the connection delivers them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/flight_record.h"
#include "core/message_box.h"
#include "core/panel_state.h"
#include "flightcontrol/autopilot.h"
#include "navdata/targets.h"
#include "settings/aircraft_table.h"
#include "simlink/connection.h"
#include "simlink/ids.h"
#include "simlink/outputs.h"
#include "simlink/traffic.h"

namespace {

// A received record with its data block behind it, 8-byte aligned like the connection's.
class Record {
public:
    // Sizes the storage in whole 8-byte words, rounding up: a 20-byte header with 12 data bytes
    // takes 4 words. The words start zeroed, so any field the caller leaves unset is 0, and size
    // records the unpadded length. The returned reference points into storage_, so a later make on
    // the same Record may move it.
    template <typename T>
    T& make(std::size_t data_bytes)
    {
        storage_.assign((sizeof(T) + data_bytes + 7) / 8, 0);
        T* r = reinterpret_cast<T*>(storage_.data());
        r->size = static_cast<std::uint32_t>(sizeof(T) + data_bytes);
        return *r;
    }
    const sc::Recv* recv() const { return reinterpret_cast<const sc::Recv*>(storage_.data()); }
    std::uint32_t size() const { return recv()->size; }
    unsigned char* bytes() { return reinterpret_cast<unsigned char*>(storage_.data()); }

private:
    // Held as 64-bit words so that the record starts on an 8-byte boundary.
    std::vector<std::uint64_t> storage_;
};

// Hands the record to the receive procedure with its declared size and no context pointer.
void deliver(const Record& r) { MyDispatchProcSKV(r.recv(), r.size(), nullptr); }

// The main data block: tagged (datum id, float32) pairs.
void deliver_main(const std::vector<std::pair<std::uint32_t, float>>& pairs)
{
    Record r;
    auto& m = r.make<sc::RecvSimObjectData>(8 * pairs.size());
    m.kind = sc::RecvKind::simobject_data;
    m.request_id = simlink::REQ_MAIN;
    m.define_count = static_cast<std::uint32_t>(pairs.size());
    // Pairs follow the header directly, 8 bytes each: the 4-byte datum id, then the float's 4
    // bytes. define_count tells the receiver how many pairs to read.
    unsigned char* p = r.bytes() + sizeof(sc::RecvSimObjectData);
    for (const auto& [id, v] : pairs) {
        std::memcpy(p, &id, 4);
        std::memcpy(p + 4, &v, 4);
        p += 8;
    }
    deliver(r);
}

// An event record has no data block; only kind and event_id are set, and every other header field
// stays zero.
void deliver_event(std::uint32_t id)
{
    Record r;
    auto& e = r.make<sc::RecvEvent>(0);
    e.kind = sc::RecvKind::event;
    e.event_id = id;
    deliver(r);
}

class Dispatch : public ::testing::Test {
protected:
    // The receive procedure writes process-wide globals, and resetting them here keeps one test's
    // values out of the next. The autopilot made here is destroyed again in TearDown.
    void SetUp() override
    {
        headless = true;
        create_autopilot();
        timeacc = 1.0;
        use_trueheadings = false;
        tgtlocklost = false;
        plane_index = heli_index = 0;
        std::memset(aircrafts, 0, sizeof aircrafts);
        szLastAcTitle[0] = '\0';
        flight = FLIGHT{};
    }
    void TearDown() override { destroy_autopilot(); }
};

// Rows run in order against shared state, and some rely on earlier rows. Height above ground is
// sent only the ground, 100 m, and subtracts it from the 1000 ft (304.8 m) left by earlier rows,
// giving 204.8. Other conversions: 10 ft/s is 3.048 m/s, 100 kt is 51.4444 m/s, 45296 s is
// 12:34:56 and -28800 s is -8 hours.
TEST_F(Dispatch, EveryMainDatumIsStoredWithItsConversion)
{
    struct Row {
        const char* what;
        std::uint32_t id;
        float v;
        std::function<double()> field;
        double expected;
    };
    Autopilot& a = *app;
    const Row rows[] = {
        {"climbrate from ft/s", 0, 10.0f, [&] { return a.climbrate; }, 3.048},
        {"latitude rad", 22, 0.5f, [&] { return a.latitude; }, 0.5},
        {"longitude rad", 23, -2.0f, [&] { return a.longitude; }, -2.0},
        {"altitude ft", 24, 1000.0f, [&] { return a.altitudeft; }, 1000.0},
        {"altitude m", 24, 1000.0f, [&] { return a.altitude; }, 304.8},
        {"ground altitude", 26, 100.0f, [&] { return a.groundaltitude; }, 100.0},
        {"height above ground", 26, 100.0f, [&] { return a.altitudeagl; }, 204.8},
        {"true airspeed", 11, 100.0f, [&] { return a.truespeed; }, 51.4444},
        {"indicated airspeed", 8, 100.0f, [&] { return a.ias; }, 51.4444},
        {"ground speed", 12, 100.0f, [&] { return a.groundspeed; }, 51.4444},
        {"mach", 9, 0.5f, [&] { return a.machnumber; }, 0.5},
        {"mach max", 10, 0.8f, [&] { return a.machmax; }, 0.8},
        {"magnetic heading", 7, 1.0f, [&] { return a.magheading; }, DEG},
        {"g force", 3, 1.5f, [&] { return a.gforce; }, 1.5},
        {"bank left in the simulator is negative here", 5, 0.5f, [&] { return a.bank; }, -0.5 * DEG},
        {"inverted bank from a left bank", 5, 0.5f, [&] { return a.invbank; }, 180.0 - 0.5 * DEG},
        {"inverted bank from a right bank", 5, -0.5f, [&] { return a.invbank; }, 0.5 * DEG - 180.0},
        {"pitch nose down in the simulator is negative here", 4, 0.1f, [&] { return a.pitch; }, -0.1 * DEG},
        {"body z", 16, 100.0f, [&] { return a.velbodyz; }, 30.48},
        {"body y", 15, 10.0f, [&] { return a.velbodyy; }, 3.048},
        {"body x", 14, -10.0f, [&] { return a.velbodyx; }, -3.048},
        {"gear up", 17, 0.0f, [&] { return a.gearposition; }, 0},
        {"gear in transit counts as down", 17, 0.5f, [&] { return a.gearposition; }, 1},
        {"flaps index truncated", 18, 2.9f, [&] { return a.flapsindex; }, 2},
        {"cdi full scale", 20, 127.0f, [&] { return a.cdi; }, 2.5},
        {"gsi full scale", 21, -119.0f, [&] { return a.gsi; }, -0.7},
        {"on ground", 28, 1.0f, [&] { return a.onground; }, 1},
        {"on ground only when exactly 1", 28, 0.5f, [&] { return a.onground; }, 0},
        {"trim", 29, 0.25f, [&] { return a.elevatortrim; }, 0.25},
        {"temperature", 30, -5.0f, [&] { return a.temperature; }, -5.0},
        {"qnh", 36, 1013.0f, [&] { return a.sealevelpressure; }, 1013.0},
        {"wind speed", 31, 15.0f, [&] { return a.windspeed; }, 15.0},
        {"qfe from inHg", 35, 29.92f, [&] { return a.ambientpressure; }, 29.92 * 33.8682},
        {"fuel gallons", 39, 50.0f, [&] { return a.fuelgallons; }, 50.0},
        {"fuel pounds", 39, 50.0f, [&] { return a.fuelpounds; }, 50.0 * 8.337},
        {"fuel capacity", 44, 56.0f, [&] { return a.fuelcapacity; }, 56.0},
        {"total weight", 38, 2400.0f, [&] { return a.totalweight; }, 2400.0},
        {"zulu hour", 47, 45296.0f, [] { return sim_zuluhour; }, 12},
        {"zulu minute", 47, 45296.0f, [] { return sim_zuluminute; }, 34},
        {"zulu second", 47, 45296.0f, [] { return sim_zulusec; }, 56},
        {"day of year", 48, 346.0f, [] { return sim_dayofyear; }, 346},
        {"year", 49, 2026.0f, [] { return sim_year; }, 2026},
        {"time zone offset in whole hours", 50, -28800.0f, [] { return sim_timeoffs; }, -8},
        {"auto coordination", 56, 1.0f, [&] { return a.autocoordination; }, 1.0},
        {"engine running at 400 rpm", 57, 400.0f, [] { return enginerunning; }, 1},
        {"engine not running below", 57, 399.0f, [] { return enginerunning; }, 0},
        {"simulation rate", 2, 4.0f, [] { return timeacc; }, 4.0},
        {"simulation rate 0 is stored as 1", 2, 0.0f, [] { return timeacc; }, 1.0},
    };
    // Each datum goes alone in its own message. The tolerance is 1e-4 relative for expected values
    // above 1 and absolute below that.
    for (const Row& r : rows) {
        deliver_main({{r.id, r.v}});
        EXPECT_NEAR(r.field(), r.expected, 1e-4 * std::max(1.0, std::fabs(r.expected))) << r.what;
    }
}

TEST_F(Dispatch, HeadingsAndWindAreMagneticWithTheLatestVariation)
{
    deliver_main({{19, 10.0f}});  // variation 10 E from an earlier message
    // Heading before the new variation in the same message: the variation converts it anew.
    deliver_main({{6, static_cast<float>(90.0 * RAD)}, {19, 14.0f}, {32, 270.0f}});
    // Both results use the 14 E variation that came later in the same message: 90 - 14 gives 76
    // for the heading, and 270 - 14 gives 256 for the wind.
    EXPECT_NEAR(app->heading, 76.0, 1e-4);
    EXPECT_NEAR(app->winddirection, 256.0, 1e-4);
    // A steady heading is not sent again; a later variation still applies to it.
    deliver_main({{19, 12.0f}});
    // The heading kept from before is converted again with 12 E: 90 - 12 = 78.
    EXPECT_NEAR(app->heading, 78.0, 1e-4);
    use_trueheadings = true;
    deliver_main({{6, static_cast<float>(5.0 * RAD)}});
    // With true headings the value passes through without the variation.
    EXPECT_NEAR(app->heading, 5.0, 1e-4);
    use_trueheadings = false;
    deliver_main({{6, static_cast<float>(5.0 * RAD)}});
    // Magnetic again with 12 E still stored: 5 - 12 = -7.
    EXPECT_NEAR(app->heading, 353.0, 1e-4);  // wraps across north
}

TEST_F(Dispatch, HeightAboveGroundFollowsTheAltitudeOverUnchangedGround)
{
    deliver_main({{24, 1000.0f}, {26, 100.0f}});
    EXPECT_NEAR(app->altitudeagl, 204.8, 1e-4);
    deliver_main({{24, 500.0f}});  // the ground is not sent again: it has not changed
    // 500 ft is 152.4 m; less the stored 100 m of ground, that leaves 52.4.
    EXPECT_NEAR(app->altitudeagl, 52.4, 1e-4);
}

TEST_F(Dispatch, ReadingsThatAreNotNumbersNeverReachASurface)
{
    deliver_main({{5, 0.1f}, {4, -0.05f}, {0, 2.0f}, {24, 3000.0f}});
    const double bank = app->bank, pitch = app->pitch;
    // The same ids now carry NaN or infinities, and each field must keep its value from the
    // message before.
    deliver_main({{5, std::nanf("")}, {4, INFINITY}, {0, -INFINITY}, {24, std::nanf("")}});
    EXPECT_EQ(app->bank, bank);
    EXPECT_EQ(app->pitch, pitch);
    EXPECT_TRUE(std::isfinite(app->climbrate));
    EXPECT_TRUE(std::isfinite(app->altitude));

    // Even a corrupt value that got into the record some other way is not sent on.
    app->bank = std::nan("");
    app->targetbank = 10.0;
    // adjustbank and adjustpitch now run on a NaN bank and an infinite climb rate, and the aileron
    // and elevator last sent must still be finite.
    app->adjustbank();
    app->climbrate = INFINITY;
    app->targetpitch = 0.0;
    app->adjustpitch();
    for (double out : {last_sent.aileron, last_sent.elevator}) EXPECT_TRUE(std::isfinite(out));
}

TEST_F(Dispatch, FuelFlowIsTheSumOfThisMessageOnly)
{
    // Four flows of 600 each sum to 2400, and the expected 40 is that sum divided by 60.
    deliver_main({{40, 600.0f}, {41, 600.0f}, {42, 600.0f}, {43, 600.0f}});
    EXPECT_NEAR(app->fuelflow, 40.0, 1e-9);  // gallons per minute
    // Only one flow this time, giving 120 / 60 = 2, so the other three flows of the previous
    // message are not carried over.
    deliver_main({{41, 120.0f}});
    EXPECT_NEAR(app->fuelflow, 2.0, 1e-9);
}

TEST_F(Dispatch, RunStateAndRateEvents)
{
    simrunning = false;
    deliver_event(simlink::EVT_SIMSTART);
    EXPECT_TRUE(simrunning);
    deliver_event(simlink::EVT_PAUSED);
    EXPECT_TRUE(simpaused);
    deliver_event(simlink::EVT_UNPAUSED);
    EXPECT_FALSE(simpaused);
    timeacc = 2.0;
    // A rate increase doubles 2 to 4, and the two decreases below halve it back to 1.
    deliver_event(simlink::EVT_SIM_RATE_INCR);
    EXPECT_EQ(timeacc, 4.0);
    deliver_event(simlink::EVT_SIM_RATE_DECR);
    deliver_event(simlink::EVT_SIM_RATE_DECR);
    EXPECT_EQ(timeacc, 1.0);
    // The 4-second event must change sec4changed, whichever value it had before.
    const bool before = sec4changed;
    deliver_event(simlink::EVT_4SEC);
    EXPECT_NE(sec4changed, before);
    deliver_event(simlink::EVT_SIMSTOP);
    EXPECT_FALSE(simrunning);
}

TEST(MetarWind, ThirdWordGivesDirectionAndSpeed)
{
    struct {
        const char* metar;
        bool parsed;
        double direction, speed;
    } cases[] = {
        {"KSFO 121756Z 28015KT 10SM FEW008 12/09 A3012", true, 280, 15},
        {"KSFO 121756Z VRB05KT 10SM", true, 0, 5},
        {"EDDN 121750Z 24012G25KT 9999", true, 240, 12},
        {"KOAK 121756Z   09008KT", true, 90, 8},  // runs of blanks separate words
        {"KSJC 121756Z 00000KT", true, 0, 0},
        {"KSJC 121756Z /////KT", true, 0, 0},
        {"KSJC 121756Z CALM", false, -1, -1},   // too short: unchanged
        {"KSJC 121756Z", false, -1, -1},        // no third word: unchanged
        {"", false, -1, -1},
    };
    for (const auto& c : cases) {
        // Outputs start at -1 so that a case which must leave them unchanged shows it. VRB gives
        // direction 0, the gust in 24012G25KT is dropped, and ///// gives 0 and 0.
        double dir = -1, spd = -1;
        EXPECT_EQ(parse_metar_wind(c.metar, dir, spd), c.parsed) << c.metar;
        EXPECT_EQ(dir, c.direction) << c.metar;
        EXPECT_EQ(spd, c.speed) << c.metar;
    }
}

TEST_F(Dispatch, WeatherObservationsAndTheNoObservationException)
{
    // The same record is delivered under two request ids. The nearest-station request fills
    // metarlocal and the METAR wind, while the station request fills metaricao and raises
    // metarreceived. The unable-to-get exception also raises metarreceived and puts a message in
    // metaricao.
    Record r;
    const char text[] = "KSFO 121756Z 31012KT 10SM";
    auto& w = r.make<sc::RecvWeatherObservation>(sizeof text);
    w.kind = sc::RecvKind::weather_observation;
    w.request_id = simlink::REQ_METAR_NEAREST;
    std::memcpy(r.bytes() + sizeof(sc::RecvWeatherObservation), text, sizeof text);
    deliver(r);
    EXPECT_STREQ(metarlocal, text);
    EXPECT_EQ(app->metarwinddirection, 310.0);
    EXPECT_EQ(app->metarwindspeed, 12.0);

    metarreceived = false;
    // Setting request_id through the reference edits the stored record, so the second delivery
    // carries the same text.
    w.request_id = simlink::REQ_METAR_STATION;
    deliver(r);
    EXPECT_TRUE(metarreceived);
    EXPECT_STREQ(metaricao, text);

    Record x;
    auto& e = x.make<sc::RecvException>(0);
    e.kind = sc::RecvKind::exception;
    e.exception = sc::ExceptionCode::weather_unable_to_get_observation;
    metarreceived = false;
    deliver(x);
    EXPECT_TRUE(metarreceived);
    EXPECT_NE(std::strstr(metaricao, "unable to get the weather observation"), nullptr);
}

// One traffic object as the simulator answers a request by type.
void deliver_traffic(std::uint32_t request, std::uint32_t objectid, const char* atcid, double lat_deg)
{
    // The data block holds the title in bytes 0 to 255, the ATC id in 256 to 287 and the type text
    // from 288. Six doubles start at byte 392, with the heading in radians first and the latitude
    // fifth.
    Record r;
    auto& m = r.make<sc::RecvSimObjectDataByType>(simlink::TRAFFIC_RECORD_SIZE);
    m.kind = sc::RecvKind::simobject_data_bytype;
    m.request_id = request;
    m.object_id = objectid;
    unsigned char* d = r.bytes() + sizeof(sc::RecvSimObjectDataByType);
    std::snprintf(reinterpret_cast<char*>(d), 256, "Traffic %u", objectid);
    std::snprintf(reinterpret_cast<char*>(d + 256), 32, "%s", atcid);
    std::snprintf(reinterpret_cast<char*>(d + 288), 32, "C172");
    const double values[] = {PI / 2, 2500.0, 100.0, 5.0, lat_deg, -122.0};
    std::memcpy(d + 392, values, sizeof values);
    deliver(r);
}

TEST_F(Dispatch, TrafficRecordsAreDecodedAndCapped)
{
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 77, "N123AB", 37.5);
    ASSERT_EQ(plane_index, 1);
    EXPECT_EQ(ac[0].objectid, 77u);
    EXPECT_STREQ(ac[0].atcid, "N123AB");
    EXPECT_STREQ(ac[0].title, "Traffic 77");
    EXPECT_NEAR(ac[0].heading, 90.0, 1e-9);
    EXPECT_NEAR(ac[0].speed, 120.0 * KNOTS, 1e-9);
    EXPECT_NEAR(ac[0].vspeed, 5.0 * FEET, 1e-9);
    EXPECT_EQ(ac[0].lat, 37.5);

    // An empty text keeps the previous one; object id 0 is ignored.
    plane_index = 0;
    // plane_index was reset, so object 78 lands in slot 0 again, and its empty ATC id leaves
    // N123AB there.
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 78, "", 37.6);
    EXPECT_STREQ(ac[0].atcid, "N123AB");
    // Object id 0 is dropped without taking a slot, so plane_index stays at the 1 reached by
    // object 78.
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 0, "GHOST", 0);
    EXPECT_EQ(plane_index, 1);

    // More than the array holds: the surplus overwrite the last entry.
    heli_index = 0;
    // With MAX_TRAFFIC + 5 helicopters the index stops at the last slot, and that slot ends up
    // holding the last id sent.
    for (std::uint32_t id = 1; id <= MAX_TRAFFIC + 5; ++id)
        deliver_traffic(simlink::REQ_TRAFFIC_HELICOPTERS, id, "H", 37.0);
    EXPECT_EQ(heli_index, MAX_TRAFFIC - 1);
    EXPECT_EQ(hel[MAX_TRAFFIC - 1].objectid, MAX_TRAFFIC + 5u);
}

TEST_F(Dispatch, SelectedTrafficLockHoldsHeadingAndResumes)
{
    // Object 502 is selected from the index built at a one-second event while steering is in mode
    // 2. When a later second lacks it, the mode drops to 1 and holds the current heading of 123.
    // When it returns in another slot, the selection follows its object id and mode 2 resumes.
    inittargets();
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 501, "N501", 37.5);
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 502, "N502", 37.6);
    deliver_event(simlink::EVT_1SEC);  // the index now holds both
    int selected = -1;
    for (int i = tv_index_begin; i < app->targetcount; ++i)
        if (app->targets[i].objectid == 502) selected = i;
    // selected stays -1 when 502 was not placed in the index.
    ASSERT_GT(selected, 0);
    app->selectedtarget = selected;
    app->apaon = 1;
    app->apamode = 2;
    app->heading = 123.0;

    // The next second only 501 is reported: the lock is lost, steering holds the heading.
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 501, "N501", 37.5);
    deliver_event(simlink::EVT_1SEC);
    EXPECT_TRUE(tgtlocklost);
    EXPECT_EQ(app->apamode, 1);
    EXPECT_EQ(app->targetheading, 123.0);
    EXPECT_EQ(app->selectedtarget, selected);

    // 502 comes back, now in another slot: the selection follows it and steering resumes.
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 502, "N502", 37.6);
    deliver_traffic(simlink::REQ_TRAFFIC_AIRCRAFT, 501, "N501", 37.5);
    deliver_event(simlink::EVT_1SEC);
    EXPECT_FALSE(tgtlocklost);
    EXPECT_EQ(app->apamode, 2);
    ASSERT_GT(app->selectedtarget, 0);
    EXPECT_EQ(app->targets[app->selectedtarget].objectid, 502u);
    EXPECT_EQ(app->currenttarget, app->selectedtarget);
}

// The identity of the user aircraft: four variable-length texts.
void deliver_identity(const char* title, const char* model)
{
    // Each text is copied with its terminator and padded with zeros to a multiple of 4: Skyhawk's
    // 7 letters plus terminator take 8 bytes, and so do those of C172.
    std::vector<char> texts;
    for (const char* t : {title, "C172", "N12345", model}) {
        const std::size_t n = std::strlen(t) + 1;
        texts.insert(texts.end(), t, t + n);
        while (texts.size() % 4) texts.push_back('\0');
    }
    Record r;
    auto& m = r.make<sc::RecvSimObjectDataByType>(texts.size());
    m.kind = sc::RecvKind::simobject_data_bytype;
    m.request_id = simlink::REQ_IDENTITY;
    m.object_id = 1;
    std::memcpy(r.bytes() + sizeof(sc::RecvSimObjectDataByType), texts.data(), texts.size());
    deliver(r);
}

TEST_F(Dispatch, AircraftChangeAppliesTheLastMatchingDefinitionOrTheDefaults)
{
    auto define = [](int slot, const char* model, double takeoff, bool heli) {
        std::snprintf(aircrafts[slot].model, sizeof aircrafts[slot].model, "%s", model);
        aircrafts[slot].takeoff_speed = takeoff;
        aircrafts[slot].isheli = heli;
        aircrafts[slot].bank_proportional = 2.0;
    };
    // Slots 3 and 9 both name Skyhawk, and the later slot 9 wins, giving a takeoff speed of 60.
    // Skyhawk2 in slot 10 does not match, so models are compared whole.
    define(3, "Skyhawk", 55.0, false);
    define(9, "Skyhawk", 60.0, false);
    define(10, "Skyhawk2", 70.0, false);
    deliver_identity("Cessna Skyhawk", "Skyhawk");
    EXPECT_STREQ(flight.actitle, "Cessna Skyhawk");
    EXPECT_STREQ(flight.acident, "N12345");
    EXPECT_STREQ(flight.acmodel, "Skyhawk");
    EXPECT_EQ(takeoff_speed, 60.0);
    // The matched definition's bank_proportional of 2.0 shows up as the p gain of adj.set[3].
    EXPECT_EQ(adj.set[3].p, 2.0);  // gains reloaded

    // Same title again: not a change, nothing is reapplied.
    takeoff_speed = 1.0;
    deliver_identity("Cessna Skyhawk", "Skyhawk");
    EXPECT_EQ(takeoff_speed, 1.0);

    // Unknown model: the defaults, the helicopter flag kept.
    app->helicopter = 1;
    deliver_identity("Mystery", "skyhawk");  // models match with case
    // No definition matches skyhawk in lower case, so 170, 180 and 6 are the default values.
    EXPECT_EQ(takeoff_speed, 170.0);
    EXPECT_EQ(approach_entry_speed, 180.0);
    EXPECT_EQ(holdingbase_leg, 6.0);
    EXPECT_EQ(app->helicopter, 1);
}

}  // namespace
