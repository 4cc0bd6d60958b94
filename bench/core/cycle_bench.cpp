// The control cycle's cost. The jet is flown on the built-in simulator into steady cruise in light
// turbulence with every channel engaged (altitude, heading, speed), then:
//   ControlCycle        one control cycle (PreStep) on the state the simulator last sent; the
//                       simulator stands still, so this is the program's own share of a tick;
//   TickWithSimulator   the whole 100 ms tick of a fast run: cycle, twelve simulator steps, the
//                       dispatch of what the simulator sends.
// "allocs_per_cycle" counts the heap allocations inside the timed loop (operator new is replaced in
// this program): a cycle that allocates shows here before it shows in the time.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>

#include "flightcontrol/autopilot.h"
#include "flightcontrol/cycle.h"
#include "platform/clock/clock.h"
#include "platform/simconnect/builtin.h"
#include "settings/aircraft_table.h"
#include "simlink/connection.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/session_log.h"

namespace {
std::atomic<std::uint64_t> allocations{0};
}  // namespace

void* operator new(std::size_t size)
{
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

const char* source_dir()
{
    const char* dir = std::getenv("SKYVANE_SOURCE_DIR");
    return dir ? dir : SKYVANE_SOURCE_DIR_DEFAULT;
}

// The program as a fast headless run has it after a minute of cruise with the autopilot flying.
class Cruise {
public:
    Cruise()
    {
        headless = true;
        dir_ = std::filesystem::temp_directory_path() / ("skyvane-cycle-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir_);
        open_session_log(dir_.string());
        platform::clock_use_virtual();
        create_autopilot();
        load_aircraft_definitions(std::string(source_dir()) + "/data/skyvane.ini");
        ap_panel_up = true;
        sc::select_backend("builtin");
        sc::BuiltinStart start;
        start.aircraft = "b747";
        start.latitude_deg = 37.6;
        start.longitude_deg = -122.3;
        start.heading_deg = 280.0;
        start.on_ground = false;
        start.altitude_ft = 10000.0;
        start.airspeed_kt = 250.0;
        start.turbulence = sc::BuiltinTurbulence::light;
        start.seed = 1;
        start.traffic = false;
        sc::builtin_configure(start);
        sc::builtin_start();
        tick(4.0);  // connect; the module initialises after 3 s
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
        tick(60.0);
    }

    ~Cruise()
    {
        if (hSimConnect) SimConnect_Close(hSimConnect);
        hSimConnect = nullptr;
        simrunning = false;
        sc::builtin_stop();
        ap_panel_up = false;
        destroy_autopilot();
        close_session_log();
        std::filesystem::remove_all(dir_);
    }

    // Whole ticks of the 100 ms timer, as a fast run makes them.
    static void tick(double seconds)
    {
        for (int i = 0; i < static_cast<int>(seconds * 10.0 + 0.5); ++i) {
            platform::clock_tick();
            PreStepTimerProc();
        }
    }

    bool ready() const { return hSimConnect && initmodule && app; }

private:
    std::filesystem::path dir_;
};

// Times `step` on a settled cruise and counts the heap allocations it makes.
template <class Step>
void time_steps(benchmark::State& state, const char* allocs_counter, Step step)
{
    Cruise cruise;
    if (!cruise.ready()) {
        state.SkipWithError("the simulator did not connect");
        return;
    }
    const std::uint64_t before = allocations.load();
    for (auto _ : state) {
        platform::clock_tick();
        step();
    }
    state.counters[allocs_counter] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
    benchmark::DoNotOptimize(app->targetbank);
}

// One control cycle, the simulator standing still.
void ControlCycle(benchmark::State& state) { time_steps(state, "allocs_per_cycle", PreStep); }
BENCHMARK(ControlCycle)->Unit(benchmark::kMicrosecond);

// A whole tick of the timer: the cycle, the simulator's step and the dispatch of its data.
void TickWithSimulator(benchmark::State& state) { time_steps(state, "allocs_per_tick", PreStepTimerProc); }
BENCHMARK(TickWithSimulator)->Unit(benchmark::kMicrosecond);

}  // namespace
