// Standard atmosphere with offsets, airspeed conversions and the METAR text.
#include "sim/weather.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "sim/units.h"

namespace skyvane::sim {

namespace {
constexpr double kGamma = 1.4;
// g / (R L): exponent of the tropospheric pressure law.
constexpr double kPressureExponent = kGravity_mps2 / (kGasConstantAir * kIsaLapseRate_Kpm);
}  // namespace

AirData air_at(const WeatherState& w, double alt_msl_m) {
  // Pressure follows the ISA profile scaled to the sea-level pressure (QNH); the temperature is the
  // ISA temperature plus the offset. Above the tropopause the ISA is isothermal.
  const double h = std::clamp(alt_msl_m, -1000.0, 30000.0);
  const double p0 = w.sea_level_pressure_hpa * kHpaToPa;
  double p_isa_ratio, t_isa;
  if (h <= kIsaTropopause_m) {
    t_isa = kIsaSeaLevelTemperature_K - kIsaLapseRate_Kpm * h;
    p_isa_ratio = std::pow(t_isa / kIsaSeaLevelTemperature_K, kPressureExponent);
  } else {
    const double t11 = kIsaSeaLevelTemperature_K - kIsaLapseRate_Kpm * kIsaTropopause_m;
    t_isa = t11;
    p_isa_ratio = std::pow(t11 / kIsaSeaLevelTemperature_K, kPressureExponent) *
                  std::exp(-kGravity_mps2 * (h - kIsaTropopause_m) / (kGasConstantAir * t11));
  }
  AirData a;
  a.pressure_pa = p0 * p_isa_ratio;
  a.temperature_k = t_isa + w.temperature_offset_c;
  a.density_kgpm3 = a.pressure_pa / (kGasConstantAir * a.temperature_k);
  a.speed_of_sound_mps = std::sqrt(kGamma * kGasConstantAir * a.temperature_k);
  return a;
}

double ias_from_tas_mps(double tas_mps, const AirData& air) {
  // Impact pressure of the subsonic pitot (isentropic); calibrated airspeed is the speed that gives
  // the same impact pressure at sea-level standard conditions.
  const double m = std::max(0.0, tas_mps) / air.speed_of_sound_mps;
  const double qc = air.pressure_pa * (std::pow(1.0 + 0.2 * m * m, 3.5) - 1.0);
  const double a0 = std::sqrt(kGamma * kGasConstantAir * kIsaSeaLevelTemperature_K);
  return a0 * std::sqrt(5.0 * (std::pow(qc / kIsaSeaLevelPressure_Pa + 1.0, 2.0 / 7.0) - 1.0));
}

double tas_from_ias_mps(double ias_mps, const AirData& air) {
  const double a0 = std::sqrt(kGamma * kGasConstantAir * kIsaSeaLevelTemperature_K);
  const double v = std::max(0.0, ias_mps) / a0;
  const double qc = kIsaSeaLevelPressure_Pa * (std::pow(1.0 + 0.2 * v * v, 3.5) - 1.0);
  const double m = std::sqrt(5.0 * (std::pow(qc / air.pressure_pa + 1.0, 2.0 / 7.0) - 1.0));
  return m * air.speed_of_sound_mps;
}

std::string make_metar(const WeatherState& w, const std::string& icao, double station_elevation_m,
                       int day_of_month, double zulu_seconds_of_day) {
  const int secs = static_cast<int>(std::floor(std::fmod(std::max(0.0, zulu_seconds_of_day), 86400.0)));
  const int hh = secs / 3600, mm = (secs / 60) % 60;
  char buf[256];
  std::string out = icao;
  std::snprintf(buf, sizeof buf, " %02d%02d%02dZ", std::clamp(day_of_month, 1, 31), hh, mm);
  out += buf;

  // Wind 10 m above the station: the 1/7 power law of the wind model (see wind_at in the simulator).
  const double speed = w.wind_speed_kt * std::pow(10.0 / 305.0, 1.0 / 7.0);
  const int spd = static_cast<int>(std::lround(speed));
  int dir = static_cast<int>(std::lround(w.wind_direction_true_deg / 10.0)) * 10 % 360;
  if (dir == 0) dir = 360;
  if (spd == 0) {
    out += " 00000KT";
  } else {
    const int gust = static_cast<int>(std::lround(w.gust_kt));
    if (gust > spd) std::snprintf(buf, sizeof buf, " %03d%02dG%02dKT", dir, std::min(spd, 99), std::min(gust, 99));
    else std::snprintf(buf, sizeof buf, " %03d%02dKT", dir, std::min(spd, 99));
    out += buf;
  }
  std::snprintf(buf, sizeof buf, " %04d", static_cast<int>(std::clamp(w.visibility_m, 0.0, 9999.0)));
  out += buf;
  if (w.cloud_cover_oktas <= 0) {
    out += " SKC";
  } else {
    const char* cov = w.cloud_cover_oktas <= 2 ? "FEW" : w.cloud_cover_oktas <= 4 ? "SCT"
                      : w.cloud_cover_oktas <= 7 ? "BKN" : "OVC";
    std::snprintf(buf, sizeof buf, " %s%03d", cov,
                  static_cast<int>(std::clamp(w.cloud_base_ft_agl / 100.0, 0.0, 999.0)));
    out += buf;
  }
  const AirData air = air_at(w, station_elevation_m);
  const int t = static_cast<int>(std::lround(air.temperature_k - kCelsiusToKelvin));
  const int td = static_cast<int>(std::lround(air.temperature_k - kCelsiusToKelvin - std::max(0.0, w.dewpoint_spread_c)));
  auto temp = [](int c) {
    char b[8];
    std::snprintf(b, sizeof b, c < 0 ? "M%02d" : "%02d", std::abs(c) > 99 ? 99 : std::abs(c));
    return std::string(b);
  };
  out += " " + temp(t) + "/" + temp(td);
  std::snprintf(buf, sizeof buf, " Q%04d", static_cast<int>(std::lround(w.sea_level_pressure_hpa)));
  out += buf;
  return out;
}

}  // namespace skyvane::sim
