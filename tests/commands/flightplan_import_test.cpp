/*
 * Tests the flight-plan importer, which turns simulator .pln plans and version-2 FlightGear route
 * XML into the autopilot's table of plan lines. Helpers build small .pln documents in memory,
 * write them into a directory of the test's own, and read waypoint lines back in their exact
 * printed layout. import_flightplan_file and the "import fp" command fill the table in `app`,
 * while convert_flightplan_file and convert_flightplan_text hand back an ImportedPlan for a given
 * cruising speed, which the tests compare directly. The cases cover the header and landing lines
 * each ImportHeader adds, point identifiers and coordinates, refusals, encodings and line ends,
 * the table's size limit, mutated files, the --import option and the XML reader underneath.
 */
#include "commands/flightplan_import.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "../support/demo_region.h"
#include "app/options.h"
#include "command_fixture.h"
#include "commands/flightplan_state.h"
#include "core/message_box.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "platform/xml/xml.h"

namespace fs = std::filesystem;

namespace {

// "FILE:LINE: reason".
bool names_file_and_line(const std::string& error, const std::string& file)
{
    // rfind with position 0 only matches at the start, so this is a prefix test for "FILE:".
    // Example: for file "a.pln" and error "a.pln:12: bad", i starts at 6, the digits carry it to
    // 8, ": " follows and the size 13 exceeds 10, so the answer is true.
    if (error.rfind(file + ":", 0) != 0) return false;
    std::size_t i = file.size() + 1;
    const std::size_t digits = i;
    while (i < error.size() && error[i] >= '0' && error[i] <= '9') ++i;
    // At least one digit, then ": ", then a reason that is not empty; "a.pln: cannot be read"
    // fails here because it has no line number.
    return i > digits && error.compare(i, 2, ": ") == 0 && error.size() > i + 2;
}

// SKYVANE_TEST_SOURCE_DIR comes from the build, so the shipped plans are read from the source tree
// wherever the tests run.
const std::string plans_dir = std::string(SKYVANE_TEST_SOURCE_DIR) + "/data/Flightplans/";

// The landing procedure the fixed-wing header ends with, before "end".
std::vector<std::string> landing_lines(const std::string& dest)
{
    // Ten lines in all; only the first depends on the destination.
    return {"find bestrunway " + dest, "select approachentry", "flaps 1.", "wait distin 2.",
            "select ilsentry", "wait distin 2.", "select bestrunway", "set ils", "stop aph",
            "stop apv"};
}

// The seven lines the fixed-wing header puts after origin and destination when the cruising
// altitude is 3000.
const std::vector<std::string> plane_header_3000 = {
    "set speedunits knots", "set distanceunits miles", "set apcontrol plane", "set userinput on",
    "autorudder on", "run takeoff", "set alt 3000.0"};

// Fields in the order the waypoint line prints them.
struct Wp {
    double alt_ft, speed_kt;
    std::string ident;
    double lat, lon;
};

// A waypoint line in its exact layout: "waypoint %3.1f  %3.1f %s %12.8f %12.8f".
bool parse_waypoint(const std::string& line, Wp& w)
{
    // %63s below keeps the identifier within these 64 bytes.
    char ident[64];
    if (line.rfind("waypoint ", 0) != 0) return false;
    if (std::sscanf(line.c_str(), "waypoint %lf %lf %63s %lf %lf", &w.alt_ft, &w.speed_kt, ident,
                    &w.lat, &w.lon) != 5)
        return false;
    w.ident = ident;
    char again[256];
    // Printing the parsed values back in the exact format and comparing makes a line with other
    // spacing or precision fail, so this checks the layout as well as the values.
    std::snprintf(again, sizeof again, "waypoint %3.1f  %3.1f %s %12.8f %12.8f", w.alt_ft,
                  w.speed_kt, ident, w.lat, w.lon);
    return line == again;
}

// A minimal simulator plan: departure KSFO, the given route points, the given header lines.
struct Point {
    const char* ident;  // nullptr: none
    const char* position;
};
std::string pln(const std::string& header_elements, const std::vector<Point>& points)
{
    std::ostringstream s;
    s << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<SimBase.Document Type=\"AceXML\" version=\"1,0\">\n"
      << "<FlightPlan.FlightPlan>\n"
      << header_elements;
    for (const Point& p : points) {
        s << "<ATCWaypoint id=\"X\">\n"
          << "<WorldPosition>" << p.position << "</WorldPosition>\n";
        // A null identifier leaves out the ICAO element, which makes the point a user point.
        if (p.ident) s << "<ICAO><ICAOIdent>" << p.ident << "</ICAOIdent></ICAO>\n";
        s << "</ATCWaypoint>\n";
    }
    s << "</FlightPlan.FlightPlan>\n</SimBase.Document>\n";
    return s.str();
}

// Degrees, minutes and seconds, with C2 B0 as the UTF-8 degree sign, then an altitude; user_pos is
// 37°40'N 122°18'W, which the first test expects as decimal degrees.
const char* const ksfo_pos = "N37\xC2\xB0 37' 7.23\",W122\xC2\xB0 22' 30.03\",+000013.00";
const char* const koak_pos = "N37\xC2\xB0 43' 29.37\",W122\xC2\xB0 13' 10.26\",+000009.00";
const char* const user_pos = "N37\xC2\xB0 40' 0.00\",W122\xC2\xB0 18' 0.00\",+003000.00";
const char* const alpha_pos = "N37\xC2\xB0 35' 0.00\",W122\xC2\xB0 10' 0.00\",+003000.00";
// Four lines, one element each: cruising altitude, departure, departure position, destination.
const std::string good_header =
    "<CruisingAlt>3000</CruisingAlt>\n<DepartureID>KSFO</DepartureID>\n"
    "<DepartureLLA>N37\xC2\xB0 37' 7.23\",W122\xC2\xB0 22' 30.03\",+000013.00</DepartureLLA>\n"
    "<DestinationID>KOAK</DestinationID>\n";

class FlightplanImport : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        headless = true;
        // The speed printed in every waypoint line, as in "waypoint 3000.0  110.0 ...".
        cruising_speed = 110.0;
        // With both flags off, "import fp" adds no fixed-wing or helicopter header unless a test
        // sets one.
        fp_addplaneheader = fp_addheliheader = false;
        // Named after the process and the test, so concurrent runs and tests do not share files.
        dir_ = fs::temp_directory_path() /
               ("skyvane-import-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override
    {
        fs::remove_all(dir_);
        CommandFixture::TearDown();
    }

    std::string write(const std::string& name, const std::string& bytes)
    {
        const fs::path p = dir_ / name;
        // Binary mode, so CR bytes, zero bytes of UTF-16 and single Latin-1 bytes reach the file
        // as given.
        std::ofstream f(p, std::ios::binary);
        f << bytes;
        return p.string();
    }

    std::vector<std::string> table() const
    {
        std::vector<std::string> lines;
        // Only the first fplinecount entries are the plan; later entries may hold anything.
        for (int i = 0; i < app->fplinecount; ++i) lines.emplace_back(app->fplines[i].text);
        return lines;
    }

    // Puts a previous plan into the table, to see a refused import empty it.
    void previous_plan()
    {
        // Two recognisable lines, so that a refused import is seen to empty the table rather than
        // leave them.
        std::snprintf(app->fplines[0].text, sizeof app->fplines[0].text, "set alt 1234");
        std::snprintf(app->fplines[1].text, sizeof app->fplines[1].text, "end");
        app->fplinecount = 2;
    }

    fs::path dir_;
};

TEST_F(FlightplanImport, OneUserWaypointWithThePlaneHeaderGivesTheTwentyTwoLines)
{
    std::string error;
    ASSERT_TRUE(import_flightplan_file(plans_dir + "ksfo-koak.pln", ImportHeader::plane, &error))
        << error;
    const std::vector<std::string> lines = table();
    // 2 (origin, destination) + 7 header + 2 waypoints + 10 landing lines + "end" = 22, which puts
    // the waypoints at indices 9 and 10, the landing at 11 to 20 and "end" at 21.
    ASSERT_EQ(lines.size(), 22u);
    std::vector<std::string> expected = {"set origin KSFO", "set destination KOAK"};
    expected.insert(expected.end(), plane_header_3000.begin(), plane_header_3000.end());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << i;

    // The user point has no identifier of its own: WP1; the destination keeps KOAK.
    const struct {
        const char* ident;
        double lat, lon;
    } points[] = {{"WP1", 37.0 + 40.0 / 60.0, -(122.0 + 18.0 / 60.0)},
                  {"KOAK", 37.0 + (43.0 + 29.37 / 60.0) / 60.0, -(122.0 + (13.0 + 10.26 / 60.0) / 60.0)}};
    for (int k = 0; k < 2; ++k) {
        Wp w;
        ASSERT_TRUE(parse_waypoint(lines[9 + k], w)) << lines[9 + k];
        EXPECT_EQ(w.ident, points[k].ident);
        EXPECT_EQ(w.alt_ft, 3000.0);
        EXPECT_EQ(w.speed_kt, 110.0);
        EXPECT_NEAR(w.lat, points[k].lat, 1e-6);
        EXPECT_NEAR(w.lon, points[k].lon, 1e-6);
    }
    // "WP1" is followed by two blanks because the latitude 37.66666667 has 11 characters and
    // %12.8f pads it to 12.
    EXPECT_EQ(lines[9].substr(0, 28), "waypoint 3000.0  110.0 WP1  ") << "two blanks after the altitude";
    const std::vector<std::string> landing = landing_lines("KOAK");
    for (std::size_t i = 0; i < landing.size(); ++i) EXPECT_EQ(lines[11 + i], landing[i]);
    EXPECT_EQ(lines[21], "end");

    EXPECT_EQ(app->fpcruisealtitude, 3000.0);
    // The plan takes the file's name without its extension.
    EXPECT_STREQ(app->fpname, "ksfo-koak");
    EXPECT_STREQ(dep.ident, "KSFO");
    EXPECT_STREQ(dest.ident, "KOAK");
    EXPECT_STREQ(app->message, "22 entries loaded ..") << "the last reply";
}

TEST_F(FlightplanImport, FourUserWaypointsLoseTheLastTwoToTheLanding)
{
    std::string error;
    ASSERT_TRUE(import_flightplan_file(plans_dir + "ksfo-ksjc-4wp.pln", ImportHeader::plane, &error))
        << error;
    const std::vector<std::string> lines = table();
    // 2 + 7 + 3 waypoints + 10 + 1 = 23: of the four user points and the destination only three
    // points remain as waypoint lines, and the landing follows at index 12.
    ASSERT_EQ(lines.size(), 23u);
    std::vector<std::string> idents;
    for (const std::string& l : lines) {
        Wp w;
        if (parse_waypoint(l, w)) idents.push_back(w.ident);
    }
    EXPECT_EQ(idents, (std::vector<std::string>{"SMBRG", "HAYWD", "DUMBA"}));
    EXPECT_EQ(lines[8], "set alt 4500.0");
    EXPECT_EQ(lines[12], "find bestrunway KSJC");
    EXPECT_EQ(lines.back(), "end");
}

TEST_F(FlightplanImport, EachPointKeepsItsOwnIdentifier)
{
    // Departure, a point without an identifier, one with, another without, the destination.
    const std::string file = write(
        "pairs.pln", pln(good_header, {{"KSFO", ksfo_pos}, {nullptr, user_pos}, {"ALPHA", alpha_pos},
                                       {nullptr, user_pos}, {"KOAK", koak_pos}}));
    std::string error;
    ASSERT_TRUE(import_flightplan_file(file, ImportHeader::none, &error)) << error;
    const std::vector<std::string> lines = table();
    std::vector<std::string> idents;
    std::vector<double> lats;
    for (const std::string& l : lines) {
        Wp w;
        if (parse_waypoint(l, w)) {
            idents.push_back(w.ident);
            lats.push_back(w.lat);
        }
    }
    // Unnamed points are numbered WP1, WP2 in route order, a named point keeps its name, and the
    // departure point gives no waypoint line.
    EXPECT_EQ(idents, (std::vector<std::string>{"WP1", "ALPHA", "WP2", "KOAK"}));
    ASSERT_EQ(lats.size(), 4u);
    EXPECT_NEAR(lats[1], 37.0 + 35.0 / 60.0, 1e-6) << "ALPHA with its own position";
    // No header: units and user input only, no landing procedure.
    EXPECT_EQ(lines, (std::vector<std::string>{"set origin KSFO", "set destination KOAK",
                                               "set speedunits knots", "set distanceunits miles",
                                               "set userinput on", lines[5], lines[6], lines[7],
                                               lines[8], "end"}));
}

// "import fp" goes through EnterCommand and reads fp_path when no file is named on the line.
TEST_F(FlightplanImport, HelicopterHeaderThroughTheCommand)
{
    std::snprintf(fp_path, sizeof fp_path, "%s", (plans_dir + "ksfo-koak.pln").c_str());
    fp_addheliheader = true;
    ASSERT_TRUE(run("import fp"));
    const std::vector<std::string> lines = table();
    // 2 + 17 + 2 + 1: origin and destination, the helicopter header, the two waypoints and "end".
    ASSERT_EQ(lines.size(), 2u + 17u + 2u + 1u);
    EXPECT_EQ(lines[4], "set apcontrol helicopter");
    EXPECT_EQ(lines[15], "wait altclimb 213.0") << "13 ft ground altitude + 200";
    EXPECT_EQ(lines[18], "landinglights off");
    EXPECT_EQ(lines.back(), "end");

    // A file named on the line wins over fp_path, and "import flightplan" is the same command.
    fp_addheliheader = false;
    ASSERT_TRUE(run("import flightplan " + plans_dir + "ksfo-ksjc-4wp.pln"));
    EXPECT_EQ(table()[1], "set destination KSJC");
}

TEST_F(FlightplanImport, AnImportLineOfARunningPlanReplacesItFromLineZero)
{
    previous_plan();
    app->fpactive = 1;
    app->fpline = 1;
    app->fploopcount = 3;
    ASSERT_TRUE(run("import fp " + plans_dir + "ksfo-koak.pln"));
    // No header flag is set, so 2 + 3 unit lines + 2 waypoints + "end" = 8.
    EXPECT_EQ(app->fplinecount, 2 + 3 + 2 + 1);
    EXPECT_EQ(app->fpline, 0);
    EXPECT_EQ(app->fploopcount, 0);
    EXPECT_EQ(app->fpactive, 1);
}

TEST_F(FlightplanImport, RefusedFilesLeaveAnEmptyTableAndOneErrorWithFileAndLine)
{
    // 41 characters, one over the 40 an identifier may have.
    const std::string long_ident(41, 'A');
    struct Case {
        const char* what;
        std::string bytes;
        ImportHeader header;
        double speed_kt;
        // Line of the error in the file, counted from 1; for the .pln cases these follow the
        // layout pln() gives.
        int line;  // 0: no line expected ("FILE: cannot be read")
        const char* reason;
    } cases[] = {
        {"no CruisingAlt",
         pln("<DepartureID>KSFO</DepartureID>\n", {{"KSFO", ksfo_pos}, {"KOAK", koak_pos}}),
         ImportHeader::none, 110.0, 2, "no CruisingAlt"},
        {"coordinate without degree sign",
         pln(good_header, {{"KSFO", ksfo_pos}, {"KOAK", "N37 43' 29.37\",W122\xC2\xB0 13' 10.26\",+9"}}),
         ImportHeader::none, 110.0, 13, "unreadable coordinate"},
        {"coordinate with one field", pln(good_header, {{"KSFO", ksfo_pos}, {"KOAK", "N37\xC2\xB0 43' 29.37\""}}),
         ImportHeader::none, 110.0, 13, "unreadable coordinate"},
        {"seconds of 60", pln(good_header, {{"KSFO", ksfo_pos}, {"KOAK", "N37\xC2\xB0 43' 60.00\",W122\xC2\xB0 13' 1.0\""}}),
         ImportHeader::none, 110.0, 13, "unreadable coordinate"},
        {"identifier with a blank", pln(good_header, {{"KSFO", ksfo_pos}, {"MY POINT", user_pos}}),
         ImportHeader::none, 110.0, 14, "identifier 'MY POINT' has a blank"},
        {"identifier over 40 characters",
         pln(good_header, {{"KSFO", ksfo_pos}, {long_ident.c_str(), user_pos}}), ImportHeader::none,
         110.0, 14, "is over 40 characters"},
        {"departure with a blank",
         pln("<CruisingAlt>3000</CruisingAlt>\n<DepartureID>K SFO</DepartureID>\n", {{"KSFO", ksfo_pos}}),
         ImportHeader::none, 110.0, 5, "identifier 'K SFO' has a blank"},
        {"cruising altitude out of reach",
         pln("<CruisingAlt>250000</CruisingAlt>\n", {{"KSFO", ksfo_pos}, {"KOAK", koak_pos}}),
         ImportHeader::none, 110.0, 4, "unreadable CruisingAlt '250000'"},
        {"identifier with a control character", pln(good_header, {{"KSFO", ksfo_pos}, {"AB&#1;C", user_pos}}),
         ImportHeader::none, 110.0, 14, "identifier 'AB?C' has a control character"},
        {"cruising speed 0", pln(good_header, {{"KSFO", ksfo_pos}, {"KOAK", koak_pos}}),
         ImportHeader::none, 0.0, 13, "cruising speed is 0 kt"},
        {"malformed XML", "<?xml version=\"1.0\"?>\n<SimBase.Document>\n<CruisingAlt>3000</Cruising>\n",
         ImportHeader::none, 110.0, 3, "malformed XML"},
        {"not XML at all", "KSFO KOAK\n", ImportHeader::none, 110.0, 2, "No document element"},
        {"landing without destination",
         pln("<CruisingAlt>3000</CruisingAlt>\n", {{"KSFO", ksfo_pos}, {"A", user_pos}}),
         ImportHeader::plane, 110.0, 2, "no DestinationID"},
        {"FlightGear route of version 1",
         "<?xml version=\"1.0\"?>\n<PropertyList>\n<version type=\"int\">1</version>\n</PropertyList>\n",
         ImportHeader::none, 110.0, 3, "only version 2"},
        {"FlightGear navaid unknown by name",
         "<PropertyList>\n<version>2</version>\n<departure><airport>KSFO</airport></departure>\n"
         "<cruise><altitude-ft>3000</altitude-ft></cruise>\n<route>\n"
         "<wp>\n<type>navaid</type>\n<ident>NOSUCH</ident>\n</wp>\n</route>\n</PropertyList>\n",
         ImportHeader::none, 110.0, 6, "'NOSUCH' has no lat/lon"},
        {"FlightGear latitude not a number",
         "<PropertyList>\n<version>2</version>\n<route>\n<wp>\n<type>basic</type>\n"
         "<lat>37.5x</lat><lon>-122</lon><altitude-ft>3000</altitude-ft>\n</wp>\n</route>\n</PropertyList>\n",
         ImportHeader::none, 110.0, 4, "unreadable coordinate"},
        {"FlightGear without any altitude",
         "<PropertyList>\n<version>2</version>\n<route>\n<wp>\n<type>basic</type>\n"
         "<lat>37.5</lat><lon>-122</lon>\n</wp>\n</route>\n</PropertyList>\n",
         ImportHeader::none, 110.0, 1, "no cruising altitude"},
    };
    // Set once for all cases, since the FlightGear navaid case searches navigation data for its
    // identifier.
    use_demo_region();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = write("bad.pln", c.bytes);
        // Restored before each case, so each refusal is seen to empty the table by itself.
        previous_plan();
        // Set per case: only "cruising speed 0" uses 0, and the others need a speed a plan can
        // use.
        cruising_speed = c.speed_kt;
        std::string error;
        EXPECT_FALSE(import_flightplan_file(file, c.header, &error));
        // The error starts with "FILE:LINE: " for the line given in the case.
        EXPECT_EQ(error.rfind(file + ":" + std::to_string(c.line) + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(app->fplinecount, 0);
        // Besides the zero count, the first two texts are blanked, so the old "set alt 1234" and
        // "end" are gone.
        EXPECT_STREQ(app->fplines[0].text, "");
        EXPECT_STREQ(app->fplines[1].text, "");
    }
}

TEST_F(FlightplanImport, AnUnreadableFileGivesOneError)
{
    previous_plan();
    // Never written, so reading it fails.
    const std::string missing = (dir_ / "none.pln").string();
    std::string error;
    EXPECT_FALSE(import_flightplan_file(missing, ImportHeader::plane, &error));
    // An unreadable file gives "FILE: cannot be read (...)" with no line number.
    EXPECT_EQ(error.rfind(missing + ": cannot be read (", 0), 0u) << error;
    EXPECT_EQ(app->fplinecount, 0);
    int boxes = 0;
    // The box text reaches the session log because the fixture runs headless; exactly one shows
    // one error, not one per attempt.
    for (const std::string& l : log_lines())
        if (l.find("Unable to find import file.") != std::string::npos) ++boxes;
    EXPECT_EQ(boxes, 1);

    // The tag reader keeps its own contract: -1, and its box, for a file it cannot read.
    char out[256] = "x";
    EXPECT_EQ(read_xml_firsttag("CruisingAlt", 0, missing.c_str(), out), -1);
    EXPECT_STREQ(out, "");
}

TEST_F(FlightplanImport, EncodingsAndLineBreaksDoNotMatter)
{
    const std::string utf8 = pln(good_header, {{"KSFO", ksfo_pos}, {"KOAK", koak_pos}});
    ImportedPlan reference;
    std::string error;
    // The UTF-8 plan is the reference the four variants must reproduce line for line.
    ASSERT_TRUE(convert_flightplan_file(write("utf8.pln", utf8), ImportHeader::plane, 110.0, reference, &error))
        << error;

    // Latin-1, declared: the degree sign is the single byte 0xB0.
    std::string latin1 = utf8;
    // Deleting the C2 of each C2 B0 pair leaves the single byte B0, the degree sign in Latin-1.
    for (std::size_t p; (p = latin1.find("\xC2\xB0")) != std::string::npos;) latin1.erase(p, 1);
    latin1.replace(latin1.find("UTF-8"), 5, "ISO-8859-1");
    // The same bytes, undeclared (read as UTF-8, the 0xB0 bytes pass through unconverted).
    std::string raw = latin1;
    raw.replace(raw.find("ISO-8859-1"), 10, "UTF-8");
    // UTF-16 little-endian with a byte-order mark, and CR LF line ends with a multi-line element.
    std::string crlf = utf8;
    // Adding 2 steps past the inserted CR LF, so the new LF is not found and replaced again.
    for (std::size_t p = 0; (p = crlf.find('\n', p)) != std::string::npos; p += 2) crlf.replace(p, 1, "\r\n");
    // 17 is the length of "<CruisingAlt>3000"; the value now spreads over three lines inside its
    // element.
    crlf.replace(crlf.find("<CruisingAlt>3000"), 17, "<CruisingAlt>\r\n   3000\r\n   ");
    // FF FE is the byte-order mark of little-endian UTF-16.
    std::string utf16 = "\xFF\xFE";
    {
        std::string decl = utf8;
        decl.replace(decl.find("UTF-8"), 5, "UTF-16");
        // The text is ASCII except the degree sign U+00B0, which UTF-8 writes as C2 B0.
        for (std::size_t i = 0; i < decl.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(decl[i]);
            if (c == 0xC2) continue;
            // An ASCII byte followed by a zero is the same character in UTF-16LE; B0 with its C2
            // dropped becomes U+00B0.
            utf16 += static_cast<char>(c);
            utf16 += '\0';
        }
    }
    const struct {
        const char* what;
        std::string bytes;
    } variants[] = {{"Latin-1", latin1}, {"undeclared 0xB0", raw}, {"CR LF", crlf}, {"UTF-16", utf16}};
    for (const auto& v : variants) {
        ImportedPlan p;
        EXPECT_TRUE(convert_flightplan_file(write("v.pln", v.bytes), ImportHeader::plane, 110.0, p, &error))
            << v.what << ": " << error;
        EXPECT_EQ(p.lines, reference.lines) << v.what;
    }

    // An error in a UTF-16 file names the line it is on.
    std::string bad16 = "\xFF\xFE";
    const std::string text = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n<a>\n\n<b>\n</a>\n";
    for (char c : text) {
        bad16 += c;
        bad16 += '\0';
    }
    ImportedPlan p;
    const std::string f16 = write("bad16.pln", bad16);
    EXPECT_FALSE(convert_flightplan_file(f16, ImportHeader::none, 110.0, p, &error));
    EXPECT_EQ(error.rfind(f16 + ":5: malformed XML", 0), 0u) << error;

    // Lines counted the same whatever ends them: LF, CR LF or a lone CR.
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        // Same document as above, with each line end replaced in turn.
        std::string t = std::string("<?xml version=\"1.0\"?>") + eol + "<a>" + eol + eol + "<b>" + eol + "</a>" + eol;
        const std::string f = write("eol.pln", t);
        EXPECT_FALSE(convert_flightplan_file(f, ImportHeader::none, 110.0, p, &error));
        EXPECT_EQ(error.rfind(f + ":5: malformed XML", 0), 0u) << error;
    }
}

TEST_F(FlightplanImport, ReadXmlFirstTagWalksTheElementsInOrder)
{
    const std::string file = write(
        "walk.pln", pln("<CruisingAlt>\n  3500\n</CruisingAlt>\n", {{"KSFO", ksfo_pos}, {nullptr, user_pos}, {"KOAK", koak_pos}}));
    char out[256];
    // The result is a position from which to go on searching; below, each call starts where the
    // last one ended.
    int pos = read_xml_firsttag("CruisingAlt", 0, file.c_str(), out);
    EXPECT_GT(pos, 0);
    EXPECT_STREQ(out, "3500") << "text over several lines, trimmed";
    std::vector<std::string> positions;
    // Stops at -1, after the last WorldPosition.
    for (pos = 0; (pos = read_xml_firsttag("WorldPosition", pos, file.c_str(), out)) >= 0;)
        positions.emplace_back(out);
    ASSERT_EQ(positions.size(), 3u);
    // Order is kept: the user point is the second of the three positions.
    EXPECT_EQ(positions[1], user_pos);
    EXPECT_EQ(read_xml_firsttag("NoSuchTag", 0, file.c_str(), out), -1);

    // At most 255 characters of text are copied.
    const std::string long_text(400, 'x');
    const std::string f2 = write("long.pln", "<a><b>" + long_text + "</b></a>");
    // Exactly 256 bytes, so writing a 256th character and then a terminator would go past the end.
    std::vector<char> buffer(256, '?');
    EXPECT_EQ(read_xml_firsttag("b", 0, f2.c_str(), buffer.data()), 2);
    // 255 characters plus the terminator fill the 256 bytes.
    EXPECT_EQ(std::strlen(buffer.data()), 255u);
}

TEST(DmsToDeg, Conversions)
{
    const struct {
        const char* text;
        double expected;
        bool valid;
    } cases[] = {
        {"N47\xC2\xB0 15' 32.21\"", 47.258947, true},
        {"N47\xB0 15' 32.21\"", 47.258947, true},
        {"W011\xC2\xB0 30' 0.00\"", -11.5, true},
        {"W011\xB0 30' 0.00\"", -11.5, true},
        {"S33\xC2\xB0 56' 46.00\"", -33.946111, true},
        {"  E8\xB0 0' 36.00\"", 8.01, true},
        {"N47 15' 32.21\"", 0.0, false},            // no degree sign: nothing but the degrees text
        {"X47\xB0 15' 32.21\"", 47.258947, false},  // no hemisphere
        {"N47\xB0 15' 32.21", 47.25, false},         // no closing quote: seconds never end
        {"N47\xB0 75' 0.00\"", 48.25, false},        // minutes of 75
        {"N97\xB0 0' 0.00\"", 97.0, false},          // beyond the pole
        {"", 0.0, false},
        {"N", 0.0, false},
    };
    // Expected values of invalid cases are never compared; only the false result counts there.
    for (const auto& c : cases) {
        // From a buffer of exactly the text's size, so that reading past its end is caught.
        std::vector<char> buffer(c.text, c.text + std::strlen(c.text) + 1);
        double v = 0.0;
        EXPECT_EQ(parse_dms(buffer.data(), v), c.valid) << c.text;
        if (c.valid) {
            EXPECT_NEAR(v, c.expected, 1e-6) << c.text;
            EXPECT_NEAR(dms_to_deg(buffer.data()), c.expected, 1e-6) << c.text;
        }
    }
    EXPECT_EQ(dms_to_deg(nullptr), 0.0);
}

TEST_F(FlightplanImport, FlightGearRoute)
{
    use_demo_region();
    const std::string file = plans_dir + "sfbay-route.xml";
    std::string error;
    // The plane header drops the approach point FINAL, which the landing procedure covers.
    ASSERT_TRUE(import_flightplan_file(file, ImportHeader::plane, &error)) << error;
    const std::vector<std::string> lines = table();
    std::vector<Wp> wps;
    for (const std::string& l : lines) {
        Wp w;
        if (parse_waypoint(l, w)) wps.push_back(w);
    }
    // Each point at its own position; the approach point FINAL left to the landing procedure.
    ASSERT_EQ(wps.size(), 3u);
    EXPECT_EQ(wps[0].ident, "SEPDY");
    EXPECT_NEAR(wps[0].lat, 37.685667, 1e-5);
    EXPECT_NEAR(wps[0].lon, -122.363667, 1e-5);
    EXPECT_EQ(wps[0].alt_ft, 4000.0) << "the cruise altitude";
    EXPECT_EQ(wps[1].ident, "SAU");
    EXPECT_NEAR(wps[1].lat, 37.855333, 1e-9);
    EXPECT_EQ(wps[2].ident, "ANGEL");
    EXPECT_EQ(wps[2].alt_ft, 3500.0) << "its own altitude-ft";
    EXPECT_EQ(lines[0], "set origin KSFO");
    EXPECT_EQ(lines[1], "set destination KOAK");
    EXPECT_EQ(lines[8], "set alt 4000.0");
    const std::vector<std::string> landing = landing_lines("KOAK");
    // 2 + 7 header + 3 waypoints + 10 landing lines + "end" = 23, with the landing from index 12.
    ASSERT_EQ(lines.size(), 2u + 7u + 3u + landing.size() + 1u);
    for (std::size_t i = 0; i < landing.size(); ++i) EXPECT_EQ(lines[12 + i], landing[i]);
    EXPECT_EQ(app->fpcruisealtitude, 4000.0);

    // Without the fixed-wing header the approach point stays a waypoint and no landing follows.
    ASSERT_TRUE(import_flightplan_file(file, ImportHeader::none, &error)) << error;
    const std::vector<std::string> plain = table();
    // 2 + 3 unit lines + 4 waypoints + "end" = 10, so index 8 is the fourth waypoint, FINAL.
    ASSERT_EQ(plain.size(), 2u + 3u + 4u + 1u);
    Wp last;
    ASSERT_TRUE(parse_waypoint(plain[8], last));
    EXPECT_EQ(last.ident, "FINAL");
    EXPECT_EQ(last.alt_ft, 2000.0);

    // A navaid saved by name only is looked up in the navigation data near the previous point.
    const std::string by_name = write(
        "byname.xml",
        "<PropertyList><version>2</version><departure><airport>KSFO</airport></departure>"
        "<cruise><altitude-ft>3000</altitude-ft></cruise><route>"
        "<wp><type>navaid</type><ident>OSI</ident></wp></route></PropertyList>");
    ASSERT_TRUE(import_flightplan_file(by_name, ImportHeader::none, &error)) << error;
    Wp osi;
    ASSERT_TRUE(parse_waypoint(table()[4], osi)) << table()[4];
    EXPECT_EQ(osi.ident, "OSI");
    EXPECT_NEAR(osi.lat, 37.3925, 1e-5);
    EXPECT_NEAR(osi.lon, -122.281306, 1e-5);
}

TEST_F(FlightplanImport, AFileBeyondTheTableIsRefused)
{
    std::vector<Point> points = {{"KSFO", ksfo_pos}};
    // The departure plus 1024 more points, one more than fits.
    for (int i = 0; i < MAX_FPLINES; ++i) points.push_back({nullptr, user_pos});
    const std::string file = write("huge.pln", pln(good_header, points));
    std::string error;
    EXPECT_FALSE(import_flightplan_file(file, ImportHeader::none, &error));
    EXPECT_NE(error.find("more than the 1024 the table holds"), std::string::npos) << error;
    EXPECT_EQ(app->fplinecount, 0);

    // A plan of exactly the table's size fits: 2 + 3 header lines, "end", the rest waypoints.
    points.resize(1 + MAX_FPLINES - 6);
    ImportedPlan p;
    EXPECT_TRUE(convert_flightplan_file(write("full.pln", pln(good_header, points)), ImportHeader::none,
                                        110.0, p, &error))
        << error;
    EXPECT_EQ(p.lines.size(), static_cast<std::size_t>(MAX_FPLINES));
}

// A plan or route of 20,000 points is refused by its count before any point is converted (a
// walk that fetched each point by its index took minutes and held the control cycle); one of
// 100,000 points is refused by its size before it is read.
TEST_F(FlightplanImport, AHugeRouteIsRefusedByItsCountOrSize)
{
    constexpr int huge = 20000;
    std::string route = "<?xml version=\"1.0\"?>\n<PropertyList>\n<version>2</version>\n<route>\n";
    for (int i = 0; i < huge; ++i)
        route += "<wp><type>basic</type><lat>37.5</lat><lon>-122.1</lon><altitude-ft>3000</altitude-ft></wp>\n";
    route += "</route>\n</PropertyList>\n";
    std::vector<Point> points(huge, Point{nullptr, user_pos});
    const struct {
        std::string file;
        std::string expected;
    } cases[] = {
        {write("huge-route.xml", route), ":4: the route has 20000 points, more than the 1024 lines a plan holds"},
        {write("huge-plan.pln", pln(good_header, points)),
         ": the plan has 20000 route points, more than the 1024 lines a plan holds"},
        {write("huger-route.xml", route + std::string(4u << 20, ' ')), ": larger than 4194304 bytes"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(import_flightplan_file(c.file, ImportHeader::none, &error));
        EXPECT_NE(error.find(c.file), std::string::npos) << error;
        EXPECT_NE(error.find(c.expected), std::string::npos) << error;
        EXPECT_EQ(app->fplinecount, 0);
    }
}

// Mutated copies of the shipped plans (cut short, bytes flipped, bytes inserted) are either
// imported as a well-formed plan or refused with one "FILE:LINE: reason"; the sanitizers watch
// every read.
TEST_F(FlightplanImport, FuzzedFilesAreImportedWholeOrRefused)
{
    use_demo_region();
    // A fixed seed makes every run mutate the same bytes, so a failure can be repeated.
    std::mt19937 rng(20261212);
    int imported = 0, refusals = 0;
    for (const char* name : {"ksfo-koak.pln", "ksfo-ksjc-4wp.pln", "sfbay-route.xml"}) {
        std::ifstream in(plans_dir + name, std::ios::binary);
        const std::string original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(original.empty()) << name;
        for (int round = 0; round < 150; ++round) {
            std::string bytes = original;
            // Rounds rotate through truncating (kind 0), overwriting (1) and inserting (2); 150
            // rounds per file times two headers make 900 conversions.
            const int kind = round % 3;
            if (kind == 0) {
                // Any length from 0 to the whole file, including an empty file.
                bytes.resize(std::uniform_int_distribution<std::size_t>(0, bytes.size())(rng));
            } else {
                const int n = std::uniform_int_distribution<int>(1, 8)(rng);
                for (int k = 0; k < n; ++k) {
                    // `bytes` is still the whole non-empty original here, so size() - 1 cannot
                    // wrap.
                    const std::size_t at = std::uniform_int_distribution<std::size_t>(0, bytes.size() - 1)(rng);
                    const char c = static_cast<char>(std::uniform_int_distribution<int>(0, 255)(rng));
                    if (kind == 1) bytes[at] = c;
                    else bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), c);
                }
            }
            const std::string file = write("fuzz.pln", bytes);
            for (ImportHeader h : {ImportHeader::plane, ImportHeader::heli}) {
                ImportedPlan p;
                std::string error;
                if (convert_flightplan_file(file, h, 110.0, p, &error)) {
                    ++imported;
                    ASSERT_FALSE(p.lines.empty());
                    EXPECT_EQ(p.lines.back(), "end");
                    // An accepted plan ends with "end", fits the table, and each line is one line
                    // shorter than 256 characters.
                    EXPECT_LE(p.lines.size(), static_cast<std::size_t>(MAX_FPLINES));
                    for (const std::string& l : p.lines) {
                        EXPECT_LT(l.size(), 256u) << l;
                        EXPECT_EQ(l.find('\n'), std::string::npos) << l;
                    }
                } else {
                    ++refusals;
                    // A refusal names the file and a line, and leaves no lines behind.
                    EXPECT_TRUE(names_file_and_line(error, file)) << error;
                    EXPECT_TRUE(p.lines.empty());
                }
            }
        }
    }
    // Both outcomes occur, or the mutations tell nothing.
    EXPECT_GT(imported, 0);
    EXPECT_GT(refusals, 0);
}

