#pragma once
// The per-cycle telemetry file (CSV): a header line naming each column after the state-record
// field or global it shows, in the record's own units, then one row per control cycle. Other
// tools read it, so the columns only ever grow at the end.

#include <string>

// Opens (truncates) the file and writes the header. False with *error when it cannot be created.
bool telemetry_open(const std::string& path, std::string* error);
// One row of the present state; does nothing while no file is open (or after a write failed).
void telemetry_write_row();
// Writes what is left and closes the file. False when any write failed (telemetry_failure says
// what); the file then holds the rows up to the last one written whole.
bool telemetry_close();
// The first write failure of the open or last file ("cannot write telemetry file 'F': ..."); "".
const std::string& telemetry_failure();
