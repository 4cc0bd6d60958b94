// The automatic manoeuvres flown by the whole program on the built-in simulator, on KSFO 28R of
// the shipped demo data: take-off, ILS landing from the approach entry point, landing on GPS
// fixes, touch-and-go circuits, holding, taxi and the helicopter's lift-off. Every figure is
// printed so that a failure shows how far off it was.
//
// Matrix: still air, and 15 kt crosswind with light turbulence. The landings (where the wind
// matters most) take the crosswind with seeds 1 to 5; the long manoeuvres (circuits, holding) one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../support/flight_fixture.h"
#include "commands/flightplan_commands.h"
#include "commands/interpreter.h"
#include "core/console.h"
#include "flightcontrol/landing_eval.h"
#include "flightcontrol/manoeuvres.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "sim/simulator.h"
#include "simlink/sim_start.h"

namespace {

namespace sim = skyvane::sim;

// KSFO 28R in the demo data: threshold, true course, length.
constexpr double THR_LAT = 37.613519, THR_LON = -122.357169, COURSE = 297.9;
constexpr double RUNWAY_LENGTH_M = 3613.0;

// Take-off goals.
constexpr double ROLL_CENTRE_LINE_M = 5.0;
constexpr double AIRBORNE_BY_FRACTION = 0.8;

class Manoeuvres : public FlightFixture {
protected:
    void SetUp() override
    {
        FlightFixture::SetUp();
        use_demo_region(THR_LAT, THR_LON);
        ASSERT_TRUE(runway_by_name("KSFO", "28R", runway_));
    }
    // Along the runway from its threshold and right of its centre line (m).
    void offsets(double& along, double& right) const
    {
        runway_offsets(runway_, app->latitude * DEG, app->longitude * DEG, along, right);
    }
    // On the ground at a point of the runway's axis, `along` metres past the threshold.
    void start_on_runway(const char* aircraft, double along_m, const FlightStart& weather)
    {
        double lat = 0, lon = 0;
        sim::destination(THR_LAT, THR_LON, COURSE, along_m, &lat, &lon);
        FlightStart s = weather;
        s.aircraft = aircraft;
        s.on_ground = true;
        s.lat_deg = lat;
        s.lon_deg = lon;
        s.heading_deg = COURSE;
        s.kias = 0;
        s.alt_ft = 13;
        start(s);
    }
    LandingRunway runway_{};
};

struct Weather {
    const char* name;
    double wind_from_deg, wind_kt;  // true, where it blows from
    sc::BuiltinTurbulence turbulence;
    std::uint64_t seed;
};

// 15 kt at right angles to the runway (from the right of 28R), with light turbulence.
Weather crosswind(std::uint64_t seed)
{
    return Weather{"crosswind", COURSE + 90.0 - 360.0, 15.0, sc::BuiltinTurbulence::light, seed};
}
const Weather still{"still", 0, 0, sc::BuiltinTurbulence::none, 1};

void PrintTo(const Weather& w, std::ostream* os)
{
    *os << w.name << ": ";
    if (w.wind_kt > 0) *os << w.wind_kt << " kt from " << w.wind_from_deg << " deg true";
    else *os << "no wind";
    *os << ", " << turbulence_name(w.turbulence) << ", seed " << w.seed;
}

FlightStart weather_start(const Weather& w)
{
    FlightStart s;
    s.wind_from_deg = w.wind_from_deg;
    s.wind_kt = w.wind_kt;
    s.turbulence = w.turbulence;
    s.seed = w.seed;
    return s;
}

std::string weather_name(const Weather& w)
{
    return w.wind_kt > 0 ? std::string(w.name) + "_seed" + std::to_string(w.seed) : std::string(w.name);
}

// The touchdown box of a landing on the runway.
struct Box {
    double min_past_m = 150.0, max_past_m = 600.0;
    double centre_m = 10.0;
    double sink_mps = 1.8;
    double bounce_m = 1.0;
};

// Touchdowns seen cycle by cycle: a touchdown is the first ground contact after more than 15 m of
// height; a lift-off after it, before the go-around (touch-and-go) or before the roll has slowed
// to 15 m/s (landing), is a bounce, measured by the height it reaches above the height the
// aircraft reads standing on its wheels.
struct TouchdownWatch {
    struct Touchdown {
        double along, right, sink, bounce;
    };
    std::vector<Touchdown> touchdowns;
    bool was_on_ground = true, armed = false, rolling = false;
    double wheels_agl = 0.0;

