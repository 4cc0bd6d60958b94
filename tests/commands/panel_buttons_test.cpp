// The panel's mode buttons without their widgets: which records change and which command lines
// each click sends, and `switch apbuttons off` clicking every engaged button off.
#include <algorithm>
#include <cmath>
#include <ostream>

#include "command_fixture.h"
#include "core/alert.h"
#include "core/panel_buttons.h"
#include "core/panel_fields.h"

namespace {

class PanelButtons : public CommandFixture {
protected:
    // The command lines the interpreter received since the last call, without the click sounds.
    std::vector<std::string> sent()
    {
        std::vector<std::string> out;
        const std::vector<std::string> log = command_log();
        for (std::size_t i = seen_; i < log.size(); ++i) {
            const std::size_t at = log[i].find(" CMD: ");
            if (at == std::string::npos) continue;
            const std::string text = log[i].substr(at + 6);
            if (text.rfind("play sound", 0) != 0) out.push_back(text);
        }
        seen_ = log.size();
        return out;
    }

    void ap_on_with_channels()
    {
        minimum_speed = 60.0;  // kt: the 100 kt set-point below is one this aircraft may fly
        set_button(BTN_AP, true);
        app->altitude = 1000.0;
        app->panelaltitude = 5000.0;
        app->panelclimb = 700.0;
        ASSERT_TRUE(run("run apv"));
        ASSERT_TRUE(run("set heading 90"));
        ASSERT_TRUE(run("run speed 100"));
        set_button(BTN_ALT, true);
        set_button(BTN_LVL, true);
        sent();
    }

