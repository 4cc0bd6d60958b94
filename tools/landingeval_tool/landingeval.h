#pragma once
// skyvane-landingeval: evaluates the touchdowns and take-offs of a telemetry file (the CSV that
// `--telemetry` writes, one row per control cycle) against a runway or a landing point.

#include <iosfwd>
#include <string>
#include <vector>

namespace landingeval {

// One row of the telemetry file, in the file's units: radians, metres, m/s, degrees.
struct Row {
    double simtime_s;
    double lat_rad, lon_rad;
    double altitudeagl_m;
    double trueheading_deg;
    double climbrate_mps;  // positive up
    double ias_mps;
    double cdi, gsi;       // dots; 0 when the file has no such column
    bool onground;
    int line;              // line number in the file (1 = header)
};

// Reads the telemetry file; columns are found by their header names. False with `error` set
// ("FILE:LINE: reason") when the file cannot be read or a needed column or number is missing.
bool read_telemetry(const std::string& path, std::vector<Row>& rows, std::string& error);

// The command line: "FILE [--airport ICAO --runway RWY] [--point LAT,LON] [--navdata DIR]".
// Writes the report to `out`, problems to `err`. Returns the exit status: 0 evaluated, 2 bad input.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace landingeval
