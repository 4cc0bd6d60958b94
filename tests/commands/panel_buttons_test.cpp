// The panel's mode buttons without their widgets: which records change and which command lines
// each click sends, and `switch apbuttons off` clicking every engaged button off.
#include <algorithm>

#include "command_fixture.h"
#include "media/alert.h"
#include "ui/panel_buttons.h"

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

}  // namespace
