// Unit constants of the built-in simulator. Internally everything is SI (metres, seconds, kilograms,
// newtons, radians, kelvin, pascals); these constants convert at the boundary, never inside formulas.
#pragma once

namespace skyvane::sim {

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegToRad = kPi / 180.0;
inline constexpr double kRadToDeg = 180.0 / kPi;

inline constexpr double kFtToM = 0.3048;
inline constexpr double kMToFt = 1.0 / kFtToM;
inline constexpr double kKtToMps = 1852.0 / 3600.0;
inline constexpr double kMpsToKt = 1.0 / kKtToMps;
inline constexpr double kFpmToMps = kFtToM / 60.0;
inline constexpr double kNmToM = 1852.0;

inline constexpr double kLbToKg = 0.45359237;
inline constexpr double kLbfToN = 4.4482216152605;
inline constexpr double kSlugFt2ToKgM2 = 1.3558179483314;  // moment of inertia
inline constexpr double kFt2ToM2 = kFtToM * kFtToM;
inline constexpr double kHpToW = 745.69987158227;
inline constexpr double kUsGalToM3 = 3.785411784e-3;
inline constexpr double kInHgToPa = 3386.389;
inline constexpr double kHpaToPa = 100.0;

inline constexpr double kGravity_mps2 = 9.80665;
inline constexpr double kEarthRadius_m = 6371000.0;  // mean sphere, used for lat/lon <-> metres

// International Standard Atmosphere at mean sea level.
inline constexpr double kIsaSeaLevelPressure_Pa = 101325.0;
inline constexpr double kIsaSeaLevelTemperature_K = 288.15;
inline constexpr double kIsaSeaLevelDensity_kgpm3 = 1.225;
inline constexpr double kIsaLapseRate_Kpm = 0.0065;
inline constexpr double kIsaTropopause_m = 11000.0;
inline constexpr double kGasConstantAir = 287.05287;  // J/(kg K)
inline constexpr double kCelsiusToKelvin = 273.15;

// Event data of axis and lever events spans -16383 .. +16383 (or 0 .. 16383).
inline constexpr double kEventAxisFullScale = 16383.0;

}  // namespace skyvane::sim
