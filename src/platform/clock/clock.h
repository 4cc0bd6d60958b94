#pragma once
// The program's one time base. Every read of the tick count (the control cycle's `simtime`, the
// one-second gates, timeouts) and every wait goes through here, so a run can be driven either by
// the real monotonic clock or by a virtual clock that only moves when told to.
//
// Virtual clock: starts at a fixed value and advances exactly `tick_period_ms` per `clock_tick`,
// and by the requested amount for `clock_wait_ms`. Fast-forward runs and tests use it, so a run
// is repeatable and never waits on the wall clock.

#include <cstdint>

namespace platform {

inline constexpr std::uint64_t tick_period_ms = 100;  // the control cycle's period

enum class ClockKind { real, virtual_clock };

// Selects the clock. The virtual clock starts at `start_ms` (not 0, so that code comparing a
// tick count against a zero "never" value behaves as on a machine that has been up a while).
void clock_use_real();
void clock_use_virtual(std::uint64_t start_ms = 1'000'000);
ClockKind clock_kind();

// Milliseconds on the selected clock; never goes backwards. 64-bit, so it does not wrap.
std::uint64_t clock_tickcount_ms();

// One control-cycle tick has passed: the virtual clock advances by `tick_period_ms`;
// the real clock is not touched (real time passes by itself).
void clock_tick();

// Waits `ms` milliseconds: the real clock sleeps, the virtual clock advances at once.
void clock_wait_ms(std::uint64_t ms);

}  // namespace platform
