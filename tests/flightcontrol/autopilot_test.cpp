/*
 * Checks the autopilot state record's lifecycle and its reset helpers. create_autopilot hands out
 * one large, zero-filled record, publishes it through the global app and puts panel globals back
 * to their defaults. init_errors clears the accumulated controller errors, and init_adjusts fills
 * the gain table from the gain globals while logging to the session log. Each test creates and
 * destroys the record itself, and the log test opens a session log in a temporary directory before
 * init_adjusts and closes it before reading the file back.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <type_traits>

#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"

namespace {

// Checked at compile time, because one copy would duplicate a record of more than 50 MB.
static_assert(!std::is_copy_constructible_v<Autopilot>, "the state record is never copied");

TEST(AutopilotRecord, IsOneLargeZeroFilledObjectWithPanelDefaults)
{
    // Each global is set opposite to the value create_autopilot must give it, so the checks below
    // can see the reset.
    show_ft = false;
    show_knt = false;
    show_mach = true;
    dlg_buttons[3].engaged = true;
    timeacc = 8.0;
    Autopilot* a = create_autopilot();
    ASSERT_EQ(a, app);
    EXPECT_GT(sizeof(Autopilot), 50u * 1024 * 1024);
    // Zero-filled: sample the whole record, byte by byte would take too long under ASan.
    const auto* bytes = reinterpret_cast<const unsigned char*>(static_cast<AutopilotRecord*>(a));
    std::size_t nonzero = 0;
    // Reading every 61st byte of a record over 50 MB takes under a million reads.
    for (std::size_t i = 0; i < sizeof(AutopilotRecord); i += 61) nonzero += bytes[i] != 0;
    EXPECT_EQ(nonzero, 0u);
    EXPECT_EQ(a->targets[MAX_TARGETS - 1].type, 0);
    EXPECT_TRUE(show_ft);
    EXPECT_TRUE(show_knt);
    EXPECT_FALSE(show_mach);
    EXPECT_FALSE(dlg_buttons[3].engaged);
    EXPECT_EQ(timeacc, 1.0);
    destroy_autopilot();
    // The global must be cleared as well, so the next test starts without a record.
    EXPECT_EQ(app, nullptr);
}

TEST(AutopilotRecord, InitErrorsClearsIntegralsButNotBankAndYaw)
{
    create_autopilot();
    app->climberror = 1;
    app->headingerror = 2;
    app->speederrorsum = 3;
    app->holderrorx = 4;
    app->holderrorz = 5;
    app->pitcherror = 6;
    app->elevatortrim = 7;
    app->bankerror = 8;
    app->yawerror = 9;
    init_errors();
    for (double v : {app->climberror, app->headingerror, app->speederrorsum, app->holderrorx,
                     app->holderrorz, app->pitcherror, app->elevatortrim})
        EXPECT_EQ(v, 0.0);
    // The bank and yaw errors are outside the set init_errors clears, so the values written above
    // survive.
    EXPECT_EQ(app->bankerror, 8.0);
    EXPECT_EQ(app->yawerror, 9.0);
    destroy_autopilot();
}

TEST(AutopilotRecord, InitAdjustsWritesTheGainTableFromTheAircraftGains)
{
    const auto dir = std::filesystem::temp_directory_path() / "skyvane-adjusts-test";
    std::filesystem::create_directories(dir);
    // The log has to be open before init_adjusts, or its start message never reaches the file.
    ASSERT_TRUE(open_session_log(dir.string()));
    bank_proportional = 2.5;
    climbpitch_proportional = 6.0;
    adj.set[7].p = 99.0;  // a set no law reads is cleared
    init_adjusts();
    // Only two entries depend on the globals set above: set 2 takes climbpitch_proportional (6.0)
    // as p, and set 3 takes bank_proportional (2.5). The others are fixed values.
    struct {
        int set;
        double p, i, third, d;
    } expected[] = {
        {2, 6.0, 0.01, 0.0, 0.01}, {3, 2.5, 0.001, 0.0, 0.001}, {4, 0.0, 0.1, 0.05, 0.0},
        {8, 0.1, 0.01, 0.0, 1.0},  {10, 1.0, 0.0, 0.0, 0.0},    {7, 0.0, 0.0, 0.0, 0.0},
    };
    for (const auto& e : expected) {
        EXPECT_EQ(adj.set[e.set].p, e.p) << "set " << e.set;
        EXPECT_EQ(adj.set[e.set].i, e.i) << "set " << e.set;
        EXPECT_EQ(adj.set[e.set].third, e.third) << "set " << e.set;
        EXPECT_EQ(adj.set[e.set].d, e.d) << "set " << e.set;
    }
    // Closing the log before reading lets the file hold everything init_adjusts wrote.
    close_session_log();
    std::ifstream in(dir / "session_dbg.txt");
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE(ss.str().find("Starting init_adjusts .... \n"), std::string::npos);
    std::filesystem::remove_all(dir);
}

}  // namespace
