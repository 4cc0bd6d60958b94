/*
 * Checks a plan file offline along two paths. A simulator plan is converted, and each converted
 * line is listed and checked. A text plan goes through read_plan_file, and any reader errors stop
 * the check before the listing. In both, a line passes when a command claims it and argument_fault
 * finds no bad number; each failure goes to err and makes the exit code 1.
 */
#include "commands/flightplan_check.h"

#include <algorithm>
#include <cctype>
#include <filesystem>

#include "commands/argument_check.h"
#include "commands/flightplan_reader.h"

namespace {

bool is_simulator_plan(const std::string& path)
{
    std::string ext = std::filesystem::path(path).extension().string();
    // The extension is compared in lower case, so "ROUTE.PLN" counts.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return ext == ".pln" || ext == ".xml";
}

}  // namespace

int check_plan_file(const std::string& path, ImportHeader header, double cruising_speed_kt, std::FILE* out,
                    std::FILE* err)
{
    if (is_simulator_plan(path)) {
        ImportedPlan plan;
        std::string error;
        if (!convert_flightplan_file(path, header, cruising_speed_kt, plan, &error)) {
            std::fprintf(err, "%s\n", error.c_str());
            return 1;
        }
        int unknown = 0;
        for (std::size_t i = 0; i < plan.lines.size(); ++i) {
            std::fprintf(out, "%4zu  %s\n", i, plan.lines[i].c_str());
            const std::string& t = plan.lines[i];
            // The end words skip the claim check. Each line is reported at most once, either as
            // not recognized or with its number fault.
            if (t != "end" && t != "en" && !command_claimed(t.c_str())) {
                std::fprintf(err, "%s: converted line %zu not recognized: '%s'\n", path.c_str(), i, t.c_str());
                ++unknown;
            } else if (const std::string fault = argument_fault(t.c_str()); !fault.empty()) {
                std::fprintf(err, "%s: converted line %zu: %s: '%s'\n", path.c_str(), i, fault.c_str(), t.c_str());
                ++unknown;
            }
        }
        return unknown == 0 ? 0 : 1;
    }
    const PlanFileRead r = read_plan_file(path);
    if (!r.opened) {
        std::fprintf(err, "%s\n", r.open_error.c_str());
        return 1;
    }
    // Reader errors refuse the whole file, so no listing follows them.
    for (const std::string& e : r.errors) std::fprintf(err, "%s\n", e.c_str());
    if (!r.errors.empty()) return 1;
    for (std::size_t i = 0; i < r.lines.size(); ++i) std::fprintf(out, "%4zu  %s\n", i, r.lines[i].text.c_str());
    for (const std::string& u : r.unknown) std::fprintf(err, "%s\n", u.c_str());
    // Lines a command claims whose numbers it would refuse at run time.
    int faults = 0;
    for (const PlanFileLine& l : r.lines) {
        if (!command_claimed(l.text.c_str())) continue;  // said above
        const std::string fault = argument_fault(l.text.c_str());
        if (fault.empty()) continue;
        std::fprintf(err, "%s:%d: %s\n", path.c_str(), l.file_line, fault.c_str());
        ++faults;
    }
    return r.unknown.empty() && faults == 0 ? 0 : 1;
}
