// Loading the whole world's navigation files at start-up, against merely reading the same bytes.
// The world set (X-Plane layout, located through SKYVANE_NAVDATA_DIR or ../shared/navdata beside
// the source tree) is converted once into a temporary home folder when the benchmark starts.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "world_set.h"
#include "navdata/navaids.h"

namespace fs = std::filesystem;

namespace {

const char* const airac_files[] = {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"};

struct World {
    bool ready = false;
    std::string why_not;
    fs::path home;
    std::vector<std::string> bytes;  // the five files, held in memory
    std::size_t total = 0;

    World()
    {
        home = fs::temp_directory_path() / "skyvane-navdata-bench";
        if (!convert_world_set(home, why_not)) return;
        for (const char* f : airac_files) {
            std::ifstream in(home / "AIRAC" / f, std::ios::binary);
            bytes.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
            total += bytes.back().size();
        }
        allocate_navdata();
        ready = true;
    }
    ~World()
    {
        free_navdata();
        if (!home.empty()) fs::remove_all(home);
    }
};

World& world()
{
    static World w;
    return w;
}

// readAIRACTXTNavaids over the whole world: five files, every record parsed into the arrays.
void BM_LoadWorld(benchmark::State& state)
{
    World& w = world();
    if (!w.ready) {
        state.SkipWithError(w.why_not.c_str());
        return;
    }
    for (auto _ : state) {
        readAIRACTXTNavaids(w.home.string());
        benchmark::DoNotOptimize(waypointindexmax);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(w.total));
    state.counters["records"] =
        static_cast<double>(vorindexmax + ndbindexmax + rwindexmax + airportindexmax + waypointindexmax);
}

// The same files read from the page cache into a buffer, nothing parsed: the floor for any loader.
void BM_ReadSameFiles(benchmark::State& state)
{
    World& w = world();
    if (!w.ready) {
        state.SkipWithError(w.why_not.c_str());
        return;
    }
    std::unique_ptr<char[]> buf(new char[w.total + 1]);
    for (auto _ : state) {
        std::size_t at = 0;
        for (const char* f : airac_files) {
            std::FILE* file = std::fopen((w.home / "AIRAC" / f).string().c_str(), "rb");
            if (!file) continue;
            at += std::fread(buf.get() + at, 1, w.total - at, file);
            std::fclose(file);
        }
        benchmark::DoNotOptimize(buf.get());
        benchmark::DoNotOptimize(at);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(w.total));
}

// The same bytes already in memory, each line end found: one pass over memory.
void BM_ScanSameBytesInMemory(benchmark::State& state)
{
    World& w = world();
    if (!w.ready) {
        state.SkipWithError(w.why_not.c_str());
        return;
    }
    for (auto _ : state) {
        std::size_t lines = 0;
        for (const std::string& b : w.bytes) {
            const char* p = b.data();
            const char* end = p + b.size();
            while (const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
                ++lines;
                p = static_cast<const char*>(lf) + 1;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(w.total));
}

}  // namespace

BENCHMARK(BM_LoadWorld)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadSameFiles)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScanSameBytesInMemory)->Unit(benchmark::kMillisecond);