TEST(ImportOption, CommandLine)
{
    const struct {
        const char* what;
        std::vector<std::string> args;
        bool ok;
        const char* file;
        const char* header;
        const char* error;
    } cases[] = {
        {"default header", {"--import", "a.pln"}, true, "a.pln", "plane", ""},
        {"helicopter", {"--import-header", "heli", "--import", "b.xml"}, true, "b.xml", "heli", ""},
        {"no header", {"--import", "c.pln", "--import-header", "none"}, true, "c.pln", "none", ""},
        {"unknown header", {"--import", "a.pln", "--import-header", "glider"}, false, "", "", "expected plane, heli or none"},
        {"no file", {"--import"}, false, "", "", "--import"},
        {"with --plan", {"--import", "a.pln", "--plan", "p.txt"}, false, "", "", "exclude each other"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> words = {"skyvane"};
        words.insert(words.end(), c.args.begin(), c.args.end());
        std::vector<char*> argv;
        // argv points into `words`, which outlives the call, and ends with a null as main's does.
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        FrameOptions o;
        std::string error;
        bool help = false;
        // Options may come in any order, and --import-header defaults to plane when absent.
        EXPECT_EQ(parse_frame_options(static_cast<int>(words.size()), argv.data(), o, error, help), c.ok)
            << c.what << ": " << error;
        if (c.ok) {
            EXPECT_EQ(o.import_plan, c.file) << c.what;
            EXPECT_EQ(o.import_header, c.header) << c.what;
        } else {
            EXPECT_NE(error.find(c.error), std::string::npos) << c.what << ": " << error;
        }
    }
}

// The reader's five operations as the airport-export conversion uses them.
TEST(XmlReader, OpenCountFetchAttributeText)
{
    const fs::path file = fs::temp_directory_path() / ("skyvane-xml-" + std::to_string(::getpid()) + ".xml");
    {
        std::ofstream f(file);
        f << "<?xml version=\"1.0\"?>\n<data>\n  <ICAO id=\"KSFO\">\n    <Runway id=\"28R\"><Hdg>297.9</Hdg></Runway>\n"
             "    <Runway id=\"10L\"><Hdg>117.9</Hdg></Runway>\n  </ICAO>\n  <ICAO id=\"KOAK\"/>\n</data>\n";
    }
    platform::xml::Document doc;
    std::string error;
    const platform::xml::Node data = doc.openFileHelper(file.string(), "data", &error);
    ASSERT_TRUE(data.valid()) << error;
    EXPECT_EQ(data.nChildNode("ICAO"), 2);
    const platform::xml::Node ksfo = data.getChildNode("ICAO", 0);
    EXPECT_STREQ(ksfo.getAttribute("id"), "KSFO");
    EXPECT_EQ(ksfo.getAttribute("MagVar"), nullptr);
    EXPECT_EQ(ksfo.nChildNode("Runway"), 2);
    EXPECT_EQ(ksfo.getChildNode("Runway", 1).getChildNode("Hdg").getText(), "117.9");
    // The line on which the node's start tag is found in the file.
    EXPECT_EQ(ksfo.getChildNode("Runway", 1).line(), 5);
    // An index past the count gives a node that is not valid, and its text is empty.
    EXPECT_FALSE(data.getChildNode("ICAO", 2).valid());
    EXPECT_EQ(data.getChildNode("ICAO", 2).getText(), "") << "an empty node answers empty";
    EXPECT_FALSE(doc.openFileHelper(file.string(), "nothing", &error).valid());
    EXPECT_NE(error.find(":2: no element <nothing>"), std::string::npos) << error;
    fs::remove(file);
}

}  // namespace

