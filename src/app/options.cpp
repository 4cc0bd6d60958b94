/*
 * Reads the skyvane command line into a FrameOptions and keeps the usage text that describes each
 * option. Words are taken left to right. An option that needs a value takes the next word,
 * whatever it looks like. Each value's form and range is checked as it is read, and the first bad
 * one stops the parse with one message in `error`. Giving an option twice overwrites the earlier
 * value, except --exec, which appends, and --fgfs-with, which only ever turns flags on. Rules that
 * join two options are checked after the loop, so they hold whatever order the words come in.
 */
#include "app/options.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "commands/arguments.h"

namespace {

// A whole text as a finite decimal number, read as command arguments are: no blanks, no
// hexadecimal, whatever the locale says about decimal points (strtod takes " 5", "0x10" and "1,5"
// in some).
bool to_number(const std::string& text, double& value) { return number_text(text, value); }

// Splits at every `sep` and keeps empty pieces, so the part count shows the shape of the text.
// "800x600" gives two parts. "800x600x2" gives three. "1,,2" gives three, with an empty middle
// one. A trailing separator adds an empty last part.
std::vector<std::string> split(const std::string& text, char sep)
{
    // Starts with one empty part, so text without a separator comes back whole as a single part,
    // and empty text as one empty part.
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == sep)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// Both ends are inclusive: for --rate, 80 and 450 pass, and 79.9 and 450.1 fail.
bool in_range(double v, double lo, double hi) { return v >= lo && v <= hi; }

// Bounds for each side of --map-size. The usage text and the error message repeat 100..4096, so
// they must change together with these.
constexpr double MAP_SIZE_MIN_PX = 100, MAP_SIZE_MAX_PX = 4096;

}  // namespace

// Returns a string literal that lives for the whole program, so the caller neither copies nor
// frees it. Its ranges and word lists are written out by hand and must match the checks in
// parse_frame_options.
const char* frame_usage()
{
    return "usage: skyvane [options]\n"
           "  --headless              show no window (for servers and CI)\n"
           "  --fast                  run on the virtual clock, cycles back to back\n"
           "  --no-console-time       headless console lines without the simulated time in front\n"
           "                          (\"[00:02:31] Rotate.\" is then \"Rotate.\")\n"
           "  --duration SECONDS      stop after this many simulated seconds\n"
           "  --screenshot-map FILE   save a fresh EFIS map frame after the last tick (.png, .jpg,\n"
           "                          .bmp, .tga); exit 5 when it cannot be drawn (no display)\n"
           "  --map-size WxH          size of that picture in px, each side 100..4096 (default:\n"
           "                          the panel's map; the scale stays, a larger one shows more)\n"
           "  --snapshot-windows DIR  save every window and menu as DIR/*.png at the end of the run\n"
           "  --sim builtin|flightgear\n"
           "                          the simulator to fly: the built-in one, or a FlightGear\n"
           "                          started as --print-fgfs-command prints\n"
           "  --print-fgfs-command    print the fgfs command line that starts FlightGear for\n"
           "                          Skyvane (with --airport/--runway or --position, --aircraft,\n"
           "                          default c172p) and write its protocol files; then exit\n"
           "  --fgfs-with LIST        for that command: what stays on, of terrasync,real-weather,\n"
           "                          ai-traffic,multiplayer (all off by default)\n"
           "  --fgfs-minimal-rendering\n"
           "                          for that command: draw neither terrain nor aircraft, so\n"
           "                          that FlightGear keeps its frame rate on software OpenGL\n"
           "  --aircraft NAME         built-in aircraft (default: the light single)\n"
           "  --list-aircraft         list the built-in aircraft and exit\n"
           "  --airport ICAO --runway DESIGNATOR\n"
           "                          start lined up on the threshold of that runway\n"
           "  --position LAT,LON,ALT_FT,HEADING_DEG,KIAS\n"
           "                          start in the air, trimmed in level flight; KIAS 0: a\n"
           "                          helicopter hovers, an aeroplane flies its cruise speed\n"
           "  --wind DIR/KT           wind from DIR degrees true at KT knots\n"
           "  --turbulence none|light|moderate|severe\n"
           "  --seed N                seed of turbulence and traffic\n"
           "  --unlimited-fuel        the built-in aircraft's tanks never empty, its mass stays as\n"
           "                          loaded (for runs of many hours)\n"
           "  --voice NAME            speech output's eSpeak NG voice or language (default en-us)\n"
           "  --rate WPM              its speed in words per minute, 80..450 (default 140)\n"
           "  --list-voices           list the voices and exit\n"
           "  --say \"TEXT\"            speak TEXT and exit; with --wav FILE write it as 16-bit mono WAV\n"
           "                          instead, with --noise DBFS white noise at that level added\n"
           "  --record-speech DIR     every line the copilot speaks also as DIR/NNN.wav, listed with its\n"
           "                          simulated time in DIR/index.txt\n"
           "  --navdata DIR           navigation data from DIR/AIRAC (or DIR, an AIRAC folder); a\n"
           "                          name not found here is a shipped region: --navdata Honolulu\n"
           "                          (default: ./AIRAC, else the shipped San Francisco Bay region)\n"
           "  --telemetry FILE.csv    one row of the aircraft state per control cycle; exit 6\n"
           "                          when it cannot be written (a full disk); never one of the\n"
           "                          run's own input files\n"
           "  --exec \"COMMAND\"       run a command line once the first aircraft data are in\n"
           "                          (repeatable; in order)\n"
           "  --plan FILE             load and run this flight plan after the --exec lines; with\n"
           "                          --fast, exit 0 when it ends, 1 when it fails, 3 when\n"
           "                          --duration ends first\n"
           "  --check-plan FILE       print the plan's lines or its faults and exit (0 clean, 1 not)\n"
           "  --import FILE           import a simulator plan (.pln) or FlightGear route and run it\n"
           "                          like --plan\n"
           "  --import-header plane|heli|none\n"
           "                          header lines of the import (default plane: take-off and\n"
           "                          landing procedure)\n";
}

