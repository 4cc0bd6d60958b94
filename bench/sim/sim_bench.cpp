// One simulated hour of the jet transport in moderate turbulence: simulated seconds per CPU second.
#include <benchmark/benchmark.h>

#include <ctime>

#include "sim/simulator.h"

namespace {

using skyvane::sim::Simulator;

void JetHourInTurbulence(benchmark::State& state) {
  constexpr double kSimulatedSeconds = 3600.0;
  double cpu_total_s = 0, sim_total_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Simulator sim;
    sim.set_traffic_enabled(false);
    sim.load_aircraft("b747");
    skyvane::sim::WeatherState w;
    w.turbulence = skyvane::sim::Turbulence::Moderate;
    w.turbulence_seed = 2026;
    w.wind_speed_kt = 40;
    w.wind_direction_true_deg = 250;
    sim.set_weather(w);
    sim.place_in_air_trimmed(47.0, 11.0, 35000, 90, 290);
    state.ResumeTiming();
    const std::clock_t c0 = std::clock();
    // The way a caller drives it: 100 ms ticks.
    for (int tick = 0; tick < static_cast<int>(kSimulatedSeconds * 10); ++tick) sim.advance(0.1);
    cpu_total_s += static_cast<double>(std::clock() - c0) / CLOCKS_PER_SEC;
    sim_total_s += sim.simulated_time_s();
    benchmark::DoNotOptimize(sim.state().alt_msl_m);
  }
  state.counters["sim_s_per_cpu_s"] = sim_total_s / cpu_total_s;
}
BENCHMARK(JetHourInTurbulence)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
