// Airports, runways, ILS transmitters and the geometry on the sphere.
#include "sim/world.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "sim/units.h"

namespace skyvane::sim {

// Haversine great-circle distance on a sphere of radius kEarthRadius_m. The min(1, ...) keeps
// rounding from pushing asin past its domain for nearly antipodal points.
double distance_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) {
  const double p1 = lat1_deg * kDegToRad, p2 = lat2_deg * kDegToRad;
  const double dp = p2 - p1, dl = (lon2_deg - lon1_deg) * kDegToRad;
  const double a = std::sin(dp / 2) * std::sin(dp / 2) +
                   std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
  return 2.0 * kEarthRadius_m * std::asin(std::min(1.0, std::sqrt(a)));
}

// Initial great-circle bearing from point 1 to point 2. atan2 gives (-180, 180], and negative
// values are moved into [0, 360).
double bearing_true_deg(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg) {
  const double p1 = lat1_deg * kDegToRad, p2 = lat2_deg * kDegToRad;
  const double dl = (lon2_deg - lon1_deg) * kDegToRad;
  const double y = std::sin(dl) * std::cos(p2);
  const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
  double b = std::atan2(y, x) * kRadToDeg;
  if (b < 0) b += 360.0;
  return b;
}

// Point reached by travelling dist_m along a great circle from the start at the given initial
// bearing.
void destination(double lat_deg, double lon_deg, double bearing_deg, double dist_m, double* lat_out,
                 double* lon_out) {
  const double d = dist_m / kEarthRadius_m, th = bearing_deg * kDegToRad;
  const double p1 = lat_deg * kDegToRad, l1 = lon_deg * kDegToRad;
  const double p2 = std::asin(std::sin(p1) * std::cos(d) + std::cos(p1) * std::sin(d) * std::cos(th));
  const double l2 = l1 + std::atan2(std::sin(th) * std::sin(d) * std::cos(p1),
                                    std::cos(d) - std::sin(p1) * std::sin(p2));
  *lat_out = p2 * kRadToDeg;
  double lon = l2 * kRadToDeg;
  // Wraps longitude into [-180, 180). For example, 190 becomes fmod(730, 360) - 180 = -170.
  lon = std::fmod(lon + 540.0, 360.0) - 180.0;
  *lon_out = lon;
}

// Distance past the threshold at which the glide path reaches the ground: TCH / tan(GS). For
// example, 50 ft at 3 degrees is 15.24 / 0.0524, about 291 m. A slope that is not positive,
// including NaN, gives 0.
double touchdown_zone_distance_m(const IlsTransmitter& ils) {
  if (!(ils.glide_slope_deg > 0.0)) return 0.0;
  return ils.threshold_crossing_height_ft * kFtToM / std::tan(ils.glide_slope_deg * kDegToRad);
}

namespace {
// Grid key: latitude cell times 1000 plus the longitude cell wrapped into 0..359. Cells -1 and 359
// therefore share a key, joining the grid across the antimeridian. For example, lat 51, lon -1
// gives 51359.
long long cell_key(int lat_cell, int lon_cell) {
  return static_cast<long long>(lat_cell) * 1000 + ((lon_cell % 360) + 360) % 360;
}
// floor, not truncation, so -0.5 falls in cell -1 and not cell 0.
int lat_cell_of(double lat_deg) { return static_cast<int>(std::floor(lat_deg)); }
int lon_cell_of(double lon_deg) { return static_cast<int>(std::floor(lon_deg)); }
bool finite(double a, double b, double c) { return std::isfinite(a) && std::isfinite(b) && std::isfinite(c); }
}  // namespace

// Airports with non-finite values or |lat| > 90 are dropped silently. The grid stores the index
// before push_back, so the index equals the airport's position in airports_.
void World::add_airport(const Airport& a) {
  if (!finite(a.lat_deg, a.lon_deg, a.elevation_ft) || std::fabs(a.lat_deg) > 90.0) return;
  grid_[cell_key(lat_cell_of(a.lat_deg), lon_cell_of(a.lon_deg))].push_back(airports_.size());
  airports_.push_back(a);
}
void World::add_runway(const Runway& r) {
  if (!finite(r.lat1_deg, r.lon1_deg, r.heading_true_deg) || !finite(r.lat2_deg, r.lon2_deg, r.length_m)) return;
  runways_.push_back(r);
}
void World::add_ils(const IlsTransmitter& ils) {
  if (!finite(ils.frequency_mhz, ils.course_true_deg, ils.glide_slope_deg) ||
      !finite(ils.loc_lat_deg, ils.loc_lon_deg, ils.threshold_elevation_ft) ||
      !finite(ils.threshold_lat_deg, ils.threshold_lon_deg, ils.range_m) || !std::isfinite(ils.half_sector_deg) ||
      !std::isfinite(ils.threshold_crossing_height_ft) || ils.threshold_crossing_height_ft < 0.0 ||
      ils.glide_slope_deg >= 45.0)
    return;
  ils_.push_back(ils);
}
// The grid holds indices into airports_, so the two are cleared together.
void World::clear() {
  airports_.clear();
  runways_.clear();
  ils_.clear();
  grid_.clear();
}

// Returns null for a cell that holds no airports.
const std::vector<std::size_t>* World::cell(int lat_cell, int lon_cell) const {
  auto it = grid_.find(cell_key(lat_cell, lon_cell));
  return it == grid_.end() ? nullptr : &it->second;
}

