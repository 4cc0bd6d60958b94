// The main menu: item states from the program state, and what the items that do their own work
// (text requests, clipboard text, GPS waypoint) do, with scripted answers for the boxes.
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <filesystem>
#include <fstream>
#include <memory>

#include "../support/demo_region.h"
#include "../support/desktop_fixture.h"
#include "commands/flightplan_import.h"
#include "commands/flightplan_state.h"
#include "commands/navigation_commands.h"
#include "core/console.h"
#include "core/message_box.h"
#include "flightcontrol/landing_eval.h"
#include "flightcontrol/units.h"
#include "landingplot/landing_plot.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"
#include "ui/ap_panel.h"
#include "ui/landing_report_window.h"
#include "ui/main_menu.h"

namespace {

class MainMenu : public DesktopCycleFixture {
protected:
    void SetUp() override
    {
        DesktopCycleFixture::SetUp();
        headless = true;  // boxes not scripted answer at once instead of waiting for a click
        fp_loaded = fp_running = fp_imported = fp_saved = fp_paused = recording = false;
        clear_queued_answers();
    }
    void TearDown() override
    {
        clear_queued_answers();
        DesktopCycleFixture::TearDown();
    }
    // Session-log lines that name a message box or a text request, since the last call.
    std::vector<std::string> boxes()
    {
        std::vector<std::string> out;
        std::istringstream in(session_log());
        int n = 0;
        for (std::string line; std::getline(in, line);)
            if ((line.find("Message box") != std::string::npos || line.find("Text request") != std::string::npos) &&
                n++ >= seen_)
                out.push_back(line);
        seen_ += int(out.size());
        return out;
    }
    int seen_ = 0;
};

TEST_F(MainMenu, ItemStatesFollowThePlanState)
{
    EXPECT_TRUE(menu_item_state(32777).enabled);
    EXPECT_FALSE(menu_item_state(32781).enabled) << "Run needs a loaded plan";
    fp_loaded = true;
    EXPECT_TRUE(menu_item_state(32781).enabled);
    fp_running = true;
    EXPECT_FALSE(menu_item_state(32777).enabled) << "no loading while a plan runs";
    EXPECT_FALSE(menu_item_state(32781).enabled);
    EXPECT_TRUE(menu_item_state(32782).enabled);
    EXPECT_TRUE(menu_item_state(32799).enabled);
    EXPECT_FALSE(menu_item_state(32800).enabled);
    EXPECT_FALSE(menu_item_state(40000).enabled) << "no update server in this build";

    // Pause twice: running again, the mark cleared.
    app->fpactive = 1;
    menu_command(32783);
    EXPECT_TRUE(menu_item_state(32783).checked);
    EXPECT_FALSE(app->fpactive);
    menu_command(32783);
    EXPECT_FALSE(menu_item_state(32783).checked);
    EXPECT_TRUE(app->fpactive);
}

TEST_F(MainMenu, TextRequestsCheckTheirAnswers)
{
    queue_input_answer(1, "KSFO ");  // five characters: refused
    menu_command(32797);
    queue_input_answer(2);
    menu_command(32789);
    queue_input_answer(1, "");
    menu_command(32789);
    const std::vector<std::string> b = boxes();
    ASSERT_EQ(b.size(), 6u);  // each request and its answer box
    EXPECT_NE(b[1].find("ERROR: The ICAO string is not 4 letters long."), std::string::npos);
    EXPECT_NE(b[3].find("You have aborted."), std::string::npos);
    EXPECT_NE(b[5].find("ERROR: Your name string was empty."), std::string::npos);
}

TEST_F(MainMenu, WaypointNamesAreTheFourthField)
{
    const char* lines[] = {"set alt 3000", "waypoint 3000 100 SFO 37.6 -122.3", "gpswaypoint 3000 100 37.5 -122.1",
                           "waypoint  3000 100 OSI"};
    app->fplinecount = 4;
    for (int i = 0; i < 4; ++i) std::snprintf(app->fplines[i].text, sizeof app->fplines[i].text, "%s", lines[i]);
    // Every blank counts: a doubled blank shifts the fields.
    EXPECT_EQ(waypoint_names_text(), "SFO 37.5 100 ");
    app->fplinecount = 1;
    EXPECT_EQ(waypoint_names_text(), "");
}

TEST_F(MainMenu, GpsWaypointHereIsStoredInCapitals)
{
    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(log_dir_);
    app->latitude = 37.5 / 57.29577951308238;
    app->longitude = -122.25 / 57.29577951308238;
    app->altitude = 1000.0 * 0.3048;
    allocate_navdata();
    const int before = fixindexmax;
    queue_input_answer(1, "abc");
    menu_command(32794);
    ASSERT_EQ(fixindexmax, before + 1);
    EXPECT_STREQ(fix[before].ident, "ABC");
    std::ifstream in("gpsdef_earth.cfg");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("ABC -122.25000000 37.50000000 1000.0 ;"), std::string::npos) << text.str();
    queue_input_answer(1, "two words");
    menu_command(32794);
    EXPECT_EQ(fixindexmax, before + 1);
    free_navdata();
    std::filesystem::current_path(cwd);
}

