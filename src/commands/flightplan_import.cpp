#include "commands/flightplan_import.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>

#include "commands/flightplan_commands.h"
#include "commands/flightplan_state.h"
#include "core/message_box.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "platform/xml/xml.h"
#include "settings/settings_globals.h"

// chosen_header reads these two flags: the plane header wins when both are set, and with both
// false only the minimal header is added.
bool fp_addplaneheader = false;
bool fp_addheliheader = false;

namespace {

using platform::xml::Document;
using platform::xml::Node;

// Longest identifier a waypoint line takes: longer ones are refused, not cut.
constexpr std::size_t max_ident_chars = 40;
// read_xml_firsttag copies at most this much text.
constexpr std::size_t tag_text_chars = 255;
// Target type code of an airport.
constexpr int type_airport = 13;

std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// Formats into a 512-byte buffer, so vsnprintf cuts any longer result to 511 characters rather
// than overrunning.
std::string format(const char* fmt, ...)
{
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof text, fmt, args);
    va_end(args);
    return text;
}

// An error at the line of `node` ("FILE:LINE: reason").
std::string at(const std::string& file, const Node& node, const std::string& reason)
{
    return file + ":" + std::to_string(node.valid() && node.line() > 0 ? node.line() : 1) + ": " + reason;
}

// Altitudes (ft) a plan can fly at: from below sea level (the Dead Sea) to well above airliners.
bool plausible_altitude(double ft) { return ft >= -1500.0 && ft <= 99999.0; }

// A single-precision number from the leading characters of `text` (as "%f" reads it): 0 when
// there is none. `ok` tells whether a number was there and nothing but blanks followed it.
float leading_float(const std::string& text, bool* ok = nullptr)
{
    const char* s = text.c_str();
    char* end = nullptr;
    errno = 0;
    // errno is cleared first because strtof only sets it on a range error, and a value left over
    // from an earlier call would mark a good number bad. Examples: "7  " gives 7 with ok true,
    // "12.5 ft" gives 12.5 with ok false, and "abc" gives 0 with ok false.
    const float v = std::strtof(s, &end);
    if (ok) {
        const char* p = end;
        while (p && (*p == ' ' || *p == '\t')) ++p;
        *ok = end != s && errno == 0 && std::isfinite(v) && p && *p == '\0';
    }
    return end == s ? 0.0f : v;
}

// Stricter than leading_float: the whole text must be one finite double, with nothing but blanks
// or tabs around it. Examples: " 350 " is accepted, while "", "35O" and "1e400" (ERANGE) are
// refused; callers ignore v after a refusal.
bool strict_number(const std::string& text, double& v)
{
    bool ok = false;
    const char* s = text.c_str();
    while (*s == ' ' || *s == '\t') ++s;
    char* end = nullptr;
    errno = 0;
    v = std::strtod(s, &end);
    if (end == s || errno != 0 || !std::isfinite(v)) return false;
    while (*end == ' ' || *end == '\t') ++end;
    ok = *end == '\0';
    return ok;
}

// Always returns at least one field: "" gives one empty field, "a,,b" gives three with an empty
// middle, and a trailing comma gives a trailing empty field.
std::vector<std::string> split_commas(const std::string& text)
{
    std::vector<std::string> out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t comma = text.find(',', from);
        out.push_back(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
        if (comma == std::string::npos) break;
        from = comma + 1;
    }
    return out;
}

// A text from the file as an error message shows it: control characters as '?', at most 60
// characters.
std::string shown(const std::string& text)
{
    // Example: a 70-character text becomes its first 60 characters with "..." appended, and a tab
    // inside it shows as '?'.
    std::string out = text.substr(0, 60);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
    return text.size() > 60 ? out + "..." : out;
}

// An identifier becomes one word of a command line: no blank, at most 40 characters.
bool check_ident(const std::string& file, const Node& node, const std::string& ident, std::string* error)
{
    // Blanks, tabs, CR and LF are tested before the general control-character test, so those four
    // get the more specific "has a blank" message.
    if (ident.find_first_of(" \t\r\n") != std::string::npos) {
        *error = at(file, node, "identifier '" + shown(ident) + "' has a blank");
        return false;
    }
    for (char c : ident) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
            *error = at(file, node, "identifier '" + shown(ident) + "' has a control character");
            return false;
        }
    }
    // The length test comes last. An identifier of exactly 40 characters still passes.
    if (ident.size() > max_ident_chars) {
        *error = at(file, node, "identifier '" + shown(ident.substr(0, max_ident_chars)) + "...' is over " +
                                    std::to_string(max_ident_chars) + " characters");
        return false;
    }
    return true;
}

