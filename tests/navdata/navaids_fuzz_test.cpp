// Random lines into every navigation file: the loader must load what it can, never read or write
// outside a record (the sanitizers watch), and account for every piece that is neither a comment
// nor blank: loaded as a record with its numbers in range, or left out and counted in the log.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "navdata_fixture.h"

namespace {

std::string random_line(std::mt19937& rng)
{
    std::uniform_int_distribution<int> kind(0, 5);
    std::uniform_int_distribution<int> byte(0, 255);
    std::string line;
    switch (kind(rng)) {
    case 0: {  // a plausible line with a few bytes replaced
        line = "EDDF 25L    50.03948    8.58694249.6 4000 110.30 249.6";
        std::uniform_int_distribution<std::size_t> at(0, line.size() - 1);
        for (int i = std::uniform_int_distribution<int>(0, 4)(rng); i > 0; --i) line[at(rng)] = static_cast<char>(byte(rng));
        break;
    }
    case 1: {  // any bytes, sometimes far over the piece length
        const int n = std::uniform_int_distribution<int>(0, 700)(rng);
        for (int i = 0; i < n; ++i) line += static_cast<char>(byte(rng));
        break;
    }
    case 2: {  // number-like text
        static const char alphabet[] = "0123456789.-+eEnaifNSEW \t;\r";
        std::uniform_int_distribution<std::size_t> pick(0, sizeof alphabet - 2);
        const int n = std::uniform_int_distribution<int>(0, 120)(rng);
        for (int i = 0; i < n; ++i) line += alphabet[pick(rng)];
        break;
    }
    case 3: break;  // blank
    case 4: line = ";comment"; break;
    default: {  // a fix-file line
        static const char* const lines[] = {"BEGIN_GPSFIX", "end_gpsfix", "NAME 8.5 50.1 1200 ;", "A B C", "X 1e39 nan -0"};
        line = lines[std::uniform_int_distribution<int>(0, 4)(rng)];
    }
    }
    return line;
}

// The model of line splitting: CR LF becomes LF, then every line is cut into pieces of at most
// `piece` characters counting its LF; pieces that start with ';' are comments, and pieces holding
// only blanks and tabs (up to a NUL, which ends a piece's text) are no records.
int expected_records(std::string bytes, std::size_t piece)
{
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (!(bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n')) text += bytes[i];
    int count = 0;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t lf = text.find('\n', start);
        const std::size_t end = lf == std::string::npos ? text.size() : lf + 1;
        for (std::size_t p = start; p < end; p += piece) {
            if (text[p] == ';') continue;
            bool blank = true;
            for (std::size_t k = p; k < std::min(p + piece, end) && text[k] != '\0' && text[k] != '\n'; ++k)
                blank = blank && (text[k] == ' ' || text[k] == '\t');
            count += !blank;
        }
        start = end;
    }
    return count;
}

// "<file>: N records left out" from the loader's log, 0 when it says nothing of the file.
int left_out(const std::string& log, const char* file)
{
    const std::string key = std::string(file) + ": ";
    const std::size_t at = log.find(key);
    if (at == std::string::npos) return 0;
    return std::atoi(log.c_str() + at + key.size());
}

template <typename Record>
void expect_sound(const Record* records, int count, int capacity, bool checked = true)
{
    ASSERT_GE(count, 0);
    ASSERT_LE(count, capacity);
    for (int i = 0; i < count; ++i) {
        const Record& r = records[i];
        EXPECT_LT(strnlen(r.ident, sizeof r.ident), sizeof r.ident);
        EXPECT_TRUE(std::isfinite(r.lat) && std::isfinite(r.lon)) << i;
        if (checked) {
            EXPECT_TRUE(std::fabs(r.lat) <= 90 && std::fabs(r.lon) <= 180) << i;
        }
        if constexpr (requires { r.name; }) {
            EXPECT_LT(strnlen(r.name, sizeof r.name), sizeof r.name);
        }
        if constexpr (requires { r.freq; }) {
            EXPECT_TRUE(std::isfinite(r.freq) && std::isfinite(r.alt) && std::isfinite(r.length) && std::isfinite(r.heading));
        }
        if constexpr (requires { r.elev; }) {
            EXPECT_TRUE(std::isfinite(r.elev));
        }
    }
}

using NavdataFuzz = NavdataHome;

TEST_F(NavdataFuzz, RandomLinesLoadWithoutHarm)
{
    static const char* const files[] = {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"};
    static const char* const ends[] = {"\n", "\r\n", "\r", "\n\r"};
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        std::string contents[6];
        for (std::string& c : contents) {
            const int lines = std::uniform_int_distribution<int>(0, 1500)(rng);
            for (int i = 0; i < lines; ++i) {
                c += random_line(rng);
                if (i + 1 < lines || rng() % 2) c += ends[rng() % 4];
            }
        }
        for (int f = 0; f < 5; ++f) write_airac(files[f], contents[f]);
        write_home("gpsdef_earth.cfg", contents[5]);
        const std::size_t from = log_text().size();
        load();
        const std::string log = log_text().substr(from);

        expect_sound(vor, vorindexmax, MAX_VOR);
        expect_sound(ndb, ndbindexmax, MAX_NDB);
        expect_sound(rw, rwindexmax, MAX_RUNWAYS);
        expect_sound(icao, airportindexmax, MAX_AIRPORTS);
        expect_sound(wp, waypointindexmax, MAX_WAYPOINTS);
        expect_sound(fix, fixindexmax, MAX_FIXES, false);  // the user's own fixes are read as written
        const std::int32_t counts[] = {vorindexmax, ndbindexmax, rwindexmax, airportindexmax, waypointindexmax};
        for (int f = 0; f < 5; ++f)
            EXPECT_EQ(counts[f] + left_out(log, files[f]), expected_records(contents[f], 255)) << files[f];
        for (int i = 0; i < rwindexmax; ++i) EXPECT_LE(std::strlen(rw[i].ident), 9u);
    }
}

}  // namespace