// Clipboard and shell "open" go through the desktop seam: the waypoint names to the clipboard,
// the position placemark to the program the desktop has for KML files.
TEST_F(MainMenu, ClipboardAndShellOpenGoThroughTheDesktop)
{
    platform::desktop::ScriptedDesktop scripted;
    use_desktop(&scripted);
    app->fplinecount = 2;
    std::snprintf(app->fplines[0].text, sizeof app->fplines[0].text, "%s", "waypoint 3000 100 SFO 37.6 -122.3");
    std::snprintf(app->fplines[1].text, sizeof app->fplines[1].text, "%s", "waypoint 3000 100 OAK 37.7 -122.2");
    menu_command(32780);
    EXPECT_EQ(scripted.clipboard_text(), "SFO OAK ");
    ASSERT_EQ(scripted.boxes.size(), 1u);
    EXPECT_EQ(scripted.boxes[0].text, "Waypoints copied to clipboard.");
    scripted.clipboard_available = false;
    menu_command(32780);
    ASSERT_EQ(scripted.boxes.size(), 2u);
    EXPECT_EQ(scripted.boxes[1].text, "ERROR Unable to open clipboard !");

    const auto cwd = std::filesystem::current_path();
    std::filesystem::current_path(log_dir_);
    menu_command(32790);
    std::filesystem::current_path(cwd);
    use_desktop(nullptr);
    ASSERT_EQ(scripted.opened.size(), 1u);
    EXPECT_EQ(scripted.opened[0], (log_dir_ / "google_earth_pos.kml").string());
    EXPECT_TRUE(std::filesystem::exists(log_dir_ / "google_earth_pos.kml"));
}

