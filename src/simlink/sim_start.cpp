/*
 * Turns the command-line start options into a built-in simulator start, and feeds that simulator's
 * world from the loaded navigation tables (icao for airports, rw for runway ends).
 * configure_builtin_start checks the aircraft against the simulator's list and resolves an airport
 * and runway through find_runway. It then copies wind, turbulence, seed and fuel into the start
 * and registers a start hook that calls feed_world around the start position. choose_navdata
 * stores the folder that navdata_home later reports, and that folder comes before the working
 * directory and the shipped data.
 */
#include "simlink/sim_start.h"

#include <cctype>
#include <cmath>
#include <filesystem>

#include "navdata/navaids.h"
#include "platform/simconnect/builtin.h"
#include "sim/simulator.h"

namespace sim = skyvane::sim;

namespace {

// Upper-cases through unsigned char, since std::toupper on a negative char is undefined;
// identifiers are compared upper-cased, so the command line may use any case.
std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Airports (with their runways and ILS) farther than this from the start are not given to the
// simulator: its ground model looks for the nearest airport at every step.
constexpr double world_radius_m = 500e3;

const NAVAID_INDEX* find_runway(const std::string& airport, const std::string& designator)
{
    // Runway ends are keyed as airport, one blank, designator: airport "abcd" with runway "09" is
    // looked up as "ABCD 09". The first matching entry of rw is returned.
    const std::string ident = upper(airport) + " " + upper(designator);
    for (int i = 0; i < rwindexmax; ++i)
        if (ident == rw[i].ident) return &rw[i];
    return nullptr;
}

bool airport_known(const std::string& code)
{
    // An airport counts as known when it has an airport entry or, failing that, any runway ident
    // that begins with the code and a blank. The caller uses this to blame the runway rather than
    // the airport.
    const std::string wanted = upper(code);
    for (int i = 0; i < airportindexmax; ++i)
        if (wanted == icao[i].ident) return true;
    for (int i = 0; i < rwindexmax; ++i)
        if (std::string(rw[i].ident).rfind(wanted + " ", 0) == 0) return true;
    return false;
}

}  // namespace

// The runway file holds each runway end with its threshold, true heading and length; an ILS
// frequency marks an end with a localiser (beyond the far end) and a 3 degree glide path.
void feed_world(sim::World& world, double lat_deg, double lon_deg)
{
    // Cleared first, so each start holds only what lies around its own position.
    world.clear();
    // Airports go in before runways, because the ILS step below looks up each runway's airport for
    // the threshold elevation.
    for (int i = 0; i < airportindexmax; ++i) {
        const AIRPORT_INDEX& a = icao[i];
        if (sim::distance_m(lat_deg, lon_deg, a.lat, a.lon) > world_radius_m) continue;
        world.add_airport(sim::Airport{a.ident, a.name, a.lat, a.lon, a.elev});
    }
    for (int i = 0; i < rwindexmax; ++i) {
        const NAVAID_INDEX& r = rw[i];
        // The radius is tested on each runway end's own threshold, so the two ends of one runway
        // are kept or dropped separately.
        if (sim::distance_m(lat_deg, lon_deg, r.lat, r.lon) > world_radius_m) continue;
        const std::string ident = r.ident;
        const auto blank = ident.find(' ');
        // An ident without a blank cannot be split into airport and designator, so it is skipped.
        if (blank == std::string::npos) continue;
        const std::string airport = ident.substr(0, blank);
        sim::Runway runway;
        runway.airport_icao = airport;
        runway.ident = ident.substr(blank + 1);
        runway.lat1_deg = r.lat;
        runway.lon1_deg = r.lon;
        runway.heading_true_deg = r.heading;
        runway.length_m = r.length;
        // The far end lies length metres from the threshold along the true heading.
        sim::destination(r.lat, r.lon, r.heading, r.length, &runway.lat2_deg, &runway.lon2_deg);
        world.add_runway(runway);
        // Only ends with a positive frequency get an ILS.
        if (r.freq <= 0.0) continue;
        sim::IlsTransmitter ils;
        // The transmitter is named after the designator, e.g. "I09" for runway 09.
        ils.ident = "I" + runway.ident;
        ils.airport_icao = airport;
        ils.frequency_mhz = r.freq;
        ils.course_true_deg = r.heading;
        // The localiser antenna stands about 300 m beyond the far end.
        sim::destination(r.lat, r.lon, r.heading, r.length + 300.0, &ils.loc_lat_deg, &ils.loc_lon_deg);
        ils.threshold_lat_deg = r.lat;
        ils.threshold_lon_deg = r.lon;
        const sim::Airport* apt = world.find_airport(airport);
        // Elevation 0 when no airport of that code was added to the world.
        ils.threshold_elevation_ft = apt ? apt->elevation_ft : 0.0;
        world.add_ils(ils);
    }
}

namespace {
std::string chosen_navdata_home;  // set by --navdata; empty: the default search
}

