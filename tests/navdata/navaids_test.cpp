#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <cstring>
#include <string>
#include <vector>

#include "navdata/nav_text.h"
#include "navdata_fixture.h"

namespace {

// Lines in the fixed-column layouts, numbers given as text so a test can put anything there.
std::string station_line(const char* ident, const char* lat, const char* lon, const char* freq, const char* name)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%-4s%11s%11s%8s  %s", ident, lat, lon, freq, name);
    return buf;
}
std::string runway_line(const char* code, const char* rwy, const char* lat, const char* lon,
                        const char* hdg, const char* len)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%-4s%-4s%11s%11s%5s%5s", code, rwy, lat, lon, hdg, len);
    return buf;
}
std::string airport_line(const char* ident, const char* lat, const char* lon, const char* elev, const char* name)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%-4s%11s%11s %6s;%s", ident, lat, lon, elev, name);
    return buf;
}
std::string waypoint_line(const char* ident, const char* lat, const char* lon)
{
    char buf[512];
    std::snprintf(buf, sizeof buf, "%-5s%10s%11s", ident, lat, lon);
    return buf;
}

// Every stored degree value carries single-precision rounding.
double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

using Navdata = NavdataHome;

TEST_F(Navdata, ReadsEachLayoutFromItsColumns)
{
    write_airac("vor.txt", "; VOR stations\n" + station_line("FFM", "50.0533", "8.6375", "114.20", "FRANKFURT VOR-DME") + "\n");
    write_airac("ndb.txt", station_line("GL", "57.08382", "-9.680093", "398", "AALBORG NDB") + "\n");
    write_airac("rwy.txt", runway_line("EDDF", "25L", "50.03948", "8.58694", "249.6", "4000") + " 110.30 249.6\n" +
                               runway_line("E46", "15", "29.880836", "-103.701081", "152.3", "1198") + "\n");
    write_airac("apt.txt", airport_line("KSFO", "37.618972", "-122.374889", "13", "San Francisco Intl") + "\n");
    // Latitude ends at offset 14 and the longitude's sign sits at offset 15, inside both windows.
    write_airac("wpt.txt", waypoint_line("ALCOA", "-37.123456", "-122.123456") + "\n" +
                               waypoint_line("ZZV65", "39.955873", "81.753") + "\n");
    load();

    ASSERT_EQ(vorindexmax, 1);
    EXPECT_STREQ(vor[0].ident, "FFM");
    EXPECT_STREQ(vor[0].name, "FRANKFURT VOR-DME");
    EXPECT_EQ(vor[0].lat, f32(50.0533));
    EXPECT_EQ(vor[0].lon, f32(8.6375));
    EXPECT_EQ(vor[0].freq, f32(114.20));
    EXPECT_EQ(vor[0].alt, 0.0);
    EXPECT_EQ(vor[0].length, 0.0);
    EXPECT_EQ(vor[0].heading, 0.0);

    ASSERT_EQ(ndbindexmax, 1);
    EXPECT_STREQ(ndb[0].ident, "GL");
    EXPECT_STREQ(ndb[0].name, "AALBORG NDB");
    EXPECT_EQ(ndb[0].lon, f32(-9.680093));
    EXPECT_EQ(ndb[0].freq, 398.0);

    ASSERT_EQ(rwindexmax, 2);
    EXPECT_STREQ(rw[0].ident, "EDDF 25L");
    EXPECT_STREQ(rw[0].name, "EDDF 25L");
    EXPECT_EQ(rw[0].lat, f32(50.03948));
    EXPECT_EQ(rw[0].lon, f32(8.58694));
    EXPECT_EQ(rw[0].heading, f32(249.6));
    EXPECT_EQ(rw[0].length, 4000.0);
    EXPECT_EQ(rw[0].freq, f32(110.30));
    EXPECT_STREQ(rw[1].ident, "E46 15");
    EXPECT_EQ(rw[1].lon, f32(-103.701081));
    EXPECT_EQ(rw[1].freq, 0.0);

    ASSERT_EQ(airportindexmax, 1);
    EXPECT_STREQ(icao[0].ident, "KSFO");
    EXPECT_STREQ(icao[0].name, "San Francisco Intl");
    EXPECT_EQ(icao[0].lat, f32(37.618972));
    EXPECT_EQ(icao[0].lon, f32(-122.374889));
    EXPECT_EQ(icao[0].elev, 13.0);

    ASSERT_EQ(waypointindexmax, 2);
    EXPECT_STREQ(wp[0].ident, "ALCOA");
    EXPECT_EQ(wp[0].lat, f32(-37.123456));
    EXPECT_EQ(wp[0].lon, f32(-122.123456));
    EXPECT_EQ(wp[1].lat, f32(39.955873));
    EXPECT_EQ(wp[1].lon, f32(81.753));
}

