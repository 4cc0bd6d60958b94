// Speech output's cost, en-us at 140 wpm:
//   FirstCreate       the process's first Synthesizer: the engine thread, espeak_Initialize (once
//                     per process, so measured once, and only when this runs first) and the voice;
//   Create            a Synthesizer made and dropped again: thread start and one round trip to it;
//   SynthesizeLine    one line into memory; "audio_s" is the sound's length, "rtf" the synthesis
//                     time over that length;
//   Resample          a spoken line from 22050 Hz to the recogniser's 16000 Hz.
// The work is done on the engine thread, so times are wall-clock. Run with
// --benchmark_repetitions=N for means; the line benchmarks repeat 10 times by themselves.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/speech/synthesizer.h"

namespace ps = platform::speech;

namespace {

const std::string kLines[] = {
    "Altitude set to 5000 ft.",
    "Current altitude is 3000 feet, Sir.",
    // 255 bytes: the longest line spoken.
    std::string("Flight level three five zero, heading two seven zero, speed two hundred and eighty knots, "
                "descending to four thousand feet. Flight level three five zero, heading two seven zero, "
                "speed two hundred and eighty knots, descending to four thousand feet. Flight")
        .substr(0, 255),
};

std::unique_ptr<ps::Synthesizer> make(benchmark::State& state)
{
    std::string error;
    auto synth = ps::Synthesizer::create({}, error);
    if (!synth) state.SkipWithError(error.c_str());
    return synth;
}

void FirstCreate(benchmark::State& state)
{
    for (auto _ : state) {
        auto synth = make(state);
        benchmark::DoNotOptimize(synth.get());
        state.PauseTiming();
        synth.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(FirstCreate)->Iterations(1)->Repetitions(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void Create(benchmark::State& state)
{
    for (auto _ : state) {
        auto synth = make(state);
        benchmark::DoNotOptimize(synth.get());
    }
}
BENCHMARK(Create)->UseRealTime()->Unit(benchmark::kMillisecond);

void SynthesizeLine(benchmark::State& state)
{
    auto synth = make(state);
    if (!synth) return;
    const std::string& line = kLines[state.range(0)];
    state.SetLabel(line.substr(0, 30));
    double audio_s = 0, synth_s = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const ps::Audio a = synth->synthesize(line);
        synth_s += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        audio_s += a.duration_s();
    }
    state.counters["audio_s"] = benchmark::Counter(audio_s, benchmark::Counter::kAvgIterations);
    state.counters["rtf"] = audio_s > 0 ? synth_s / audio_s : 0.0;
}
BENCHMARK(SynthesizeLine)->DenseRange(0, 2)->Repetitions(10)->ReportAggregatesOnly(true)->UseRealTime()->Unit(benchmark::kMillisecond);

void Resample(benchmark::State& state)
{
    auto synth = make(state);
    if (!synth) return;
    const ps::Audio line = synth->synthesize(kLines[1]);
    for (auto _ : state) benchmark::DoNotOptimize(ps::resample(line, 16000));
    state.counters["audio_s"] = line.duration_s();
}
BENCHMARK(Resample)->Unit(benchmark::kMillisecond);

}  // namespace
