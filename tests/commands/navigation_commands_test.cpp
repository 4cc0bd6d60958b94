// Navigation and target commands on a small hand-made database around the San Francisco bay:
// what each selects, writes and replies, and the lines they leave on the EFIS console page.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <cstring>
#include <string>
#include <vector>

#include "../support/cycle_fixture.h"
#include "../support/flight_fixture.h"
#include "../support/nav_entries.h"
#include "command_fixture.h"
#include "commands/navigation_commands.h"
#include "core/console.h"
#include "core/efis_lines.h"
#include "core/module_init.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/track.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "sim/simulator.h"
#include "simlink/connection.h"

namespace {

using nav_entries::add_airport;
using nav_entries::add_navaid;

// The ident doubles as the runway's name. In the directory test a frequency of 0 lists the runway
// as a plain "Rnw" rather than an ILS.
void runway(const char* ident, double lat, double lon, double heading, double length, double freq)
{
    add_navaid(rw, rwindexmax, ident, ident, lat, lon, freq, heading, length);
}

class NavigationCommands : public CommandFixture {
protected:
    // The navigation data is freed and rebuilt on every test, so entries added by one test never
    // reach another.
    void SetUp() override
    {
        CommandFixture::SetUp();
        ap_panel_up = true;
        free_navdata();
        allocate_navdata();
        // An out-of-range namesake first: the nearest in-range one must still be found.
        add_navaid(vor, vorindexmax, "ABC", "FAR ABC", 44.9, -122.3, 112.0);
        // The two VOR ABCs and the NDB ABC give three targets sharing a name, at different
        // distances, for the selection tests.
        add_navaid(vor, vorindexmax, "OSI", "WOODSIDE", 37.3925, -122.2813, 113.9);
        add_navaid(vor, vorindexmax, "SFO", "SAN FRANCISCO", 37.6197, -122.3738, 115.8);
        add_navaid(vor, vorindexmax, "ABC", "NEAR ABC", 37.70, -122.30, 112.5);
        add_navaid(vor, vorindexmax, "FAR", "FAR AWAY", 45.0, -122.3, 117.0);
        add_navaid(ndb, ndbindexmax, "ABC", "CLOSE ABC", 37.61, -122.30, 350.0);
        add_airport("KSFO", "SAN FRANCISCO INTL", 37.6190, -122.3750, 13.0);
        add_airport("KOAK", "METROPOLITAN OAKLAND INTL", 37.7213, -122.2208, 9.0);
        add_airport("KSJC", "NORMAN Y MINETA SAN JOSE INTL", 37.3626, -121.9290, 62.0);
        // ZZ9 and KZZ9 share the suffix "ZZ9", so a lookup that matched by suffix or by a
        // four-character cut would take the wrong elevation.
        add_airport("ZZ9", "THREE LETTER FIELD", 37.80, -122.50, 500.0);
        add_airport("KZZ9", "SHARES A SUFFIX", 37.85, -122.55, 900.0);
        runway("KSFO 28L", 37.6086, -122.3574, 298.0, 3231.0, 111.7);
        runway("KSFO 28R", 37.6117, -122.3580, 298.0, 3618.0, 109.55);
        runway("KSFO 10L", 37.6286, -122.3934, 118.0, 3618.0, 0.0);
        runway("KSFO 19L", 37.6273, -122.3668, 190.0, 2600.0, 108.9);
        runway("ZZ9 09", 37.80, -122.51, 90.0, 1500.0, 110.1);
        runway("KZZ9 27", 37.85, -122.54, 270.0, 1800.0, 0.0);
        runway("LOC09", 37.75, -122.45, 90.0, 1200.0, 110.3);  // a one-word name a waypoint can give
        // The waypoint is written straight into the array, so "dir nav dum" has one fix to list.
        WAYPOINT_INDEX& w = wp[waypointindexmax++];
        std::snprintf(w.ident, sizeof w.ident, "DUMBA");
        w.lat = 37.5;
        w.lon = -122.1;
        // The user fix has a mixed-case ident, so tests can check that selection ignores case and
        // leaves the stored ident untouched.
        add_navaid(fix, fixindexmax, "myFix", "", 37.65, -122.25, 0.0);

        // The position is stored in radians, about 0.6 nm south of NDB ABC and far south of FAR at
        // 45°N.
        app->latitude = 37.60 * RAD;
        app->longitude = -122.30 * RAD;
        app->altitude = 1000.0;
        app->altitudeft = 1000.0 / FEET;
        app->magvar = 14.0;
        // The target index is built only after the arrays and the position are set, because each
        // entry's range is judged from this position.
        inittargets();
        clear_efislines();
        // The console, lock-lost flag, home base and user-input flag are reset so that replies and
        // home-airport checks start empty.
        console_reset();
        tgtlocklost = false;
        homedefined = false;
        ICAO_home[0] = '\0';
        fp_userinput = false;
    }
    void TearDown() override
    {
        ap_panel_up = false;
        free_navdata();
        CommandFixture::TearDown();
    }