// A latitude (hemispheres "NSns") or longitude ("EWew") in degrees, minutes and seconds.
bool coordinate(const std::string& text, const char* hemispheres, double& deg)
{
    // Only the first non-blank character is checked against the expected set, since parse_dms
    // accepts either set. This keeps a longitude field from being read as a latitude, and the
    // reverse.
    const std::size_t first = text.find_first_not_of(" \t");
    return first != std::string::npos && std::strchr(hemispheres, text[first]) &&
           parse_dms(text.c_str(), deg);
}

// The first element named `tag` at or after index `start` of the document's elements.
int first_tag(const std::vector<Node>& elements, const char* tag, int start, Node& found)
{
    // Returns the index just after the match, so passing it back as `start` goes on searching
    // after it; returns -1 when there is none. A negative start counts as 0.
    for (int i = std::max(start, 0); i < static_cast<int>(elements.size()); ++i) {
        if (std::strcmp(elements[i].name(), tag) == 0) {
            found = elements[i];
            return i + 1;
        }
    }
    return -1;
}

// Lines the header adds after the cruising altitude is known.
void add_header(ImportedPlan& p, ImportHeader header, double ground_alt_ft)
{
    // Every header kind starts with the two unit lines. The helicopter's climb wait is 200 ft
    // above the ground altitude: a ground altitude of 450 gives "wait altclimb 650.0".
    auto add = [&](std::string s) { p.lines.push_back(std::move(s)); };
    add("set speedunits knots");
    add("set distanceunits miles");
    switch (header) {
    case ImportHeader::plane:
        add("set apcontrol plane");
        add("set userinput on");
        add("autorudder on");
        add("run takeoff");
        add(format("set alt %3.1f", p.cruise_altitude_ft));
        break;
    case ImportHeader::heli:
        add("set apcontrol helicopter");
        add("set userinput on");
        add("autorudder off");
        add(format("set alt %3.1f", p.cruise_altitude_ft));
        add("set climb 1000.");
        add("landinglights on");
        add("navlights on");
        add("run speed 5.");
        add("maintain speed");
        add("run apv");
        add("head ch");
        add(format("wait altclimb %3.1f", ground_alt_ft + 200.0));
        add("set speed 80.");
        add("gear up");
        add("landinglights off");
        break;
    case ImportHeader::none:
        add("set userinput on");
        break;
    }
}

void add_landing(ImportedPlan& p)
{
    // Uses p.destination, which both converters check is non-empty before calling this. The lines
    // are appended in the order the runner executes them.
    p.lines.push_back("find bestrunway " + p.destination);
    for (const char* s : {"select approachentry", "flaps 1.", "wait distin 2.", "select ilsentry",
                          "wait distin 2.", "select bestrunway", "set ils", "stop aph", "stop apv"})
        p.lines.emplace_back(s);
    p.replies.emplace_back("Landing proc added.");
}

std::string waypoint_line(double alt_ft, double speed_kt, const std::string& ident, double lat, double lon)
{
    // Example: (8000, 120, "WP1", 47.5, 8.5) gives "waypoint 8000.0  120.0 WP1  47.50000000
    // 8.50000000", with each coordinate right-aligned in 12 characters.
    return format("waypoint %3.1f  %3.1f %s %12.8f %12.8f", alt_ft, speed_kt, ident.c_str(), lat, lon);
}

bool speed_known(const std::string& file, const Node& node, double speed_kt, std::string* error)
{
    // A negative speed is refused as well as zero.
    if (speed_kt > 0.0) return true;
    *error = at(file, node, "the aircraft's cruising speed is 0 kt; waypoint legs need one");
    return false;
}