// "Import flightplan ...": the file comes from the desktop's open dialog (filter, start folder and
// default suffix as the import expects), the header questions follow, and the next cycle that
// may act imports the chosen file. A cancelled dialog asks nothing and requests nothing.
TEST_F(MainMenu, ImportFlightplanTakesItsFileFromTheDesktopDialog)
{
    platform::desktop::ScriptedDesktop scripted;
    use_desktop(&scripted);
    const std::string plans = std::string(SKYVANE_TEST_SOURCE_DIR) + "/data/Flightplans";
    std::snprintf(szFlightplanImportDir, sizeof szFlightplanImportDir, "%s", "");
    std::snprintf(szFsDir, sizeof szFsDir, "%s", log_dir_.string().c_str());
    std::snprintf(fp_path, sizeof fp_path, "%s", "untouched");
    const double saved_cruising_speed = cruising_speed;
    cruising_speed = 110.0;  // kt, waypoint legs need one

    scripted.queue_file_answer(std::nullopt);
    menu_command(32778);
    ASSERT_EQ(scripted.file_requests.size(), 1u);
    const platform::desktop::FileRequest& asked = scripted.file_requests[0];
    EXPECT_FALSE(asked.save);
    EXPECT_EQ(asked.filter, "FS Flightplan files (*.pln);;All files (*.*)");
    EXPECT_EQ(asked.directory, log_dir_.string()) << "no import folder yet: the start-up folder";
    EXPECT_EQ(asked.default_suffix, "pln");
    EXPECT_EQ(asked.owner, hApWindow);
    EXPECT_TRUE(scripted.boxes.empty()) << "no header question after a cancel";
    EXPECT_FALSE(fp_mustimport);
    EXPECT_STREQ(fp_path, "untouched");

    // Chosen: Yes to the fixed-wing question (the helicopter one is then not asked).
    scripted.queue_file_answer(plans + "/ksfo-koak.pln");
    scripted.queue_box_answer(IDYES);
    menu_command(32778);
    ASSERT_EQ(scripted.boxes.size(), 1u);
    EXPECT_EQ(scripted.boxes[0].title, "Skyvane info screen");
    EXPECT_TRUE(fp_addplaneheader);
    EXPECT_FALSE(fp_addheliheader);
    EXPECT_TRUE(fp_mustimport);
    EXPECT_EQ(std::string(fp_path), plans + "/ksfo-koak.pln");
    EXPECT_EQ(std::string(szFlightplanImportDir), plans);
    EXPECT_STREQ(fp_name, "ksfo-koak");

    console_reset();
    run_seconds(2.0);
    EXPECT_FALSE(fp_mustimport);
    EXPECT_TRUE(fp_imported);
    ASSERT_GT(app->fplinecount, 0);
    EXPECT_STREQ(app->fplines[0].text, "set origin KSFO");
    EXPECT_STREQ(app->fplines[2].text, "set speedunits knots");
    EXPECT_STREQ(app->fplines[app->fplinecount - 1].text, "end");
    EXPECT_STREQ(app->fpname, "ksfo-koak");
    EXPECT_EQ(count_of(console_text(), "Importing " + plans + "/ksfo-koak.pln."), 1);

    // The next dialog starts where the last file was found.
    menu_command(32778);
    ASSERT_EQ(scripted.file_requests.size(), 3u);
    EXPECT_EQ(scripted.file_requests[2].directory, plans);
    use_desktop(nullptr);
    std::snprintf(szFlightplanImportDir, sizeof szFlightplanImportDir, "%s", "");
    cruising_speed = saved_cruising_speed;
}

TEST_F(MainMenu, MenuBarCarriesEveryItem)
{
    publish_ap_panel(nullptr);
    std::unique_ptr<ApPanel> panel(create_ap_panel(nullptr));
    for (int i = 0; i < menu_item_count; ++i) {
        if (!menu_items[i].id) continue;
        EXPECT_NE(panel->findChild<QAction*>("menu-" + QString::number(menu_items[i].id)), nullptr)
            << menu_items[i].caption;
    }
    fp_loaded = false;
    panel->refresh();
    EXPECT_FALSE(panel->findChild<QAction*>("menu-32781")->isEnabled());
    panel.reset();
    publish_ap_panel(panel_.get());
}

// The kept flight: at most the last 15 minutes of simulator time, afresh when the clock starts again.
TEST(RecentFlight, KeepsFifteenMinutesAndStartsAgainWithTheClock)
{
    recent_flight_clear();
    TelemetryRow row{};
    for (int t = 0; t <= 20 * 60; ++t) {
        row.simtime_s = t;
        recent_flight_add(row);
    }
    ASSERT_FALSE(recent_flight_rows().empty());
    EXPECT_EQ(recent_flight_rows().front().simtime_s, 20 * 60 - recent_flight_span_s);
    EXPECT_EQ(recent_flight_rows().back().simtime_s, 20 * 60);
    row.simtime_s = 5.0;  // a new connection's clock
    recent_flight_add(row);
    ASSERT_EQ(recent_flight_rows().size(), 1u);
    EXPECT_EQ(recent_flight_rows().front().simtime_s, 5.0);
    recent_flight_clear();
}