    // The search starts at 1 because slot 0 is the scratch target that gpsselect, farselect and
    // the entry points overwrite. It returns -1 when no entry matches both ident and type.
    static int index_of(const char* ident, int type)
    {
        for (int i = 1; i < app->targetcount; ++i)
            if (std::strcmp(app->targets[i].ident, ident) == 0 && app->targets[i].type == type) return i;
        return -1;
    }
    static bool console_has(const std::string& text) { return console_text().find(text) != std::string::npos; }
    static std::vector<std::string> page()
    {
        std::vector<std::string> out;
        for (int i = 0; i < efiscurrline; ++i) out.emplace_back(efislines[i].text);
        return out;
    }
    static bool page_has(const std::string& text)
    {
        for (const std::string& l : page())
            if (l == text) return true;
        return false;
    }
    // VECTOR3 carries longitude then latitude in radians; the angle returned is scaled by the
    // earth's radius to give metres.
    static double metres_between(double lat1, double lon1, double lat2, double lon2)
    {
        return CalcSphericalDistance(VECTOR3{lon1, lat1, 0}, VECTOR3{lon2, lat2, 0}) * RADIUS_EARTH;
    }
};

TEST_F(NavigationCommands, SelectByNameInAnyCaseLeavesTheIndexAsItWas)
{
    // The test looks OSI up by type 5, the type its VOR entry is found under.
    const int osi = index_of("OSI", 5);
    ASSERT_GT(osi, 0);
    app->nexttarget = 3;
    tgtlocklost = true;
    // Selection ignores case. It also clears nexttarget and the lock-lost flag and asks for a
    // track update.
    EXPECT_TRUE(run("sel osi"));
    EXPECT_EQ(app->selectedtarget, osi);
    EXPECT_EQ(app->currenttarget, osi);
    EXPECT_STREQ(oldtargetstr, "OSI");
    EXPECT_EQ(app->nexttarget, 0);
    EXPECT_TRUE(track_mustupdate);
    EXPECT_FALSE(tgtlocklost);
    EXPECT_TRUE(console_has("Target OSI selected."));

    const int mine = index_of("myFix", 4);
    ASSERT_GT(mine, 0);
    EXPECT_TRUE(run("select MYFIX"));
    EXPECT_EQ(app->selectedtarget, mine);
    EXPECT_STREQ(app->targets[mine].ident, "myFix");  // no capitals written into the index
    EXPECT_STREQ(oldtargetstr, "myFix");
}

TEST_F(NavigationCommands, SelectFailuresChangeNothingAndReturnFalse)
{
    // Each refused line must return false and leave OSI, selected here, as the selected target.
    const int osi = index_of("OSI", 5);
    ASSERT_TRUE(run("sel OSI"));
    struct {
        const char* line;
        const char* reply;
    } cases[] = {
        {"sel NOSUCH", "Target 'NOSUCH' not found."},
        {"sel FAR", "ERROR: Not in range ...."},
        {"sel a b c d e", "Target 'a b c d e' not found."},
        {"sel bestrunway", "Target 'BESTRUNWAY' not found."},  // no runway picked yet
    };
    for (const auto& c : cases) {
        console_reset();
        EXPECT_FALSE(run(c.line)) << c.line;
        EXPECT_TRUE(console_has(c.reply)) << c.line << ": " << console_text();
        EXPECT_EQ(app->selectedtarget, osi) << c.line;
    }
    EXPECT_FALSE(run("sel"));  // no name at all is no selection line
}

TEST_F(NavigationCommands, SharedNameTakesTheNearestInRangeAndSaysWhich)
{
    // Out-of-range VOR ABC first in the array, an in-range VOR ABC, and an NDB ABC nearer still.
    const int ndb_abc = index_of("ABC", 9);
    // NDB ABC lies 0.01° of latitude north of the aircraft, 0.6 nm, which the console reply must
    // state.
    ASSERT_GT(ndb_abc, 0);
    EXPECT_TRUE(run("sel abc"));
    EXPECT_EQ(app->selectedtarget, ndb_abc);
    EXPECT_TRUE(console_has("3 targets are called ABC; taking the NDB at 0.6 nm.")) << console_text();

    // A waypoint leg to a shared name: the nearest in range as well.
    EXPECT_TRUE(run("waypoint 3000 120 ABC"));
    EXPECT_EQ(app->selectedtarget, index_of("ABC", 9));
}

TEST_F(NavigationCommands, IlsRunwayTakesTheElevationOfTheAirportBeforeTheBlank)
{
    app->ilselevation = 0.0;
    // The runway name is matched regardless of case. The elevation comes from the airport named by
    // the word before the blank, ZZ9 at 500 ft.
    EXPECT_TRUE(run("sel zz9 09"));
    const int r = index_of("ZZ9 09", 14);
    EXPECT_EQ(app->selectedtarget, r);
    EXPECT_DOUBLE_EQ(app->ilselevation, 500.0);  // ZZ9, not KZZ9 nor "ZZ9 " cut at four characters
    // 500 ft is converted with FEET into the altitude target.
    EXPECT_DOUBLE_EQ(app->targetaltitude, 500.0 * FEET);  // the approach reset flies to it
    EXPECT_TRUE(app->bestrunwayfound);
    EXPECT_STREQ(app->bestrunway, "ZZ9 09");
    // "sel bestrunway" now names it.
    ASSERT_TRUE(run("sel OSI"));
    // Selecting a runway records it as the best runway, so "sel bestrunway" finds it again after
    // another target has been chosen.
    EXPECT_TRUE(run("sel bestrunway"));
    EXPECT_EQ(app->selectedtarget, r);

    EXPECT_TRUE(run("sel KOAK"));
    EXPECT_DOUBLE_EQ(app->ilselevation, 9.0);
}

TEST_F(NavigationCommands, NearestAirportAndHomeBase)
{
    app->nexttarget = 5;
    // KSFO is the nearest airport from the bay position. The reply prints the airport's name, and
    // nexttarget is cleared.
    EXPECT_TRUE(run("sel nearest airport"));
    const int ksfo = index_of("KSFO", 13);
    EXPECT_EQ(app->selectedtarget, ksfo);
    EXPECT_STREQ(oldtargetstr, "KSFO");
    EXPECT_EQ(app->nexttarget, 0);
    EXPECT_TRUE(console_has(" SAN FRANCISCO INTL selected, Sir."));

    EXPECT_TRUE(run("set home airport"));
    EXPECT_TRUE(homedefined);
    EXPECT_STREQ(ICAO_home, "KSFO");
    EXPECT_TRUE(console_has("KSFO is now home base, Sir."));

    // Far from every airport (beyond 999 nm): none is nearest.
    app->latitude = 0.0;
    app->longitude = 0.0;
    inittargets();
    console_reset();
    EXPECT_TRUE(run("set home airport"));
    EXPECT_FALSE(homedefined);
    EXPECT_TRUE(console_has("Target not found."));
}

// "sel nearest airport" reads only the airports of the index and passes over those a flat-earth
// estimate puts out of reach: from each position it must take the airport a great-circle scan of
// the whole index finds, across 180 degrees and far north where the estimate errs most.
TEST_F(NavigationCommands, NearestAirportIsTheGreatCircleNearestFromAnywhere)
{
    // These fields sit far north, where a flat-earth estimate errs most, and on both sides of
    // 180°, so the scan below and the command must agree there too.
    add_airport("PAXA", "NORTH WEST", 70.6, -150.8, 10.0);
    add_airport("PAXB", "NORTH EAST", 70.0, -149.0, 10.0);
    add_airport("PAXC", "NORTH FAR EAST", 69.2, -146.0, 10.0);
    add_airport("NZXW", "WEST OF THE LINE", -16.8, 179.7, 10.0);
    add_airport("NZXE", "EAST OF THE LINE", -16.6, -179.75, 10.0);
    const struct {
        const char* name;
        double lat, lon;
    } from[] = {
        {"bay area", 37.60, -122.30},
        {"south of the bay", 37.30, -121.95},
        {"west of the bay, over the sea", 37.70, -123.40},
        {"far north between three fields", 70.1, -148.5},
        {"far north, nearer the west field", 70.5, -150.0},
        {"on 180 degrees", -16.7, 180.0},
        {"just east of 180 degrees", -16.7, -179.95},
    };
    for (const auto& f : from) {
        app->latitude = f.lat * RAD;
        app->longitude = f.lon * RAD;
        inittargets();
        int expected = -1;
        // The reference scan starts at the same 999 nm limit and keeps the closest type-13 entry
        // by great-circle distance.
        double best_m = 999.0 * NM_TO_METERS;
        for (int i = 1; i < app->targetcount; ++i) {
            const TARGET_INDEX& e = app->targets[i];
            if (e.type != 13) continue;
            const double d = CalcSphericalDistance(VECTOR3{app->longitude, app->latitude, 0}, VECTOR3{e.lon, e.lat, 0}) *
                             RADIUS_EARTH;
            if (d < best_m) best_m = d, expected = i;
        }
        ASSERT_GT(expected, 0) << f.name;
        // The index is rebuilt for each position before the command runs, so both the scan and the
        // command read the same entries.
        EXPECT_TRUE(run("sel nearest airport")) << f.name;
        EXPECT_EQ(app->selectedtarget, expected)
            << f.name << ": took " << app->targets[app->selectedtarget].ident << ", nearest is "
            << app->targets[expected].ident;
    }
}

// Ending a manoeuvre rebuilds the index only when it held the manoeuvre's temporary fixes; with
// none, the entries would be rebuilt as they are ("sel nearest airport" ends any manoeuvre first).
TEST_F(NavigationCommands, TrackingOffRebuildsOnlyWhenTemporaryFixesGo)
{
    // A value no build would write, so the test can tell whether tracking_off rebuilt the index.
    constexpr double NOT_REBUILT = 12.345;  // written where a build puts its position
    app->indexlatitude = NOT_REBUILT;
    tracking_off();
    EXPECT_EQ(app->indexlatitude, NOT_REBUILT) << "rebuilt without temporary fixes";

    // Two temporary fixes go into the index under the idents "_1" and "_2".
    AddTempFix(1, 37.55, -122.20, 1000.0);
    AddTempFix(2, 37.56, -122.21, 1000.0);
    inittargets();
    ASSERT_GT(index_of("_1", 4), 0);
    app->indexlatitude = NOT_REBUILT;
    tracking_off();
    // A rebuild writes the present latitude here. The temporary fixes are gone afterwards, while
    // the user fix remains.
    EXPECT_EQ(app->indexlatitude, app->latitude) << "not rebuilt after removing the fixes";
    EXPECT_LT(index_of("_1", 4), 0);
    EXPECT_LT(index_of("_2", 4), 0);
    EXPECT_GT(index_of("myFix", 4), 0);  // the user fix stays
}

TEST_F(NavigationCommands, WaypointToANamedTargetIsCaseExact)
{
    app->apamode = 1;
    trackingmode = 3;
    // Unlike "sel", a waypoint's target name must match case exactly. A failed lookup returns true
    // but leaves the attitude mode and the manoeuvre as they were.
    EXPECT_TRUE(run("waypoint 3000 250 osi"));
    EXPECT_TRUE(console_has("Target not found."));
    EXPECT_EQ(app->apamode, 1);
    EXPECT_EQ(trackingmode, 3);  // the running manoeuvre goes on

    console_reset();
    EXPECT_TRUE(run("waypoint 3000 250 FAR"));
    EXPECT_TRUE(console_has("Next flightplan target FAR not in range."));
    EXPECT_EQ(trackingmode, 3);

    // simtime is set here so the leg's wait can be shown to start at 42.
    simtime = 42.0;
    app->altitude = 500.0;
    // The aircraft is at 500 m, below the 3000 m leg, so it climbs at waypointclimb. 1000 ft/min
    // divided by FEETMIN gives the rate in metres per second.
    app->waypointclimb = 1000.0;
    EXPECT_TRUE(run("wp 3000 250 OSI"));
    EXPECT_EQ(trackingmode, 0);
    EXPECT_EQ(app->selectedtarget, index_of("OSI", 5));
    EXPECT_EQ(app->apaon, 1);
    EXPECT_EQ(app->apamode, 2);
    EXPECT_EQ(app->apvmode, 2);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 3000.0);  // metres: no plan runs with feet
    EXPECT_DOUBLE_EQ(app->targetclimb, 1000.0 / FEETMIN);
    // A waypoint leg sets everything at once: the NAV attitude mode, altitude capture, speed hold
    // at the leg's speed, and a waypoint wait timed from simtime.
    EXPECT_EQ(app->apsmode, 2);
    EXPECT_DOUBLE_EQ(app->targetspeed, 250.0);
    EXPECT_EQ(app->fpwaitkind, FPWAIT_WAYPOINT);
    EXPECT_TRUE(app->fpwaiting);
    EXPECT_DOUBLE_EQ(app->fpwaitstart, 42.0);
    EXPECT_TRUE(button(BTN_NAV));
    EXPECT_FALSE(button(BTN_HDG));
    EXPECT_TRUE(button(BTN_LVL));
    EXPECT_TRUE(console_has("Next flightplan target OSI selected."));

