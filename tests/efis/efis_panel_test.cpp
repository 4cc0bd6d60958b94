// The EFIS panel's logic without a display: its controls and their limits, the wheel, paging of
// the text pages, and clicks resolved against what the last composed frame plotted.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QWidget>

#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "core/flight_record.h"
#include "efis/efis_menu.h"
#include "efis/efis_panel.h"
#include "efis/efis_state.h"
#include "efis_scene.h"
#include "flightcontrol/manoeuvres.h"
#include "simlink/traffic.h"
#include "support/desktop_fixture.h"

namespace {

using namespace efis_scene;

// Fixture for the panel tests. Each test starts from reset map state and a fixed drawing area, and
// the click positions the tests compute from exscale and eyscale rest on the values set here.
class EfisPanelLogic : public ::testing::Test {
protected:
    // The order matters. The application exists first, and the no-display switch is set before any
    // panel or frame is built. The autopilot is created once and then reused. Only after that are
    // the map state reset and the area sized.
    void SetUp() override
    {
        test_application();
        efis_force_no_display(true);  // the logic must not need one
        // app survives from test to test with its target list, so tests that change shared globals
        // such as trackingtarget, efis_statuspage or onground put them back at their end.
        if (!app) create_autopilot();
        reset_map_state();
        renderpanelwidth = AREA_W;
        renderpanelheight = AREA_H;
        // exscale and eyscale map a 239 x 243 reference layout onto the real area. Bands written
        // in reference units, such as eyscale * 56 to eyscale * 223, therefore follow AREA_W and
        // AREA_H.
        exscale = renderpanelwidth / 239.0;
        eyscale = renderpanelheight / 243.0;
    }
    // Client coordinates of an entry's pixel.
    static int cx(int i) { return app->targets[i].screenx + renderpanelx; }
    // screenx and screeny are relative to the drawing area, so adding renderpanelx and
    // renderpanely gives the client coordinate the button handlers take. They are current only
    // after efis_compose_frame has run for this state.
    static int cy(int i) { return app->targets[i].screeny + renderpanely; }
};

// Each step sets the value, presses the named button once and checks the clamp. The offsets stay
// within 1..3 and userzoom within 1..8. The last row shows that an out-of-range start of 40 ends
// at 8 rather than at 41.
TEST_F(EfisPanelLogic, ButtonsAndTheirLimits)
{
    struct Step {
        const char* button;
        int* value;
        int start, expected;
    } steps[] = {
        {"<", &efislatoffset, 2, 1}, {"<", &efislatoffset, 1, 1}, {">", &efislatoffset, 2, 3},
        {">", &efislatoffset, 3, 3}, {"up", &efisantoffset, 1, 2},  {"up", &efisantoffset, 3, 3},
        {"down", &efisantoffset, 2, 1}, {"down", &efisantoffset, 1, 1}, {"A+", &userzoom, 4, 5},
        {"A+", &userzoom, 8, 8},     {"A-", &userzoom, 2, 1},      {"A-", &userzoom, 1, 1},
        {"A+", &userzoom, 40, 8},  // a bad saved value is brought into range
    };
    for (const Step& s : steps) {
        *s.value = s.start;
        efis_button(s.button);
        EXPECT_EQ(*s.value, s.expected) << s.button << " from " << s.start;
    }
}

// With no route, W+ leaves waypointtocenter at 0 but still switches centermode to 2. With 3 route
// points, five presses stop at index 2 and five W- presses stop at 0. "center" goes back to mode 1
// and clears the pan offsets.
TEST_F(EfisPanelLogic, WaypointCentringStaysOnTheRoute)
{
    app->routepointsshown = 0;
    efis_button("W+");
    EXPECT_EQ(waypointtocenter, 0);  // no route: stays at 0
    EXPECT_EQ(centermode, 2);
    app->routepointsshown = 3;
    for (int k = 0; k < 5; ++k) efis_button("W+");
    EXPECT_EQ(waypointtocenter, 2);
    for (int k = 0; k < 5; ++k) efis_button("W-");
    EXPECT_EQ(waypointtocenter, 0);
    useroffsx = 30;
    useroffsy = -60;
    efis_button("center");
    EXPECT_EQ(centermode, 1);
    EXPECT_EQ(useroffsx, 0);
    EXPECT_EQ(useroffsy, 0);
}

// The list names map onto efismode as nav 0, status 1, info 2 and flightplan 3. The two navigation
// entries differ only in mapmode (0 north up, 1 moving map), and choosing the moving map clears
// useroffsx. Each range string sets radardlg_range to its numeric value.
TEST_F(EfisPanelLogic, ListsSetModeAndRange)
{
    efis_mode_selected("Navigation - north orientated");
    EXPECT_EQ(efismode, 0);
    EXPECT_EQ(mapmode, 0);
    efis_mode_selected("Flight Status");
    EXPECT_EQ(efismode, 1);
    efis_mode_selected("Flightplan");
    EXPECT_EQ(efismode, 3);
    efis_mode_selected("Info");
    EXPECT_EQ(efismode, 2);
    useroffsx = 30;
    efis_mode_selected("Navigation - moving map");
    EXPECT_EQ(efismode, 0);
    EXPECT_EQ(mapmode, 1);
    EXPECT_EQ(useroffsx, 0);
    for (const char* r : {"2", "5", "10", "30", "50", "100", "200"}) {
        efis_range_selected(r);
        EXPECT_EQ(radardlg_range, std::atof(r));
    }
}

// One wheel call per row. Ctrl steps 1 nm per notch, Ctrl+Shift steps 0.1, and no modifier changes
// nothing. Results clamp to 0.1..200, so 199.5 + 2 gives 200. A stored 0 acts as 0.1, so one notch
// gives 1.1. NaN ends at 11, as if it had started from 10.
TEST_F(EfisPanelLogic, WheelStepsAndLimits)
{
    struct Case {
        double start;
        int notches;
        unsigned keys;
        double expected;
    } cases[] = {{10, 1, EFIS_CTRL, 11},           {10, -1, EFIS_CTRL, 9},
                 {10, 1, EFIS_CTRL | EFIS_SHIFT, 10.1}, {0.1, -3, EFIS_CTRL, 0.1},
                 {199.5, 2, EFIS_CTRL, 200},       {10, 1, 0, 10},
                 {0, 1, EFIS_CTRL, 1.1},  // a stored 0 counts as the smallest range
                 {NAN, 1, EFIS_CTRL, 11}};
    for (const Case& c : cases) {
        radardlg_range = c.start;
        efis_wheel(c.notches, c.keys);
        EXPECT_NEAR(radardlg_range, c.expected, 1e-9) << c.start << " " << c.notches << " " << c.keys;
    }
}

// Twenty lines fill two console pages. A click below the middle of the text band pages forward and
// a click above it pages back. The page stays within 0..1.
TEST_F(EfisPanelLogic, PagingStopsAtTheLastPageWithLines)
{
    for (int k = 0; k < 20; ++k) add_efisline("line", 10, EFIS_GREEN);
    efismode = 2;
    // top and bottom bound the text band in the 239 x 243 reference layout, scaled. mid is the
    // dividing pixel, and a click exactly on it does nothing.
    const int top = int(eyscale * 56), bottom = int(eyscale * 223), mid = top + (bottom - top) / 2;
    const int x = 100;
    efis_left_button_down(x, mid + 10, 0);
    EXPECT_EQ(efispage, 1);
    efis_left_button_down(x, mid + 10, 0);
    EXPECT_EQ(efispage, 1);  // two pages of lines: no third
    efis_left_button_down(x, mid, 0);
    EXPECT_EQ(efispage, 1);  // exactly at mid: nothing
    efis_left_button_down(x, mid - 10, 0);
    EXPECT_EQ(efispage, 0);
    efis_left_button_down(x, mid - 10, 0);
    EXPECT_EQ(efispage, 0);

    // The status pages keep their own page: three of them, the console's page untouched.
    efismode = 1;
    // The status mode pages with efis_statuspage. Four forward clicks from 0 stop at 2, which
    // means three pages, while efispage keeps the 1 set here.
    efispage = 1;
    for (int k = 0; k < 4; ++k) efis_left_button_down(x, mid + 10, 0);
    EXPECT_EQ(efis_statuspage, 2);
    EXPECT_EQ(efispage, 1);
    // efis_statuspage is global and outlives the test, so it is put back to 0.
    efis_statuspage = 0;
}

// A frame is composed first so that plotted and screenx/screeny describe what is on screen, since
// the hit test reads them. With a 30 nm range, OAK must be plotted for the clicks below to mean
// anything.
TEST_F(EfisPanelLogic, ClicksSelectQueueAndToggle)
{
    const Ksfo s = ksfo(4, 0);
    radardlg_range = 30;
    // Clearing every selection slot lets the assertions see only this test's clicks.
    app->selectedtarget = app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
    ASSERT_TRUE(efis_compose_frame());
    ASSERT_TRUE(app->targets[s.vor_oak].plotted);

    // Ctrl-click toggles the fixes and selects nothing.
    efis_left_button_down(cx(s.vor_oak), cy(s.vor_oak), EFIS_CTRL);
    EXPECT_FALSE(showfix);
    EXPECT_EQ(app->selectedtarget, 0);
    efis_left_button_down(cx(s.vor_oak), cy(s.vor_oak), EFIS_SHIFT);
    EXPECT_FALSE(showicao);

    // A plain click 3 px from a plotted VOR selects it.
    efis_left_button_down(cx(s.vor_oak) + 3, cy(s.vor_oak) - 3, 0);
    EXPECT_EQ(app->selectedtarget, s.vor_oak);
    EXPECT_EQ(app->currenttarget, s.vor_oak);
    // A plain click selects the entry, makes it the current target and copies its ident to
    // oldtargetstr.
    EXPECT_STREQ(oldtargetstr, "OAK");

    // 10 px away is outside the hit box.
    app->selectedtarget = 0;
    efis_left_button_down(cx(s.vor_oak) + 10, cy(s.vor_oak), 0);
    EXPECT_EQ(app->selectedtarget, 0);

    // A click where nothing is still ends a tracking mode.
    trackingtarget = 2;
    // Pixel 5, 5 lies inside the area but hits no entry, and it still ends tracking.
    efis_left_button_down(5 + renderpanelx, 5 + renderpanely, 0);
    EXPECT_EQ(trackingtarget, 0);

    // Outside the drawing area nothing changes, not even tracking.
    trackingtarget = 2;
    // Local column 0 and the row just below the area count as outside. The handler returns false
    // there and leaves tracking untouched.
    EXPECT_FALSE(efis_left_button_down(renderpanelx, 100, 0));
    EXPECT_FALSE(efis_left_button_down(100, int(renderpanelheight) + renderpanely, 0));
    EXPECT_EQ(trackingtarget, 2);
    trackingtarget = 0;
}

// Right clicks fill nexttarget, nexttarget2 and nexttarget3 in click order. The fourth click
// leaves the three slots as they are, and oldtargetstr5 carries the third entry's ident.
TEST_F(EfisPanelLogic, FourRightClicksFillThreeSlots)
{
    ksfo(4, 0);
    radardlg_range = 30;
    app->selectedtarget = app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
    ASSERT_TRUE(efis_compose_frame());
    // The right-button area lies inside the drawing area's middle: pick entries there.
    std::vector<int> candidates;
    // Candidates are plotted entries strictly inside the right-button band (x 17..218, y 56..223
    // in reference units) with a 2 px margin. efis_hit_entry must also resolve each one's pixel to
    // itself, so that overlapping symbols do not hand the click to a neighbour. Index 0 is skipped
    // because 0 in a slot means empty.
    for (int i = 1; i < app->targetcount; ++i) {
        const int x = cx(i), y = cy(i);
        if (app->targets[i].plotted && x > exscale * 17 + 2 && x < exscale * 218 - 2 && y > eyscale * 56 + 2 &&
            y < eyscale * 223 - 2 && efis_hit_entry(x, y, false) == i)
            candidates.push_back(i);
    }
    ASSERT_GE(candidates.size(), 4u);
    for (int k = 0; k < 4; ++k) efis_right_button_down(cx(candidates[k]), cy(candidates[k]), 0);
    EXPECT_EQ(app->nexttarget, candidates[0]);
    EXPECT_EQ(app->nexttarget2, candidates[1]);
    EXPECT_EQ(app->nexttarget3, candidates[2]);
    EXPECT_STREQ(oldtargetstr5, app->targets[candidates[2]].ident);
    // Alt: to the console page and back.
    efis_right_button_down(cx(candidates[0]), cy(candidates[0]), EFIS_ALT);
    EXPECT_EQ(efismode, 2);
    efis_right_button_down(cx(candidates[0]), cy(candidates[0]), EFIS_ALT);
    EXPECT_EQ(efismode, 0);
    // Ctrl held: ignored.
    app->nexttarget = 0;
    efis_right_button_down(cx(candidates[3]), cy(candidates[3]), EFIS_CTRL);
    EXPECT_EQ(app->nexttarget, 0);
    // Outside the right-button area (left of it, above it) nothing changes, Alt or not.
    trackingtarget = 2;
    // Points on the band's left edge (exscale * 17) and top edge (eyscale * 56) count as outside.
    // There, both Alt and plain right clicks return false and change nothing.
    for (const auto& [x, y] : {std::pair{int(exscale * 17), cy(candidates[3])}, std::pair{cx(candidates[3]), int(eyscale * 56)}}) {
        EXPECT_FALSE(efis_right_button_down(x, y, EFIS_ALT));
        EXPECT_FALSE(efis_right_button_down(x, y, 0));
    }
    EXPECT_EQ(efismode, 0);
    EXPECT_EQ(app->nexttarget, 0);
    EXPECT_EQ(trackingtarget, 2);
    trackingtarget = 0;
}

// This imitates a target-list rebuild after a frame. OAK's record is copied one place on, and the
// old index becomes a different navaid named NEW that still holds OAK's pixel and plotted flag.
// The click is expected to select the entry OAK now sits at, not whatever holds its old index.
TEST_F(EfisPanelLogic, AClickFindsTheShownEntryAfterARebuild)
{
    const Ksfo s = ksfo(0, 0);
    radardlg_range = 30;
    ASSERT_TRUE(efis_compose_frame());
    const int x = cx(s.vor_oak), y = cy(s.vor_oak);
    // A rebuild moves OAK one place on; the old position now holds another navaid that still
    // carries OAK's old pixel position and plotted flag.
    const TARGET_INDEX oak = app->targets[s.vor_oak];
    app->targets[s.vor_oak + 1] = oak;
    app->targets[s.vor_oak].type = 9;
    std::snprintf(app->targets[s.vor_oak].ident, sizeof app->targets[s.vor_oak].ident, "NEW");
    efis_left_button_down(x, y, 0);
    EXPECT_EQ(app->selectedtarget, s.vor_oak + 1);
    EXPECT_STREQ(oldtargetstr, "OAK");
}

// Without a display, create_efis_panel still builds the widgets. A saved 150 x 120 is replaced by
// the defaults (width 300) and the welcome alert is raised. After size_EFIS(400, 350) the picture
// is 325 x 290 at 30, 40, that is 75 px narrower and 60 px lower. A+ sits 35 px from the right at
// y = 350 * 40 / 198. "center" is disabled with no route loaded.
TEST_F(EfisPanelLogic, PanelWithoutADisplay)
{
    efisfullwidth = 150;  // a saved size too small to be real: the defaults
    efisfullheight = 120;
    ASSERT_TRUE(create_efis_panel(nullptr));
    ASSERT_NE(hEfisWindow, nullptr);
    EXPECT_EQ(efisfullwidth, 300);
    EXPECT_FALSE(efis_surface_exists());
    EXPECT_TRUE(alertmode);  // the welcome box
    EXPECT_EQ(std::string(alerttitle).rfind("Welcome to Skyvane V", 0), 0u);
    EXPECT_STREQ(alertline2, "(AP button on the AP panel)");
    alertmode = false;
    UpdateRadarDlg();  // returns at once
    size_EFIS(400, 350);
    EXPECT_EQ(renderpanelwidth, 325);
    EXPECT_EQ(renderpanelheight, 290);
    auto* picture = hEfisWindow->findChildren<QWidget*>().front();
    EXPECT_EQ(picture->geometry(), QRect(30, 40, 325, 290));
    auto* aplus = hEfisWindow->findChild<QPushButton*>("A+");
    ASSERT_NE(aplus, nullptr);
    EXPECT_EQ(aplus->geometry(), QRect(400 - 35, int(350 * 40.0 / 198), 25, 25));
    auto* center = hEfisWindow->findChild<QPushButton*>("center");
    EXPECT_FALSE(center->isEnabled());
    auto* modes = hEfisWindow->findChild<QComboBox*>("mode list");
    EXPECT_EQ(modes->count(), 5);
    auto* ranges = hEfisWindow->findChild<QComboBox*>("range list");
    EXPECT_EQ(ranges->currentText(), "10");
    destroy_efis_panel();
    EXPECT_EQ(hEfisWindow, nullptr);
}

// Returns the first item on this one level whose label matches exactly, or nullptr. Submenus are
// searched by passing ->sub.
const QuickMenuItem* find_item(const std::vector<QuickMenuItem>& items, const std::string& label)
{
    for (const QuickMenuItem& i : items)
        if (i.label == label) return &i;
    return nullptr;
}

// Flattens one level to strings, with separators as "-", so the whole order, separators included,
// is compared in one assertion.
std::vector<std::string> labels(const std::vector<QuickMenuItem>& items)
{
    std::vector<std::string> out;
    for (const QuickMenuItem& i : items) out.push_back(i.separator ? "-" : i.label);
    return out;
}

// Ground state with the engine off and no pushback fixes the top-level order. The Say submenu
// holds 1 + 11 + 13 + 6 + 1 = 32 entries. Picking "Start pushback" sets efis_pushback, and the
// rebuilt menu shows "Stop pushback" at position 4.
TEST_F(EfisPanelLogic, QuickSelectMenuOnTheGround)
{
    const Ksfo s = ksfo(0, 0);
    app->onground = 1;
    enginerunning = false;
    efis_pushback = false;
    const auto m = build_quickselect_menu();
    EXPECT_EQ(labels(m), (std::vector<std::string>{"Say", "View mode", "Range", "-", "Start pushback", "Start engine",
                                                  "Remember airport as home", "Taxi to runway ...", "Run takeoff",
                                                  "Fly to nearest airport"}));
    const QuickMenuItem* taxi = find_item(m, "Taxi to runway ...");
    ASSERT_EQ(taxi->sub.size(), 1u);
    EXPECT_EQ(taxi->sub[0].commands, std::vector<std::string>{"taxi holdingpoint KSFO 28R"});
    EXPECT_EQ(find_item(m, "Say")->sub.size(), 1u + 11 + 13 + 6 + 1);
    EXPECT_EQ(find_item(find_item(m, "Say")->sub, "Passengers Safety")->commands,
              (std::vector<std::string>{"play sound signs", "speakf crew_safety"}));
    run_quickselect_pick(*find_item(m, "Start pushback"));
    EXPECT_TRUE(efis_pushback);
    EXPECT_EQ(labels(build_quickselect_menu())[4], "Stop pushback");
    run_quickselect_pick(*find_item(find_item(m, "Range")->sub, "50 miles"));
    EXPECT_EQ(radardlg_range, 50);
    run_quickselect_pick(*find_item(find_item(m, "View mode")->sub, "Flightplan"));
    EXPECT_EQ(efismode, 3);
    // onground and efis_pushback are globals shared with later tests, so both are reset here.
    app->onground = 0;
    efis_pushback = false;
    (void)s;
}

// Every target is set 200 km away, the altitude to 12000 ft, helicopter mode off and KSFO
// selected. The climb sign comes from the target altitude against the current one: 10000 gives
// -1500 and 15000 gives +1500.
TEST_F(EfisPanelLogic, QuickSelectMenuInTheAir)
{
    const Ksfo s = ksfo(50, 0);
    app->onground = 0;
    for (int i = 1; i < app->targetcount; ++i) app->targets[i].range = 200;  // km
    app->altitude = 12000 * FEET;
    dlg_buttons[BTN_HELI].engaged = false;
    app->selectedtarget = s.airport;
    auto m = build_quickselect_menu();
    EXPECT_NE(find_item(m, "Fly ILS autolanding at KSFO"), nullptr);  // a runway of KSFO has an ILS
    EXPECT_EQ(find_item(m, "Fly ILS autolanding at KSFO")->commands, std::vector<std::string>{"fly normal ilslanding KSFO"});
    EXPECT_EQ(find_item(find_item(m, "Fly GPS autoland at KSFO")->sub, "Short")->commands,
              std::vector<std::string>{"fly short autolanding KSFO"});
    EXPECT_EQ(find_item(m, "Take me to finals runway KSFO"), nullptr);  // an airport, not a runway
    const auto& alt = find_item(m, "Fly altitude")->sub;
    EXPECT_EQ(find_item(alt, "10000")->commands,
              (std::vector<std::string>{"set alt 10000.000000", "set climb -1500.000000", "run apv"}));
    EXPECT_EQ(find_item(alt, "15000")->commands[1], "set climb 1500.000000");
    // Traffic: the nearest 40 of 40 aircraft (every fifth of the 50 is a helicopter), nearest first.
    const auto& planes = find_item(m, "Planes")->sub;
    ASSERT_EQ(planes.size(), 40u);
    EXPECT_EQ(planes[0].commands.back(), "headtarget");
    // VOR entries select then head to the target; a runway entry only selects.
    EXPECT_EQ(find_item(m, "VOR")->sub[0].commands[0].rfind("select ", 0), 0u);

    // A runway without ILS selected: no ILS entry, the finals submenu with two blanks.
    app->targets[s.rwy28r].type = 15;
    // Type 15 marks the selected runway as one without ILS, so the ILS entry disappears and the
    // finals entries are offered instead.
    app->selectedtarget = s.rwy28r;
    m = build_quickselect_menu();
    EXPECT_EQ(find_item(m, "Fly ILS autolanding at KSFO 28R"), nullptr);
    EXPECT_EQ(find_item(find_item(m, "Take me to finals runway KSFO 28R")->sub, "Normal")->commands,
              std::vector<std::string>{"fly normal finals  KSFO 28R"});
    const auto& runways = find_item(m, "Near runways")->sub;
    ASSERT_FALSE(runways.empty());
    EXPECT_EQ(runways[0].commands, std::vector<std::string>{"select KSFO 28R"});

    // Helicopter mode.
    dlg_buttons[BTN_HELI].engaged = true;
    // With helicopter mode engaged, the landing entries change to Hover and Land (run target
    // vectorland), and the GPS autoland entry is absent.
    m = build_quickselect_menu();
    EXPECT_NE(find_item(m, "Hover here ..."), nullptr);
    EXPECT_EQ(find_item(m, "Land at KSFO 28R")->commands, std::vector<std::string>{"run target vectorland"});
    EXPECT_EQ(find_item(m, "Fly GPS autoland at KSFO 28R"), nullptr);
    dlg_buttons[BTN_HELI].engaged = false;
}

// Setting targetcount to 1 drops the earlier entries before 45 VORs are added. The submenu is
// expected to list the 40 nearest, nearest first, followed by a disabled "... 5 more", making 41
// items.
TEST_F(EfisPanelLogic, TargetSubmenusStopAtFortyNearestFirst)
{
    ksfo(0, 0);
    app->onground = 0;
    app->targetcount = 1;
    for (int k = 0; k < 45; ++k) {
        char id[8];
        std::snprintf(id, sizeof id, "V%02d", k);
        // Latitude 37.62 + 0.01 * (45 - k): k = 0 lies at 38.07 and k = 44 at 37.63, so distance
        // falls as k rises.
        const int i = add(5, id, "", 37.62 + 0.01 * (45 - k), -122.38, 110);  // V44 nearest
        app->targets[i].range = 500;
    }
    const auto m = build_quickselect_menu();
    const auto& vors = find_item(m, "VOR")->sub;
    ASSERT_EQ(vors.size(), 41u);
    EXPECT_EQ(vors[0].label.substr(0, 3), "V44");
    EXPECT_EQ(vors[40].label, "... 5 more");
    EXPECT_FALSE(vors[40].enabled);
}

// print and echo switch to the console page and append a green line. The text keeps one leading
// space, and the extra spaces before "spaced" do not survive. cls empties the lines (efiscurrline
// 0) and also shows the console. An unknown efismode keyword returns false and leaves the last
// mode, 1.
TEST_F(EfisPanelLogic, ConsolePageCommands)
{
    efismode = 0;
    EXPECT_TRUE(command("print a b"));
    EXPECT_EQ(efismode, 2);
    EXPECT_EQ(efiscurrline, 1);
    EXPECT_STREQ(efislines[0].text, " a b");
    EXPECT_EQ(efislines[0].color, EFIS_GREEN);
    EXPECT_TRUE(command("echo   spaced"));
    EXPECT_STREQ(efislines[1].text, " spaced");
    efismode = 0;
    EXPECT_TRUE(command("cls"));
    EXPECT_EQ(efismode, 2);
    EXPECT_EQ(efiscurrline, 0);
    struct {
        const char* line;
        int mode;
    } modes[] = {{"efismode nav", 0}, {"efismode console", 2}, {"efismode flightplan", 3}, {"efismode status", 1}};
    for (const auto& m : modes) {
        EXPECT_TRUE(command(m.line)) << m.line;
        EXPECT_EQ(efismode, m.mode) << m.line;
    }
    EXPECT_FALSE(command("efismode map"));
    EXPECT_EQ(efismode, 1);
}

// A loaded plan enables the route buttons, and they then centre the map on its points in turn.
TEST_F(EfisPanelLogic, RouteButtonsStepThroughALoadedPlan)
{
    ksfo();
    app->routepointsshown = 0;
    mapmode = 0;
    // routepointsshown is 0 when the panel is built, so W+ must start disabled.
    ASSERT_TRUE(create_efis_panel(nullptr));
    auto* wplus = hEfisWindow->findChild<QPushButton*>("W+");
    auto* wminus = hEfisWindow->findChild<QPushButton*>("W-");
    auto* center = hEfisWindow->findChild<QPushButton*>("center");
    ASSERT_TRUE(wplus && wminus && center);
    EXPECT_FALSE(wplus->isEnabled());

    // The process id in the file name keeps concurrent runs apart. The four-decimal points printed
    // with six fixed decimals read back as the same doubles, which lets the 1e-9 comparisons below
    // hold.
    const std::filesystem::path plan =
        std::filesystem::temp_directory_path() / ("efis-route-" + std::to_string(::getpid()) + ".txt");
    const double points[3][2] = {{37.6548, -122.4304}, {37.7735, -122.3757}, {37.8356, -122.4159}};
    {
        std::ofstream out(plan);
        out.precision(6);
        out << std::fixed << "set speedunits knots\n";
        for (int k = 0; k < 3; ++k)
            out << "waypoint 3000 120 RTE" << k << " " << points[k][0] << " " << points[k][1] << "\n";
    }
    // load fp reads fp_path, so the path is set just for this command, then cleared and the file
    // removed.
    std::snprintf(fp_path, sizeof fp_path, "%s", plan.c_str());
    EXPECT_TRUE(command("load fp"));
    fp_path[0] = 0;
    std::filesystem::remove(plan);
    ASSERT_EQ(app->routepointsshown, 3);
    EXPECT_TRUE(wplus->isEnabled());
    EXPECT_TRUE(wminus->isEnabled());
    EXPECT_TRUE(center->isEnabled());

    struct Step {
        QPushButton* button;
        int centre_point;  // -1: the aircraft
    } steps[] = {{wplus, 1}, {wplus, 2}, {wplus, 2}, {wminus, 1}, {wminus, 0}, {wminus, 0}, {center, -1}};
    for (const Step& st : steps) {
        st.button->click();
        // centerlat and centerlon are checked after a composed frame, not right after the click.
        ASSERT_TRUE(efis_compose_frame());
        // app->latitude and app->longitude are in radians, and DEG converts them to the degrees of
        // centerlat and centerlon.
        const double lat = st.centre_point < 0 ? app->latitude * DEG : points[st.centre_point][0];
        const double lon = st.centre_point < 0 ? app->longitude * DEG : points[st.centre_point][1];
        EXPECT_NEAR(centerlat, lat, 1e-9) << st.button->text().toStdString() << " to " << st.centre_point;
        EXPECT_NEAR(centerlon, lon, 1e-9) << st.button->text().toStdString() << " to " << st.centre_point;
        EXPECT_EQ(centermode, st.centre_point < 0 ? 1 : 2);
    }
    // The panel and the route counters are global, so they are cleared for the tests that follow.
    destroy_efis_panel();
    app->fplinecount = 0;
    app->routepointcount = app->routepointsshown = 0;
}

// ---- in-flight status pages ----------------------------------------------------------------------

std::string status_value(int page, int row, std::string* label = nullptr)
{
    // Takes the first row with this number on the page, and fills the label when asked. "<no row>"
    // makes a missing row a comparable string.
    for (const EfisStatusRow& r : efis_status_rows(page))
        if (r.row == row) {
            if (label) *label = r.label;
            return r.value;
        }
    return "<no row>";
}

// 30 of 50 gallons shows 60.0 %, and with no capacity the percentage is n/a. Time to empty is 30 /
// 0.5 = 60 min = 1.0 h. It is given only while running with flow above 0, and it does not depend
// on capacity.
TEST_F(EfisPanelLogic, StatusPageFuelRowsWithoutFlowOrCapacity)
{
    struct Case {
        const char* what;
        double capacity, gallons, flow;  // gal, gal, gal/min
        bool running;
        const char* fuel, *zero_in;
    } cases[] = {
        {"running with flow", 50, 30, 0.5, true, "250.1 [lbs] (60.0 %)", "60.0 [m]  1.0 [h]"},
        {"engine stopped", 50, 30, 0.5, false, "250.1 [lbs] (60.0 %)", "n/a [m]  n/a [h]"},
        {"running without flow", 50, 30, 0, true, "250.1 [lbs] (60.0 %)", "n/a [m]  n/a [h]"},
        {"no capacity reported", 0, 30, 0.5, true, "250.1 [lbs] (n/a %)", "60.0 [m]  1.0 [h]"},
    };
    for (const Case& c : cases) {
        app->fuelcapacity = c.capacity;
        app->fuelgallons = c.gallons;
        app->fuelflow = c.flow;
        enginerunning = c.running;
        EXPECT_EQ(status_value(0, 7), c.fuel) << c.what;
        EXPECT_EQ(status_value(0, 11), c.zero_in) << c.what;
    }
    enginerunning = false;
    flight.airbornetime = NAN;  // a broken reading is no time, not an undefined cast
    EXPECT_EQ(status_value(0, 5), "00h 00m 00s");
    // 3725 s splits into 1 h, 2 min and 5 s.
    flight.airbornetime = 3725;
    EXPECT_EQ(status_value(0, 5), "01h 02m 05s");
}

// Rows 8 to 11 of page 1 while steering to a target: a navaid with its time en route and arrival
// time, traffic from its last report, or from the index when no report names it.
TEST_F(EfisPanelLogic, StatusPageTargetLockRows)
{
    // apamode 1 is not target following, so rows 8 to 11 of page 1 are absent.
    const Ksfo s = ksfo();
    app->apamode = 1;
    EXPECT_EQ(status_value(1, 8), "<no row>");  // not following a target

    // A VOR one degree of latitude north: 111.3 km, 1803 s at 120 kt over the ground.
    const int vor = add(5, "NTH", "NORTH VOR", 37.62 + 1.0, -122.38, 113.0);
    app->selectedtarget = vor;
    app->apamode = 2;
    app->onground = false;
    // 120 kt is about 61.73 m/s, and 111317 m takes about 1803 s, shown as 00h30m. 111.3 km is
    // 60.1 nm.
    app->groundspeed = 120 * KNOTS;
    app->targetdistance = 111317;
    app->targetbearing = 347;
    app->windcorrection = -2.5;
    std::string label;
    EXPECT_EQ(status_value(1, 8, &label), "Ident: NTH (NORTH VOR)");
    EXPECT_EQ(label, "Locked:");
    EXPECT_EQ(status_value(1, 9), "111.3 km 60.1 nm");
    EXPECT_EQ(status_value(1, 10), "347.0 deg (incl. wind corr -2.5 deg)");
    // The arrival time uses the clock at the call. Any second between before and after is
    // accepted, so a second tick during the call does not fail the test.
    const std::time_t before = std::time(nullptr);
    const std::string ete = status_value(1, 11, &label);
    const std::time_t after = std::time(nullptr);
    EXPECT_EQ(label, "ETE/ETA:");
    bool arrival_matches = false;
    for (std::time_t t = before; t <= after; ++t) {
        std::tm l{};
        const std::time_t arrival = t + 1803;
        localtime_r(&arrival, &l);
        char when[64];
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &l);
        arrival_matches |= ete == std::string("00h30m ") + when;
    }
    EXPECT_TRUE(arrival_matches) << ete;
    app->groundspeed = 0;  // hovering: no arrival time to give
    EXPECT_EQ(status_value(1, 11), "n/a");
    app->groundspeed = NAN;
    EXPECT_EQ(status_value(1, 11), "n/a");