// The simulator's own plan (".pln").
bool convert_pln(const std::string& file, const Document& doc, ImportHeader header, double speed_kt,
                 ImportedPlan& p, std::string* error)
{
    // elements is a flat list of the document's elements in order. Every lookup below starts at
    // index 0, so the first matching tag anywhere in the file is the one taken.
    const std::vector<Node> elements = doc.elements();
    Node n;
    double ground_alt_ft = 0.0;
    // The altitude is the third comma field of DepartureLLA. With fewer fields it is not an error:
    // the ground altitude stays 0, and the helicopter header then climbs to 200 ft.
    if (first_tag(elements, "DepartureLLA", 0, n) >= 0) {
        const std::vector<std::string> f = split_commas(n.getText());
        if (f.size() >= 3) {
            bool ok = false;
            ground_alt_ft = leading_float(f[2], &ok);
            if (!ok) {
                *error = at(file, n, "unreadable departure altitude '" + shown(f[2]) + "'");
                return false;
            }
            p.replies.push_back(format("Imported %f ground alt.", ground_alt_ft));
        } else {
            p.replies.emplace_back("No ground alt in flight plan.");
        }
    }
    // A DepartureID with empty text counts as absent, and no "set origin" line is written.
    if (first_tag(elements, "DepartureID", 0, n) >= 0 && !n.getText().empty()) {
        p.departure = n.getText();
        if (!check_ident(file, n, p.departure, error)) return false;
        p.lines.push_back("set origin " + p.departure);
        p.replies.push_back("Imported '" + p.departure + "' Departure ID.");
    }
    if (first_tag(elements, "DestinationID", 0, n) >= 0 && !n.getText().empty()) {
        p.destination = n.getText();
        if (!check_ident(file, n, p.destination, error)) return false;
        p.lines.push_back("set destination " + p.destination);
        p.replies.push_back("Imported '" + p.destination + "' Destination ID.");
    }
    // Without a cruising altitude every waypoint line would carry whatever the last import left.
    if (first_tag(elements, "CruisingAlt", 0, n) < 0) {
        *error = file + ":" + std::to_string(doc.root().line()) + ": no CruisingAlt";
        return false;
    }
    bool ok = false;
    // The whole text must be one number (leading blanks allowed), within plausible_altitude's
    // range.
    p.cruise_altitude_ft = leading_float(n.getText(), &ok);
    if (!ok || !plausible_altitude(p.cruise_altitude_ft)) {
        *error = at(file, n, "unreadable CruisingAlt '" + shown(n.getText()) + "'");
        return false;
    }
    p.replies.push_back(format("Imported '%f' CruisingALt.", p.cruise_altitude_ft));
    // The header is added only now, because the plane and helicopter headers write "set alt" with
    // the cruising altitude.
    add_header(p, header, ground_alt_ft);

    // Route points: each WorldPosition with the identifier of its own route point (the element
    // holding it); a point without one is WP1, WP2, ...
    int points = 0, unnamed = 0, waypoints = 0;
    // One line per point at the most (the first is the departure): more points than the table has
    // lines are refused before any is converted.
    const auto count = std::count_if(elements.begin(), elements.end(),
                                     [](const Node& e) { return std::strcmp(e.name(), "WorldPosition") == 0; });
    // The first point, the departure, gives no line, hence the + 1. The full count, with header,
    // landing and "end", is checked again in convert_document.
    if (count > MAX_FPLINES + 1) {
        *error = at(file, doc.root(), "the plan has " + std::to_string(count) + " route points, more than the " +
                                          std::to_string(MAX_FPLINES) + " lines a plan holds");
        return false;
    }
    // Each pass resumes the search after the previous match, through the index that first_tag
    // returns.
    for (int i = first_tag(elements, "WorldPosition", 0, n); i >= 0;
         i = first_tag(elements, "WorldPosition", i, n)) {
        ++points;
        const std::string pos = n.getText();
        p.replies.push_back("Imported '" + pos + "' PosBufer.");
        // The identifier is searched under the WorldPosition's parent element. Unnamed points are
        // numbered WP1, WP2, ... counting only among unnamed points.
        const Node ident_node = n.parent().findDescendant("ICAOIdent");
        std::string ident = ident_node.getText();
        if (ident.empty()) ident = "WP" + std::to_string(++unnamed);
        else if (!check_ident(file, ident_node, ident, error)) return false;
        p.replies.push_back("Imported '" + ident + "' IdentBufer.");
        const std::vector<std::string> f = split_commas(pos);
        double lat = 0.0, lon = 0.0;
        // The third comma field, the altitude, is not used for waypoints; every waypoint flies at
        // the cruising altitude.
        if (f.size() < 2 || !coordinate(f[0], "NSns", lat) || !coordinate(f[1], "EWew", lon)) {
            *error = at(file, n, "unreadable coordinate '" + shown(pos) + "'");
            return false;
        }
        // The departure's identifier and coordinates have still been checked before it is skipped.
        if (points == 1) continue;  // the departure: where the aircraft already is
        // The speed is checked only when a waypoint line is about to be written, so a plan with
        // nothing but the departure point needs no speed.
        if (!speed_known(file, n, speed_kt, error)) return false;
        p.lines.push_back(waypoint_line(p.cruise_altitude_ft, speed_kt, ident, lat, lon));
        p.replies.push_back("Imported '" + p.lines.back() + "' Waypoint.");
        ++waypoints;
    }
    // Only the plane header gets the landing procedure. Helicopter and bare imports end at their
    // last waypoint.
    if (header == ImportHeader::plane) {
        if (p.destination.empty()) {
            *error = file + ":" + std::to_string(doc.root().line()) +
                     ": no DestinationID for the landing procedure";
            return false;
        }
        // The last route points lie on the approach the landing procedure flies by itself.
        if (waypoints > 3) p.lines.resize(p.lines.size() - 2);
        add_landing(p);
    }
    return true;
}

