#pragma once
// The one lock of the console text, the posted command lines and the speech queue (core/console.h,
// core/speech_queue.h): a reply from another thread appends to both as one unit.

#include <mutex>

std::mutex& console_mutex();
