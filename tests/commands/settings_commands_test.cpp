// The settings commands: what each form writes, what it answers, and the forms it leaves to others.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include <memory>

#include "../support/cycle_fixture.h"
#include "command_fixture.h"
#include "commands/navigation_commands.h"
#include "commands/settings_commands.h"
#include "core/console.h"
#include "core/module_init.h"
#include "flightcontrol/laws.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

class SettingsCommands : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        ap_panel_up = true;  // the console lives with the panel
        console_reset();
        nogear = false;
        range_multiplier = 1.0;
        radardlg_range = 10.0;
        towermode = false;
        fp_userinput = false;
        wp_prec_low = 1000.0;
        wp_prec_high = 10000.0;
        init_adjusts();
    }
    void TearDown() override
    {
        ap_panel_up = false;
        CommandFixture::TearDown();
    }
};

// Each row: the line, what it must have written, and the console reply (empty: none).
TEST_F(SettingsCommands, EachFormWritesItsOption)
{
    const struct {
        const char* line;
        std::function<bool()> written;
        const char* reply;
    } cases[] = {
        {"set nogear", [] { return nogear; }, "No gear during autolandings."},
        {"set gear", [] { return !nogear; }, "Gear down during autolandings."},
        {"set navrange high", [] { return range_multiplier == 2.0; }, "Range of NAV targets is set to 'high'."},
        {"set navrange normal", [] { return range_multiplier == 1.0; }, "Range of NAV targets set to normal."},
        {"set debug cp", [] { return display_debug_str == 1; }, ""},
        {"set debug off", [] { return display_debug_str == 0 && dbg_str[0] == '\0'; }, ""},
        {"set distanceunits miles", [] { return app->fpfeet == 1 && app->fpdistanceunits == 1; }, ""},
        {"set distanceunits meters", [] { return app->fpfeet == 0 && app->fpdistanceunits == 0; }, ""},
        {"set speedunits kmh", [] { return app->fpspeedunits == 3 && !app->fpknots && !app->fpmach; }, ""},
        {"set radarrange 0", [] { return radardlg_range == 0.0; }, ""},
        {"set maxbank -5", [] { return maxbank == 1.0; }, "maxbank limited to 1."},
        {"set maxbank 1000", [] { return maxbank == 60.0; }, "maxbank limited to 60."},
        {"set maxpitch 12.5", [] { return maxpitch == 12.5; }, ""},
        {"set waypointclimb 800", [] { return app->waypointclimb == 800.0; }, ""},
        {"set ils short",
         [] {
             return ils_entry_distance == 6.0 && approach_entry_altitude == 2000.0 &&
                    approach_entry_distance == 10.0 && approach_entry_offset_deg == 20.0;
         },
         ""},
        {"set ils normal",
         [] {
             return ils_entry_distance == 12.0 && approach_entry_altitude == 3500.0 &&
                    approach_entry_distance == 20.0 && approach_entry_offset_deg == 20.0;
         },
         ""},
        {"set amplification rudder 2", [] { return true; }, ""},
        {"set apmodeheli 3ax", [] { return app->heli3axis == 1 && app->climberror == 0.0; }, ""},
        {"set apmodeheli 4ax", [] { return app->heli3axis == 0; }, ""},
        {"set apcontrol helicopter", [] { return app->helicopter == 1; }, ""},
        {"set apcontrol plane", [] { return app->helicopter == 0; }, ""},
        {"set userinput on", [] { return fp_userinput; }, ""},
        {"set userinput off", [] { return !fp_userinput; }, ""},
        {"set wphitprecision 500 8000", [] { return wp_prec_low == 500.0 && wp_prec_high == 8000.0; }, ""},
        {"set approachentrydistance 15", [] { return approach_entry_distance == 15.0; }, ""},
        {"set ilsentrydistance 9", [] { return ils_entry_distance == 9.0; }, ""},
        {"set approachentryoffset 30", [] { return approach_entry_offset_deg == 30.0; }, ""},
        {"set approachentryaltitude 2500", [] { return approach_entry_altitude == 2500.0; }, ""},
        {"set cp 0.2", [] { return adj.set[2].p == 0.2; }, "Climb proportional set to 0.200000."},
        {"set ci 0.03", [] { return adj.set[2].i == 0.03; }, "Climb integral set to 0.030000."},
        {"set cd 0.5", [] { return adj.set[2].d == 0.5; }, "Climb derivative set to 0.500000."},
        {"get pid", [] { return true; }, "climb proportional 0.200000 integral 0.030000 derivative 0.500000 "},
        {"set towermode on", [] { return towermode; }, "towermode on."},
        {"set towermode off", [] { return !towermode; }, "towermode off."},
    };
    app->climberror = 3.0;
    for (const auto& c : cases) {
        console_reset();
        EXPECT_TRUE(run(c.line)) << c.line;
        EXPECT_TRUE(c.written()) << c.line;
        const std::string expected = c.reply[0] ? std::string(">") + c.reply + "\r\n>" : ">";
        EXPECT_EQ(console_text(), expected) << c.line;
    }
}

