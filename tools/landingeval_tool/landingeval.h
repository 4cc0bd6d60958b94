#pragma once
// skyvane-landingeval: evaluates the touchdowns and take-offs of a telemetry file (the CSV that
// `--telemetry` writes, one row per control cycle) against a runway or a landing point.

#include <iosfwd>
#include <string>
#include <vector>

#include "flightcontrol/landing_report.h"

namespace landingeval {

// One row of the telemetry file, in the file's units: radians, metres, m/s, degrees.
using Row = TelemetryRow;

// Reads the telemetry file; columns are found by their header names. False with `error` set
// ("FILE:LINE: reason") when the file cannot be read or a needed column or number is missing.
bool read_telemetry(const std::string& path, std::vector<Row>& rows, std::string& error);

// The command line: "FILE [--airport ICAO --runway RWY] [--point LAT,LON] [--navdata DIR]".
// Writes the report to `out`, problems to `err`. Returns the exit status: 0 evaluated, 2 bad input.
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace landingeval
