// The user's GPS fixes, "gpsdef_earth.cfg": free-format lines between BEGIN_GPSFIX and END_GPSFIX,
// each "name longitude latitude altitude_ft" (longitude first, decimal degrees), anything after the
// fourth field ignored. A fix whose position is off the globe is left out.

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "navdata/nav_text.h"
#include "navdata/navaids.h"

namespace {

// Lines of this file are read up to 254 characters each (longer lines continue as new lines).
constexpr std::size_t user_fix_piece = 254;
constexpr std::size_t fix_fields = 4;

bool starts_with_nocase(const navtext::Line& l, const char* marker)
{
    const std::size_t n = std::strlen(marker);
    if (l.size < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        char c = l.text[i];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c != marker[i]) return false;
    }
    return true;
}

bool is_separator(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Splits the line at runs of blanks; returns how many of the first `max` fields it found.
std::size_t split_fields(const navtext::Line& l, navtext::Field* fields, std::size_t max)
{
    std::size_t count = 0;
    std::size_t i = 0;
    while (count < max) {
        while (i < l.size && is_separator(l.text[i])) ++i;
        if (i >= l.size) break;
        const std::size_t start = i;
        while (i < l.size && !is_separator(l.text[i])) ++i;
        fields[count++] = navtext::Field{l.text + start, i - start};
    }
    return count;
}

// Fixed-point text of `value` with `decimals` digits, right-justified in `width`; independent of
// the C locale so a file written under any locale reads back the same.
std::string fixed(double value, int decimals, int width)
{
    char buf[400];
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    std::string text = r.ec == std::errc{} ? std::string(buf, r.ptr) : std::string("0");
    if (static_cast<int>(text.size()) < width) text.insert(0, static_cast<std::size_t>(width) - text.size(), ' ');
    return text;
}

}  // namespace

bool load_user_fixes(const std::string& path)
{
    fixindexmax = 0;
    if (!fix) return false;
    std::FILE* file = navtext::open_text_file(path);
    if (!file) return false;
    {
        navtext::LineReader reader(file, user_fix_piece);
        navtext::Line line;
        bool in_block = false;
        while (reader.next(line)) {
            if (starts_with_nocase(line, "END_GPSFIX")) {
                in_block = false;
                continue;
            }
            if (starts_with_nocase(line, "BEGIN_GPSFIX")) {
                in_block = true;
                continue;
            }
            if (!in_block || fixindexmax >= MAX_FIXES) continue;
            navtext::Field fields[fix_fields];
            if (split_fields(line, fields, fix_fields) < fix_fields) continue;
            // A fix off the globe (most often longitude and latitude swapped: the file has longitude
            // first) would be flown to as a position that does not exist; it is left out, as the
            // loaders of the other navigation files leave out their records beyond navlimits.
            const double lon = navtext::number(fields[1]);
            const double lat = navtext::number(fields[2]);
            if (std::fabs(lat) > navlimits::lat_max_deg || std::fabs(lon) > navlimits::lon_max_deg) continue;
            NAVAID_INDEX& f = fix[fixindexmax];
            f = NAVAID_INDEX{};
            navtext::copy_text(f.ident, sizeof f.ident, fields[0]);
            f.lon = lon;
            f.lat = lat;
            f.alt = navtext::number(fields[3]);
            f.freq = 0.0;
            f.temporary = false;
            ++fixindexmax;
        }
    }
    std::fclose(file);
    return true;
}

bool write_user_fixes(const std::string& path)
{
    if (!fix) return false;
    static const char* const header[] = {
        "// GPS defines for Skyvane",
        "//",
        "// LON decr -> west incr -> east",
        "// LAT decr -> south incr -> north",
        "//",
        "// ",
        "// will be loaded by Skyvane on each start from this file and are available in all flightplans",
        "// detect range: 50 km from current vessel location. Format (1-4 required): ",
        "// [Name] [LON] [LAT] [Altitude ft] ; ",
        "// Need more fixes ? Define max. 2048 here ... LON, LAT readings are available if selected in the menu",
        "",
        "BEGIN_GPSFIX",
    };
    std::string text;
    for (const char* line : header) {
        text += line;
        text += '\n';
    }
    for (int i = 0; i < fixindexmax && i < MAX_FIXES; ++i) {
        const NAVAID_INDEX& f = fix[i];
        if (f.temporary) continue;
        // The name is bounded by its buffer even if a writer left it unterminated.
        text.append(f.ident, strnlen(f.ident, sizeof f.ident));
        text += ' ' + fixed(f.lon, 8, 4) + ' ' + fixed(f.lat, 8, 4) + ' ' + fixed(f.alt, 1, 5) + " ;\n";
    }
    text += "END_GPSFIX\n";

    const std::string temp = path + ".tmp";
    std::FILE* out = std::fopen(temp.c_str(), "wb");
    if (!out) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    const bool closed = std::fclose(out) == 0;
    std::error_code ec;
    if (!written || !closed) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        return false;
    }
    return true;
}
