/*
 * Handles the spoken and console information commands: reports, speech start, reading books aloud,
 * METAR requests, the version and a command-summary file. Each handler looks at the words of a
 * CommandLine and returns false when the line is not its own, so the interpreter can offer it
 * elsewhere. When a handler claims a line, it sets `result` and returns true. Sentences are
 * formatted by `say` and queued through add_keyb_buffer with a mode number. Reports read the
 * shared Autopilot state and target globals without changing them.
 */
#include "commands/info_commands.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "core/console.h"
#include "core/message_box.h"
#include "core/session_log.h"
#include "core/speech_queue.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/units.h"
#include "navdata/targets.h"
#include "platform/files/read_file.h"
#include "simlink/connection.h"
#include "simlink/ids.h"

#ifndef SKYVANE_DATA_DIR
#define SKYVANE_DATA_DIR "data"
#endif

namespace {

constexpr const char* months[12] = {"January", "Feburary", "March",     "April",   "May",      "June",
                                    "July",    "August",   "September", "October", "November", "December"};
constexpr const char* weekdays[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

constexpr double NM_PER_M = 0.000539957;

// Maps a month numbered 1 to 12 onto the table: 1 gives (1+11)%12 = 0, January, and 12 gives 11,
// December.
const char* month_name(int month_1) { return months[(month_1 + 11) % 12]; }

// The words after the first, joined by one blank.
std::string rest_of(const CommandLine& l, int from)
{
    std::string text;
    // For "say hello world" with from 1 this gives "hello world". When count is not above `from`,
    // the result is empty.
    for (int k = from; k < l.count; ++k) {
        if (k > from) text += ' ';
        text += l.word(k);
    }
    return text;
}

// The format attribute lets the compiler check the arguments of each `say` call against its format
// string.
void say(int mode, const char* format, ...) __attribute__((format(printf, 2, 3)));
void say(int mode, const char* format, ...)
{
    // Text longer than 255 characters is cut by vsnprintf rather than overflowing.
    char text[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    add_keyb_buffer(text, mode);
}

// Percent of the capacity, or nothing when the capacity says nothing (0, or not a number): the
// copilot never says "nan percent".
bool fuel_percent(const Autopilot& a, double& percent)
{
    // Written as !(capacity > 0) so that a NaN capacity is refused as well as zero or a negative
    // one.
    if (!(a.fuelcapacity > 0.0) || !std::isfinite(a.fuelgallons)) return false;
    percent = a.fuelgallons * 100.0 / a.fuelcapacity;
    return std::isfinite(percent);
}

// `status` picks the wording used inside the "status" report; otherwise the wording of "say fuel"
// is used.
void say_fuel(const Autopilot& a, bool status)
{
    double percent = 0.0;
    const bool known = fuel_percent(a, percent);
    if (status) {
        if (known)
            say(2, "In our fuel tanks are  %3.1f pounds left. This is %3.1f percent of our total capacity.",
                a.fuelpounds, percent);
        else
            say(2, "In our fuel tanks are  %3.1f pounds left.", a.fuelpounds);
    } else if (known) {
        say(2, "We have %3.1f pounds of fuel left, Sir. This is %3.1f percent of total capacity.", a.fuelpounds,
            percent);
    } else {
        say(2, "We have %3.1f pounds of fuel left, Sir.", a.fuelpounds);
    }
}

// Seconds since the epoch become broken-down UTC fields. Simulator local time is passed through
// the same gmtime_r, so its fields come out as given, with no time zone applied.
struct tm calendar(std::int64_t seconds)
{
    const std::time_t t = static_cast<std::time_t>(seconds);
    struct tm out {};
    gmtime_r(&t, &out);
    return out;
}

bool say_report(const CommandLine& l)
{
    const Autopilot& a = *app;
    // Altitude and speed are divided by the unit constants. Climb rate per second is multiplied by
    // 60 to get feet per minute.
    const double alt_ft = a.altitude / FEET, ias_kt = a.ias / KNOTS, climb_fpm = a.climbrate * 60.0 / FEET;
    if (l.is(1, "realtime")) {
        const std::time_t now = std::time(nullptr);
        struct tm utc {}, local {};
        gmtime_r(&now, &utc);
        localtime_r(&now, &local);
        add_keyb_buffer(realtime_sentence(utc, local).c_str(), 2);
    } else if (l.is(1, "simtime")) {
        // dayofweek takes a 1-based month and a full year, hence the +1 and +1900 on the struct tm
        // fields.
        const struct tm z = calendar(a.simzulutime), loc = calendar(a.simlocaltime);
        say(2, "Today is %s, %s %i %04i. UTC time is %02i hours, %02i minutes and %02i seconds.",
            weekdays[dayofweek(z.tm_mday, z.tm_mon + 1, z.tm_year + 1900)], month_name(z.tm_mon + 1), z.tm_mday,
            z.tm_year + 1900, z.tm_hour, z.tm_min, z.tm_sec);
        say(2, "Local time is %02i hours, %02i minutes and %02i seconds.", loc.tm_hour, loc.tm_min, loc.tm_sec);
    } else if (l.is(1, "elevatortrim")) {
        say(2, "Elevator trim is currently %4.0f percent, Sir.", a.elevatortrim);
    } else if (l.is(1, "position")) {
        say(1, "GPS position is %3.3f longitude and %3.3f latitude.\n", a.longitude * DEG, a.latitude * DEG);
    } else if (l.is(1, "targetdistance")) {
        // Only indices 1 to MAX_TARGETS-1 name a target; 0 or an out-of-range value reports an
        // empty identifier.
        const char* ident = a.selectedtarget > 0 && a.selectedtarget < MAX_TARGETS ? a.targets[a.selectedtarget].ident : "";
        // Metres become nautical miles: 1852 m × 0.000539957 ≈ 1.0 NM.
        say(1, "Distance to target %s is %3.1f nautical miles, Sir.", ident, a.targetdistance * NM_PER_M);
    } else if (l.is(1, "destinationdistance")) {
        // An empty destination identifier is how "no destination" is detected.
        if (!dest.ident[0]) {
            add_keyb_buffer("Destination has not been set, Sir.", 1);
        } else {
            say(1, "Distance from departure %s is now %3.1f nautical miles, Sir.", dep.ident, distance_dep * NM_PER_M);
            say(1, "Distance to destination %s is %3.1f nautical miles.", dest.ident, distance_dest * NM_PER_M);
            // eta_sec of 5430 reads as 01 hours (5430/3600) and 30 minutes (1830/60).
            say(1, "With current heading and airspeed it will take us approximately %02i hours and %02i minutes to "
                   "reach our destination.",
                eta_sec / 3600, eta_sec % 3600 / 60);
        }
    } else if (l.is(1, "altitude")) {
        say(2, "Current altitude is %4.0f feet, Sir.", alt_ft);
    } else if (l.is(1, "airspeed")) {
        say(2, "Indicated airspeed is %4.0f knots, Sir.", ias_kt);
    } else if (l.is(1, "climbrate")) {
        say(2, "Climbrate is %4.0f feet per minute, Sir.", climb_fpm);
    } else if (l.is(1, "heading")) {
        say(2, "Current heading is %4.0f degrees, Sir.", a.heading);
    } else if (l.is(1, "magnetic") && l.is(2, "variation")) {
        say(2, "Magnetic vatiation is %3.1f degrees, Sir.", a.magvar);
    } else if (l.is(1, "wind")) {
        say(2, "Ambient wind is %4.0f knots from %4.0f degrees, Sir.", a.windspeed, a.winddirection);
    } else if (l.is(1, "temperature")) {
        say(2, "Outside temperature is %3.1f degrees Celsius, Sir.", a.temperature);
    } else if (l.is(1, "fuel")) {
        say_fuel(a, false);
    } else if (l.is(1, "status")) {
        say(2, "Current altitude is %4.0f feet, Sir.", alt_ft);
        say(2, "The indicated airspeed is %4.0f knots.", ias_kt);
        say(2, "We have a climbrate of %4.0f feet per minute.", climb_fpm);
        say(2, "Our current heading is %4.0f degrees.", a.heading);
        say(2, "In this area we have a magnetic variation of %3.1f degrees.", a.magvar);
        say(2, "The ambient wind is about %4.0f knots from %4.0f degrees", a.windspeed, a.winddirection);
        say(2, "And we have an outside temperature of %3.1f degrees Celsius.", a.temperature);
        say_fuel(a, true);
        add_keyb_buffer("All systems are in excellent shape, Sir.", 2);
    } else if (l.is(1, "passengerscruiseupdate")) {
        add_keyb_buffer("Good morning, ladies and gentleman.", 2);
        add_keyb_buffer("This is your captain speaking from the flight deck.", 2);
        say(2, "We are currently flying at an altitude of %4.0f feet, which is %4.0f meters above ground.", alt_ft,
            a.altitude);
        // ias × 3600/1000 treats ias as metres per second: 50 gives 180 km/h.
        say(2, "Our speed is %4.0f knots, that is %4.0f kilometers per hour.", ias_kt, a.ias * 3600.0 / 1000.0);
        add_keyb_buffer("With a bit of tail wind, we expect to be at our destination fifteen minutes ahead of schedule.", 2);
        add_keyb_buffer("The weather at our destination is nice and sunny with moderate winds and temperatures around "
                        "25 degrees celsius.",
                        2);
        add_keyb_buffer("The flight attendants will begin serving you a hot meal shortly.", 2);
        add_keyb_buffer("Our inflight entertainment program will start after that.", 2);
        add_keyb_buffer("So please lean back, relax, and enjoy the flight as much as we do.", 2);
    } else {
        // An unknown report word makes handle_say decline the whole line.
        return false;
    }
    return true;
}

// A name that stays one path component: letters, digits and the few marks file names of books
// and aircraft models use. Anything else (a slash, "..", a control byte) finds no file.
bool plain_name(const char* name)
{
    // "." and ".." are refused because each would act as a directory step rather than a file name;
    // the length is capped at 64.
    if (!name[0] || std::strlen(name) > 64 || !std::strcmp(name, ".") || !std::strcmp(name, "..")) return false;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        // The cast to unsigned char keeps isalnum defined for bytes above 127.
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == ' ')) return false;
    }
    return true;
}

