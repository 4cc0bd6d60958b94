/*
 * Exercises navconv::convert end to end. Each test writes small apt.dat, nav.dat and fix.dat
 * fixtures into a folder of its own and converts them with chosen Options. It then checks the five
 * text files written, the counts in the returned Result, the log, and what readAIRACTXTNavaids
 * loads back into the global navaid arrays. The Navconv fixture ties this together: SetUp writes
 * the fixtures and points options_ at them, run() clears the log and converts, load() reads the
 * output, and TearDown calls free_navdata and removes the folder. Refused inputs must leave
 * earlier output unchanged byte for byte, which tests check by snapshotting the output folder
 * before broken runs. Further cases cover capacity trimming, regions, decompression caps, the
 * tool's exit codes, random rows and runway designators.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <map>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "navconv/navconv.h"
#include "navconv/xplane_dat.h"
#include "navdata/navaids.h"

namespace fs = std::filesystem;

namespace {

// One degree of latitude on the converter's sphere (mean earth radius), in metres.
constexpr double metres_per_degree = 6371008.8 * 3.14159265358979323846 / 180.0;
// Positions are written with 6 decimals and read back in single precision: 1e-5 deg is ~1 m.
constexpr double position_tolerance_deg = 1e-5;

// The tests rely on three airports here: KTST with runways 36/18 and 09/27, XCLS whose name begins
// with "[X]" and which the tests treat as closed, and HPAD with only a helipad. The seaplane base,
// the heliport and the seven-letter TOOLONG are expected to be dropped. KTST's position in the
// output is the mean of its four runway ends: latitude (10 + 10.01 + 10.005 + 10.005) / 4 =
// 10.005, longitude (20 + 20 + 19.999 + 20.001) / 4 = 20.0.
const char* const apt_fixture =
    "I\n"
    "1000 Version - test data. Copyright 2013, Someone.   This data is free software; GNU General Public License, either version 2\n"
    "\n"
    "1     13 1 0 KTST Test Intl\n"
    // A north-south runway 0.01 deg long, and a short east-west one.
    "100   45.00   1   0 0.00 1 2 1 36   10.00000000  020.00000000    0.00    0.00 3  0 0 1 18   10.01000000  020.00000000    0.00    0.00 3  0 0 1\n"
    "100   30.00   1   0 0.00 1 2 1 09   10.00500000  019.99900000    0.00    0.00 3  0 0 1 27   10.00500000  020.00100000    0.00    0.00 3  0 0 1\n"
    "110   2 0.25 0.00 Taxiway\n"
    "1    500 0 0 XCLS [X] Closed Field\n"
    "100   20.00   3   0 0.25 0 0 0 05   11.00000000  021.00000000    0.00    0.00 1  0 0 0 23   11.00100000  021.00100000    0.00    0.00 1  0 0 0\n"
    "16     0 0 0 SEA1 Seaplane Base\n"
    "101   30.00 0 04   12.00000000  022.00000000 22   12.01000000  022.01000000\n"
    "17   100 0 0 HEL1 Heliport\n"
    "102 H1   13.00000000  023.00000000   0.00  10.00  10.00 1 0 0 0.25 0\n"
    "1   2000 0 0 HPAD Hospital Pad Only\n"
    "102 H1   14.00000000  024.00000000   0.00  10.00  10.00 1 0 0 0.25 0\n"
    "1    100 0 0 TOOLONG Long Code Field\n"
    "100   20.00   3   0 0.25 0 0 0 05   15.00000000  025.00000000    0.00    0.00 1  0 0 0 23   15.00100000  025.00100000    0.00    0.00 1  0 0 0\n"
    "99\n";

// VOR and ILS frequencies are counted in tens of kHz, so 11670 reads as 116.70 MHz and 10955 as
// 109.55; NDB ones are in kHz. The three NDBs differ in range (50, 15, 25), so CD is the one
// dropped when NDBs are over capacity. The type-4 row gives KTST 36 its frequency, the type-5
// localiser is expected to leave KTST 27 at 0, and the type-12 row at TVR's position must not add
// a second VOR.
const char* const nav_fixture =
    "I\n"
    "810 Version - test data\n"
    "3  10.10000000  020.10000000    100 11670 130    1.0 TVR  TEST VOR-DME\n"
    "2  10.20000000  020.20000000      0   396  50    0.0 AB   ALPHA NDB\n"
    "2  10.30000000  020.30000000      0   398  15    0.0 CD   CHARLIE NDB\n"
    "2  10.40000000  020.40000000      0   400  25    0.0 EF   ECHO NDB\n"
    "4  10.00000000  020.00000000     10 10955  18     360.0 ITST KTST 36  ILS-cat-I\n"
    "5  10.00500000  020.00100000     10 10810  18     270.0 ILOC KTST 27  LOC\n"
    "12 10.10000000  020.10000000    100 11670 130    0.0 TVR  TEST DME\n"
    "99\n";

// Only ALPHA and BRAVO are expected in wpt.txt: TOOLONG is wider than its column and ;SEMI would
// read as a comment line, so both are dropped and counted in the log. BRAVO's negative latitude
// and longitude check that signs survive the round trip.
const char* const fix_fixture =
    "I\n"
    "600 Version - test data\n"
    " 10.500000  020.500000 ALPHA\n"
    "-33.250000 -070.750000 BRAVO\n"
    " 10.600000  020.600000 TOOLONG\n"
    " 10.700000  020.700000 ;SEMI\n"
    "99\n";

// Characters of fix_fixture before its first intersection.
std::size_t fix_fixture_header_size() { return std::string(fix_fixture).find(" 10.5"); }

std::string read_file(const fs::path& p)
{
    // Binary mode keeps CR bytes and any other bytes as they are, so comparisons are byte for
    // byte; a file that cannot be opened reads as an empty string.
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const fs::path& p, const std::string& bytes)
{
    std::ofstream out(p, std::ios::binary);
    out << bytes;
}

void write_gz(const fs::path& p, const std::string& bytes)
{
    // The ASSERTs below return only from this helper, so a failure is recorded but the calling
    // test carries on.
    gzFile gz = gzopen(p.string().c_str(), "wb");
    ASSERT_NE(gz, nullptr);
    // gzwrite returns the count of uncompressed bytes it took, which must equal the input size.
    ASSERT_EQ(gzwrite(gz, bytes.data(), static_cast<unsigned>(bytes.size())), static_cast<int>(bytes.size()));
    gzclose(gz);
}

// Data lines of a written file (comments left out).
std::vector<std::string> records(const fs::path& p)
{
    std::vector<std::string> out;
    std::istringstream in(read_file(p));
    // Empty lines are kept as records; only lines that start with ';' are dropped, and CR bytes
    // are not stripped.
    for (std::string line; std::getline(in, line);)
        if (line.empty() || line[0] != ';') out.push_back(line);
    return out;
}

// Each test gets its own input folder holding the three fixtures, plus an output folder under
// home. run() converts with the current options_ into log_, and load() reads the result back into
// the global arrays.
class Navconv : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder name carries the test name so tests never share files, and remove_all clears
        // whatever an aborted earlier run left there.
        dir_ = fs::temp_directory_path() /
               ("skyvane-navconv-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "in");
        write_file(dir_ / "in/apt.dat", apt_fixture);
        write_file(dir_ / "in/nav.dat", nav_fixture);
        write_file(dir_ / "in/fix.dat", fix_fixture);
        options_.apt_path = (dir_ / "in/apt.dat").string();
        options_.nav_path = (dir_ / "in/nav.dat").string();
        options_.fix_path = (dir_ / "in/fix.dat").string();
        // The output folder is not created here; load() passes its parent, dir_/home, to the
        // reader.
        options_.out_dir = (dir_ / "home/AIRAC").string();
    }
    void TearDown() override
    {
        free_navdata();
        fs::remove_all(dir_);
    }

    navconv::Result run()
    {
        // Clearing the log makes each run's log assertions see only that run's messages; several
        // tests call run() more than once.
        log_.str("");
        return navconv::convert(options_, log_);
    }
    // A failed ASSERT here stops only load() itself; the calling test goes on to check the arrays.
    void load() { ASSERT_TRUE(readAIRACTXTNavaids((dir_ / "home").string())); }
    // Reads the data lines of an output file in the current out_dir, which a test may have
    // changed.
    std::vector<std::string> out(const char* name) const { return records(fs::path(options_.out_dir) / name); }

    fs::path dir_;
    navconv::Options options_;
    std::ostringstream log_;
};

// Linear search over the loaded runway ends for an exact ident such as "KTST 36" (airport code, a
// space, designator); returns null when there is none.
const NAVAID_INDEX* find_runway(const char* ident)
{
    for (int i = 0; i < rwindexmax; ++i)
        if (std::string(rw[i].ident) == ident) return &rw[i];
    return nullptr;
}

TEST_F(Navconv, ConvertedFilesLoadWithTheirValues)
{
    // With the default limits the fixtures fit, so the closed XCLS is not dropped for space.
    const navconv::Result r = run();
    EXPECT_TRUE(r.inputs_ok && r.outputs_ok) << log_.str();
    load();

    ASSERT_EQ(vorindexmax, 1);
    EXPECT_STREQ(vor[0].ident, "TVR");
    EXPECT_STREQ(vor[0].name, "TEST VOR-DME");
    EXPECT_NEAR(vor[0].freq, 116.70, 1e-4);
    EXPECT_NEAR(vor[0].lat, 10.1, position_tolerance_deg);
    ASSERT_EQ(ndbindexmax, 3);
    // ndb[1] is CD: the NDBs load in the order of nav.dat.
    EXPECT_EQ(ndb[1].freq, 398.0);

    // Closed airports stay while everything fits; seaplane bases, heliports and codes wider than
    // the column do not come along; an airport with only a helipad sits on the helipad.
    ASSERT_EQ(airportindexmax, 3);
    // The three airports load in apt.dat order: KTST, XCLS, HPAD.
    EXPECT_STREQ(icao[0].ident, "KTST");
    EXPECT_STREQ(icao[0].name, "Test Intl");
    EXPECT_EQ(icao[0].elev, 13.0);
    EXPECT_NEAR(icao[0].lat, 10.005, position_tolerance_deg);  // mean of the four runway ends
    EXPECT_NEAR(icao[0].lon, 20.0, position_tolerance_deg);
    EXPECT_STREQ(icao[1].ident, "XCLS");
    EXPECT_STREQ(icao[2].ident, "HPAD");
    EXPECT_NEAR(icao[2].lat, 14.0, position_tolerance_deg);

    // Six runway ends: four at KTST and two at XCLS; the water runway and the helipads add none.
    ASSERT_EQ(rwindexmax, 6);
    const NAVAID_INDEX* r36 = find_runway("KTST 36");
    const NAVAID_INDEX* r18 = find_runway("KTST 18");
    const NAVAID_INDEX* r27 = find_runway("KTST 27");
    ASSERT_TRUE(r36 && r18 && r27);
    // Headings come from the ends' positions: 36 looks due north, its opposite end 18 due south,
    // and 27 due west.
    EXPECT_NEAR(r36->heading, 0.0, 0.05);
    EXPECT_NEAR(r18->heading, 180.0, 0.05);
    EXPECT_NEAR(r27->heading, 270.0, 0.05);
    // 0.01 deg of latitude times metres_per_degree is about 1111.95 m; the 1 m tolerance covers
    // the single-precision read.
    EXPECT_NEAR(r36->length, 0.01 * metres_per_degree, 1.0);
    EXPECT_NEAR(r36->freq, 109.55, 1e-4);  // the full ILS
    // Only a full ILS gives a runway end a frequency, and nav.dat has none for 18.
    EXPECT_EQ(r18->freq, 0.0);
    EXPECT_EQ(r27->freq, 0.0);  // a localiser without glide slope is not an ILS
    EXPECT_NEAR(r36->lat, 10.0, position_tolerance_deg);

    // Names too wide for their column, or that would read as comments, are left out and named.
    ASSERT_EQ(waypointindexmax, 2);
    // wp[1] is BRAVO because ALPHA comes first and the two dropped names come after it.
    EXPECT_STREQ(wp[1].ident, "BRAVO");
    EXPECT_NEAR(wp[1].lat, -33.25, position_tolerance_deg);
    EXPECT_NEAR(wp[1].lon, -70.75, position_tolerance_deg);
    // The two dropped intersections are TOOLONG and ;SEMI; the one airport whose code does not fit
    // is TOOLONG from apt.dat.
    EXPECT_NE(log_.str().find("left out 2 intersections"), std::string::npos) << log_.str();
    EXPECT_NE(log_.str().find("left out 1 airports whose code does not fit"), std::string::npos) << log_.str();
}

TEST_F(Navconv, GzippedInputGivesTheSameFiles)
{
    // The first run reads the plain fixtures, and its five files are the reference.
    run();
    std::vector<std::vector<std::string>> plain;
    for (const char* f : {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"}) plain.push_back(out(f));
    // The same bytes gzipped, written beside the plain files; the option paths then get the .gz
    // suffix.
    write_gz(dir_ / "in/apt.dat.gz", apt_fixture);
    write_gz(dir_ / "in/nav.dat.gz", nav_fixture);
    write_gz(dir_ / "in/fix.dat.gz", fix_fixture);
    options_.apt_path += ".gz";
    options_.nav_path += ".gz";
    options_.fix_path += ".gz";
    // Removing the output folder makes the second run write every file anew, so a file it failed
    // to write cannot pass as the first run's copy.
    fs::remove_all(options_.out_dir);
    EXPECT_TRUE(run().inputs_ok) << log_.str();
    int i = 0;
    // Comparing the record lists file by file names the file that differs.
    for (const char* f : {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"}) EXPECT_EQ(out(f), plain[i++]) << f;
}

TEST_F(Navconv, OverCapacityLeavesOutClosedAirportsFirstThenTheLeastUseful)
{
    // limits holds five caps; the cases show that the second caps NDBs, the third runway ends and
    // the fourth airports.
    struct Case {
        const char* what;
        navconv::Limits limits;
        std::vector<std::string> runways;  // idents written, in order
        std::vector<std::string> airports;
        std::vector<std::string> ndbs;
        std::vector<std::string> said;     // in the report
    };
    // Worked trims. With 2 runway ends allowed out of 6, XCLS goes first with its 05/23, leaving
    // 4. KTST 09/27 is then the shortest, 0.002 deg of longitude at latitude 10, about 219 m
    // against about 1112 m for 36/18, and goes too. With 4 allowed, dropping XCLS alone fits. With
    // 1 airport allowed, XCLS goes, then HPAD, which has no runways. With 2 NDBs allowed, CD's 15
    // nm is the shortest range.
    const std::vector<Case> cases = {
        {"runways over: closed airport first, then the shortest runway",
         {10, 10, 2, 10, 10},
         {"KTST 36", "KTST 18"},
         {"KTST", "HPAD"},
         {"AB", "CD", "EF"},
         {"left out 1 closed airports and their 2 runway ends", "left out 2 runway ends of the shortest runways"}},
        {"closed airport alone makes it fit",
         {10, 10, 4, 10, 10},
         {"KTST 36", "KTST 18", "KTST 09", "KTST 27"},
         {"KTST", "HPAD"},
         {"AB", "CD", "EF"},
         {"left out 1 closed airports"}},
        {"airports over: closed first, then the one without runways",
         {10, 10, 10, 1, 10},
         {"KTST 36", "KTST 18", "KTST 09", "KTST 27"},
         {"KTST"},
         {"AB", "CD", "EF"},
         {"left out 1 closed airports", "left out 1 airports with the shortest runways"}},
        {"NDB over: the shortest range goes",
         {10, 2, 10, 10, 10},
         {"KTST 36", "KTST 18", "KTST 09", "KTST 27", "XCLS 05", "XCLS 23"},
         {"KTST", "XCLS", "HPAD"},
         {"AB", "EF"},
         {"left out 1 NDB stations of the shortest range (up to 15 nm)"}},
    };
    // options_ is not reset between cases, so verbose stays on. log_ is cleared by each run, so
    // the check after the loop sees only the last case's log, the NDB one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        options_.limits = c.limits;
        options_.verbose = true;
        run();
        std::vector<std::string> runways, airports, ndbs;
        for (const std::string& l : out("rwy.txt")) {
            // The ident sits in the first eight columns: trailing padding is cut and one space of
            // a doubled gap removed, so idents compare as code, one space, designator.
            std::string id = l.substr(0, 8);
            while (!id.empty() && id.back() == ' ') id.pop_back();
            const std::size_t gap = id.find("  ");
            if (gap != std::string::npos) id.erase(gap, 1);
            runways.push_back(id);
        }
        // apt.txt and ndb.txt rows start with the ident, taken up to the first space.
        for (const std::string& l : out("apt.txt")) airports.push_back(l.substr(0, l.find(' ')));
        for (const std::string& l : out("ndb.txt")) ndbs.push_back(l.substr(0, l.find(' ')));
        EXPECT_EQ(runways, c.runways);
        EXPECT_EQ(airports, c.airports);
        EXPECT_EQ(ndbs, c.ndbs);
        for (const std::string& s : c.said) EXPECT_NE(log_.str().find(s), std::string::npos) << s << "\n" << log_.str();
    }
    // With verbose, every item left out is named.
    EXPECT_NE(log_.str().find("left out: CD CHARLIE NDB (15 nm)"), std::string::npos) << log_.str();
}

TEST_F(Navconv, RegionKeepsWhatLiesInside)
{
    struct Case {
        const char* region;
        std::vector<std::string> waypoints;
        int airports;
    };
    // Regions read as south,west,north,east. In the first, KTST (10.005, 20) is inside and XCLS,
    // at latitude 11.0005, just outside, hence one airport. BRAVO (-33.25, -70.75) lies in the
    // second and, going east from 170 across the 180th meridian, in the third, where ALPHA at
    // longitude 20.5 falls outside. The last covers the globe and keeps all three airports.
    const Case cases[] = {
        {"9,19,11,21", {"ALPHA"}, 1},
        {"-40,-80,-30,-60", {"BRAVO"}, 0},
        {"-40,170,40,-60", {"BRAVO"}, 0},  // west > east: across the 180th meridian
        {"-90,-180,90,180", {"ALPHA", "BRAVO"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.region);
        // An empty result means the text was refused, which the ASSERT rules out for these cases.
        options_.region = navconv::parse_region(c.region);
        ASSERT_TRUE(options_.region);
        run();
        std::vector<std::string> idents;
        // Idents are taken up to the first space, and at most five characters.
        for (const std::string& l : out("wpt.txt")) idents.push_back(l.substr(0, std::min(l.find(' '), std::size_t{5})));
        EXPECT_EQ(idents, c.waypoints);
        EXPECT_EQ(static_cast<int>(out("apt.txt").size()), c.airports);
    }
    // Refused: empty text, three or five values, non-numbers, south above north, latitude past 90,
    // longitude below -180, and characters trailing a number.
    for (const char* bad : {"", "1,2,3", "1,2,3,4,5", "a,b,c,d", "10,0,5,1", "0,0,91,1", "0,-181,1,1", "1,2,3,4x"})
        EXPECT_FALSE(navconv::parse_region(bad)) << bad;
}

// The five files as bytes, and whatever else lies in the output folder (a temporary left behind).
std::map<std::string, std::string> folder(const fs::path& dir)
{
    std::map<std::string, std::string> out;
    // Keyed by file name, so a leftover temporary shows up as an extra entry and any changed byte
    // makes the maps differ.
    for (const auto& e : fs::directory_iterator(dir)) out[e.path().filename().string()] = read_file(e.path());
    return out;
}

// An input that cannot be read whole changes no output file: the old ones stay byte for byte, and
// no temporary is left beside them.
TEST_F(Navconv, BrokenInputsLeaveTheOldFilesAsTheyWere)
{
    // A gzip stream of many intersections, whole, cut in half, and with bytes in its middle changed.
    std::string big = "I\n600 Version - test\n";
    // 20000 rows make the compressed stream long enough that its middle, where it is cut or
    // damaged, lies inside the intersection data; names F0 to F9999 each appear twice.
    for (int i = 0; i < 20000; ++i) big += " 10.500000  020.500000 F" + std::to_string(i % 10000) + "\n";
    big += "99\n";
    write_gz(dir_ / "in/big.dat.gz", big);
    const std::string gz = read_file(dir_ / "in/big.dat.gz");
    write_file(dir_ / "in/cut.dat.gz", gz.substr(0, gz.size() / 2));
    std::string corrupt = gz;
    // Inverting 64 bytes from the middle onward leaves the start of the stream readable, so the
    // damage shows only once reading reaches it.
    for (std::size_t k = corrupt.size() / 2; k < corrupt.size() / 2 + 64; ++k) corrupt[k] = static_cast<char>(~corrupt[k]);
    write_file(dir_ / "in/corrupt.dat.gz", corrupt);
    // A plain apt.dat cut in the middle of a runway line.
    const std::string apt = apt_fixture;
    write_file(dir_ / "in/cut_apt.dat", apt.substr(0, apt.find("021.00000000") + 5));
    // A directory named like an input file.
    fs::create_directories(dir_ / "in/folder.dat");
    std::string binary = "\x89PNG\r\n\x1a\n";
    // An image header followed by 5000 bytes from a fixed-seed generator, so every run sees the
    // same bytes.
    for (unsigned seed = 7, i = 0; i < 5000; ++i) binary += static_cast<char>((seed = seed * 1103515245u + 12345u) >> 16);
    write_file(dir_ / "in/image.dat", binary);

    struct Case {
        const char* what;
        // Pointer to the Options member a case overrides, applied below through options_.*c.input.
        std::string navconv::Options::*input;
        const char* file;
        std::vector<std::string> said;
    };
    const Case cases[] = {
        {"gzip cut short", &navconv::Options::fix_path, "cut.dat.gz", {"cut.dat.gz: line ", "could not be read"}},
        {"gzip with corrupt bytes", &navconv::Options::fix_path, "corrupt.dat.gz", {"corrupt.dat.gz: line "}},
        {"plain file cut short", &navconv::Options::apt_path, "cut_apt.dat",
         {"cut_apt.dat:9: land runway without two ends: \"100   20.00", "ends inside a line without an end-of-data line (99)"}},
        {"a directory", &navconv::Options::apt_path, "folder.dat", {"folder.dat: cannot open (is a directory)"}},
        {"a device", &navconv::Options::nav_path, "/dev/zero", {"/dev/zero: cannot open (is not a regular file)"}},
        {"not the layout", &navconv::Options::nav_path, "image.dat", {"image.dat: not a nav.dat file"}},
        {"missing", &navconv::Options::nav_path, "none.dat", {"none.dat: cannot open"}},
    };
    // The outputs must exist before the broken runs, so that "unchanged" is checked against real
    // files.
    ASSERT_TRUE(run().replaced) << log_.str();
    options_.fix_path = (dir_ / "in/big.dat.gz").string();
    ASSERT_TRUE(run().replaced) << log_.str();  // intersections the broken runs would change
    const auto before = folder(options_.out_dir);
    // Exactly the five output files and no temporary.
    ASSERT_EQ(before.size(), 5u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case breaks one input on a copy of the good options and restores them after its
        // run, so the next case starts from working inputs.
        const navconv::Options good = options_;
        // Absolute paths such as /dev/zero are used as they stand; the rest are files in the input
        // folder.
        options_.*c.input = c.file[0] == '/' ? std::string(c.file) : (dir_ / "in" / c.file).string();
        const navconv::Result r = run();
        options_ = good;
        EXPECT_FALSE(r.replaced);
        EXPECT_FALSE(r.inputs_ok);
        EXPECT_TRUE(folder(options_.out_dir) == before) << "output folder changed";
        const std::string log = log_.str();
        for (const std::string& s : c.said) EXPECT_NE(log.find(s), std::string::npos) << s << "\n" << log;
        // Every refused run must say that nothing was written.
        EXPECT_NE(log.find("Nothing written"), std::string::npos) << log;
    }
}

// A small file that inflates without end (here 200 MB of zeros, or of intersection rows) is read
// only up to the cap: the conversion stops there, says so, and keeps the old files.
TEST_F(Navconv, CompressionBombStopsAtTheCap)
{
    // Good outputs to compare against after each refused run.
    ASSERT_TRUE(run().replaced) << log_.str();
    const auto before = folder(options_.out_dir);
    // Writes head, then 200 copies of a chunk of at least 1 MiB built from block, at the strongest
    // compression level, so some 200 MB of repetitive data fits in a small file.
    const auto bomb = [&](const fs::path& p, const std::string& head, const std::string& block) {
        gzFile gz = gzopen(p.string().c_str(), "wb9");
        ASSERT_NE(gz, nullptr);
        gzwrite(gz, head.data(), static_cast<unsigned>(head.size()));
        std::string chunk;
        while (chunk.size() < (1u << 20)) chunk += block;
        for (int i = 0; i < 200; ++i) ASSERT_GT(gzwrite(gz, chunk.data(), static_cast<unsigned>(chunk.size())), 0);
        gzclose(gz);
    };
    bomb(dir_ / "in/zeros.dat.gz", "", std::string(4096, '\0'));
    bomb(dir_ / "in/rows.dat.gz", "I\n600 Version - bomb\n", " 10.500000  020.500000 ALPHA\n");
    ASSERT_LT(fs::file_size(dir_ / "in/zeros.dat.gz"), 1u << 20);  // it is a bomb: under 1 MB on disk

    // 16 << 20 is the 16777216 bytes that the expected message names.
    options_.max_input_bytes = 16u << 20;
    for (const char* name : {"zeros.dat.gz", "rows.dat.gz"}) {
        SCOPED_TRACE(name);
        options_.fix_path = (dir_ / "in" / name).string();
        // The run is timed as well, so reading far past the cap would show as a slow run even if
        // the message is right.
        const auto start = std::chrono::steady_clock::now();
        const navconv::Result r = run();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_FALSE(r.replaced);
        EXPECT_NE(log_.str().find("more than 16777216 bytes once decompressed"), std::string::npos) << log_.str();
        EXPECT_TRUE(folder(options_.out_dir) == before);
        EXPECT_LT(seconds, 20.0);  // 16 MiB, not 200 MB; generous for a loaded machine
    }
    // Short rows fill memory faster than they fill bytes: the count of records is capped too.
    options_.max_input_bytes = navconv::default_max_input_bytes;
    // fix_path still names rows.dat.gz from the loop. Its rows are 29 bytes, so each chunk holds
    // 36158 of them, and 200 chunks come to about 210 MB, below the default byte cap of at least
    // 350,000,000 checked further down. Only the record cap stops it: 100000 rows are about 2.9
    // MB.
    options_.max_input_records = 100000;
    const navconv::Result r = run();
    EXPECT_FALSE(r.replaced);
    EXPECT_NE(log_.str().find("rows.dat.gz: more than 100000 records"), std::string::npos) << log_.str();
    EXPECT_TRUE(folder(options_.out_dir) == before);

    // The default caps are far above the world files and far below a gigabyte bomb.
    EXPECT_GE(navconv::default_max_records, 10u * 120000u);
    EXPECT_GE(navconv::default_max_input_bytes, 100u * 7'000'000u / 2);
    EXPECT_LT(navconv::default_max_input_bytes, 1'000'000'000u);
}

// A value that would be wider than its column shifts the next column of the fixed-width files:
// such a row is left out and named, and the rest of the file loads with its values in place.
TEST_F(Navconv, RowsWiderThanTheirColumnsAreLeftOut)
{
    // VOR and ILS frequencies are counted in tens of kHz and NDB ones in kHz. A refused ILS only
    // clears its runway end's frequency; KTST 27's type-4 row at 10810, 108.10 MHz, is accepted.
    write_file(dir_ / "in/nav.dat",
               std::string("I\n810 Version - test data\n") +
                   "3  10.10000000  020.10000000    100 11670 130    1.0 TVR  TEST VOR-DME\n"
                   "3  10.20000000  020.20000000    100 99999999 130  1.0 WID  WIDE VOR\n"   // 999999.99 MHz
                   "3  10.20000000  020.20000000    100 5000 130      1.0 LOW  LOW VOR\n"    // 50 MHz
                   "2  10.20000000  020.20000000      0   396  50    0.0 AB   ALPHA NDB\n"
                   "2  10.30000000  020.30000000      0 123456789  50  0.0 WN   WIDE NDB\n"  // kHz
                   "4  10.00000000  020.00000000     10 999999999 18 360.0 ITST KTST 36  ILS-cat-I\n"
                   "4  10.00500000  020.00100000     10 10810  18     270.0 ILOC KTST 27  ILS-cat-I\n"
                   "99\n");
    std::string apt = apt_fixture;
    // Inserted before the end row: HIGH and DEEP have elevations outside -2000..30000 ft. FAR1's
    // 05/23 spans one degree of latitude, about 111195 m, and its 09/27 has both ends at one
    // point, 0 m, so only 01/19, 0.01 deg or about 1112 m, is kept.
    apt.insert(apt.find("99\n"),
               "1 9999999 0 0 HIGH Too High\n"
               "100   20.00   3   0 0.25 0 0 0 05   16.00000000  026.00000000    0.00    0.00 1  0 0 0 23   16.00100000  026.00100000    0.00    0.00 1  0 0 0\n"
               "1   -5000 0 0 DEEP Too Deep\n"
               "100   20.00   3   0 0.25 0 0 0 05   17.00000000  027.00000000    0.00    0.00 1  0 0 0 23   17.00100000  027.00100000    0.00    0.00 1  0 0 0\n"
               "1      10 0 0 FAR1 Far Ends\n"
               "100   20.00   3   0 0.25 0 0 0 05   18.00000000  028.00000000    0.00    0.00 1  0 0 0 23   19.00000000  028.00000000    0.00    0.00 1  0 0 0\n"
               "100   20.00   3   0 0.25 0 0 0 09   18.50000000  028.00000000    0.00    0.00 1  0 0 0 27   18.50000000  028.00000000    0.00    0.00 1  0 0 0\n"
               "100   20.00   3   0 0.25 0 0 0 01   18.00000000  028.10000000    0.00    0.00 1  0 0 0 19   18.01000000  028.10000000    0.00    0.00 1  0 0 0\n");
    write_file(dir_ / "in/apt.dat", apt);
    options_.verbose = true;
    const navconv::Result r = run();
    ASSERT_TRUE(r.replaced) << log_.str();
    const std::string log = log_.str();
    // Each expected line gives a count and, with verbose on, names every dropped item with its
    // value; the four runway ends are the two ends each of FAR1's 05/23 and 09/27.
    for (const char* said : {
             "vor.txt: left out 2 VOR stations whose frequency is outside 108-118 MHz",
             "left out: WID WIDE VOR (999999.99 MHz)",
             "left out: LOW LOW VOR (50.00 MHz)",
             "ndb.txt: left out 1 NDB stations whose frequency is outside 100-1800 kHz",
             "left out: WN WIDE NDB (123456789.0 kHz)",
             "rwy.txt: left out 1 ILS whose frequency is outside 108-118 MHz",
             "left out: KTST 36 (9999999.99 MHz)",
             "left out 2 airports whose elevation is outside -2000..30000 ft",
             "left out: HIGH Too High (9999999 ft)",
             "left out: DEEP Too Deep (-5000 ft)",
             "rwy.txt: left out 4 runway ends whose runway length is under 1 m or over 20000 m",
             "left out: FAR1 05/23 (111195 m)",
             "left out: FAR1 09/27 (0 m)",
         })
        EXPECT_NE(log.find(said), std::string::npos) << said << "\n" << log;

    load();
    ASSERT_EQ(vorindexmax, 1);
    EXPECT_NEAR(vor[0].freq, 116.70, 1e-4);
    ASSERT_EQ(ndbindexmax, 1);
    EXPECT_EQ(ndb[0].freq, 396.0);
    ASSERT_EQ(airportindexmax, 4);  // KTST, XCLS, HPAD, FAR1 (its one plausible runway)
    EXPECT_STREQ(icao[3].ident, "FAR1");
    EXPECT_EQ(icao[3].elev, 10.0);
    // Eight ends: four at KTST, two at XCLS and FAR1's 01/19.
    ASSERT_EQ(rwindexmax, 8);
    EXPECT_EQ(find_runway("KTST 36")->freq, 0.0);  // its ILS was refused, the runway stays
    EXPECT_NEAR(find_runway("KTST 27")->freq, 108.10, 1e-4);
    ASSERT_TRUE(find_runway("FAR1 01"));
    EXPECT_NEAR(find_runway("FAR1 01")->length, 0.01 * metres_per_degree, 1.0);
}

TEST_F(Navconv, ForeignFilesAreReportedLineByLineAndNeverCrash)
{
    // Binary bytes (an image header and noise) as nav.dat, a spreadsheet export as fix.dat: reported
    // line by line, and nothing is written from such inputs.
    std::string binary = "\x89PNG\r\n\x1a\n";
    // The same fixed-seed bytes as in the broken-input test.
    unsigned seed = 7;
    for (int i = 0; i < 5000; ++i) {
        seed = seed * 1103515245u + 12345u;
        binary += static_cast<char>(seed >> 16);
    }
    write_file(dir_ / "in/nav.dat", binary);
    // A comma-separated file: its first line fails the layout check and each data row fails as an
    // intersection.
    write_file(dir_ / "in/fix.dat", "name,lat,lon\nALPHA,10.5,20.5\nBRAVO,1,2\n");
    // At most three per-line messages are printed, while unreadable_lines still counts every
    // skipped line, hence more than 3.
    options_.max_line_reports = 3;

    navconv::Result r = run();
    EXPECT_FALSE(r.inputs_ok);
    EXPECT_FALSE(r.replaced);
    EXPECT_GT(r.unreadable_lines, 3u);
    std::string log = log_.str();
    EXPECT_NE(log.find("nav.dat:1: not a nav.dat file"), std::string::npos) << log;
    EXPECT_NE(log.find("fix.dat:1: not a fix.dat file"), std::string::npos) << log;
    EXPECT_NE(log.find("fix.dat:2: intersection without position and name: \"ALPHA,10.5,20.5\""), std::string::npos) << log;
    EXPECT_NE(log.find("lines in all could not be read and were skipped"), std::string::npos) << log;
    // A refused input stops every file being written, including vor.txt.
    EXPECT_FALSE(fs::exists(options_.out_dir + "/vor.txt"));
    EXPECT_FALSE(fs::exists(options_.out_dir + "/apt.txt"));

    // An apt.dat of another layout version is read as before, and what came through loads.
    write_file(dir_ / "in/apt.dat", std::string("I\n1100 Version - newer\n") + (apt_fixture + 2 + std::string(apt_fixture + 2).find('\n') + 1));
    // The apt.dat above keeps the fixture after its second line, under a 1100 header. With the
    // other two paths empty, the run is expected to read apt.dat alone and still replace the
    // files.
    options_.nav_path.clear();
    options_.fix_path.clear();
    r = run();
    EXPECT_TRUE(r.replaced) << log_.str();
    log = log_.str();
    EXPECT_NE(log.find("layout version 1100 is not the one expected"), std::string::npos) << log;
    // The three airports of the plain fixture.
    EXPECT_EQ(out("apt.txt").size(), 3u);  // the newer layout's rows read as before
    load();
    EXPECT_EQ(airportindexmax, 3);
}

TEST_F(Navconv, MissingInputWritesNothing)
{
    // A nav.dat that does not exist, with the other inputs good.
    options_.nav_path = (dir_ / "in/none.dat").string();
    const navconv::Result r = run();
    EXPECT_FALSE(r.inputs_ok);
    EXPECT_FALSE(r.replaced);
    EXPECT_NE(log_.str().find("none.dat: cannot open"), std::string::npos);
    // The output folder must be empty: no file and no temporary.
    EXPECT_TRUE(fs::is_empty(options_.out_dir));
}

TEST_F(Navconv, CommandLine)
{
    // SKYVANE_NAVCONV is the tool's path, supplied when the tests are built.
    const std::string exe = SKYVANE_NAVCONV;
    const std::string quiet = " >/dev/null 2>&1";
    // Runs the tool with its output silenced and returns its exit code; std::system gives a wait
    // status, and a run that did not exit normally gives -1.
    const auto status = [&](const std::string& args) {
        const int rc = std::system((exe + " " + args + quiet).c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    const std::string in = (dir_ / "in").string();
    const std::string out_dir = (dir_ / "cli").string();
    // Exit codes below: 0 written cleanly, 1 an input refused and nothing written, 2 a bad command
    // line, 3 written with lines skipped.
    EXPECT_EQ(status("--from " + in + " --out " + out_dir), 0);
    EXPECT_EQ(records(fs::path(out_dir) / "rwy.txt").size(), 6u);
    // The region keeps KTST's four runway ends and drops XCLS, which lies at latitude 11.0005.
    EXPECT_EQ(status("--from " + in + " --out " + out_dir + " --region 9,19,11,21"), 0);
    EXPECT_EQ(records(fs::path(out_dir) / "rwy.txt").size(), 4u);
    // Without --out the command line is refused.
    EXPECT_EQ(status("--from " + in), 2);
    EXPECT_EQ(status("--from " + in + " --out " + out_dir + " --region 1,2,3"), 2);
    EXPECT_EQ(status("--bogus"), 2);
    // A missing apt.dat fails the run and leaves rwy.txt as the region run wrote it.
    EXPECT_EQ(status("--apt " + in + "/none.dat --out " + out_dir), 1);
    EXPECT_EQ(records(fs::path(out_dir) / "rwy.txt").size(), 4u);  // kept from the run before
    // A skipped line still writes the files, with its own status.
    write_file(dir_ / "in/fix.dat", std::string(fix_fixture).insert(fix_fixture_header_size(), "garbage\n"));
    // One line of "garbage" after fix.dat's header is skipped; the files are written and the exit
    // code is 3. With the garbage still there, a 1 MiB cap that the fixtures fit in also gives 3.
    EXPECT_EQ(status("--from " + in + " --out " + out_dir), 3);
    // The input cap: 1 MiB is enough for the fixtures, not for 2 MiB of intersections.
    EXPECT_EQ(status("--from " + in + " --out " + out_dir + " --max-input-mb 1"), 3);
    // Over 2 MiB of intersection rows then replace fix.dat, dropping the garbage line: a 1 MiB cap
    // refuses them with 1, and a 3 MiB cap reads them with 0.
    std::string big = "I\n600 Version - test\n";
    while (big.size() < (2u << 20)) big += " 10.500000  020.500000 ALPHA\n";
    write_file(dir_ / "in/fix.dat", big + "99\n");
    EXPECT_EQ(status("--from " + in + " --out " + out_dir + " --max-input-mb 1"), 1);
    EXPECT_EQ(status("--from " + in + " --out " + out_dir + " --max-input-mb 3"), 0);
    // Zero, negative, non-numeric, fractional and empty values are usage errors; the single quotes
    // pass the empty one as an empty argument.
    for (const char* bad : {"0", "-1", "x", "1.5", ""}) EXPECT_EQ(status("--from " + in + " --out " + out_dir + " --max-input-mb '" + bad + "'"), 2) << bad;
}

// The world-wide set, when present: it exceeds two capacities, and the converter must make it fit.
TEST_F(Navconv, WorldSetFitsTheArrays)
{
    // SKYVANE_NAVDATA_DIR names the folder directly; otherwise it is ../shared/navdata relative to
    // the source tree, taken from SKYVANE_SOURCE_DIR or the default built in.
    const char* env = std::getenv("SKYVANE_NAVDATA_DIR");
    const char* src = std::getenv("SKYVANE_SOURCE_DIR");
    const fs::path world = env ? fs::path(env) : fs::path(src ? src : SKYVANE_SOURCE_DIR_DEFAULT) / "../shared/navdata";
    if (!fs::exists(world / "apt.dat.gz") || !fs::exists(world / "nav.dat.gz") || !fs::exists(world / "fix.dat.gz"))
        GTEST_SKIP() << "world navigation data not found at " << world;
    options_.apt_path = (world / "apt.dat.gz").string();
    options_.nav_path = (world / "nav.dat.gz").string();
    options_.fix_path = (world / "fix.dat.gz").string();
    const navconv::Result r = run();
    EXPECT_TRUE(r.outputs_ok);
    EXPECT_EQ(r.unreadable_lines, 0u) << log_.str();
    // The world set is over capacity for NDBs and runway ends, so both fill exactly to their
    // maximum.
    EXPECT_EQ(r.ndb, MAX_NDB);
    EXPECT_EQ(r.runways, MAX_RUNWAYS);
    EXPECT_GT(r.vor, 3000);
    EXPECT_GT(r.airports, 27000);
    EXPECT_GT(r.waypoints, 100000);
    const std::string log = log_.str();
    EXPECT_NE(log.find("left out 99 NDB stations"), std::string::npos) << log;
    EXPECT_NE(log.find("closed airports and their"), std::string::npos) << log;

    load();
    EXPECT_EQ(vorindexmax, r.vor);
    EXPECT_EQ(ndbindexmax, MAX_NDB);
    EXPECT_EQ(rwindexmax, MAX_RUNWAYS);
    EXPECT_EQ(airportindexmax, r.airports);
    EXPECT_EQ(waypointindexmax, r.waypoints);
    // rfind("[X]", 0) is 0 only when the name starts with "[X]", so no airport marked that way may
    // remain.
    for (int i = 0; i < airportindexmax; ++i) ASSERT_NE(std::string(icao[i].name).rfind("[X]", 0), 0u) << icao[i].ident;
    const NAVAID_INDEX* sfo = find_runway("KSFO 28L");
    ASSERT_TRUE(sfo);
    EXPECT_NEAR(sfo->freq, 109.55, 1e-4);
    EXPECT_NEAR(sfo->heading, 297.9, 0.5);
    EXPECT_NEAR(sfo->length, 3230, 30);
}

}  // namespace

namespace {

// Random rows in the layouts' own shapes, each field now and then replaced by anything: whatever
// the converter writes must load back record for record (no line over the length limit, none that
// reads as a comment, no identifier spilling into the next column).
TEST_F(Navconv, RandomRowsAlwaysGiveLoadableFiles)
{
    static const char* const apt_rows[] = {
        "1 I 0 0 D N",
        "100 W 1 0 0.25 0 0 0 R A O 0 0 1 0 0 0 R a o 0 0 1 0 0 0",  // a, o: near the first end
        "101 W 0 R A O R A O",
        "102 R A O 0 10 10 1 0 0 0.25 0",
        "16 I 0 0 D N",
        "17 I 0 0 D N",
    };
    // Q: a frequency, in tens of kHz of the VHF band or in kHz of an NDB's, so each kind is often right.
    static const char* const nav_rows[] = {"2 A O I Q I F D N", "3 A O I Q I F D N", "4 A O I Q I F D D R N",
                                           "5 A O I Q I F D D R N", "12 A O I Q I F D N"};
    // An intersection: position, then ident.
    static const char* const fix_rows[] = {"A O D"};
    // Six fixed seeds keep the random files the same on every run.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        // True with about the given percent chance.
        const auto chance = [&](int percent) { return static_cast<int>(rng() % 100) < percent; };
        const auto letters = [&](int n) {
            std::string s;
            for (int i = 0; i < n; ++i) s += static_cast<char>('A' + rng() % 26);
            return s;
        };
        // A field replaced by anything: a run of up to 300 X's, a word that reads as a comment,
        // "nan", or one to six bytes from 1 to 255, never a NUL.
        const auto anything = [&]() -> std::string {
            switch (rng() % 4) {
            case 0: return std::string(1 + rng() % 300, 'X');
            case 1: return ";" + letters(3);
            case 2: return "nan";
            default: {
                std::string b;
                for (int i = 1 + static_cast<int>(rng() % 6); i > 0; --i) b += static_cast<char>(1 + rng() % 255);
                return b;
            }
            }
        };
        // Last latitude and longitude drawn, for the a and o fields.
        double last_lat = 0, last_lon = 0;
        const auto field = [&](char kind) -> std::string {
            // About 8 percent of all fields are replaced by anything.
            if (chance(8)) return anything();
            const auto near = [&](double v, double limit) {
                return std::to_string(std::clamp(v + std::uniform_real_distribution<double>(-0.05, 0.05)(rng), -limit, limit));
            };
            switch (kind) {
            case 'A': return std::to_string(last_lat = std::uniform_real_distribution<double>(-90, 90)(rng));
            case 'O': return std::to_string(last_lon = std::uniform_real_distribution<double>(-180, 180)(rng));
            case 'a': return near(last_lat, 90);
            case 'o': return near(last_lon, 180);
            case 'I': return std::to_string(static_cast<int>(rng() % 20000));
            // Half the time 10800..11799, which is 108.00 to 117.99 MHz in tens of kHz; otherwise
            // 190..1789, in kHz.
            case 'Q': return std::to_string(chance(50) ? 10800 + static_cast<int>(rng() % 1000) : 190 + static_cast<int>(rng() % 1600));
            case 'W': case 'F': return std::to_string(std::uniform_real_distribution<double>(0, 400)(rng));
            // One ident in ten starts with ';'.
            case 'D': return chance(10) ? ";" + letters(3) : letters(1 + static_cast<int>(rng() % 7));
            // 1 to 36, sometimes followed by L and rarely by XYZ.
            case 'R': return std::to_string(1 + rng() % 36) + (chance(30) ? "L" : "") + (chance(5) ? "XYZ" : "");
            // One name in ten starts with "[X] ", then up to 60 letters and a four-letter word.
            case 'N': return (chance(10) ? "[X] " : "") + letters(1 + static_cast<int>(rng() % 60)) + " " + letters(4);
            default: return std::string(1, kind);
            }
        };
        // Builds a file of the header, 600 rows in random shapes, and the end row.
        const auto file = [&](const char* header, const char* const* rows, std::size_t n_rows) {
            std::string text = header;
            for (int i = 0; i < 600; ++i) {
                const std::string shape = rows[rng() % n_rows];
                std::string line;
                for (std::size_t k = 0; k < shape.size(); ++k) {
                    const std::size_t e = shape.find(' ', k);
                    const std::string part = shape.substr(k, e == std::string::npos ? std::string::npos : e - k);
                    // Tokens that are single letters become fields; digits and longer tokens are
                    // kept as written, and each is followed by a space.
                    line += (part.size() == 1 && std::isalpha(static_cast<unsigned char>(part[0])) ? field(part[0]) : part) + " ";
                    if (e == std::string::npos) break;
                    k = e;
                }
                if (chance(5)) line.resize(rng() % (line.size() + 1));  // a row cut short
                // One row in ten ends in CR LF.
                text += line + (chance(10) ? "\r\n" : "\n");
            }
            return text + "99\n";  // whole files: a file without its end row is taken as cut short
        };
        const std::string apt = file("I\n1000 Version\n", apt_rows, std::size(apt_rows));
        const std::string nav = file("I\n810 Version\n", nav_rows, std::size(nav_rows));
        const std::string fix = file("I\n600 Version\n", fix_rows, std::size(fix_rows));
        write_file(dir_ / "in/apt.dat", apt);
        write_file(dir_ / "in/nav.dat", nav);
        write_file(dir_ / "in/fix.dat", fix);
        fs::remove_all(options_.out_dir);
        const navconv::Result r = run();
        // However many lines were skipped, the outputs must be written.
        ASSERT_TRUE(r.outputs_ok) << log_.str();
        load();
        // Each count the converter reports must match what the reader loads.
        EXPECT_EQ(vorindexmax, r.vor);
        EXPECT_EQ(ndbindexmax, r.ndb);
        EXPECT_EQ(rwindexmax, r.runways);
        EXPECT_EQ(airportindexmax, r.airports);
        EXPECT_EQ(waypointindexmax, r.waypoints);
        // rwy.txt must hold one data line per runway end.
        EXPECT_EQ(static_cast<int>(out("rwy.txt").size()), r.runways);
        // The shapes are right often enough that every file gets records.
        EXPECT_GT(r.vor, 0);
        EXPECT_GT(r.ndb, 0);
        EXPECT_GT(r.runways, 0);
        EXPECT_GT(r.airports, 0);
        EXPECT_GT(r.waypoints, 0);
        for (const char* f : {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"})
            for (const std::string& l : out(f)) ASSERT_LT(l.size(), 255u) << f;
    }
}

}  // namespace

// Designators are 1 to 36, with at most two digits and an optional single L, R, C or T. The
// reciprocal adds or subtracts 18 and swaps L and R: 28L gives 28 - 18 = 10 and R, so 10R; 9 and
// 09 both give 27; 18 gives 36 rather than 0; C and T stay. Text that is not a designator has an
// empty reciprocal.
TEST(NavconvDesignators, RunwayEndsAndTheirReciprocals)
{
    const struct {
        const char* text;
        bool designator;
        const char* reciprocal;
    } cases[] = {
        {"31", true, "13"},  {"9", true, "27"},    {"09", true, "27"},  {"28L", true, "10R"},
        {"10R", true, "28L"}, {"36", true, "18"},  {"18", true, "36"},  {"01C", true, "19C"},
        {"13T", true, "31T"}, {"xxx", false, ""},  {"", false, ""},     {"0", false, ""},
        {"37", false, ""},    {"015", false, ""},  {"28LL", false, ""}, {"L", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(navconv::is_runway_designator(c.text), c.designator) << c.text;
        EXPECT_EQ(navconv::reciprocal_designator(c.text), c.reciprocal) << c.text;
    }
}

// Some airports' data name one end "xxx": that end takes the opposite end's reciprocal, and a
// runway neither of whose ends is named is left out, so no runway without a designator is written.
TEST_F(Navconv, UnnamedRunwayEndsAreNamedFromTheOppositeEndOrLeftOut)
{
    // 31/xxx: the unnamed end becomes 13. xxx/xxx has no named end to start from and is left out,
    // so two ends load.
    write_file(dir_ / "in/apt.dat",
               "I\n1000 Version - test data.\n\n"
               "1     13 1 0 KTST Test Intl\n"
               "100   45.00   1   0 0.00 1 2 1 31   10.00000000  020.00000000    0.00    0.00 3  0 0 1 xxx  10.01000000  019.99000000    0.00    0.00 3  0 0 1\n"
               "100   30.00   1   0 0.00 1 2 1 xxx  10.00500000  019.99900000    0.00    0.00 3  0 0 1 xxx  10.00500000  020.00100000    0.00    0.00 3  0 0 1\n"
               "99\n");
    run();
    load();
    ASSERT_EQ(rwindexmax, 2);
    EXPECT_NE(find_runway("KTST 31"), nullptr);
    EXPECT_NE(find_runway("KTST 13"), nullptr);
    // No output line may carry "xxx".
    for (const std::string& line : out("rwy.txt")) EXPECT_EQ(line.find("xxx"), std::string::npos) << line;
}
