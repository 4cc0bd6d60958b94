#include "navconv/xplane_dat.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>

namespace navconv {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double deg_to_rad = pi / 180.0;
constexpr double earth_radius_m = 6371008.8;  // mean radius (IUGG)

// Reads a gzip-compressed or plain file line by line (zlib reads plain files as they are), at most
// `max_bytes` of decompressed data, holding at most `max_line_bytes` of any one line.
class DatLines {
public:
    DatLines(const std::string& path, std::uint64_t max_bytes) : max_bytes_(max_bytes)
    {
        // Opened first, then checked, so the file checked is the file read: a directory would open
        // and then fail every read, /dev/zero or a FIFO would never end.
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            error_ = std::strerror(errno);
            return;
        }
        struct stat st {};
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            error_ = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
            ::close(fd);
            return;
        }
        gz_ = gzdopen(fd, "rb");
        if (!gz_) {
            ::close(fd);
            error_ = "cannot be read";
            return;
        }
        gzbuffer(gz_, 256 * 1024);
    }
    ~DatLines()
    {
        if (gz_) gzclose(gz_);
    }
    DatLines(const DatLines&) = delete;
    DatLines& operator=(const DatLines&) = delete;

    bool is_open() const { return gz_ != nullptr; }
    std::uint64_t line_number() const { return line_number_; }
    const std::string& error() const { return error_; }
    bool too_large() const { return too_large_; }
    // The line last returned was longer than max_line_bytes; only its start was kept.
    bool cut() const { return cut_; }
    // The last line had no line end: a plain file cut short ends so.
    bool unterminated() const { return unterminated_; }

    // The next line without its line end (LF or CR LF); false at the end of the data.
    bool next(std::string& line)
    {
        line.clear();
        cut_ = false;
        bool any = false;  // a final line without LF still counts, even when only its start is kept
        for (;;) {
            if (begin_ < end_) {
                any = true;
                const char* start = buf_ + begin_;
                const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
                const std::size_t n = lf ? static_cast<std::size_t>(lf - start) : end_ - begin_;
                keep(line, start, n);
                if (lf) {
                    begin_ = static_cast<std::size_t>(lf - buf_) + 1;
                    break;
                }
                begin_ = end_;
            }
            if (eof_ || !refill()) {
                if (!any) return false;
                unterminated_ = true;  // the data end inside this line
                break;
            }
        }
        if (!line.empty() && line.back() == '\r') line.pop_back();
        ++line_number_;
        return true;
    }

private:
    void keep(std::string& line, const char* start, std::size_t n)
    {
        const std::size_t room = max_line_bytes - std::min(line.size(), max_line_bytes);
        if (n > room) cut_ = true;
        line.append(start, std::min(n, room));
    }

    bool refill()
    {
        begin_ = end_ = 0;
        if (total_ >= max_bytes_ + 1) return false;
        // Never past one byte beyond the cap: that byte tells a file of exactly the cap from a larger one.
        const std::uint64_t left = max_bytes_ + 1 - total_;
        const unsigned want = static_cast<unsigned>(std::min<std::uint64_t>(sizeof buf_, left));
        const int got = gzread(gz_, buf_, want);
        if (got > 0) {
            total_ += static_cast<std::uint64_t>(got);
            if (total_ > max_bytes_) {
                eof_ = true;
                too_large_ = true;
                error_ = "more than " + std::to_string(max_bytes_) +
                         " bytes once decompressed, far beyond any navigation data (a damaged or hostile file)";
                return false;
            }
            end_ = static_cast<std::size_t>(got);
            return true;
        }
        eof_ = true;
        int errnum = Z_OK;
        const char* message = gzerror(gz_, &errnum);
        if (got < 0 || errnum != Z_OK) error_ = message && *message ? message : "read error";
        return false;
    }

    gzFile gz_ = nullptr;
    std::uint64_t max_bytes_;
    std::uint64_t total_ = 0;  // decompressed bytes read so far
    char buf_[64 * 1024];
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
    bool too_large_ = false;
    bool cut_ = false;
    bool unterminated_ = false;
    std::uint64_t line_number_ = 0;
    std::string error_;
};

void split(std::string_view line, std::vector<std::string_view>& tokens)
{
    tokens.clear();
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        if (i >= line.size()) break;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        tokens.push_back(line.substr(start, i - start));
    }
}

