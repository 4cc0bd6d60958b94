// The simulator's world: airports, runways and ILS transmitters, fed in through this small interface
// (the navigation-data reader fills it; tests add a few by hand). Ground height is flat around each
// airport at its elevation; far from every airport it is the sea level fallback.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace skyvane::sim {

struct Airport {
  std::string icao;
  std::string name;
  double lat_deg = 0.0;
  double lon_deg = 0.0;
  double elevation_ft = 0.0;
};

struct Runway {
  std::string airport_icao;
  std::string ident;              // "27L" (the end at lat1/lon1)
  double lat1_deg = 0.0, lon1_deg = 0.0;  // threshold of this end
  double lat2_deg = 0.0, lon2_deg = 0.0;  // threshold of the opposite end
  double heading_true_deg = 0.0;  // from end 1 towards end 2
  double length_m = 0.0;
  double width_m = 45.0;
};

// One ILS: a localiser (and usually a glide slope) serving one runway end.
struct IlsTransmitter {
  std::string ident;               // "INN"
  std::string airport_icao;
  double frequency_mhz = 0.0;      // 108.10 .. 111.95
  double course_true_deg = 0.0;    // the inbound localiser course
  double loc_lat_deg = 0.0;        // localiser antenna (beyond the far end of the runway)
  double loc_lon_deg = 0.0;
  double threshold_lat_deg = 0.0;  // threshold served: where the glide path meets the runway
  double threshold_lon_deg = 0.0;
  double threshold_elevation_ft = 0.0;
  double glide_slope_deg = 3.0;    // 0: localiser only
  // Height of the glide path over the threshold. The glide-slope transmitter stands abeam the
  // touchdown zone, where the path meets the runway: touchdown_zone_distance_m() past the threshold
  // (291 m for 50 ft on 3 degrees).
  double threshold_crossing_height_ft = 50.0;
  double range_m = 18.0 * 1852.0;  // localiser service range
  // Half of the course sector: full-scale needle. 0: computed so that full scale lies 105 m either
  // side of the centre line at the threshold, capped at 3 deg (a sector at most 6 deg wide).
  double half_sector_deg = 0.0;
};

class World {
 public:
  // Entries with a position or elevation that is not finite are ignored.
  void add_airport(const Airport& a);
  void add_runway(const Runway& r);
  void add_ils(const IlsTransmitter& ils);
  void clear();

  const std::vector<Airport>& airports() const { return airports_; }
  const std::vector<Runway>& runways() const { return runways_; }
  const std::vector<IlsTransmitter>& ils() const { return ils_; }

  const Airport* find_airport(const std::string& icao) const;  // case-insensitive
  const Airport* nearest_airport(double lat_deg, double lon_deg, double* distance_m = nullptr) const;
  // Up to n airports within max_distance_m, nearest first.
  std::vector<const Airport*> nearest_airports(double lat_deg, double lon_deg, std::size_t n,
                                               double max_distance_m) const;
  // ILS transmitters on a frequency (to 0.01 MHz).
  std::vector<const IlsTransmitter*> ils_on(double frequency_mhz) const;

  // Ground height at a point: the elevation of the nearest airport within ground_radius_m, else
  // sea_level_ground_m (0).
  double ground_elevation_m(double lat_deg, double lon_deg) const;
  double ground_radius_m = 25000.0;

  // Magnetic variation (east positive). Default: a centred tilted dipole field, good to some
  // degrees; an override replaces it everywhere (tests, or a region with a known value).
  double magnetic_variation_deg(double lat_deg, double lon_deg) const;
  std::optional<double> magvar_override_deg;

 private:
  // Airports by one-degree cell of latitude and longitude, so the ground height (asked every step)
  // looks at a handful of airports even with a whole world's navigation data loaded.
  const std::vector<std::size_t>* cell(int lat_cell, int lon_cell) const;
  template <typename F>
  void for_each_near(double lat_deg, double lon_deg, double radius_m, F&& f) const;
  std::unordered_map<long long, std::vector<std::size_t>> grid_;
  std::vector<Airport> airports_;
  std::vector<Runway> runways_;
  std::vector<IlsTransmitter> ils_;
};

// Distance from the threshold to the point of the centre line abeam the glide-slope transmitter,
// where the glide path meets the runway; 0 for a localiser without glide slope.
double touchdown_zone_distance_m(const IlsTransmitter& ils);

// Great-circle helpers on the mean sphere.
double distance_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);
double bearing_true_deg(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);
// The point reached from (lat, lon) going distance_m on bearing_deg.
void destination(double lat_deg, double lon_deg, double bearing_deg, double distance_m,
                 double* lat_out_deg, double* lon_out_deg);

}  // namespace skyvane::sim
