// Flight-plan files as bytes: the reader splits, trims and refuses whole files; whatever it keeps
// must obey its own rules (lines within the length limit, no NUL, numbered within the file).
#include <cstdlib>
#include <cstring>

#include "commands/flightplan_reader.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const PlanFileRead read = read_plan_text(fuzz::as_text(data, size), "fuzz.txt");
    if (!read.errors.empty() && !read.lines.empty()) std::abort();
    int previous_line = 0;
    for (const PlanFileLine& l : read.lines) {
        if (l.text.size() > FP_MAX_LINE_CHARS || l.text.size() < 2) std::abort();
        if (l.text.find('\0') != std::string::npos) std::abort();
        if (l.file_line <= previous_line) std::abort();
        previous_line = l.file_line;
    }
    return 0;
}
