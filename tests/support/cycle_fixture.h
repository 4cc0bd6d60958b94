#pragma once
// A control cycle on the virtual clock with a connected-looking simulator link and the autopilot
// panel up, for tests of the cycle's gate and steps.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "commands/flightplan_state.h"
#include "commands/interpreter.h"
#include "core/flight_record.h"
#include "core/module_init.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/cycle.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/track.h"
#include "platform/clock/clock.h"
#include "simlink/connection.h"

// A command line as the operator types it, through the interpreter's one way in for whole lines.
inline bool command(const std::string& text)
{
    return SubmitCommand("%s", text.c_str());
}

class CycleFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_dir_ = std::filesystem::temp_directory_path() /
                   ("skyvane-cycle-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(log_dir_);
        ASSERT_TRUE(open_session_log(log_dir_.string()));
        platform::clock_use_virtual();
        create_autopilot();
        flight = FLIGHT{};
        initmodule = false;
        debugtime = 0;
        timeacc = 1.0;
        ltimeacc = 1.0;
        simtime = lsimtime = simtimediff = 0.0;
        trackingtarget = ltrackingtarget = 0;
        track_index = 0;
        blocktimeacc = fp_mustload = fp_mustimport = fp_mustrun = false;
        ap_panel_up = true;
        connect_simulator();
    }

    void TearDown() override
    {
        cycle_step_observer = nullptr;
        ap_panel_up = false;
        hSimConnect = nullptr;
        simrunning = false;
        destroy_autopilot();
        close_session_log();
        std::filesystem::remove_all(log_dir_);
    }

    // What opening the connection does to the clock: simtime counts from now, and the cycle
    // waits one second before it controls anything.
    void connect_simulator()
    {
        hSimConnect = fake_connection();
        starttickcount = tickcount_laststop = platform::clock_tickcount_ms();
        simrunning = true;
    }

    // n ticks of the 100 ms timer, each one cycle.
    void run_cycles(int n)
    {
        for (int i = 0; i < n; ++i) {
            platform::clock_tick();
            PreStep();
        }
    }
    void run_seconds(double s) { run_cycles(static_cast<int>(s * 10.0 + 0.5)); }

    std::string session_log() const
    {
        std::ifstream in(log_dir_ / "session_dbg.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    static int count_of(const std::string& text, const std::string& needle)
    {
        int n = 0;
        for (auto pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1))
            ++n;
        return n;
    }

    std::filesystem::path log_dir_;
    int fake_connection_ = 0;
    // A non-null handle for the gate; these tests call PreStep only, which never uses it.
    sc::Handle fake_connection() { return reinterpret_cast<sc::Handle>(&fake_connection_); }
};
