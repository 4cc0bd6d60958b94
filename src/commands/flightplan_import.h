#pragma once
// Importing the simulator's flight plans (".pln", XML) and FlightGear route-manager files
// (PropertyList version 2) into the flight-plan line table: departure and destination lines,
// optional header lines preparing a take-off, one "waypoint" line per route point, for fixed-wing
// aircraft a landing procedure, and "end".
//
// A file is converted whole or not at all: an unreadable file, malformed XML, an unreadable
// coordinate, an identifier with a blank or over 40 characters, no cruising altitude, a cruising
// speed of 0 kt, or more lines than the table holds leave the table empty (fplinecount 0) with
// one error "FILE:LINE: reason".

#include <string>
#include <string_view>
#include <vector>

#include "commands/interpreter.h"

class QWidget;

enum class ImportHeader {
    plane,  // take-off header and landing procedure
    heli,   // helicopter lift-off header, no landing procedure
    none,   // units and user input only
};

// The header the menu's questions chose (at most one of them true; neither: ImportHeader::none).
extern bool fp_addplaneheader;
extern bool fp_addheliheader;

// What a conversion produced, before anything of the program's state changes.
struct ImportedPlan {
    std::vector<std::string> lines;    // the plan, "end" last
    std::vector<std::string> replies;  // the console lines of a successful import, in order
    std::string departure, destination;  // identifiers ("" when the file has none)
    double cruise_altitude_ft = 0.0;
};

// Converts the file at `path` with the given header; `cruising_speed_kt` goes into the waypoint
// lines. False with `error` set ("FILE:LINE: reason") when the file is refused.
bool convert_flightplan_file(const std::string& path, ImportHeader header, double cruising_speed_kt,
                             ImportedPlan& plan, std::string* error);
// The same for a file already in memory (`bytes`, its whole content); `name` stands for the file in
// the messages.
bool convert_flightplan_text(std::string_view bytes, const std::string& name, ImportHeader header,
                             double cruising_speed_kt, ImportedPlan& plan, std::string* error);

// Imports the file at `path` into the line table of `app`: converts it (with `cruising_speed`),
// replies "Importing FILE." and the Part's progress lines on the console, sets fplinecount,
// fpname (the file name without its extension), fpcruisealtitude and the identifiers of dep and
// dest. A plan that is running (an "import fp" line of its own) is replaced and continues at its
// line 0. On a refused file: the table is empty, fplinecount 0, the error is replied (and, for a
// file that cannot be read, one message box "Unable to find import file."), false.
bool import_flightplan_file(const std::string& path, ImportHeader header, std::string* error);

// import fp|flightplan [FILE]: imports FILE, else fp_path, with the header fp_addplaneheader /
// fp_addheliheader choose.
bool handle_import_flightplan(const CommandLine& line, bool& result);

// Finds the first element named `tag` at or after element `start` (elements counted in document
// order from 0) of the XML file at `path` and copies its text (at most 255 characters, white space
// at its ends removed) into `out` (256 bytes). Returns the index of the element after the found
// one, or -1 when there is none. The file is read on every call; one that cannot be read shows
// "Unable to find import file." (title "Import Error") and gives -1, as does malformed XML.
int read_xml_firsttag(const char* tag, int start, const char* path, char* out);

// A coordinate in degrees, minutes and seconds, "N47° 15' 32.21"" -> 47.258947 (S and W negative).
// The degree sign may be the Latin-1 byte 0xB0 or UTF-8 "°". Parts that do not read give 0; the
// text is never read past its end.
double dms_to_deg(const char* text);
// The same, strictly: false for a text that is not such a coordinate (no hemisphere letter N, S,
// E or W, a missing sign or number, minutes or seconds of 60 or more, degrees beyond 90 or 180).
bool parse_dms(const char* text, double& deg);

// The desktop's open dialog for ".pln" files, starting in szFlightplanImportDir (else szFsDir).
// Headless: cancelled (false). On OK: fp_path, szFlightplanImportDir and fp_name are set.
bool OpenImportFileBox(QWidget* window);
