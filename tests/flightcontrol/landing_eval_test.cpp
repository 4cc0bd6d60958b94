/*
 * Checks the landing evaluation against positions built by its own flat-earth helper: a sample
 * placed at known offsets from a threshold must come back with the same offsets, sink, crab and
 * printed line. The ground track and distance helpers are checked the same way. Runway lookup by
 * position, heading and name runs over a four-runway table that the fixture builds after setting
 * the runway count to zero, and restores afterwards. The last test fills the autopilot's position,
 * previous position, magnetic heading and climb fields, runs "display landingeval", and compares
 * only the start of the message.
 */
#include "flightcontrol/landing_eval.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "../support/nav_entries.h"
#include "commands/interpreter.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"

namespace {

// Metres per degree of latitude on the flat earth of the runway frame.
constexpr double m_per_deg = RAD * RADIUS_EARTH;

// The position `along_m` metres along and `right_m` metres right of a threshold whose runway
// heads `heading_deg` (true), built independently of the code under test.
void place(double lat0, double lon0, double heading_deg, double along_m, double right_m,
           double& lat, double& lon)
{
    // Rotates the runway-frame offsets into north and east. With heading 0, along 0 and right 10,
    // north is 0 and east is 10, so right of a north-facing runway is east.
    const double h = heading_deg * RAD;
    const double north = along_m * std::cos(h) - right_m * std::sin(h);
    const double east = along_m * std::sin(h) + right_m * std::cos(h);
    lat = lat0 + north / m_per_deg;
    // East metres are divided by the cosine of the threshold latitude because a degree of
    // longitude shrinks away from the equator.
    lon = lon0 + east / (m_per_deg * std::cos(lat0 * RAD));
}

LandingRunway make_runway(const char* name, double lat, double lon, double heading, double length)
{
    LandingRunway r{};
    // snprintf cuts the name to the buffer and always ends it with a terminator.
    std::snprintf(r.name, sizeof r.name, "%s", name);
    r.lat_deg = lat;
    r.lon_deg = lon;
    r.heading_true_deg = heading;
    r.length_m = length;
    return r;
}

// The expected crab is heading minus track, wrapped across north. For 300 and 297 it is 3; for 2
// and 358 it is 4; for 357 and 2 it is -5.
struct LandingCase {
    const char* what;
    double runway_heading;
    double along_m, right_m;
    double sink_mps, ias_kt, heading, track;
    double expected_crab;
    const char* expected_line;
};

TEST(LandingEvaluation, OffsetsCrabAndLine)
{
    const LandingCase cases[] = {
        {"past the threshold, right of the centre line", 297.0, 312.0, 2.4, 2.1 * FEET, 138.0,
         300.0, 297.0, 3.0,
         "Landing: KSFO 28R, 312 m past threshold, 2.4 m right, sink 2.1 ft/s, 138 kt, crab 3"},
        {"left of the centre line", 297.0, 450.0, -6.3, 1.0 * FEET, 130.0, 297.0, 297.0, 0.0,
         "Landing: KSFO 28R, 450 m past threshold, 6.3 m left, sink 1.0 ft/s, 130 kt, crab 0"},
        {"before the threshold", 297.0, -40.0, 1.0, 3.0 * FEET, 125.0, 297.0, 297.0, 0.0,
         "Landing: KSFO 28R, 40 m before threshold, 1.0 m right, sink 3.0 ft/s, 125 kt, crab 0"},
        {"runway heading 360, nose across north", 360.0, 200.0, 3.0, 1.5 * FEET, 100.0, 2.0,
         358.0, 4.0,
         "Landing: KSFO 28R, 200 m past threshold, 3.0 m right, sink 1.5 ft/s, 100 kt, crab 4"},
        {"runway heading 0, track across north", 0.0, 200.0, -3.0, 1.5 * FEET, 100.0, 357.0, 2.0,
         -5.0,
         "Landing: KSFO 28R, 200 m past threshold, 3.0 m left, sink 1.5 ft/s, 100 kt, crab -5"},
        {"nose left of the track: negative crab", 117.0, 600.0, 0.0, 0.5 * FEET, 140.0, 110.0,
         117.0, -7.0,
         "Landing: KSFO 28R, 600 m past threshold, 0.0 m right, sink 0.5 ft/s, 140 kt, crab -7"},
    };
    const double lat0 = 37.628, lon0 = -122.393;
    for (const LandingCase& c : cases) {
        const LandingRunway runway = make_runway("KSFO 28R", lat0, lon0, c.runway_heading, 3600.0);
        LandingSample s{};
        place(lat0, lon0, c.runway_heading, c.along_m, c.right_m, s.lat_deg, s.lon_deg);
        // Sinks are given as feet times FEET, so the line shows the same ft/s figure exactly.
        s.sink_mps = c.sink_mps;
        s.ias_kt = c.ias_kt;
        s.heading_true_deg = c.heading;
        s.track_true_deg = c.track;
        const LandingResult r = evaluate_landing(runway, s);
        // A 5 cm tolerance is enough only while the evaluation measures in the same flat frame
        // that place builds.
        EXPECT_NEAR(r.past_threshold_m, c.along_m, 0.05) << c.what;
        EXPECT_NEAR(r.right_of_centre_m, c.right_m, 0.05) << c.what;
        EXPECT_NEAR(r.sink_fps, c.sink_mps / FEET, 1e-9) << c.what;
        EXPECT_NEAR(r.crab_deg, c.expected_crab, 1e-9) << c.what;
        // A left offset prints its magnitude with "left"; zero prints as "0.0 m right".
        EXPECT_EQ(landing_line(runway, r), c.expected_line) << c.what;
    }
}

TEST(LandingEvaluation, GroundTrackAndDistance)
{
    const double lat0 = 37.6, lon0 = -122.4;
    struct Case {
        const char* what;
        double heading;
        double expected;
    } cases[] = {{"north", 0.0, 0.0}, {"east", 90.0, 90.0}, {"south-west", 225.0, 225.0},
                 {"just west of north", 359.0, 359.0}};
    for (const Case& c : cases) {
        double lat = 0, lon = 0;
        // Each point lies 100 m out on the heading, so the track must equal the heading. The 1e-6
        // tolerance requires the helpers to share place's scale.
        place(lat0, lon0, c.heading, 100.0, 0.0, lat, lon);
        EXPECT_NEAR(ground_track_deg(lat0, lon0, lat, lon), c.expected, 1e-6) << c.what;
        EXPECT_NEAR(landing_distance_m(lat0, lon0, lat, lon), 100.0, 1e-6) << c.what;
    }
    // With no movement the track function returns -1 rather than an angle.
    EXPECT_EQ(ground_track_deg(lat0, lon0, lat0, lon0), -1.0) << "standing still has no track";
}

class RunwayLookup : public ::testing::Test {
protected:
    void SetUp() override
    {
        allocate_navdata();
        saved_count_ = rwindexmax;
        rwindexmax = 0;
        add("KSFO 28R", 37.6132, -122.3571, 297.9, 3618.0);
        add("KSFO 10L", 37.6287, -122.3934, 117.9, 3618.0);
        double lat = 0, lon = 0;
        // Builds the parallel runway 200 m left of the 28R threshold, on the same heading.
        place(37.6132, -122.3571, 297.9, 0.0, -200.0, lat, lon);
        add("KSFO 28L", lat, lon, 297.9, 3618.0);  // parallel, 200 m left of 28R
        add("KOAK 30", 37.7017, -122.2207, 293.0, 3048.0);
    }
    void TearDown() override { rwindexmax = saved_count_; }