TEST_F(FlightplanImport, FromMemoryAsFromTheFile)
{
    for (const char* name : {"ksfo-koak.pln", "ksfo-ksjc-4wp.pln", "sfbay-route.xml"}) {
        const std::string path = plans_dir + name;
        std::ifstream in(path, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), {});
        for (ImportHeader header : {ImportHeader::plane, ImportHeader::heli, ImportHeader::none}) {
            ImportedPlan from_file, from_memory;
            std::string file_error, memory_error;
            // Both come from the same bytes under the same name, so lines, replies, departure,
            // destination and cruise altitude must all agree.
            ASSERT_TRUE(convert_flightplan_file(path, header, 110.0, from_file, &file_error)) << file_error;
            ASSERT_TRUE(convert_flightplan_text(bytes, path, header, 110.0, from_memory, &memory_error))
                << memory_error;
            EXPECT_EQ(from_memory.lines, from_file.lines) << name;
            EXPECT_EQ(from_memory.replies, from_file.replies) << name;
            EXPECT_EQ(from_memory.departure, from_file.departure);
            EXPECT_EQ(from_memory.destination, from_file.destination);
            EXPECT_EQ(from_memory.cruise_altitude_ft, from_file.cruise_altitude_ft);
        }
    }
    // Malformed XML is refused with the name standing for the file and the line of the fault.
    ImportedPlan plan;
    std::string error;
    EXPECT_FALSE(convert_flightplan_text("<SimBase.Document>\n<FlightPlan.FlightPlan>\n</Oops>",
                                         "memory.pln", ImportHeader::none, 110.0, plan, &error));
    EXPECT_EQ(error.rfind("memory.pln:3:", 0), 0u) << error;
    // A refused conversion leaves no lines in the plan.
    EXPECT_TRUE(plan.lines.empty());
}