std::string navdata_home()
{
    // Order: the folder from choose_navdata, then the working directory when it has an AIRAC
    // folder (returned as "."), then SKYVANE_DATA_DIR.
    if (!chosen_navdata_home.empty()) return chosen_navdata_home;
    if (std::filesystem::is_directory("AIRAC")) return ".";
    return SKYVANE_DATA_DIR;
}

bool choose_navdata(const std::string& dir, std::string& error)
{
    namespace fs = std::filesystem;
    // An empty name leaves any earlier choice and the default search as they were.
    if (dir.empty()) return true;
    // The runway file is the one a start on a runway needs; a folder without it is a wrong pick.
    const auto home_of = [](const fs::path& p) -> std::string {
        // The error_code overloads make a missing or unreadable path answer false instead of
        // throwing.
        std::error_code ec;
        if (fs::is_regular_file(p / "AIRAC" / "rwy.txt", ec)) return fs::absolute(p, ec).string();
        if (p.filename() == "AIRAC" && fs::is_regular_file(p / "rwy.txt", ec))
            return fs::absolute(p.parent_path().empty() ? fs::path(".") : p.parent_path(), ec).string();
        return {};
    };
    fs::path p = fs::path(dir);
    if (p.filename().empty()) p = p.parent_path();  // "Honolulu/" as "Honolulu"
    std::string home = home_of(p);
    // Only relative names get a second try under the shipped data, e.g. "Honolulu" as
    // SKYVANE_DATA_DIR/Honolulu. An absolute path is checked only where it points.
    if (home.empty() && p.is_relative()) home = home_of(fs::path(SKYVANE_DATA_DIR) / p);
    if (home.empty()) {
        error = "--navdata: no navigation data (AIRAC/rwy.txt) in '" + dir + "' nor in the shipped " +
                "regions of " + SKYVANE_DATA_DIR;
        return false;
    }
    chosen_navdata_home = home;
    return true;
}

void print_aircraft_list(std::FILE* out)
{
    // A Simulator is built here only to read its aircraft list.
    sim::Simulator simulator;
    for (const sim::AircraftInfo& a : simulator.available_aircraft())
        std::fprintf(out, "%s %s %s\n", a.name.c_str(), a.helicopter ? "helicopter" : "fixed-wing",
                     a.category.c_str());
}

bool configure_builtin_start(const SimStartOptions& o, std::string& error)
{
    sc::BuiltinStart start;
    {
        // This Simulator lives only in this block, for the aircraft list, and is gone before the
        // start is configured.
        sim::Simulator simulator;
        const auto list = simulator.available_aircraft();
        if (list.empty()) {
            error = "no built-in aircraft found";
            return false;
        }
        if (o.aircraft.empty()) {
            // Default: the first aircraft of category "light single", else the first of the list.
            start.aircraft = list.front().name;
            for (const auto& a : list)
                if (a.category == "light single") {
                    start.aircraft = a.name;
                    break;
                }
        } else {
            bool known = false;
            // Names must match exactly, case included.
            for (const auto& a : list) known = known || a.name == o.aircraft;
            if (!known) {
                error = "--aircraft: unknown aircraft '" + o.aircraft + "' (see --list-aircraft)";
                return false;
            }
            start.aircraft = o.aircraft;
        }
    }

    if (!o.airport.empty()) {
        const NAVAID_INDEX* runway = find_runway(o.airport, o.runway);
        if (!runway) {
            error = airport_known(o.airport)
                        ? "--runway: airport " + upper(o.airport) + " has no runway '" + o.runway + "'"
                        : "--airport: unknown airport '" + o.airport + "' in " + navdata_home() +
                              "/AIRAC (another region: --navdata DIR)";
            return false;
        }
        // A runway start puts the aircraft on the threshold of that end, facing its true heading.
        start.latitude_deg = runway->lat;
        start.longitude_deg = runway->lon;
        start.heading_deg = runway->heading;
        start.on_ground = true;
    } else if (o.in_air) {
        start.latitude_deg = o.lat_deg;
        start.longitude_deg = o.lon_deg;
        start.altitude_ft = o.alt_ft;
        start.heading_deg = o.heading_deg;
        start.airspeed_kt = o.kias;
        start.on_ground = false;
    }
    start.wind_direction_deg = o.wind_from_deg;
    start.wind_speed_kt = o.wind_kt;
    switch (o.turbulence) {
        case TurbulenceOption::none: start.turbulence = sc::BuiltinTurbulence::none; break;
        case TurbulenceOption::light: start.turbulence = sc::BuiltinTurbulence::light; break;
        case TurbulenceOption::moderate: start.turbulence = sc::BuiltinTurbulence::moderate; break;
        case TurbulenceOption::severe: start.turbulence = sc::BuiltinTurbulence::severe; break;
    }
    start.seed = o.seed;
    start.unlimited_fuel = o.unlimited_fuel;
    sc::builtin_configure(start);

    // The hook keeps its own copy of the final position, independent of o, and feeds the world
    // around it when it runs.
    const double lat = start.latitude_deg, lon = start.longitude_deg;
    sc::builtin_on_start([lat, lon](sim::Simulator& s) { feed_world(s.world(), lat, lon); });
    return true;
}