    // An airport's elevation becomes the glide path's; an ILS runway's leg keeps its altitude.
    app->ilselevation = 0.0;
    EXPECT_TRUE(run("wp 3000 250 KOAK"));
    EXPECT_DOUBLE_EQ(app->ilselevation, 9.0);
    EXPECT_TRUE(run("wp 2500 250 LOC09"));
    EXPECT_EQ(app->selectedtarget, index_of("LOC09", 14));
    EXPECT_DOUBLE_EQ(app->ilselevation, 9.0);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 2500.0);  // no approach reset to the glide path's elevation
    EXPECT_STREQ(app->bestrunway, "LOC09");

    // Above the new altitude: down at 1500 ft/min. The operator's own set-points: untouched.
    app->altitude = 4000.0;
    EXPECT_TRUE(run("wp 3000 250 SFO"));
    EXPECT_DOUBLE_EQ(app->targetclimb, -7.6197);
    // When fp_userinput is set, a leg changes neither the speed nor the altitude target: 77 and
    // the earlier 3000 stay.
    fp_userinput = true;
    app->targetspeed = 77.0;
    EXPECT_TRUE(run("wp 2000 250 OSI"));
    EXPECT_DOUBLE_EQ(app->targetspeed, 77.0);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 3000.0);
}

TEST_F(NavigationCommands, WaypointToAPositionUsesAFreshScratchTarget)
{
    // The earlier scratch target is left with an elevation, so the check below shows that the next
    // one starts with nothing from it.
    ASSERT_TRUE(run("gpsselect OLD -122.2 37.7 300"));
    EXPECT_GT(app->targets[0].alt, 0.0);
    app->altitude = 100.0;
    EXPECT_TRUE(run("waypoint 3000 100 MYPOS 37.55 -122.25"));
    const TARGET_INDEX& e = app->targets[0];
    EXPECT_EQ(app->selectedtarget, 0);
    EXPECT_STREQ(e.ident, "MYPOS");
    EXPECT_EQ(e.type, 12);
    EXPECT_NEAR(e.lat * DEG, 37.55, 1e-12);
    EXPECT_NEAR(e.lon * DEG, -122.25, 1e-12);
    EXPECT_EQ(e.alt, 0.0);  // nothing of the previous point survives
    // At 100 m below a 3000 m leg the climb is the 1500 ft/min rate, about 7.6197 m/s.
    EXPECT_DOUBLE_EQ(app->targetclimb, 7.6197);
    EXPECT_EQ(app->fpwaitkind, FPWAIT_WAYPOINT);
    EXPECT_TRUE(console_has(" GPS MYPOS selected."));
}

