// One simulated hour of the jet transport in moderate turbulence: simulated seconds per CPU second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <ctime>
#include <string>

#include "sim/simulator.h"

namespace {

using skyvane::sim::Simulator;

// A world the size of the public navigation data: 40,000 airports spread over the land.
void fill_world(skyvane::sim::World& w) {
  std::uint64_t seed = 99;
  auto uniform = [&seed](double lo, double hi) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return lo + (hi - lo) * static_cast<double>(seed >> 11) / 9007199254740992.0;
  };
  for (int i = 0; i < 40000; ++i) {
    skyvane::sim::Airport a;
    a.icao = std::to_string(i);
    a.lat_deg = uniform(-60, 75);
    a.lon_deg = uniform(-180, 180);
    a.elevation_ft = uniform(0, 6000);
    w.add_airport(a);
  }
}

// state.range(0): 0 an empty world, 1 a world of 40,000 airports, 2 the same with AI traffic
// circling the airports nearest the aircraft.
void JetHourInTurbulence(benchmark::State& state) {
  constexpr double kSimulatedSeconds = 3600.0;
  double cpu_total_s = 0, sim_total_s = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Simulator sim;
    sim.set_traffic_enabled(state.range(0) == 2);
    if (state.range(0)) fill_world(sim.world());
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
BENCHMARK(JetHourInTurbulence)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