// Everything from the token's start to the end of the line, trailing blanks removed.
std::string rest_of_line(std::string_view line, std::string_view token)
{
    std::string_view rest = line.substr(static_cast<std::size_t>(token.data() - line.data()));
    while (!rest.empty() && (rest.back() == ' ' || rest.back() == '\t')) rest.remove_suffix(1);
    return std::string(rest);
}

bool to_double(std::string_view s, double& out)
{
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size() && std::isfinite(out);
}

bool to_int(std::string_view s, int& out)
{
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    return r.ec == std::errc{} && r.ptr == s.data() + s.size();
}

bool to_position(std::string_view lat_text, std::string_view lon_text, double& lat, double& lon)
{
    return to_double(lat_text, lat) && to_double(lon_text, lon) && std::fabs(lat) <= 90.0 && std::fabs(lon) <= 180.0;
}

// A line shown in a report: printable ASCII as it is, other bytes as \xNN, cut to 100 characters.
std::string printable(std::string_view line)
{
    std::string out;
    for (std::size_t i = 0; i < line.size() && out.size() < 100; ++i) {
        const auto c = static_cast<unsigned char>(line[i]);
        if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    if (line.size() > 100) out += "...";
    return out;
}

// Reading one file: the header checks, the end-of-data row, the reports.
class DatReader {
public:
    DatReader(const std::string& path, const char* kind, std::initializer_list<int> versions, const ReadOptions& options)
        : lines_(path, options.max_bytes), path_(path), kind_(kind), versions_(versions), options_(options)
    {
        status_.opened = lines_.is_open();
        if (!status_.opened) {
            status_.failure = "cannot open (" + lines_.error() + ")";
            say(path_ + ": " + status_.failure);
        }
    }

    // Calls parse(line, tokens) for every data line; parse returns an empty text when it used the
    // line, or the reason it could not. `stored` tells how many records the file has given so far:
    // past ReadOptions::max_records reading stops, as at the byte cap.
    template <typename Parse, typename Stored>
    ReadStatus run(Parse parse, Stored stored)
    {
        if (!status_.opened) return status_;
        std::string line;
        std::vector<std::string_view> tokens;
        int header = 0;  // 0: expect the byte-order line, 1: the version line, 2: data
        while (lines_.next(line)) {
            ++status_.lines;
            split(line, tokens);
            if (header < 2 && tokens.empty()) continue;  // blank lines before the header
            if (header == 0) {
                header = 1;
                if (tokens.size() == 1 && (tokens[0] == "I" || tokens[0] == "A")) continue;  // byte order, optional
            }
            if (header == 1) {
                header = 2;
                int version = 0;
                if (to_int(tokens[0], version) && line.find("Version") != std::string::npos) {
                    bool known = false;
                    for (int v : versions_) known = known || v == version;
                    if (!known) say(path_ + ": layout version " + std::to_string(version) + " is not the one expected; reading it anyway");
                    status_.source = line;
                    status_.layout_known = true;
                    continue;
                }
                // Not the layout expected: every line is still tried, and reported when it fails.
                report(line, std::string("not a ") + kind_ + " file: no version line at its start");
            }
            if (lines_.cut()) {
                report(line, "line longer than " + std::to_string(max_line_bytes) + " characters");
                continue;
            }
            if (tokens.empty()) continue;
            if (tokens.size() == 1 && tokens[0] == "99") {
                status_.ended = true;
                break;
            }
            const std::string reason = parse(std::string_view(line), tokens);
            if (!reason.empty()) report(line, reason);
            if (stored() > options_.max_records) {
                status_.too_large = true;
                status_.failure = "more than " + std::to_string(options_.max_records) +
                                  " records, far beyond any navigation data (a damaged or hostile file); reading "
                                  "stopped at line " + std::to_string(lines_.line_number());
                say(path_ + ": " + status_.failure);
                return status_;
            }
        }
        if (!lines_.error().empty()) {
            status_.complete = false;
            status_.too_large = lines_.too_large();
            status_.failure = status_.too_large
                                  ? lines_.error() + "; reading stopped at line " + std::to_string(lines_.line_number())
                                  : "line " + std::to_string(lines_.line_number() + 1) + " could not be read (" +
                                        lines_.error() + ")";
            say(path_ + ": " + status_.failure + (status_.too_large ? "" : ": the file is damaged or cut short"));
        } else {
            status_.complete = true;
            status_.unterminated = lines_.unterminated();
            if (!status_.ended)
                say(path_ + ": note: no end-of-data line (99) after line " + std::to_string(lines_.line_number()) +
                    "; if the file was cut short, its last records are missing");
        }
        if (status_.unreadable > static_cast<std::uint64_t>(options_.max_reports))
            say(path_ + ": " + std::to_string(status_.unreadable) + " lines in all could not be read and were skipped");
        return status_;
    }

private:
    void say(const std::string& text)
    {
        if (options_.log) *options_.log << text << '\n';
    }
    void report(std::string_view line, const std::string& reason)
    {
        ++status_.unreadable;
        if (status_.unreadable <= static_cast<std::uint64_t>(options_.max_reports))
            say(path_ + ":" + std::to_string(lines_.line_number()) + ": " + reason + ": \"" + printable(line) + "\"");
    }

    DatLines lines_;
    std::string path_;
    const char* kind_;
    std::vector<int> versions_;
    const ReadOptions& options_;
    ReadStatus status_;
};

// Mean of positions, with longitudes unwrapped around the first so a group astride 180 deg
// averages to a point near it rather than near 0.
struct MeanPosition {
    double lat_sum = 0, lon_sum = 0, lon_ref = 0;
    int n = 0;
    void add(double lat, double lon)
    {
        if (n == 0) lon_ref = lon;
        double d = lon - lon_ref;
        if (d > 180) d -= 360;
        if (d < -180) d += 360;
        lat_sum += lat;
        lon_sum += lon_ref + d;
        ++n;
    }
    void mean(double& lat, double& lon) const
    {
        lat = lat_sum / n;
        lon = lon_sum / n;
        if (lon > 180) lon -= 360;
        if (lon < -180) lon += 360;
    }
};

}  // namespace

