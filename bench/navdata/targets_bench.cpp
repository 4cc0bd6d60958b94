// Building the target index around the aircraft and the lookups by name, on the whole world's
// navigation data (converted once into a temporary home folder, as navdata_bench does; located
// through SKYVANE_NAVDATA_DIR or ../shared/navdata beside the source tree).
// Budgets: a build at the densest box (37N 89W) under 5 ms, a lookup by name under 0.5 ms,
// "sel nearest airport" under 0.5 ms, "find" of one letter under 20 ms.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>

#include "commands/interpreter.h"
#include "core/efis_lines.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "world_set.h"

namespace fs = std::filesystem;

namespace {

constexpr double DENSE_LAT_DEG = 37.0;
constexpr double DENSE_LON_DEG = -89.0;

struct World {
    bool ready = false;
    std::string why_not;
    fs::path home;

    World()
    {
        home = fs::temp_directory_path() / "skyvane-targets-bench";
        if (!convert_world_set(home, why_not)) return;
        open_session_log(home.string());  // a build writes its lines, as in flight
        readAIRACTXTNavaids(home.string());
        create_autopilot();
        app->latitude = DENSE_LAT_DEG * RAD;
        app->longitude = DENSE_LON_DEG * RAD;
        inittargets();
        ready = true;
    }
    ~World()
    {
        destroy_autopilot();
        free_navdata();
        close_session_log();
        if (!home.empty()) fs::remove_all(home);
    }
};

World& world()
{
    static World w;
    return w;
}

bool ready(benchmark::State& state)
{
    World& w = world();
    if (!w.ready) state.SkipWithError(w.why_not.c_str());
    return w.ready;
}

// Ident of the last index entry of `type`, so that every lookup below has a real answer to find.
std::string last_ident_of_type(int type)
{
    std::string ident;
    for (int i = 1; i < app->targetcount; ++i)
        if (app->targets[i].type == type) ident = app->targets[i].ident;
    return ident;
}

void BM_BuildDensestBox(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) {
        inittargets();
        benchmark::DoNotOptimize(app->targetcount);
    }
    state.counters["entries"] = app->targetcount - 1;
}

// The same build with a selected target and three queued ones to find again.
void BM_BuildDensestBoxRestoringSelections(benchmark::State& state)
{
    if (!ready(state)) return;
    inittargets();
    app->selectedtarget = app->currenttarget = 100;
    std::strcpy(oldtargetstr, app->targets[100].ident);
    app->nexttarget = 200;
    std::strcpy(oldtargetstr3, app->targets[200].ident);
    app->nexttarget2 = 300;
    std::strcpy(oldtargetstr4, app->targets[300].ident);
    app->nexttarget3 = 400;
    std::strcpy(oldtargetstr5, app->targets[400].ident);
    for (auto _ : state) {
        inittargets();
        benchmark::DoNotOptimize(app->selectedtarget);
    }
    app->selectedtarget = app->currenttarget = app->nexttarget = app->nexttarget2 = app->nexttarget3 = 0;
}

void BM_NavaidByNameNearby(benchmark::State& state)
{
    if (!ready(state)) return;
    const std::string name = last_ident_of_type(12);
    bool found = false;
    for (auto _ : state) benchmark::DoNotOptimize(getLatFromTargetindex(name.c_str(), app->latitude, app->longitude, &found));
    if (!found) state.SkipWithError("intersection not found");
}

void BM_NavaidByNameMissing(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(getLonFromTargetindex("QQQQQ", app->latitude, app->longitude));
}

void BM_AirportElevationByName(benchmark::State& state)
{
    if (!ready(state)) return;
    const std::string name = last_ident_of_type(13);
    for (auto _ : state) benchmark::DoNotOptimize(getairportelevation(name.c_str()));
}

void BM_AirportPositionByName(benchmark::State& state)
{
    if (!ready(state)) return;
    const std::string name = last_ident_of_type(13);
    for (auto _ : state) benchmark::DoNotOptimize(getAptLatFromTargetindex(name.c_str()));
}

// What "sel <name>" asks: the nearest in-range entry of that name, every entry looked at.
void BM_NearestTargetByName(benchmark::State& state)
{
    if (!ready(state)) return;
    const std::string name = last_ident_of_type(5);
    for (auto _ : state) benchmark::DoNotOptimize(find_target_nearest(name.c_str()));
}

// The worst case of the ILS test: no runway of the box matches, every entry is looked at.
void BM_HasIlsNoMatch(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) benchmark::DoNotOptimize(has_ils("QQQQ"));
}

void command(const char* text)
{
    char line[256];
    std::snprintf(line, sizeof line, "%s", text);
    EnterCommand(line);
}

// "find" of one letter: every airport, VOR, NDB, intersection and user fix whose identifier or
// name holds it, written to the EFIS console page. The search stops when the page is full, so a
// common letter (K) ends early; a rare one (Q) scans more of the arrays.
void BM_FindOneLetter(benchmark::State& state, const char* line)
{
    if (!ready(state)) return;
    for (auto _ : state) command(line);
    state.counters["lines"] = efiscurrline;
}

// "sel nearest airport" as typed: it ends any manoeuvre first (tracking_off, which rebuilds the
// index only when the manoeuvre's temporary fixes were in it: none here), then looks for the
// nearest airport among the airports of the index.
void BM_SelNearestAirport(benchmark::State& state)
{
    if (!ready(state)) return;
    for (auto _ : state) {
        command("sel nearest airport");
        benchmark::DoNotOptimize(app->selectedtarget);
    }
    if (app->selectedtarget <= 0 || app->targets[app->selectedtarget].type != 13)
        state.SkipWithError("no airport selected");
}

}  // namespace

BENCHMARK(BM_BuildDensestBox)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BuildDensestBoxRestoringSelections)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NavaidByNameNearby)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NavaidByNameMissing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AirportElevationByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AirportPositionByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_NearestTargetByName)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HasIlsNoMatch)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_FindOneLetter, common, "find K")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FindOneLetter, rare, "find Q")->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelNearestAirport)->Unit(benchmark::kMillisecond);
