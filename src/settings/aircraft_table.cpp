#include "settings/aircraft_table.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

AIRCRAFT aircrafts[MAX_AIRCRAFTS];

namespace {

bool equal_nocase(const std::string& a, const char* b)
{
    const std::size_t n = std::strlen(b);
    if (a.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string strip(const std::string& s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Default bank gain of the built-in airliner and aerobatic models.
double default_bank_gain(const char* model)
{
    if (!std::strcmp(model, "A321") || !std::strcmp(model, "B738")) return 7;
    if (!std::strcmp(model, "B744") || !std::strcmp(model, "A346")) return 10;
    if (!std::strcmp(model, "E300")) return 1;
    if (!std::strcmp(model, "CRJ700") || !std::strcmp(model, "LJ45")) return 5;
    return 3;
}

}  // namespace

bool parse_aircraft_definition(const char* value, AIRCRAFT& out, bool* completed)
{
    out = AIRCRAFT{};
    if (completed) *completed = false;
    if (!value) return false;
    std::vector<std::string> f;
    std::string cur;
    for (const char* p = value;; ++p) {
        if (*p == ',' || *p == '\0') {
            f.push_back(strip(cur));
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur += *p;
        }
    }
    if (f.size() < 7 || f[0].empty() || f[1].empty()) return false;
    std::snprintf(out.title, sizeof out.title, "%s", f[0].c_str());
    std::snprintf(out.model, sizeof out.model, "%s", f[1].c_str());
    auto integer = [&](std::size_t i, bool& present) {
        present = i < f.size() && !f[i].empty();
        return present ? static_cast<double>(std::atoi(f[i].c_str())) : 0.0;
    };
    bool present = false;
    double* required[] = {&out.takeoff_speed, &out.approach_entry_speed, &out.cruising_speed,
                          &out.minimum_speed, &out.holdingbase_leg};
    for (std::size_t i = 0; i < 5; ++i) {
        *required[i] = integer(i + 2, present);
        if (!present) return false;
    }
    bool all = true;
    out.takeoff_climb = integer(7, present);
    if (!present) out.takeoff_climb = 1500, all = false;
    const double heli = integer(8, present);
    if (present)
        out.isheli = heli != 0;
    else
        out.isheli = !std::strcmp(out.model, "helicopter") || !std::strcmp(out.model, "R22"), all = false;
    // A gain or height of 0.1 or less (also a missing one) takes the default.
    struct {
        double* field;
        double fallback;
    } rest[] = {{&out.bank_proportional, default_bank_gain(out.model)},
                {&out.climbpitch_proportional, 4},
                {&out.throttle_proportional, 5},
                {&out.flareheight, 15},
                {&out.speedzeroheight, 25}};
    for (std::size_t i = 0; i < 5; ++i) {
        const double v = integer(9 + i, present);
        if (!present) all = false;
        *rest[i].field = present && v > 0.1 ? v : rest[i].fallback;
    }
    if (completed) *completed = !all;
    return true;
}

int load_aircraft_definitions(const std::string& ini_path)
{
    std::ifstream in(ini_path);
    if (!in) return 0;
    bool in_section = false;
    int read = 0;
    for (std::string line; std::getline(in, line);) {
        const std::string s = strip(line);
        if (s.empty() || s[0] == ';') continue;
        if (s[0] == '[') {
            const auto close = s.find(']');
            in_section = close != std::string::npos && equal_nocase(s.substr(1, close - 1), "Skyvane.Aircraft");
            continue;
        }
        if (!in_section) continue;
        const auto eq = s.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = strip(s.substr(0, eq));
        if (key.size() < 3 || std::tolower(static_cast<unsigned char>(key[0])) != 'a' ||
            std::tolower(static_cast<unsigned char>(key[1])) != 'c')
            continue;
        char* end = nullptr;
        const long slot = std::strtol(key.c_str() + 2, &end, 10);
        if (*end != '\0' || slot < 0 || slot >= MAX_AIRCRAFTS) continue;
        const std::string value = strip(s.substr(eq + 1)).substr(0, 255);
        if (parse_aircraft_definition(value.c_str(), aircrafts[slot])) ++read;
    }
    return read;
}