    void add(const char* ident, double lat, double lon, double heading, double length)
    {
        nav_entries::add_navaid(rw, rwindexmax, ident, "", lat, lon, 0.0, heading, length);
    }

    int saved_count_ = 0;
};

TEST_F(RunwayLookup, NearestAlignedAndByName)
{
    struct Case {
        const char* what;
        double along_m, right_m, heading;
        const char* expected;  // nullptr: none
    } cases[] = {
        {"on 28R", 400.0, 0.0, 300.0, "KSFO 28R"},
        {"nearer the parallel", 400.0, -150.0, 295.0, "KSFO 28L"},
        {"landing the other way picks the reciprocal", 3200.0, 0.0, 120.0, "KSFO 10L"},
        {"heading 40 degrees off", 400.0, 0.0, 337.9, nullptr},
        {"beyond 3 km", 400.0, 3500.0, 300.0, nullptr},
    };
    // A heading 40 degrees off, here 337.9 against 297.9, or a point 3.5 km to the side, must find
    // no runway.
    for (const Case& c : cases) {
        double lat = 0, lon = 0;
        place(37.6132, -122.3571, 297.9, c.along_m, c.right_m, lat, lon);
        LandingRunway out{};
        const bool found = nearest_aligned_runway(lat, lon, c.heading, out);
        EXPECT_EQ(found, c.expected != nullptr) << c.what;
        // The name is compared only when a runway is both found and expected, so a wrong found
        // flag fails once, not twice.
        if (found && c.expected) {
            EXPECT_STREQ(out.name, c.expected) << c.what;
        }
    }

    LandingRunway r{};
    // The lowercase airport must still match, while "3" must not match runway "30".
    ASSERT_TRUE(runway_by_name("koak", "30", r));
    EXPECT_STREQ(r.name, "KOAK 30");
    EXPECT_DOUBLE_EQ(r.heading_true_deg, 293.0);
    EXPECT_DOUBLE_EQ(r.length_m, 3048.0);
    EXPECT_FALSE(runway_by_name("KOAK", "3", r)) << "a designator prefix is not a match";
    EXPECT_FALSE(runway_by_name("KSJC", "30L", r));
}

// "display landingeval" at the touchdown cycle: the record's runway, else the nearest aligned one.
TEST_F(RunwayLookup, DisplayLandingevalCommand)
{
    // Each case overwrites the same autopilot, which is destroyed at the end.
    create_autopilot();
    struct Case {
        const char* what;
        const char* bestrunway;  // nullptr: no manoeuvre runway
        double along_m, right_m, heading_true, climbrate, climbchange;
        const char* expected;
    } cases[] = {
        {"the manoeuvre's runway, sink of the touchdown cycle", "KSFO 28R", 400.0, 2.0, 297.9, -1.2,
         -0.3, "Landing: KSFO 28R, 400 m past threshold, 2.0 m right, sink 3.9 ft/s, 140 kt, crab 0"},
        {"gear already stopped the sink: the last airborne cycle's", "KSFO 28R", 400.0, 2.0, 297.9,
         0.0, 1.5, "Landing: KSFO 28R, 400 m past threshold, 2.0 m right, sink 4.9 ft/s, 140 kt, crab 0"},
        {"no manoeuvre runway: the nearest aligned", nullptr, 400.0, -3.0, 297.9, -1.0, 0.0,
         "Landing: KSFO 28R, 400 m past threshold, 3.0 m left, sink 3.3 ft/s, 140 kt, crab 0"},
        {"a manoeuvre runway 15 km away is not used", "KOAK 30", 400.0, 2.0, 297.9, -1.0, 0.0,
         "Landing: KSFO 28R, 400 m past threshold, 2.0 m right"},
        {"nothing near", nullptr, 400.0, 5000.0, 297.9, -1.0, 0.0, "Landing: no runway within 3 km."},
    };
    for (const Case& c : cases) {
        Autopilot& a = *app;
        double lat = 0, lon = 0, llat = 0, llon = 0;
        place(37.6132, -122.3571, 297.9, c.along_m, c.right_m, lat, lon);
        // The previous position lies 70 m back along the centre line, so the ground track follows
        // the runway and crab is 0 when the heading is 297.9.
        place(37.6132, -122.3571, 297.9, c.along_m - 70.0, c.right_m, llat, llon);  // a second ago
        a.latitude = lat * RAD;
        a.longitude = lon * RAD;
        a.llatitude = llat * RAD;
        a.llongitude = llon * RAD;
        use_trueheadings = false;
        a.magvar = 14.0;
        // With true headings off, the heading is stored as magnetic: true minus 14 degrees of
        // variation.
        a.heading = c.heading_true - 14.0;  // magnetic
        // In the expected lines, climbrate -1.2 m/s gives 3.9 ft/s. With climbrate 0 and
        // climbchange 1.5, the line shows 4.9 ft/s, which is 1.5 m/s, the sink from before the
        // last change.
        a.climbrate = c.climbrate;
        a.climbchange = c.climbchange;
        a.ias = 140.0 * KNOTS;
        a.bestrunwayfound = c.bestrunway != nullptr;
        // With no manoeuvre runway, the name is cleared along with the found flag.
        std::snprintf(a.bestrunway, sizeof a.bestrunway, "%s", c.bestrunway ? c.bestrunway : "");
        EXPECT_TRUE(SubmitCommand("display landingeval")) << c.what;
        // rfind at position 0 checks that the message starts with the expected text. This lets the
        // case for the runway 15 km away check only the runway and offsets.
        EXPECT_EQ(std::string(a.message).rfind(c.expected, 0), 0u) << c.what << ": " << a.message;
    }
    destroy_autopilot();
}

}  // namespace