// Forms with too few or wrong words are not these handlers' lines; "set ils" alone stays the
// glide-path command.
TEST_F(SettingsCommands, IncompleteFormsAreNotClaimed)
{
    for (const char* line : {"set wphitprecision 500", "set wphitprecision 500 8000 1", "set navrange",
                             "set navrange far", "set debug x", "set speedunits feet", "set cp", "set cp 1 2",
                             "set approachentrydistance 5 and", "set amplification aileron", "set towermode",
                             "set apcontrol boat", "Set nogear", "set maxbank"}) {
        console_reset();
        EXPECT_FALSE(run(line)) << line;
        EXPECT_NE(console_text().find("Not recognized"), std::string::npos) << line;
    }
    EXPECT_EQ(wp_prec_low, 1000.0);
    ASSERT_TRUE(run("set ils"));
    EXPECT_EQ(app->apvmode, 5);
    // A value that is no number changes nothing.
    maxbank = 30.0;
    EXPECT_TRUE(run("set maxbank x"));
    EXPECT_EQ(maxbank, 30.0);
}

// Knots set the panel's units and the speed set-point; metres afterwards leave the panel in knots,
// so console speeds stay knots; Mach swaps the engaged speed button; every form reloads the gains.
TEST_F(SettingsCommands, SpeedUnits)
{
    units(true, false, true);
    app->ias = 60.0;
    app->truespeed = 70.0;
    set_button(BTN_MCH, true);
    set_button(BTN_SPD, false);
    ASSERT_TRUE(run("set speedunits knots"));
    EXPECT_TRUE(show_knt);
    EXPECT_FALSE(show_mach);
    EXPECT_EQ(app->targetspeed, 60.0);
    EXPECT_TRUE(button(BTN_SPD));
    EXPECT_FALSE(button(BTN_MCH));
    EXPECT_EQ(app->fpknots, 1);
    EXPECT_EQ(app->fpspeedunits, 1);

    ASSERT_TRUE(run("set speedunits meters"));
    EXPECT_TRUE(show_knt);
    EXPECT_EQ(app->fpknots, 0);
    EXPECT_EQ(app->fpspeedunits, 0);
    minimum_speed = 60.0;  // kt: 100 kt is a speed this aircraft may be asked in the air
    ASSERT_TRUE(run("set speed 100"));
    EXPECT_NEAR(app->targetspeed, 100.0 * KNOTS, 1e-9);

    const double start_gain = adj.set[2].p;
    ASSERT_TRUE(run("set cp 0.2"));
    ASSERT_TRUE(run("set speedunits mach"));
    EXPECT_EQ(adj.set[2].p, start_gain);
    EXPECT_TRUE(show_mach);
    EXPECT_FALSE(show_knt);
    EXPECT_EQ(app->targetspeed, 70.0);
    EXPECT_TRUE(button(BTN_MCH));
    EXPECT_FALSE(button(BTN_SPD));
    EXPECT_EQ(app->fpmach, 1);
    EXPECT_EQ(app->fpspeedunits, 2);
}