// Leading blanks and tabs, trailing blanks, tabs and line ends removed.
std::string trimmed(const std::string& line)
{
    const std::size_t b = line.find_first_not_of(" \t");
    if (b == std::string::npos) return std::string();
    // Example: "  fly 90 \r" trims to "fly 90"; a line of only blanks and tabs gives "".
    const std::size_t e = line.find_last_not_of(" \t\r\n");
    return line.substr(b, e - b + 1);
}

}  // namespace

std::string realtime_sentence(const struct tm& utc, const struct tm& local)
{
    const int day = utc.tm_mday;
    // Day 1 gets "st", 2 "nd", 3 "rd", and every other day "th".
    const char* suffix = day == 1 ? "st" : day == 2 ? "nd" : day == 3 ? "rd" : "th";
    char text[256];
    std::snprintf(text, sizeof text,
                  "Today is %s, %s %i%s %04i. UTC time is %02i hours %02i minutes and %02i seconds. This is %02i %02i "
                  "local time, sir.",
                  weekdays[dayofweek(day, utc.tm_mon + 1, utc.tm_year + 1900)], month_name(utc.tm_mon + 1), day,
                  suffix, utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec, local.tm_hour, local.tm_min);
    return text;
}

bool handle_cmdsummary(const CommandLine& l, bool&)
{
    if (!l.is(0, "cmdsummary") || l.count != 1) return false;
    // Created in the working directory; mode "w" empties any earlier summary.
    std::FILE* f = std::fopen("cmdsummary.csv", "w");
    if (!f) {
        MessageBox("Unable to create file 'cmdsummary.csv' in Skyvane homedir!", "Skyvane", MB_OK);
        return false;
    }
    std::fprintf(f, "Summary of available commands in Skyvane version %3.2f,,, \n", version);
    std::fprintf(f, "command,arg,category,remarks\n");
    std::fprintf(f, "say temperature,none,speech,read out the ambient temperature in [degrees celsius]\n");
    std::fclose(f);
    return false;  // no handler claims the word: the line ends as unrecognized
}

