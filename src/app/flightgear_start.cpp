/*
 * Turns the frame options into an fgfs command line, and checks the options that apply when
 * FlightGear is the simulator. print_fgfs_command copies the start fields into sc::FgfsStart and
 * picks the data directory. It writes the protocol files there first and only then prints the
 * shell-joined command, so a failed write (exit 2) prints no command.
 */
#include "app/flightgear_start.h"

#include "platform/simconnect/flightgear/flightgear.h"

int print_fgfs_command(const FrameOptions& o, std::FILE* out, std::FILE* err)
{
    sc::FgfsStart start;
    // An empty aircraft keeps whatever default FgfsStart holds.
    if (!o.aircraft.empty()) start.aircraft = o.aircraft;
    start.airport = o.airport;
    start.runway = o.runway;
    start.in_air = o.in_air;
    start.lat_deg = o.lat_deg;
    start.lon_deg = o.lon_deg;
    start.alt_ft = o.alt_ft;
    start.heading_deg = o.heading_deg;
    start.kias = o.kias;
    start.terrasync = o.fgfs_terrasync;
    start.real_weather = o.fgfs_real_weather;
    start.ai_traffic = o.fgfs_ai_traffic;
    start.multiplayer = o.fgfs_multiplayer;
    start.minimal_rendering = o.fgfs_minimal_rendering;
    const sc::FlightGearConfig& config = sc::flightgear_configuration();
    // The protocol files are written to the same directory the command is given.
    const std::string dir = config.data_dir.empty() ? sc::flightgear_default_data_dir() : config.data_dir;
    std::string error;
    // The files must be there before fgfs starts: it reads them once, at start.
    if (!sc::flightgear_write_protocol(dir, &error)) {
        std::fprintf(err, "skyvane: --print-fgfs-command: %s\n", error.c_str());
        return 2;
    }
    std::fprintf(out, "%s\n", sc::shell_join(sc::fgfs_command(start, config, dir)).c_str());
    return 0;
}

bool check_flightgear_options(const FrameOptions& o, std::string& error)
{
    // Other simulators pass unchecked.
    if (o.sim != "flightgear") return true;
    // Any start, wind or turbulence setting is refused; for example, --wind 15 fails here.
    if (!o.airport.empty() || o.in_air || o.wind_kt != 0 || o.turbulence != TurbulenceOption::none) {
        error = "--sim flightgear: FlightGear's own command line sets the start, wind and turbulence "
                "(--airport, --runway, --position go with --print-fgfs-command)";
        return false;
    }
    return true;
}
