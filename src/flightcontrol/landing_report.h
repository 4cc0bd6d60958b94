#pragma once
// The landing report of a recorded flight: the touchdowns and take-offs found in a sequence of
// per-cycle rows (a telemetry file's, or the desktop's recent rows), each with its text lines and,
// for a touchdown, the path flown around it in the runway's frame. Computed once and shared by
// the text report and its picture; no Qt here.

#include <string>
#include <vector>

#include "flightcontrol/landing_eval.h"

// One control cycle, in the telemetry file's units: radians, metres, m/s, degrees.
struct TelemetryRow {
    double simtime_s;
    double lat_rad, lon_rad;
    double altitudeagl_m;
    double trueheading_deg;
    double climbrate_mps;  // positive up
    double ias_mps;
    double cdi, gsi;       // dots; 0 when not recorded
    bool onground;
    int line;              // line number in the file (1 = header); 0 when not from a file
};

// What the events are evaluated against: a landing point, a named runway, or (neither) the nearest
// aligned runway of the loaded navigation data.
struct ReportTarget {
    bool point = false;
    double point_lat = 0, point_lon = 0;  // degrees
    bool named = false;                   // `runway` was given
    LandingRunway runway{};
};

// A position of the aircraft in the runway's frame (see landing_eval.h): metres past the threshold
// (negative before it), metres right of the centre line, height above ground in metres.
struct RunwayPathPoint {
    double along_m, right_m, agl_m;
    bool onground;
};

// How the ground run after a touchdown ended.
enum class RunEnd { Stopped, LiftOff, FileEnd };

struct TouchdownReport {
    // The text report's lines of this touchdown: "Landing: ..." and the lines that follow it.
    std::vector<std::string> lines;
    double simtime_s = 0;
    // False for a point landing and for a touchdown with no runway near: no runway geometry.
    bool has_runway = false;
    LandingRunway runway{};
    double touchdown_along_m = 0, touchdown_right_m = 0;
    double stop_along_m = 0, stop_right_m = 0;
    RunEnd run_end = RunEnd::FileEnd;
    // The final approach (back from the touchdown while the aircraft heads for the runway, at most
    // final_approach_max_m out) and the ground run up to the stop, in time order.
    std::vector<RunwayPathPoint> path;
};

struct TelemetryReport {
    std::vector<std::string> lines;  // the whole text report, events in time order
    std::vector<TouchdownReport> landings;
    int takeoffs = 0;
};

// How far out the final approach is kept: 10 nm.
inline constexpr double final_approach_max_m = 10.0 * 1852.0;
// The ground run has stopped when the speed over the ground falls below this (m/s, 3 kt).
inline constexpr double run_stopped_mps = 3.0 * 0.514444;
// The touchdown zone the picture marks: metres past the threshold.
inline constexpr double touchdown_zone_from_m = 150.0, touchdown_zone_to_m = 600.0;

// Finds and evaluates the touchdowns and take-offs of `rows` (time order). Runways come from the
// loaded navigation data unless the target names one.
TelemetryReport evaluate_telemetry(const std::vector<TelemetryRow>& rows, const ReportTarget& target);
