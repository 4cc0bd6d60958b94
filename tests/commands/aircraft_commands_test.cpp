// Commands that work the aircraft: their effect on the state record, and through the link on
// the built-in simulator itself.
#include <gtest/gtest.h>

#include <string>

#include "../support/flight_fixture.h"
#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "core/panel_state.h"
#include "flightcontrol/laws.h"
#include "sim/simulator.h"

namespace {

class AircraftCommands : public CycleFixture {};

TEST_F(AircraftCommands, DirectSurfacesTakeFractionsAndFullDeflectionNearTheStop)
{
    // One case per line: the command, a pointer to the setting field it should change, and the
    // expected setting; left and down give negative values, right and up positive ones.
    struct {
        const char* line;
        double Autopilot::*surface;
        double expected;
    } cases[] = {
        {"ail left 99", &Autopilot::aileronset, -1.0},
        {"ail left 98", &Autopilot::aileronset, -0.98},
        {"aileron right 50", &Autopilot::aileronset, 0.5},
        {"elv down 100", &Autopilot::elevatorset, -1.0},
        {"elevator up 101", &Autopilot::elevatorset, 1.0},
        {"rud right 101", &Autopilot::rudderset, 1.0},
        {"rudder left 25", &Autopilot::rudderset, -0.25},
    };
    for (const auto& c : cases) {
        // Cleared before each line, so the 1 and 3 checked afterwards are set by the command
        // itself.
        app->apaon = 0;
        app->apamode = 0;
        EXPECT_TRUE(command(c.line)) << c.line;
        // 99 and 101 give full deflection, while 98 keeps its own fraction.
        EXPECT_DOUBLE_EQ(app->*c.surface, c.expected) << c.line;
        EXPECT_EQ(app->apaon, 1) << c.line;
        EXPECT_EQ(app->apamode, 3) << c.line;
    }
    // Out of range: claimed, nothing changes (not even the mode).
    app->apamode = 1;
    // Markers that an out-of-range line must leave as they are.
    app->aileronset = 0.3;
    // 103 lies past the 101 that still counts as full deflection, and -1 lies below zero; both
    // lines are still reported as handled.
    EXPECT_TRUE(command("ail left 103"));
    EXPECT_TRUE(command("ail left -1"));
    EXPECT_EQ(app->aileronset, 0.3);
    EXPECT_EQ(app->apamode, 1);
    // Neutral forms.
    app->targetbank = 20.0;
    // "neutral" also zeroes the target bank and sets the mode to 3.
    EXPECT_TRUE(command("ail neutral"));
    EXPECT_EQ(app->aileronset, 0.0);
    EXPECT_EQ(app->targetbank, 0.0);
    EXPECT_EQ(app->apamode, 3);
    // A wrong direction word is no surface command.
    EXPECT_FALSE(command("ail up 50"));
}

TEST_F(AircraftCommands, SwitchesAndTimeAcceleration)
{
    timeacc = 1.0;
    EXPECT_TRUE(command("ta 4"));  // asks the simulator; our belief stays
    EXPECT_EQ(timeacc, 1.0);
    EXPECT_TRUE(command("set timeacc 4"));
    EXPECT_EQ(timeacc, 4.0);
    EXPECT_TRUE(command("block timeacceleration"));
    EXPECT_TRUE(blocktimeacc);
    EXPECT_TRUE(command("deblock timeacc"));
    EXPECT_FALSE(blocktimeacc);
    EXPECT_TRUE(command("inverse controls"));
    EXPECT_TRUE(reverse);
    // Inverting the controls also engages the panel's BTN_INV button.
    EXPECT_TRUE(dlg_buttons[BTN_INV].engaged);
    EXPECT_TRUE(command("normal controls"));
    EXPECT_FALSE(reverse);
    EXPECT_TRUE(command("retrothrust on"));
    EXPECT_TRUE(retrothrust);
    EXPECT_TRUE(command("retrothrust off"));
    EXPECT_FALSE(retrothrust);
    EXPECT_TRUE(command("operate wheelbrake"));
    EXPECT_EQ(app->brakeshold, 1);
    EXPECT_TRUE(command("release wheelbrake"));
    EXPECT_EQ(app->brakeshold, 0);
    // These are only checked for being accepted, not for their effect.
    for (const char* accepted : {"operate gear", "burn main 50", "view left", "view reset", "pause", "flaps 6"})
        EXPECT_TRUE(command(accepted)) << accepted;
    // "set nav1" needs a frequency; with one it is accepted in the test below.
    for (const char* unrecognized : {"view sideways", "gear sideways", "engine restart", "set nav1"})
        EXPECT_FALSE(command(unrecognized)) << unrecognized;
}

// Through the link, the built-in simulator does what the commands say.
class AircraftCommandsFlying : public FlightFixture {};

TEST_F(AircraftCommandsFlying, TheSimulatorFollows)
{
    FlightStart s;
    s.aircraft = "b747";
    s.alt_ft = 8000;
    s.kias = 220;
    start(s);
    const skyvane::sim::AircraftState& st = sc::builtin_simulator()->state();
    for (const char* line : {"flaps 2.7", "gear up", "set elevatortrim -50", "landinglights on",
                             "spoilers on", "set nav1 110.50", "operate parkingbrakes"})
        EXPECT_TRUE(command(line)) << line;
    // Three seconds of flight let flaps and gear move; a gear position below 1.0 shows the
    // retraction has begun.
    fly(3.0);
    EXPECT_GT(st.flaps_index, 0);  // which detent position 2 is, is the aircraft's
    EXPECT_LT(st.gear_position, 1.0);
    // The -50 of the command arrives as -0.5.
    EXPECT_NEAR(st.elevator_trim, -0.5, 0.01);
    EXPECT_TRUE(st.lights.landing);
    EXPECT_GT(st.spoilers, 0.0);
    EXPECT_TRUE(st.parking_brake);
    EXPECT_NEAR(st.nav1_frequency_mhz, 110.50, 1e-6);
    EXPECT_TRUE(command("set elevatortrim 150"));  // out of range: nothing
    EXPECT_TRUE(command("flaps 0"));
    fly(1.0);
    // Unchanged after a second of flight, so the out-of-range 150 was ignored.
    EXPECT_NEAR(st.elevator_trim, -0.5, 0.01);
    EXPECT_EQ(st.flaps_index, 0);
}

}  // namespace
