// The navigation text files as the program loads them at start-up. The first byte picks the file
// (AIRAC/vor.txt, ndb.txt, rwy.txt, apt.txt, wpt.txt or the user fixes gpsdef_earth.cfg), the rest is
// its content; the other files are absent. Every record loaded must be within the limits the loader
// promises (navlimits), with its texts terminated.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "core/session_log.h"
#include "fuzz_support.h"
#include "navdata/navaids.h"

namespace {

const char* const files[] = {"AIRAC/vor.txt", "AIRAC/ndb.txt", "AIRAC/rwy.txt",
                             "AIRAC/apt.txt", "AIRAC/wpt.txt", "gpsdef_earth.cfg"};

bool terminated(const char* text, std::size_t capacity) { return std::memchr(text, '\0', capacity) != nullptr; }

void check_position(double lat, double lon)
{
    if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > navlimits::lat_max_deg ||
        std::fabs(lon) > navlimits::lon_max_deg)
        std::abort();
}

void check_navaids(const NAVAID_INDEX* records, std::int32_t count, int capacity)
{
    if (count < 0 || count > capacity) std::abort();
    for (std::int32_t i = 0; i < count; ++i) {
        const NAVAID_INDEX& r = records[i];
        if (!terminated(r.ident, sizeof r.ident) || !terminated(r.name, sizeof r.name)) std::abort();
        check_position(r.lat, r.lon);
        if (!std::isfinite(r.freq) || !std::isfinite(r.alt) || !std::isfinite(r.length) || !std::isfinite(r.heading))
            std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = [] {
        writedebugfile = false;  // the session log would grow by a line per file per input
        std::filesystem::create_directories(fuzz::scratch_dir() / "AIRAC");
        allocate_navdata();
        return true;
    }();
    (void)ready;
    if (size == 0) return 0;
    const std::filesystem::path home = fuzz::scratch_dir();
    for (const char* f : files) std::filesystem::remove(home / f);
    fuzz::write_file(home / files[data[0] % std::size(files)], fuzz::as_text(data + 1, size - 1));
    readAIRACTXTNavaids(home.string());

    check_navaids(vor, vorindexmax, MAX_VOR);
    check_navaids(ndb, ndbindexmax, MAX_NDB);
    check_navaids(rw, rwindexmax, MAX_RUNWAYS);
    check_navaids(fix, fixindexmax, MAX_FIXES);
    if (airportindexmax < 0 || airportindexmax > MAX_AIRPORTS) std::abort();
    for (std::int32_t i = 0; i < airportindexmax; ++i) {
        const AIRPORT_INDEX& a = icao[i];
        if (!terminated(a.ident, sizeof a.ident) || !terminated(a.name, sizeof a.name)) std::abort();
        check_position(a.lat, a.lon);
        if (!(a.elev >= navlimits::elevation_min_ft && a.elev <= navlimits::elevation_max_ft)) std::abort();
    }
    if (waypointindexmax < 0 || waypointindexmax > MAX_WAYPOINTS) std::abort();
    for (std::int32_t i = 0; i < waypointindexmax; ++i) {
        const WAYPOINT_INDEX& w = wp[i];
        if (!terminated(w.ident, sizeof w.ident)) std::abort();
        check_position(w.lat, w.lon);
    }
    return 0;
}
