// The control laws flying the built-in aircraft: altitude capture, vertical speed, speed and
// heading holds, and the descent to the ground, in still air and in wind with light turbulence.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "../support/flight_fixture.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "sim/simulator.h"
#include "simlink/outputs.h"
#include "simlink/sim_start.h"

namespace {

// The flying qualities the autopilot must show (issue figures).
constexpr double CAPTURE_OVERSHOOT_FT = 100.0;
constexpr double ALTITUDE_HOLD_FT = 50.0;
constexpr double LEVELLED_FT = 20.0;  // the capture counts as levelled off this close
constexpr double VS_HOLD_FPM = 200.0;
constexpr double SPEED_OVERSHOOT_KT = 5.0;
constexpr double SPEED_HOLD_KT = 3.0;
constexpr double HEADING_OVERSHOOT_DEG = 5.0;
constexpr double HEADING_HOLD_DEG = 2.0;

struct Case {
    const char* name;
    const char* aircraft;
    double alt_ft, kias;
    double wind_kt;
    sc::BuiltinTurbulence turbulence;
    // The climb asked for: 1000 ft/min where the aircraft can sustain it. The light single's
    // best rate of climb at 5000 ft is about 550 ft/min at full power, so it is asked for 500.
    double climb_fpm;
    // Where an aircraft falls short of the targets above, the shortfall measured with the best
    // gains, so that it cannot grow unnoticed:
    // - bank beyond maxbank: the bank law (proportional, 5 %/cycle slew limit, a slow integral)
    //   lets the light single's overbanking tendency carry it about 4 degrees past the bank asked
    //   for, whatever its gain (1: 51, 2: 49, 3: 55 degrees; 6 and more diverge); gusts add 1-2.
    // - the light single in light turbulence needs near full throttle before the step, so its
    //   +20 kt take about 75 s, and it holds the new speed within about 5 kt (2 s average).
    double bank_excess_deg;
    double speed_reach_s;
    double speed_hold_kt;
};

const Case cases[] = {
    {"c172 still air", "c172", 5000, 85, 0, sc::BuiltinTurbulence::none, 500, 5.0, 60, SPEED_HOLD_KT},
    {"c172 wind and light turbulence", "c172", 5000, 85, 15, sc::BuiltinTurbulence::light, 500, 6.0, 90, 5.0},
    {"b747 still air", "b747", 15000, 250, 0, sc::BuiltinTurbulence::none, 1000, 1.0, 60, SPEED_HOLD_KT},
    {"b747 wind and light turbulence", "b747", 15000, 250, 15, sc::BuiltinTurbulence::light, 1000, 2.5, 60, SPEED_HOLD_KT},
};

void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name << " (" << c.aircraft << " at " << c.alt_ft << " ft, " << c.kias << " kt, wind " << c.wind_kt
        << " kt, " << turbulence_name(c.turbulence) << "; climb " << c.climb_fpm << " ft/min)";
}

class Flying : public FlightFixture, public ::testing::WithParamInterface<Case> {
protected:
    void start_case()
    {
        const Case& c = GetParam();
        FlightStart s;
        s.aircraft = c.aircraft;
        s.alt_ft = c.alt_ft;
        s.kias = c.kias;
        s.wind_kt = c.wind_kt;
        s.wind_from_deg = 200.0;
        s.turbulence = c.turbulence;
        start(s);
        engage_all();
        fly(60.0);  // settle on the holds (the speed law's integral takes over the trim throttle)
    }
};

TEST_P(Flying, AltitudeCaptureUpAndDown)
{
    start_case();
    for (double step_ft : {2000.0, -2000.0}) {
        const double target_ft = ft(app->altitude) + step_ft;
        app->targetaltitude = target_ft * FEET;
        app->targetclimb = (step_ft > 0 ? 1.0 : -1.0) * GetParam().climb_fpm / FEETMIN;
        // The capture closes in exponentially (2 m/s per 100 m, a 50 s time constant), so the
        // level-off is judged once the aircraft is within the hold band.
        double overshoot = 0.0, hold_error = 0.0, t = 0.0, captured_at = -1.0;
        fly_until(600.0, 0.1, [&] { return captured_at >= 0.0; }, [&] {
            t += 0.1;
            const double err = ft(app->altitude) - target_ft;
            overshoot = std::max(overshoot, step_ft > 0 ? err : -err);
            if (std::fabs(err) < LEVELLED_FT) captured_at = t;
        });
        fly(60.0, [&] {
            const double err = ft(app->altitude) - target_ft;
            overshoot = std::max(overshoot, step_ft > 0 ? err : -err);
            hold_error = std::max(hold_error, std::fabs(err));
        });
        std::printf("%s capture %+.0f ft: within %.0f ft after %.0f s, overshoot %.1f ft, hold error %.1f ft\n",
                    GetParam().name, step_ft, LEVELLED_FT, captured_at, overshoot, hold_error);
        EXPECT_GT(captured_at, 0.0);
        EXPECT_LE(overshoot, CAPTURE_OVERSHOOT_FT);
        EXPECT_LE(hold_error, ALTITUDE_HOLD_FT);
    }
}