// The text of child `name` of `node` ("" when absent).
std::string child_text(const Node& node, const char* name) { return node.getChildNode(name).getText(); }

// Only exactly "true" or "1" count; "True" or "yes" do not.
bool truthy(const std::string& s) { return s == "true" || s == "1"; }

// A FlightGear route-manager file (PropertyList, version 2).
bool convert_fg_route(const std::string& file, const Document& doc, ImportHeader header,
                      double speed_kt, ImportedPlan& p, std::string* error)
{
    const Node root = doc.root();
    const Node version = root.getChildNode("version");
    // A missing version node reads as "" and is refused, with the error placed at the root
    // element.
    if (version.getText() != "2") {
        *error = at(file, version.valid() ? version : root,
                    "FlightGear route version '" + shown(version.getText()) + "'; only version 2 is read");
        return false;
    }
    const Node dep_node = root.getChildNode("departure").getChildNode("airport");
    const Node dest_node = root.getChildNode("destination").getChildNode("airport");
    p.departure = dep_node.getText();
    p.destination = dest_node.getText();
    double ground_alt_ft = 0.0;
    double ref_lat = 0.0, ref_lon = 0.0;  // where identifiers are looked up near (deg)
    bool have_ref = false;
    if (!p.departure.empty()) {
        if (!check_ident(file, dep_node, p.departure, error)) return false;
        p.lines.push_back("set origin " + p.departure);
        p.replies.push_back("Imported '" + p.departure + "' Departure ID.");
        bool found = false;
        // A departure found in the navigation data also becomes the first reference position for
        // looking up points saved by name only.
        ground_alt_ft = getairportelevation(p.departure.c_str(), &found);
        if (found) {
            p.replies.push_back(format("Imported %f ground alt.", ground_alt_ft));
            ref_lat = getAptLatFromTargetindex(p.departure.c_str());
            ref_lon = getAptLonFromTargetindex(p.departure.c_str());
            have_ref = true;
        } else {
            p.replies.emplace_back("No ground alt in flight plan.");
        }
    }
    if (!p.destination.empty()) {
        if (!check_ident(file, dest_node, p.destination, error)) return false;
        p.lines.push_back("set destination " + p.destination);
        p.replies.push_back("Imported '" + p.destination + "' Destination ID.");
    }

    // The route points worth flying to, with their altitudes, before the cruising altitude is known.
    struct Point {
        Node node;
        std::string ident;
        double lat, lon, alt_ft;
    };
    std::vector<Point> points;
    const Node route = root.getChildNode("route");
    int unnamed = 0;
    double highest_ft = 0.0;
    // One line per point at the most: a route of more points than the table has lines is refused
    // before any of them is looked at (a route of 100,000 points would otherwise hold the cycle).
    const int count = route.nChildNode("wp");
    if (count > MAX_FPLINES) {
        *error = at(file, route, "the route has " + std::to_string(count) + " points, more than the " +
                                     std::to_string(MAX_FPLINES) + " lines a plan holds");
        return false;
    }
    for (const Node& wp : route.getChildNodes("wp")) {
        const std::string type = child_text(wp, "type");
        // Skipped points do not use up a WP number and do not become the reference position.
        if (type != "basic" && type != "navaid") continue;  // runways, vectors, discontinuities
        if (header == ImportHeader::plane &&
            (truthy(child_text(wp, "approach")) || truthy(child_text(wp, "miss"))))
            continue;  // the landing procedure flies the approach itself
        Point pt{wp, child_text(wp, "ident"), 0.0, 0.0, 0.0};
        const Node ident_node = wp.getChildNode("ident");
        if (pt.ident.empty()) pt.ident = "WP" + std::to_string(++unnamed);
        else if (!check_ident(file, ident_node, pt.ident, error)) return false;
        const Node lat_node = wp.getChildNode("lat"), lon_node = wp.getChildNode("lon");
        // If either lat or lon is present, both must read: a missing one reads as "" and fails
        // strict_number.
        if (lat_node.valid() || lon_node.valid()) {
            if (!strict_number(lat_node.getText(), pt.lat) || !strict_number(lon_node.getText(), pt.lon) ||
                std::fabs(pt.lat) > 90.0 || std::fabs(pt.lon) > 180.0) {
                *error = at(file, wp, "unreadable coordinate '" + shown(lat_node.getText()) + "," +
                                          shown(lon_node.getText()) + "'");
                return false;
            }
        } else {
            // A navaid saved by name only: the navigation data near the previous point.
            bool found = false;
            if (have_ref) {
                // The reference position is scaled by RAD for the lookup. `found` is set only by
                // the latitude lookup, and without a reference no lookup is made, so the point is
                // refused.
                pt.lat = getLatFromTargetindex(pt.ident.c_str(), ref_lat * RAD, ref_lon * RAD, &found);
                pt.lon = getLonFromTargetindex(pt.ident.c_str(), ref_lat * RAD, ref_lon * RAD);
            }
            if (!found) {
                *error = at(file, wp, "'" + shown(pt.ident) + "' has no lat/lon and is not in the navigation data" +
                                          (have_ref ? " near the previous point" : ""));
                return false;
            }
        }
        const Node alt_node = wp.getChildNode("altitude-ft");
        // altitude-ft is optional per point. Without it alt_ft stays 0, which later means "fly at
        // the cruising altitude".
        if (alt_node.valid() &&
            (!strict_number(alt_node.getText(), pt.alt_ft) || !plausible_altitude(pt.alt_ft))) {
            *error = at(file, alt_node, "unreadable altitude-ft '" + shown(alt_node.getText()) + "'");
            return false;
        }
        // highest_ft starts at 0, so a route whose points are all at or below sea level gives no
        // fallback cruising altitude.
        highest_ft = std::max(highest_ft, pt.alt_ft);
        // Each accepted point is the place where the next name-only navaid is looked up.
        ref_lat = pt.lat;
        ref_lon = pt.lon;
        have_ref = true;
        points.push_back(pt);
    }

    // The cruising altitude: the file's own, else the highest route point's.
    const Node cruise = root.getChildNode("cruise");
    const Node cruise_ft = cruise.getChildNode("altitude-ft");
    const Node cruise_fl = cruise.getChildNode("flight-level");
    double value = 0.0;
    // Order of precedence: cruise/altitude-ft, then flight-level times 100 (350 gives 35000 ft),
    // then the highest route point. A zero or unreadable value falls through to the next.
    if (cruise_ft.valid() && strict_number(cruise_ft.getText(), value) && value > 0.0 &&
        plausible_altitude(value)) {
        p.cruise_altitude_ft = value;
    } else if (cruise_fl.valid() && strict_number(cruise_fl.getText(), value) && value > 0.0 &&
               plausible_altitude(value * 100.0)) {
        p.cruise_altitude_ft = value * 100.0;
    } else if (highest_ft > 0.0) {
        p.cruise_altitude_ft = highest_ft;
    } else {
        *error = file + ":" + std::to_string(root.line()) +
                 ": no cruising altitude (cruise/altitude-ft, nor an altitude-ft of a route point)";
        return false;
    }
    p.replies.push_back(format("Imported '%f' CruisingALt.", p.cruise_altitude_ft));
    // The header depends on the cruising altitude, and that altitude depends on every route point.
    // So the points were collected first and are written only now, after the header.
    add_header(p, header, ground_alt_ft);

    for (const Point& pt : points) {
        // The speed is checked at the first point written, so a route with no usable points needs
        // none.
        if (!speed_known(file, pt.node, speed_kt, error)) return false;
        p.replies.push_back("Imported '" + pt.ident + "' IdentBufer.");
        // Example: a point at 0 ft in a plan cruising at 6000 ft gets 6000.0; a point at 4500 ft
        // keeps 4500.0.
        p.lines.push_back(waypoint_line(pt.alt_ft > 0.0 ? pt.alt_ft : p.cruise_altitude_ft, speed_kt,
                                        pt.ident, pt.lat, pt.lon));
        p.replies.push_back("Imported '" + p.lines.back() + "' Waypoint.");
    }
    // Approach and missed-approach points were already skipped in the loop, so no waypoints are
    // trimmed here as in the .pln path.
    if (header == ImportHeader::plane) {
        if (p.destination.empty()) {
            *error = file + ":" + std::to_string(root.line()) +
                     ": no destination/airport for the landing procedure";
            return false;
        }
        add_landing(p);
    }
    return true;
}

