/*
 * Turns parsed navigation records into five fixed-column text files for an output folder. convert
 * reads every given input through the reader functions and judges each read, stopping before
 * anything is written when an input is broken. It then filters each kind by region, identifier
 * width and value range, trims to the capacities in Options.limits by leaving out the least
 * important items, and collects the lines in OutFile objects held in a deque. Only after every
 * OutFile has written its temporary file are they renamed over the old ones, one by one. Each
 * group left out is reported to the log, by count and, with verbose, by name.
 */
#include "navconv/navconv.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <deque>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>
#include <unordered_map>
#include <vector>

#include "navconv/xplane_dat.h"

namespace navconv {

namespace {

// Column widths of the identifiers in the output layouts.
constexpr std::size_t station_ident_width = 4;
// Airport codes and runway designators share the four columns of station idents; intersection
// names get five.
constexpr std::size_t airport_ident_width = 4;
constexpr std::size_t designator_width = 4;
constexpr std::size_t waypoint_ident_width = 5;
constexpr std::size_t comment_max = 240;  // well inside the 255-character line limit

// Names go into one line: control bytes become blanks, and the text is cut to what a record holds.
std::string clean_name(const std::string& name)
{
    // The cut is checked before each byte, so the result never exceeds NAVAID_NAME_LEN; trailing
    // blanks, including those that replaced control bytes, are then dropped.
    std::string out;
    for (char c : name) {
        if (out.size() >= NAVAID_NAME_LEN) break;
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// An identifier fits its column, is not empty, holds no control byte and cannot pass for a comment.
bool usable_ident(const std::string& ident, std::size_t width)
{
    // Bytes above 0x7f pass here, unlike in printable_ascii.
    if (ident.empty() || ident.size() > width || ident[0] == ';') return false;
    for (char c : ident)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    return true;
}

std::string printable_ascii(const std::string& text, std::size_t max)
{
    std::string out;
    for (char c : text) {
        if (out.size() >= max) break;
        const auto u = static_cast<unsigned char>(c);
        out += (u >= 0x20 && u < 0x7f) ? c : '?';
    }
    return out;
}

// Only the space character counts as a blank; tabs stay. For example "  a   b " becomes "a b".
std::string trim_blanks(std::string text)
{
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    text.erase(0, first);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    // Runs of blanks inside become one.
    std::string out;
    for (char c : text)
        if (!(c == ' ' && !out.empty() && out.back() == ' ')) out += c;
    return out;
}

// %g keeps the numbers short, e.g. "45.5,-10,60,5" rather than fixed decimals.
std::string format_region(const Region& r)
{
    char buf[128];
    std::snprintf(buf, sizeof buf, "%g,%g,%g,%g", r.south, r.west, r.north, r.east);
    return buf;
}

// Collects the output lines of one file and writes them atomically.
class OutFile {
public:
    // Lines are built in memory, then written to a temporary file by write_temp and moved into
    // place by commit; the destructor discards any temporary that was never committed, so an early
    // return leaves none behind.
    OutFile(const std::string& dir, const char* name) : path_((std::filesystem::path(dir) / name).string()) {}
    ~OutFile() { discard(); }
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;

    // Input text such as the source line is reduced to printable ASCII and cut to comment_max, so
    // it can neither break the line nor run past the limit.
    void comment(const std::string& text) { text_ += "; " + printable_ascii(text, comment_max) + "\n"; }
    void line(const char* text)
    {
        text_ += text;
        text_ += '\n';
    }
    void header(const char* what, const std::string& input, const ReadStatus& status, const Options& o)
    {
        comment(std::string("Skyvane navigation data: ") + what);
        std::string from = "Converted by skyvane-navconv from " + std::filesystem::path(input).filename().string();
        if (o.region) from += ", region " + format_region(*o.region) + " (south,west,north,east)";
        comment(from);
        if (!status.source.empty()) {
            // The version line runs on into the copyright and the licence: one comment each.
            std::string source = status.source;
            const std::size_t licence = source.find("This data is free software");
            if (licence != std::string::npos) source.resize(licence);
            const std::size_t copyright = source.find("Copyright");
            std::string holder;
            if (copyright != std::string::npos) {
                for (char c : source.substr(copyright + 9))
                    if (static_cast<unsigned char>(c) < 0x80) holder += c;  // drops a legacy-encoded (c) sign
                source.resize(copyright);
            }
            comment("Source: " + trim_blanks(source));
            if (!holder.empty()) comment("Copyright " + trim_blanks(holder));
        }
        // The full status.source is searched here, since the copy above has lost its licence part.
        if (status.source.find("GNU General Public License") != std::string::npos &&
            status.source.find("version 2") != std::string::npos)
            comment("Licence: GNU General Public License version 2 or later, as the source data");
    }
    // Writes the text to a new temporary file beside the final one; false (said) when it cannot.
    bool write_temp(std::ostream& log)
    {
        // mkstemp replaces the six X with a unique suffix and creates the file; being in the same
        // folder as the final file, the later rename stays inside one file system.
        std::string name = path_ + ".navconv-XXXXXX";
        const int fd = ::mkstemp(name.data());
        if (fd < 0) {
            log << path_ << ": cannot write (" << std::strerror(errno) << ")\n";
            return false;
        }
        // Recorded before writing, so discard removes the temporary even when the write below
        // fails.
        temp_ = name;
        // mkstemp makes the file private (0600); the navigation files are as readable as any other.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
        std::size_t done = 0;
        // write may take only part of the text, so it loops; EINTR is retried, and any other error
        // or a zero-byte write stops the loop with done short.
        while (done < text_.size()) {
            const ssize_t n = ::write(fd, text_.data() + done, text_.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
        // errno is saved before close can change it, so a short write reports its own cause.
        const int saved = errno;
        const bool closed = ::close(fd) == 0;
        if (done != text_.size() || !closed) {
            // The cause reported is the write's when the text fell short, otherwise the close's.
            log << path_ << ": cannot write (" << std::strerror(done != text_.size() ? saved : errno) << ")\n";
            return false;
        }
        return true;
    }
    // Puts the temporary file in place of the old one.
    bool commit(std::ostream& log)
    {
        std::error_code ec;
        // The rename replaces any existing file at path_ in one step.
        std::filesystem::rename(temp_, path_, ec);
        if (ec) {
            log << path_ << ": cannot replace (" << ec.message() << ")\n";
            return false;
        }
        // The temporary now lives at path_, so clearing the name keeps discard and the destructor
        // from removing the new file.
        temp_.clear();
        return true;
    }
    // Removes the temporary file, if any.
    void discard()
    {
        // Does nothing when no temporary is pending, so the destructor's call after a commit or an
        // earlier discard has no effect.
        if (temp_.empty()) return;
        std::error_code ec;
        std::filesystem::remove(temp_, ec);
        temp_.clear();
    }

private:
    std::string path_;
    std::string text_;
    std::string temp_;  // the written temporary file until committed or discarded
};

// Says what was left out: always how many, with `verbose` every name.
void tell_left_out(std::ostream& log, bool verbose, const std::string& summary, const std::vector<std::string>& names)
{
    // An empty group prints nothing, not even its count line, so the log names only groups that
    // actually lost something.
    if (names.empty()) return;
    log << summary << '\n';
    if (verbose)
        for (const std::string& n : names) log << "  left out: " << n << '\n';
}

// Keeps at most `capacity` of `items` (pointers, file order), leaving out those with the lowest
// key first (later in the file first among equals). Returns what it left out, in file order.
template <typename T, typename Key>
std::vector<const T*> fit(std::vector<const T*>& items, std::size_t capacity, Key key)
{
    // Keys are compared as doubles; the order holds indices, so items are only moved once, at the
    // end.
    std::vector<const T*> dropped;
    // Items that already fit are left as they are.
    if (items.size() <= capacity) return dropped;
    std::vector<std::size_t> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const double ka = key(*items[a]), kb = key(*items[b]);
        // Ascending key, and among equal keys the later index first. Keys 5,2,2,9 with capacity 2
        // sort as indices 2,1,0,3; indices 2 and 1 are dropped, leaving the items at 0 and 3.
        return ka != kb ? ka < kb : a > b;
    });
    std::vector<bool> drop(items.size(), false);
    for (std::size_t i = 0; i < items.size() - capacity; ++i) drop[order[i]] = true;
    std::vector<const T*> kept;
    // One pass in index order keeps both the kept and the dropped lists in file order.
    for (std::size_t i = 0; i < items.size(); ++i) (drop[i] ? dropped : kept).push_back(items[i]);
    items.swap(kept);
    return dropped;
}

// An airport without runways scores 0, so fit leaves it out before any airport that has one.
double longest_runway(const Airport& a)
{
    double m = 0;
    for (const RunwayEnd& e : a.runways) m = std::max(m, e.length_m);
    return m;
}

// A frequency band of one kind of station, as the loader accepts it; a frequency outside it would
// also be wider than its column.
struct Band {
    // Inclusive bounds, checked when a station is filtered.
    double min, max;
    const char* unit;
};

// Filters the stations, trims them to capacity by range and appends one OutFile with a line per
// station; `written` receives the number kept. The file is added to `outs` even when no station is
// kept.
void write_stations(const char* file, const char* what, const char* freq_format, const Band& band,
                    const std::vector<Station>& all, int capacity, const std::string& input, const ReadStatus& status,
                    const Options& o, std::ostream& log, int& written, std::deque<OutFile>& outs)
{
    std::vector<const Station*> keep;
    std::vector<std::string> bad_ident, bad_freq;
    for (const Station& s : all) {
        // Stations outside the region are skipped silently, unlike those with a bad ident or
        // frequency.
        if (o.region && !o.region->contains(s.lat, s.lon)) continue;
        if (!usable_ident(s.ident, station_ident_width)) {
            bad_ident.push_back(s.ident);
            continue;
        }
        // The test is negated so that a NaN frequency is left out too: every comparison with NaN
        // is false.
        if (!(s.freq >= band.min && s.freq <= band.max)) {
            char f[64];
            std::snprintf(f, sizeof f, freq_format, s.freq);
            bad_freq.push_back(s.ident + " " + s.name + " (" + f + " " + band.unit + ")");
            continue;
        }
        keep.push_back(&s);
    }
    tell_left_out(log, o.verbose,
                  std::string(file) + ": left out " + std::to_string(bad_ident.size()) + " " + what +
                      " whose ident does not fit 4 columns",
                  bad_ident);
    {
        char range[64];
        std::snprintf(range, sizeof range, "%g-%g %s", band.min, band.max, band.unit);
        tell_left_out(log, o.verbose,
                      std::string(file) + ": left out " + std::to_string(bad_freq.size()) + " " + what +
                          " whose frequency is outside " + range + " (or does not fit its column)",
                      bad_freq);
    }
    // Leaves out the stations of the shortest range first; among equal ranges the later in the
    // file goes first.
    const auto dropped = fit(keep, static_cast<std::size_t>(capacity), [](const Station& s) { return double(s.range_nm); });
    if (!dropped.empty()) {
        int longest = 0;
        std::vector<std::string> names;
        for (const Station* s : dropped) {
            longest = std::max(longest, s->range_nm);
            names.push_back(s->ident + " " + s->name + " (" + std::to_string(s->range_nm) + " nm)");
        }
        tell_left_out(log, o.verbose,
                      std::string(file) + ": left out " + std::to_string(dropped.size()) + " " + what +
                          " of the shortest range (up to " + std::to_string(longest) + " nm) to fit " +
                          std::to_string(capacity),
                      names);
    }
    // Even an empty station list gives a file with its header; the emptiness check near the end of
    // convert decides whether it may replace the old one.
    OutFile& out = outs.emplace_back(o.out_dir, file);
    out.header((std::string(what) + ": ident, latitude, longitude, frequency, name").c_str(), input, status, o);
    char line[256];
    for (const Station* s : keep) {
        char freq[32];
        std::snprintf(freq, sizeof freq, freq_format, s->freq);
        // Ident left-aligned in 4 columns, latitude and longitude 11 wide with six decimals,
        // frequency right-aligned in 8, two blanks, then the name; a frequency of 113.9 with
        // "%.2f" becomes "  113.90".
        std::snprintf(line, sizeof line, "%-4s%11.6f%11.6f%8s  %s", s->ident.c_str(), s->lat, s->lon, freq,
                      clean_name(s->name).c_str());
        out.line(line);
    }
    // Read by the emptiness check at the end of convert.
    written = static_cast<int>(keep.size());
}

}  // namespace

// The bounds are inclusive. When west exceeds east the box crosses the 180th meridian, so a
// longitude needs only to be east of west or west of east: with west 170 and east -170, 175 and
// -175 are inside but 0 is not.
bool Region::contains(double lat, double lon) const
{
    if (lat < south || lat > north) return false;
    return west <= east ? (lon >= west && lon <= east) : (lon >= west || lon <= east);
}

// Wants exactly four numbers, each followed by a single comma except the last, and nothing else:
// from_chars takes no blank and no plus sign, so "45,-10,60,5" is accepted and "45, -10,60,5"
// refused.
std::optional<Region> parse_region(const std::string& text)
{
    double v[4];
    const char* p = text.data();
    const char* end = text.data() + text.size();
    for (int i = 0; i < 4; ++i) {
        const auto r = std::from_chars(p, end, v[i]);
        // from_chars also parses "inf" and "nan"; both are refused here.
        if (r.ec != std::errc{} || !std::isfinite(v[i])) return std::nullopt;
        p = r.ptr;
        if (i < 3) {
            if (p == end || *p != ',') return std::nullopt;
            ++p;
        }
    }
    if (p != end) return std::nullopt;
    const Region r{v[0], v[1], v[2], v[3]};
    // South may not exceed north, but west may exceed east, which marks a box crossing the 180th
    // meridian.
    if (r.south > r.north || std::fabs(r.south) > 90 || std::fabs(r.north) > 90 || std::fabs(r.west) > 180 ||
        std::fabs(r.east) > 180)
        return std::nullopt;
    return r;
}

Result convert(const Options& o, std::ostream& log)
{
    Result result;
    std::error_code ec;
    // The error code is ignored; is_directory decides, so a folder that already existed passes as
    // well as a new one.
    std::filesystem::create_directories(o.out_dir, ec);
    if (!std::filesystem::is_directory(o.out_dir)) {
        log << o.out_dir << ": cannot create the output folder\n";
        result.outputs_ok = false;
        return result;
    }
    const ReadOptions read_options{&log, o.max_line_reports, o.max_input_bytes, o.max_input_records};

    // Every input is read before anything is written: a broken one leaves all old files in place.
    std::vector<std::string> faults;  // what is wrong with the inputs, said once reading is done
    bool unreadable_input = false;    // an input the reader has already said it could not read whole
    // A read that did not open, stopped early or skipped lines clears inputs_ok, but skipped lines
    // alone do not stop writing: they lead to exit status 3. Only the first matching fault in the
    // chain is recorded for each input.
    const auto judge = [&](const std::string& path, const char* kind, const ReadStatus& s, std::size_t records) {
        result.unreadable_lines += s.unreadable;
        if (!s.opened || !s.complete || s.unreadable > 0) result.inputs_ok = false;
        if (!s.failure.empty())
            unreadable_input = true;
        else if (!s.layout_known)
            faults.push_back(path + ": not a " + kind + " file (no version line at its start)");
        else if (!s.ended && s.unterminated)
            // Some data sets leave the end row out, so its absence alone is only noted; a last
            // line without its line end as well is a file cut short.
            faults.push_back(path + ": ends inside a line without an end-of-data line (99): the file is cut short");
        else if (records == 0)
            faults.push_back(path + ": holds no record that could be read");
    };
    // nav.dat is read first, because its localizers give the runway ends their ILS frequencies.
    std::vector<Station> vors, ndbs;
    std::vector<Localizer> localizers;
    ReadStatus nav_status;
    if (!o.nav_path.empty()) {
        nav_status = read_nav_dat(o.nav_path, vors, ndbs, localizers, read_options);
        judge(o.nav_path, "nav.dat", nav_status, vors.size() + ndbs.size() + localizers.size());
    }
    std::vector<Airport> airports;
    ReadStatus apt_status;
    if (!o.apt_path.empty()) {
        apt_status = read_apt_dat(o.apt_path, airports, read_options);
        judge(o.apt_path, "apt.dat", apt_status, airports.size());
    }
    std::vector<Intersection> fixes;
    ReadStatus fix_status;
    if (!o.fix_path.empty()) {
        fix_status = read_fix_dat(o.fix_path, fixes, read_options);
        judge(o.fix_path, "fix.dat", fix_status, fixes.size());
    }
    // Returning here leaves replaced false, which the command turns into exit status 1.
    if (unreadable_input || !faults.empty()) {
        result.inputs_ok = false;
        for (const std::string& f : faults) log << f << '\n';
        log << "Nothing written: the files in " << o.out_dir << " are left as they were\n";
        return result;
    }

    std::deque<OutFile> outs;  // stable references while files are added
    if (!o.nav_path.empty()) {
        // VOR frequencies are written with two decimals and NDB frequencies with one, each checked
        // against its own band.
        write_stations("vor.txt", "VOR stations", "%.2f", Band{navlimits::vhf_nav_min_mhz, navlimits::vhf_nav_max_mhz, "MHz"},
                       vors, o.limits.vor, o.nav_path, nav_status, o, log, result.vor, outs);
        write_stations("ndb.txt", "NDB stations", "%.1f", Band{navlimits::ndb_min_khz, navlimits::ndb_max_khz, "kHz"},
                       ndbs, o.limits.ndb, o.nav_path, nav_status, o, log, result.ndb, outs);
    }

    if (!o.apt_path.empty()) {
        // Runways whose ends coincide or lie absurdly far apart, and airports whose elevation is
        // beyond any on earth, are data errors; their length or elevation would not fit its column.
        std::vector<std::string> bad_length, bad_elevation;
        // Runway ends come in pairs, and the length is taken from the first end of each pair;
        // after rounding it must be at least 1 m, so a length of 0.4 m becomes 0 and the runway is
        // left out.
        for (Airport& a : airports) {
            if (a.elev_ft < navlimits::elevation_min_ft || a.elev_ft > navlimits::elevation_max_ft) {
                bad_elevation.push_back(a.ident + " " + a.name + " (" + std::to_string(a.elev_ft) + " ft)");
                continue;
            }
            std::vector<RunwayEnd> kept;
            for (std::size_t e = 0; e + 1 < a.runways.size(); e += 2) {
                const double length = std::round(a.runways[e].length_m);
                if (length >= 1 && length <= navlimits::runway_max_m) {
                    kept.push_back(a.runways[e]);
                    kept.push_back(a.runways[e + 1]);
                } else {
                    bad_length.push_back(a.ident + " " + a.runways[e].designator + "/" + a.runways[e + 1].designator +
                                         " (" + std::to_string(static_cast<long long>(length)) + " m)");
                }
            }
            a.runways.swap(kept);
        }
        // The airports with a bad elevation go only after the loop; they are removed before any
        // pointer into `airports` is taken below, so those pointers stay valid.
        std::erase_if(airports, [](const Airport& a) {
            return a.elev_ft < navlimits::elevation_min_ft || a.elev_ft > navlimits::elevation_max_ft;
        });
        {
            char range[96];
            std::snprintf(range, sizeof range, "outside %g..%g ft", navlimits::elevation_min_ft, navlimits::elevation_max_ft);
            tell_left_out(log, o.verbose,
                          "apt.txt, rwy.txt: left out " + std::to_string(bad_elevation.size()) +
                              " airports whose elevation is " + range + ", and their runways",
                          bad_elevation);
            std::snprintf(range, sizeof range, "under 1 m or over %g m", navlimits::runway_max_m);
            tell_left_out(log, o.verbose,
                          "rwy.txt: left out " + std::to_string(bad_length.size() * 2) +
                              " runway ends whose runway length is " + range,
                          bad_length);
        }

        std::unordered_map<std::string, double> ils;  // "KSFO 28L" -> MHz, the first listed
        std::vector<std::string> bad_ils;
        for (const Localizer& l : localizers) {
            if (l.freq_mhz >= navlimits::vhf_nav_min_mhz && l.freq_mhz <= navlimits::vhf_nav_max_mhz) {
                // emplace leaves an existing key untouched, which keeps the first listed
                // frequency.
                ils.emplace(l.airport + " " + l.runway, l.freq_mhz);
            } else {
                char f[64];
                std::snprintf(f, sizeof f, "%.2f MHz", l.freq_mhz);
                bad_ils.push_back(l.airport + " " + l.runway + " (" + f + ")");
            }
        }
        {
            char range[64];
            std::snprintf(range, sizeof range, "%g-%g MHz", navlimits::vhf_nav_min_mhz, navlimits::vhf_nav_max_mhz);
            tell_left_out(log, o.verbose,
                          "rwy.txt: left out " + std::to_string(bad_ils.size()) + " ILS whose frequency is outside " +
                              range + " (or does not fit its column)",
                          bad_ils);
        }
        int ils_used = 0;
        for (Airport& a : airports)
            for (RunwayEnd& e : a.runways)
                if (const auto it = ils.find(a.ident + " " + e.designator); it != ils.end()) {
                    e.ils_mhz = it->second;
                    ++ils_used;
                }

        std::vector<const Airport*> keep;
        std::vector<std::string> no_position, bad_ident, bad_designator;
        for (const Airport& a : airports) {
            // Without a region they are reported; with one they are skipped silently, since there
            // is no telling whether they lie inside.
            if (!a.has_position) {
                if (!o.region) no_position.push_back(a.ident);
                continue;
            }
            if (o.region && !o.region->contains(a.lat, a.lon)) continue;
            if (!usable_ident(a.ident, airport_ident_width)) {
                bad_ident.push_back(a.ident);
                continue;
            }
            // A bad designator is reported but its airport is kept; such ends are neither counted
            // by count_ends nor written.
            for (const RunwayEnd& e : a.runways)
                if (!usable_ident(e.designator, designator_width)) bad_designator.push_back(a.ident + " " + e.designator);
            keep.push_back(&a);
        }
        tell_left_out(log, o.verbose, "apt.txt: left out " + std::to_string(no_position.size()) +
                                          " airports without any runway or helipad position", no_position);
        tell_left_out(log, o.verbose, "apt.txt: left out " + std::to_string(bad_ident.size()) +
                                          " airports whose code does not fit 4 columns", bad_ident);
        tell_left_out(log, o.verbose, "rwy.txt: left out " + std::to_string(bad_designator.size()) +
                                          " runway ends whose designator does not fit 4 columns", bad_designator);

        // Counted afresh each time, because steps 1 and 2 change `keep`.
        const auto count_ends = [&] {
            std::size_t n = 0;
            for (const Airport* a : keep)
                for (const RunwayEnd& e : a->runways) n += usable_ident(e.designator, designator_width);
            return n;
        };
        const std::size_t airport_cap = static_cast<std::size_t>(o.limits.airports);
        const std::size_t runway_cap = static_cast<std::size_t>(o.limits.runways);

        // 1. Closed airports and their runways, when anything does not fit.
        if (keep.size() > airport_cap || count_ends() > runway_cap) {
            std::vector<std::string> names;
            std::size_t ends = 0;
            std::vector<const Airport*> open;
            for (const Airport* a : keep) {
                if (a->closed) {
                    names.push_back(a->ident + " " + a->name);
                    ends += a->runways.size();
                } else {
                    open.push_back(a);
                }
            }
            keep.swap(open);
            tell_left_out(log, o.verbose,
                          "apt.txt, rwy.txt: left out " + std::to_string(names.size()) +
                              " closed airports and their " + std::to_string(ends) + " runway ends to fit " +
                              std::to_string(airport_cap) + " airports and " + std::to_string(runway_cap) +
                              " runway ends",
                          names);
        }
        // 2. Airports whose longest runway is shortest, with their runways.
        {
            // When step 1 already made the airports fit, fit leaves nothing out and the report
            // prints nothing.
            const auto dropped = fit(keep, airport_cap, longest_runway);
            std::vector<std::string> names;
            for (const Airport* a : dropped) names.push_back(a->ident + " " + a->name);
            tell_left_out(log, o.verbose,
                          "apt.txt, rwy.txt: left out " + std::to_string(names.size()) +
                              " airports with the shortest runways, and their runways, to fit " +
                              std::to_string(airport_cap),
                          names);
        }
        // 3. The shortest runways (both ends of each) until the ends fit.
        std::vector<bool> runway_dropped;  // per runway end, indexed through `first_end`
        // Prefix sums of end counts: airports with 2, 4 and 0 ends give 0,2,6,6, and end e of
        // airport i sits at first_end[i] + e.
        std::vector<std::size_t> first_end(keep.size() + 1, 0);
        for (std::size_t i = 0; i < keep.size(); ++i) first_end[i + 1] = first_end[i] + keep[i]->runways.size();
        runway_dropped.assign(first_end.back(), false);
        std::size_t ends = count_ends();
        if (ends > runway_cap) {
            struct Pair {
                std::size_t airport, end;  // the first end of the pair
                double length;
            };
            std::vector<Pair> pairs;
            for (std::size_t i = 0; i < keep.size(); ++i)
                for (std::size_t e = 0; e + 1 < keep[i]->runways.size(); e += 2)
                    pairs.push_back(Pair{i, e, keep[i]->runways[e].length_m});
            // A stable sort keeps runways of equal length in airport order. Pairs go shortest
            // first until the ends fit: with a cap of 3 and 6 ends on runways of 800, 1200 and
            // 2000 m, dropping 800 leaves 4 and dropping 1200 leaves 2.
            std::stable_sort(pairs.begin(), pairs.end(), [](const Pair& a, const Pair& b) { return a.length < b.length; });
            std::vector<std::string> names;
            double longest = 0;
            for (std::size_t p = 0; p < pairs.size() && ends > runway_cap; ++p) {
                const Airport& a = *keep[pairs[p].airport];
                for (std::size_t e = pairs[p].end; e < pairs[p].end + 2; ++e) {
                    runway_dropped[first_end[pairs[p].airport] + e] = true;
                    if (usable_ident(a.runways[e].designator, designator_width)) --ends;
                }
                longest = std::max(longest, pairs[p].length);
                names.push_back(a.ident + " " + a.runways[pairs[p].end].designator + "/" +
                                a.runways[pairs[p].end + 1].designator + " (" +
                                std::to_string(static_cast<int>(std::lround(pairs[p].length))) + " m)");
            }
            tell_left_out(log, o.verbose,
                          "rwy.txt: left out " + std::to_string(names.size() * 2) +
                              " runway ends of the shortest runways (up to " +
                              std::to_string(static_cast<int>(std::lround(longest))) + " m) to fit " +
                              std::to_string(runway_cap),
                          names);
        }

        OutFile& apt = outs.emplace_back(o.out_dir, "apt.txt");
        apt.header("airports: code, latitude, longitude, elevation (ft), name", o.apt_path, apt_status, o);
        OutFile& rwy = outs.emplace_back(o.out_dir, "rwy.txt");
        rwy.header("runway ends: airport, runway, latitude, longitude, heading (deg true), length (m), "
                   "ILS frequency (MHz), heading again",
                   o.apt_path, apt_status, o);
        char line[256];
        for (std::size_t i = 0; i < keep.size(); ++i) {
            const Airport& a = *keep[i];
            // Elevations were checked above: at most 6 characters for the 6 columns.
            std::snprintf(line, sizeof line, "%-4s%11.6f%11.6f %6d;%s", a.ident.c_str(), a.lat, a.lon, a.elev_ft,
                          clean_name(a.name).c_str());
            apt.line(line);
            ++result.airports;
            for (std::size_t e = 0; e < a.runways.size(); ++e) {
                const RunwayEnd& r = a.runways[e];
                if (runway_dropped[first_end[i] + e] || !usable_ident(r.designator, designator_width)) continue;
                // "KSFO 28L": code in columns 0-3, designator in 4-7 (a blank first when it fits).
                char ident[16];
                // A designator of up to three characters gets a blank first ("KSFO 28L"); a
                // four-character one fills columns 4 to 7 with no blank.
                if (r.designator.size() < designator_width)
                    std::snprintf(ident, sizeof ident, "%-4s %-3s", a.ident.c_str(), r.designator.c_str());
                else
                    std::snprintf(ident, sizeof ident, "%-4s%-4s", a.ident.c_str(), r.designator.c_str());
                // Lengths were checked above (1 m .. runway_max_m): at most 5 characters.
                const int length = static_cast<int>(std::lround(r.length_m));
                // n is the length written so far, where the ILS part is appended.
                int n = std::snprintf(line, sizeof line, "%s%11.6f%11.6f%5.1f%5d", ident, r.lat, r.lon,
                                      r.heading_deg, length);
                // Only matched ends carry a frequency above zero; others end with the length.
                if (r.ils_mhz > 0)
                    std::snprintf(line + n, sizeof line - static_cast<std::size_t>(n), " %6.2f %5.1f", r.ils_mhz,
                                  r.heading_deg);
                rwy.line(line);
                ++result.runways;
            }
        }
        // Without nav.dat there are no localizers, so this is said even without verbose.
        if (o.nav_path.empty())
            log << "rwy.txt: no nav.dat read, so no runway carries an ILS frequency\n";
        else if (o.verbose)
            log << "rwy.txt: " << ils_used << " of " << localizers.size() << " ILS matched a runway end\n";
    }

    if (!o.fix_path.empty()) {
        std::vector<const Intersection*> keep;
        std::vector<std::string> bad_ident;
        for (const Intersection& f : fixes) {
            if (o.region && !o.region->contains(f.lat, f.lon)) continue;
            if (!usable_ident(f.ident, waypoint_ident_width)) {
                bad_ident.push_back(f.ident);
                continue;
            }
            keep.push_back(&f);
        }
        tell_left_out(log, o.verbose, "wpt.txt: left out " + std::to_string(bad_ident.size()) +
                                          " intersections whose name does not fit 5 columns", bad_ident);
        const std::size_t cap = static_cast<std::size_t>(o.limits.waypoints);
        // Unlike the other kinds, intersections are cut by file order: those past the cap are left
        // out.
        if (keep.size() > cap) {
            std::vector<std::string> names;
            for (std::size_t i = cap; i < keep.size(); ++i) names.push_back(keep[i]->ident);
            keep.resize(cap);
            tell_left_out(log, o.verbose,
                          "wpt.txt: left out the last " + std::to_string(names.size()) + " intersections to fit " +
                              std::to_string(cap),
                          names);
        }
        OutFile& out = outs.emplace_back(o.out_dir, "wpt.txt");
        out.header("intersections: name, latitude, longitude", o.fix_path, fix_status, o);
        char line[64];
        for (const Intersection* f : keep) {
            // The latitude ends at column 14; the longitude starts with a blank or its sign at 15.
            std::snprintf(line, sizeof line, "%-5s%10.6f%11.6f", f->ident.c_str(), f->lat, f->lon);
            out.line(line);
        }
        result.waypoints = static_cast<int>(keep.size());
    }

    // Without a region, an input that held records of a kind must give some in its file: an empty
    // file there means the data were not what they seemed, and the old file is better.
    if (!o.region) {
        // These counts are taken after the length and elevation checks but before region, width
        // and capacity, so a kind that had records after those checks yet wrote none refuses the
        // whole write.
        std::size_t runway_ends = 0;
        for (const Airport& a : airports) runway_ends += a.runways.size();
        const struct {
            const char* file;
            std::size_t read;
            int written;
        } kinds[] = {{"vor.txt", vors.size(), result.vor},           {"ndb.txt", ndbs.size(), result.ndb},
                     {"rwy.txt", runway_ends, result.runways},       {"apt.txt", airports.size(), result.airports},
                     {"wpt.txt", fixes.size(), result.waypoints}};
        bool empty = false;
        for (const auto& k : kinds)
            if (k.read > 0 && k.written == 0) {
                log << k.file << ": none of the " << k.read << " records read could be written\n";
                empty = true;
            }
        if (empty) {
            result.outputs_ok = false;
            log << "Nothing written: the files in " << o.out_dir << " are left as they were\n";
            return result;
        }
    }

    // All temporaries first; only when every one is written are the old files replaced.
    for (OutFile& out : outs) {
        if (out.write_temp(log)) continue;
        result.outputs_ok = false;
        for (OutFile& f : outs) f.discard();
        log << "Nothing written: the files in " << o.out_dir << " are left as they were\n";
        return result;
    }
    // Files are renamed in turn; a failed rename discards that file's temporary and clears
    // outputs_ok, so replaced stays false.
    for (OutFile& out : outs) {
        if (out.commit(log)) continue;
        result.outputs_ok = false;
        out.discard();
    }
    result.replaced = result.outputs_ok;

    // The counts are those prepared for writing; the line is printed after a failed rename too.
    log << "Wrote " << result.vor << " VOR, " << result.ndb << " NDB, " << result.runways << " runway ends, "
        << result.airports << " airports, " << result.waypoints << " intersections to " << o.out_dir << '\n';
    return result;
}

}  // namespace navconv