// A climb gain given by "set cp|ci|cd" is what the climb law flies with, call after call (the law
// writes its rate table into the same set), until something reloads the start gains: a change of
// speed units, of simulation rate or of aircraft (init_adjusts).
TEST_F(SettingsCommands, GivenClimbGainsStayUntilTheStartGainsAreReloaded)
{
    constexpr double K = 2.0;  // climbpitch_proportional of this test
    const struct {
        const char* name;
        double rate;                    // simulation rate the law runs at
        std::vector<const char*> lines;  // typed in order
        bool reload_after;              // init_adjusts after the lines (aircraft or rate change)
        double p, i, d;                 // the gains the law must use
        double aircraft_d = 1.0;        // the aircraft's derivative gain
    } cases[] = {
        {"nothing given: rate 1 table", 1.0, {}, false, K, 0.01, 1.0},
        {"cp at rate 1", 1.0, {"set cp 0.2"}, false, 0.2, 0.01, 1.0},
        {"ci and cd at rate 1", 1.0, {"set ci 0.03", "set cd 0.5"}, false, K, 0.03, 0.5},
        {"cp at rate 4 is not divided by 3", 4.0, {"set cp 0.2"}, false, 0.2, 0.01, 0.1},
        {"all three", 2.0, {"set cp 0.7", "set ci 0.02", "set cd 0.3"}, false, 0.7, 0.02, 0.3},
        {"speed units reload", 1.0, {"set cp 0.2", "set cd 0.5", "set speedunits knots"}, false, K, 0.01, 1.0},
        {"aircraft or rate change reloads", 1.0, {"set cp 0.2", "set ci 0.03"}, true, K, 0.01, 1.0},
        {"a gain given after the reload stays", 1.0, {"set speedunits knots", "set cd 0.4"}, false, K, 0.01, 0.4},
        {"the aircraft's derivative gain at rate 1", 1.0, {}, false, K, 0.01, 5.0, 5.0},
        {"the aircraft's derivative gain at rate 4", 4.0, {}, false, K / 3.0, 0.01, 0.5, 5.0},
        {"cd given beats the aircraft's", 1.0, {"set cd 0.5"}, false, K, 0.01, 0.5, 5.0},
    };
    const double saved_k = climbpitch_proportional, saved_kd = climbpitch_derivative, saved_rate = timeacc;
    climbpitch_proportional = K;
    display_debug_str = 1;  // the law writes its terms into dbg_str
    for (const auto& c : cases) {
        timeacc = c.rate;
        climbpitch_derivative = c.aircraft_d;
        init_adjusts();
        for (const char* line : c.lines) ASSERT_TRUE(run(line)) << c.name << ": " << line;
        if (c.reload_after) init_adjusts();
        Autopilot& a = *app;
        a.climberror = 0.0;
        a.climbpitchtime = 0.0;
        a.targetclimb = 2.0;
        a.climbrate = 0.0;
        for (int call = 1; call <= 3; ++call) {
            a.lclimbdelta = 0.0;
            a.adjustclimbpitch();
            EXPECT_DOUBLE_EQ(adj.set[2].p, c.p) << c.name << ", call " << call;
            EXPECT_DOUBLE_EQ(adj.set[2].i, c.i) << c.name << ", call " << call;
            EXPECT_DOUBLE_EQ(adj.set[2].d, c.d) << c.name << ", call " << call;
            // The proportional term flown: gain x error (2 m/s).
            double prop = -1.0;
            const char* at = std::strstr(dbg_str, " prop ");
            ASSERT_NE(at, nullptr) << dbg_str;
            ASSERT_EQ(std::sscanf(at, " prop %lf", &prop), 1) << dbg_str;
            EXPECT_NEAR(prop, c.p * 2.0, 1e-6) << c.name << ", call " << call;
        }
    }
    display_debug_str = 0;
    climbpitch_proportional = saved_k;
    climbpitch_derivative = saved_kd;
    timeacc = saved_rate;
    init_adjusts();
}