// Starts at argv[1], past the program name. Fields that no option names keep whatever `o` held
// before the call. Only `help` is reset at entry, and `error` is written only on failure.
bool parse_frame_options(int argc, char** argv, FrameOptions& o, std::string& error, bool& help)
{
    help = false;
    bool has_position = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Options that take a value.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                error = arg + " needs a value";
                return false;
            }
            out = argv[++i];
            return true;
        };
        // Holds a value that must be converted or checked before anything is stored from it.
        std::string v;
        if (arg == "--headless") {
            o.headless = true;
        } else if (arg == "--no-console-time") {
            o.console_time = false;
        } else if (arg == "--fast") {
            o.fast = true;
        } else if (arg == "--list-aircraft") {
            o.list_aircraft = true;
        } else if (arg == "--list-voices") {
            o.list_voices = true;
        } else if (arg == "--voice") {
            if (!value(o.voice)) return false;
            // Marks the voice as the command line's own, so apply_speech_settings uses it instead
            // of the stored setting.
            o.voice_given = true;
        } else if (arg == "--rate") {
            if (!value(v)) return false;
            double wpm = 0;
            // The value must be whole. "140" passes, while "140.5" fails because
            // static_cast<int>(140.5) is 140, which differs from 140.5. The range test comes
            // first, so the cast only ever sees 80..450.
            if (!to_number(v, wpm) || !in_range(wpm, 80, 450) || wpm != static_cast<int>(wpm)) {
                error = "--rate: words per minute from 80 to 450, not '" + v + "'";
                return false;
            }
            o.rate_wpm = static_cast<int>(wpm);
            o.rate_given = true;
        } else if (arg == "--say") {
            if (!value(o.say)) return false;
            // An empty --say "" is refused here rather than speaking nothing.
            if (o.say.empty()) {
                error = "--say: nothing to say";
                return false;
            }
        } else if (arg == "--wav") {
            if (!value(o.say_wav)) return false;
        } else if (arg == "--noise") {
            if (!value(v)) return false;
            // say_noise is set only after the level has passed, so a refused --noise never turns
            // noise on.
            if (!to_number(v, o.say_noise_dbfs) || !in_range(o.say_noise_dbfs, -120, 0)) {
                error = "--noise: a level in dBFS from -120 to 0, not '" + v + "'";
                return false;
            }
            o.say_noise = true;
        } else if (arg == "--record-speech") {
            if (!value(o.record_speech)) return false;
        } else if (arg == "--help" || arg == "-h") {
            // Parsing goes on after --help, so an unknown or malformed option later on the line
            // still makes the call return false.
            help = true;
        } else if (arg == "--duration") {
            if (!value(v)) return false;
            // Negative durations are refused, so the default of -1 (run until closed) can only
            // come from not giving --duration. 0 is accepted.
            if (!to_number(v, o.duration_s) || !in_range(o.duration_s, 0, 1e9)) {
                error = "--duration: not a number of seconds: '" + v + "'";
                return false;
            }
        } else if (arg == "--screenshot-map") {
            if (!value(o.screenshot_map)) return false;
        } else if (arg == "--map-size") {
            if (!value(v)) return false;
            // Below 100 px the corner texts no longer fit; above 4096 px some OpenGL drivers
            // refuse the render texture.
            const auto p = split(v, 'x');
            double w = 0, h = 0;
            // "1024x768" passes. "1024X768" has no lowercase 'x', so it is one part and fails.
            // "800.5x600" fails the floor test. "99x600" fails the range.
            if (p.size() != 2 || !to_number(p[0], w) || !to_number(p[1], h) || w != std::floor(w) ||
                h != std::floor(h) || !in_range(w, MAP_SIZE_MIN_PX, MAP_SIZE_MAX_PX) ||
                !in_range(h, MAP_SIZE_MIN_PX, MAP_SIZE_MAX_PX)) {
                error = "--map-size: expected WIDTHxHEIGHT in whole pixels, each 100..4096, got '" + v + "'";
                return false;
            }
            // The whole-number and range checks above guarantee both values fit an int exactly. A
            // nonzero map_width is what later marks --map-size as given.
            o.map_width = static_cast<int>(w);
            o.map_height = static_cast<int>(h);
        } else if (arg == "--snapshot-windows") {
            if (!value(o.snapshot_windows)) return false;
        } else if (arg == "--sim") {
            if (!value(o.sim)) return false;
            // Only these two names are accepted. The message lists them for the user.
            if (o.sim != "builtin" && o.sim != "flightgear") {
                error = "--sim: unknown simulator '" + o.sim + "' (this build flies: builtin, flightgear)";
                return false;
            }
        } else if (arg == "--print-fgfs-command") {
            o.print_fgfs_command = true;
        } else if (arg == "--fgfs-minimal-rendering") {
            o.fgfs_minimal_rendering = true;
        } else if (arg == "--fgfs-with") {
            if (!value(v)) return false;
            // Each listed word turns on its own flag. "terrasync,ai-traffic" sets two flags, and
            // nothing here clears a flag. An empty piece, from a trailing comma or an empty value,
            // fails as an unknown word ''.
            for (const std::string& w : split(v, ',')) {
                if (w == "terrasync") o.fgfs_terrasync = true;
                else if (w == "real-weather") o.fgfs_real_weather = true;
                else if (w == "ai-traffic") o.fgfs_ai_traffic = true;
                else if (w == "multiplayer") o.fgfs_multiplayer = true;
                else {
                    error = "--fgfs-with: expected terrasync, real-weather, ai-traffic or multiplayer, got '" + w + "'";
                    return false;
                }
            }
        } else if (arg == "--aircraft") {
            if (!value(o.aircraft)) return false;
        } else if (arg == "--airport") {
            if (!value(o.airport)) return false;
        } else if (arg == "--runway") {
            if (!value(o.runway)) return false;
        } else if (arg == "--position") {
            if (!value(v)) return false;
            const auto p = split(v, ',');
            // n is read only after all five parts have converted. The loop stops at the first part
            // that is not a number.
            double n[5];
            bool ok = p.size() == 5;
            for (std::size_t k = 0; ok && k < 5; ++k) ok = to_number(p[k], n[k]);
            // Heading accepts both 0 and 360. KIAS 0 is accepted, and the usage text describes
            // what it starts.
            if (!ok || !in_range(n[0], -90, 90) || !in_range(n[1], -180, 180) ||
                !in_range(n[2], -1000, 60000) || !in_range(n[3], 0, 360) || !in_range(n[4], 0, 600)) {
                error = "--position: expected LAT,LON,ALT_FT,HEADING_DEG,KIAS (latitude -90..90, "
                        "longitude -180..180, altitude -1000..60000 ft, heading 0..360, 0..600 kt), "
                        "got '" + v + "'";
                return false;
            }
            o.lat_deg = n[0];
            o.lon_deg = n[1];
            o.alt_ft = n[2];
            o.heading_deg = n[3];
            o.kias = n[4];
            // in_air is part of the start options handed on. has_position only records that
            // --position appeared on this command line, for the --airport check after the loop.
            o.in_air = true;
            has_position = true;
        } else if (arg == "--wind") {
            if (!value(v)) return false;
            const auto p = split(v, '/');
            // "270/15" is wind from 270 degrees at 15 kt. "270" alone or "270/15/5" fails the part
            // count. The fields may already hold a refused value, but the call then returns false.
            if (p.size() != 2 || !to_number(p[0], o.wind_from_deg) || !to_number(p[1], o.wind_kt) ||
                !in_range(o.wind_from_deg, 0, 360) || !in_range(o.wind_kt, 0, 200)) {
                error = "--wind: expected DIR/KT (0..360 degrees, 0..200 knots), got '" + v + "'";
                return false;
            }
        } else if (arg == "--turbulence") {
            if (!value(v)) return false;
            // Only these four lowercase words are accepted. Anything else fails with the word
            // quoted.
            if (v == "none") o.turbulence = TurbulenceOption::none;
            else if (v == "light") o.turbulence = TurbulenceOption::light;
            else if (v == "moderate") o.turbulence = TurbulenceOption::moderate;
            else if (v == "severe") o.turbulence = TurbulenceOption::severe;
            else {
                error = "--turbulence: expected none, light, moderate or severe, got '" + v + "'";
                return false;
            }
        } else if (arg == "--unlimited-fuel") {
            o.unlimited_fuel = true;
        } else if (arg == "--seed") {
            if (!value(v)) return false;
            // Digits only: strtoull would take " -1" (blanks, then a sign) and clamp what does
            // not fit to its largest value.
            std::uint64_t s = 0;
            // from_chars in base 10 takes digits only. "12a" stops before 'a' and fails the end
            // check. "18446744073709551616" fails with an out-of-range error code instead of
            // clamping.
            const auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), s, 10);
            if (v.empty() || ec != std::errc{} || end != v.data() + v.size()) {
                error = "--seed: not a whole number from 0 to 18446744073709551615: '" + v + "'";
                return false;
            }
            o.seed = s;
        } else if (arg == "--navdata") {
            if (!value(o.navdata)) return false;
            if (o.navdata.empty()) {
                error = "--navdata needs a folder";
                return false;
            }
        } else if (arg == "--exec") {
            if (!value(v)) return false;
            // Each --exec is appended, so command lines run in the order given, and the same line
            // may appear twice.
            o.exec.push_back(v);
        } else if (arg == "--plan") {
            if (!value(o.plan)) return false;
            if (o.plan.empty()) {
                error = "--plan needs a file name";
                return false;
            }
        } else if (arg == "--check-plan") {
            if (!value(o.check_plan)) return false;
            if (o.check_plan.empty()) {
                error = "--check-plan needs a file name";
                return false;
            }
            // --check-plan implies --headless, whatever order the two options come in.
            o.headless = true;  // a check shows no window
        } else if (arg == "--import") {
            if (!value(o.import_plan)) return false;
            if (o.import_plan.empty()) {
                error = "--import needs a file name";
                return false;
            }
        } else if (arg == "--import-header") {
            if (!value(o.import_header)) return false;
            // The default "plane" comes from FrameOptions. Only plane, heli and none are accepted.
            if (o.import_header != "plane" && o.import_header != "heli" && o.import_header != "none") {
                error = "--import-header: expected plane, heli or none, got '" + o.import_header + "'";
                return false;
            }
        } else if (arg == "--telemetry") {
            if (!value(o.telemetry)) return false;
            if (o.telemetry.empty()) {
                error = "--telemetry needs a file name";
                return false;
            }
        } else {
            error = "unknown option '" + arg + "'";
            return false;
        }
    }
    // This is checked after the loop, so "--airport X --runway Y --position ..." fails the same
    // way as the reverse order.
    if (has_position && !o.airport.empty()) {
        error = "--position and --airport exclude each other: start in the air or on a runway";
        return false;
    }
    if (!o.plan.empty() && !o.import_plan.empty()) {
        error = "--plan and --import exclude each other: one plan runs";
        return false;
    }
    // map_width is only above zero after a valid --map-size, because its minimum is 100. So a map
    // size without --screenshot-map is refused.
    if (o.map_width > 0 && o.screenshot_map.empty()) {
        error = "--map-size sizes the --screenshot-map picture: give that too";
        return false;
    }
    // Both or neither: --airport without --runway fails, and so does --runway alone.
    if (o.airport.empty() != o.runway.empty()) {
        error = "--airport and --runway go together";
        return false;
    }
    return true;
}