bool handle_speech_start(const CommandLine& l, bool& result)
{
    // Only a single word is accepted: "so" starts speech output and "sr" starts speech
    // recognition.
    if (l.count != 1) return false;
    if (l.is(0, "so"))
        start_speech_output();
    else if (l.is(0, "sr"))
        start_speech_recognition();
    else
        return false;
    result = true;
    return true;
}

bool handle_spell_speak(const CommandLine& l, bool& result)
{
    if (l.count < 2) return false;
    const std::string text = rest_of(l, 1);
    if (l.is(0, "spell"))
        spell(text.c_str());
    else if (l.is(0, "speak"))
        add_keyb_buffer(text.c_str(), 2);
    else
        return false;
    result = true;
    return true;
}

bool handle_say(const CommandLine& l, bool& result)
{
    if (!l.is(0, "say") || l.count < 2) return false;
    if (!say_report(l)) return false;
    result = true;
    return true;
}

bool handle_metar(const CommandLine& l, bool& result)
{
    // With no station the local METAR is shown in a box. With one, a station request is made.
    if (!l.is(0, "metar") || l.count > 2) return false;
    if (l.count == 1) {
        MessageBox(metarlocal, "SKV METAR (LOCAL)", MB_OK);
    } else {
        // The request is sent only with a live connection, but the flags below are set either way.
        if (hSimConnect) SimConnect_WeatherRequestObservationAtStation(hSimConnect, simlink::REQ_METAR_STATION, l.word(1));
        metarrequest = true;
        metarreceived = false;
    }
    result = true;
    return true;
}