// The plan's unit switches count only while a plan runs; "stop fp" clears feet and knots.
TEST_F(SettingsCommands, PlanUnitsCountWhileAPlanRuns)
{
    units(false, false, false);
    ASSERT_TRUE(run("set speedunits knots"));
    units(false, false, false);
    app->fpactive = 1;
    ASSERT_TRUE(run("set speed 250"));
    EXPECT_NEAR(app->targetspeed, 250.0 * KNOTS, 1e-9);
    ASSERT_TRUE(run("stop fp"));
    ASSERT_TRUE(run("set speed 250"));
    EXPECT_EQ(app->targetspeed, 250.0);
    EXPECT_EQ(app->fpdistanceunits, 1);
}

}  // namespace

namespace {

// A number argument that is not wholly a finite number is answered and changes nothing; a number
// beyond its plausible range is brought to the range's end and said. Flying in the air at 3000 ft
// in feet and knots, an aeroplane whose minimum speed is 60 kt.
TEST_F(SettingsCommands, BadNumbersChangeNothingAndSetPointsStayInTheirRanges)
{
    app->onground = 0;
    app->helicopter = 0;
    show_ft = true;
    show_knt = true;
    show_mach = false;
    minimum_speed = 60.0;
    const struct {
        const char* line;
        const char* reply;
        std::function<bool()> state;
    } cases[] = {
        {"set alt 4,500",
         "Bad number in '4,500'. A comma is no decimal point and no thousands separator: write 4500 or 4.5.",
         [] { return app->targetaltitude == 3000.0 * FEET; }},
        {"set alt nan", "Bad number in 'nan'.", [] { return app->targetaltitude == 3000.0 * FEET; }},
        {"set alt abc", "Bad number in 'abc'.", [] { return app->targetaltitude == 3000.0 * FEET; }},
        {"set alt 1e309", "Bad number in '1e309'.", [] { return app->targetaltitude == 3000.0 * FEET; }},
        {"set speed 1O0", "Bad number in '1O0'.", [] { return app->targetspeed == 100.0 * KNOTS; }},
        {"head 27O", "Bad number in '27O'.", [] { return app->targetheading == 90.0; }},
        {"set maxbank 45x", "Bad number in '45x'.", [] { return maxbank == 30.0; }},
        {"set climb 99999", "Climbrate limited to 8000.", [] { return std::fabs(app->targetclimb - 8000.0 / FEETMIN) < 1e-9; }},
        {"set alt 99999", "Altitude limited to 60000.", [] { return std::fabs(app->targetaltitude - 60000.0 * FEET) < 1e-6; }},
        {"set speed 0", "Speed limited to 60.", [] { return std::fabs(app->targetspeed - 60.0 * KNOTS) < 1e-9; }},
        {"set speed -100", "Speed limited to 60.", [] { return std::fabs(app->targetspeed - 60.0 * KNOTS) < 1e-9; }},
        {"set waypointclimb 0", "waypointclimb limited to 100.", [] { return app->waypointclimb == 100.0; }},
        {"set maxpitch 90", "maxpitch limited to 45.", [] { return maxpitch == 45.0; }},
    };
    for (const auto& c : cases) {
        app->targetaltitude = 3000.0 * FEET;
        app->targetspeed = 100.0 * KNOTS;
        app->targetheading = 90.0;
        maxbank = 30.0;
        console_reset();
        EXPECT_TRUE(run(c.line)) << c.line;
        EXPECT_NE(console_text().find(c.reply), std::string::npos) << c.line << "\n" << console_text();
        EXPECT_TRUE(c.state()) << c.line;
    }
    // On the ground, and in a helicopter, 0 is a speed (taxiing to a stop, hovering).
    for (const auto& [onground, helicopter] : {std::pair{1, 0}, std::pair{0, 1}}) {
        app->onground = onground;
        app->helicopter = helicopter;
        console_reset();
        EXPECT_TRUE(run("set speed 0"));
        EXPECT_EQ(app->targetspeed, 0.0) << console_text();
    }
}

}  // namespace
