/*
 * Plans and flies AI traffic circuits around the airports near a position. plan() takes up to
 * three nearest airports within 100 km, drops agents whose airport is no longer among them and
 * spawns three agents at each newly near airport; update() then turns, moves and climbs each agent
 * toward its next corner every step. plan() fills each agent's corners, next index and speed,
 * which update() reads, so an agent exists only after plan() has created it. Every random choice
 * comes from the model's own SplitMix64 stream.
 */
#include <array>
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "traffic_model.h"
#include "sim/units.h"

namespace skyvane::sim {
namespace {

struct TypeInfo {
  const char* title;
  const char* model;
  const char* type;
  const char* airline;
  ObjectKind kind;
  double speed_kt;
  double pattern_ft;
};

// Order matters: plan() picks entries 0 to 2 at random for an airport's first two agents and
// always entry 3 for the third.
constexpr TypeInfo kTypes[] = {
    {"Light single C172 (AI)", "C172", "CESSNA", "", ObjectKind::Aircraft, 90, 1000},
    {"Light twin PA34 (AI)", "PA34", "PIPER", "", ObjectKind::Aircraft, 110, 1000},
    {"Regional jet CRJ7 (AI)", "CRJ7", "BOMBARDIER", "REGIO", ObjectKind::Aircraft, 170, 1500},
    {"Helicopter B206 (AI)", "B206", "BELL", "", ObjectKind::Helicopter, 80, 500},
};

// Maps any angle into [0, 360): -30 gives 330, 725 gives 5.
double wrap360(double d) {
  d = std::fmod(d, 360.0);
  return d < 0 ? d + 360.0 : d;
}

}  // namespace

std::uint64_t TrafficModel::next_random() {
  // SplitMix64: the traffic's own random stream.
  std::uint64_t z = (rng_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

void TrafficModel::plan(const World& world, double lat, double lon) {
  const auto near = world.nearest_airports(lat, lon, 3, 100000.0);
  std::vector<std::string> want;
  for (const Airport* a : near) want.push_back(a->icao);
  // The same airports in another order compare unequal, but then nothing below is removed or
  // added, so only planned_ is rewritten.
  if (want == planned_) return;
  // Drop traffic at airports no longer near; add traffic at the new ones.
  agents_.erase(std::remove_if(agents_.begin(), agents_.end(),
                               [&](const TrafficAgent& g) {
                                 return std::find(want.begin(), want.end(), g.airport) == want.end();
                               }),
                agents_.end());
  for (const Airport* a : near) {
    if (std::find(planned_.begin(), planned_.end(), a->icao) != planned_.end()) continue;
    // Circuit along the airport's first runway (or north-south without one).
    double rwy_hdg = 360.0;
    double clat = a->lat_deg, clon = a->lon_deg;
    for (const Runway& r : world.runways())
      if (r.airport_icao == a->icao) {
        rwy_hdg = r.heading_true_deg;
        clat = 0.5 * (r.lat1_deg + r.lat2_deg);
        clon = 0.5 * (r.lon1_deg + r.lon2_deg);
        break;
      }
    for (int k = 0; k < 3; ++k) {
      // The third agent at each airport is always the helicopter; the first two are any of the
      // first three types.
      const TypeInfo& t = kTypes[k == 2 ? 3 : (next_random() % 3)];
      TrafficAgent g;
      g.obj.id = next_id_++;
      g.airport = a->icao;
      g.obj.kind = t.kind;
      g.obj.title = std::string(t.title) + " " + a->icao;
      char buf[32];
      // Registration from the id's last three digits: id 1234 gives "D-E234".
      std::snprintf(buf, sizeof buf, "D-E%03u", static_cast<unsigned>(g.obj.id % 1000));
      g.obj.atc_id = buf;
      g.obj.atc_model = t.model;
      g.obj.atc_type = t.type;
      g.obj.atc_airline = t.airline;
      std::snprintf(buf, sizeof buf, "%u", static_cast<unsigned>(100 + g.obj.id % 900));
      // Only types with an airline get a flight number, 100 + id % 900: id 1234 gives 434.
      g.obj.atc_flight_number = t.airline[0] ? buf : "";
      g.speed_kt = t.speed_kt;
      g.turn_rate_degps = t.kind == ObjectKind::Helicopter ? 6.0 : 3.0;
      const double field_ft = a->elevation_ft;
      const double pat_ft = field_ft + t.pattern_ft;
      if (t.kind == ObjectKind::Helicopter) {
        // An octagon of 1.5 km radius around the field.
        for (int i = 0; i < 8; ++i) {
          std::array<double, 3> c{};
          destination(clat, clon, i * 45.0, 1500.0, &c[0], &c[1]);
          c[2] = pat_ft;
          g.corners.push_back(c);
        }
      } else {
        // Left-hand circuit: 3 km legs along the runway, 2 km abeam; descend on base and final to
        // 300 ft above the field, climb out on the upwind leg (touch and go, airborne throughout).
        const double along = 3000.0, abeam = 2000.0;
        // A point fwd metres along the runway heading from the runway's midpoint, then left metres
        // toward heading minus 90, the circuit's left side.
        auto pt = [&](double fwd, double left, double alt_ft) {
          std::array<double, 3> c{};
          double la, lo;
          destination(clat, clon, rwy_hdg, fwd, &la, &lo);
          destination(la, lo, wrap360(rwy_hdg - 90.0), left, &c[0], &c[1]);
          c[2] = alt_ft;
          return c;
        };
        // Corners in flight order: upwind end, abeam, downwind end, 3 km short on the centreline
        // at 600 ft, the runway midpoint at 300 ft; heading back to the first corner climbs out to
        // pattern height.
        g.corners = {pt(along, 0, pat_ft), pt(along, abeam, pat_ft), pt(-along, abeam, pat_ft),
                     pt(-along, 0, field_ft + 600), pt(0, 0, field_ft + 300)};
      }
      // Start somewhere along the circuit.
      const std::size_t start = next_random() % g.corners.size();
      const auto& c0 = g.corners[start];
      const auto& c1 = g.corners[(start + 1) % g.corners.size()];
      g.obj.lat_deg = c0[0];
      g.obj.lon_deg = c0[1];
      g.obj.alt_ft = c0[2];
      // Points the agent at the corner it will fly to next, so update() starts without a turn.
      g.obj.heading_true_deg = bearing_true_deg(c0[0], c0[1], c1[0], c1[1]);
      g.next = (start + 1) % g.corners.size();
      g.obj.ias_kt = g.speed_kt;
      agents_.push_back(g);
    }
  }
  planned_ = want;
}

void TrafficModel::update(double dt, const World& world) {
  for (TrafficAgent& g : agents_) {
    const auto& c = g.corners[g.next];
    const double dist = distance_m(g.obj.lat_deg, g.obj.lon_deg, c[0], c[1]);
    const double brg = bearing_true_deg(g.obj.lat_deg, g.obj.lon_deg, c[0], c[1]);
    // Signed turn error in [-180, 180): bearing 10 with heading 350 gives 20, a right turn, never
    // the long way round.
    double d = wrap360(brg - g.obj.heading_true_deg + 180.0) - 180.0;
    const double max_turn = g.turn_rate_degps * dt;
    g.obj.heading_true_deg = wrap360(g.obj.heading_true_deg + std::clamp(d, -max_turn, max_turn));
    const double v = g.speed_kt * kKtToMps;
    double lat, lon;
    destination(g.obj.lat_deg, g.obj.lon_deg, g.obj.heading_true_deg, v * dt, &lat, &lon);
    g.obj.lat_deg = lat;
    g.obj.lon_deg = lon;
    // Climb or descend to reach the corner's altitude on arrival, at most 1000 ft/min.
    const double t_left = std::max(dt, dist / v);
    const double vs_fps = std::clamp((c[2] - g.obj.alt_ft) / t_left, -1000.0 / 60, 1000.0 / 60);
    g.obj.alt_ft += vs_fps * dt;
    g.obj.vertical_speed_fps = vs_fps;
    g.obj.ias_kt = g.speed_kt;
    g.obj.heading_magnetic_deg =
        wrap360(g.obj.heading_true_deg - world.magnetic_variation_deg(g.obj.lat_deg, g.obj.lon_deg));
    // dist was measured before this step's move; the capture radius is at least 150 m or 4 s of
    // travel, 185 m for a 90 kt type.
    if (dist < std::max(150.0, v * 4.0)) g.next = (g.next + 1) % g.corners.size();
  }
}

}  // namespace skyvane::sim