    void step(const Autopilot& a, const LandingRunway& r)
    {
        if (!a.onground && a.altitudeagl > 15.0) armed = true;
        if (a.onground && !was_on_ground && armed) {
            Touchdown t{};
            runway_offsets(r, a.latitude * DEG, a.longitude * DEG, t.along, t.right);
            t.sink = -a.lclimbrate;
            touchdowns.push_back(t);
            armed = false;
            rolling = true;
            wheels_agl = a.altitudeagl;
        }
        if ((trackingmode == TRACK_TOUCHANDGO && modego) || (trackingmode != TRACK_TOUCHANDGO && a.groundspeed < 15.0))
            rolling = false;
        if (rolling && !a.onground)
            touchdowns.back().bounce = std::max(touchdowns.back().bounce, a.altitudeagl - wheels_agl);
        was_on_ground = a.onground;
    }
};

void print_touchdowns(const char* what, const TouchdownWatch& w)
{
    for (const auto& t : w.touchdowns)
        std::printf("  %s touchdown: %.0f m past the threshold, %.1f m right, sink %.2f m/s, bounce %.2f m\n",
                    what, t.along, t.right, t.sink, t.bounce);
}

// A stopped aircraft stays where it stopped: the idle thrust must not roll it away once the
// manoeuvre has ended (the parking brake holds it until the next take-off, taxi or speed).
// Unheld, the light single creeps 35 m within the minute and the jet rolls off at about 16 m/s.
// The position reads in steps of about 1.2 m here (32-bit longitude), so a standing aircraft may
// seem to move by one step; gusts rock it on its springs at up to 0.3 m/s.
constexpr double STAYS_STOPPED_S = 60.0;
constexpr double STAYS_STOPPED_M = 3.0;

struct StayWatch {
    bool armed = false;
    double since = 0, along0 = 0, right0 = 0, moved = 0, watched = 0, fastest = 0;