TEST_F(NavigationCommands, BadNumbersAndPositionsAreRefusedBeforeAnythingEnds)
{
    // The lines cover latitudes and longitudes beyond ±90 and ±180, a missing coordinate,
    // non-numeric values, a hemisphere letter combined with a negative sign, and a non-numeric
    // elevation.
    const char* lines[] = {
        "gpswaypoint 3000 100 91 -122.3", "gpswp 3000 100 37.5 -180.5", "gpswp 3000 100 37.5",
        "gpswp x 100 37.5 -122.3",        "gpswp 3000 fast 37.5 -122.3", "gpswp 3000 100 -37.5S -122.3",
        "waypoint 3000 100 MYPOS 95 11",  "wp abc 100 OSI",              "gpsselect P1 11.5 x",
        "gpssel P1 200 48",               "gpssel P1 11.5 48.1 high",    "fixdef P2 37.7 -122.4 x",
        "fixdef P2 91 -122.4 0",
    };
    for (const char* l : lines) {
        trackingmode = 3;
        app->apamode = 1;
        console_reset();
        // Each bad line is still claimed and answered with the line echoed back; the tracking mode
        // and the attitude mode must stay as they were.
        EXPECT_TRUE(run(l)) << l;
        EXPECT_TRUE(console_has(std::string("Bad number or position in '") + l + "'.")) << l << ": " << console_text();
        EXPECT_EQ(trackingmode, 3) << l;
        EXPECT_EQ(app->apamode, 1) << l;
    }
}

