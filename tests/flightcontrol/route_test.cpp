// A route of four queued targets flown by the whole program on the built-in simulator: the VOR
// SFO, the intersection DUMBA, the VORs SJC and OSI. Each is captured in turn, NAV 1 is tuned once
// to each VOR, and after each turn the track runs straight to the next fix; in wind it curves
// downwind, because the waypoint check corrects only a quarter of the drift angle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "../support/flight_fixture.h"
#include "commands/interpreter.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "sim/simulator.h"

namespace {

namespace sim = skyvane::sim;

struct RouteCase {
    const char* name;
    const char* aircraft;
    double alt_ft, kias;
    double wind_kt;
    sc::BuiltinTurbulence turbulence;
    // Farthest the track may stray from the straight line between where a turn ended and the
    // fix it heads for (issue figures). In still air that is the straightness of homing; in wind
    // the pursuit curve of a quarter-corrected drift angle, less for the faster jet.
    double cross_track_m;
};

void PrintTo(const RouteCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.aircraft << " at " << c.alt_ft << " ft, " << c.kias << " kt, wind " << c.wind_kt
        << " kt, " << turbulence_name(c.turbulence) << "; cross-track within " << c.cross_track_m << " m)";
}

const RouteCase route_cases[] = {
    {"c172 still air", "c172", 4000, 100, 0, sc::BuiltinTurbulence::none, 150},
    {"c172 wind and light turbulence", "c172", 4000, 100, 15, sc::BuiltinTurbulence::light, 1500},
    {"b747 still air", "b747", 6000, 220, 0, sc::BuiltinTurbulence::none, 250},
    {"b747 wind and light turbulence", "b747", 6000, 220, 15, sc::BuiltinTurbulence::light, 700},
};

// Wind from 200 degrees true crosses every leg at 60 to 85 degrees.
constexpr double WIND_FROM_DEG = 200.0;
// A turn counts as ended once the heading is this close to the bearing the channel flies.
constexpr double TURN_DONE_DEG = 3.0;
// NAV 1 reads this between tunings: a tuning shows as any other frequency.
constexpr double NAV1_IDLE_MHZ = 108.00;

class Route : public FlightFixture, public ::testing::WithParamInterface<RouteCase> {
protected:
    void SetUp() override
    {
        FlightFixture::SetUp();
        use_demo_region();
    }
    // Queues a target behind the selected one as a click on the map does: into the first empty
    // slot, with its saved identifier.
    static void queue(const char* ident)
    {
        Autopilot& a = *app;
        const int t = find_target_nearest(ident);
        ASSERT_GT(t, 0) << ident;
        i32* const slot[] = {&a.nexttarget, &a.nexttarget2, &a.nexttarget3};
        char* const saved[] = {oldtargetstr3, oldtargetstr4, oldtargetstr5};
        for (int k = 0; k < 3; ++k)
            if (*slot[k] == 0) {
                *slot[k] = t;
                std::snprintf(saved[k], 256, "%s", a.targets[t].ident);
                return;
            }
        FAIL() << "queue full";
    }
};

struct Leg {
    std::string fix;
    bool turning = true;
    double start_lat = 0, start_lon = 0;  // where the turn onto the leg ended
    double worst_cross_m = 0;
};

TEST_P(Route, FourFixesCapturedInOrderAlongStraightLegs)
{
    const RouteCase& c = GetParam();
    FlightStart s;
    s.aircraft = c.aircraft;
    // 8 km north-west of SFO, heading for it.
    s.lat_deg = 37.670;
    s.lon_deg = -122.445;
    s.heading_deg = 135.0;
    s.alt_ft = c.alt_ft;
    s.kias = c.kias;
    s.wind_kt = c.wind_kt;
    s.wind_from_deg = WIND_FROM_DEG;
    s.turbulence = c.turbulence;
    start(s);
    engage_all();
    command("sel SFO");
    queue("DUMBA");
    queue("SJC");
    queue("OSI");
    command("nav");
    Autopilot& a = *app;
    ASSERT_STREQ(a.targets[a.selectedtarget].ident, "SFO");

    sim::Simulator* simulator = sc::builtin_simulator();
    ASSERT_NE(simulator, nullptr);
    std::map<long, int> tunings;  // by frequency in kHz
    const auto note_tuning = [&] {
        const double f = simulator->state().nav1_frequency_mhz;
        if (std::fabs(f - NAV1_IDLE_MHZ) > 0.001) ++tunings[std::lround(f * 1000.0)];
        simulator->set_nav1_frequency(NAV1_IDLE_MHZ);
    };
    // The selection of SFO tunes NAV 1, and the first waypoint check tunes it again for the new
    // selection (the same frequency); the route's own tunings are counted from then on.
    fly(0.1);
    note_tuning();
    tunings.clear();

    std::vector<Leg> legs;
    legs.push_back({"SFO"});
    legs.back().turning = false;  // the start heads for SFO already
    legs.back().start_lat = a.latitude * DEG;
    legs.back().start_lon = a.longitude * DEG;
    double end_distance = 1e9;
    bool arrived = false;  // within 1 km of the last fix
    fly_until(3600.0, 0.1, [&] { return arrived; }, [&] {
        note_tuning();
        const char* ident = a.targets[a.selectedtarget].ident;
        if (legs.back().fix != ident) {
            legs.push_back({ident});
            return;
        }
        Leg& leg = legs.back();
        const TARGET_INDEX& fix = a.targets[a.selectedtarget];
        if (leg.turning) {
            if (std::fabs(headingdiff(a.targetbearing, a.heading)) < TURN_DONE_DEG) {
                leg.turning = false;
                leg.start_lat = a.latitude * DEG;
                leg.start_lon = a.longitude * DEG;
            }
        } else if (a.targetdistance > 1000.0) {
            // Cross-track distance from the line (turn end -> fix), until the capture circle.
            const double lat = a.latitude * DEG, lon = a.longitude * DEG;
            const double d = sim::distance_m(leg.start_lat, leg.start_lon, lat, lon);
            const double off = sim::bearing_true_deg(leg.start_lat, leg.start_lon, lat, lon) -
                               sim::bearing_true_deg(leg.start_lat, leg.start_lon, fix.lat * DEG, fix.lon * DEG);
            leg.worst_cross_m = std::max(leg.worst_cross_m, std::fabs(d * std::sin(off * RAD)));
        }
        if (std::strcmp(ident, "OSI") == 0) {
            end_distance = a.targetdistance;
            if (end_distance < 1000.0) arrived = true;
        }
    });

    std::string order;
    double worst = 0;
    for (const Leg& leg : legs) {
        order += (order.empty() ? "" : " ") + leg.fix;
        std::printf("%s leg to %s: cross-track at most %.0f m%s\n", c.name, leg.fix.c_str(), leg.worst_cross_m,
                    leg.turning ? " (turn never ended)" : "");
        worst = std::max(worst, leg.worst_cross_m);
        EXPECT_FALSE(leg.turning) << leg.fix;
    }
    std::string tuned;
    for (const auto& [khz, n] : tunings) tuned += " " + std::to_string(khz / 1000.0).substr(0, 6) + " x" + std::to_string(n);
    std::printf("%s route: %s, NAV 1 tuned to%s, worst cross-track %.0f m\n", c.name, order.c_str(), tuned.c_str(), worst);
    EXPECT_EQ(order, "SFO DUMBA SJC OSI");
    EXPECT_LT(end_distance, 1000.0);
    // SJC and OSI tuned once each as they come up; DUMBA, an intersection, tunes nothing.
    EXPECT_EQ(tunings, (std::map<long, int>{{113900, 1}, {114100, 1}}));
    EXPECT_LE(worst, c.cross_track_m);
}

INSTANTIATE_TEST_SUITE_P(Aircraft, Route, ::testing::ValuesIn(route_cases),
                         [](const ::testing::TestParamInfo<RouteCase>& info) {
                             std::string n = info.param.name;
                             for (char& ch : n)
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             return n;
                         });

}  // namespace
