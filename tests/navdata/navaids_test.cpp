/*
 * Tests of the navigation-data loader, run through the NavdataHome fixture: each test writes text
 * into the AIRAC files (and the user fix file) with write_airac or write_home, calls load(), then
 * checks the global arrays vor, ndb, rw, icao, wp, fix with their index counts, and the log
 * returned by log_text(). The line builders below produce the fixed-column layouts, so every field
 * can hold any text the test needs. A reload replaces each array's contents, which lets one test
 * rewrite a file and load it again case by case. The log is read from an offset taken before
 * load() when only that load's messages matter.
 */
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
    // Widths are minimums: ident in columns 0..3, latitude right-aligned in 4..14, longitude in
    // 15..25, frequency in 26..33, two spaces, then the name from 36; a longer argument shifts
    // every later column right.
    char buf[512];
    std::snprintf(buf, sizeof buf, "%-4s%11s%11s%8s  %s", ident, lat, lon, freq, name);
    return buf;
}
std::string runway_line(const char* code, const char* rwy, const char* lat, const char* lon,
                        const char* hdg, const char* len)
{
    char buf[512];
    // Code 0..3, runway 4..7, latitude 8..18, longitude 19..29, heading 30..34, length 35..39:
    // exactly 40 characters when no field overflows, which the ILS test asserts.
    std::snprintf(buf, sizeof buf, "%-4s%-4s%11s%11s%5s%5s", code, rwy, lat, lon, hdg, len);
    return buf;
}
std::string airport_line(const char* ident, const char* lat, const char* lon, const char* elev, const char* name)
{
    char buf[512];
    // The name follows a ';' after the elevation, so an empty name gives a line ending in ';'.
    std::snprintf(buf, sizeof buf, "%-4s%11s%11s %6s;%s", ident, lat, lon, elev, name);
    return buf;
}
std::string waypoint_line(const char* ident, const char* lat, const char* lon)
{
    char buf[512];
    // Ident 0..4, latitude 5..14, longitude 15..25; "-37.123456" and "-122.123456" fill their
    // windows exactly.
    std::snprintf(buf, sizeof buf, "%-5s%10s%11s", ident, lat, lon);
    return buf;
}

// Every stored degree value carries single-precision rounding.
double f32(double v) { return static_cast<double>(static_cast<float>(v)); }

using Navdata = NavdataHome;

