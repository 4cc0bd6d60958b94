#pragma once
// Flying the built-in simulator with the whole program on the virtual clock: the 100 ms timer's
// work (connect, control cycle, dispatch) repeated tick by tick, exactly as a fast run does.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "commands/interpreter.h"
#include "core/message_box.h"
#include "core/telemetry.h"
#include "cycle_fixture.h"
#include "demo_region.h"
#include "navdata/navaids.h"
#include "platform/simconnect/builtin.h"
#include "settings/aircraft_table.h"
#include "sim/simulator.h"
#include "simlink/connection.h"
#include "simlink/sim_start.h"

struct FlightStart {
    const char* aircraft = "c172";
    double alt_ft = 5000.0;
    double kias = 100.0;
    double heading_deg = 90.0;
    double wind_from_deg = 0.0;
    double wind_kt = 0.0;
    sc::BuiltinTurbulence turbulence = sc::BuiltinTurbulence::none;
    std::uint64_t seed = 7;
    bool on_ground = false;
    double lat_deg = 37.5;
    double lon_deg = -122.0;
};

// How a test case's printer names the turbulence.
inline const char* turbulence_name(sc::BuiltinTurbulence t)
{
    switch (t) {
    case sc::BuiltinTurbulence::none: return "no turbulence";
    case sc::BuiltinTurbulence::light: return "light turbulence";
    case sc::BuiltinTurbulence::moderate: return "moderate turbulence";
    case sc::BuiltinTurbulence::severe: return "severe turbulence";
    }
    return "turbulence ?";
}

// The attitude and height a stretch of flight reaches at worst, taken cycle by cycle: what the
// flight tests hold against a loss of control.
struct AttitudeWatch {
    double ground_m = 0.0;         // heights are taken above this elevation (m MSL)
    double worst_bank_deg = 0.0;   // largest |bank|
    double worst_pitch_deg = 0.0;  // largest |pitch|
    double lowest_m = 1e9;         // lowest altitude above ground_m

    void take(const Autopilot& a)
    {
        worst_bank_deg = std::max(worst_bank_deg, std::fabs(a.bank));
        worst_pitch_deg = std::max(worst_pitch_deg, std::fabs(a.pitch));
        lowest_m = std::min(lowest_m, a.altitude - ground_m);
    }
};

class FlightFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        headless = true;
        dir_ = std::filesystem::temp_directory_path() /
               ("skyvane-flight-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        ASSERT_TRUE(open_session_log(dir_.string()));
        platform::clock_use_virtual();
        create_autopilot();
        std::fill(std::begin(aircrafts), std::end(aircrafts), AIRCRAFT{});
        ASSERT_GT(load_aircraft_definitions(SKYVANE_TEST_SOURCE_DIR "/data/skyvane.ini"), 0);
        szLastAcTitle[0] = '\0';
        initmodule = false;
        timeacc = 1.0;
        ltimeacc = 0.0;
        ap_panel_up = true;
        sc::select_backend("builtin");
    }

    void TearDown() override
    {
        sc::builtin_on_start(nullptr);
        telemetry_close();
        if (hSimConnect) SimConnect_Close(hSimConnect);
        hSimConnect = nullptr;
        simrunning = false;
        sc::builtin_stop();
        ap_panel_up = false;
        destroy_autopilot();
        close_session_log();
        std::filesystem::remove_all(dir_);
    }

    // Starts the simulator, connects and lets the module initialise (its set-points are then the
    // present state).
    void start(const FlightStart& s)
    {
        sc::BuiltinStart b;
        b.aircraft = s.aircraft;
        b.latitude_deg = s.lat_deg;
        b.longitude_deg = s.lon_deg;
        b.heading_deg = s.heading_deg;
        b.on_ground = s.on_ground;
        b.altitude_ft = s.alt_ft;
        b.airspeed_kt = s.kias;
        b.wind_direction_deg = s.wind_from_deg;
        b.wind_speed_kt = s.wind_kt;
        b.turbulence = s.turbulence;
        b.seed = s.seed;
        b.traffic = false;
        sc::builtin_configure(b);
        ASSERT_TRUE(sc::builtin_start());
        // The telemetry of every flight test, to look at when one fails.
        {
            const std::string dir = SKYVANE_TEST_ARTIFACTS_DIR "/flights";
            std::filesystem::create_directories(dir);
            std::string name = ::testing::UnitTest::GetInstance()->current_test_info()->name();
            std::replace(name.begin(), name.end(), '/', '-');
            telemetry_open(dir + "/" + name + ".csv", nullptr);
        }
        fly(4.0);
        ASSERT_NE(hSimConnect, nullptr);
        ASSERT_TRUE(initmodule);
    }

    // Flies `seconds` of simulated time; `each` (if given) sees every cycle.
    void fly(double seconds, const std::function<void()>& each = {})
    {
        const int n = static_cast<int>(seconds * 10.0 + 0.5);
        for (int i = 0; i < n; ++i) {
            platform::clock_tick();
            PreStepTimerProc();
            telemetry_write_row();
            if (each) each();
        }
    }

    // Flies in pieces of `piece_s` (whole cycles) until `done` says so between two pieces, at most
    // `max_s`; `each` (if given) sees every cycle. A piece of one cycle stops on the cycle that
    // made `done` true.
    void fly_until(double max_s, double piece_s, const std::function<bool()>& done,
                   const std::function<void()>& each = {})
    {
        const int pieces = static_cast<int>(max_s / piece_s + 0.5);
        for (int i = 0; i < pieces && !done(); ++i) fly(piece_s, each);
    }

    // Holds everything as it is: altitude, heading and speed.
    void engage_all()
    {
        Autopilot& a = *app;
        a.targetaltitude = a.altitude;
        a.targetclimb = 0.0;
        a.apvon = 1;
        a.apvmode = 2;
        a.targetheading = a.heading;
        a.apaon = 1;
        a.apamode = 1;
        a.targetspeed = a.ias;
        a.apson = 1;
        a.apsmode = 2;
    }

    static double ft(double m) { return m / FEET; }

    std::filesystem::path dir_;
};