// Fills `t` for the airport `ident`: its position when the navigation data has it.
void set_airport_target(TARGET_INDEX& t, const std::string& ident)
{
    // The target is reset first. An airport missing from the data keeps only its identifier (cut
    // to the buffer), with every other field at its default.
    t = TARGET_INDEX{};
    std::snprintf(t.ident, sizeof t.ident, "%s", ident.c_str());
    // A linear search that stops at the first match. When icao is null the loop does not run.
    for (int i = 0; icao && i < airportindexmax; ++i) {
        if (ident != icao[i].ident) continue;
        std::snprintf(t.name, sizeof t.name, "%s", icao[i].name);
        // The position is stored scaled by RAD; the elevation is copied unchanged.
        t.lat = icao[i].lat * RAD;
        t.lon = icao[i].lon * RAD;
        t.alt = icao[i].elev;
        t.type = type_airport;
        break;
    }
}

void clear_table(Autopilot& a)
{
    // Every slot is reset, not only the first fplinecount, so no text from an earlier plan
    // remains.
    for (FPLINE& line : a.fplines) line = FPLINE{};
    a.fplinecount = 0;
    a.routepointcount = a.routepointsshown = 0;
}

ImportHeader chosen_header()
{
    if (fp_addplaneheader) return ImportHeader::plane;
    if (fp_addheliheader) return ImportHeader::heli;
    return ImportHeader::none;
}

}  // namespace