    std::size_t seen_ = 0;
};

using Lines = std::vector<std::string>;

TEST_F(PanelButtons, SwitchApbuttonsOffClicksEveryEngagedModeButtonOff)
{
    ap_on_with_channels();
    ASSERT_TRUE(app->apvon && app->apson && app->apaon);
    ASSERT_TRUE(run("switch apbuttons off"));
    for (int slot : {BTN_NAV, BTN_HDG, BTN_ALT, BTN_LVL, BTN_VS, BTN_SPD}) {
        EXPECT_FALSE(button(slot)) << slot;
        EXPECT_FALSE(dlg_marks[slot]) << slot;
    }
    EXPECT_TRUE(button(BTN_AP)) << "the master switch is not a mode button";
    EXPECT_FALSE(app->apaon);
    EXPECT_FALSE(app->apvon);
    EXPECT_FALSE(app->apson);
    const Lines lines = sent();
    for (const char* expected : {"stop apa", "stop apv", "stop aps"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << expected;
    EXPECT_NE(std::string(app->message).find("All AP buttons off."), std::string::npos);
}

TEST_F(PanelButtons, ClicksSendTheirCommandsAndSetTheirNeighbours)
{
    ap_on_with_channels();
    // HDG on: NAV off, the heading set-point flown.
    set_button(BTN_NAV, true);
    set_button(BTN_HDG, false);
    panel_button_clicked(BTN_HDG);
    EXPECT_TRUE(button(BTN_HDG));
    EXPECT_FALSE(button(BTN_NAV));
    EXPECT_EQ(sent(), (Lines{"stop apa", "stop aph", "head    90"}));

    // LVL off then on again with AP and ALT on: climb, altitude and the vertical channel.
    panel_button_clicked(BTN_LVL);
    EXPECT_FALSE(button(BTN_LVL));
    sent();
    panel_button_clicked(BTN_LVL);
    EXPECT_TRUE(button(BTN_LVL));
    EXPECT_TRUE(button(BTN_VS));
    EXPECT_EQ(sent(), (Lines{"set climb 700", "set alt 5000", "run apv"}));

    // HLD: the present altitude becomes the set-point, without a command.
    panel_button_clicked(BTN_HLD);
    EXPECT_TRUE(button(BTN_HLD));
    EXPECT_FALSE(button(BTN_LVL));
    EXPECT_DOUBLE_EQ(app->targetaltitude, 1000.0);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PanelButtons, ButtonsThatDoNotApplyStayOff)
{
    set_button(BTN_AP, true);
    app->helicopter = 0;
    panel_button_clicked(BTN_TO);  // helicopter only
    EXPECT_FALSE(button(BTN_TO));
    panel_button_clicked(BTN_VCT);  // neither vector mode applies
    EXPECT_FALSE(button(BTN_VCT));
    EXPECT_FALSE(dlg_marks[BTN_VCT]);
    panel_button_clicked(BTN_INV);  // inverted flight needs Ctrl
    EXPECT_FALSE(button(BTN_INV));
    EXPECT_FALSE(reverse);
    panel_button_clicked(BTN_INV, true);
    EXPECT_TRUE(button(BTN_INV));
    EXPECT_TRUE(reverse);
    panel_button_clicked(BTN_INV, true);
    EXPECT_FALSE(reverse);
    EXPECT_TRUE(sent().empty());
}

TEST_F(PanelButtons, MasterSwitchOffStopsEverything)
{
    ap_on_with_channels();
    app->brakeshold = 1;
    panel_button_clicked(BTN_AP);
    EXPECT_FALSE(button(BTN_AP));
    EXPECT_FALSE(app->brakeshold);
    EXPECT_FALSE(app->apvon || app->apaon || app->apson);
    EXPECT_EQ(sent(), (Lines{"stop all"}));

    // On again: the engaged buttons bring their set-points back; before the first cycle with a
    // running simulation the speed is given as a number, not taken from the present speed.
    panel_button_clicked(BTN_AP);
    EXPECT_TRUE(button(BTN_AP));
    EXPECT_TRUE(alertmode);
    EXPECT_EQ(sent(), (Lines{"set alt 5000", "run apv", "head  90", "run speed 51.444400"}));
}

// "switch ap on|off" works the master as a click on the AP button does: the same records and
// the same command lines. A master already in the asked state is left alone (a click would
// switch it the other way).
TEST_F(PanelButtons, SwitchApCommandWorksTheMasterAsItsButtonDoes)
{
    ap_on_with_channels();
    app->brakeshold = 1;
    ASSERT_TRUE(run("switch ap off"));
    EXPECT_FALSE(button(BTN_AP));
    EXPECT_FALSE(dlg_marks[BTN_AP]);
    EXPECT_FALSE(app->brakeshold);
    EXPECT_FALSE(app->apvon || app->apaon || app->apson);
    EXPECT_EQ(sent(), (Lines{"switch ap off", "stop all"}));

    ASSERT_TRUE(run("switch ap off"));
    EXPECT_FALSE(button(BTN_AP));
    EXPECT_EQ(sent(), (Lines{"switch ap off"}));
    EXPECT_NE(std::string(app->message).find("already off"), std::string::npos);

    alertmode = false;
    ASSERT_TRUE(run("switch ap on"));
    EXPECT_TRUE(button(BTN_AP));
    EXPECT_TRUE(dlg_marks[BTN_AP]);
    EXPECT_TRUE(alertmode);
    EXPECT_EQ(sent(), (Lines{"switch ap on", "set alt 5000", "run apv", "head  90", "run speed 51.444400"}));

    ASSERT_TRUE(run("switch ap on"));
    EXPECT_TRUE(button(BTN_AP));
    EXPECT_EQ(sent(), (Lines{"switch ap on"}));
    EXPECT_NE(std::string(app->message).find("already on"), std::string::npos);
}

}  // namespace

namespace {

// Arrow and wheel steps on the set-point fields: (field, start value, up, ctrl, shift) -> value.
struct StepCase {
    PanelField field;
    double start;
    bool up, ctrl, shift;
    double expected;
};

void PrintTo(const StepCase& c, std::ostream* os)
{
    static const char* const names[FIELD_COUNT] = {"course", "speed", "heading", "vertical speed", "altitude"};
    *os << (c.field >= 0 && c.field < FIELD_COUNT ? names[c.field] : "?") << " " << c.start << (c.up ? " up" : " down")
        << (c.ctrl ? " with ctrl" : "") << (c.shift ? " with shift" : "") << " -> " << c.expected;
}

class PanelFieldSteps : public CommandFixture, public ::testing::WithParamInterface<StepCase> {};

double panel_value(PanelField f)
{
    switch (f) {
    case FIELD_COURSE: return app->panelcourse;
    case FIELD_HEADING: return app->panelheading;
    case FIELD_SPEED: return app->panelspeed;
    case FIELD_VS: return app->panelclimb;
    case FIELD_ALT: return app->panelaltitude;
    default: return -1.0;
    }
}

void set_panel_value(PanelField f, double v)
{
    switch (f) {
    case FIELD_COURSE: app->panelcourse = v; break;
    case FIELD_HEADING: app->panelheading = v; break;
    case FIELD_SPEED: app->panelspeed = v; break;
    case FIELD_VS: app->panelclimb = v; break;
    case FIELD_ALT: app->panelaltitude = v; break;
    default: break;
    }
}

TEST_P(PanelFieldSteps, StepsAndLimits)
{
    const StepCase c = GetParam();
    set_panel_value(c.field, c.start);
    panel_field_step(c.field, c.up, c.ctrl, c.shift, false);
    EXPECT_NEAR(panel_value(c.field), c.expected, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelFieldSteps,
    ::testing::Values(StepCase{FIELD_HEADING, 359, true, false, false, 360},
                      StepCase{FIELD_HEADING, 360, true, false, false, 0},
                      StepCase{FIELD_HEADING, 0, false, false, false, 360},
                      StepCase{FIELD_HEADING, 360, false, false, false, 359},
                      StepCase{FIELD_COURSE, 360, true, false, false, 0},
                      StepCase{FIELD_ALT, 1234, true, false, false, 1300},
                      StepCase{FIELD_ALT, 1234, false, false, false, 1100},
                      StepCase{FIELD_ALT, 1234, true, false, true, 2200},
                      StepCase{FIELD_ALT, 1234, true, true, false, 1235},
                      StepCase{FIELD_ALT, 1234, true, true, true, 1235},  // Ctrl wins
                      StepCase{FIELD_ALT, 50, false, false, false, 0},
                      StepCase{FIELD_VS, 250, true, false, false, 400},
                      StepCase{FIELD_VS, 250, false, false, false, 200},
                      StepCase{FIELD_VS, -250, true, false, false, -100},
                      StepCase{FIELD_VS, -250, false, false, false, -300},
                      StepCase{FIELD_SPEED, 0, false, false, false, 0},
                      StepCase{FIELD_SPEED, 100, true, false, true, 110}));

TEST_F(PanelButtons, SpeedStepsFollowTheSpeedUnit)
{
    show_knt = true;
    app->panelspeed = 100.0;
    panel_field_step(FIELD_SPEED, true, false, false, false);
    EXPECT_NEAR(app->targetspeed, 101.0 * KNOTS, 1e-9);
    EXPECT_STREQ(panel_field_text[FIELD_SPEED], "101");

    // MCH twice: neither knots nor Mach, the field in metres per second.
    panel_button_clicked(BTN_MCH);
    EXPECT_TRUE(show_mach);
    panel_button_clicked(BTN_MCH);
    EXPECT_FALSE(show_mach);
    EXPECT_FALSE(show_knt);
    app->panelspeed = 0.5;
    panel_field_step(FIELD_SPEED, true, false, false, true);
    EXPECT_NEAR(app->panelspeed, 0.51, 1e-9);
    EXPECT_NEAR(app->targetspeed, 0.51, 1e-9);
    EXPECT_STREQ(panel_field_text[FIELD_SPEED], "0.51");
}

TEST_F(PanelButtons, TypedFieldsTakeDigitsOnly)
{
    app->targetheading = 90.0;
    EXPECT_TRUE(panel_field_typed(FIELD_HEADING, "0250"));
    EXPECT_STREQ(panel_field_text[FIELD_HEADING], "   250");
    EXPECT_DOUBLE_EQ(app->targetheading, 250.0);
    EXPECT_TRUE(panel_field_typed(FIELD_HEADING, "400"));
    EXPECT_DOUBLE_EQ(app->targetheading, 0.0);
    for (const char* bad : {"12a", "-5", "1.5", " 7"}) {
        EXPECT_FALSE(panel_field_typed(FIELD_ALT, bad)) << bad;
        EXPECT_FALSE(panel_field_typed(FIELD_HEADING, bad)) << bad;
    }
    EXPECT_DOUBLE_EQ(app->targetheading, 0.0);
    EXPECT_TRUE(panel_field_typed(FIELD_ALT, "5000"));
    EXPECT_DOUBLE_EQ(app->targetaltitude, 5000.0 * FEET);
    EXPECT_TRUE(panel_field_typed(FIELD_VS, "600"));
    EXPECT_DOUBLE_EQ(app->targetclimb, 600.0 / 60.0 * FEET);
    // A run of digits far beyond any altitude is still a finite number.
    EXPECT_TRUE(panel_field_typed(FIELD_ALT, std::string(300, '9').c_str()));
    EXPECT_TRUE(std::isfinite(app->targetaltitude));
}

TEST_F(PanelButtons, ReadoutsNameModeDistanceAndStatus)
{
    app->fpactive = 1;
    trackingmode = 3;
    app->targetdistance = 150000.0;
    dlg_readings[7].value = 150000.0;
    app->heading = 5.0;
    app->ias = 100.0 * KNOTS;
    app->climbrate = 500.0 / 60.0 * FEET;
    app->altitude = 1234.0 * FEET;
    PanelReadouts r = panel_readouts();
    EXPECT_STREQ(r.mode, "FP TR");
    EXPECT_STREQ(r.distance, "  81");
    EXPECT_STREQ(r.status, "HDG 005 deg IAS: 0100 knt VS: 0500 ft/m ALT: 01234 ft");
    app->fpactive = 0;
    app->targetdistance = dlg_readings[7].value = 1852.0;
    r = panel_readouts();
    EXPECT_STREQ(r.mode, "TR");
    EXPECT_STREQ(r.distance, "  1.0");
    trackingmode = 0;
}

}  // namespace
