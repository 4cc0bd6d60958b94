#pragma once
// The "flightgear" backend: a FlightGear running on this machine, reached on loopback only.
//
//  - State stream: FlightGear's generic protocol over UDP, FlightGear -> Skyvane, one
//    comma-separated line per frame; the layout (data/flightgear/properties.map) names every
//    field. Its simulation-time field doubles as the line's sequence number.
//  - Control vector: generic protocol over UDP, Skyvane -> FlightGear, every control in every
//    packet (FlightGear's generic input sets them all), then the sequence number of the last line
//    received, which FlightGear streams back: the echo gives liveness and latency.
//  - Telnet property interface: set-up reads and the rare writes of client events (radios,
//    parking brake, pause, simulation rate, position). A worker thread talks to it, so no tick
//    ever waits on it; a reply later than 1 s is a logged failure.
//
// The link (sockets, the latest line, the control vector) is one per process and outlives
// connections: SimConnect_Open tries a new backend every tick while FlightGear does not answer,
// and the stream socket keeps listening meanwhile.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/simconnect/backend.h"

namespace sc {

struct FlightGearConfig {
    std::uint16_t stream_port = 5701;   // FlightGear -> Skyvane; 0: a free port (tests)
    std::uint16_t control_port = 5702;  // Skyvane -> FlightGear
    std::uint16_t telnet_port = 5703;
    int stream_rate_hz = 20;
    std::string map_file;   // empty: the shipped data/flightgear/properties.map
    std::string data_dir;   // FlightGear's extra data folder (DIR/Protocol/); empty: the default
    int telnet_timeout_ms = 1000;
    int stream_timeout_ms = 2000;      // no line for this long: FlightGear has stopped
    int no_data_warning_ms = 90000;    // never any line for this long: said once in the log
};

// Sets the link's configuration; closes sockets and forgets the link's state (and its map).
// Connections to the FlightGear backend must be closed first.
void flightgear_configure(const FlightGearConfig& config);
const FlightGearConfig& flightgear_configuration();

// $XDG_CACHE_HOME/skyvane/flightgear, else ~/.cache/skyvane/flightgear, else ./flightgear-data.
std::string flightgear_default_data_dir();
std::string flightgear_map_file();  // the configured or shipped map

// Writes DIR/Protocol/skyvane-out.xml and skyvane-in.xml from the map. False, with *error.
bool flightgear_write_protocol(const std::string& dir, std::string* error);
inline constexpr const char* flightgear_protocol_out = "skyvane-out";
inline constexpr const char* flightgear_protocol_in = "skyvane-in";

// Where the fgfs command starts the aircraft.
struct FgfsStart {
    std::string aircraft = "c172p";
    std::string airport, runway;  // on the runway ...
    bool in_air = false;          // ... or in the air
    double lat_deg = 0, lon_deg = 0, alt_ft = 0, heading_deg = 0, kias = 0;
    bool terrasync = false, real_weather = false, ai_traffic = false, multiplayer = false;
    // Draw nothing but the sky: for software OpenGL, where drawing the scene starves the stream.
    bool minimal_rendering = false;
};

// The fgfs command line, one argument each, program name first.
std::vector<std::string> fgfs_command(const FgfsStart& start, const FlightGearConfig& config,
                                      const std::string& data_dir);
// Arguments joined for a shell: arguments with blanks or shell characters single-quoted.
std::string shell_join(const std::vector<std::string>& args);

// What the link counted since it was configured.
struct FlightGearStats {
    std::uint64_t lines = 0;            // valid state lines
    std::uint64_t dropped = 0;          // datagrams dropped, all reasons
    std::uint64_t dropped_field_count = 0;
    std::uint64_t dropped_not_finite = 0;  // nan, inf, or not a number at all
    std::uint64_t control_packets = 0;
    double echo_latency_ms = -1;        // control packet to its echo, the latest; -1: none yet
    std::uint16_t stream_port = 0;      // the bound port (useful when configured as 0)
    bool connected = false;
};
FlightGearStats flightgear_stats();

// Waits (real time, at most timeout_ms) until a datagram waits on the stream port; for tests
// that must know a datagram they sent has arrived before they dispatch.
bool flightgear_wait_for_datagram(int timeout_ms);

// The text of the last control packet sent (tests and diagnostics).
std::string flightgear_last_control_packet();

// Used by make_backend.
std::unique_ptr<Backend> make_flightgear_backend();

}  // namespace sc
