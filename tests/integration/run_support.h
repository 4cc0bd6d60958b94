#pragma once
// Running the skyvane program and reading what it wrote: the session log and the telemetry file.

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "approach_eval.h"
#include "../support/run_skyvane.h"

namespace runs {

// The rows of a telemetry file by column name (the columns grow as the program does); a last row
// cut short is left out.
inline std::vector<std::map<std::string, double>> read_csv(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string header, line;
    std::getline(in, header);
    std::vector<std::string> names;
    {
        std::stringstream ss(header);
        for (std::string n; std::getline(ss, n, ',');) names.push_back(n);
    }
    std::vector<std::map<std::string, double>> rows;
    while (std::getline(in, line)) {
        std::stringstream ss(line);
        std::map<std::string, double> row;
        std::size_t k = 0;
        for (std::string v; std::getline(ss, v, ',') && k < names.size(); ++k) {
            char* end = nullptr;
            const double x = std::strtod(v.c_str(), &end);
            if (end == v.c_str()) break;
            row[names[k]] = x;
        }
        if (k == names.size()) rows.push_back(std::move(row));
    }
    return rows;
}

// Skyvane's telemetry (radians, metres, m/s, magnetic heading) as approach samples.
inline std::vector<approach::Sample> telemetry_samples(const std::filesystem::path& file)
{
    constexpr double DEG = 180.0 / approach::PI, FT = approach::FT_PER_M, KT = 3600.0 / 1852.0;
    std::vector<approach::Sample> out;
    for (auto& r : read_csv(file)) {
        approach::Sample s{};
        s.t_s = r["simtime"];
        s.lat_deg = r["latitude"] * DEG;
        s.lon_deg = r["longitude"] * DEG;
        s.alt_ft = r["altitude"] * FT;
        s.agl_ft = r["altitudeagl"] * FT;
        s.hdg_mag_deg = r["heading"];
        s.hdg_true_deg = r["heading"] + r["magvar"];
        s.vs_fps = r["climbrate"] * FT;
        s.gs_kt = r["groundspeed"] * KT;
        s.onground = r["onground"] != 0.0;
        s.has_needles = r.count("cdi") > 0;
        s.cdi = r["cdi"];
        s.gsi = r["gsi"];
        out.push_back(s);
    }
    return out;
}

}  // namespace runs