TEST_P(Flying, VerticalSpeedHold)
{
    start_case();
    app->apvmode = 3;
    const double fpm = GetParam().climb_fpm;
    app->targetclimb = fpm / FEETMIN;
    fly(20.0);
    double worst = 0.0;
    fly(40.0, [&] { worst = std::max(worst, std::fabs(app->climbrate * FEETMIN - fpm)); });
    std::printf("%s vertical speed +%.0f ft/min: worst error %.0f ft/min after 20 s\n", GetParam().name,
                fpm, worst);
    EXPECT_LE(worst, VS_HOLD_FPM);
}

TEST_P(Flying, SpeedStep)
{
    start_case();
    const double target_kt = app->ias / KNOTS + 20.0;
    app->targetspeed = target_kt * KNOTS;
    app->speederrorsum = 0.0;
    double overshoot = 0.0, reached_at = -1.0, hold = 0.0, t = 0.0;
    fly(GetParam().speed_reach_s, [&] {
        t += 0.1;
        const double kt = app->ias / KNOTS;
        overshoot = std::max(overshoot, kt - target_kt);
        if (reached_at < 0 && kt >= target_kt - 1.0) reached_at = t;
    });
    // Turbulence moves the airspeed indicator faster than any throttle can follow, so the hold is
    // judged on the airspeed averaged over 2 s.
    double window[20] = {};
    int k = 0;
    fly(60.0, [&] {
        const double kt = app->ias / KNOTS;
        overshoot = std::max(overshoot, kt - target_kt);
        window[k++ % 20] = kt;
        if (k < 20) return;
        double mean = 0.0;
        for (double w : window) mean += w / 20.0;
        hold = std::max(hold, std::fabs(mean - target_kt));
    });
    std::printf("%s speed +20 kt: reached after %.1f s, overshoot %.1f kt, hold %.1f kt\n",
                GetParam().name, reached_at, overshoot, hold);
    EXPECT_GE(reached_at, 0.0);
    EXPECT_LE(overshoot, SPEED_OVERSHOOT_KT);
    EXPECT_LE(hold, GetParam().speed_hold_kt);
}

TEST_P(Flying, HeadingTurnsBothWays)
{
    start_case();
    for (double turn : {90.0, -90.0}) {
        const double target = addheadings(app->heading, turn);
        app->targetheading = target;
        double overshoot = 0.0, hold = 0.0;
        AttitudeWatch w;
        fly(90.0, [&] {
            const double err = headingdiff(app->heading, target);  // + right of the target
            overshoot = std::max(overshoot, turn > 0 ? err : -err);
            w.take(*app);
        });
        fly(30.0, [&] {
            hold = std::max(hold, std::fabs(headingdiff(app->heading, target)));
            w.take(*app);
        });
        std::printf("%s turn %+.0f deg: overshoot %.1f deg, hold %.1f deg, bank max %.1f deg\n",
                    GetParam().name, turn, overshoot, hold, w.worst_bank_deg);
        EXPECT_LE(overshoot, HEADING_OVERSHOOT_DEG);
        EXPECT_LE(hold, HEADING_HOLD_DEG);
        EXPECT_LE(w.worst_bank_deg, maxbank + GetParam().bank_excess_deg);
    }
}

INSTANTIATE_TEST_SUITE_P(Aircraft, Flying, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string n = info.param.name;
                             for (char& c : n)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return n;
                         });

}  // namespace

