// The target index: the box around the aircraft (open edges, the 180-degree seam, the poles), the
// order and fields of a build, selections found again by identifier, the rebuild test, the range
// test, distance and bearing, lookups by name, the ILS test, temporary fixes and the ILS reset.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "../support/nav_entries.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "simlink/connection.h"
#include "simlink/traffic.h"

namespace {

// Each test starts from cleared global navigation arrays, a fresh autopilot and panel state, no
// traffic, no remembered selections, a range multiplier of 1, true headings and the aircraft at
// 0,0; TearDown releases these in the reverse order of SetUp and deletes the scratch home.
class Targets : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = std::filesystem::temp_directory_path() / ("skyvane-targets-" + std::string(info->name()));
        std::filesystem::create_directories(home_);
        writedebugfile = true;
        ASSERT_TRUE(open_session_log(home_.string()));
        allocate_navdata();
        create_autopilot();
        init_panel_state();
        plane_index = heli_index = 0;
        tgtlocklost = false;
        LastSelectedObjectID = 0;
        // A rebuild uses these remembered identifiers to find selections again, so leftovers from
        // an earlier test would restore targets this test never chose.
        oldtargetstr[0] = oldtargetstr3[0] = oldtargetstr4[0] = oldtargetstr5[0] = '\0';
        range_multiplier = 1.0;
        use_trueheadings = true;
        at(0.0, 0.0);
    }
    void TearDown() override
    {
        destroy_autopilot();
        free_navdata();
        close_session_log();
        std::filesystem::remove_all(home_);
    }

    // Stores the own position in radians, as the index and distance code read it; RAD turns
    // degrees into radians, so at(50, 8) sets about 0.873 and 0.140.
    static void at(double lat_deg, double lon_deg)
    {
        app->latitude = lat_deg * RAD;
        app->longitude = lon_deg * RAD;
    }
    static void add_navaid(NAVAID_INDEX* list, std::int32_t& count, const char* ident, double lat,
                           double lon, double freq = 0.0, const char* name = "")
    {
        nav_entries::add_navaid(list, count, ident, name, lat, lon, freq);
    }
    static void add_vor(const char* ident, double lat, double lon) { add_navaid(vor, vorindexmax, ident, lat, lon, 114.5, "VOR STATION"); }
    static void add_wp(const char* ident, double lat, double lon)
    {
        nav_entries::add_intersection(ident, lat, lon);
    }
    static void add_airport(const char* ident, double lat, double lon, double elev)
    {
        const std::string name = std::string(ident) + " field";
        nav_entries::add_airport(ident, name.c_str(), lat, lon, elev);
    }
    // Appends to the traffic array at plane_index and resets the slot first, so fields from an
    // earlier use cannot show up; setting plane_index to 0 removes every reported plane.
    static void add_plane(std::uint32_t id, const char* atcid, double lat, double lon)
    {
        OtherPlaneStruct& p = ac[plane_index++];
        p = OtherPlaneStruct{};
        p.objectid = id;
        std::snprintf(p.atcid, sizeof p.atcid, "%s", atcid);
        p.lat = lat;
        p.lon = lon;
    }
    // Index of the last entry called `ident`, -1 if none.
    static int find(const char* ident)
    {
        int found = -1;
        // Keeping the last match lets tests tell apart entries that share a name, such as the
        // intersection and the VOR both called DUP.
        for (int i = 0; i < app->targetcount; ++i)
            if (std::strcmp(app->targets[i].ident, ident) == 0) found = i;
        return found;
    }
    // Returns the whole log, header included, after flushing the buffered stream so lines written
    // by a build are on disk.
    std::string log_text() const
    {
        std::fflush(filep_dbg);
        std::ifstream in(home_ / "session_dbg.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::filesystem::path home_;
};

TEST_F(Targets, BoxAroundTheAircraftIsOpenWrapsAt180AndTakesAllLongitudesAtThePoles)
{
    struct Case {
        const char* what;
        double own_lat, own_lon, lat, lon;
        bool taken;
    };
    // The box reaches 10 degrees each way with its edges left out, so from 50N 59.99 is taken and
    // 60.0 and 40.0 are not. Across the seam longitude wraps: from 179.8E, 170.3W is 9.9 degrees
    // off and taken, 170.0W is 10.2 and not. Once the box reaches a pole, 85 plus 10 passing 90 or
    // -80 minus 10 touching -90, every longitude is taken while latitude stays bounded; from 79.9N
    // the box ends at 89.9 and longitude is bounded again.
    const Case cases[] = {
        {"59.99 seen from 50", 50.0, 10.0, 59.99, 10.0, true},
        {"60.0 seen from 50 (open edge)", 50.0, 10.0, 60.0, 10.0, false},
        {"40.0 seen from 50 (open edge)", 50.0, 10.0, 40.0, 10.0, false},
        {"longitude 19.99 seen from 10", 50.0, 10.0, 50.0, 19.99, true},
        {"longitude 20.0 seen from 10", 50.0, 10.0, 50.0, 20.0, false},
        {"179.5W seen from 179.8E", 0.0, 179.8, 0.0, -179.5, true},
        {"170.3W seen from 179.8E (9.9 across)", 0.0, 179.8, 0.0, -170.3, true},
        {"170.0W seen from 179.8E (10.2 across)", 0.0, 179.8, 0.0, -170.0, false},
        {"179.8E seen from 179.5W", 0.0, -179.5, 0.0, 179.8, true},
        {"pole box: opposite meridian at 88N from 85N", 85.0, 0.0, 88.0, 180.0, true},
        {"pole box: 90 degrees east at 76N from 85N", 85.0, 0.0, 76.0, 90.0, true},
        {"pole box: latitude still bounded", 85.0, 0.0, 75.0, 0.0, false},
        {"south pole box", -80.0, 40.0, -85.0, -140.0, true},
        {"short of the pole: longitude bounded", 79.9, 0.0, 85.0, 180.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clearing the VOR count leaves only this case's station in the array.
        vorindexmax = 0;
        add_vor("TST", c.lat, c.lon);
        at(c.own_lat, c.own_lon);
        inittargets();
        // A result above 0 means taken, since slot 0 is the scratch target and built entries start
        // at slot 1.
        EXPECT_EQ(find("TST") > 0, c.taken);
    }
}

TEST_F(Targets, BuildOrderTypesFieldsAndLogLines)
{
    at(50.0, 8.0);
    // Slot 1 will be WPT1 and slot 2 MYFIX, so VOR1 lands in slot 3, where the values planted
    // below show which fields a build overwrites.
    add_wp("WPT1", 50.1, 8.1);
    add_navaid(fix, fixindexmax, "MYFIX", 50.2, 8.2);
    fix[0].alt = 3500.0;
    add_vor("VOR1", 50.3, 8.3);
    add_navaid(ndb, ndbindexmax, "NDB1", 50.4, 8.4, 385.0, "BEACON");
    add_navaid(rw, rwindexmax, "EDDF 25L", 50.5, 8.5, 110.7, "EDDF 25L");
    rw[0].heading = 248.0;
    add_navaid(rw, rwindexmax, "EDDF 18", 50.6, 8.6, 0.0, "EDDF 18");
    add_airport("EDDF", 50.03, 8.57, 364.0);
    add_plane(77, "DLH123", 50.0, 8.0);
    hel[0] = OtherHeliStruct{};
    hel[0].objectid = 88;
    std::snprintf(hel[0].atcid, sizeof hel[0].atcid, "CHRISTOPH");
    heli_index = 1;
    add_wp("FAR", 30.0, 8.0);  // outside the box

    app->targets[3].screenx = 123;  // the map's fields survive a build
    app->targets[3].plotted = true;
    app->targets[3].objectid = 5;  // left by an earlier occupant of the slot
    app->targets[3].speed = 9.0;
    app->targets[3].glideslope = 3.0;
    // The old text is longer than VOR1, so checking a byte past the new terminator shows the rest
    // of the field is cleared, not only ended.
    std::snprintf(app->targets[3].ident, sizeof app->targets[3].ident, "LONGER OLD TEXT");
    app->latitude = 50.0 * RAD;
    // The altitude at build time is kept with the index, checked below as indexaltitudeft.
    app->altitudeft = 1234.0;
    EXPECT_TRUE(inittargets());

    struct Expect {
        const char* ident;
        int type;
        double range_km, freq, alt;
    };
    // Expected order is intersections, fixes, VORs, NDBs, runways, airports, planes and
    // helicopters, each with its type code and range in kilometres; the fix keeps its altitude and
    // the airport its elevation in alt.
    const Expect order[] = {
        {"WPT1", 12, 600, 0, 0},   {"MYFIX", 4, 300, 0, 3500}, {"VOR1", 5, 600, 114.5, 0},
        {"NDB1", 9, 600, 385, 0},  {"EDDF 25L", 14, 100, 110.7, 0}, {"EDDF 18", 15, 100, 0, 0},
        {"EDDF", 13, 500, 0, 364}, {"DLH123", 1, 300, 0, 0},    {"CHRISTOPH", 2, 300, 0, 0},
    };
    // Ten slots: the scratch slot plus nine entries, FAR being left out.
    ASSERT_EQ(app->targetcount, 10);
    // Traffic begins at slot 8, right after the seven navigation entries in slots 1 to 7.
    EXPECT_EQ(tv_index_begin, 8);
    for (int i = 0; i < 9; ++i) {
        const TARGET_INDEX& e = app->targets[i + 1];
        SCOPED_TRACE(order[i].ident);
        EXPECT_STREQ(e.ident, order[i].ident);
        EXPECT_EQ(e.type, order[i].type);
        EXPECT_EQ(e.range, order[i].range_km);
        EXPECT_EQ(e.freq, order[i].freq);
        EXPECT_EQ(e.alt, order[i].alt);
    }
    EXPECT_STREQ(app->targets[1].name, "WPT1");
    EXPECT_STREQ(app->targets[4].name, "BEACON");
    EXPECT_NEAR(app->targets[3].lat, 50.3 * RAD, 1e-12);
    EXPECT_NEAR(app->targets[3].lon, 8.3 * RAD, 1e-12);
    EXPECT_EQ(app->targets[3].screenx, 123);
    EXPECT_TRUE(app->targets[3].plotted);
    EXPECT_EQ(app->targets[3].objectid, 0u);
    EXPECT_EQ(app->targets[3].speed, 0.0);
    EXPECT_EQ(app->targets[3].glideslope, 0.0);
    EXPECT_EQ(app->targets[3].ident[6], '\0');
    // The runway heading comes from the runway record; a glideslope of 3 is expected on EDDF 25L,
    // which has a frequency, and not on the airport in slot 7.
    EXPECT_EQ(app->targets[5].rwyheading, 248.0);
    EXPECT_EQ(app->targets[5].glideslope, 3.0);
    EXPECT_EQ(app->targets[7].glideslope, 0.0);
    EXPECT_EQ(app->targets[8].objectid, 77u);
    EXPECT_EQ(app->targets[0].type, 0);  // the scratch target is never filled
    EXPECT_EQ(app->indexaltitudeft, 1234.0);
    EXPECT_TRUE(app->targetsbuilt);

    const std::string log = log_text();
    // Mustrestore is 0 because nothing was selected before this build.
    EXPECT_NE(log.find("Reading local NAV targets into NAV index. Mustrestore: 0\n"), std::string::npos);
    // Each count is the running target count after a group, scratch slot included: one waypoint
    // makes 2, the fix 3, and the two runways take it from 5 to 7.
    for (const char* line : {"Waypoints added. Cnt: 2 \n", "Fixes added. Cnt: 3 \n", "VOR's added. Cnt: 4 \n",
                             "NDB's added. Cnt: 5 \n", "Runways added. Cnt: 7 \n", "ICAO's added. Cnt: 8 \n",
                             "AC's added. Cnt: 9 \n", "Heli's added. Cnt (targetindexmax): 10 \n"})
        EXPECT_NE(log.find(line), std::string::npos) << line;
}

TEST_F(Targets, FullIndexStopsAddingAndKeepsRoomForAllTraffic)
{
    at(10.0, 10.0);
    // Ten more intersections than the whole index holds, all at the aircraft, along with 1023
    // planes and 1023 helicopters.
    for (int i = 0; i < MAX_TARGETS + 10; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "W%d", i);
        add_wp(name, 10.0, 10.0);
    }
    for (int i = 0; i < 1023; ++i) add_plane(1000 + i, "AC", 10.0, 10.0);
    for (int i = 0; i < 1023; ++i) {
        hel[i] = OtherHeliStruct{};
        hel[i].objectid = 5000 + i;
    }
    heli_index = 1023;
    inittargets();
    // The navigation part stops at MAX_NAV_TARGETS_END, leaving the rest of the index to traffic.
    EXPECT_EQ(tv_index_begin, MAX_NAV_TARGETS_END);
    // The last navigation entry is the record that came in order, not the last candidate.
    char expected[16];
    // Slot 0 is the scratch target, so slot k holds W(k-1) and the last navigation slot holds
    // W(MAX_NAV_TARGETS_END - 2).
    std::snprintf(expected, sizeof expected, "W%d", MAX_NAV_TARGETS_END - 2);
    EXPECT_STREQ(app->targets[MAX_NAV_TARGETS_END - 1].ident, expected);
    EXPECT_EQ(app->targetcount, MAX_TARGETS);
    // Traffic fills the index up to MAX_TARGETS, with the first plane at tv_index_begin and the
    // last helicopter in the last slot.
    EXPECT_EQ(app->targets[MAX_TARGETS - 1].objectid, 5000u + 1022u);
    EXPECT_EQ(app->targets[tv_index_begin].objectid, 1000u);
}

TEST_F(Targets, SelectionsFollowTheirIdentifiersAcrossARebuild)
{
    at(50.0, 8.0);
    add_wp("DUP", 50.0, 8.0);
    add_vor("ABC", 50.5, 8.5);
    add_vor("DUP", 51.0, 8.0);
    add_vor("GONE", 52.0, 8.0);
    inittargets();
    // Selections are remembered by identifier: oldtargetstr for the selected and current target,
    // oldtargetstr3 for nexttarget, oldtargetstr4 for nexttarget2.
    const int abc = find("ABC");
    app->selectedtarget = app->currenttarget = abc;
    std::strcpy(oldtargetstr, "ABC");
    // Slot 1 holds the DUP intersection here, yet after the rebuild nexttarget is expected on the
    // DUP VOR, the later entry of that name.
    app->nexttarget = 1;
    std::strcpy(oldtargetstr3, "DUP");
    app->nexttarget2 = find("GONE");
    std::strcpy(oldtargetstr4, "GONE");

    // New intersections in front move every entry; GONE leaves the box.
    add_wp("NEW1", 50.1, 8.1);
    add_wp("NEW2", 50.2, 8.2);
    // vor[2] is GONE; moving it to 70N takes it out of the box around 50N.
    vor[2].lat = 70.0;
    inittargets();
    // The two new intersections come before the VORs and push ABC to a higher slot, so the
    // selection must follow its identifier, not its number.
    EXPECT_NE(find("ABC"), abc);
    EXPECT_EQ(app->selectedtarget, find("ABC"));
    EXPECT_EQ(app->currenttarget, find("ABC"));
    EXPECT_EQ(app->nexttarget, find("DUP"));  // the later of the two
    EXPECT_STREQ(app->targets[app->nexttarget].name, "VOR STATION");
    EXPECT_EQ(app->nexttarget2, 0);  // gone: cleared, not left naming another entry
    EXPECT_STREQ(oldtargetstr4, "");
    EXPECT_EQ(app->nexttarget3, 0);
    // Remembered selections make the build log Mustrestore as 1.
    EXPECT_NE(log_text().find("Mustrestore: 1"), std::string::npos);
}

TEST_F(Targets, SelectedTargetThatVanishesFallsBackToHeadingHold)
{
    at(50.0, 8.0);
    add_vor("ABC", 50.5, 8.5);
    inittargets();
    app->selectedtarget = app->currenttarget = find("ABC");
    std::strcpy(oldtargetstr, "ABC");
    // Autopilot on in mode 2 with the NAV button engaged, following ABC.
    app->apaon = 1;
    app->apamode = 2;
    app->heading = 211.0;
    set_button(BTN_NAV, true);

    // Clearing the VOR count leaves ABC out of the next build.
    vorindexmax = 0;
    inittargets();
    EXPECT_EQ(app->selectedtarget, 0);
    EXPECT_EQ(app->currenttarget, 0);
    // With its navaid gone the autopilot drops to mode 1, takes the current heading of 211 as its
    // target and moves from NAV to HDG; unlike missing traffic in the next test, this is not a
    // lost lock.
    EXPECT_EQ(app->apamode, 1);
    EXPECT_EQ(app->targetheading, 211.0);
    EXPECT_FALSE(dlg_buttons[BTN_NAV].engaged);
    EXPECT_TRUE(dlg_buttons[BTN_HDG].engaged);
    EXPECT_FALSE(tgtlocklost);
}

TEST_F(Targets, SelectedTrafficMissingFromABuildBecomesALostLock)
{
    at(50.0, 8.0);
    add_plane(4711, "N4711", 50.1, 8.1);
    inittargets();
    app->selectedtarget = app->currenttarget = find("N4711");
    std::strcpy(oldtargetstr, "N4711");
    app->apaon = 1;
    app->apamode = 2;

    plane_index = 0;  // not reported this second
    inittargets();
    // A selected aircraft missing from a build clears the selection, sets tgtlocklost, keeps its
    // object id 4711 in LastSelectedObjectID and drops the autopilot to mode 1.
    EXPECT_EQ(app->selectedtarget, 0);
    EXPECT_TRUE(tgtlocklost);
    EXPECT_EQ(LastSelectedObjectID, 4711u);
    EXPECT_EQ(app->apamode, 1);

    // Still there: it keeps its selection under its new number.
    tgtlocklost = false;
    plane_index = 0;
    // The new VOR is built before traffic, moving the plane one slot past tv_index_begin, where
    // the stale selection still points.
    add_vor("ABC", 50.5, 8.5);
    add_plane(4711, "N4711", 50.1, 8.1);
    app->selectedtarget = tv_index_begin;
    app->apamode = 2;
    inittargets();
    // oldtargetstr still holds N4711, so the selection moves to the plane's new slot and mode 2
    // stays.
    EXPECT_EQ(app->selectedtarget, find("N4711"));
    EXPECT_EQ(app->targets[app->selectedtarget].objectid, 4711u);
    EXPECT_FALSE(tgtlocklost);
    EXPECT_EQ(app->apamode, 2);
}

TEST_F(Targets, RebuildAfterHalfADegreeWrappedAcross180AndOnLatitudeOnlyNearThePoles)
{
    struct Case {
        const char* what;
        double built_lat, built_lon, lat, lon;
        bool rebuild;
    };
    // The index is due for a rebuild once the aircraft is more than half a degree of latitude or
    // longitude from where it was built: 0.4 keeps it, 0.6 does not. Longitude wraps across 180,
    // so 179.8E to 179.9W counts as 0.3. In a box that reaches a pole only latitude counts, so 90
    // degrees of longitude at 85N needs no rebuild; at 79N the box ends at 89 and longitude counts
    // again.
    const Case cases[] = {
        {"0.4 north", 50.0, 8.0, 50.4, 8.0, false},
        {"0.6 north", 50.0, 8.0, 50.6, 8.0, true},
        {"0.6 south", 50.0, 8.0, 49.4, 8.0, true},
        {"0.6 east", 50.0, 8.0, 50.0, 8.6, true},
        {"0.4 west", 50.0, 8.0, 50.0, 7.6, false},
        {"across 180, 0.3 east", 0.0, 179.8, 0.0, -179.9, false},
        {"across 180, 0.6 east", 0.0, 179.8, 0.0, -179.6, true},
        {"across 180, 0.4 west", 0.0, -179.9, 0.0, 179.7, false},
        {"pole box, 90 degrees of longitude", 85.0, 0.0, 85.2, 90.0, false},
        {"pole box, 0.6 of latitude", 85.0, 0.0, 84.4, 0.0, true},
        {"box short of the pole, 0.6 east", 79.0, 0.0, 79.0, 0.6, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        at(c.built_lat, c.built_lon);
        inittargets();
        // Right after a build at the same position nothing is due.
        EXPECT_FALSE(index_needs_rebuild());
        at(c.lat, c.lon);
        EXPECT_EQ(index_needs_rebuild(), c.rebuild);
    }
}

TEST_F(Targets, CrossingTheAntimeridianKeepsTheStationWithoutARebuild)
{
    add_vor("DATE", 0.0, -179.5);
    at(0.0, 179.8);
    inittargets();
    const int date = find("DATE");
    ASSERT_GT(date, 0);
    EXPECT_TRUE(targetinrange(date));
    TARGET_DIST d{};
    // From 179.8E the station at 179.5W is 0.7 degrees east across the seam, so on the equator the
    // bearing is 90 and the distance 0.7 degrees of arc times RADIUS_EARTH, in metres to within 1.
    calc_distance(app->latitude, app->longitude, app->targets[date].lat, app->targets[date].lon, d);
    EXPECT_NEAR(d.bearing, 90.0, 1e-6);
    EXPECT_NEAR(d.distance, 0.7 * RAD * RADIUS_EARTH, 1.0);

    // Across the seam, 0.3 degrees on: still the same index, the station now behind.
    at(0.0, -179.9);
    // At 179.9W the aircraft is 0.3 degrees from where the index was built, under the half-degree
    // limit, and the station is 0.4 degrees further east.
    EXPECT_FALSE(index_needs_rebuild());
    TARGET_DIST back{};
    calc_distance(app->latitude, app->longitude, app->targets[date].lat, app->targets[date].lon, back);
    EXPECT_NEAR(back.bearing, 90.0, 1e-6);
    EXPECT_NEAR(back.distance, 0.4 * RAD * RADIUS_EARTH, 1.0);
}

TEST_F(Targets, RangeTestPerTypeAndMultiplier)
{
    at(0.0, 0.0);
    // Kilometres per degree along the equator, used to place each station 1 km inside or outside
    // its range: 600 km for VORs, 100 km for runways.
    const double km_per_deg = RAD * RADIUS_EARTH / 1000.0;
    add_vor("NEAR", 0.0, 599.0 / km_per_deg);
    add_vor("EDGE", 0.0, -601.0 / km_per_deg);
    add_navaid(rw, rwindexmax, "RWY 09", 0.0, 99.0 / km_per_deg);
    add_navaid(rw, rwindexmax, "RWY 27", 0.0, -101.0 / km_per_deg);
    // More than a thousand kilometres off, far past the 300 km traffic range of the build test,
    // yet expected in range.
    add_plane(9, "FARAWAY", 9.9, 9.9);
    inittargets();
    struct Case {
        const char* ident;
        double multiplier;
        bool in_range;
    };
    const Case cases[] = {
        {"NEAR", 1.0, true}, {"EDGE", 1.0, false}, {"EDGE", 2.0, true},
        {"RWY 09", 1.0, true}, {"RWY 27", 1.0, false}, {"FARAWAY", 1.0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ident);
        // A multiplier of 2 doubles the VOR range to 1200 km, bringing EDGE at 601 km in.
        range_multiplier = c.multiplier;
        EXPECT_EQ(targetinrange(find(c.ident)), c.in_range);
    }
    range_multiplier = 1.0;
    EXPECT_FALSE(targetinrange(0));  // the empty scratch target is no target
    // Negative indices and those at or past targetcount are rejected as well.
    EXPECT_FALSE(targetinrange(-1));
    EXPECT_FALSE(targetinrange(app->targetcount));
    EXPECT_FALSE(targetinrange(MAX_TARGETS));
}

TEST_F(Targets, BearingDueEastIsTrueOrMagnetic)
{
    // A magnetic variation of 3; with use_trueheadings off the bearing is expected 3 lower, 90 - 3
    // = 87.
    app->magvar = 3.0;
    TARGET_DIST d{};
    use_trueheadings = true;
    calc_distance(10.0 * RAD, 20.0 * RAD, 10.0 * RAD, 20.5 * RAD, d);
    // Off the equator the great-circle start bearing to a point due east is slightly under 90,
    // about 0.04 degrees at 10N over half a degree, hence the 0.05 tolerance.
    EXPECT_NEAR(d.bearing, 90.0, 0.05);
    d = TARGET_DIST{};
    use_trueheadings = false;
    calc_distance(10.0 * RAD, 20.0 * RAD, 10.0 * RAD, 20.5 * RAD, d);
    EXPECT_NEAR(d.bearing, 87.0, 0.05);
}

TEST_F(Targets, AirportLookupsFirstElevationLastPositionAndNotFoundApartFromRealValues)
{
    // Two airports share KAAA: the elevation is expected from the first record, 500, and the
    // position from the last, 11 and 21, returned in degrees.
    add_airport("KAAA", 10.0, 20.0, 500.0);
    add_airport("KAAA", 11.0, 21.0, 700.0);
    bool found = false;
    EXPECT_EQ(getairportelevation("KAAA", &found), 500.0);
    EXPECT_TRUE(found);
    EXPECT_EQ(getAptLatFromTargetindex("KAAA"), 11.0);
    EXPECT_EQ(getAptLonFromTargetindex("KAAA"), 21.0);
    // A miss returns 0 with found false, which tells it apart from a real 0; a null name is a miss
    // too.
    EXPECT_EQ(getairportelevation("kaaa", &found), 0.0);  // exact, case-sensitive
    EXPECT_FALSE(found);
    EXPECT_EQ(getAptLatFromTargetindex("NONE", &found), 0.0);
    EXPECT_FALSE(found);
    EXPECT_EQ(getAptLonFromTargetindex(nullptr, &found), 0.0);
    EXPECT_FALSE(found);
}

TEST_F(Targets, NavaidLookupNearbyWithIntersectionBeforeNdbBeforeVor)
{
    // Near 50N 8E the four ONE entries are a VOR, an NDB and two intersections; intersections are
    // preferred over NDBs over VORs and the answer is the later intersection, 50.3 and 8.3, while
    // the one at 70N is too far to count.
    add_vor("ONE", 50.0, 8.0);
    add_navaid(ndb, ndbindexmax, "ONE", 50.1, 8.1);
    add_wp("ONE", 50.2, 8.2);
    add_wp("ONE", 50.3, 8.3);
    add_wp("ONE", 70.0, 8.0);   // far away: not this one
    add_vor("VONLY", 51.0, 9.0);
    add_wp("FARONLY", 65.0, 8.0);
    add_wp("SEAM", 0.0, -179.5);
    add_wp("MINUS", -1.0, -1.0);  // a real -1 position
    struct Case {
        const char* name;
        double from_lat, from_lon;
        bool found;
        double lat, lon;
    };
    // A miss returns -1 for both coordinates, so MINUS, a real entry at -1,-1, is told from NOSUCH
    // only by the found flag; SEAM is found from 179.8E because nearness wraps across 180.
    const Case cases[] = {
        {"ONE", 50.0, 8.0, true, 50.3, 8.3},
        {"VONLY", 50.0, 8.0, true, 51.0, 9.0},
        {"FARONLY", 50.0, 8.0, false, -1.0, -1.0},  // 15 degrees away
        {"SEAM", 0.0, 179.8, true, 0.0, -179.5},
        {"MINUS", 0.0, 0.0, true, -1.0, -1.0},
        {"NOSUCH", 0.0, 0.0, false, -1.0, -1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each flag starts opposite to the expected value, so the check fails unless the lookup
        // writes it.
        bool found_lat = !c.found, found_lon = !c.found;
        EXPECT_EQ(getLatFromTargetindex(c.name, c.from_lat * RAD, c.from_lon * RAD, &found_lat), c.lat);
        EXPECT_EQ(getLonFromTargetindex(c.name, c.from_lat * RAD, c.from_lon * RAD, &found_lon), c.lon);
        EXPECT_EQ(found_lat, c.found);
        EXPECT_EQ(found_lon, c.found);
    }
}

TEST_F(Targets, LookupsInLargeArraysFollowAReload)
{
    // Enough intersections for the hashed lookup; the same array refilled with the same count
    // but other records must not answer from the first filling.
    for (int fill = 0; fill < 2; ++fill) {
        SCOPED_TRACE(fill);
        waypointindexmax = 0;
        for (int i = 0; i < 10000; ++i) {
            char name[16];
            std::snprintf(name, sizeof name, "%c%04d", fill == 0 ? 'A' : 'B', i);
            // Latitudes cycle from 10 to 14, so entry 1234, with 1234 mod 5 = 4, sits at 14.0.
            add_wp(name, 10.0 + (i % 5), 20.0);
        }
        bool found = false;
        EXPECT_EQ(getLatFromTargetindex(fill == 0 ? "A1234" : "B1234", 10.0 * RAD, 20.0 * RAD, &found), 14.0);
        EXPECT_TRUE(found);
        // The name from the other filling must not be found, even though the array has the same
        // count both times.
        getLatFromTargetindex(fill == 0 ? "B1234" : "A1234", 10.0 * RAD, 20.0 * RAD, &found);
        EXPECT_FALSE(found);
    }
}

TEST_F(Targets, SharedNameGivesTheNearestEntryInRange)
{
    // Distances from 50N 8E at about 111 km per degree of latitude: NDB at 56 km, VOR at 111, the
    // intersection TWIN at 889 km, past its range.
    at(50.0, 8.0);
    add_wp("TWIN", 58.0, 8.0);        // in the box, beyond 600 km
    add_vor("TWIN", 51.0, 8.0);       // about 111 km
    add_navaid(ndb, ndbindexmax, "TWIN", 50.5, 8.0);  // about 56 km, nearest
    add_vor("SOLO", 55.0, 8.0);       // about 556 km, in range
    add_wp("AWAY", 57.0, 8.0);        // 778 km, out of range
    inittargets();
    // The lookup ignores case, so "twin" finds TWIN, and the nearest in-range entry of that name
    // wins, the NDB with type 9.
    const int twin = find_target_nearest("twin");
    ASSERT_GT(twin, 0);
    EXPECT_EQ(app->targets[twin].type, 9);
    EXPECT_STREQ(app->targets[twin].ident, "TWIN");  // the index keeps its spelling
    EXPECT_EQ(app->targets[find_target_nearest("SOLO")].type, 5);
    // AWAY is inside the box but at 778 km past the 600 km intersection range, so it gets -1 like
    // an unknown or empty name.
    EXPECT_EQ(find_target_nearest("AWAY"), -1);
    EXPECT_EQ(find_target_nearest("NOSUCH"), -1);
    EXPECT_EQ(find_target_nearest(""), -1);
}

TEST_F(Targets, HasIlsOnlyForRunwaysWithAFrequency)
{
    at(50.0, 8.0);
    add_navaid(rw, rwindexmax, "EDDF 25L", 50.0, 8.5, 110.7);
    add_navaid(rw, rwindexmax, "EDDM 08R", 48.3, 11.8, 0.0);
    add_navaid(rw, rwindexmax, "LOWW 16", 48.1, 16.5, 0.0);
    inittargets();
    // has_ils matches the start of a runway ident and needs a non-zero frequency: "EDD" and "EDDF"
    // hit EDDF 25L, while EDDM and LOWW have only runways without one.
    EXPECT_TRUE(has_ils("EDD"));
    EXPECT_TRUE(has_ils("EDDF"));
    EXPECT_FALSE(has_ils("EDDM"));
    EXPECT_FALSE(has_ils("LOWW"));
    EXPECT_FALSE(has_ils(nullptr));
}

TEST_F(Targets, TemporaryFixesAreAppendedAndRemovedFromTheEnd)
{
    // Each temporary fix is appended with ident "_" plus its number, the given altitude and the
    // temporary flag.
    AddTempFix(1, 10.0, 20.0, 3000.0);
    AddTempFix(2, 11.0, 21.0, 0.0);
    AddTempFix(3, 12.0, 22.0, 0.0);
    ASSERT_EQ(fixindexmax, 3);
    EXPECT_STREQ(fix[0].ident, "_1");
    EXPECT_EQ(fix[0].alt, 3000.0);
    EXPECT_TRUE(fix[2].temporary);
    empty_temporary_fixes();
    EXPECT_EQ(fixindexmax, 0);

    add_navaid(fix, fixindexmax, "HOME", 1.0, 1.0);
    add_navaid(fix, fixindexmax, "WORK", 2.0, 2.0);
    // Emptying removes temporary fixes from the end only, so HOME and WORK before them stay.
    for (int i = 1; i <= 3; ++i) AddTempFix(i, 3.0, 3.0, 0.0);
    empty_temporary_fixes();
    EXPECT_EQ(fixindexmax, 2);
    EXPECT_STREQ(fix[1].ident, "WORK");

    // A temporary fix with a user fix after it stays; a reused slot carries no old fields.
    AddTempFix(7, 4.0, 4.0, 100.0);
    add_navaid(fix, fixindexmax, "LATER", 5.0, 5.0);
    empty_temporary_fixes();
    // Four remain, HOME, WORK, _7 and LATER, because removal stops at the user fix LATER.
    EXPECT_EQ(fixindexmax, 4);
    // Shrinking the count frees slot 2 while its stale name and frequency are still in place.
    fixindexmax = 2;
    std::snprintf(fix[2].name, sizeof fix[2].name, "stale");
    fix[2].freq = 1.0;
    AddTempFix(8, 4.0, 4.0, 0.0);
    EXPECT_STREQ(fix[2].name, "");
    EXPECT_EQ(fix[2].freq, 0.0);

    // A full array takes nothing more.
    fixindexmax = MAX_FIXES;
    fix[MAX_FIXES - 1].temporary = false;
    AddTempFix(9, 1.0, 1.0, 0.0);
    // At MAX_FIXES AddTempFix neither grows the count nor writes _9 into the last slot.
    EXPECT_EQ(fixindexmax, MAX_FIXES);
    EXPECT_STRNE(fix[MAX_FIXES - 1].ident, "_9");
}

TEST_F(Targets, TemporaryFixEntersTheIndexAtTheNextBuild)
{
    at(37.0, -122.0);
    AddTempFix(1, 37.1, -122.1, 2500.0);
    inittargets();
    const int f = find("_1");
    ASSERT_GT(f, 0);
    // A temporary fix enters the index with type 4, the same as MYFIX in the build test, and keeps
    // its altitude.
    EXPECT_EQ(app->targets[f].type, 4);
    EXPECT_EQ(app->targets[f].alt, 2500.0);
}

TEST_F(Targets, UserFixOutlivesTemporaryFixesAndEntersTheIndex)
{
    at(37.0, -122.0);
    AddTempFix(1, 37.1, -122.1, 0.0);
    // AddUserFix reports success and stores the fix without the temporary flag.
    EXPECT_TRUE(AddUserFix("MYHOME", 37.2, -122.2, 1800.0));
    EXPECT_FALSE(fix[1].temporary);
    empty_temporary_fixes();
    EXPECT_EQ(fixindexmax, 2);  // the temporary fix before it stays too
    inittargets();
    const int f = find("MYHOME");
    ASSERT_GT(f, 0);
    EXPECT_EQ(app->targets[f].alt, 1800.0);
    fixindexmax = MAX_FIXES;
    // With the array full AddUserFix returns false and adds nothing.
    EXPECT_FALSE(AddUserFix("MORE", 1.0, 1.0, 0.0));
    EXPECT_EQ(fixindexmax, MAX_FIXES);
}

TEST_F(Targets, ScratchTargetIsClearedWholeBeforeEachPoint)
{
    // scratch_target hands out slot 0 and clears it on each call, so ident, type and altitude set
    // for one point are gone at the next.
    TARGET_INDEX& first = scratch_target();
    std::snprintf(first.ident, sizeof first.ident, "APPROACH");
    first.type = 12;
    first.alt = 5000.0;
    TARGET_INDEX& second = scratch_target();
    EXPECT_EQ(&second, &app->targets[0]);
    EXPECT_STREQ(second.ident, "");
    EXPECT_EQ(second.type, 0);
    EXPECT_EQ(second.alt, 0.0);
}

TEST_F(Targets, IlsResetTakesHeadingAndElevationAndClearsTheFlags)
{
    app->heading = 275.0;
    app->ilselevation = 13.0;
    // init_ils is expected to take the current heading as target heading, set the target altitude
    // to ilselevation converted with FEET, and clear every approach and callout flag.
    ils_throttle_zero_set = ils_app_speed_set = ils_flare_set = ils_finals_set = ils_breaks_set = true;
    say1000 = say500 = say100 = say50 = true;
    init_ils();
    EXPECT_EQ(app->targetheading, 275.0);
    EXPECT_NEAR(app->targetaltitude, 13.0 * FEET, 1e-12);
    for (bool flag : {ils_throttle_zero_set, ils_app_speed_set, ils_flare_set, ils_finals_set, ils_breaks_set,
                      say1000, say500, say100, say50})
        EXPECT_FALSE(flag);
}

}  // namespace