bool is_runway_designator(const std::string& text)
{
    std::size_t digits = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') ++digits;
    if (digits == 0 || digits > 2 || text.size() > digits + 1) return false;
    const int number = std::stoi(text.substr(0, digits));
    if (number < 1 || number > 36) return false;
    // L, R, C for parallels; the data also know T (true heading), S (STOL), W, G, H.
    return text.size() == digits || (text[digits] >= 'A' && text[digits] <= 'Z');
}

std::string reciprocal_designator(const std::string& text)
{
    if (!is_runway_designator(text)) return {};
    const std::size_t digits = text.size() > 1 && text[1] >= '0' && text[1] <= '9' ? 2 : 1;
    int number = std::stoi(text.substr(0, digits)) + 18;
    if (number > 36) number -= 36;
    std::string out = (number < 10 ? "0" : "") + std::to_string(number);
    const std::string suffix = text.substr(digits);
    if (suffix == "L") out += "R";
    else if (suffix == "R") out += "L";
    else out += suffix;
    return out;
}

double bearing_deg(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * deg_to_rad, p2 = lat2 * deg_to_rad, dl = (lon2 - lon1) * deg_to_rad;
    const double y = std::sin(dl) * std::cos(p2);
    const double x = std::cos(p1) * std::sin(p2) - std::sin(p1) * std::cos(p2) * std::cos(dl);
    double b = std::atan2(y, x) / deg_to_rad;
    if (b < 0) b += 360.0;
    return b;
}

double distance_m(double lat1, double lon1, double lat2, double lon2)
{
    const double p1 = lat1 * deg_to_rad, p2 = lat2 * deg_to_rad;
    const double dp = p2 - p1, dl = (lon2 - lon1) * deg_to_rad;
    const double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    return 2.0 * earth_radius_m * std::asin(std::sqrt(std::fmin(1.0, a)));
}