// Linear, case-insensitive match on the full ICAO code. With duplicate codes, the first one added
// wins.
const Airport* World::find_airport(const std::string& icao) const {
  for (const Airport& a : airports_) {
    if (a.icao.size() != icao.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < icao.size() && same; ++i)
      same = std::toupper(static_cast<unsigned char>(a.icao[i])) ==
             std::toupper(static_cast<unsigned char>(icao[i]));
    if (same) return &a;
  }
  return nullptr;
}

// Scans every airport, not the grid. With no airports it returns null and writes 0 to dist. On a
// tie, the earlier airport is kept.
const Airport* World::nearest_airport(double lat_deg, double lon_deg, double* dist) const {
  const Airport* best = nullptr;
  double best_d = 0;
  for (const Airport& a : airports_) {
    const double d = distance_m(lat_deg, lon_deg, a.lat_deg, a.lon_deg);
    if (!best || d < best_d) {
      best = &a;
      best_d = d;
    }
  }
  if (dist) *dist = best_d;
  return best;
}

// Visits every airport in the grid cells that cover the radius. Some visited airports lie outside
// the radius, so callers must test the distance themselves.
template <typename F>
void World::for_each_near(double lat_deg, double lon_deg, double radius_m, F&& f) const {
  // The cells that can hold a point within the radius (a degree of latitude is 111 km; of
  // longitude, 111 km times the cosine of the latitude).
  const double dlat = radius_m / 111000.0 + 0.01;
  // Longitude cells widen by 1/cos at the most poleward latitude reached. The cosine is floored at
  // 0.02 so the span stays finite near the poles. At lat 50 with 50 km, dlat is 0.4605 and dlon is
  // about 0.723 degrees.
  const double dlon = dlat / std::max(0.02, std::cos(std::min(89.0, std::fabs(lat_deg) + dlat) * kDegToRad));
  // Capped at 360 so a polar or huge radius covers each longitude cell at most once.
  const int lon_cells = std::min(360, lon_cell_of(lon_deg + dlon) - lon_cell_of(lon_deg - dlon) + 1);
  for (int la = lat_cell_of(lat_deg - dlat); la <= lat_cell_of(lat_deg + dlat); ++la)
    for (int k = 0; k < lon_cells; ++k)
      if (const std::vector<std::size_t>* ids = cell(la, lon_cell_of(lon_deg - dlon) + k))
        for (std::size_t i : *ids) f(airports_[i]);
}

// Returns up to n airports within max_distance_m, closest first. The grid is used only for finite
// coordinates and radii under 2000 km; anything else falls back to a full scan. stable_sort keeps
// insertion order among equal distances. The returned pointers into airports_ become invalid after
// a later add_airport or clear.
std::vector<const Airport*> World::nearest_airports(double lat_deg, double lon_deg, std::size_t n,
                                                    double max_distance_m) const {
  std::vector<std::pair<double, const Airport*>> found;
  auto consider = [&](const Airport& a) {
    const double d = distance_m(lat_deg, lon_deg, a.lat_deg, a.lon_deg);
    if (d <= max_distance_m) found.emplace_back(d, &a);
  };
  if (std::isfinite(lat_deg) && std::isfinite(lon_deg) && max_distance_m < 2000000.0)
    for_each_near(lat_deg, lon_deg, max_distance_m, consider);
  else
    for (const Airport& a : airports_) consider(a);
  std::stable_sort(found.begin(), found.end(),
                   [](const auto& l, const auto& r) { return l.first < r.first; });
  std::vector<const Airport*> out;
  for (std::size_t i = 0; i < found.size() && i < n; ++i) out.push_back(found[i].second);
  return out;
}

// Matches within 0.005 MHz, so a query of 110.3 finds a transmitter stored as 110.3049.
std::vector<const IlsTransmitter*> World::ils_on(double frequency_mhz) const {
  std::vector<const IlsTransmitter*> out;
  for (const IlsTransmitter& t : ils_)
    if (std::fabs(t.frequency_mhz - frequency_mhz) < 0.005) out.push_back(&t);
  return out;
}

// Returns the elevation of the nearest airport within ground_radius_m, or 0 when none is that
// close or the input is non-finite. The comparison uses <=, so an airport exactly at the radius
// counts.
double World::ground_elevation_m(double lat_deg, double lon_deg) const {
  if (!std::isfinite(lat_deg) || !std::isfinite(lon_deg)) return 0.0;
  const Airport* best = nullptr;
  double best_d = ground_radius_m;
  for_each_near(lat_deg, lon_deg, ground_radius_m, [&](const Airport& a) {
    const double d = distance_m(lat_deg, lon_deg, a.lat_deg, a.lon_deg);
    if (d <= best_d) {
      best = &a;
      best_d = d;
    }
  });
  return best ? best->elevation_ft * kFtToM : 0.0;
}

// A set override always wins over the dipole model.
double World::magnetic_variation_deg(double lat_deg, double lon_deg) const {
  if (magvar_override_deg) return *magvar_override_deg;
  // Centred dipole with its north geomagnetic pole at 80.8 N, 72.7 W (epoch 2025): the declination
  // is the bearing of the horizontal field, which points along the great circle to that pole.
  const double b = bearing_true_deg(lat_deg, lon_deg, 80.8, -72.7);
  // Maps the bearing into (-180, 180], so 350 becomes -10.
  return b > 180.0 ? b - 360.0 : b;
}

}  // namespace skyvane::sim
