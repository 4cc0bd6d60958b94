#pragma once
// The climb, turn and ILS 08L approach at Honolulu (data/Honolulu/phnl-ils08l.txt), judged the
// same way whichever simulator flew it: from a series of samples of the aircraft, taken from
// Skyvane's telemetry (built-in simulator) or from FlightGear's own properties.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace approach {

constexpr double PI = 3.14159265358979323846;
constexpr double FT_PER_M = 1.0 / 0.3048;

// PHNL 08L in data/Honolulu/AIRAC/rwy.txt: threshold, true course, length; 150 ft wide.
constexpr double THR_LAT_DEG = 21.325247, THR_LON_DEG = -157.943233, COURSE_TRUE_DEG = 90.0;
constexpr double RUNWAY_LENGTH_M = 3743.0, RUNWAY_HALF_WIDTH_M = 22.9;

// The start and the holds of the plan: in the air south-west of Oahu, 2500 ft, 330 true, 90 kt;
// climb to 3000 ft and turn to 050 magnetic. From there about 10 nm to the threshold.
constexpr const char* START_POSITION = "21.2575,-158.1861,2500,330,90";
constexpr double HOLD_ALT_FT = 3000.0, HOLD_HDG_MAG_DEG = 50.0;
// The holds asked of the autopilot: within 3 degrees and 50 ft for a whole minute.
constexpr double HOLD_HDG_TOL_DEG = 3.0, HOLD_ALT_TOL_FT = 50.0, HOLD_SPAN_S = 60.0;

struct Sample {
    double t_s;           // simulator time
    double lat_deg, lon_deg;
    double alt_ft;        // above mean sea level
    double agl_ft;        // above the ground
    double hdg_mag_deg;   // magnetic heading
    double hdg_true_deg;
    double vs_fps;        // positive up
    double gs_kt;
    bool onground;
    bool has_needles;     // cdi and gsi are known
    double cdi, gsi;      // dots; positive cdi: the centre line lies to the right
};

inline double wrap180(double d)
{
    d = std::fmod(d + 180.0, 360.0);
    if (d < 0) d += 360.0;
    return d - 180.0;
}

// Metres along the runway's course past the threshold and to the right of its centre line
// (flat earth: the approach spans a few kilometres).
inline void along_right(double lat_deg, double lon_deg, double& along_m, double& right_m)
{
    constexpr double R = 6371000.0;
    const double north = (lat_deg - THR_LAT_DEG) * PI / 180.0 * R;
    const double east = (lon_deg - THR_LON_DEG) * PI / 180.0 * R * std::cos(THR_LAT_DEG * PI / 180.0);
    const double c = COURSE_TRUE_DEG * PI / 180.0;
    along_m = north * std::cos(c) + east * std::sin(c);
    right_m = -north * std::sin(c) + east * std::cos(c);
}

struct Figures {
    // Hold: the best minute at 3000 ft on 050 before the approach (largest errors within it).
    bool held = false;
    double hold_hdg_err_deg = 1e9, hold_alt_err_ft = 1e9, hold_from_s = 0;
    // Approach: localiser and glide-path needles.
    double cdi_max_1000_200 = 0;  // largest |cdi| between 1000 and 200 ft above the ground
    bool gs_captured = false;
    double gsi_max_to_500 = 0;    // largest |gsi| from the capture down to 500 ft
    // Touchdown: the first sample on the ground after the approach.
    bool touched_down = false;
    double td_t_s = 0, td_along_m = 0, td_right_m = 0, td_sink_fps = 0, td_gs_kt = 0;
    bool stopped = false;
    double stop_along_m = 0, stop_right_m = 0;
};

