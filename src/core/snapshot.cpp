/*
 * Keeps one published Snapshot behind a mutex: publish_snapshot replaces it and read_snapshot
 * returns a copy, so a reader never sees half of one.
 */
#include "core/snapshot.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace {
std::mutex snapshot_lock;
Snapshot published;  // under snapshot_lock
std::atomic<std::thread::id> core_thread{std::this_thread::get_id()};  // static initialisation: main
}  // namespace

void publish_snapshot(const Snapshot& s)
{
    std::lock_guard<std::mutex> guard(snapshot_lock);
    // The caller's cycle is ignored, and the count continues from the previous publication.
    const std::uint64_t cycle = published.cycle + 1;
    published = s;
    published.cycle = cycle;
}

Snapshot read_snapshot()
{
    std::lock_guard<std::mutex> guard(snapshot_lock);
    return published;
}

void mark_core_thread() { core_thread = std::this_thread::get_id(); }

bool is_core_thread() { return core_thread.load() == std::this_thread::get_id(); }