bool handle_speakf(const CommandLine& l, bool& result)
{
    if (!l.is(0, "speakf") || l.count < 2) return false;
    // Result is set before the lookup, so a missing book still claims the line and only prints a
    // message.
    result = true;
    const char* name = l.word(1);
    const std::string model = app->ownmodel;
    // The aircraft's own model folder is tried first, then Books/<name>.txt, then the same path
    // under the shipped data directory.
    std::string path = "Books/" + model + "/" + name + ".txt";
    // A book is a short text: a bound keeps a wrong file (a log, a device) from filling the queue.
    constexpr std::size_t BOOK_MAX_BYTES = 1 << 20;
    std::string text;
    // Both the name and the model must pass plain_name, so the path stays two components below
    // Books.
    bool found = plain_name(name) && plain_name(model.c_str()) &&
                 platform::read_regular_file(path, BOOK_MAX_BYTES, text);
    if (!found) {
        path = std::string("Books/") + name + ".txt";
        // The books shipped in data/Books serve where the home directory has none of its own.
        found = plain_name(name) && (platform::read_regular_file(path, BOOK_MAX_BYTES, text) ||
                                     platform::read_regular_file(std::string(SKYVANE_DATA_DIR "/") + path,
                                                                 BOOK_MAX_BYTES, text));
    }
    if (!found) {
        // The message names Books/<name>.txt, not the data-directory path tried last.
        say(1, "Unable to find file '%s'..", path.c_str());
        return true;
    }
    std::size_t start = 0;
    // The test "start <= size" makes a text ending in a newline queue a final empty line, and an
    // empty book queue one empty line.
    while (start <= text.size()) {
        const std::size_t end = text.find('\n', start);
        const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Each line is cut to 254 characters before trimming, so leading blanks count toward the
        // 254.
        add_keyb_buffer(trimmed(line.substr(0, 254)).c_str(), 2);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return true;
}

bool handle_version(const CommandLine& l, bool& result)
{
    // "version" is claimed with any number of words; "whatcanisay" only alone, and it is claimed
    // without output.
    if (l.is(0, "version")) {
        // A version of 2.5 is spoken as "Skyvane V2.5".
        say(0, "Skyvane V%1.1f", version);
    } else if (!(l.is(0, "whatcanisay") && l.count == 1)) {
        return false;
    }
    result = true;
    return true;
}