TEST_F(NavigationCommands, GpsWaypointFollowsTheDisplayUnitsAndHemispheres)
{
    // Feet and knots: the altitude and speed are converted to metres and m/s, and the scratch
    // target is named after its coordinates printed to five decimals.
    units(true, true, false);
    EXPECT_TRUE(run("gpswaypoint 3000 100 37.5 -122.1"));
    EXPECT_STREQ(app->targets[0].ident, "37.50000 -122.10000");
    EXPECT_EQ(app->targets[0].type, 12);
    EXPECT_EQ(app->apvmode, 5);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 3000.0 * FEET);
    EXPECT_DOUBLE_EQ(app->targetspeed, 100.0 * KNOTS);
    EXPECT_EQ(app->apamode, 2);
    EXPECT_EQ(app->fpwaitkind, FPWAIT_WAYPOINT);

    units(false, false, true);
    // Hemisphere letters give the signs. "ca" keeps the present altitude target, and under Mach
    // units the speed is stored as 0.5 divided by 0.00302115.
    EXPECT_TRUE(run("gpswp ca 0.5 37.5S 122.1W"));
    EXPECT_NEAR(app->targets[0].lat * DEG, -37.5, 1e-12);
    EXPECT_NEAR(app->targets[0].lon * DEG, -122.1, 1e-12);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 3000.0 * FEET);  // "ca": present altitude kept
    EXPECT_NEAR(app->targetspeed, 0.5 / 0.00302115, 1e-9);  // Mach at the sea-level factor

    // "cs" keeps the present speed target. With the altitude flag now off, 1000 is taken as
    // metres.
    app->targetspeed = 50.0;
    EXPECT_TRUE(run("gpswp 1000 cs 37.5 -122.1"));
    EXPECT_DOUBLE_EQ(app->targetspeed, 50.0);
    EXPECT_DOUBLE_EQ(app->targetaltitude, 1000.0);

    // On the ground only the profile mode takes an altitude.
    app->onground = 1;
    EXPECT_TRUE(run("gpswp 2000 cs 37.5 -122.1"));
    EXPECT_DOUBLE_EQ(app->targetaltitude, 1000.0);
}

TEST_F(NavigationCommands, GpsSelectReadsLongitudeFirstAndAnyNumericElevation)
{
    tgtlocklost = true;
    // gpsselect reads longitude before latitude. The scratch target gets type 4, a range of
    // 100000, and no elevation, and the lock-lost flag is cleared.
    EXPECT_TRUE(run("gpsselect P1 11.5 48.1"));
    const TARGET_INDEX& e = app->targets[0];
    EXPECT_NEAR(e.lat * DEG, 48.1, 1e-12);
    EXPECT_NEAR(e.lon * DEG, 11.5, 1e-12);
    EXPECT_EQ(e.type, 4);
    EXPECT_EQ(e.range, 100000.0);
    EXPECT_EQ(e.alt, 0.0);
    EXPECT_STREQ(oldtargetstr, "P1");
    EXPECT_FALSE(tgtlocklost);
    EXPECT_TRUE(console_has("Target P1 selected."));
    EXPECT_TRUE(run("gpssel P1 11.5 48.1 5"));  // a one-character elevation counts
    // A one-character elevation is read too, and is stored as 5 / FEET.
    EXPECT_DOUBLE_EQ(app->targets[0].alt, 5.0 / FEET);
}

TEST_F(NavigationCommands, FarSelectAnyAirportOfTheDatabase)
{
    // farselect looks the airport up in the whole airport database, regardless of range, copies it
    // into scratch slot 0 as type 12, and selects it.
    EXPECT_TRUE(run("farselect ksjc"));
    EXPECT_STREQ(app->targets[0].ident, "KSJC");
    EXPECT_EQ(app->targets[0].type, 12);
    EXPECT_NEAR(app->targets[0].lat * DEG, 37.3626, 1e-12);
    EXPECT_EQ(app->selectedtarget, 0);
    EXPECT_TRUE(console_has("Distant target KSJC selected."));

    trackingmode = 3;
    console_reset();
    EXPECT_TRUE(run("farselect NOPE"));
    EXPECT_TRUE(console_has("Airport not found."));
    EXPECT_EQ(trackingmode, 3);
    // "ih" means the home airport. With no home set it fails without ending the manoeuvre.
    EXPECT_TRUE(run("farselect ih"));  // no home airport yet
    EXPECT_EQ(trackingmode, 3);

    ASSERT_TRUE(run("set home airport"));
    EXPECT_TRUE(run("farselect ih"));
    EXPECT_STREQ(app->targets[0].ident, "KSFO");
}

TEST_F(NavigationCommands, FixdefKeepsTheFixThroughRebuilds)
{
    const int before = fixindexmax;
    // Defining the same fix twice keeps a single entry. It is not temporary, so it survives a
    // rebuild of the index and can be selected.
    EXPECT_TRUE(run("fixdef P1 37.7 -122.4 1200"));
    EXPECT_TRUE(run("fixdef P1 37.7 -122.4 1200"));
    ASSERT_EQ(fixindexmax, before + 1);
    EXPECT_STREQ(fix[before].ident, "P1");
    EXPECT_FALSE(fix[before].temporary);
    EXPECT_DOUBLE_EQ(fix[before].alt, 1200.0);
    inittargets();
    const int p1 = index_of("P1", 4);
    ASSERT_GT(p1, 0);
    EXPECT_NEAR(app->targets[p1].lat * DEG, 37.7, 1e-12);
    EXPECT_TRUE(run("sel P1"));
    EXPECT_EQ(app->selectedtarget, p1);
}

