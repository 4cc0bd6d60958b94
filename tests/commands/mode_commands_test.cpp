// The autopilot mode commands: what each form sets, which panel buttons it marks, what it says.
#include <cstring>
#include <functional>
#include <initializer_list>

#include "command_fixture.h"
#include "navdata/targets.h"

namespace {

struct ModeCase {
    const char* line;
    std::function<void()> before;  // switches and values the line meets
    std::function<void()> check;   // what it must leave
    const char* reply;             // composed reply; null: none
};

class ModeCommands : public CommandFixture {
protected:
    // Each row gets a fresh fixture through TearDown then SetUp, the first row included, so no
    // state from an earlier row reaches a later one. SCOPED_TRACE tags every failure with the
    // row's line. `before` may be null, but `check` is always called, so every row must supply
    // one.
    void run_cases(std::initializer_list<ModeCase> cases)
    {
        for (const ModeCase& c : cases) {
            SCOPED_TRACE(c.line);
            TearDown();
            SetUp();
            if (c.before) c.before();
            // The message is cleared after `before` runs, so a reply written by a setup command
            // such as "run altprofile" is never mistaken for the reply to the line under test.
            app->message[0] = '\0';
            // Every row's line must be claimed by a command (run returns true), even when it is
            // refused with a message.
            EXPECT_TRUE(run(c.line));
            c.check();
            // A null reply means the line must leave the message empty, not merely that the reply
            // goes unchecked.
            EXPECT_STREQ(app->message, c.reply ? c.reply : "");
        }
    }
};

// Turns all three display-unit flags off; the rows show climb in metres per second, altitude in
// metres and speed in metres per second under this setting.
void metric() { units(false, false, false); }
// Marks a flight plan as running with its own unit flags. The rows show these flags take
// precedence over the panel's: after metric(), plan(true, …) makes "set alt 3000" give 3000 ×
// 0.3048 = 914.4 m and reply in feet.
void plan(bool feet, bool knots, bool mach)
{
    app->fpactive = 1;
    app->fpfeet = feet;
    app->fpknots = knots;
    app->fpmach = mach;
}
// True when the panel button in that slot is marked engaged.
bool on(int slot) { return dlg_buttons[slot].engaged; }

TEST_F(ModeCommands, ClimbRate)
{
    // Climb forms: "ad" and "ac" both give apvmode 1 with a zero rate, "wp" gives mode 5 and
    // unmarks LVL, and "noaltadj" gives mode 3. A plain number only writes the rate and leaves the
    // mode as it was.
    run_cases({
        {"set climb ad", [] { app->targetclimb = 5.0; },
         [] { EXPECT_EQ(app->targetclimb, 0.0); EXPECT_EQ(app->apvmode, 1); EXPECT_TRUE(on(BTN_LVL)); },
         "Climbrate set to autodescend."},
        {"set desc ad", nullptr, [] { EXPECT_EQ(app->apvmode, 1); }, "Climbrate set to autodescend."},
        {"set climb ac", [] { app->targetclimb = -5.0; },
         [] { EXPECT_EQ(app->targetclimb, 0.0); EXPECT_EQ(app->apvmode, 1); EXPECT_TRUE(on(BTN_LVL)); },
         "Climbrate set to autoclimb."},
        {"set climb wp", [] { app->targetclimb = 5.0; },
         [] { EXPECT_EQ(app->targetclimb, 0.0); EXPECT_EQ(app->apvmode, 5); EXPECT_FALSE(on(BTN_LVL)); },
         "Climbrate set to waypoint mode."},
        {"set climb noaltadj 600", nullptr,
         [] {
             // 600 ft/min is 600 / 60 × 0.3048 = 3.048 m/s. Panel reading 3 shows the value back
             // in the typed unit, and the reply uses "feet/min" rather than "feet per minute".
             EXPECT_NEAR(app->targetclimb, 600.0 / 60.0 * 0.3048, 1e-12);
             EXPECT_EQ(app->apvmode, 3);
             EXPECT_TRUE(on(BTN_VS));
             EXPECT_NEAR(dlg_readings[3].value, 600.0, 0.1);
         },
         "Climbrate set to  600 feet/min."},
        {"set climb noaltadj 3", metric,
         [] { EXPECT_EQ(app->targetclimb, 3.0); EXPECT_EQ(app->apvmode, 3); },
         "Climbrate set to    3 meter per second."},
        {"set climb takeoffclimb", [] { takeoff_climb = 1500.0; },
         [] { EXPECT_NEAR(app->targetclimb, 7.6197, 1e-4); EXPECT_EQ(app->apvmode, 3); EXPECT_TRUE(on(BTN_VS)); },
         nullptr},
        {"set climb 1500", [] { app->apvmode = 2; },
         [] {
             // The takeoff climb setting of 1500 ft/min becomes 1500 / 196.858144 ≈ 7.6197 m/s.
             EXPECT_NEAR(app->targetclimb, 7.6197, 1e-4);
             EXPECT_EQ(app->apvmode, 2);  // the mode stays
             EXPECT_TRUE(on(BTN_VS));
             // Panel reading 3 keeps the typed 1500, not the converted rate.
             EXPECT_NEAR(dlg_readings[3].value, 1500.0, 1e-6);
         },
         "Climbrate set to 1500 feet per minute."},
        {"set climb 15", metric, [] { EXPECT_EQ(app->targetclimb, 15.0); },
         "Climbrate set to   15 meter per second."},
        // Beyond 8000 ft/min, in the unit typed.
        {"set climb 1500", metric, [] { EXPECT_NEAR(app->targetclimb, 8000.0 / 196.858144, 1e-3); },
         "Climbrate set to   41 meter per second."},
        {"set desc -800", nullptr, [] { EXPECT_NEAR(app->targetclimb, -800.0 / 196.858144, 1e-12); },
         "Climbrate set to -800 feet per minute."},
        {"set climb 500", [] { metric(); plan(true, false, false); },
         [] { EXPECT_NEAR(app->targetclimb, 500.0 / 196.858144, 1e-12); },
         "Climbrate set to  500 feet per minute."},
    });
}

TEST_F(ModeCommands, Altitude)
{
    // The third row shows that a trailing point and an extra word after the number are still
    // accepted. Setting an altitude clears reachedaltitudeflag so capture is armed again.
    run_cases({
        {"set alt 5000", [] { reachedaltitudeflag = true; app->apvmode = 1; },
         [] {
             // 5000 ft × 0.3048 = 1524 m. apvmode moves from 1 to 2 and LVL is marked.
             EXPECT_NEAR(app->targetaltitude, 1524.0, 1e-9);
             EXPECT_EQ(app->apvmode, 2);
             EXPECT_TRUE(on(BTN_LVL));
             EXPECT_FALSE(reachedaltitudeflag);
             EXPECT_NEAR(dlg_readings[4].value, 5000.0, 1e-9);
         },
         "Altitude set to 5000 ft."},
        {"set altitude 1500", metric, [] { EXPECT_EQ(app->targetaltitude, 1500.0); },
         "Altitude set to 1500 m."},
        {"set alt 3000. and", [] { metric(); plan(true, false, false); },
         [] { EXPECT_NEAR(app->targetaltitude, 914.4, 1e-9); }, "Altitude set to 3000 ft."},
        {"set alt 5000", [] { run("run altprofile"); reachedaltitudeflag = true; },
         [] {
             EXPECT_EQ(app->targetaltitude, 5000.0);  // metres as typed, whatever the panel shows
             EXPECT_EQ(app->apvmode, 2);
             // In profile mode the altitude goes to the profile: LVL is not marked, the reached
             // flag survives, and the reply names metres.
             EXPECT_FALSE(on(BTN_LVL));
             EXPECT_TRUE(reachedaltitudeflag);
         },
         "Altitude (profile) set to 5000 meters."},
        {"set wpalt 2000", [] { app->targetaltitude = 1.0; },
         [] {
             EXPECT_EQ(app->targetaltitude, 2000.0);  // metres unless the running plan says feet
             EXPECT_EQ(app->apvmode, 5);
             EXPECT_TRUE(on(BTN_LVL));
         },
         nullptr},
        {"set waypointaltitude 2000", [] { plan(true, false, false); },
         [] { EXPECT_NEAR(app->targetaltitude, 609.6, 1e-9); }, nullptr},
        {"set wpalt 150", [] { run("run altprofile"); app->targetaltitude = 77.0; },
         [] {
             // In profile mode (apvmode 8), "set wpalt" writes only panel reading 4;
             // targetaltitude keeps the 77 set beforehand.
             EXPECT_EQ(dlg_readings[4].value, 150.0);
             EXPECT_EQ(app->targetaltitude, 77.0);
             EXPECT_EQ(app->apvmode, 8);
         },
         nullptr},
        {"ignore gs", nullptr,
         [] { EXPECT_EQ(app->apvmode, 5); EXPECT_TRUE(on(BTN_APR)); EXPECT_EQ(app->ignoregs, 1); }, nullptr},
        {"ignore glideslope", nullptr, [] { EXPECT_EQ(app->ignoregs, 1); }, nullptr},
        {"follow glideslope", [] { app->ignoregs = 1; },
         [] { EXPECT_EQ(app->apvmode, 5); EXPECT_TRUE(on(BTN_APR)); EXPECT_EQ(app->ignoregs, 0); }, nullptr},
        {"follow gs", [] { app->ignoregs = 1; }, [] { EXPECT_EQ(app->ignoregs, 0); }, nullptr},
    });
}

TEST_F(ModeCommands, Speed)
{
    // The third unit flag makes speeds read as Mach.
    const auto mach = [] { units(false, false, true); };
    // The named speeds come from settings and are converted from knots even under metric().
    // "maintain speed" with a number stores it unconverted (120 stays 120) unless a running plan
    // says knots, as in the last row: 130 × 0.514444 ≈ 66.88 m/s.
    run_cases({
        {"set speed takeoffspeed", nullptr,
         [] { EXPECT_NEAR(app->targetspeed, 170.0 * 0.514444, 1e-9); EXPECT_EQ(app->apson, 0); },
         "Speed adjusted to  170 knots, takeoff speed."},
        {"set ias minimumspeed", nullptr, [] { EXPECT_NEAR(app->targetspeed, 125.0 * 0.514444, 1e-9); },
         "Speed is set to minimum speed:  125 knots."},
        {"set speed cruisingspeed", metric, [] { EXPECT_NEAR(app->targetspeed, 280.0 * 0.514444, 1e-9); },
         "Speed set to cruising speed:  280 knots."},
        {"set speed approachspeed", nullptr, [] { EXPECT_NEAR(app->targetspeed, 180.0 * 0.514444, 1e-9); },
         "Speed set to approach entry speed:  180 knots."},
        {"set speed 250", nullptr,
         [] {
             // 250 kt × 0.514444 ≈ 128.611 m/s. Panel reading 1 holds the typed 250.
             EXPECT_NEAR(app->targetspeed, 128.611, 1e-9);
             EXPECT_EQ(app->apson, 0);  // the set-point only
             EXPECT_NEAR(dlg_readings[1].value, 250.0, 1e-9);
         },
         "Speed set to  250 knots."},
        {"set speed 0.8", mach, [] { EXPECT_NEAR(app->targetspeed, 239.2, 1e-9); }, "Speed set to mach 0.80."},
        {"set ias 100", metric, [] { EXPECT_EQ(app->targetspeed, 100.0); },
         "Speed set to 100.00 meters per second."},
        {"set speed 200", [] { metric(); plan(false, true, false); },
         [] { EXPECT_NEAR(app->targetspeed, 200.0 * 0.514444, 1e-9); }, "Speed set to  200 knots."},
        {"run speed 250", [] { app->speederrorsum = 3.0; },
         [] {
             // "run speed" engages speed hold in apsmode 2, clears the accumulated speed error,
             // and marks SPD but not MCH.
             EXPECT_NEAR(app->targetspeed, 128.611, 1e-9);
             EXPECT_EQ(app->apson, 1);
             EXPECT_EQ(app->apsmode, 2);
             EXPECT_EQ(app->speederrorsum, 0.0);
             EXPECT_TRUE(on(BTN_SPD));
             EXPECT_FALSE(on(BTN_MCH));
         },
         "Speed set to  250 knots."},
        {"run spd 0.82", mach,
         [] {
             EXPECT_NEAR(app->targetspeed, 0.82 * 299.0, 1e-9);
             EXPECT_EQ(app->apson, 1);
             EXPECT_TRUE(on(BTN_MCH));
             EXPECT_FALSE(on(BTN_SPD));
         },
         "Speed set to mach 0.82."},
        {"run speed 70", metric,
         [] {
             // In metres per second neither the SPD nor the MCH button is marked, although speed
             // hold runs in apsmode 2.
             EXPECT_EQ(app->targetspeed, 70.0);
             EXPECT_EQ(app->apsmode, 2);
             EXPECT_FALSE(on(BTN_SPD));
             EXPECT_FALSE(on(BTN_MCH));
         },
         "Speed set to 70.00 m/s."},
        // Beyond 600 kt, in the unit typed.
        {"run speed 20000", metric, [] { EXPECT_NEAR(app->targetspeed, 600.0 * 0.514444, 1e-3); },
         "Speed set to 308.67 m/s."},
        {"maintain speed", [] { app->targetspeed = 77.0; app->speederrorsum = 2.0; },
         [] {
             // Without a number, "maintain speed" keeps the existing target (77) and only engages
             // the hold and clears the error sum.
             EXPECT_EQ(app->targetspeed, 77.0);
             EXPECT_EQ(app->apson, 1);
             EXPECT_EQ(app->apsmode, 2);
             EXPECT_EQ(app->speederrorsum, 0.0);
             EXPECT_TRUE(on(BTN_SPD));
         },
         nullptr},
        {"maintain speed 120", nullptr,
         [] { EXPECT_EQ(app->targetspeed, 120.0); EXPECT_EQ(app->apson, 1); }, nullptr},
        {"maintain spd 130", [] { plan(false, true, false); },
         [] { EXPECT_NEAR(app->targetspeed, 130.0 * 0.514444, 1e-9); }, nullptr},
    });
}

TEST_F(ModeCommands, HeadingAndAttitude)
{
    // A heading ends tracking mode 3 but leaves mode 4 running. 0 and 360 are accepted, 370 is
    // refused, and "ch" takes the present heading, which the reply rounds (123.4 shows as 123).
    run_cases({
        {"head 270",
         [] {
             trackingmode = 3;
             app->headingerror = 5.0;
             set_button(BTN_NAV, true);
         },
         [] {
             // Besides the target, the line clears the heading error, engages attitude hold in
             // apamode 1, swaps NAV for HDG, and copies the value to panelheading.
             EXPECT_EQ(app->targetheading, 270.0);
             EXPECT_EQ(app->headingerror, 0.0);
             EXPECT_EQ(app->apaon, 1);
             EXPECT_EQ(app->apamode, 1);
             EXPECT_TRUE(on(BTN_HDG));
             EXPECT_FALSE(on(BTN_NAV));
             EXPECT_EQ(trackingmode, 0);
             EXPECT_EQ(app->panelheading, 270.0);
         },
         "Heading set to  270 degrees."},
        {"head ch", [] { app->heading = 123.4; }, [] { EXPECT_EQ(app->targetheading, 123.4); },
         "Heading set to  123 degrees."},
        {"set heading 90", nullptr, [] { EXPECT_EQ(app->targetheading, 90.0); EXPECT_EQ(app->apamode, 1); },
         "Heading set to   90 degrees."},
        {"set heading ch", [] { app->heading = 5.0; }, [] { EXPECT_EQ(app->targetheading, 5.0); },
         "Heading set to    5 degrees."},
        {"head 360", nullptr, [] { EXPECT_EQ(app->targetheading, 360.0); }, "Heading set to  360 degrees."},
        {"head 90", [] { trackingmode = 4; }, [] { EXPECT_EQ(trackingmode, 4); },
         "Heading set to   90 degrees."},
        {"head 370", [] { trackingmode = 3; app->targetheading = 10.0; },
         [] {
             EXPECT_EQ(trackingmode, 0);  // tracking ends even though the heading is refused
             EXPECT_EQ(app->targetheading, 10.0);
             EXPECT_EQ(app->apaon, 0);
         },
         "Bad heading in '370': 0 to 360 degrees."},
        {"headtarget", [] { set_button(BTN_HDG, true); app->headingerror = 1.0; },
         [] {
             // "headtarget" and "nav" select apamode 2, clear the heading error, and swap HDG for
             // NAV.
             EXPECT_EQ(app->apaon, 1);
             EXPECT_EQ(app->apamode, 2);
             EXPECT_EQ(app->headingerror, 0.0);
             EXPECT_TRUE(on(BTN_NAV));
             EXPECT_FALSE(on(BTN_HDG));
         },
         "NAV on."},
        {"nav", nullptr, [] { EXPECT_EQ(app->apamode, 2); }, "NAV on."},
        {"vectorheading", [] { trackingmode = 4; },
         [] { EXPECT_EQ(trackingmode, 0); EXPECT_EQ(app->apamode, 4); EXPECT_EQ(app->apaon, 1); },
         "Vector heading on."},
        {"vectortarget", [] { trackingmode = 4; },
         [] { EXPECT_EQ(trackingmode, 4); EXPECT_EQ(app->apamode, 5); EXPECT_EQ(app->apaon, 1); },
         "Vector target on."},
        {"bank -30",
         [] {
             // apamode starts at 3 so the check confirms that bank and pitch keep that mode rather
             // than set it.
             app->apamode = 3;
             app->aileronset = app->rudderset = app->elevatorset = 0.5;
             app->bankerror = 2.0;
         },
         [] {
             // Bank zeroes the aileron and rudder settings but leaves the elevator setting. Pitch,
             // below, does the reverse for elevator and aileron. Bank 180 and pitch -180 are
             // accepted, while 181 and -180.5 are ignored.
             EXPECT_EQ(app->targetbank, -30.0);
             EXPECT_EQ(app->aileronset, 0.0);
             EXPECT_EQ(app->rudderset, 0.0);
             EXPECT_EQ(app->elevatorset, 0.5);
             EXPECT_EQ(app->bankerror, 0.0);
             EXPECT_EQ(app->apaon, 1);
             EXPECT_EQ(app->apamode, 3);
         },
         nullptr},
        {"bank 180", nullptr, [] { EXPECT_EQ(app->targetbank, 180.0); }, nullptr},
        {"pitch 5",
         [] {
             app->apamode = 3;
             app->aileronset = app->elevatorset = 0.5;
             app->pitcherror = 1.0;
         },
         [] {
             EXPECT_EQ(app->targetpitch, 5.0);
             EXPECT_EQ(app->elevatorset, 0.0);
             EXPECT_EQ(app->aileronset, 0.5);
             EXPECT_EQ(app->pitcherror, 0.0);
             EXPECT_EQ(app->apaon, 1);
             EXPECT_EQ(app->apamode, 3);
         },
         nullptr},
        {"pitch -180", nullptr, [] { EXPECT_EQ(app->targetpitch, -180.0); }, nullptr},
    });
}

TEST_F(ModeCommands, CompoundAndRunModes)
{
    // Each landing form must select vertical mode 6 and switch vertical hold on.
    const auto landing = [] { EXPECT_EQ(app->apvmode, 6); EXPECT_EQ(app->apvon, 1); };
    // Speed and attitude hold are engaged, and hold errors and sums are left at nonzero values, so
    // the checks can show that hover clears them all.
    const auto hover_set_up = [] {
        app->apson = app->apaon = 1;
        app->targetspeed = 50.0;
        app->heading = 222.0;
        app->holderrorx = 40.0;  // left by an earlier hover 40 m away
        app->holderrorz = -25.0;
        app->holdsumx = app->holdsumz = 300.0;
        set_button(BTN_SPD, true);
        set_button(BTN_MCH, true);
    };
    // Hover replaces speed and attitude hold with horizontal mode 1, zeroes the speed target and
    // its panel reading, takes the present heading 222 as the target, and unmarks SPD and MCH.
    const auto hovering = [] {
        EXPECT_EQ(app->aphmode, 1);
        EXPECT_EQ(app->aphon, 1);
        EXPECT_EQ(app->apson, 0);
        EXPECT_EQ(app->apaon, 0);
        EXPECT_EQ(app->targetspeed, 0.0);
        EXPECT_EQ(dlg_readings[1].value, 0.0);
        EXPECT_EQ(app->targetheading, 222.0);
        EXPECT_EQ(app->holderrorx, 0.0);  // holds where it is engaged
        EXPECT_EQ(app->holderrorz, 0.0);
        // Both hold integrators were set to 300, so a zero sum here means both were cleared.
        EXPECT_EQ(app->holdsumx + app->holdsumz, 0.0);
        EXPECT_FALSE(on(BTN_SPD));
        EXPECT_FALSE(on(BTN_MCH));
    };
    const auto vectored_set_up = [] { app->apson = app->apvon = app->apaon = 1; };
    // Vector landing selects horizontal mode 5 and must switch the speed, vertical and attitude
    // holds off; their sum checks all three at once.
    const auto vectored = [] {
        EXPECT_EQ(app->aphmode, 5);
        EXPECT_EQ(app->aphon, 1);
        EXPECT_EQ(app->apson + app->apvon + app->apaon, 0);
    };
    run_cases({
        {"land", nullptr, landing, nullptr},
        {"lnd", nullptr, landing, nullptr},
        {"run land", nullptr, landing, nullptr},
        {"run lnd", nullptr, landing, nullptr},
        {"hold", hover_set_up, hovering, nullptr},
        {"hld", hover_set_up, hovering, nullptr},
        {"run hold", hover_set_up, hovering, nullptr},
        {"run hld", hover_set_up, hovering, nullptr},
        {"run target vectorland", vectored_set_up, vectored, nullptr},
        {"run tgt vctlnd", vectored_set_up, vectored, nullptr},
        {"run target vctlnd", vectored_set_up, vectored, nullptr},
        {"run altprofile", nullptr,
         [] {
             // The altitude profile selects vertical mode 8, puts 300 in panel reading 4, shows
             // the profile, and marks the HLD, VCT and ALT buttons together.
             EXPECT_EQ(app->apvmode, 8);
             EXPECT_EQ(app->apvon, 1);
             EXPECT_EQ(dlg_readings[4].value, 300.0);
             EXPECT_TRUE(show_profile);
             for (int b : {BTN_HLD, BTN_VCT, BTN_ALT}) EXPECT_TRUE(on(b)) << b;
         },
         nullptr},
        {"run apv", [] { app->aileronset = app->elevatorset = app->rudderset = 0.3; },
         [] {
             // Engaging vertical hold on its own zeroes all three control-surface settings and
             // marks ALT.
             EXPECT_EQ(app->apvon, 1);
             EXPECT_EQ(app->aileronset + app->elevatorset + app->rudderset, 0.0);
             EXPECT_TRUE(on(BTN_ALT));
         },
         nullptr},
        {"run aph", nullptr, [] { EXPECT_EQ(app->aphon, 1); EXPECT_TRUE(on(BTN_NAV)); }, nullptr},
    });
}

// Everything engaged, a plan running and waiting, a manoeuvre under way.
void everything_on()
{
    // Sets every engaged flag, a running and waiting plan, nonzero errors and every button, so
    // each stop form shows what it clears and what it leaves. use_trueheadings is on while
    // ouse_trueheadings is off, so "stop all" can be seen to turn it off.
    Autopilot& a = *app;
    a.fpactive = a.fpwaiting = 1;
    a.apvon = a.aphon = a.apaon = a.apson = 1;
    a.apvmode = 8;
    a.aphmode = 1;
    a.apamode = 3;
    a.apsmode = 2;
    a.climberror = a.speederrorsum = 1.0;
    a.aileronset = a.elevatorset = a.rudderset = 0.4;
    a.ignoregs = 1;
    show_profile = true;
    trackingmode = 4;
    ouse_trueheadings = false;
    use_trueheadings = true;
    for (int b = 0; b < DLG_BUTTON_COUNT; ++b) set_button(b, true);
}

TEST_F(ModeCommands, SwitchingOff)
{
    // These checks are shared by "stop" and "stop all". The flags, modes, profile and error sums
    // all go to zero, while every panel button stays marked.
    const auto all_off = [] {
        EXPECT_EQ(app->fpactive, 0);
        EXPECT_EQ(app->fpwaiting, 0);
        EXPECT_EQ(app->apvon + app->aphon + app->apaon + app->apson, 0);
        EXPECT_EQ(app->aphmode + app->apamode + app->apsmode, 0);
        EXPECT_FALSE(show_profile);
        EXPECT_EQ(app->climberror + app->speederrorsum, 0.0);
        for (int b = 0; b < DLG_BUTTON_COUNT; ++b) EXPECT_TRUE(on(b)) << b;  // buttons untouched
    };
    run_cases({
        {"stop", everything_on,
         [&] {
             all_off();
             // Plain "stop" also zeroes apvmode.
             EXPECT_EQ(app->apvmode, 0);
             EXPECT_EQ(trackingmode, 4);  // the manoeuvre is not ended
         },
         "Autopilot off."},
        {"stop all", everything_on,
         [&] {
             all_off();
             EXPECT_EQ(trackingmode, 0);
             EXPECT_EQ(app->apvmode, 2);  // ending a manoeuvre leaves altitude capture selected
             EXPECT_FALSE(use_trueheadings);
         },
         "Autopilot off."},
        {"stop aph", everything_on,
         [] {
             // Each single-channel stop clears only its own flag, mode and buttons; here the
             // vertical, attitude and speed holds stay engaged.
             EXPECT_EQ(app->aphon, 0);
             EXPECT_EQ(app->aphmode, 0);
             EXPECT_FALSE(on(BTN_NAV));
             EXPECT_EQ(app->apvon + app->apaon + app->apson, 3);
         },
         nullptr},
        {"stop aps", everything_on,
         [] {
             // Stopping speed hold unmarks SPD and MCH only; NAV, which belongs to horizontal
             // hold, stays marked.
             EXPECT_EQ(app->apson, 0);
             EXPECT_EQ(app->apsmode, 0);
             EXPECT_FALSE(on(BTN_SPD));
             EXPECT_FALSE(on(BTN_MCH));
             EXPECT_TRUE(on(BTN_NAV));
         },
         nullptr},
        {"stop apv", everything_on,
         [] {
             // Stopping vertical hold also hides the profile, clears ignoregs, and unmarks the
             // five vertical buttons. The flight plan keeps running.
             EXPECT_EQ(app->apvon, 0);
             EXPECT_EQ(app->apvmode, 0);
             EXPECT_FALSE(show_profile);
             EXPECT_EQ(app->ignoregs, 0);
             for (int b : {BTN_APR, BTN_VS, BTN_LVL, BTN_HLD, BTN_ALT}) EXPECT_FALSE(on(b)) << b;
             EXPECT_TRUE(on(BTN_HDG));
             EXPECT_EQ(app->fpactive, 1);
         },
         nullptr},
        {"stop apa", everything_on,
         [] {
             // Stopping attitude hold zeroes all three control-surface settings; vertical hold
             // stays on.
             EXPECT_EQ(app->apaon, 0);
             EXPECT_EQ(app->apamode, 0);
             EXPECT_EQ(app->aileronset + app->elevatorset + app->rudderset, 0.0);
             EXPECT_EQ(app->apvon, 1);
         },
         nullptr},
    });
}

// Lines that are claimed but change nothing: numbers missing, not numbers, not finite, or out of
// range, and the accepted no-op. They may answer (a bad number is said), nothing else. (Speeds
// and climb rates beyond their plausible range are not ignored but limited: tested with the
// settings commands.)
TEST_F(ModeCommands, IgnoredLinesChangeNothing)
{
    // "head 370" is here as well as in the heading rows: it changes no autopilot field and no
    // panel state, and leaves tracking mode 0 as it was.
    const char* lines[] = {
        "set alt x",         "set alt nan",        "set altitude 1e999", "set alt -inf",
        "set climb",         "set climb abc",      "set desc noaltadj",  "set climb noaltadj x",
        "set wpalt",         "set waypointaltitude inf",                 "set speed fast",
        "set ias nan",       "run speed",          "run speed nan",      "maintain spd x",
        "bank",              "bank 181",           "bank x",             "pitch -180.5",
        "pitch up",          "head 370",           "head -1",            "head x",
        "set heading nan",   "stop formation",     "set speed 1e300",    "set alt 1e300",
    };
    // The autopilot is compared byte for byte as its AutopilotRecord base, so any field a line
    // writes is caught.
    const std::size_t size = sizeof(AutopilotRecord);
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Autopilot& a = *app;
        // Fields get values other than zero before each line, so a line that writes a default
        // would still show up as a change.
        a.targetclimb = 3.0;
        a.targetaltitude = 1000.0;
        a.targetspeed = 50.0;
        a.targetheading = 10.0;
        a.targetbank = 5.0;
        a.targetpitch = 2.0;
        a.apvmode = 3;
        a.aileronset = 0.25;
        a.message[0] = '\0';
        set_button(BTN_HDG, true);
        dlg_readings[4].value = 42.0;
        trackingmode = 0;
        reachedaltitudeflag = true;
        // Snapshots of the record, the panel buttons and the readings are taken after setup and
        // just before the line runs.
        std::vector<unsigned char> record(size), buttons(sizeof dlg_buttons), readings(sizeof dlg_readings);
        std::memcpy(record.data(), static_cast<AutopilotRecord*>(app), size);
        std::memcpy(buttons.data(), dlg_buttons, sizeof dlg_buttons);
        std::memcpy(readings.data(), dlg_readings, sizeof dlg_readings);

        EXPECT_TRUE(run(line));
        // The reply is saved first, because the next step overwrites the message.
        const std::string said = a.message;
        // The message's bytes are copied back from the snapshot at their offset within the record,
        // so a permitted reply does not fail the byte comparison below.
        std::memcpy(a.message, record.data() + (reinterpret_cast<const unsigned char*>(a.message) -
                                                reinterpret_cast<const unsigned char*>(static_cast<AutopilotRecord*>(app))),
                    sizeof a.message);
        // Only four outcomes are allowed: no reply, or a reply beginning with one of three refusal
        // prefixes.
        EXPECT_TRUE(said.empty() || said.rfind("Bad number in '", 0) == 0 || said.rfind("Number missing in '", 0) == 0 ||
                    said.rfind("Bad heading in '", 0) == 0)
            << said;
        EXPECT_EQ(std::memcmp(record.data(), static_cast<AutopilotRecord*>(app), size), 0);
        EXPECT_EQ(std::memcmp(buttons.data(), dlg_buttons, sizeof dlg_buttons), 0);
        EXPECT_EQ(std::memcmp(readings.data(), dlg_readings, sizeof dlg_readings), 0);
        // No line may turn the profile display on, clear the reached-altitude flag, or start a
        // manoeuvre.
        EXPECT_FALSE(show_profile);
        EXPECT_TRUE(reachedaltitudeflag);
        EXPECT_EQ(trackingmode, 0);
    }
}

}  // namespace

