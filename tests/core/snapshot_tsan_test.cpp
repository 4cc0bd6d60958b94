// The published snapshot under ThreadSanitizer: the main thread publishes cycle after cycle while
// reader threads copy it; a reader never sees a torn snapshot (fields of two different cycles)
// nor one older than the last it saw. snapshot.cpp is built into this binary on its own.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "core/snapshot.h"

namespace {

// Every field of cycle k carries k (or a text that names it): a copy mixing two cycles shows.
Snapshot cycle_snapshot(int k)
{
    Snapshot s;
    const double v = k;
    s.valid = true;
    s.simtime_s = s.latitude_rad = s.longitude_rad = s.altitude_m = s.altitude_agl_m = v;
    s.ias_mps = s.tas_mps = s.groundspeed_mps = s.mach = s.climbrate_mps = s.heading_deg = v;
    s.bank_deg = s.pitch_deg = s.fuel_gal = s.fuel_capacity_gal = s.wind_kt = s.wind_from_deg = v;
    s.apvmode = s.aphmode = s.apamode = s.apsmode = k;
    s.targetaltitude_m = s.targetclimb_mps = s.targetspeed_mps = s.targetheading_deg = v;
    s.target_latitude_rad = s.target_longitude_rad = s.target_distance_m = s.target_bearing_deg = v;
    std::snprintf(s.target_ident, sizeof s.target_ident, "T%d", k);
    return s;
}

bool whole(const Snapshot& s)
{
    const double v = s.simtime_s;
    char ident[64];
    std::snprintf(ident, sizeof ident, "T%d", static_cast<int>(v));
    const double fields[] = {s.latitude_rad, s.longitude_rad, s.altitude_m, s.altitude_agl_m, s.ias_mps, s.tas_mps,
                             s.groundspeed_mps, s.mach, s.climbrate_mps, s.heading_deg, s.bank_deg, s.pitch_deg,
                             s.fuel_gal, s.fuel_capacity_gal, s.wind_kt, s.wind_from_deg, s.targetaltitude_m,
                             s.targetclimb_mps, s.targetspeed_mps, s.targetheading_deg, s.target_latitude_rad,
                             s.target_longitude_rad, s.target_distance_m, s.target_bearing_deg,
                             double(s.apvmode), double(s.aphmode), double(s.apamode), double(s.apsmode)};
    for (double f : fields)
        if (f != v) return false;
    return std::string(s.target_ident) == ident;
}

TEST(SnapshotThreads, ReadersNeverSeeATornOrOlderSnapshot)
{
    mark_core_thread();
    EXPECT_TRUE(is_core_thread());
    constexpr int CYCLES = 20000, READERS = 3;
    std::atomic<bool> done{false};
    std::atomic<int> torn{0}, backwards{0}, off_thread_said_core{0};
    std::vector<std::thread> readers;
    for (int r = 0; r < READERS; ++r)
        readers.emplace_back([&] {
            if (is_core_thread()) ++off_thread_said_core;
            std::uint64_t last = 0;
            while (!done.load()) {
                const Snapshot s = read_snapshot();
                if (!s.valid) continue;
                if (!whole(s)) ++torn;
                if (s.cycle < last) ++backwards;
                last = s.cycle;
            }
        });
    for (int k = 1; k <= CYCLES; ++k) publish_snapshot(cycle_snapshot(k));
    done = true;
    for (auto& t : readers) t.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_EQ(backwards.load(), 0);
    EXPECT_EQ(off_thread_said_core.load(), 0);
    const Snapshot last = read_snapshot();
    EXPECT_EQ(last.simtime_s, CYCLES);
    EXPECT_TRUE(whole(last));
}

}  // namespace