TEST_F(NavigationCommands, ApproachAndIlsEntryPoints)
{
    // Entry points need an airport and a runway that exist; a missing or unknown runway gets
    // "Runway not found.".
    EXPECT_TRUE(run("select ae"));
    EXPECT_TRUE(console_has("Runway not found."));
    EXPECT_TRUE(run("sel ie KSFO 99"));
    EXPECT_TRUE(console_has("Runway not found."));

    ils_entry_distance = 10.0;
    EXPECT_TRUE(run("sel ie ksfo 28r"));
    const TARGET_INDEX& e = app->targets[0];
    EXPECT_STREQ(e.ident, "ILS entry KSFO 28R");
    EXPECT_EQ(app->selectedtarget, 0);
    EXPECT_TRUE(console_has("ILS entry KSFO 28R selected, Sir."));
    const double rlat = 37.6117 * RAD, rlon = -122.3580 * RAD;
    // The ILS entry lies 10 nm (18520 m, within 30 m) from the threshold on the back course: the
    // bearing from the runway, negated and wrapped into 0–360, must be 298 − 180 = 118.
    EXPECT_NEAR(metres_between(rlat, rlon, e.lat, e.lon), 10.0 * 1852.0, 30.0);
    double back = -CalcSphericalBearing(VECTOR3{rlon, rlat, 0}, VECTOR3{e.lon, e.lat, 0}) * DEG;
    if (back < 0) back += 360.0;
    EXPECT_NEAR(back, 118.0, 0.1);

    // Approach entry: the nearer of the two points either side of the extended centre line.
    approach_entry_distance = 12.0;
    approach_entry_offset_deg = 30.0;
    // From south of the field, the point 30° off the reciprocal on the south-eastern side is the
    // nearer one: 298 + 30 + 180 − 360 = 148.
    app->latitude = 37.3 * RAD;  // south of the field: the south-eastern point is nearer
    app->longitude = -122.3 * RAD;
    EXPECT_TRUE(run("select approachentry KSFO 28R"));
    EXPECT_STREQ(app->targets[0].ident, "Approach entry KSFO 28R");
    double b = -CalcSphericalBearing(VECTOR3{rlon, rlat, 0}, VECTOR3{app->targets[0].lon, app->targets[0].lat, 0}) * DEG;
    if (b < 0) b += 360.0;
    EXPECT_NEAR(b, 298.0 + 30.0 + 180.0 - 360.0, 0.2);  // 148: south-east
    EXPECT_NEAR(metres_between(rlat, rlon, app->targets[0].lat, app->targets[0].lon), 12.0 * 1852.0, 40.0);

    // Settings of 0 would put the entry point on the threshold: the normal approach is taken.
    approach_entry_distance = approach_entry_offset_deg = approach_entry_altitude = ils_entry_distance = 0.0;
    EXPECT_TRUE(run("select approachentry KSFO 28R"));
    EXPECT_TRUE(console_has("Approach entry settings were 0: using the normal ILS approach"));
    EXPECT_NEAR(metres_between(rlat, rlon, app->targets[0].lat, app->targets[0].lon), 20.0 * 1852.0, 60.0);
    EXPECT_DOUBLE_EQ(ils_entry_distance, 12.0);
}

TEST_F(NavigationCommands, DepartureAndDestination)
{
    // Departure and destination are looked up regardless of case. A failed lookup keeps the
    // previous entry, as KSFO stays here.
    EXPECT_TRUE(run("set dep ksfo"));
    EXPECT_STREQ(dep.ident, "KSFO");
    EXPECT_NEAR(dep.lat * DEG, 37.619, 1e-12);
    EXPECT_TRUE(console_has("DEP is KSFO"));
    EXPECT_TRUE(run("set destination KOAK"));
    EXPECT_STREQ(dest.name, "METROPOLITAN OAKLAND INTL");
    EXPECT_TRUE(console_has("DST is KOAK"));
    EXPECT_TRUE(run("set origin nope"));
    EXPECT_TRUE(console_has("Dep. not found."));
    EXPECT_STREQ(dep.ident, "KSFO");
    EXPECT_TRUE(run("set dest nope"));
    EXPECT_TRUE(console_has("DEST not found."));
}

TEST_F(NavigationCommands, BestRunwayForTheWind)
{
    struct {
        double speed, direction;
        const char* runway;
    } cases[] = {
        {2.0, 190.0, "KSFO 28R"},   // calm: the first ILS runway (28L), then the longer of the same heading
        {10.0, 190.0, "KSFO 19L"},  // into the wind
        {10.0, 290.0, "KSFO 28R"},  // two equally aligned: the longer
    };
    // The altitude target is this setting plus KSFO's elevation of 13 ft, converted with FEET, and
    // vertical mode 5 is selected.
    approach_entry_altitude = 2000.0;
    // bestrunwayfound is cleared before each case, so every row must find a runway afresh.
    for (const auto& c : cases) {
        app->metarwindspeed = c.speed;
        app->metarwinddirection = c.direction;
        app->bestrunwayfound = 0;
        EXPECT_TRUE(run("find bestrunway ksfo"));
        EXPECT_TRUE(app->bestrunwayfound);
        EXPECT_STREQ(app->bestrunway, c.runway) << c.speed << " kt from " << c.direction;
        EXPECT_EQ(app->apvmode, 5);
        EXPECT_DOUBLE_EQ(app->targetaltitude, (2000.0 + 13.0) * FEET);
    }
    // The console line shows the chosen runway with its heading, the wind direction and speed, and
    // its length.
    EXPECT_TRUE(console_has("KSFO 28R (298 290/ 10 3618)")) << console_text();

    console_reset();
    EXPECT_TRUE(run("find bestrunway KXXX"));
    EXPECT_TRUE(console_has("Airport not found."));
    // KZZ9's only runway has no ILS, and ZZ9's runway is not KZZ9's.
    app->bestrunwayfound = 1;
    // KZZ9 has no ILS runway, so the found flag is cleared. The ZZ9 runway must not be credited to
    // it.
    EXPECT_TRUE(run("find bestrunway kzz9"));
    EXPECT_FALSE(app->bestrunwayfound);

    // The home airport stands in for its code.
    ASSERT_TRUE(run("set home airport"));
    EXPECT_TRUE(run("find bestrunway home_airport"));
    EXPECT_TRUE(app->bestrunwayfound);
    // A home airport found here carries elevation 0, so the target is 2000 ft alone.
    EXPECT_DOUBLE_EQ(app->targetaltitude, 2000.0 * FEET);  // elevation 0
}