namespace {

// Reuses the mode fixture and its run_cases driver under a separate suite name.
class ApproachCommand : public ModeCommands {};

TEST_F(ApproachCommand, SetIlsFollowsTheGlidePathAndHoldsARunningPlan)
{
    run_cases({
        {"set ils",
         [] {
             app->ignoregs = 1;
             ils_flare_set = true;  // left over from an earlier approach
         },
         [] {
             // "set ils" selects vertical mode 5, marks APR, follows the glide slope again, and
             // with no running plan leaves fpwaiting at 0.
             EXPECT_EQ(app->apvmode, 5);
             EXPECT_TRUE(on(BTN_APR));
             EXPECT_EQ(app->ignoregs, 0);
             EXPECT_FALSE(ils_flare_set);  // a new approach starts its one-shot steps afresh
             EXPECT_EQ(app->fpwaiting, 0);
         },
         nullptr},
        {"set approach", [] { plan(false, false, false); },
         [] {
             // With a plan running, "set approach" also marks the plan as waiting, with wait kind
             // 26.
             EXPECT_EQ(app->apvmode, 5);
             EXPECT_EQ(app->fpwaiting, 1);
             EXPECT_EQ(app->fpwaitkind, 26);
         },
         nullptr},
    });
    EXPECT_FALSE(run("set ils now"));  // exactly two words
}

}  // namespace
