#include "ui/console.h"

#include <cstdio>
#include <mutex>

namespace {
std::mutex console_lock;
}

// The panel's console and the speech queue come with their own parts; until then the console is
// standard output, which is also where a headless run shows it.
void add_keyb_buffer(const char* text, int mode)
{
    if (!text || mode == 2) return;
    std::lock_guard<std::mutex> guard(console_lock);
    std::printf("%s\n", text);
    std::fflush(stdout);
}