inline Figures evaluate(const std::vector<Sample>& s)
{
    Figures f;
    // Touchdown first: the hold is looked for before it.
    std::size_t td = s.size();
    bool airborne = false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (!s[i].onground && s[i].agl_ft > 50.0) airborne = true;
        if (airborne && s[i].onground) {
            td = i;
            break;
        }
    }
    if (td < s.size()) {
        f.touched_down = true;
        f.td_t_s = s[td].t_s;
        along_right(s[td].lat_deg, s[td].lon_deg, f.td_along_m, f.td_right_m);
        // The sink of the last airborne sample: on the ground the gear has already stopped it.
        f.td_sink_fps = td > 0 ? -s[td - 1].vs_fps : -s[td].vs_fps;
        f.td_gs_kt = s[td].gs_kt;
        for (std::size_t i = td; i < s.size(); ++i)
            if (s[i].onground && s[i].gs_kt < 2.0) {
                f.stopped = true;
                along_right(s[i].lat_deg, s[i].lon_deg, f.stop_along_m, f.stop_right_m);
                break;
            }
    }
    // The hold: every window of HOLD_SPAN_S before the touchdown; the best one is kept.
    std::size_t j = 0;
    for (std::size_t i = 0; i < td; ++i) {
        while (j < td && s[j].t_s - s[i].t_s < HOLD_SPAN_S) ++j;
        if (j >= td) break;
        double h = 0, a = 0;
        for (std::size_t k = i; k <= j; ++k) {
            h = std::max(h, std::fabs(wrap180(s[k].hdg_mag_deg - HOLD_HDG_MAG_DEG)));
            a = std::max(a, std::fabs(s[k].alt_ft - HOLD_ALT_FT));
        }
        if (std::max(h / HOLD_HDG_TOL_DEG, a / HOLD_ALT_TOL_FT) <
            std::max(f.hold_hdg_err_deg / HOLD_HDG_TOL_DEG, f.hold_alt_err_ft / HOLD_ALT_TOL_FT)) {
            f.hold_hdg_err_deg = h;
            f.hold_alt_err_ft = a;
            f.hold_from_s = s[i].t_s;
        }
    }
    f.held = f.hold_hdg_err_deg <= HOLD_HDG_TOL_DEG && f.hold_alt_err_ft <= HOLD_ALT_TOL_FT;
    // Needles, on the approach only (after the hold's start, before the touchdown).
    for (std::size_t i = 0; i < td; ++i) {
        if (!s[i].has_needles || s[i].t_s < f.hold_from_s) continue;
        if (s[i].agl_ft < 1000.0 && s[i].agl_ft > 200.0) f.cdi_max_1000_200 = std::max(f.cdi_max_1000_200, std::fabs(s[i].cdi));
        // Captured: near the glide path with the localiser alive (an untuned receiver reads 0, 0).
        if (!f.gs_captured && std::fabs(s[i].gsi) < 0.1 && s[i].agl_ft < HOLD_ALT_FT + 100.0 &&
            s[i].cdi != 0.0 && std::fabs(s[i].cdi) < 1.0)
            f.gs_captured = true;
        if (f.gs_captured && s[i].agl_ft > 500.0) f.gsi_max_to_500 = std::max(f.gsi_max_to_500, std::fabs(s[i].gsi));
    }
    return f;
}

inline std::string describe(const char* who, const Figures& f)
{
    if (f.hold_hdg_err_deg >= 1e8 && !f.touched_down)
        return std::string(who) + ": no minute of flight before a touchdown, no touchdown";
    char text[768];
    std::snprintf(text, sizeof text,
                  "%s: hold (best minute from t=%.0f s) heading error %.1f deg, altitude error %.0f ft; "
                  "|cdi| 1000-200 ft %.2f dots, glide path %s, |gsi| to 500 ft %.2f dots; touchdown %s "
                  "%.0f m past the threshold, %.1f m right of the centre line, sink %.1f ft/s (%.2f m/s), "
                  "%.0f kt; stopped %s %.0f m past, %.1f m right",
                  who, f.hold_from_s, f.hold_hdg_err_deg, f.hold_alt_err_ft, f.cdi_max_1000_200,
                  f.gs_captured ? "captured" : "NOT captured", f.gsi_max_to_500, f.touched_down ? "at" : "NONE",
                  f.td_along_m, f.td_right_m, f.td_sink_fps, f.td_sink_fps / FT_PER_M, f.td_gs_kt,
                  f.stopped ? "at" : "NOT", f.stop_along_m, f.stop_right_m);
    return text;
}

}  // namespace approach