namespace {

class Landing : public FlightFixture {};

// Mode 6 from 500 ft above level ground: down in steps, on the ground without bouncing, then
// the engines closed and every channel off.
TEST_F(Landing, DescentToTheGroundEndsWithEverythingOff)
{
    FlightStart s;
    s.aircraft = "c172";
    s.alt_ft = 500.0;
    s.kias = 70.0;
    s.heading_deg = 280.0;
    start(s);
    engage_all();
    app->apvmode = 6;
    bool touched = false;
    double max_after_touch_ft = 0.0;
    fly(300.0, [&] {
        if (app->onground) touched = true;
        if (touched) max_after_touch_ft = std::max(max_after_touch_ft, app->altitudeagl / FEET);
    });
    std::printf("c172 mode 6 from 500 ft: touched %d, highest after touchdown %.1f ft\n", touched,
                max_after_touch_ft);
    ASSERT_TRUE(touched);
    EXPECT_LE(max_after_touch_ft, 10.0);
    EXPECT_EQ(app->onground, 1);
    EXPECT_EQ(app->apvon + app->apaon + app->apson + app->aphon, 0);
    EXPECT_EQ(last_sent.throttle, 0.0);
}

// The same from 500 ft above KSFO 28R's threshold, along the runway: the simulator's ground there
// is the airport's elevation from the navigation data, and the autopilot's height above it comes
// from the simulator's ground reading, not from sea level.
class RunwayDescent : public FlightFixture {
protected:
    static constexpr double THR_LAT = 37.613519, THR_LON = -122.357169, COURSE = 297.9;
    void SetUp() override
    {
        FlightFixture::SetUp();
        use_demo_region(THR_LAT, THR_LON);
    }
};

TEST_F(RunwayDescent, FromFiveHundredFeetAboveKsfo28REndsOnTheGroundWithEverythingOff)
{
    const double field_ft = getairportelevation("KSFO");
    FlightStart s;
    s.aircraft = "c172";
    s.lat_deg = THR_LAT;
    s.lon_deg = THR_LON;
    s.alt_ft = field_ft + 500.0;
    s.kias = 65.0;
    s.heading_deg = COURSE;
    start(s);
    engage_all();
    app->apvmode = 6;
    bool touched = false;
    double max_after_touch_ft = 0.0, touch_m = 0.0;
    fly(300.0, [&] {
        if (!touched && app->onground)
            touch_m = skyvane::sim::distance_m(THR_LAT, THR_LON, app->latitude * DEG, app->longitude * DEG);
        if (app->onground) touched = true;
        if (touched) max_after_touch_ft = std::max(max_after_touch_ft, app->altitudeagl / FEET);
    });
    std::printf("c172 mode 6 from 500 ft above KSFO 28R (field %.0f ft): touched %d, %.0f m past the threshold, "
                "highest after touchdown %.1f ft, ground altitude %.1f m\n",
                field_ft, touched, touch_m, max_after_touch_ft, app->groundaltitude);
    ASSERT_TRUE(touched);
    EXPECT_LE(max_after_touch_ft, 10.0);
    EXPECT_EQ(app->onground, 1);
    EXPECT_NEAR(app->groundaltitude, field_ft * FEET, 1.0);
    EXPECT_EQ(app->apvon + app->apaon + app->apson + app->aphon, 0);
    EXPECT_EQ(last_sent.throttle, 0.0);
}

class Helicopter : public FlightFixture {
protected:
    void start_hover()
    {
        FlightStart s;
        s.aircraft = "b206";
        s.alt_ft = 500.0;
        s.kias = 1.0;
        start(s);
        app->heli3axis = 0;  // the vertical channel works through the collective
    }
};

TEST_F(Helicopter, VerticalSpeedByCollective)
{
    start_hover();
    Autopilot& a = *app;
    a.apvon = 1;
    a.apvmode = 3;
    a.targetclimb = 500.0 / FEETMIN;
    a.aphon = 1;
    a.aphmode = 1;
    a.targetheading = a.heading;
    fly(20.0);
    double worst = 0.0;
    fly(30.0, [&] { worst = std::max(worst, std::fabs(a.climbrate * FEETMIN - 500.0)); });
    std::printf("b206 vertical speed +500 ft/min by collective: worst error %.0f ft/min after 20 s\n", worst);
    EXPECT_LE(worst, VS_HOLD_FPM);
}

TEST_F(Helicopter, PositionHoldDriftsLessThanTenMetresInAMinute)
{
    start_hover();
    Autopilot& a = *app;
    a.apvon = 1;
    a.apvmode = 3;
    a.targetclimb = 0.0;
    a.aphon = 1;
    a.aphmode = 1;
    a.targetheading = a.heading;
    fly(20.0);  // settle into the hover
    const VECTOR3 start_pos{a.longitude, a.latitude, 0};
    double drift = 0.0;
    fly(60.0, [&] {
        drift = std::max(drift, CalcSphericalDistance(start_pos, VECTOR3{a.longitude, a.latitude, 0}) * RADIUS_EARTH);
    });
    std::printf("b206 position hold: drift %.1f m in 60 s\n", drift);
    EXPECT_LT(drift, 10.0);
}

}  // namespace
