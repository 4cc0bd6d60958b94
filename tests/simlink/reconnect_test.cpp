// The link to the built-in simulator on the virtual clock: connecting, the data flowing, the
// simulator quitting mid-flight and coming back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/message_box.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/cycle.h"
#include "platform/clock/clock.h"
#include "platform/simconnect/builtin.h"
#include "simlink/connection.h"

namespace {

class Link : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless = true;
        dir_ = std::filesystem::temp_directory_path() / ("skyvane-link-" + std::to_string(getpid()));
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(open_session_log(dir_.string()));
        platform::clock_use_virtual();
        create_autopilot();
        sc::select_backend("builtin");
    }
    void TearDown() override
    {
        if (hSimConnect) SimConnect_Close(hSimConnect);
        hSimConnect = nullptr;
        simrunning = false;
        sc::builtin_stop();
        destroy_autopilot();
        close_session_log();
        std::filesystem::remove_all(dir_);
    }
    // What the 100 ms timer does, n times.
    void ticks(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::clock_tick();
            PreStepTimerProc();
        }
    }
    std::string session_log() const
    {
        std::ifstream in(dir_ / "session_dbg.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static sc::BuiltinStart in_air(double alt_ft)
    {
        sc::BuiltinStart s;
        s.on_ground = false;
        s.altitude_ft = alt_ft;
        s.airspeed_kt = 100.0;
        s.heading_deg = 90.0;
        s.traffic = false;
        return s;
    }
    std::filesystem::path dir_;
};

TEST_F(Link, ReconnectsAfterTheSimulatorQuitsAndTheDataFlowsAgain)
{
    sc::builtin_configure(in_air(3000.0));
    ASSERT_TRUE(sc::builtin_start());
    ticks(20);
    ASSERT_NE(hSimConnect, nullptr);
    EXPECT_STREQ(simconnect_status, "Connected to the built-in simulator.");
    EXPECT_NEAR(app->altitudeft, 3000.0, 100.0);
    EXPECT_NEAR(app->ias / KNOTS, 100.0, 10.0);
    EXPECT_EQ(app->onground, 0);
    EXPECT_TRUE(simrunning);

    // The simulator quits mid-flight: stop and quit arrive, the handle is gone, and every tick
    // tries again without success while it is away.
    sc::builtin_stop();
    ticks(1);
    EXPECT_EQ(hSimConnect, nullptr);
    EXPECT_FALSE(simrunning);
    ticks(10);
    EXPECT_EQ(hSimConnect, nullptr);
    EXPECT_STREQ(simconnect_status, "Not connected to the built-in simulator.");

    // It comes back elsewhere: the next tick reconnects, registers anew (a new connection knows
    // none of the old definitions and requests), and the new flight's data arrives.
    sc::builtin_configure(in_air(6000.0));
    ASSERT_TRUE(sc::builtin_start());
    ticks(20);
    ASSERT_NE(hSimConnect, nullptr);
    EXPECT_NEAR(app->altitudeft, 6000.0, 100.0);
    EXPECT_TRUE(simrunning);
    const std::string log = session_log();
    std::size_t connects = 0;
    for (auto p = log.find("Connected to SimConnect !"); p != std::string::npos;
         p = log.find("Connected to SimConnect !", p + 1))
        ++connects;
    EXPECT_EQ(connects, 2u);
    EXPECT_NE(log.find("Simconnect connection closed!"), std::string::npos);
}

}  // namespace
