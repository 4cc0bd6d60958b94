// Weather state: standard atmosphere with offsets, wind, seeded turbulence, and METAR text made from it.
#pragma once

#include <cstdint>
#include <string>

namespace skyvane::sim {

enum class Turbulence { None, Light, Moderate, Severe };

struct WeatherState {
  double wind_direction_true_deg = 0.0;  // from where it blows
  double wind_speed_kt = 0.0;            // steady wind, the same at every height above 1000 ft AGL;
                                         // below it falls off towards the ground (1/7 power law)
  double gust_kt = 0.0;                  // reported in the METAR only
  Turbulence turbulence = Turbulence::None;
  std::uint64_t turbulence_seed = 1;
  double sea_level_pressure_hpa = 1013.25;      // QNH
  double temperature_offset_c = 0.0;            // deviation from ISA at every height
  double dewpoint_spread_c = 8.0;               // for the METAR
  double visibility_m = 9999.0;
  int cloud_cover_oktas = 0;                    // 0 none; 1-2 FEW, 3-4 SCT, 5-7 BKN, 8 OVC
  double cloud_base_ft_agl = 3000.0;
};

// Air at one height, from the weather's offsets.
struct AirData {
  double pressure_pa;
  double temperature_k;
  double density_kgpm3;
  double speed_of_sound_mps;
};
AirData air_at(const WeatherState& w, double alt_msl_m);

// Calibrated (indicated) airspeed from true airspeed through impact pressure (compressible).
double ias_from_tas_mps(double tas_mps, const AirData& air);
double tas_from_ias_mps(double ias_mps, const AirData& air);

// METAR text for a station: "EDDN 121350Z 27010KT 9999 SCT030 15/07 Q1013".
// Wind and temperature as the station would measure them at its elevation.
std::string make_metar(const WeatherState& w, const std::string& icao, double station_elevation_m,
                       int day_of_month, double zulu_seconds_of_day);

}  // namespace skyvane::sim