    void arm(double along, double right)
    {
        armed = true;
        since = simtime;
        along0 = along;
        right0 = right;
    }
    void step(double along, double right)
    {
        if (!armed || simtime - since > STAYS_STOPPED_S) return;
        watched = simtime - since;
        moved = std::max(moved, std::hypot(along - along0, right - right0));
        fastest = std::max(fastest, app->groundspeed);
    }
    void expect_held(const char* what) const
    {
        std::printf("  %s: moved %.2f m, at most %.2f m/s, in the %.0f s after the stop\n", what, moved, fastest,
                    watched);
        EXPECT_TRUE(armed);
        EXPECT_GE(watched, STAYS_STOPPED_S - 0.2);
        EXPECT_LT(moved, STAYS_STOPPED_M);
    }
};

void expect_in_box(const TouchdownWatch::Touchdown& t, const Box& box)
{
    EXPECT_GT(t.along, box.min_past_m);
    EXPECT_LT(t.along, box.max_past_m);
    EXPECT_LT(std::fabs(t.right), box.centre_m);
    EXPECT_LT(t.sink, box.sink_mps);
    EXPECT_LT(t.bounce, box.bounce_m);
}

// ---------------------------------------------------------------------------------------------
// Take-off

struct TakeoffCase {
    const char* aircraft;
    Weather weather;
    double centre_line_m;
};

// The jet in a 15 kt crosswind, seeds 1 to 5, measured 2.1 to 4.6 m off at worst, in the last
// seconds before the lift-off (the light single stays within 2 m). Past 65 m/s the wing carries
// more and more of the weight, the tyres lose their grip and the crosswind slides the jet sideways;
// the ground steering turns the nose into the slide by half its angle. The shorter that phase the
// less it slides: the climb law's pull on the roll grows with the take-off climb rate (its
// integral is held on the ground), and at 1500 ft/min the jet rotated only at about 170 kt and
// slid 3.4 to 8.0 m; at 2800 ft/min it lifts off some 350 m earlier.

void PrintTo(const TakeoffCase& c, std::ostream* os)
{
    *os << c.aircraft << ", ";
    PrintTo(c.weather, os);
    *os << "; on the centre line within " << c.centre_line_m << " m";
}

class Takeoff : public Manoeuvres, public ::testing::WithParamInterface<TakeoffCase> {};

TEST_P(Takeoff, RollsOnTheCentreLineAndClimbsOut)
{
    const TakeoffCase& c = GetParam();
    start_on_runway(c.aircraft, 30.0, weather_start(c.weather));
    Autopilot& a = *app;
    ASSERT_TRUE(command("takeoff"));
    EXPECT_EQ(trackingmode, TRACK_TAKEOFF);
    double worst_right = 0, lift_off_along = -1;
    bool ended = false;
    fly(300.0, [&] {
        double along = 0, right = 0;
        offsets(along, right);
        if (lift_off_along < 0 && a.onground) worst_right = std::max(worst_right, std::fabs(right));
        if (lift_off_along < 0 && !a.onground && a.altitudeagl > 3.0) lift_off_along = along;
        if (trackingmode == 0) ended = true;
    });
    std::printf("%s take-off (%s): |centre line| on the roll %.1f m, airborne %.0f m past the threshold, "
                "ended %d, %.0f ft\n",
                c.aircraft, weather_name(c.weather).c_str(), worst_right, lift_off_along, ended, ft(a.altitude));
    EXPECT_LT(worst_right, c.centre_line_m);
    EXPECT_GT(lift_off_along, 0.0);
    EXPECT_LT(lift_off_along, AIRBORNE_BY_FRACTION * RUNWAY_LENGTH_M);
    EXPECT_TRUE(ended);
    EXPECT_FALSE(use_trueheadings);  // the operator's setting is back
    EXPECT_GT(ft(a.altitude), 1000.0);
}

const TakeoffCase takeoff_cases[] = {
    {"c172", still, ROLL_CENTRE_LINE_M},
    {"c172", crosswind(1), ROLL_CENTRE_LINE_M},
    {"c172", crosswind(2), ROLL_CENTRE_LINE_M},
    {"c172", crosswind(3), ROLL_CENTRE_LINE_M},
    {"c172", crosswind(4), ROLL_CENTRE_LINE_M},
    {"c172", crosswind(5), ROLL_CENTRE_LINE_M},
    {"b747", still, ROLL_CENTRE_LINE_M},
    {"b747", crosswind(1), ROLL_CENTRE_LINE_M},
    {"b747", crosswind(2), ROLL_CENTRE_LINE_M},
    {"b747", crosswind(3), ROLL_CENTRE_LINE_M},
    {"b747", crosswind(4), ROLL_CENTRE_LINE_M},
    {"b747", crosswind(5), ROLL_CENTRE_LINE_M},
};

std::string takeoff_name(const ::testing::TestParamInfo<TakeoffCase>& i)
{
    return std::string(i.param.aircraft) + "_" + weather_name(i.param.weather);
}

INSTANTIATE_TEST_SUITE_P(Runway28R, Takeoff, ::testing::ValuesIn(takeoff_cases), takeoff_name);

// ---------------------------------------------------------------------------------------------
// Helicopter lift-off

TEST_F(Manoeuvres, HelicopterLiftsOffAndHandsBackAtTenMetres)
{
    start_on_runway("b206", 500.0, weather_start(still));
    Autopilot& a = *app;
    ASSERT_TRUE(command("takeoff"));
    double ended_at_agl = -1, max_agl = 0;
    fly(120.0, [&] {
        if (ended_at_agl < 0 && trackingmode == 0) ended_at_agl = a.altitudeagl;
        max_agl = std::max(max_agl, a.altitudeagl);
    });
    std::printf("b206 take-off: manoeuvre ended at %.1f m above ground, %.0f m after 120 s, climbing %.1f m/s\n",
                ended_at_agl, a.altitudeagl, a.climbrate);
    EXPECT_GT(ended_at_agl, 10.0);
    EXPECT_LT(ended_at_agl, 30.0);
    EXPECT_GT(a.altitudeagl, 100.0);  // climbing on towards the take-off altitude
    EXPECT_TRUE(a.apvon);
}

// ---------------------------------------------------------------------------------------------
// Landings

// A fix of the running manoeuvre (lat, lon in degrees); false when it is not laid.
bool fix_position(int number, double& lat, double& lon)
{
    char ident[16];
    std::snprintf(ident, sizeof ident, "_%d", number);
    for (int i = 0; fix && i < fixindexmax; ++i)
        if (fix[i].temporary && std::strcmp(fix[i].ident, ident) == 0) {
            lat = fix[i].lat;
            lon = fix[i].lon;
            return true;
        }
    return false;
}

// South-east of the airfield, level at 3000 ft on the runway heading, all channels holding.
FlightStart southeast(const char* aircraft, const Weather& w, double kias)
{
    FlightStart s = weather_start(w);
    s.aircraft = aircraft;
    s.lat_deg = 37.50;
    s.lon_deg = -122.08;
    s.alt_ft = 3000;
    s.kias = kias;
    s.heading_deg = COURSE;
    return s;
}

struct LandingCase {
    const char* aircraft;
    double kias;
    Weather weather;
    Box box;
};

void PrintTo(const LandingCase& c, std::ostream* os)
{
    *os << c.aircraft << " at " << c.kias << " kt, ";
    PrintTo(c.weather, os);
    *os << "; touchdown " << c.box.min_past_m << "-" << c.box.max_past_m << " m past the threshold, within "
        << c.box.centre_m << " m of the centre line, sink below " << c.box.sink_mps << " m/s, bounce below "
        << c.box.bounce_m << " m";
}

std::string landing_name(const ::testing::TestParamInfo<LandingCase>& i)
{
    return std::string(i.param.aircraft) + "_" + weather_name(i.param.weather);
}

class IlsLanding : public Manoeuvres, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(IlsLanding, FromTheApproachEntryToAStopOnTheRunway)
{
    const LandingCase& c = GetParam();
    start(southeast(c.aircraft, c.weather, c.kias));
    Autopilot& a = *app;
    engage_all();
    ASSERT_TRUE(command("fly ilslanding KSFO 28R"));
    ASSERT_EQ(trackingmode, TRACK_ILS);
    TouchdownWatch w;
    double cdi_low = 0, gsi_far = 0;
    int established_step = 0;
    bool completed = false;
    double end_along = 0, end_right = 0;  // where the landing ended
    StayWatch held;
    fly(2400.0, [&] {
        w.step(a, runway_);
        const double height_ft = ft(a.altitude - a.targetaltitude);
        if (trackingmode == TRACK_ILS) established_step = std::max(established_step, trackingstep);
        if (w.touchdowns.empty() && !a.onground && height_ft < 1000 && height_ft > 200)
            cdi_low = std::max(cdi_low, std::fabs(a.cdi));
        if (trackingmode == TRACK_ILS && trackingstep >= 5 && a.targetdistance > 6000.0)
            gsi_far = std::max(gsi_far, std::fabs(a.gsi));
        if (!completed && established_step >= 5 && trackingmode == 0 && a.onground && a.groundspeed < 1.0) {
            completed = true;
            offsets(end_along, end_right);
            held.arm(end_along, end_right);
        }
        double along = 0, right = 0;
        offsets(along, right);
        held.step(along, right);
    });
    std::printf("%s fly ilslanding (%s): step %d, |cdi| 1000-200 ft %.2f, |gsi| to 6000 m %.2f, stopped %.0f m past, "
                "%.1f m right, gs %.1f m/s\n",
                c.aircraft, weather_name(c.weather).c_str(), established_step, cdi_low, gsi_far, end_along, end_right,
                a.groundspeed);
    print_touchdowns("ILS", w);
    EXPECT_GE(established_step, 5);
    EXPECT_LE(cdi_low, 0.625);
    EXPECT_LE(gsi_far, 0.35);
    ASSERT_EQ(w.touchdowns.size(), 1u);
    expect_in_box(w.touchdowns[0], c.box);
    EXPECT_TRUE(completed);
    EXPECT_LT(end_along, RUNWAY_LENGTH_M);
    EXPECT_LT(std::fabs(end_right), 30.0);
    held.expect_held("after \"ILS autolanding complete.\"");
}

const LandingCase ils_cases[] = {
    {"c172", 90, still, Box{}},         {"c172", 90, crosswind(1), Box{}},  {"c172", 90, crosswind(2), Box{}},
    {"c172", 90, crosswind(3), Box{}},  {"c172", 90, crosswind(4), Box{}},  {"c172", 90, crosswind(5), Box{}},
    {"b747", 200, still, Box{}},        {"b747", 200, crosswind(1), Box{}}, {"b747", 200, crosswind(2), Box{}},
    {"b747", 200, crosswind(3), Box{}}, {"b747", 200, crosswind(4), Box{}}, {"b747", 200, crosswind(5), Box{}},
};

INSTANTIATE_TEST_SUITE_P(Runway28R, IlsLanding, ::testing::ValuesIn(ils_cases), landing_name);

// The approach geometry set up from the command line, nothing engaged before. Short: the jet turns
// in onto the localiser 6 nm out at close to 50 degrees and overshoots it, and the landing has to
// fly its own speeds. (Held on its stale heading with the needle at full scale, and on idle thrust,
// it landed 1.3 km beside the runway at 240 kt.) Normal: it turns about 120 degrees at full bank,
// clean, at its approach speed + 20 kt towards the approach entry point; at 175 kt (an approach
// speed of 155) that turn stalled it into a spiral to the ground.
class JetIlsNothingEngaged : public Manoeuvres, public ::testing::WithParamInterface<const char*> {};

TEST_P(JetIlsNothingEngaged, LandsInTheBox)
{
    const char* geometry = GetParam();
    // The approach geometry is process-wide: put back what the other landings fly.
    struct Geometry {
        double ils = ils_entry_distance, alt = approach_entry_altitude, dist = approach_entry_distance,
               offset = approach_entry_offset_deg;
        ~Geometry()
        {
            ils_entry_distance = ils, approach_entry_altitude = alt, approach_entry_distance = dist;
            approach_entry_offset_deg = offset;
        }
    } kept;
    start(southeast("b747", still, 180));
    Autopilot& a = *app;
    ASSERT_TRUE(SubmitCommand("set ils %s", geometry));
    ASSERT_TRUE(command("fly ilslanding KSFO 28R"));
    TouchdownWatch w;
    bool completed = false;
    int established_step = 0;
    double end_along = 0, end_right = 0;
    fly_until(1800.0, 10.0, [&] { return completed; }, [&] {
        w.step(a, runway_);
        if (trackingmode == TRACK_ILS) established_step = std::max(established_step, trackingstep);
        if (!completed && established_step >= 5 && trackingmode == 0 && a.onground && a.groundspeed < 1.0) {
            completed = true;
            offsets(end_along, end_right);
        }
    });
    std::printf("b747 set ils %s, fly ilslanding, nothing engaged: step %d, completed %d, stopped %.0f m past, "
                "%.1f m right\n",
                geometry, established_step, completed, end_along, end_right);
    print_touchdowns(geometry, w);
    EXPECT_GE(established_step, 5);
    ASSERT_EQ(w.touchdowns.size(), 1u);
    expect_in_box(w.touchdowns[0], Box{});
    EXPECT_TRUE(completed);
    EXPECT_LT(end_along, RUNWAY_LENGTH_M);
    EXPECT_LT(std::fabs(end_right), 30.0);
}

INSTANTIATE_TEST_SUITE_P(Runway28R, JetIlsNothingEngaged, ::testing::Values("short", "normal"),
                         [](const ::testing::TestParamInfo<const char*>& i) { return std::string(i.param); });

class Autolanding : public Manoeuvres, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(Autolanding, OnTheFixesToAStopOnTheRunway)
{
    const LandingCase& c = GetParam();
    start(southeast(c.aircraft, c.weather, c.kias));
    Autopilot& a = *app;
    engage_all();
    ASSERT_TRUE(command("fly al KSFO 28R"));
    ASSERT_EQ(trackingmode, TRACK_AUTOLANDING);
    TouchdownWatch w;
    bool completed = false;
    double end_along = 0, end_right = 0;  // where the landing ended
    StayWatch held;
    fly(2400.0, [&] {
        w.step(a, runway_);
        if (!completed && !w.touchdowns.empty() && trackingmode == 0 && a.onground && a.groundspeed < 1.0) {
            completed = true;
            offsets(end_along, end_right);
            held.arm(end_along, end_right);
        }
        double along = 0, right = 0;
        offsets(along, right);
        held.step(along, right);
    });
    std::printf("%s fly al (%s): stopped %.0f m past, %.1f m right, gs %.1f m/s, trackingmode %d\n", c.aircraft,
                weather_name(c.weather).c_str(), end_along, end_right, a.groundspeed, trackingmode);
    print_touchdowns("autolanding", w);
    ASSERT_EQ(w.touchdowns.size(), 1u);
    expect_in_box(w.touchdowns[0], c.box);
    EXPECT_TRUE(completed);
    EXPECT_LT(end_along, RUNWAY_LENGTH_M);
    EXPECT_LT(std::fabs(end_right), 30.0);
    EXPECT_FALSE(use_trueheadings);
    held.expect_held("after the autolanding");
}

const LandingCase autolanding_cases[] = {
    {"c172", 90, still, Box{}},
    {"c172", 90, crosswind(1), Box{}},
    {"c172", 90, crosswind(2), Box{}},
    {"c172", 90, crosswind(3), Box{}},
    {"c172", 90, crosswind(4), Box{}},
    {"c172", 90, crosswind(5), Box{}},
    {"b747", 200, still, Box{}},
    {"b747", 200, crosswind(1), Box{}},
    {"b747", 200, crosswind(2), Box{}},
    {"b747", 200, crosswind(3), Box{}},
    {"b747", 200, crosswind(4), Box{}},
    {"b747", 200, crosswind(5), Box{}},
};

INSTANTIATE_TEST_SUITE_P(Runway28R, Autolanding, ::testing::ValuesIn(autolanding_cases), landing_name);

// Finals: the manoeuvre flies the fixes onto the extended centre line and hands the aircraft over
// on the advance to fix 4 (fix 3, 7 base legs before the threshold), everything off, the runway
// selected. The pilot then lands it on the runway's ILS as one would after the hand-over ("run
// apv", "set ils", "nav", a speed): the hand-over must leave an aircraft that can be landed so.
constexpr double HANDOVER_CENTRE_LINE_M = 300.0;  // off the extended centre line at the hand-over
constexpr double HANDOVER_HEADING_DEG = 20.0;     // off the runway course

class Finals : public Manoeuvres, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(Finals, HandsOverOnTheCentreLineAndLandsOnTheIls)
{
    const LandingCase& c = GetParam();
    start(southeast(c.aircraft, c.weather, c.kias));
    Autopilot& a = *app;
    engage_all();
    // The speed engaged as the operator does, with its panel button: the hand-over clicks off the
    // buttons that are engaged.
    ASSERT_TRUE(SubmitCommand("run speed %.0f", c.kias));
    ASSERT_TRUE(command("fly finals KSFO 28R"));
    ASSERT_EQ(trackingmode, TRACK_FINALS);
    bool handed_over = false;
    double over_along = 0, over_right = 0, over_heading = 0, over_height_ft = 0, over_kias = 0;
    fly_until(1800.0, 0.1, [&] { return handed_over; }, [&] {
        if (trackingmode != TRACK_FINALS) {
            handed_over = true;
            offsets(over_along, over_right);
            over_heading = headingdiff(addheadings(a.heading, use_trueheadings ? 0.0 : a.magvar), COURSE);
            over_height_ft = ft(a.altitude) - 13.0;
            over_kias = a.ias / KNOTS;
        }
    });
    std::printf("%s fly finals (%s): handed over %.0f m before the threshold, %.0f m right, %.1f deg off the course, "
                "%.0f ft above the field, %.0f kt\n",
                c.aircraft, weather_name(c.weather).c_str(), -over_along, over_right, over_heading, over_height_ft,
                over_kias);
    ASSERT_TRUE(handed_over);
    EXPECT_TRUE(console_text().find("The aircraft is now in your command, Sir.") != std::string::npos);
    EXPECT_EQ(a.apaon, 0);  // everything off
    EXPECT_EQ(a.apvon, 0);
    EXPECT_EQ(a.apson, 0);
    EXPECT_STREQ(a.targets[a.selectedtarget].ident, "KSFO 28R");  // the runway selected
    EXPECT_LT(over_along, 0.0);
    EXPECT_LT(std::fabs(over_right), HANDOVER_CENTRE_LINE_M);
    EXPECT_LT(std::fabs(over_heading), HANDOVER_HEADING_DEG);