TEST_F(Navdata, RunwayIlsColumnOnlyOnLinesLongerThan42WithTheirLineEnd)
{
    const std::string base = runway_line("EDDF", "25L", "50.03948", "8.58694", "249.6", "4000");
    ASSERT_EQ(base.size(), 40u);
    struct Case {
        const char* what;
        std::string line;
        double freq;
    };
    const std::vector<Case> cases = {
        {"41 characters and LF", base + "9\n", 0.0},
        {"41 characters and CR LF (the CR does not count)", base + "9\r\n", 0.0},
        {"42 characters and LF", base + " 1\n", 1.0},
        {"42 characters, last line without LF", base + " 1", 0.0},
        {"ILS at 41..46", base + " 110.30\n", f32(110.3)},
        {"ILS and the unread heading column", base + " 110.30 249.6\n", f32(110.3)},
        {"ILS, last line without LF", base + " 109.50", f32(109.5)},
        {"ILS column holds text", base + " ILS   \n", 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_airac("rwy.txt", c.line);
        load();
        ASSERT_EQ(rwindexmax, 1);
        EXPECT_EQ(rw[0].freq, c.freq);
        EXPECT_EQ(rw[0].length, 4000.0);
    }
}

TEST_F(Navdata, LineEndsCommentsAndBlankLines)
{
    const std::string a = waypoint_line("AAAAA", "1.5", "2.5");
    const std::string b = waypoint_line("BBBBB", "3.5", "4.5");
    struct Case {
        const char* what;
        std::string bytes;
        std::vector<std::string> idents;  // one per record, in order
    };
    const std::vector<Case> cases = {
        {"last line with LF: no record repeated", a + "\n" + b + "\n", {"AAAAA", "BBBBB"}},
        {"last line without LF is still a record", a + "\n" + b, {"AAAAA", "BBBBB"}},
        {"CR LF line ends", a + "\r\n" + b + "\r\n", {"AAAAA", "BBBBB"}},
        {"comment lines are skipped", ";header\n" + a + "\n;" + b + "\n", {"AAAAA"}},
        {"a comment needs ';' in the first column", " ;x\n" + a + "\n", {";x", "AAAAA"}},
        {"a blank line is a record", a + "\n\n" + b + "\n", {"AAAAA", "", "BBBBB"}},
        {"empty file", "", {}},
        {"only a line end", "\n", {""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_airac("wpt.txt", c.bytes);
        load();
        ASSERT_EQ(waypointindexmax, static_cast<int>(c.idents.size()));
        for (std::size_t i = 0; i < c.idents.size(); ++i) EXPECT_EQ(std::string(wp[i].ident), c.idents[i]);
    }
    write_airac("wpt.txt", a + "\r\n");
    load();
    EXPECT_EQ(wp[0].lon, f32(2.5));
}

TEST_F(Navdata, OverlongLinesAreReadAsPiecesOf255)
{
    // A 600-character line: pieces of 255, 255 and 90 characters plus the LF, three records.
    std::string line = station_line("ABC", "10.0", "20.0", "112.00", "");
    line += std::string(600 - line.size(), 'N');
    write_airac("vor.txt", line + "\n" + station_line("XYZ", "1.0", "2.0", "113.00", "NEXT") + "\n");
    // 254 characters and CR LF still make one piece: the CR does not count.
    std::string exact = station_line("EXA", "3.0", "4.0", "115.00", "");
    exact += std::string(254 - exact.size(), 'E');
    write_airac("ndb.txt", exact + "\r\n" + exact + "X\n");
    load();
    ASSERT_EQ(vorindexmax, 4);
    EXPECT_STREQ(vor[0].ident, "ABC");
    EXPECT_EQ(vor[0].lon, 20.0);
    EXPECT_EQ(std::string(vor[0].name), std::string(45, 'N'));  // cut to the record's 45 characters
    EXPECT_STREQ(vor[1].ident, "NNNN");
    EXPECT_STREQ(vor[2].ident, "NNNN");
    EXPECT_STREQ(vor[3].ident, "XYZ");
    // 255 characters and a LF: the LF is a piece (a blank record) of its own.
    ASSERT_EQ(ndbindexmax, 3);
    EXPECT_STREQ(ndb[0].ident, "EXA");
    EXPECT_STREQ(ndb[1].ident, "EXA");
    EXPECT_STREQ(ndb[2].ident, "");
}

TEST_F(Navdata, NumbersAreReadFromTheLeadingCharactersInSinglePrecision)
{
    struct Case {
        const char* text;
        double value;
    };
    const Case cases[] = {
        {"50.0333", f32(50.0333)},
        {"50.0333N", f32(50.0333)},
        {"-122.374889", f32(-122.374889)},
        {"+8.5", 8.5},
        {"  \t7", 7.0},
        {".25", 0.25},
        {"1.5e", 1.5},
        {"2e2x", 200.0},
        {"", 0.0},
        {"N50", 0.0},
        {"-", 0.0},
        {"+-3", 0.0},
        {"nan", 0.0},
        {"inf", 0.0},
        {"1e39", 0.0},  // beyond single precision
        {"0x1A", 0.0},
        {"123456789", 123456792.0},  // nearest float
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(navtext::number(navtext::Field{c.text, std::strlen(c.text)}), c.value);
    }
}

TEST_F(Navdata, ShortAndNonNumericLinesLoadWhatTheyHold)
{
    write_airac("apt.txt", std::string("EDDF  50.0333\n") +          // ends inside the longitude
                               "EDDM\n" +                              // ident only
                               airport_line("EDDK", "abc", "def", "ghi", "Koeln") + "\n" +  // text in the numbers
                               airport_line("EDDH", "53.63", "9.99", "53", "") + "\n");
    load();
    ASSERT_EQ(airportindexmax, 4);
    EXPECT_STREQ(icao[0].ident, "EDDF");
    EXPECT_EQ(icao[0].lat, f32(50.0333));
    EXPECT_EQ(icao[0].lon, 0.0);
    EXPECT_STREQ(icao[0].name, "");
    EXPECT_STREQ(icao[1].ident, "EDDM");
    EXPECT_EQ(icao[1].lat, 0.0);
    EXPECT_STREQ(icao[2].name, "Koeln");
    EXPECT_EQ(icao[2].lat, 0.0);
    EXPECT_EQ(icao[2].elev, 0.0);
    EXPECT_STREQ(icao[3].name, "");
    EXPECT_EQ(icao[3].elev, 53.0);
}

TEST_F(Navdata, BinaryBytesNeverReachBeyondARecord)
{
    // A NUL ends a line's text; other bytes are carried through as they are.
    std::string bytes = station_line("B\xE9", "1.0", "2.0", "300", "CAF\xC9 NDB") + "\n";
    bytes += std::string("NUL") + '\0' + "       45.0       46.0\n";
    bytes += "\x01\x02\xff\xfe\r\r\x7f\n";
    write_airac("ndb.txt", bytes);
    load();
    ASSERT_EQ(ndbindexmax, 3);
    EXPECT_STREQ(ndb[0].ident, "B\xE9");
    EXPECT_STREQ(ndb[0].name, "CAF\xC9 NDB");
    EXPECT_STREQ(ndb[1].ident, "NUL");
    EXPECT_EQ(ndb[1].lat, 0.0);
    EXPECT_STREQ(ndb[2].ident, "\x01\x02\xff\xfe");
}

TEST_F(Navdata, EachArrayStopsAtItsCapacity)
{
    struct Case {
        const char* file;
        int capacity;
        std::string line;
        const std::int32_t* count;
        const char* log_format;
    };
    const Case cases[] = {
        {"vor.txt", MAX_VOR, station_line("V", "1", "2", "110.00", "V"), &vorindexmax, "%i VOR targets read\n"},
        {"ndb.txt", MAX_NDB, station_line("N", "1", "2", "300", "N"), &ndbindexmax, "%i NDB targets read\n"},
        {"rwy.txt", MAX_RUNWAYS, runway_line("R", "09", "1", "2", "90.0", "1000"), &rwindexmax, "%i runways read\n"},
        {"apt.txt", MAX_AIRPORTS, airport_line("A", "1", "2", "10", "A"), &airportindexmax, "%i airports read\n"},
        {"wpt.txt", MAX_WAYPOINTS, waypoint_line("W", "1", "2"), &waypointindexmax, "%i FIXes read\n"},
    };
    EXPECT_EQ(MAX_VOR, 4300);
    for (const Case& c : cases) {
        // capacity + 1 records with the last one told apart, comments in between not counted.
        std::string bytes = ";first\n";
        bytes.reserve(static_cast<std::size_t>(c.capacity + 2) * (c.line.size() + 1));
        for (int i = 0; i < c.capacity; ++i) bytes += c.line + "\n";
        bytes += ";comment\n" + waypoint_line("LAST", "9", "9") + "\n";
        write_airac(c.file, bytes);
    }
    load();
    const std::string log = log_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        EXPECT_EQ(*c.count, c.capacity);
        char expected[64];
        std::snprintf(expected, sizeof expected, c.log_format, c.capacity);
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
    EXPECT_STREQ(vor[MAX_VOR - 1].ident, "V");
    EXPECT_STREQ(wp[MAX_WAYPOINTS - 1].ident, "W");
}

TEST_F(Navdata, MissingAiracDirectoryLogsFiveOpenFailures)
{
    std::filesystem::remove_all(home_ / "AIRAC");
    load();
    EXPECT_EQ(vorindexmax + ndbindexmax + rwindexmax + airportindexmax + waypointindexmax + fixindexmax, 0);
    const std::string h = home_.string();
    EXPECT_EQ(log_text(), "Skyvane: Unable to open " + h + "/AIRAC/vor.txt\n \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/ndb.txt \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/rwy.txt \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/apt.txt\n \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/wpt.txt\n"
                          "Unable to read file " + h + "/gpsdef_earth.cfg\n");
}

TEST_F(Navdata, CountLinesInFileOrder)
{
    write_airac("vor.txt", station_line("A", "1", "2", "110.00", "A") + "\n" + station_line("B", "1", "2", "110.00", "B") + "\n");
    write_airac("ndb.txt", "");
    write_airac("rwy.txt", runway_line("R", "09", "1", "2", "90.0", "1000") + "\n");
    write_airac("wpt.txt", ";only a comment\n");
    write_home("gpsdef_earth.cfg", "BEGIN_GPSFIX\nA 1 2 3 ;\nEND_GPSFIX\n");
    load();
    const std::string h = home_.string();
    EXPECT_EQ(log_text(), "2 VOR targets read\n"
                          "0 NDB targets read\n"
                          "1 runways read\n"
                          "Skyvane: Unable to open " + h + "/AIRAC/apt.txt\n \n"
                          "0 FIXes read\n"
                          "1 user GPS targets read\n");
}

TEST_F(Navdata, AReloadStartsEachArrayAfresh)
{
    write_airac("vor.txt", station_line("A", "1", "2", "110.00", "A") + "\n" + station_line("B", "1", "2", "110.00", "B") + "\n");
    load();
    ASSERT_EQ(vorindexmax, 2);
    write_airac("vor.txt", station_line("C", "1", "2", "110.00", "C") + "\n");
    load();
    ASSERT_EQ(vorindexmax, 1);
    EXPECT_STREQ(vor[0].ident, "C");
}

TEST_F(Navdata, LoadingAllocatesTheArraysWhenStartUpDidNot)
{
    free_navdata();
    write_airac("wpt.txt", waypoint_line("ALPHA", "1", "2") + "\n");
    load();
    ASSERT_NE(wp, nullptr);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(waypointindexmax, 1);
}

}  // namespace

namespace {

// The demo region shipped in data/AIRAC loads whole, with its ILS runways.
TEST_F(Navdata, ShippedDemoRegionLoads)
{
    const char* env = std::getenv("SKYVANE_SOURCE_DIR");
    const char* src = env ? env : SKYVANE_SOURCE_DIR_DEFAULT;
    const std::filesystem::path data = std::filesystem::path(src) / "data";
    ASSERT_TRUE(readAIRACTXTNavaids(data.string()));
    const auto data_lines = [&](const char* file) {
        std::ifstream in(data / "AIRAC" / file);
        int n = 0;
        for (std::string line; std::getline(in, line);) n += line.empty() || line[0] != ';';
        return n;
    };
    EXPECT_EQ(vorindexmax, data_lines("vor.txt"));
    EXPECT_EQ(ndbindexmax, data_lines("ndb.txt"));
    EXPECT_EQ(rwindexmax, data_lines("rwy.txt"));
    EXPECT_EQ(airportindexmax, data_lines("apt.txt"));
    EXPECT_EQ(waypointindexmax, data_lines("wpt.txt"));
    int ils = 0;
    for (int i = 0; i < rwindexmax; ++i) ils += rw[i].freq > 0;
    EXPECT_GE(ils, 3);
    bool sfo = false;
    for (int i = 0; i < airportindexmax; ++i)
        if (std::string(icao[i].ident) == "KSFO") {
            sfo = true;
            EXPECT_NEAR(icao[i].lat, 37.62, 0.01);
            EXPECT_NEAR(icao[i].lon, -122.37, 0.01);
            EXPECT_EQ(icao[i].elev, 13.0);
        }
    EXPECT_TRUE(sfo);
}

}  // namespace
