// AI traffic: aircraft and helicopters flying circuits around the airports nearest the user.
// Kinematic (no forces): each follows its circuit's corners at its own speed with a bank-limited turn.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "sim/traffic.h"
#include "sim/world.h"

namespace skyvane::sim {

struct TrafficAgent {
  TrafficObject obj;
  std::string airport;  // ICAO of the airport it circles
  std::vector<std::array<double, 3>> corners;  // lat deg, lon deg, altitude ft MSL to reach there
  std::size_t next = 0;
  double speed_kt = 90.0;
  double turn_rate_degps = 3.0;
};

class TrafficModel {
 public:
  explicit TrafficModel(std::uint64_t seed = 7) : rng_(seed) {}
  // Re-plans when the set of nearest airports changed (keeps objects at unchanged airports).
  void plan(const World& world, double user_lat_deg, double user_lon_deg);
  void update(double dt_s, const World& world);
  std::vector<TrafficAgent>& agents() { return agents_; }
  const std::vector<TrafficAgent>& agents() const { return agents_; }
  void clear() {
    agents_.clear();
    planned_.clear();
  }

 private:
  std::uint64_t next_random();
  std::vector<TrafficAgent> agents_;
  std::vector<std::string> planned_;  // airports with traffic
  std::uint64_t rng_;
  std::uint32_t next_id_ = 100;
};

}  // namespace skyvane::sim
