// skyvane-sim: flies the built-in simulator from the command line, for developers.
//   skyvane-sim --list
//   skyvane-sim --aircraft b747 --alt 35000 --ias 290 [--heading 90] [--seconds 60] [--modes]
//               [--flaps N] [--gear-down] [--turbulence 0..3]
// Prints the trimmed condition, optionally its dynamic modes, then one CSV row per simulated second.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/simulator.h"
#include "sim/units.h"

using namespace skyvane::sim;

// Parses the options left to right, then either lists the aircraft or loads one, sets the weather,
// places it, prints its condition and writes one CSV row per second. A bad command line exits with
// 2 and a failed load with 1.
int main(int argc, char** argv) {
  std::string aircraft = "c172";
  // ias_kt stays at -1 unless --ias is given, and a negative value later chooses the untrimmed
  // placement.
  double alt_ft = 5000, ias_kt = -1, heading = 0, seconds = 60;
  bool list = false, modes = false;
  TrimOptions opt;
  int turbulence = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // next() takes the following argument as this option's value and advances i, so the loop skips
    // it. A missing value exits with 2 from inside the lambda.
    auto next = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "%s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--list") list = true;
    else if (a == "--modes") modes = true;
    else if (a == "--aircraft") aircraft = next();
    else if (a == "--alt") alt_ft = std::atof(next());
    else if (a == "--ias") ias_kt = std::atof(next());
    else if (a == "--heading") heading = std::atof(next());
    else if (a == "--seconds") seconds = std::atof(next());
    else if (a == "--flaps") opt.flaps_index = std::atoi(next());
    else if (a == "--gear-down") opt.gear_down = true;
    else if (a == "--turbulence") turbulence = std::atoi(next());
    else {
      std::fprintf(stderr, "unknown option %s\n", a.c_str());
      return 2;
    }
  }
  Simulator sim;
  // --list wins wherever it appears on the command line and ignores every other option.
  if (list) {
    for (const AircraftInfo& a : sim.available_aircraft())
      std::printf("%-8s %-14s %s\n", a.name.c_str(), a.category.c_str(), a.title.c_str());
    return 0;
  }
  std::string err;
  if (!sim.load_aircraft(aircraft, &err)) {
    std::fprintf(stderr, "%s\n", err.c_str());
    return 1;
  }
  WeatherState w;
  // Clamps the level to 0..3 before the cast, so --turbulence 7 gives 3 and -1 gives 0.
  w.turbulence = static_cast<Turbulence>(turbulence < 0 ? 0 : turbulence > 3 ? 3 : turbulence);
  sim.set_weather(w);
  if (ias_kt < 0) {
    // No speed given: an initial position with airspeed 0 takes the aircraft file's cruise speed.
    InitPosition p;
    p.lat_deg = 47.0;
    p.lon_deg = 11.0;
    p.alt_ft = alt_ft;
    p.heading_deg = heading;
    sim.set_initial_position(p);
  } else if (!sim.place_in_air_trimmed(47.0, 11.0, alt_ft, heading, ias_kt, &err, opt)) {
    std::fprintf(stderr, "not trimmed: %s\n", err.c_str());
  }
  const AircraftState& s = sim.state();
  std::printf("# %s at %.0f ft, %.1f KIAS (%.1f KTAS, Mach %.3f): pitch %.2f deg, trim %.3f, throttle %.3f, "
              "collective %.3f\n",
              s.identity.title.c_str(), s.alt_msl_m * kMToFt, s.ias_kt, s.tas_kt, s.mach, s.pitch_deg,
              s.elevator_trim, s.throttle[0], s.collective);
  if (modes) {
    const LinearModes m = sim.linear_modes();
    std::printf("# short period wn %.3f rad/s zeta %.3f; phugoid wn %.3f zeta %.3f; dutch roll wn %.3f "
                "zeta %.3f; roll tau %.3f s; spiral tau %.1f s\n",
                m.short_period.wn_radps, m.short_period.zeta, m.phugoid.wn_radps, m.phugoid.zeta,
                m.dutch_roll.wn_radps, m.dutch_roll.zeta, m.roll_tau_s, m.spiral_tau_s);
  }
  std::printf("t_s,alt_ft,ias_kt,vs_fpm,pitch_deg,bank_deg,heading_deg,g\n");
  // Prints rows for t = 0 through the truncated seconds, e.g. --seconds 60.7 gives 61 rows and -2
  // gives none.
  for (int t = 0; t <= static_cast<int>(seconds); ++t) {
    std::printf("%d,%.1f,%.2f,%.0f,%.2f,%.2f,%.2f,%.3f\n", t, s.alt_msl_m * kMToFt, s.ias_kt,
                s.vertical_speed_mps / kFpmToMps, s.pitch_deg, s.bank_deg, s.heading_true_deg, s.g_force);
    sim.advance(1.0);
  }
  return 0;
}