TEST_F(Navdata, ReadsEachLayoutFromItsColumns)
{
    // The leading "; VOR stations" line is a comment, so exactly one VOR record is expected.
    write_airac("vor.txt", "; VOR stations\n" + station_line("FFM", "50.0533", "8.6375", "114.20", "FRANKFURT VOR-DME") + "\n");
    write_airac("ndb.txt", station_line("GL", "57.08382", "-9.680093", "398", "AALBORG NDB") + "\n");
    // The runway ident is code and runway joined by one space ("EDDF 25L"); the first line's extra
    // " 110.30 249.6" makes it long enough for the ILS column to be read, while the bare
    // 40-character second line keeps freq at 0.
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
    // A VOR line has no altitude, length or heading columns, so these stay zero.
    EXPECT_EQ(vor[0].alt, 0.0);
    EXPECT_EQ(vor[0].length, 0.0);
    EXPECT_EQ(vor[0].heading, 0.0);

    ASSERT_EQ(ndbindexmax, 1);
    EXPECT_STREQ(ndb[0].ident, "GL");
    EXPECT_STREQ(ndb[0].name, "AALBORG NDB");
    EXPECT_EQ(ndb[0].lon, f32(-9.680093));
    // 398 is exact in single precision, so no f32 rounding is needed here.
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
    // Built with no field overflowing, so the tail appended in each case starts at offset 40.
    const std::string base = runway_line("EDDF", "25L", "50.03948", "8.58694", "249.6", "4000");
    ASSERT_EQ(base.size(), 40u);
    // A column that is read must hold a frequency of the band (or 0 for none), else the record is
    // left out: whether the record loads tells whether the column was read.
    struct Case {
        const char* what;
        std::string line;
        int records;
        double freq;
    };
    // Worked from the cases: " 1\n" is 43 bytes with its LF, so the column is read and 1 MHz
    // refused; the same " 1" as a last line without LF is 42 bytes and is not read; "9\r\n" counts
    // as 41 plus LF because the CR is dropped.
    const std::vector<Case> cases = {
        {"41 characters and LF", base + "9\n", 1, 0.0},
        {"41 characters and CR LF (the CR does not count)", base + "9\r\n", 1, 0.0},
        {"42 characters and LF: 1 MHz is read and refused", base + " 1\n", 0, 0.0},
        {"42 characters and LF: 0 is no ILS", base + " 0\n", 1, 0.0},
        {"42 characters, last line without LF", base + " 1", 1, 0.0},
        {"ILS at 41..46", base + " 110.30\n", 1, f32(110.3)},
        {"ILS and the unread heading column", base + " 110.30 249.6\n", 1, f32(110.3)},
        {"ILS, last line without LF", base + " 109.50", 1, f32(109.5)},
        {"ILS column blank", base + "       249.6\n", 1, 0.0},
        {"ILS column holds text", base + " ILS   \n", 0, 0.0},
        {"ILS beyond the band", base + " 130.00\n", 0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case overwrites rwy.txt, and the next load starts the runway array afresh, so cases
        // do not add up.
        write_airac("rwy.txt", c.line);
        load();
        ASSERT_EQ(rwindexmax, c.records);
        // A refused record leaves nothing to inspect; only loaded ones are checked for frequency
        // and length.
        if (c.records == 0) continue;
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
        {"a comment needs ';' in the first column (else: no position, left out)", " ;x\n" + a + "\n", {"AAAAA"}},
        {"blank lines are no records", a + "\n\n \t\n" + b + "\n", {"AAAAA", "BBBBB"}},
        {"empty file", "", {}},
        {"only a line end", "\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_airac("wpt.txt", c.bytes);
        load();
        ASSERT_EQ(waypointindexmax, static_cast<int>(c.idents.size()));
        for (std::size_t i = 0; i < c.idents.size(); ++i) EXPECT_EQ(std::string(wp[i].ident), c.idents[i]);
    }
    // With CR LF the CR must not join the last field: the longitude loads as 2.5, where a field
    // with trailing text such as "50.0N" is refused by the loader.
    write_airac("wpt.txt", a + "\r\n");
    load();
    EXPECT_EQ(wp[0].lon, f32(2.5));
}

TEST_F(Navdata, OverlongLinesAreReadAsPiecesOf255)
{
    // A 600-character line: pieces of 255, 255 and 90 characters plus the LF, three records.
    std::string line = station_line("ABC", "10.0", "20.0", "112.00", "");
    // Padding to exactly 600: the station part is 36 characters with an empty name, so 564 N's
    // follow.
    line += std::string(600 - line.size(), 'N');
    write_airac("vor.txt", line + "\n" + station_line("XYZ", "1.0", "2.0", "113.00", "NEXT") + "\n");
    // 254 characters and CR LF still make one piece: the CR does not count.
    std::string exact = station_line("EXA", "3.0", "4.0", "115.00", "");
    // 254 characters plus CR LF is one piece, since the CR is dropped and 254 plus LF fits 255.
    exact += std::string(254 - exact.size(), 'E');
    write_airac("ndb.txt", exact + "\r\n" + exact + "X\n");
    load();
    // The continuation pieces hold no position: left out, and named by the line they belong to.
    ASSERT_EQ(vorindexmax, 2);
    EXPECT_STREQ(vor[0].ident, "ABC");
    EXPECT_EQ(vor[0].lon, 20.0);
    // The first 255-character piece holds the name from offset 36 to 254, 219 N's, which the
    // record cuts to 45.
    EXPECT_EQ(std::string(vor[0].name), std::string(45, 'N'));  // cut to the record's 45 characters
    EXPECT_STREQ(vor[1].ident, "XYZ");
    EXPECT_NE(log_text().find("vor.txt: 2 records left out (line 1: latitude 'NNNNNNNNNNN'; line 1: latitude"),
              std::string::npos)
        << log_text();
    // 255 characters and a LF: the LF is a piece of its own, blank, so no record.
    ASSERT_EQ(ndbindexmax, 2);
    EXPECT_STREQ(ndb[0].ident, "EXA");
    EXPECT_STREQ(ndb[1].ident, "EXA");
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
        // navtext::number is called directly on a Field of pointer and length, without the
        // loader's per-field checks; it reads a leading number and gives 0 for nan, inf, overflow
        // of float and the other unreadable cases listed.
        EXPECT_EQ(navtext::number(navtext::Field{c.text, std::strlen(c.text)}), c.value);
    }
}

TEST_F(Navdata, ShortAndNonNumericLinesAreLeftOutAndCounted)
{
    // The latitude window 4..14 holds "  50.0333", and the longitude window starting at offset 15
    // is past the line's end, so the log names an empty longitude.
    write_airac("apt.txt", std::string("EDDF  50.0333\n") +          // ends inside the longitude
                               "EDDM\n" +                              // ident only
                               airport_line("EDDK", "abc", "def", "ghi", "Koeln") + "\n" +  // text in the numbers
                               airport_line("EDDH", "53.63", "9.99", "53", "") + "\n");
    load();
    ASSERT_EQ(airportindexmax, 1);
    EXPECT_STREQ(icao[0].ident, "EDDH");
    EXPECT_STREQ(icao[0].name, "");
    EXPECT_EQ(icao[0].elev, 53.0);
    EXPECT_NE(log_text().find("1 airports read\n"
                              "apt.txt: 3 records left out (line 1: longitude ''; line 2: latitude ''; "
                              "line 3: latitude 'abc')\n"),
              std::string::npos)
        << log_text();
}

// A runway whose position is not a number, or out of range, would put the aircraft at 0 N 0 E "on
// the runway": every such record is left out, the good ones load as they are, and the log says
// how many once, with the first lines and what was wrong.
TEST_F(Navdata, RunwaysWithFieldsOutOfRangeAreLeftOut)
{
    const std::string good1 = runway_line("EDDF", "25L", "50.03948", "8.58694", "249.6", "4000") + " 110.30 249.6";
    const std::string good2 = runway_line("E46", "15", "-29.880836", "-103.701081", "360.0", "1198");
    std::string random_bytes;
    // A fixed-seed linear congruential sequence; 1 + x % 255 keeps every byte non-zero, so no NUL
    // cuts the line short.
    for (unsigned seed = 11, i = 0; i < 60; ++i) random_bytes += static_cast<char>(1 + (seed = seed * 1103515245u + 12345u) % 255);
    // Removing line breaks and ';' keeps the random bytes a single line that is no comment, so it
    // counts as exactly one record left out.
    for (char& c : random_bytes)
        if (c == '\n' || c == '\r' || c == ';') c = 'x';
    struct Bad {
        std::string line;
        const char* said;  // as named in the log
    };
    const Bad bad[] = {
        {runway_line("INFL", "09", "inf", "8.5", "90.0", "3000"), "latitude 'inf'"},
        {runway_line("NANL", "09", "50.0", "nan", "90.0", "3000"), "longitude 'nan'"},
        {runway_line("HUGE", "09", "1e999", "8.5", "90.0", "3000"), "latitude '1e999'"},
        {runway_line("NORT", "09", "90.5", "8.5", "90.0", "3000"), "latitude '90.5' out of range"},
        {runway_line("EAST", "09", "50.0", "-180.01", "90.0", "3000"), "longitude '-180.01' out of range"},
        {runway_line("HDG", "09", "50.0", "8.5", "361.0", "3000"), "heading '361.0' out of range"},
        {runway_line("HDGN", "09", "50.0", "8.5", "-1.0", "3000"), "heading '-1.0' out of range"},
        {runway_line("LEN0", "09", "50.0", "8.5", "90.0", "0"), "length '0' out of range"},
        {runway_line("LENN", "09", "50.0", "8.5", "90.0", "-300"), "length '-300' out of range"},
        {runway_line("LENX", "09", "50.0", "8.5", "90.0", "99999"), "length '99999' out of range"},
        {runway_line("HEX", "09", "0x1A", "8.5", "90.0", "3000"), "latitude '0x1A'"},
        {runway_line("SUFX", "09", "50.0N", "8.5", "90.0", "3000"), "latitude '50.0N'"},
        {runway_line("ILS", "09", "50.0", "8.5", "90.0", "3000") + " 1e40  ", "ILS frequency '1e40'"},
        {random_bytes, nullptr},
    };
    std::string bytes = "; runway ends\n" + good1 + "\n";
    for (const Bad& b : bad) bytes += b.line + "\n";
    bytes += good2 + "\n";
    write_airac("rwy.txt", bytes);
    load();
    ASSERT_EQ(rwindexmax, 2);
    EXPECT_STREQ(rw[0].ident, "EDDF 25L");
    EXPECT_EQ(rw[0].lat, f32(50.03948));
    EXPECT_EQ(rw[0].freq, f32(110.30));
    EXPECT_STREQ(rw[1].ident, "E46 15");
    EXPECT_EQ(rw[1].lat, f32(-29.880836));
    // Heading 360.0 loads while 361.0 and -1.0 are refused, so the heading range includes both 0
    // and 360.
    EXPECT_EQ(rw[1].heading, 360.0);
    const std::string log = log_text();
    // With many refusals the log names only the first three lines and ends with "...".
    EXPECT_NE(log.find("2 runways read\nrwy.txt: 14 records left out (line 3: latitude 'inf'; line 4: longitude "
                       "'nan'; line 5: latitude '1e999'; ...)\n"),
              std::string::npos)
        << log;

    // Each alone, so that each is named.
    for (const Bad& b : bad) {
        // The random line has no fixed wording in the log, so it is checked only in the combined
        // run.
        if (!b.said) continue;
        SCOPED_TRACE(b.line);
        write_airac("rwy.txt", good1 + "\n" + b.line + "\n");
        const std::size_t from = log_text().size();
        load();
        EXPECT_EQ(rwindexmax, 1);
        EXPECT_NE(log_text().find("rwy.txt: 1 records left out (line 2: " + std::string(b.said) + ")", from),
                  std::string::npos)
            << log_text().substr(from);
    }
}

// Every field of every layout is checked, with the range of its own kind.
TEST_F(Navdata, EachFileChecksItsFields)
{
    struct Case {
        const char* file;
        std::string line;
        bool loads;
    };
    const std::vector<Case> cases = {
        {"vor.txt", station_line("V", "1", "2", "117.95", "V"), true},
        {"vor.txt", station_line("V", "1", "2", "398", "V"), false},   // an NDB's frequency
        {"vor.txt", station_line("V", "1", "2", "inf", "V"), false},
        {"ndb.txt", station_line("N", "1", "2", "126", "N"), true},
        {"ndb.txt", station_line("N", "1", "2", "114.20", "N"), true},  // a low beacon, 114 kHz
        {"ndb.txt", station_line("N", "1", "2", "2500", "N"), false},
        {"ndb.txt", station_line("N", "-91", "2", "300", "N"), false},
        {"apt.txt", airport_line("A", "1", "2", "-1266", "A"), true},
        {"apt.txt", airport_line("A", "1", "2", "99999", "A"), false},
        {"apt.txt", airport_line("A", "1", "2", "nan", "A"), false},
        {"apt.txt", airport_line("A", "1", "181", "10", "A"), false},
        {"wpt.txt", waypoint_line("W", "-90.000000", "-180.000000"), true},
        {"wpt.txt", waypoint_line("W", "45", "1e999"), false},
        {"wpt.txt", waypoint_line("W", "-inf", "2"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // Emptying every file first means exactly one record, or none, can load across all arrays.
        for (const char* f : {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"}) write_airac(f, "");
        write_airac(c.file, c.line + "\n");
        const std::size_t from = log_text().size();
        load();
        EXPECT_EQ(vorindexmax + ndbindexmax + airportindexmax + waypointindexmax, c.loads ? 1 : 0);
        EXPECT_EQ(log_text().find(std::string(c.file) + ": 1 records left out", from) != std::string::npos, !c.loads);
    }
}

TEST_F(Navdata, BinaryBytesNeverReachBeyondARecord)
{
    // A NUL ends a line's text; other bytes are carried through as they are.
    std::string bytes = station_line("B\xE9", "1.0", "2.0", "300", "CAF\xC9 NDB") + "\n";
    // The NUL right after "NUL" ends the line's text before the latitude window, so the log
    // reports latitude ''.
    bytes += std::string("NUL") + '\0' + "       45.0       46.0\n";
    // The first four bytes fill the ident; lone CRs not followed by LF stay in the text, and the
    // log prints non-printing bytes as \xNN escapes.
    bytes += "\x01\x02\xff\xfe\r\r\x7f\n";
    write_airac("ndb.txt", bytes);
    load();
    // The NUL hides the position: that line and the one of bytes are left out, named in the log.
    ASSERT_EQ(ndbindexmax, 1);
    EXPECT_STREQ(ndb[0].ident, "B\xE9");
    EXPECT_STREQ(ndb[0].name, "CAF\xC9 NDB");
    EXPECT_NE(log_text().find("ndb.txt: 2 records left out (line 2: latitude ''; line 3: latitude '\\x0D\\x0D\\x7F')"),
              std::string::npos)
        << log_text();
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
    // Every file gets the same closing line from waypoint_line, which lands one past capacity and
    // must not be stored.
    const Case cases[] = {
        {"vor.txt", MAX_VOR, station_line("V", "1", "2", "110.00", "V"), &vorindexmax, "%i VOR targets read\n"},
        {"ndb.txt", MAX_NDB, station_line("N", "1", "2", "300", "N"), &ndbindexmax, "%i NDB targets read\n"},
        {"rwy.txt", MAX_RUNWAYS, runway_line("R", "09", "1", "2", "90.0", "1000"), &rwindexmax, "%i runways read\n"},
        {"apt.txt", MAX_AIRPORTS, airport_line("A", "1", "2", "10", "A"), &airportindexmax, "%i airports read\n"},
        {"wpt.txt", MAX_WAYPOINTS, waypoint_line("W", "1", "2"), &waypointindexmax, "%i FIXes read\n"},
    };
    // The VOR capacity is pinned at 4300.
    EXPECT_EQ(MAX_VOR, 4300);
    for (const Case& c : cases) {
        // capacity + 1 records with the last one told apart, comments in between not counted.
        std::string bytes = ";first\n";
        // Capacity + 2 lines covers the data lines plus the two comments and LAST.
        bytes.reserve(static_cast<std::size_t>(c.capacity + 2) * (c.line.size() + 1));
        for (int i = 0; i < c.capacity; ++i) bytes += c.line + "\n";
        bytes += ";comment\n" + waypoint_line("LAST", "9", "9") + "\n";
        write_airac(c.file, bytes);
    }
    load();
    const std::string log = log_text();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // The count stops at capacity, and the log reports that capacity rather than the lines
        // seen.
        EXPECT_EQ(*c.count, c.capacity);
        char expected[64];
        std::snprintf(expected, sizeof expected, c.log_format, c.capacity);
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
    // The last slot holds an ordinary record, showing LAST did not overwrite it.
    EXPECT_STREQ(vor[MAX_VOR - 1].ident, "V");
    EXPECT_STREQ(wp[MAX_WAYPOINTS - 1].ident, "W");
}

TEST_F(Navdata, MissingAiracDirectoryLogsFiveOpenFailures)
{
    // The AIRAC folder is removed, so all five navigation files fail to open.
    std::filesystem::remove_all(home_ / "AIRAC");
    load();
    EXPECT_EQ(vorindexmax + ndbindexmax + rwindexmax + airportindexmax + waypointindexmax + fixindexmax, 0);
    const std::string h = home_.string();
    // The log is compared whole, so each message's exact trailing spacing and line ends are part
    // of the check, ending with the message for the user fix file.
    EXPECT_EQ(log_text(), "Skyvane: Unable to open " + h + "/AIRAC/vor.txt\n \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/ndb.txt \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/rwy.txt \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/apt.txt\n \n"
                          "Skyvane: Unable to open " + h + "/AIRAC/wpt.txt\n"
                          "Unable to read file " + h + "/gpsdef_earth.cfg\n");
}

// A directory (or a device) where a navigation file is expected is no file: it is said like a
// missing one instead of loading as an empty file without a word.
TEST_F(Navdata, ADirectoryInPlaceOfAFileIsSaidAsUnopened)
{
    write_airac("vor.txt", station_line("A", "1", "2", "110.00", "A") + "\n");
    // Directories named like the files: open fails for rwy.txt and for gpsdef_earth.cfg, while
    // vor.txt still loads.
    std::filesystem::create_directories(home_ / "AIRAC" / "rwy.txt");
    std::filesystem::create_directories(home_ / "gpsdef_earth.cfg");
    load();
    EXPECT_EQ(vorindexmax, 1);
    EXPECT_EQ(rwindexmax, 0);
    const std::string h = home_.string();
    EXPECT_NE(log_text().find("Skyvane: Unable to open " + h + "/AIRAC/rwy.txt"), std::string::npos) << log_text();
    EXPECT_NE(log_text().find("Unable to read file " + h + "/gpsdef_earth.cfg"), std::string::npos) << log_text();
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
    // The counts come in file order vor, ndb, rwy, apt, wpt, then user fixes; apt.txt is never
    // written here, so it is reported as unopened in its place, and a comment-only wpt.txt reads
    // as 0.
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
    // The second load replaces the array's contents rather than appending to them.
    ASSERT_EQ(vorindexmax, 1);
    EXPECT_STREQ(vor[0].ident, "C");
}

TEST_F(Navdata, LoadingAllocatesTheArraysWhenStartUpDidNot)
{
    // With the arrays freed, load() must allocate them itself, including fix though no user fix
    // file is written.
    free_navdata();
    write_airac("wpt.txt", waypoint_line("ALPHA", "1", "2") + "\n");
    load();
    ASSERT_NE(wp, nullptr);
    ASSERT_NE(fix, nullptr);
    EXPECT_EQ(waypointindexmax, 1);
}

}  // namespace

namespace {

// The demo regions shipped in data/AIRAC and data/Honolulu/AIRAC load whole, every record, with
// their ILS runways; the checks of the loader leave nothing of them out.
TEST_F(Navdata, ShippedDemoRegionsLoad)
{
    // SKYVANE_SOURCE_DIR, when set, points the test at another source tree.
    const char* env = std::getenv("SKYVANE_SOURCE_DIR");
    const char* src = env ? env : SKYVANE_SOURCE_DIR_DEFAULT;
    struct Region {
        const char* dir;
        const char* airport;
        double lat, lon, elev;
        int counts[5];  // vor, ndb, rwy, apt, wpt as shipped
    };
    const Region regions[] = {
        {"data", "KSFO", 37.62, -122.37, 13.0, {12, 5, 226, 74, 856}},
        {"data/Honolulu", "PHNL", 21.32, -157.92, 13.0, {11, 6, 102, 36, 509}},
    };
    for (const Region& region : regions) {
        SCOPED_TRACE(region.dir);
        const std::filesystem::path data = std::filesystem::path(src) / region.dir;
        const std::size_t from = log_text().size();
        // The loader is called directly with the region folder, which holds the AIRAC subfolder,
        // and must report success.
        ASSERT_TRUE(readAIRACTXTNavaids(data.string()));
        const auto data_lines = [&](const char* file) {
            std::ifstream in(data / "AIRAC" / file);
            int n = 0;
            // Empty lines count here though the loader makes no record of them, so the equality
            // also holds the shipped files to having no blank lines.
            for (std::string line; std::getline(in, line);) n += line.empty() || line[0] != ';';
            return n;
        };
        const char* files[] = {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"};
        const std::int32_t counts[] = {vorindexmax, ndbindexmax, rwindexmax, airportindexmax, waypointindexmax};
        for (int f = 0; f < 5; ++f) {
            EXPECT_EQ(counts[f], data_lines(files[f])) << files[f];
            EXPECT_EQ(counts[f], region.counts[f]) << files[f];
        }
        EXPECT_EQ(log_text().find("left out", from), std::string::npos) << log_text().substr(from);
        int ils = 0;
        for (int i = 0; i < rwindexmax; ++i) ils += rw[i].freq > 0;
        // Each region must have at least three runway ends with an ILS frequency.
        EXPECT_GE(ils, 3);
        bool found = false;
        for (int i = 0; i < airportindexmax; ++i)
            if (std::string(icao[i].ident) == region.airport) {
                found = true;
                EXPECT_NEAR(icao[i].lat, region.lat, 0.01);
                EXPECT_NEAR(icao[i].lon, region.lon, 0.01);
                // The elevation must match exactly, as it is a whole number of feet in the file.
                EXPECT_EQ(icao[i].elev, region.elev);
            }
        EXPECT_TRUE(found);
    }
}

}  // namespace