    // The pilot lands it.
    for (const char* line : {"run apv", "set ils", "nav"}) ASSERT_TRUE(command(line)) << line;
    ASSERT_TRUE(SubmitCommand("run speed %.0f", c.kias));
    TouchdownWatch w;
    bool stopped = false;
    double end_along = 0, end_right = 0;
    fly(1500.0, [&] {
        w.step(a, runway_);
        if (!stopped && !w.touchdowns.empty() && a.onground && a.groundspeed < 1.0) {
            stopped = true;
            offsets(end_along, end_right);
        }
    });
    std::printf("%s after finals (%s): stopped %d, %.0f m past, %.1f m right\n", c.aircraft,
                weather_name(c.weather).c_str(), stopped, end_along, end_right);
    print_touchdowns("after finals", w);
    ASSERT_EQ(w.touchdowns.size(), 1u);
    expect_in_box(w.touchdowns[0], c.box);
    EXPECT_TRUE(stopped);
    EXPECT_LT(end_along, RUNWAY_LENGTH_M);
    EXPECT_LT(std::fabs(end_right), 30.0);
}

const LandingCase finals_cases[] = {
    {"c172", 90, still, Box{}},
    {"c172", 90, crosswind(3), Box{}},
    {"b747", 200, still, Box{}},
};

INSTANTIATE_TEST_SUITE_P(Runway28R, Finals, ::testing::ValuesIn(finals_cases), landing_name);

// ---------------------------------------------------------------------------------------------
// Touch-and-go circuits: three laps unattended, each touchdown in the box.

// The go of a touch-and-go is a take-off from the speed the roll has left (above the rotation
// speed): the wheels leave within seconds (measured: the light single 1.6 to 3.6 s, the jet 4.3 to
// 4.9 s as its engines spool up from idle). With the flare's nose-down climb integral carried into
// the go, the light single took 6.7 to 7.5 s here, and on the shipped circuit plan up to 12 s, its
// wheels touching again after the flight record's 20 s window: a second "Landing:" line.
constexpr double GO_LIFTOFF_S = 6.0;

class TouchAndGo : public Manoeuvres, public ::testing::WithParamInterface<LandingCase> {};

TEST_P(TouchAndGo, ThreeLapsEachTouchdownInTheBox)
{
    const LandingCase& c = GetParam();
    start(southeast(c.aircraft, c.weather, c.kias));
    Autopilot& a = *app;
    engage_all();
    ASSERT_TRUE(command("fly tg KSFO 28R"));
    ASSERT_EQ(trackingmode, TRACK_TOUCHANDGO);
    TouchdownWatch w;
    int gone_around = 0;
    bool was_go = true;
    // From the start of each go (on the roll) to the wheels' last contact before the climb-out.
    double go_at = -1.0, last_wheels_at = -1.0, worst_liftoff_s = 0.0;
    // Touchdowns the control cycle records (each one a "Landing:" line).
    double recorded_at = a.lastgroundchange;
    int landing_lines = 0;
    fly_until(7200.0, 10.0, [&] { return gone_around >= 3 || trackingmode != TRACK_TOUCHANDGO; }, [&] {
        w.step(a, runway_);
        if (modego && !was_go && a.altitudeagl > 50.0) ++gone_around;
        if (a.altitudeagl > 50.0) was_go = modego;
        if (modego && !was_go && a.onground) {
            if (go_at < 0.0) go_at = simtime;
            last_wheels_at = simtime;
        }
        if (a.lastgroundchange != recorded_at) {
            recorded_at = a.lastgroundchange;
            ++landing_lines;
        }
        if (go_at >= 0.0 && a.altitudeagl > 15.0) {
            worst_liftoff_s = std::max(worst_liftoff_s, last_wheels_at - go_at);
            go_at = -1.0;
        }
    });
    std::printf("%s fly tg (%s): %d touchdowns, %d go-arounds, %d Landing lines, wheels off %.1f s after the go "
                "at worst, trackingmode %d\n",
                c.aircraft, weather_name(c.weather).c_str(), static_cast<int>(w.touchdowns.size()), gone_around,
                landing_lines, worst_liftoff_s, trackingmode);
    print_touchdowns("touch-and-go", w);
    EXPECT_EQ(trackingmode, TRACK_TOUCHANDGO);  // without a plan the circuit goes on
    ASSERT_EQ(w.touchdowns.size(), 3u);
    EXPECT_EQ(gone_around, 3);
    for (const auto& t : w.touchdowns) expect_in_box(t, c.box);
    // A wheel contact on the go more than 20 s after the touchdown is a new touchdown to the
    // flight record (a second "Landing:" line).
    EXPECT_EQ(landing_lines, 3);
    EXPECT_LT(worst_liftoff_s, GO_LIFTOFF_S);
}

const LandingCase touchandgo_cases[] = {
    {"c172", 90, still, Box{}},         {"c172", 90, crosswind(1), Box{}},  {"c172", 90, crosswind(2), Box{}},
    {"c172", 90, crosswind(3), Box{}},  {"c172", 90, crosswind(4), Box{}},  {"c172", 90, crosswind(5), Box{}},
    {"b747", 200, still, Box{}},        {"b747", 200, crosswind(1), Box{}}, {"b747", 200, crosswind(2), Box{}},
    {"b747", 200, crosswind(3), Box{}}, {"b747", 200, crosswind(4), Box{}}, {"b747", 200, crosswind(5), Box{}},
};

INSTANTIATE_TEST_SUITE_P(Runway28R, TouchAndGo, ::testing::ValuesIn(touchandgo_cases), landing_name);

// ---------------------------------------------------------------------------------------------
// Holding: five laps inside the fixes' rectangle grown by 1 km, altitude held within 100 ft.

struct HoldingCase {
    const char* aircraft;
    double alt_ft, kias;
    Weather weather;
};

void PrintTo(const HoldingCase& c, std::ostream* os)
{
    *os << c.aircraft << " at " << c.alt_ft << " ft, " << c.kias << " kt, ";
    PrintTo(c.weather, os);
}

class Holding : public Manoeuvres, public ::testing::WithParamInterface<HoldingCase> {};

TEST_P(Holding, FiveLapsInsideTheProtectedArea)
{
    const HoldingCase& c = GetParam();
    FlightStart s = weather_start(c.weather);
    s.aircraft = c.aircraft;
    s.alt_ft = c.alt_ft;
    s.kias = c.kias;
    s.heading_deg = 90;
    start(s);
    Autopilot& a = *app;
    engage_all();
    const double alt0 = a.altitude;
    ASSERT_TRUE(command("fly holding"));
    ASSERT_EQ(trackingmode, TRACK_HOLDING);
    // The rectangle of the four fixes in a local flat frame (m east, m north of fix 1), grown.
    double lat1 = 0, lon1 = 0;
    ASSERT_TRUE(fix_position(1, lat1, lon1));
    const double m_per_deg = 111195.0, m_per_deg_lon = 111195.0 * std::cos(lat1 * RAD);
    double min_e = 0, max_e = 0, min_n = 0, max_n = 0;
    for (int n = 1; n <= 4; ++n) {
        double la = 0, lo = 0;
        ASSERT_TRUE(fix_position(n, la, lo));
        const double e = (lo - lon1) * m_per_deg_lon, north = (la - lat1) * m_per_deg;
        min_e = std::min(min_e, e), max_e = std::max(max_e, e);
        min_n = std::min(min_n, north), max_n = std::max(max_n, north);
    }
    constexpr double PROTECTED_MARGIN_M = 1000.0;
    // Signed: negative is inside the protected area by that much.
    double worst_outside = -1e9, worst_alt_ft = 0;
    int laps = 0, previous_fix = trackingtarget;
    bool entered = false;  // the entry from the start position is not part of the pattern
    fly_until(3600.0, 10.0, [&] { return laps >= 5; }, [&] {
        if (previous_fix == 4 && trackingtarget == 1) ++laps;
        previous_fix = trackingtarget;
        if (trackingtarget >= 2) entered = true;
        worst_alt_ft = std::max(worst_alt_ft, std::fabs(ft(a.altitude - alt0)));
        if (!entered) return;
        const double e = (a.longitude * DEG - lon1) * m_per_deg_lon, north = (a.latitude * DEG - lat1) * m_per_deg;
        const double out_e = std::max(min_e - PROTECTED_MARGIN_M - e, e - max_e - PROTECTED_MARGIN_M);
        const double out_n = std::max(min_n - PROTECTED_MARGIN_M - north, north - max_n - PROTECTED_MARGIN_M);
        worst_outside = std::max(worst_outside, std::max(out_e, out_n));
    });
    std::printf("%s holding (%s): %d laps, farthest outside the protected area %.0f m (negative: inside), altitude within %.0f ft\n",
                c.aircraft, weather_name(c.weather).c_str(), laps, worst_outside, worst_alt_ft);
    EXPECT_EQ(laps, 5);
    EXPECT_LE(worst_outside, 0.0);
    EXPECT_LT(worst_alt_ft, 100.0);
}

const HoldingCase holding_cases[] = {
    {"c172", 5000, 100, still},
    {"c172", 5000, 100, crosswind(4)},
    // 260 kt true: the fixes are let go of early enough for its turns to stay inside.
    {"b747", 15000, 210, still},
    {"b747", 15000, 210, crosswind(2)},
};

std::string holding_name(const ::testing::TestParamInfo<HoldingCase>& i)
{
    return std::string(i.param.aircraft) + "_" + weather_name(i.param.weather);
}

INSTANTIATE_TEST_SUITE_P(Pattern, Holding, ::testing::ValuesIn(holding_cases), holding_name);

// ---------------------------------------------------------------------------------------------
// Taxi: from the apron side onto the runway, stopped at fix 1 and lined up.

TEST_F(Manoeuvres, TaxiStopsAtTheHoldingPointLinedUp)
{
    double lat = 0, lon = 0;
    sim::destination(THR_LAT, THR_LON, COURSE + 90.0, 450.0, &lat, &lon);
    FlightStart s;
    s.aircraft = "c172";
    s.on_ground = true;
    s.lat_deg = lat;
    s.lon_deg = lon;
    s.heading_deg = COURSE - 90.0;  // facing the runway
    s.kias = 0;
    s.alt_ft = 13;
    start(s);
    Autopilot& a = *app;
    ASSERT_TRUE(command("taxi hp KSFO 28R"));
    ASSERT_EQ(trackingmode, TRACK_TAXI);
    double lat1 = 0, lon1 = 0;
    ASSERT_TRUE(fix_position(1, lat1, lon1));
    int max_step = 0;
    double from_fix1 = -1, heading_true = 0, gs = 0;
    StayWatch held;
    fly(600.0, [&] {
        max_step = std::max(max_step, trackingstep);
        double along = 0, right = 0;
        offsets(along, right);
        if (from_fix1 < 0 && max_step == 6 && trackingmode == 0) {
            from_fix1 = landing_distance_m(a.latitude * DEG, a.longitude * DEG, lat1, lon1);
            heading_true = addheadings(a.heading, use_trueheadings ? 0.0 : a.magvar);
            gs = a.groundspeed;
            held.arm(along, right);
        }
        held.step(along, right);
    });
    std::printf("c172 taxi: step %d reached, stopped %.1f m from fix 1, heading %.1f true (runway %.1f), gs %.2f\n",
                max_step, from_fix1, heading_true, COURSE, gs);
    EXPECT_EQ(max_step, 6);
    EXPECT_EQ(trackingmode, 0);
    EXPECT_GE(from_fix1, 0.0);
    EXPECT_LT(from_fix1, 10.0);
    EXPECT_LT(std::fabs(headingdiff(COURSE, heading_true)), 3.0);
    EXPECT_LT(gs, 0.5);
    held.expect_held("after the taxi");
    // The take-off from the holding point releases the parking brake.
    ASSERT_TRUE(command("takeoff"));
    double max_agl = 0;
    fly(120.0, [&] { max_agl = std::max(max_agl, a.altitudeagl); });
    std::printf("  take-off from the holding point: %.0f m above the ground after 120 s\n", max_agl);
    EXPECT_GT(max_agl, 100.0);
}

// ---------------------------------------------------------------------------------------------
// The shipped circuit plan, end to end: departure, three touch-and-go laps, landing.

TEST_F(Manoeuvres, CircuitPlanFliesThreeLapsAndLandsWithinTheBox)
{
    start_on_runway("b747", 30.0, weather_start(still));
    Autopilot& a = *app;
    ASSERT_TRUE(load_flightplan(SKYVANE_TEST_SOURCE_DIR "/data/Flightplans/ksfo-circuits.txt", "ksfo-circuits"));
    ASSERT_TRUE(command("run fp"));
    TouchdownWatch w;
    bool ended = false;
    double end_along = 0, end_right = 0;
    fly_until(7200.0, 10.0, [&] { return ended; }, [&] {
        w.step(a, runway_);
        if (!ended && !a.fpactive) {
            ended = true;
            offsets(end_along, end_right);
        }
    });
    std::printf("b747 ksfo-circuits plan: ended %d, %d touchdowns, stopped %.0f m past, %.1f m right\n", ended,
                static_cast<int>(w.touchdowns.size()), end_along, end_right);
    print_touchdowns("plan", w);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(console_text().find("End of flight plan, sir.") != std::string::npos);
    ASSERT_EQ(w.touchdowns.size(), 4u);  // three touch-and-go, one full stop
    for (const auto& t : w.touchdowns) expect_in_box(t, Box{});
    EXPECT_LT(end_along, RUNWAY_LENGTH_M);
    EXPECT_LT(std::fabs(end_right), 30.0);
    EXPECT_LT(a.groundspeed, 1.0);
}

}  // namespace