TEST_F(NavigationCommands, DirectoryOfAirports)
{
    // "dir ap" switches the EFIS page to mode 2. It lists airports within the default 50 nm with
    // details: elevation, ILS runways with frequency and course, and plain runways.
    EXPECT_TRUE(run("dir ap"));
    EXPECT_EQ(efismode, 2);
    std::vector<std::string> p = page();
    ASSERT_GE(p.size(), 3u);
    EXPECT_EQ(p[0], "Current AIRAC database has 5 airports.");
    EXPECT_EQ(p[1], "Search for airports in  50 nm range:");
    EXPECT_TRUE(page_has("KSFO: SAN FRANCISCO INTL"));
    EXPECT_TRUE(page_has("  Elevation: 13.00 ft"));
    EXPECT_TRUE(page_has("  ILS: KSFO 28R 109.55 298.0 (len 3618 m)"));
    EXPECT_TRUE(page_has("  Rnw: KSFO 10L (len: 3618 m)"));
    // KZZ9's runway may be listed only along with its airport line.
    EXPECT_FALSE(page_has("  Rnw: KZZ9 27 (len: 1800 m)") && !page_has("KZZ9: SHARES A SUFFIX"));
    // Airport lines are green and the detail lines under them grey.
    EXPECT_EQ(efislines[2].color, EFIS_GREEN);
    EXPECT_EQ(efislines[3].color, EFIS_GREY);

    // "dir icao" matches the prefix in capitals and gives names only, without details.
    EXPECT_TRUE(run("dir icao ks"));
    p = page();
    EXPECT_EQ(p[1], "Your search results for 'KS':");
    EXPECT_TRUE(page_has("KSFO: SAN FRANCISCO INTL"));
    EXPECT_TRUE(page_has("KSJC: NORMAN Y MINETA SAN JOSE INTL"));
    EXPECT_FALSE(page_has("KOAK: METROPOLITAN OAKLAND INTL"));
    EXPECT_FALSE(page_has("  Elevation: 13.00 ft"));  // details only when asked

    // The radius option limits the list to 5 nm, and "-d" adds the details back.
    EXPECT_TRUE(run("dir ap ks -r 5 -d"));  // SJC is farther than 5 nm
    EXPECT_TRUE(page_has("KSFO: SAN FRANCISCO INTL"));
    EXPECT_FALSE(page_has("KSJC: NORMAN Y MINETA SAN JOSE INTL"));
    EXPECT_TRUE(page_has("  Elevation: 13.00 ft"));

    EXPECT_TRUE(run("dir ap -r"));  // no radius given: 50 nm
    EXPECT_EQ(page()[1], "Search for airports in  50 nm range:");
    EXPECT_TRUE(run("dir ap zzz"));
    EXPECT_EQ(page().back(), "ZZZ not found.");
    EXPECT_TRUE(run("dir ap -h"));
    EXPECT_EQ(page()[1], "Usage: dir [ap/icao] [icao string] [-options]");
    // The usage page is exactly 10 lines. A bare "dir" is not claimed.
    EXPECT_EQ(page().size(), 10u);
    EXPECT_FALSE(run("dir"));
}

TEST_F(NavigationCommands, DirectoryOfNavigationTargets)
{
    // Navaid lines show the ident, frequency, distance in nm, and magnetic bearing. Fixes show a
    // distance and bearing only. The 30 nm radius leaves out FAR, and airports never appear.
    EXPECT_TRUE(run("dir nav -r 30"));
    std::vector<std::string> p = page();
    ASSERT_GE(p.size(), 4u);
    EXPECT_EQ(p[1], "Search for nav targets in  30 nm range:");
    EXPECT_EQ(p[2], " ");
    EXPECT_TRUE(page_has("  VOR: OSI 113.90   13 161.9 (WOODSIDE)")) << ::testing::PrintToString(p);
    EXPECT_TRUE(page_has("  NDB: ABC 350.0    1 346.0 (CLOSE ABC)"));  // magnetic: 0 true less 14
    EXPECT_TRUE(page_has("  GPS: myFix    4 24.4"));
    bool far = false, airport = false;
    for (const std::string& l : p) {
        far = far || l.find("FAR") != std::string::npos;
        airport = airport || l.find("KSFO") != std::string::npos;
    }
    EXPECT_FALSE(far);
    EXPECT_FALSE(airport);  // only navigation aids and fixes are listed

    EXPECT_TRUE(run("dir nav dum"));
    EXPECT_EQ(page()[1], "Your search results for 'DUM':");
    // One fix matches "DUM": the page holds the count, heading, blank line and its line.
    EXPECT_EQ(page().size(), 4u);
    EXPECT_EQ(page()[3].rfind("  FIX: DUMBA ", 0), 0u);
    EXPECT_TRUE(run("dir nav nothing"));
    EXPECT_EQ(page().back(), "NOTHING not found.");
}