// Reads a hemisphere letter, then degrees up to the degree sign, minutes up to ', and seconds up
// to ". Example: N47° 30' 36" gives 47 + (30 + 36/60)/60 = 47.51. S and W make the value negative.
bool parse_dms(const char* text, double& deg)
{
    deg = 0.0;
    if (!text) return false;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || *p == '\t') ++p;
    // The first non-blank character is always taken as the hemisphere, even when it is not a
    // letter; the lat/lon test at the end refuses it.
    const char hemisphere = static_cast<char>(*p ? *p++ : 0);
    const bool lat = hemisphere == 'N' || hemisphere == 'S' || hemisphere == 'n' || hemisphere == 's';
    const bool lon = hemisphere == 'E' || hemisphere == 'W' || hemisphere == 'e' || hemisphere == 'w';
    // Each part up to its sign; the degree sign is the byte 0xB0, in UTF-8 preceded by 0xC2.
    auto part = [&](unsigned char sign, std::string& out) {
        out.clear();
        while (*p && *p != sign) out += static_cast<char>(*p++);
        if (*p != sign) return false;
        ++p;
        if (sign == 0xB0 && !out.empty() && static_cast<unsigned char>(out.back()) == 0xC2) out.pop_back();
        while (*p == ' ' || *p == '\t') ++p;
        return true;
    };
    std::string d, m, s;
    // The parts are read in order and stop at the first missing sign. A part never reached stays
    // empty and reads as 0 below.
    const bool signs = part(0xB0, d) && part('\'', m) && part('"', s);
    bool ok_d = false, ok_m = false, ok_s = false;
    const float degrees = leading_float(d, &ok_d), minutes = leading_float(m, &ok_m),
                seconds = leading_float(s, &ok_s);
    double v = degrees + (minutes + seconds / 60.0) / 60.0;
    if (hemisphere == 'S' || hemisphere == 'W' || hemisphere == 's' || hemisphere == 'w') v = -v;
    // deg is written even when the text is refused, so dms_to_deg gets the parts that did read.
    deg = v;
    while (*p == ' ' || *p == '\t') ++p;
    // Accepted only with a hemisphere letter, all three signs, each part a number alone, nothing
    // after the seconds, minutes and seconds in [0, 60), and at most 90 degrees of latitude or 180
    // of longitude.
    return (lat || lon) && signs && ok_d && ok_m && ok_s && *p == '\0' && degrees >= 0.0f &&
           minutes >= 0.0f && minutes < 60.0f && seconds >= 0.0f && seconds < 60.0f &&
           std::fabs(v) <= (lat ? 90.0 : 180.0);
}

