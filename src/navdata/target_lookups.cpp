// Lookups by identifier in the navigation arrays, and the ILS test on the target index.
//
// The intersection array holds some 300,000 records; scanning it for every flight-plan line costs
// about a millisecond. Large arrays therefore get a sorted table of identifier hashes, made on
// first use and made again whenever the array's address, count or a sample of its records
// changes (the arrays are filled once at start-up; small arrays are simply scanned).

#include <algorithm>
#include <cmath>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <vector>

#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"

namespace {

constexpr int HASHED_MIN_COUNT = 4096;  // below this a plain scan is as fast
constexpr int FINGERPRINT_SAMPLES = 64;

std::uint64_t fnv1a(const char* s, std::uint64_t h = 1469598103934665603ull)
{
    for (; *s; ++s) h = (h ^ static_cast<unsigned char>(*s)) * 1099511628211ull;
    return h;
}

std::uint64_t mix_double(std::uint64_t h, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    return (h ^ bits) * 1099511628211ull;
}

struct HashedName {
    std::uint64_t hash;
    std::int32_t index;
    bool operator<(const HashedName& o) const { return hash != o.hash ? hash < o.hash : index < o.index; }
};

// Hash table of one array's identifiers, in (hash, record index) order.
template <class Record>
class NameTable {
public:
    // Calls f(i) for every record index i whose ident equals `name`, in ascending order.
    template <class F>
    void for_each_match(const Record* list, int count, const char* name, F&& f)
    {
        if (!list || count <= 0) return;
        if (count < HASHED_MIN_COUNT) {
            for (int i = 0; i < count; ++i)
                if (std::strcmp(list[i].ident, name) == 0) f(i);
            return;
        }
        refresh(list, count);
        const HashedName lo{fnv1a(name), INT32_MIN};
        for (auto it = std::lower_bound(keys_.begin(), keys_.end(), lo); it != keys_.end() && it->hash == lo.hash; ++it)
            if (it->index < count && std::strcmp(list[it->index].ident, name) == 0) f(it->index);
    }

private:
    static std::uint64_t fingerprint(const Record* list, int count)
    {
        std::uint64_t h = 1469598103934665603ull;
        for (int k = 0; k <= FINGERPRINT_SAMPLES; ++k) {
            const Record& r = list[static_cast<std::int64_t>(count - 1) * k / FINGERPRINT_SAMPLES];
            h = mix_double(mix_double(fnv1a(r.ident, h), r.lat), r.lon);
        }
        return h;
    }

    void refresh(const Record* list, int count)
    {
        const std::uint64_t fp = fingerprint(list, count);
        if (list == list_ && count == count_ && fp == fingerprint_) return;
        keys_.clear();
        keys_.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) keys_.push_back({fnv1a(list[i].ident), i});
        std::sort(keys_.begin(), keys_.end());
        list_ = list;
        count_ = count;
        fingerprint_ = fp;
    }

    const Record* list_ = nullptr;
    int count_ = 0;
    std::uint64_t fingerprint_ = 0;
    std::vector<HashedName> keys_;
};

NameTable<AIRPORT_INDEX> airport_names;
NameTable<WAYPOINT_INDEX> waypoint_names;
NameTable<NAVAID_INDEX> vor_names, ndb_names;

void report(bool* found, bool value)
{
    if (found) *found = value;
}

const AIRPORT_INDEX* last_airport(const char* name)
{
    const AIRPORT_INDEX* last = nullptr;
    if (name) airport_names.for_each_match(icao, airportindexmax, name, [&](int i) { last = &icao[i]; });
    return last;
}

// The navaid called `name` nearest in the search order: intersections before NDB before VOR, the
// last record of a kind first; only within the open 10-degree window around (lat_deg, lon_deg).
bool find_navaid(const char* name, double lastlat, double lastlon, double& lat_deg, double& lon_deg)
{
    if (!name) return false;
    const double ref_lat = lastlat * DEG, ref_lon = lastlon * DEG;
    auto near = [&](double lat, double lon) {
        return std::fabs(lat - ref_lat) < TARGET_BOX_DEG && std::fabs(wrap_lon_diff_deg(lon, ref_lon)) < TARGET_BOX_DEG;
    };
    bool found = false;
    auto take = [&](double lat, double lon) {
        if (!near(lat, lon)) return;
        lat_deg = lat;
        lon_deg = lon;
        found = true;
    };
    vor_names.for_each_match(vor, vorindexmax, name, [&](int i) { take(vor[i].lat, vor[i].lon); });
    ndb_names.for_each_match(ndb, ndbindexmax, name, [&](int i) { take(ndb[i].lat, ndb[i].lon); });
    waypoint_names.for_each_match(wp, waypointindexmax, name, [&](int i) { take(wp[i].lat, wp[i].lon); });
    return found;
}

}  // namespace

double getairportelevation(const char* name, bool* found)
{
    int first = -1;
    if (name)
        airport_names.for_each_match(icao, airportindexmax, name, [&](int i) {
            if (first < 0) first = i;
        });
    report(found, first >= 0);
    return first >= 0 ? icao[first].elev : 0.0;
}

double getAptLatFromTargetindex(const char* name, bool* found)
{
    const AIRPORT_INDEX* a = last_airport(name);
    report(found, a != nullptr);
    return a ? a->lat : 0.0;
}

double getAptLonFromTargetindex(const char* name, bool* found)
{
    const AIRPORT_INDEX* a = last_airport(name);
    report(found, a != nullptr);
    return a ? a->lon : 0.0;
}

double getLatFromTargetindex(const char* name, double lastlat, double lastlon, bool* found)
{
    double lat = -1.0, lon = -1.0;
    const bool ok = find_navaid(name, lastlat, lastlon, lat, lon);
    report(found, ok);
    return ok ? lat : -1.0;
}

double getLonFromTargetindex(const char* name, double lastlat, double lastlon, bool* found)
{
    double lat = -1.0, lon = -1.0;
    const bool ok = find_navaid(name, lastlat, lastlon, lat, lon);
    report(found, ok);
    return ok ? lon : -1.0;
}

bool has_ils(const char* airport)
{
    if (!app || !airport) return false;
    const int n = std::min(app->targetcount, MAX_TARGETS);
    for (int i = 0; i < n; ++i) {
        const TARGET_INDEX& e = app->targets[i];
        if (e.type == 14 && std::strstr(e.ident, airport)) return true;
    }
    return false;
}

int find_target_nearest(const char* name)
{
    if (!app || !name || !*name) return -1;
    const Autopilot& a = *app;
    const VECTOR3 own{a.longitude, a.latitude, a.altitudeft};
    const int n = std::min(a.targetcount, MAX_TARGETS);
    int best = -1;
    double best_m = 0.0;
    const int first = std::toupper(static_cast<unsigned char>(name[0]));
    for (int i = 0; i < n; ++i) {
        const TARGET_INDEX& e = a.targets[i];
        if (std::toupper(static_cast<unsigned char>(e.ident[0])) != first) continue;  // cheap reject
        if (strcasecmp(e.ident, name) != 0 || !targetinrange(i)) continue;
        const double d_m = CalcSphericalDistance(own, VECTOR3{e.lon, e.lat, 0.0}) * RADIUS_EARTH;
        if (best < 0 || d_m < best_m) {
            best = i;
            best_m = d_m;
        }
    }
    return best;
}