TEST_F(NavigationCommands, FindSearchesEverySectionWithOneFoundFlag)
{
    // find searches five sections, each with its count and heading. In the expected page the NDB
    // section has no not-found line.
    EXPECT_TRUE(run("find xyz"));
    const std::vector<std::string> none = {
        "Current AIRAC database has 5 airports.", "Your search results for 'XYZ':", "XYZ not found in airport database",
        " ", "Current AIRAC database has 5 VOR's.", "Your search results for 'XYZ':", "XYZ not found in VOR database",
        " ", "Current AIRAC database has 1 NDB's.", "Your search results for 'XYZ':",
        " ", "Current AIRAC database has 1 intersections.", "Your search results for 'XYZ':", "XYZ not found in FIX database",
        " ", "Current AIRAC database has 1 user fixes.", "Your search results for 'XYZ':", "XYZ not found in USR FIX database",
    };
    EXPECT_EQ(page(), none);

    // A match in the first section means no later section prints not-found.
    EXPECT_TRUE(run("find san francisco"));
    EXPECT_TRUE(page_has("KSFO: SAN FRANCISCO INTL"));
    bool vor = false, notfound = false;
    for (const std::string& l : page()) {
        vor = vor || l.rfind("VOR: SFO 115.80 ", 0) == 0;
        notfound = notfound || l.find("not found") != std::string::npos;
    }
    EXPECT_TRUE(vor);
    EXPECT_FALSE(notfound);  // a match in the first section silences every later not-found line

    EXPECT_TRUE(run("find myfix"));
    // User fixes are listed last, so a hit on "myfix" ends the page.
    EXPECT_EQ(page().back().rfind("USR FIX: myFix ", 0), 0u);
    EXPECT_TRUE(run("find -h"));
    EXPECT_EQ(page()[1], "Usage: find [anystring/substring] [-options]");
}

TEST_F(NavigationCommands, FormationIsAcceptedWithThreeValues)
{
    // Two values are not enough: the line is not claimed.
    EXPECT_TRUE(run("formation 10 0 5"));
    EXPECT_FALSE(run("formation 10 0"));
}

TEST(EfisLines, TheLastSlotHoldsTheTruncationNotice)
{
    clear_efislines();
    int added = 0;
    // The page takes 1023 lines. The last slot is then given the red truncation notice, and
    // further adds fail.
    for (int i = 0; i < 1100; ++i)
        if (add_efisline("x", 10, EFIS_GREY)) ++added;
    EXPECT_EQ(added, 1023);
    EXPECT_EQ(efiscurrline, 1023);
    EXPECT_STREQ(efislines[1023].text, "End of screen buffer. Output truncated.");
    EXPECT_EQ(efislines[1023].color, EFIS_RED);
    const std::string longer(400, 'y');
    // Clearing resets the count and empties even the notice slot.
    clear_efislines();
    EXPECT_EQ(efiscurrline, 0);
    EXPECT_EQ(efislines[1023].text[0], '\0');
    // A 400-character line is accepted but cut to 255 characters, and its size 12 is kept.
    EXPECT_TRUE(add_efisline(longer.c_str(), 12, EFIS_GREEN));
    EXPECT_EQ(std::strlen(efislines[0].text), 255u);
    EXPECT_EQ(efislines[0].size, 12);
}

// Through the link: a selection tunes the simulator's radios.
class NavigationCommandsFlying : public FlightFixture {};

TEST_F(NavigationCommandsFlying, SelectionTunesTheRadios)
{
    // Starts a flight through the link, then replaces the navigation data with three entries, one
    // for each radio the selections tune.
    FlightStart s;
    start(s);
    free_navdata();
    allocate_navdata();
    add_navaid(vor, vorindexmax, "OSI", "WOODSIDE", 37.3925, -122.2813, 113.9);
    add_navaid(ndb, ndbindexmax, "CC", "KANAN", 37.70, -122.10, 335.0);
    runway("KSFO 28R", 37.6117, -122.3580, 298.0, 3618.0, 109.55);
    inittargets();
    const skyvane::sim::AircraftState& st = sc::builtin_simulator()->state();

    ASSERT_TRUE(command("sel OSI"));
    // A second of flight lets the selection reach the simulator's radios.
    fly(1.0);
    EXPECT_NEAR(st.nav1_frequency_mhz, 113.9, 1e-6);
    TARGET_DIST d{};
    const int osi = app->selectedtarget;
    calc_distance(app->latitude, app->longitude, app->targets[osi].lat, app->targets[osi].lon, d);
    EXPECT_NEAR(st.nav1_obs_deg, d.bearing, 2.0);  // the course to the station, not to the previous target

    ASSERT_TRUE(command("sel cc"));
    fly(1.0);
    // Selecting the NDB tunes the ADF to its frequency in kHz.
    EXPECT_NEAR(st.adf_frequency_khz, 335.0, 1e-6);

    ASSERT_TRUE(command("sel KSFO 28R"));
    fly(1.0);
    EXPECT_NEAR(st.nav1_frequency_mhz, 109.55, 1e-6);
    // An ILS runway tunes NAV1 to its localiser, with the course set to the runway heading less
    // the magnetic variation: 298 − 14 = 284.
    EXPECT_NEAR(st.nav1_obs_deg, 298.0 - app->magvar, 1.0);
    // The test's navigation data is released before the flight fixture ends.
    free_navdata();
}

}  // namespace
