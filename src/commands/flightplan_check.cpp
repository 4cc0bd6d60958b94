#include "commands/flightplan_check.h"

#include "commands/flightplan_reader.h"

int check_plan_file(const std::string& path, std::FILE* out, std::FILE* err)
{
    const PlanFileRead r = read_plan_file(path);
    if (!r.opened) {
        std::fprintf(err, "%s: cannot be read\n", path.c_str());
        return 1;
    }
    for (const std::string& e : r.errors) std::fprintf(err, "%s\n", e.c_str());
    if (!r.errors.empty()) return 1;
    for (std::size_t i = 0; i < r.lines.size(); ++i) std::fprintf(out, "%4zu  %s\n", i, r.lines[i].text.c_str());
    for (const std::string& u : r.unknown) std::fprintf(err, "%s\n", u.c_str());
    return r.unknown.empty() ? 0 : 1;
}
