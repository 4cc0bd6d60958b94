/*
 * A process-wide time base with two modes. The real mode reads the steady clock and really sleeps.
 * The virtual mode keeps a millisecond counter that only clock_tick and clock_wait_ms advance. The
 * mode and the counter are file-level state shared by every function here.
 */
#include "platform/clock/clock.h"

#include <chrono>
#include <thread>

namespace platform {
namespace {
ClockKind kind = ClockKind::real;
std::uint64_t virtual_now_ms = 0;
}  // namespace

void clock_use_real() { kind = ClockKind::real; }

void clock_use_virtual(std::uint64_t start_ms)
{
    kind = ClockKind::virtual_clock;
    virtual_now_ms = start_ms;
}

ClockKind clock_kind() { return kind; }

std::uint64_t clock_tickcount_ms()
{
    // The virtual counter is returned as it stands, so two reads with no tick or wait in between
    // give the same value.
    if (kind == ClockKind::virtual_clock) return virtual_now_ms;
    using namespace std::chrono;
    return static_cast<std::uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

void clock_tick()
{
    // On the real clock a tick does nothing at all.
    if (kind == ClockKind::virtual_clock) virtual_now_ms += tick_period_ms;
}

void clock_wait_ms(std::uint64_t ms)
{
    if (kind == ClockKind::virtual_clock) {
        virtual_now_ms += ms;
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace platform
