/*
 * Checks the two program clocks. The virtual clock moves only through clock_tick and
 * clock_wait_ms, while the real clock is monotonic and ignores ticks.
 */
#include <gtest/gtest.h>

#include "platform/clock/clock.h"

namespace {

TEST(Clock, VirtualClockMovesOnlyWhenTold)
{
    platform::clock_use_virtual(5000);
    EXPECT_EQ(platform::clock_kind(), platform::ClockKind::virtual_clock);
    EXPECT_EQ(platform::clock_tickcount_ms(), 5000u);
    EXPECT_EQ(platform::clock_tickcount_ms(), 5000u);
    for (int i = 0; i < 600; ++i) platform::clock_tick();
    EXPECT_EQ(platform::clock_tickcount_ms(), 5000u + 60000u);  // exactly 100 ms per tick
    platform::clock_wait_ms(500);  // a wait advances at once instead of sleeping
    EXPECT_EQ(platform::clock_tickcount_ms(), 65500u);
}

TEST(Clock, RealClockIsMonotonicAndIgnoresTicks)
{
    platform::clock_use_real();
    const auto a = platform::clock_tickcount_ms();
    platform::clock_tick();
    platform::clock_wait_ms(2);
    const auto b = platform::clock_tickcount_ms();
    // This is only a lower bound, since the real wait may last longer than 2 ms.
    EXPECT_GE(b, a + 2);
}

}  // namespace
