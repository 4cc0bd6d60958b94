// The fgfs command line that starts FlightGear ready for Skyvane.

#include <cctype>
#include <cstdio>
#include <string_view>
#include <string>
#include <vector>

#include "platform/simconnect/flightgear/flightgear.h"

namespace sc {
namespace {

std::string number(double v, const char* format)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::vector<std::string> fgfs_command(const FgfsStart& s, const FlightGearConfig& c, const std::string& data_dir)
{
    const std::string rate = std::to_string(c.stream_rate_hz);
    std::vector<std::string> a{"fgfs"};
    a.push_back("--aircraft=" + (s.aircraft.empty() ? std::string("c172p") : s.aircraft));
    if (s.in_air) {
        a.push_back("--lat=" + number(s.lat_deg, "%.6f"));
        a.push_back("--lon=" + number(s.lon_deg, "%.6f"));
        a.push_back("--altitude=" + number(s.alt_ft, "%.0f"));
        a.push_back("--heading=" + number(s.heading_deg, "%.0f"));
        a.push_back("--vc=" + number(s.kias, "%.0f"));
    } else if (!s.airport.empty()) {
        a.push_back("--airport=" + s.airport);
        if (!s.runway.empty()) a.push_back("--runway=" + s.runway);
    }
    // The link: the protocol files live in a folder of Skyvane's own, passed as an extra data
    // folder (FlightGear reads DIR/Protocol/ there).
    a.push_back("--data=" + data_dir);
    a.push_back("--generic=socket,out," + rate + ",127.0.0.1," + std::to_string(c.stream_port) + ",udp," +
                flightgear_protocol_out);
    a.push_back("--generic=socket,in," + rate + ",127.0.0.1," + std::to_string(c.control_port) + ",udp," +
                flightgear_protocol_in);
    // The "bi" form at rate 100 answers in tens of milliseconds; the plain form takes about 400.
    a.push_back("--telnet=socket,bi,100,127.0.0.1," + std::to_string(c.telnet_port) + ",tcp");
    // Rendering reduced: a small window and the cheap settings, so the frame rate (and with it the
    // stream) holds up on a machine that also runs Skyvane.
    a.push_back(s.minimal_rendering ? "--geometry=320x240" : "--geometry=640x480");
    for (const char* o : {"--disable-splash-screen", "--disable-sound", "--fog-fastest",
                          "--disable-clouds", "--disable-clouds3d", "--disable-random-objects",
                          "--disable-specular-highlight", "--prop:/sim/rendering/random-vegetation=false",
                          "--prop:/sim/rendering/random-buildings=false",
                          "--prop:/sim/rendering/shaders/quality-level=0", "--timeofday=noon"})
        a.push_back(o);
    // Minimal rendering, for machines that draw through software OpenGL (llvmpipe): the reduced set
    // still draws terrain and the aircraft at 3 to 4 frames a second there, too slow for a control
    // loop. With nothing but the sky drawn it runs above 40 frames a second. Scenery still loads
    // (the masks only skip drawing it), so the ground elevation under the aircraft stays right. The
    // frame-rate cap keeps the spare frames from eating a second core: 40 Hz is twice the stream.
    if (s.minimal_rendering)
        for (const char* o : {"--prop:/sim/rendering/draw-mask/terrain=false",
                              "--prop:/sim/rendering/draw-mask/models=false",
                              "--prop:/sim/rendering/draw-mask/aircraft=false",
                              "--prop:/sim/rendering/draw-mask/clouds=false", "--prop:/sim/frame-rate-throttle-hz=40"})
            a.push_back(o);
    a.push_back(s.terrasync ? "--enable-terrasync" : "--disable-terrasync");
    a.push_back(s.real_weather ? "--enable-real-weather-fetch" : "--disable-real-weather-fetch");
    a.push_back(s.ai_traffic ? "--enable-ai-traffic" : "--disable-ai-traffic");
    if (s.multiplayer) {
        a.push_back("--multiplay=out,10,mpserver01.flightgear.org,5000");
        a.push_back("--multiplay=in,10,,5000");
        a.push_back("--callsign=SKYVANE");
    }
    return a;
}

std::string shell_join(const std::vector<std::string>& args)
{
    std::string out;
    for (const std::string& arg : args) {
        if (!out.empty()) out += ' ';
        bool plain = !arg.empty();
        for (char ch : arg)
            plain = plain && (std::isalnum(static_cast<unsigned char>(ch)) || std::string_view("-_=./,:+@%").find(ch) != std::string_view::npos);
        if (plain) {
            out += arg;
            continue;
        }
        out += '\'';
        for (char ch : arg) {
            if (ch == '\'') out += "'\\''";
            else out += ch;
        }
        out += '\'';
    }
    return out;
}

}  // namespace sc