double dms_to_deg(const char* text)
{
    double deg = 0.0;
    // Example: "N47° 30'" has no seconds sign, so parse_dms refuses it, but the degrees and
    // minutes read and the result is 47.5.
    parse_dms(text, deg);  // a part that does not read counts 0, as the lenient reading has it
    return deg;
}

// Opens and parses the file again on every call. It returns the index after the match, to pass
// back as the next start, or -1 for a missing tag, bad arguments or a file that does not open. out
// must hold tag_text_chars + 1 bytes and is set to "" first.
int read_xml_firsttag(const char* tag, int start, const char* path, char* out)
{
    if (out) out[0] = '\0';
    if (!tag || !path || start < 0) return -1;
    Document doc;
    if (!doc.openFile(path)) {
        // The message box appears only when the document reports the file unreadable.
        if (doc.unreadable()) MessageBox("Unable to find import file.", "Import Error", MB_OK);
        return -1;
    }
    Node found;
    const int next = first_tag(doc.elements(), tag, start, found);
    if (next >= 0 && out) std::snprintf(out, tag_text_chars + 1, "%s", found.getText().c_str());
    return next;
}

// The conversion proper, after the file has been read and parsed; `path` names it in messages.
static bool convert_document(const std::string& path, const Document& doc, ImportHeader header, double cruising_speed_kt,
                             ImportedPlan& plan, std::string* error)
{
    // A root named PropertyList is read as a FlightGear route; any other root goes to the .pln
    // converter.
    const bool fg = std::strcmp(doc.root().name(), "PropertyList") == 0;
    const bool ok = fg ? convert_fg_route(path, doc, header, cruising_speed_kt, plan, error)
                       : convert_pln(path, doc, header, cruising_speed_kt, plan, error);
    if (!ok) {
        // The plan is reset so a refusal leaves no half-built lines or replies behind.
        plan = ImportedPlan{};
        return false;
    }
    // "end" is appended only now. The size test then covers the header, the landing and "end",
    // which the converters' own point counts leave out.
    plan.lines.emplace_back("end");
    if (static_cast<int>(plan.lines.size()) > MAX_FPLINES) {
        *error = path + ":" + std::to_string(doc.root().line()) + ": the plan would take " +
                 std::to_string(plan.lines.size()) + " lines, more than the " +
                 std::to_string(MAX_FPLINES) + " the table holds";
        plan = ImportedPlan{};
        return false;
    }
    return true;
}

bool convert_flightplan_file(const std::string& path, ImportHeader header, double cruising_speed_kt,
                             ImportedPlan& plan, std::string* error)
{
    // plan is reset before any test, and a null error pointer is replaced by a local string so the
    // messages below have somewhere to go.
    plan = ImportedPlan{};
    std::string local;
    if (!error) error = &local;
    error->clear();
    if (path.empty()) {
        *error = "no import file chosen";
        return false;
    }
    Document doc;
    // openFile fills `error` when the file cannot be opened or parsed.
    if (!doc.openFile(path, error)) return false;
    return convert_document(path, doc, header, cruising_speed_kt, plan, error);
}

bool convert_flightplan_text(std::string_view bytes, const std::string& name, ImportHeader header,
                             double cruising_speed_kt, ImportedPlan& plan, std::string* error)
{
    plan = ImportedPlan{};
    std::string local;
    if (!error) error = &local;
    error->clear();
    Document doc;
    if (!doc.parse(bytes, name, error)) return false;
    return convert_document(name, doc, header, cruising_speed_kt, plan, error);
}

