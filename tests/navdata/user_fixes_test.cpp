/*
 * Tests the reading and writing of the user fix file gpsdef_earth.cfg in the fixture's home
 * directory. Reader tests write the file with write_home, call load(), and check the global fix
 * array and its count fixindexmax. Writer tests fill fix entries directly, call write_user_fixes,
 * compare the file text, and then read the file back through load(). The fixture NavdataHome
 * supplies the home directory helpers and the load log that the tests inspect.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "navdata_fixture.h"

namespace {

using UserFixes = NavdataHome;

// Rounds through float and back, so expected coordinates match values the reader keeps at float
// precision; 8.57 is not exact in float, so f32(8.57) differs from 8.57 in its low bits, while
// 37.25 or -122.5 come back unchanged.
double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

// One fix the reader must produce, with its coordinates in file order: longitude before latitude.
struct Expected {
    std::string name;
    double lon, lat, alt;
};

TEST_F(UserFixes, BlocksAndFixLines)
{
    // A description used as the failure trace, the whole file text, and the fixes expected in
    // order.
    struct Case {
        const char* what;
        std::string file;
        std::vector<Expected> fixes;
    };
    // In the block-order case, "MYFIX" before any BEGIN line is dropped, "End_GpsFix trailing"
    // closes the block (the marker matches in any case, with trailing words), "B" falls outside,
    // and "BEGIN_GPSFIX here" opens the next. In the off-globe case, the bounds are inclusive: L
    // at -180/-90 stays, while J (latitude -122.5), K (longitude 180.5) and M (latitude 90.01) go.
    const std::vector<Case> cases = {
        {"lower-case marker opens a block; longitude comes first",
         "begin_gpsfix\nMYFIX 8.57 50.03 1200.0 ;\nEND_GPSFIX\n",
         {{"MYFIX", f32(8.57), f32(50.03), 1200.0}}},
        {"lines outside blocks are ignored, several blocks follow one another",
         "MYFIX 1 2 3\nBEGIN_GPSFIX\nA 1 2 3\nEnd_GpsFix trailing\nB 4 5 6\nBEGIN_GPSFIX here\nC 7 8 9\n",
         {{"A", 1, 2, 3}, {"C", 7, 8, 9}}},
        {"runs of blanks and tabs separate; fields after the fourth ignored",
         "BEGIN_GPSFIX\n   D  \t -122.5   37.25  \t 500.5 ; comment words\r\n",
         {{"D", f32(-122.5), 37.25, 500.5}}},
        {"fewer than four fields: skipped",
         "BEGIN_GPSFIX\nE 1 2\n\nF\nG 1 2 3\n",
         {{"G", 1, 2, 3}}},
        {"a comment line inside a block is a fix line",
         "BEGIN_GPSFIX\n// a comment\n// [Name] [LON] [LAT] ;\n",
         {{"//", 0, 0, 0}}},
        {"non-numeric fields read 0, numbers from their leading characters",
         "BEGIN_GPSFIX\nH east 12.5N 100ft\n",
         {{"H", 0, 12.5, 100}}},
        {"a fix off the globe is left out (latitude beyond 90 deg: longitude and latitude swapped)",
         "BEGIN_GPSFIX\nJ 37.25 -122.5 10\nK 180.5 10 0\nL -180 -90 5\nM 1 90.01 0\n",
         {{"L", -180, -90, 5}}},
        {"markers must start the line",
         "BEGIN_GPSFIX\n END_GPSFIX 1 2 3\nI 1 2 3\n",
         {{"END_GPSFIX", 1, 2, 3}, {"I", 1, 2, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_home("gpsdef_earth.cfg", c.file);
        load();
        // ASSERT ends the case before fix is indexed past what was read.
        ASSERT_EQ(fixindexmax, static_cast<int>(c.fixes.size()));
        for (std::size_t i = 0; i < c.fixes.size(); ++i) {
            EXPECT_EQ(std::string(fix[i].ident), c.fixes[i].name);
            EXPECT_EQ(fix[i].lon, c.fixes[i].lon);
            EXPECT_EQ(fix[i].lat, c.fixes[i].lat);
            EXPECT_EQ(fix[i].alt, c.fixes[i].alt);
            // A fix line gives no frequency and never marks a fix temporary.
            EXPECT_EQ(fix[i].freq, 0.0);
            EXPECT_FALSE(fix[i].temporary);
        }
    }
}

TEST_F(UserFixes, LongNamesAndLinesAndCapacity)
{
    std::string file = "BEGIN_GPSFIX\n";
    file += std::string(60, 'L') + " 1 2 3\n";          // name cut to 56 characters
    file += "M 1 2 3" + std::string(250, ' ') + "X\n";  // 254-character piece, then "X" a line of its own
    // Two fixes come before these, so only MAX_FIXES - 2 of them fit, F0 through F(MAX_FIXES - 3);
    // the rest are dropped.
    for (int i = 0; i < MAX_FIXES + 5; ++i) file += "F" + std::to_string(i) + " 1 2 3\n";
    write_home("gpsdef_earth.cfg", file);
    load();
    ASSERT_EQ(fixindexmax, MAX_FIXES);
    EXPECT_EQ(std::string(fix[0].ident), std::string(56, 'L'));
    EXPECT_STREQ(fix[1].ident, "M");
    EXPECT_STREQ(fix[2].ident, "F0");
    EXPECT_EQ(std::string(fix[MAX_FIXES - 1].ident), "F" + std::to_string(MAX_FIXES - 3));
    EXPECT_NE(log_text().find("2048 user GPS targets read\n"), std::string::npos);
}

TEST_F(UserFixes, WriterProducesTheDocumentedFileAndReadsBack)
{
    // Value-initialising the entry first leaves every field not set here, such as freq, at zero.
    const auto set_fix = [](int i, const char* name, double lon, double lat, double alt, bool temporary) {
        fix[i] = NAVAID_INDEX{};
        std::strcpy(fix[i].ident, name);
        fix[i].lon = lon;
        fix[i].lat = lat;
        fix[i].alt = alt;
        fix[i].temporary = temporary;
    };
    set_fix(0, "HOME", 8.57, 50.03, 1200.0, false);
    // A temporary fix is left out of the written file, as the expected text shows.
    set_fix(1, "TEMP", 1.0, 2.0, 3.0, true);
    // Shows the writer's rounding: the longitude is printed to 8 decimals (-122.12345679) and the
    // altitude to one (12345.7).
    set_fix(2, "SOUTHWEST", -122.123456789, -37.5, 12345.67, false);
    fixindexmax = 3;
    const std::string path = path_of("gpsdef_earth.cfg");
    ASSERT_TRUE(write_user_fixes(path));
    EXPECT_EQ(read_file(path),
              "// GPS defines for Skyvane\n"
              "//\n"
              "// LON decr -> west incr -> east\n"
              "// LAT decr -> south incr -> north\n"
              "//\n"
              "// \n"
              "// will be loaded by Skyvane on each start from this file and are available in all flightplans\n"
              "// detect range: 50 km from current vessel location. Format (1-4 required): \n"
              "// [Name] [LON] [LAT] [Altitude ft] ; \n"
              "// Need more fixes ? Define max. 2048 here ... LON, LAT readings are available if selected in the menu\n"
              "\n"
              "BEGIN_GPSFIX\n"
              "HOME 8.57000000 50.03000000 1200.0 ;\n"
              "SOUTHWEST -122.12345679 -37.50000000 12345.7 ;\n"
              "END_GPSFIX\n");
    // The writer goes through a ".tmp" file beside the target and leaves none behind on success.
    EXPECT_FALSE(std::filesystem::exists(path + ".tmp"));

    load();
    ASSERT_EQ(fixindexmax, 2);
    EXPECT_STREQ(fix[0].ident, "HOME");
    EXPECT_EQ(fix[0].lon, f32(8.57));
    EXPECT_EQ(fix[0].lat, f32(50.03));
    EXPECT_STREQ(fix[1].ident, "SOUTHWEST");
    // The written 12345.7 comes back float-rounded, as the coordinates do.
    EXPECT_EQ(fix[1].alt, f32(12345.7));
}

TEST_F(UserFixes, WriterFailureKeepsTheOldFile)
{
    write_home("gpsdef_earth.cfg", "BEGIN_GPSFIX\nKEEP 1 2 3 ;\nEND_GPSFIX\n");
    // With nothing to write, a write that went through would leave a file that loads no fixes.
    fixindexmax = 0;
    // A directory in the temporary file's place makes the write fail.
    std::filesystem::create_directory(home_ / "gpsdef_earth.cfg.tmp");
    // The failed write reports false, and the reload still finds the one KEEP fix.
    EXPECT_FALSE(write_user_fixes(path_of("gpsdef_earth.cfg")));
    load();
    ASSERT_EQ(fixindexmax, 1);
    EXPECT_STREQ(fix[0].ident, "KEEP");
}

}  // namespace
