#pragma once
// The per-cycle telemetry file (CSV): a header line naming each column after the state-record
// field or global it shows, in the record's own units, then one row per control cycle. Other
// tools read it, so the columns only ever grow at the end.

#include <string>

// Opens (truncates) the file and writes the header. False with *error when it cannot be created.
bool telemetry_open(const std::string& path, std::string* error);
// One row of the present state; does nothing while no file is open.
void telemetry_write_row();
void telemetry_close();
