// AI traffic as the simulator reports it: aircraft and helicopters flying around the nearest airports.
#pragma once

#include <cstdint>
#include <string>

namespace skyvane::sim {

enum class ObjectKind { User, Aircraft, Helicopter, All };

struct TrafficObject {
  std::uint32_t id = 0;           // never 0; the user aircraft is id 1
  ObjectKind kind = ObjectKind::Aircraft;
  std::string title;              // "TITLE"
  std::string atc_id;
  std::string atc_model;
  std::string atc_airline;
  std::string atc_type;
  std::string atc_flight_number;
  double heading_magnetic_deg = 0.0;
  double heading_true_deg = 0.0;
  double alt_ft = 0.0;            // MSL
  double ias_kt = 0.0;
  double vertical_speed_fps = 0.0;  // > 0 climbing
  double lat_deg = 0.0;
  double lon_deg = 0.0;
  double distance_m = 0.0;        // from the user aircraft, filled by the radius query
};

}  // namespace skyvane::sim
