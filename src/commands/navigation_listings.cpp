// Listings on the EFIS console page (airports, navigation targets, the database search) and the
// runway for the wind.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "commands/arguments.h"
#include "commands/navigation_commands.h"
#include "commands/navigation_names.h"
#include "core/efis_lines.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "settings/settings_globals.h"

namespace {

// Radius in nm used when -r is given without a readable number after it; a bare "dir ap" or "dir
// nav" uses std_range instead.
constexpr double DEFAULT_RADIUS_NM = 50.0;
// Only a METAR wind stronger than this lets a runway closer to the wind replace the first ILS
// runway found; in calmer air the first one is kept unless a later one has the same wind
// difference and is longer.
constexpr double BESTRUNWAY_MIN_WIND_KT = 3.0;

// The format attribute makes the compiler check each call's arguments against its printf-style
// format.
void line(std::int32_t color, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Formats into a 512-byte buffer, so longer text is cut off, then adds it as one page line in the
// current EFIS font size.
void line(std::int32_t color, const char* format, ...)
{
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    add_efisline(text, efis_fontsize, color);
}

void lines(std::int32_t color, std::initializer_list<const char*> texts)
{
    for (const char* t : texts) add_efisline(t, efis_fontsize, color);
}

// Once the page buffer is full nothing more can be shown, so the searches stop.
bool page_full() { return efiscurrline + 1 >= EFIS_LINE_COUNT; }

// Every listing starts here, so its lines begin on an emptied page with efismode set to 2.
void start_page()
{
    clear_efislines();
    efismode = 2;
}

// Takes database coordinates in degrees and converts them with RAD; navigation targets are passed
// to calc_distance directly, without this conversion.
TARGET_DIST distance_to(double lat_deg, double lon_deg)
{
    TARGET_DIST d{};
    calc_distance(app->latitude, app->longitude, lat_deg * RAD, lon_deg * RAD, d);
    return d;
}

// Runways by airport code, in array order; made again when the runway array changes.
class RunwaysByAirport {
public:
    // Returns null when there is no runway array or the code has no runways; the returned vector
    // lives in the map and is replaced by the next rebuild.
    const std::vector<int>* find(const char* code)
    {
        if (!rw) return nullptr;
        // Rebuilds when either the array pointer or its count differs from the last build; count_
        // starting at -1 forces a build on the first call.
        if (rw != list_ || rwindexmax != count_) build();
        const auto it = map_.find(std::string_view(code));
        return it == map_.end() ? nullptr : &it->second;
    }

private:
    // The key is the ident up to its first blank, so "EDDF 25C" is filed under "EDDF"; idents
    // without a blank are skipped in both passes.
    void build()
    {
        map_.clear();
        names_.clear();
        names_.reserve(static_cast<std::size_t>(rwindexmax));
        // All names are stored before any string_view is taken from them, and the reserve keeps
        // names_ from reallocating, so the map's keys keep pointing at live strings.
        for (int i = 0; i < rwindexmax; ++i) {
            const char* blank = std::strchr(rw[i].ident, ' ');
            if (!blank) continue;
            names_.emplace_back(rw[i].ident, static_cast<std::size_t>(blank - rw[i].ident));
        }
        std::size_t k = 0;
        // This pass must skip exactly the entries the first pass skipped, so that k stays in step
        // with names_.
        for (int i = 0; i < rwindexmax; ++i)
            if (std::strchr(rw[i].ident, ' ')) map_[names_[k++]].push_back(i);
        list_ = rw;
        count_ = rwindexmax;
    }

    const NAVAID_INDEX* list_ = nullptr;
    int count_ = -1;
    std::vector<std::string> names_;
    std::unordered_map<std::string_view, std::vector<int>> map_;
};

RunwaysByAirport runways_by_airport;

// The distance is multiplied by NMILE to give nautical miles; a runway with a frequency above zero
// is listed as an ILS with its frequency and heading.
void airport_details(const AIRPORT_INDEX& p, const TARGET_DIST& d)
{
    line(EFIS_GREY, "  Elevation: %3.2f ft", p.elev);
    line(EFIS_GREY, "  Distance: %3.2f nm", d.distance * NMILE);
    line(EFIS_GREY, "  Fly-to heading: %3.2f deg", d.bearing);
    line(EFIS_GREY, "  Fly-to time: %ih %im", d.etehour, d.etemin);
    const std::vector<int>* runways = runways_by_airport.find(p.ident);
    if (!runways) return;
    for (int i : *runways) {
        const NAVAID_INDEX& r = rw[i];
        if (r.freq > 0.0)
            line(EFIS_GREY, "  ILS: %s %6.2f %3.1f (len %3.0f m)", r.name, r.freq, r.heading, r.length);
        else
            line(EFIS_GREY, "  Rnw: %s (len: %3.0f m)", r.name, r.length);
    }
}

struct DirOptions {
    bool details = false, help = false, range = false;
    double radius = DEFAULT_RADIUS_NM;
    // Holds " " when no search text was given, so the not-found line still has something to print.
    char filter[256] = " ";
    bool has_filter = false;
};

// Flags are matched by prefix, so "-range" also counts as -r. With "dir ap ed -r 100", word 2 "ED"
// becomes the filter and the radius is 100. A word 2 starting with '-' gives no filter.
DirOptions dir_options(const CommandLine& l)
{
    DirOptions o;
    for (int i = 1; i < l.count; ++i) {
        const char* w = l.word(i);
        if (std::strncmp(w, "-d", 2) == 0) o.details = true;
        if (std::strncmp(w, "-h", 2) == 0) o.help = true;
        if (std::strncmp(w, "-r", 2) == 0) {
            o.range = true;
            double r = 0.0;
            if (arg_double(l, i + 1, r)) o.radius = r;
        }
    }
    // A bare "dir ap" or "dir nav" turns on the range search and details, using std_range as the
    // radius.
    if (l.count == 2) {
        o.range = o.details = true;
        o.radius = std_range;
    } else if (l.word(2)[0] != '-') {
        upper_copy(o.filter, sizeof o.filter, l.word(2));
        o.has_filter = true;
    }
    return o;
}

// Without a range, an entry matches on the filter alone, so nothing matches when there is no
// filter. With a range, it must lie within the radius and also contain the filter if one was
// given. With radius 50 and filter "ED", "EDDF" at 30 nm matches and at 60 nm does not.
bool dir_match(const DirOptions& o, const char* ident, double nm)
{
    const bool text = o.has_filter && std::strstr(ident, o.filter);
    if (!o.range) return text;
    return nm < o.radius && (!o.has_filter || text);
}

void dir_airports(const DirOptions& o)
{
    if (o.help) {
        lines(EFIS_GREEN, {" ", "Usage: dir [ap/icao] [icao string] [-options]", "Options: ",
                           "-d detailed report including runways", "-r [range] defines range search",
                           "-h display help message", "Examples: ",
                           "  'dir ap' lists all airport in std range (50 nm)", "  'dir ap ed -r 100' lists all airports,",
                           "  icao including 'ed', range 100 nm"});
        return;
    }
    line(EFIS_GREEN, "Current AIRAC database has %i airports.", airportindexmax);
    if (o.has_filter)
        line(EFIS_GREEN, "Your search results for '%s':", o.filter);
    else
        line(EFIS_GREEN, "Search for airports in %3.0f nm range:", o.radius);
    bool found = false;
    // The scan stops once the page is full, so later airports are never reached.
    for (int i = 0; icao && i < airportindexmax && !page_full(); ++i) {
        const AIRPORT_INDEX& p = icao[i];
        // With neither a range nor a filter nothing can match, so the scan ends at once.
        if (!o.range && !o.has_filter) break;
        // For a pure text search, entries are skipped before their distance is computed.
        if (o.has_filter && !o.range && !std::strstr(p.ident, o.filter)) continue;
        const TARGET_DIST d = distance_to(p.lat, p.lon);
        if (!dir_match(o, p.ident, d.distance * NMILE)) continue;
        found = true;
        line(EFIS_GREEN, "%s: %s", p.ident, p.name);
        if (o.details) airport_details(p, d);
    }
    if (!found) line(EFIS_GREEN, "%s not found.", o.filter);
}

void dir_targets(const DirOptions& o)
{
    if (o.help) {
        lines(EFIS_GREEN, {" ", "Usage: dir nav  [-options]", "Options: ", "-r [range] defines range search",
                           "-h display help message", "Examples: ",
                           "  'dir nav' lists all available nav targets in std range (50 nm)",
                           "  'dir nav ed -r 20' lists all nav targets,", "  in the range  of 20 nm"});
        return;
    }
    const Autopilot& a = *app;
    line(EFIS_GREEN, "Your regional AIRAC snapshot has %i targets.", a.targetcount);
    if (o.has_filter)
        line(EFIS_GREEN, "Your search results for '%s':", o.filter);
    else
        line(EFIS_GREEN, "Search for nav targets in %3.0f nm range:", o.radius);
    line(EFIS_GREEN, " ");
    bool found = false;
    // The count is capped at MAX_TARGETS so the loop stays inside the targets array.
    const int n = a.targetcount < MAX_TARGETS ? a.targetcount : MAX_TARGETS;
    for (int i = 0; i < n && !page_full(); ++i) {
        const TARGET_INDEX& e = a.targets[i];
        // Kinds 5, 9 and 12 are printed as VOR, NDB and FIX; kind 4 reaches the default case and
        // is printed as GPS.
        if (e.type != 5 && e.type != 9 && e.type != 12 && e.type != 4) continue;  // listed kinds only
        TARGET_DIST d{};
        calc_distance(a.latitude, a.longitude, e.lat, e.lon, d);
        const double nm = d.distance * NMILE;
        if (!dir_match(o, e.ident, nm)) continue;
        found = true;
        switch (e.type) {
        case 5: line(EFIS_GREY, "  VOR: %.5s %6.2f %4.0f %4.1f (%s)", e.ident, e.freq, nm, d.bearing, e.name); break;
        case 9: line(EFIS_GREY, "  NDB: %.5s %4.1f %4.0f %4.1f (%s)", e.ident, e.freq, nm, d.bearing, e.name); break;
        case 12: line(EFIS_GREY, "  FIX: %.5s %4.0f %4.1f", e.ident, nm, d.bearing); break;
        default: line(EFIS_GREY, "  GPS: %s %4.0f %4.1f", e.ident, nm, d.bearing); break;
        }
    }
    if (!found) line(EFIS_GREEN, "%s not found.", o.filter);
}

// `text` (already in capitals) within `field` compared in capitals.
bool contains_upper(const char* field, const char* text)
{
    // The field is copied into a 256-byte capitals buffer, so the test ignores case, and text
    // beyond that length is never searched.
    char up[256];
    upper_copy(up, sizeof up, field);
    return std::strstr(up, text) != nullptr;
}

// Every word except -h flags is joined with single blanks and put in capitals, so "find Hong Kong"
// searches for "HONG KONG". A bare "find" searches for the empty string, which strstr finds in
// every entry.
void find_text(const CommandLine& l)
{
    std::string joined;
    bool help = false;
    for (int i = 1; i < l.count; ++i) {
        if (std::strncmp(l.word(i), "-h", 2) == 0) {
            help = true;
            continue;
        }
        if (!joined.empty()) joined += ' ';
        joined += l.word(i);
    }
    char text[256];
    upper_copy(text, sizeof text, joined.c_str());
    start_page();
    if (help) {
        lines(EFIS_GREEN, {" ", "Usage: find [anystring/substring] [-options]", "Options: ",
                           "-h display help message", "Examples: ",
                           "  'find Hong' lists all targets available in the database ",
                           "  including 'Hong' in the long name"});
        return;
    }
    // Once anything has matched, every later not-found line is suppressed as well.
    bool found = false;  // one flag for all sections: a not-found line only while nothing matched

    line(EFIS_GREEN, "Current AIRAC database has %i airports.", airportindexmax);
    line(EFIS_GREEN, "Your search results for '%s':", text);
    for (int i = 0; icao && i < airportindexmax && !page_full(); ++i) {
        const AIRPORT_INDEX& p = icao[i];
        if (!contains_upper(p.name, text) && !contains_upper(p.ident, text)) continue;
        found = true;
        line(EFIS_GREEN, "%s: %s", p.ident, p.name);
        airport_details(p, distance_to(p.lat, p.lon));
    }
    if (!found) line(EFIS_GREEN, "%s not found in airport database", text);

    // Each format receives the ident, frequency, distance in nm, bearing, ETE hours and ETE
    // minutes, and name, in that order.
    auto navaids = [&](const NAVAID_INDEX* list, int count, const char* kind, const char* format) {
        line(EFIS_GREEN, " ");
        line(EFIS_GREEN, "Current AIRAC database has %i %s.", count, kind);
        line(EFIS_GREEN, "Your search results for '%s':", text);
        for (int i = 0; list && i < count && !page_full(); ++i) {
            const NAVAID_INDEX& n = list[i];
            if (!contains_upper(n.name, text) && !contains_upper(n.ident, text)) continue;
            found = true;
            const TARGET_DIST d = distance_to(n.lat, n.lon);
            line(EFIS_GREY, format, n.ident, n.freq, d.distance * NMILE, d.bearing, d.etehour, d.etemin, n.name);
        }
    };
    navaids(vor, vorindexmax, "VOR's", "VOR: %s %6.2f %4.0f %4.1f %ih %im (%s)");
    if (!found) line(EFIS_GREEN, "%s not found in VOR database", text);
    navaids(ndb, ndbindexmax, "NDB's", "NDB: %s %4.1f %4.0f %4.1f %ih %im (%s)");

    line(EFIS_GREEN, " ");
    line(EFIS_GREEN, "Current AIRAC database has %i intersections.", waypointindexmax);
    line(EFIS_GREEN, "Your search results for '%s':", text);
    // Intersections are matched on their ident only.
    for (int i = 0; wp && i < waypointindexmax && !page_full(); ++i) {
        const WAYPOINT_INDEX& w = wp[i];
        if (!contains_upper(w.ident, text)) continue;
        found = true;
        const TARGET_DIST d = distance_to(w.lat, w.lon);
        line(EFIS_GREY, "FIX: %s %4.0f %4.1f %ih %im", w.ident, d.distance * NMILE, d.bearing, d.etehour, d.etemin);
    }
    if (!found) line(EFIS_GREEN, "%s not found in FIX database", text);

    line(EFIS_GREEN, " ");
    line(EFIS_GREEN, "Current AIRAC database has %i user fixes.", fixindexmax);
    line(EFIS_GREEN, "Your search results for '%s':", text);
    for (int i = 0; fix && i < fixindexmax && !page_full(); ++i) {
        const NAVAID_INDEX& f = fix[i];
        if (!contains_upper(f.name, text) && !contains_upper(f.ident, text)) continue;
        found = true;
        const TARGET_DIST d = distance_to(f.lat, f.lon);
        line(EFIS_GREY, "USR FIX: %s %4.0f %4.1f %ih %im (%s)", f.ident, d.distance * NMILE, d.bearing, d.etehour,
             d.etemin, f.name);
    }
    if (!found) line(EFIS_GREEN, "%s not found in USR FIX database", text);
}

// Writes one line, with name substituted into format, to the debug file.
void log_error(const char* format, const char* name)
{
    char text[400];
    std::snprintf(text, sizeof text, format, name);
    add_dbgfile(text);
}

void find_best_runway(const CommandLine& l)
{
    Autopilot& a = *app;
    char name[256];
    // Without an airport word the name becomes "undefined", which then goes through the normal
    // lookup.
    if (l.count == 2) {
        std::snprintf(name, sizeof name, "undefined");
    } else if (!name_words(l, 2, name, sizeof name)) {
        reply(0, "Airport not found.");
        log_error("ERROR: Command 'find bestrunway' has not found airport '%s' ", "");
        return;
    }
    double elev = 0.0;
    bool found = false;
    // Requires an exact ident match; if several entries match, the last one gives the elevation.
    for (int i = 0; icao && i < airportindexmax; ++i)
        if (std::strcmp(icao[i].ident, name) == 0) {
            elev = icao[i].elev;
            found = true;
        }
    if (!found) {
        char first[256];
        upper_copy(first, sizeof first, l.word(2));
        // "home_airport", in any case, falls back to the stored home airport code with elevation
        // 0, but only while a home airport is defined.
        if (std::strcmp(first, "HOME_AIRPORT") == 0 && homedefined) {
            upper_copy(name, sizeof name, ICAO_home);
            elev = 0.0;
        } else {
            reply(0, "Airport not found.");
            log_error("ERROR: Command 'find bestrunway' has not found airport '%s' ", name);
            return;
        }
    }
    // Cleared first, so it stays 0 when no ILS runway is found.
    a.bestrunwayfound = 0;
    const NAVAID_INDEX* picked = nullptr;
    // The pick stores the ident, heading and length of the runway. It sets the target altitude to
    // the approach entry altitude plus the field elevation, converted with FEET, and sets apvmode
    // to 5. The altitude display is refreshed only when display is true.
    auto pick = [&](const NAVAID_INDEX& r, bool display) {
        picked = &r;
        a.bestrunwayfound = 1;
        std::snprintf(a.bestrunway, sizeof a.bestrunway, "%s", r.ident);
        a.bestrunwayheading = r.heading;
        a.bestrunwaylength = r.length;
        a.targetaltitude = (approach_entry_altitude + elev) * FEET;
        a.apvmode = 5;
        if (display) update_alt_display();
    };
    const std::vector<int>* runways = runways_by_airport.find(name);
    for (std::size_t k = 0; runways && k < runways->size(); ++k) {
        const NAVAID_INDEX& r = rw[(*runways)[k]];
        // Only runways with a frequency above zero, that is ILS runways, are considered.
        if (!(r.freq > 0.0)) continue;
        if (!picked) {
            pick(r, true);
            continue;
        }
        const double diff = std::fabs(headingdiff(a.metarwinddirection, r.heading));
        const double picked_diff = std::fabs(headingdiff(a.metarwinddirection, picked->heading));
        // With the wind from 250 at 10 kt, a runway heading 250 has a smaller absolute difference
        // than one heading 070 and replaces it.
        if (a.metarwindspeed > BESTRUNWAY_MIN_WIND_KT && diff < picked_diff) pick(r, true);
        if (picked->length < r.length && diff == std::fabs(headingdiff(a.metarwinddirection, picked->heading)))
            pick(r, false);
    }
    // When the airport has no ILS runway the failure is only logged, and no reply is given.
    if (!picked) {
        log_error("ERROR: Command 'find bestrunway' has not found a runway at airport '%s' ", name);
        return;
    }
    reply(0, "%s (%3.0f %3.0f/%3.0f %3.0f)", a.bestrunway, a.bestrunwayheading, a.metarwinddirection,
          a.metarwindspeed, a.bestrunwaylength);
    reply(2, "Runway %s selected, sir.", a.bestrunway);
}

}  // namespace

// Returns false for lines that are not "dir ap", "dir icao" or "dir nav", so another handler can
// claim them; result is never changed.
bool handle_directory(const CommandLine& l, bool&)
{
    if (!l.is(0, "dir")) return false;
    const bool airports = l.is(1, "ap", "icao");
    if (!airports && !l.is(1, "nav")) return false;
    const DirOptions o = dir_options(l);
    start_page();
    if (airports)
        dir_airports(o);
    else
        dir_targets(o);
    return true;
}

// Claims every "find" line: "find bestrunway" goes to the runway search, and any other form,
// including a bare "find", goes to the text search.
bool handle_find(const CommandLine& l, bool&)
{
    if (!l.is(0, "find")) return false;
    if (l.is(1, "bestrunway"))
        find_best_runway(l);
    else
        find_text(l);
    return true;
}