ReadStatus read_apt_dat(const std::string& path, std::vector<Airport>& airports, const ReadOptions& options)
{
    DatReader reader(path, "apt.dat", {1000}, options);
    Airport* current = nullptr;  // the land airport whose rows follow; null under other headers
    std::size_t runway_ends = 0;
    MeanPosition runway_mean, other_mean;
    const auto finish = [&] {
        if (!current) return;
        if (runway_mean.n > 0) {
            runway_mean.mean(current->lat, current->lon);
            current->has_position = true;
        } else if (other_mean.n > 0) {
            other_mean.mean(current->lat, current->lon);
            current->has_position = true;
        }
    };
    const ReadStatus status = reader.run([&](std::string_view line, const std::vector<std::string_view>& t) -> std::string {
        int code = 0;
        if (!to_int(t[0], code)) return "no row code";
        switch (code) {
        case 1:
        case 16:
        case 17: {
            finish();
            current = nullptr;
            runway_mean = other_mean = MeanPosition{};
            int elev = 0;
            if (t.size() < 5 || !to_int(t[1], elev)) return "airport header without elevation and code";
            if (code != 1) return {};  // seaplane bases and heliports are not taken
            Airport& a = airports.emplace_back();
            a.ident = std::string(t[4]);
            a.name = t.size() > 5 ? rest_of_line(line, t[5]) : std::string();
            a.elev_ft = elev;
            a.closed = a.name.rfind("[X]", 0) == 0;
            current = &a;
            return {};
        }
        case 100: {
            if (!current) return {};
            RunwayEnd e1, e2;
            if (t.size() < 20 || !to_position(t[9], t[10], e1.lat, e1.lon) || !to_position(t[18], t[19], e2.lat, e2.lon))
                return "land runway without two ends";
            e1.designator = std::string(t[8]);
            e2.designator = std::string(t[17]);
            // An end whose name the data do not know (some airports have "xxx") is named after the
            // opposite end; a runway with neither end named cannot be flown to by name.
            const bool named1 = is_runway_designator(e1.designator), named2 = is_runway_designator(e2.designator);
            if (!named1 && !named2) return "land runway without designators";
            if (!named1) e1.designator = reciprocal_designator(e2.designator);
            if (!named2) e2.designator = reciprocal_designator(e1.designator);
            e1.length_m = e2.length_m = distance_m(e1.lat, e1.lon, e2.lat, e2.lon);
            e1.heading_deg = bearing_deg(e1.lat, e1.lon, e2.lat, e2.lon);
            e2.heading_deg = bearing_deg(e2.lat, e2.lon, e1.lat, e1.lon);
            runway_mean.add(e1.lat, e1.lon);
            runway_mean.add(e2.lat, e2.lon);
            current->runways.push_back(std::move(e1));
            current->runways.push_back(std::move(e2));
            runway_ends += 2;
            return {};
        }
        case 101: {  // water runway: only a fallback position for the airport
            if (!current) return {};
            double la1, lo1, la2, lo2;
            if (t.size() < 9 || !to_position(t[4], t[5], la1, lo1) || !to_position(t[7], t[8], la2, lo2))
                return "water runway without two ends";
            other_mean.add(la1, lo1);
            other_mean.add(la2, lo2);
            return {};
        }
        case 102: {  // helipad: likewise
            if (!current) return {};
            double la, lo;
            if (t.size() < 4 || !to_position(t[2], t[3], la, lo)) return "helipad without a position";
            other_mean.add(la, lo);
            return {};
        }
        default: return {};  // the many other row kinds (taxiways, signs, frequencies) are not needed
        }
    }, [&] { return airports.size() + runway_ends; });
    finish();
    return status;
}

ReadStatus read_nav_dat(const std::string& path, std::vector<Station>& vors, std::vector<Station>& ndbs,
                        std::vector<Localizer>& ils, const ReadOptions& options)
{
    DatReader reader(path, "nav.dat", {810}, options);
    return reader.run([&](std::string_view line, const std::vector<std::string_view>& t) -> std::string {
        int code = 0;
        if (!to_int(t[0], code)) return "no row code";
        if (code != 2 && code != 3 && code != 4) return {};  // LOC-only, glide slopes, markers, DME
        Station s;
        int freq = 0, range = 0;
        if (t.size() < 9 || !to_position(t[1], t[2], s.lat, s.lon) || !to_int(t[4], freq) || !to_int(t[5], range))
            return "navaid row without position, frequency and ident";
        if (code == 4) {
            if (t.size() < 10) return "ILS row without airport and runway";
            ils.push_back(Localizer{std::string(t[8]), std::string(t[9]), freq / 100.0});
            return {};
        }
        s.ident = std::string(t[7]);
        s.name = rest_of_line(line, t[8]);
        s.range_nm = range;
        s.freq = code == 3 ? freq / 100.0 : freq;  // VOR: tens of kHz; NDB: kHz
        (code == 3 ? vors : ndbs).push_back(std::move(s));
        return {};
    }, [&] { return vors.size() + ndbs.size() + ils.size(); });
}

ReadStatus read_fix_dat(const std::string& path, std::vector<Intersection>& fixes, const ReadOptions& options)
{
    DatReader reader(path, "fix.dat", {600}, options);
    return reader.run([&](std::string_view, const std::vector<std::string_view>& t) -> std::string {
        Intersection f;
        if (t.size() < 3 || !to_position(t[0], t[1], f.lat, f.lon)) return "intersection without position and name";
        f.ident = std::string(t[2]);
        fixes.push_back(std::move(f));
        return {};
    }, [&] { return fixes.size(); });
}

}  // namespace navconv