// "Landing report": a box while no landing is kept; the last landing's report once one is, in a
// window on a desktop.
TEST_F(MainMenu, LandingReportShowsTheLastKeptLanding)
{
    recent_flight_clear();
    menu_command(32801);
    auto shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("No landing on a runway"), std::string::npos) << shown[0];

    ASSERT_NO_FATAL_FAILURE(use_demo_region());
    LandingRunway rw{};
    ASSERT_TRUE(runway_by_name("KSFO", "28R", rw));
    // A straight-in final from 4 km at 70 m/s and 3 degrees, touchdown 400 m past the threshold and
    // 2 m right, then a run braking at 2 m/s^2 to a stop; 10 rows a second.
    const double h = rw.heading_true_deg * RAD;
    const auto add = [&](double t, double along, double right, double agl, double climb, double speed,
                         bool on) {
        const double north = along * std::cos(h) - right * std::sin(h);
        const double east = along * std::sin(h) + right * std::cos(h);
        TelemetryRow r{};
        r.simtime_s = t;
        r.lat_rad = (rw.lat_deg + north / (RAD * RADIUS_EARTH)) * RAD;
        r.lon_rad = (rw.lon_deg + east / (RAD * RADIUS_EARTH * std::cos(rw.lat_deg * RAD))) * RAD;
        r.altitudeagl_m = agl;
        r.trueheading_deg = rw.heading_true_deg;
        r.climbrate_mps = climb;
        r.ias_mps = speed;
        r.onground = on;
        recent_flight_add(r);
    };
    const double slope = std::tan(3.0 * RAD);
    double t = 0.0;
    for (double along = -4000.0; along < 400.0; along += 7.0, t += 0.1)
        add(t, along, 2.0, std::max(1.2, (400.0 - along) * slope), -70.0 * slope, 70.0, false);
    double along = 400.0;
    for (double v = 70.0; v > 0.0; v -= 0.2, t += 0.1) {
        add(t, along, 2.0, 1.2, 0.0, v, true);
        along += v * 0.1;
    }

    TouchdownReport landing;
    ASSERT_TRUE(last_recent_landing(landing));
    EXPECT_EQ(landing.run_end, RunEnd::Stopped);
    menu_command(32801);
    shown = boxes();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_NE(shown[0].find("Landing: KSFO 28R, 400 m past threshold, 2.0 m right"), std::string::npos)
        << shown[0];

    // On a desktop: the window with the picture.
    headless = false;
    menu_command(32801);
    QDialog* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle().contains("landing report")) window = qobject_cast<QDialog*>(w);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->windowTitle().contains("KSFO 28R"));
    const QLabel* picture = window->findChild<QLabel*>("landingReportPicture");
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->pixmap().width(), landingplot::min_width);
    EXPECT_GE(picture->pixmap().height(), landingplot::min_height);
    // For people to look at: the window as the desktop shows it.
    const std::filesystem::path art = std::filesystem::path(SKYVANE_TEST_ARTIFACTS_DIR) / "ui";
    std::filesystem::create_directories(art);
    window->grab().save(QString::fromStdString((art / "landing-report-window.png").string()));
    EXPECT_TRUE(boxes().empty());
    delete window;
    headless = true;
    recent_flight_clear();
}

}  // namespace

namespace {

// The boxes the pilot sees name the program as it is called.
TEST_F(MainMenu, AboutAndUpdateBoxesNameSkyvane)
{
    const struct {
        int id;
        const char* expected;  // the start of the box's session-log line
    } cases[] = {
        {104, "Message box 'Skyvane info screen': Skyvane V "},
        {40000, "Message box 'Skyvane info': The program is up to date."},  // no update server here
    };
    for (const auto& c : cases) {
        menu_command(c.id);
        const auto lines = boxes();
        ASSERT_EQ(lines.size(), 1u) << c.id;
        EXPECT_NE(lines[0].find(c.expected), std::string::npos) << lines[0];
        EXPECT_EQ(lines[0].find("Aerovane"), std::string::npos) << lines[0];
    }
}

}  // namespace
