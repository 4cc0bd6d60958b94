// The navigation converter's X-Plane inputs: the first byte picks apt.dat, nav.dat or fix.dat, the
// rest is the file (plain; the gzip path is zlib's). Reports go to a discarded stream; whatever is
// read must have positions on the globe.
#include <cmath>
#include <cstdlib>
#include <sstream>

#include "fuzz_support.h"
#include "navconv/xplane_dat.h"

namespace {

bool on_globe(double lat, double lon)
{
    return std::isfinite(lat) && std::isfinite(lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const int kind = data[0] % 3;
    const std::string path = fuzz::write_file(fuzz::scratch_dir() / "input.dat", fuzz::as_text(data + 1, size - 1));
    std::ostringstream log;
    navconv::ReadOptions options;
    options.log = &log;
    // A few MB of output from a few kB of input would only slow the run down.
    options.max_records = 100000;
    if (kind == 0) {
        std::vector<navconv::Airport> airports;
        navconv::read_apt_dat(path, airports, options);
        for (const auto& a : airports) {
            if (a.has_position && !on_globe(a.lat, a.lon)) std::abort();
            for (const auto& r : a.runways)
                if (!on_globe(r.lat, r.lon)) std::abort();
        }
    } else if (kind == 1) {
        std::vector<navconv::Station> vors, ndbs;
        std::vector<navconv::Localizer> ils;
        navconv::read_nav_dat(path, vors, ndbs, ils, options);
        for (const auto* list : {&vors, &ndbs})
            for (const auto& s : *list)
                if (!on_globe(s.lat, s.lon)) std::abort();
    } else {
        std::vector<navconv::Intersection> fixes;
        navconv::read_fix_dat(path, fixes, options);
        for (const auto& f : fixes)
            if (!on_globe(f.lat, f.lon)) std::abort();
    }
    return 0;
}
