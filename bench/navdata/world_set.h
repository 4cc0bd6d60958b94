#pragma once
// The world's navigation data (X-Plane layout, located through SKYVANE_NAVDATA_DIR or
// ../shared/navdata beside the source tree) converted into the five navigation files in a
// temporary home folder, for the benchmarks that load or search all of it.

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "navconv/navconv.h"

// Converts the world set into `home`/AIRAC. False, with the reason in `why_not`, when the world
// set is absent or cannot be converted.
inline bool convert_world_set(const std::filesystem::path& home, std::string& why_not)
{
    namespace fs = std::filesystem;
    const char* env = std::getenv("SKYVANE_NAVDATA_DIR");
    const char* src = std::getenv("SKYVANE_SOURCE_DIR");
    const fs::path dir = env ? fs::path(env) : fs::path(src ? src : SKYVANE_SOURCE_DIR_DEFAULT) / "../shared/navdata";
    if (!fs::exists(dir / "apt.dat.gz") || !fs::exists(dir / "nav.dat.gz") || !fs::exists(dir / "fix.dat.gz")) {
        why_not = "world navigation data not found at " + dir.string();
        return false;
    }
    fs::remove_all(home);
    navconv::Options o;
    o.apt_path = (dir / "apt.dat.gz").string();
    o.nav_path = (dir / "nav.dat.gz").string();
    o.fix_path = (dir / "fix.dat.gz").string();
    o.out_dir = (home / "AIRAC").string();
    std::ostringstream log;
    if (!navconv::convert(o, log).outputs_ok) {
        why_not = "conversion failed: " + log.str();
        return false;
    }
    return true;
}