    // Traffic: the record of the same object from the last report.
    const int plane = s.first_traffic;
    app->selectedtarget = plane;
    app->targetdistance = 1234.5;
    // Two reports are present. ac[0] shares the ATC id but has another objectid, so the match is
    // expected on objectid, and the rows show ac[1].
    plane_index = 2;
    ac[0] = OtherPlaneStruct{};
    ac[0].objectid = 999;  // another aircraft with the same ATC id comes first
    std::snprintf(ac[0].atcid, sizeof ac[0].atcid, "%s", app->targets[plane].ident);
    ac[1] = OtherPlaneStruct{};
    ac[1].objectid = app->targets[plane].objectid;
    std::snprintf(ac[1].atcid, sizeof ac[1].atcid, "%s", app->targets[plane].ident);
    std::snprintf(ac[1].atcmodel, sizeof ac[1].atcmodel, "C172");
    std::snprintf(ac[1].atctype, sizeof ac[1].atctype, "Cessna");
    ac[1].heading = 90;
    ac[1].alt = 2500;
    ac[1].speed = 100 * KNOTS;
    EXPECT_EQ(status_value(1, 8, &label), app->targets[plane].ident);
    EXPECT_EQ(label, "AC locked Ident:");
    EXPECT_EQ(status_value(1, 9, &label), "C172 Cessna");
    EXPECT_EQ(label, "Model/Type:");
    EXPECT_EQ(status_value(1, 10, &label), " 90 2500 100");
    EXPECT_EQ(label, "at:");
    EXPECT_EQ(status_value(1, 11, &label), "1234.5 m");
    EXPECT_EQ(label, "Distance:");
    // With no reports, the rows come from the index entry itself under the "Locked:" label.
    plane_index = 0;  // not reported this second: the index's own rows
    EXPECT_EQ(status_value(1, 8, &label), std::string("Ident: ") + app->targets[plane].ident + " (C172)");
    EXPECT_EQ(label, "Locked:");
    // apamode is global, so following is switched off again for later tests.
    app->apamode = 0;
}

}  // namespace