bool import_flightplan_file(const std::string& path, ImportHeader header, std::string* error)
{
    std::string local;
    if (!error) error = &local;
    if (!app) {
        *error = "no autopilot state";
        return false;
    }
    Autopilot& a = *app;
    // Read before the table is cleared: whether a plan was running when the import began.
    const bool chained = a.fpactive;
    reply(0, "Importing %s.", path.c_str());
    ImportedPlan plan;
    const bool ok = convert_flightplan_file(path, header, cruising_speed, plan, error);
    // The table is cleared and fp_generation bumped even when the conversion failed, so a refused
    // import leaves an empty table and the runner sees the change.
    clear_table(a);
    ++fp_generation;
    if (!ok) {
        reply(0, "%s", error->c_str());
        add_dbgfile(error->c_str());
        std::error_code ec;
        // The message box appears only when the path is not a regular file; the reason is already
        // on the console and in the log.
        if (!std::filesystem::is_regular_file(path, ec))
            MessageBox("Unable to find import file.", "Import Error", MB_OK);
        if (chained) fail_flightplan("the plan it imports was refused");
        return false;
    }
    // The plan is named after the file's stem, so "/plans/route.pln" gives "route", cut to
    // fpname's size.
    const std::string name = std::filesystem::path(path).stem().string();
    std::snprintf(a.fpname, sizeof a.fpname, "%s", name.c_str());
    a.fpcruisealtitude = plan.cruise_altitude_ft;
    if (!plan.departure.empty()) set_airport_target(dep, plan.departure);
    if (!plan.destination.empty()) set_airport_target(dest, plan.destination);
    for (const std::string& r : plan.replies) reply(0, "%s", r.c_str());
    // convert_document has refused any plan over MAX_FPLINES lines. Each line is cut to the slot's
    // text size.
    for (std::size_t i = 0; i < plan.lines.size(); ++i)
        std::snprintf(a.fplines[i].text, sizeof a.fplines[i].text, "%s", plan.lines[i].c_str());
    a.fplinecount = static_cast<i32>(plan.lines.size());
    reply(0, "%i entries loaded ..", a.fplinecount);
    if (chained) {
        // The importing line's plan is gone: the imported one starts from its first line.
        a.fpline = 0;
        a.fploopcount = a.fplooplimit = 0;
        a.fpwaiting = 0;
        a.fpwaitkind = FPWAIT_MANOEUVRE;
        a.fpwaitseconds = 0.0;
        fp_manoeuvre_started = false;
        fp_previous_bearing = std::numeric_limits<double>::quiet_NaN();
    }
    return true;
}

bool handle_import_flightplan(const CommandLine& l, bool& result)
{
    // Claims only "import fp" and "import flightplan"; any other line returns false for the other
    // handlers.
    if (!l.is(0, "import") || !l.is(1, "fp", "flightplan")) return false;
    // Without a file name on the line, the path the file dialog last chose is used.
    std::string path = fp_path;
    if (l.count > 2) {
        // The rest of the line is the file (a name may hold blanks).
        path = l.copy + (l.tok[2] - l.words);
        while (!path.empty() && path.back() == ' ') path.pop_back();
    }
    // The line counts as handled even when the import fails; `result` carries the outcome.
    result = import_flightplan_file(path, chosen_header(), nullptr);
    return true;
}

bool OpenImportFileBox(QWidget* window)
{
    platform::desktop::FileRequest request;
    // The dialog opens in the last import directory, or else in szFsDir.
    request.directory = szFlightplanImportDir[0] ? szFlightplanImportDir : szFsDir;
    request.filter = "FS Flightplan files (*.pln);;All files (*.*)";
    request.default_suffix = "pln";
    request.owner = window;
    const std::optional<std::string> chosen = desktop().choose_file(request);
    // A cancelled or empty choice leaves fp_path, the directory and fp_name unchanged.
    if (!chosen || chosen->empty()) return false;
    std::snprintf(fp_path, sizeof fp_path, "%s", chosen->c_str());
    const std::filesystem::path p(*chosen);
    // The directory is remembered so the next dialog opens there.
    std::snprintf(szFlightplanImportDir, sizeof szFlightplanImportDir, "%s", p.parent_path().string().c_str());
    const std::string file = p.filename().string();
    // The last four characters of the file name are dropped: "route.pln" gives "route", and a name
    // of four characters or fewer gives "".
    std::snprintf(fp_name, sizeof fp_name, "%s", file.size() > 4 ? file.substr(0, file.size() - 4).c_str() : "");
    return true;
}
