/*
 * Reads comma-separated aircraft definitions from the settings file into the global `aircrafts`
 * table, slot n holding key "ac" + n. parse_aircraft_definition validates one line into a record
 * and, when optional fields are missing, builds the full line to store back. load_aircraft_section
 * clears the table, loads each key, then appends built-in definitions for models no line defines,
 * gathering rewrites and additions into a single profile write. load_aircraft_definitions only
 * fills slots from existing keys and never writes.
 */
#include "settings/aircraft_table.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/profile/profile.h"

AIRCRAFT aircrafts[MAX_AIRCRAFTS];

// Each definition carries the 14 fields parse_aircraft_definition reads, the second being the
// model it is listed under.
const BuiltinAircraft builtin_aircraft[20] = {
    {"A321", "Airbus A321,A321,180,180,280,155,8,1500,0,7,4,5,25,50"},
    {"Trike", "Aircreation582SL,Trike,50,40,50,30,1,500,0,3,4,5,15,25"},
    {"BE58", "Beech Baron 58,BE58,110,145,150,90,4,1000,0,3,4,5,15,25"},
    {"B350", "Beech King Air 350,B350,110,145,220,90,4,1000,0,3,4,5,15,25"},
    {"helicopter", "Bell 206B JetRanger,helicopter,5,40,80,1,2,500,1,3,4,5,15,25"},
    {"B738", "Boeing 737-800,B738,180,180,280,155,8,1500,0,7,4,5,25,50"},
    {"B744", "Boeing 747-400,B744,200,200,280,155,10,1500,0,10,4,5,25,50"},
    {"CRJ700", "Bombardier CRJ 700,CRJ700,180,170,280,125,6,1500,0,5,4,5,25,50"},
    {"LJ45", "Learjet 45,LJ45,180,170,280,125,6,1500,0,5,4,5,25,50"},
    {"C172", "Cessna Skyhawk 172SP,C172,80,95,110,75,2,600,0,3,4,5,15,25"},
    {"C208", "Cessna Grand Caravan,C208,80,95,120,75,2,1000,0,3,4,5,15,25"},
    {"DHC2", "DeHavilland Beaver DHC2,DHC2,80,95,160,75,2,600,0,3,4,5,15,25"},
    {"808s", "DG808S,808s,50,60,80,90,4,500,0,3,4,5,15,25"},
    {"DC3", "Douglas DC-3,DC3,110,145,150,90,4,1000,0,3,4,5,15,25"},
    {"E300", "Extra 300S,E300,80,70,130,70,2,1000,0,1,4,5,15,25"},
    {"G21", "Grumman Goose G21A,G21,110,125,150,90,4,1000,0,3,4,5,15,25"},
    {"M7", "Maule M7 260C,M7,70,95,120,75,2,600,0,3,4,5,15,25"},
    {"M20T", "Mooney Bravo,M20T,80,95,130,75,2,1000,0,3,4,5,15,25"},
    {"J3", "Piper Cub,J3,70,85,100,75,2,600,0,3,4,5,15,25"},
    {"R22", "Robinson R22,R22,5,40,80,1,2,500,1,3,4,5,15,25"},
};

namespace {

std::string strip(const std::string& s)
{
    // A field of only white space becomes "" and so counts as missing.
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// Bank gain of a definition without field 10: the built-in airliners and the aerobatic model
// need their own.
double default_bank_gain(const char* model)
{
    // Example: a B738 line without field 10 gets bank gain 7, an unlisted model 3.
    if (!std::strcmp(model, "A321") || !std::strcmp(model, "B738")) return 7;
    if (!std::strcmp(model, "B744") || !std::strcmp(model, "A346")) return 10;
    if (!std::strcmp(model, "E300")) return 1;
    if (!std::strcmp(model, "CRJ700") || !std::strcmp(model, "LJ45")) return 5;
    return 3;
}

// A whole number, optionally with a fraction that is dropped ("80", "-3", "80.5"); nullopt for
// anything else, so that a typing error never becomes a speed of 0.
std::optional<double> whole_number(const std::string& field)
{
    const char* s = field.c_str();
    char* end = nullptr;
    errno = 0;
    // strtol stops at the first non-digit: "80.5" stops at '.', the digits after it are skipped
    // and the end is reached, giving 80; "80x" or "8.5.1" leave text behind and give nullopt, as
    // does a value outside int.
    const long v = std::strtol(s, &end, 10);
    if (end == s || errno == ERANGE || v < INT_MIN || v > INT_MAX) return std::nullopt;
    if (*end == '.') {
        ++end;
        while (*end >= '0' && *end <= '9') ++end;
    }
    if (*end != '\0') return std::nullopt;
    return static_cast<double>(v);
}

std::string ac_key(int n) { return "ac" + std::to_string(n); }

}  // namespace

bool parse_aircraft_definition(const char* value, AIRCRAFT& out, bool* completed, std::string* completed_line)
{
    out = AIRCRAFT{};
    if (completed) *completed = false;
    if (!value) return false;
    std::vector<std::string> f;
    std::string cur;
    // Splits on every comma, so a trailing comma leaves an empty last field and "a,,b" keeps three
    // fields with the middle one empty.
    for (const char* p = value;; ++p) {
        if (*p == ',' || *p == '\0') {
            f.push_back(strip(cur));
            cur.clear();
            if (*p == '\0') break;
        } else {
            cur += *p;
        }
    }
    if (f.size() < 7 || f[0].empty() || f[1].empty()) return false;
    // Fields 3 to 15: a number, missing (absent or empty), or unreadable.
    constexpr std::size_t FIELDS = 15;
    std::optional<double> num[FIELDS];
    bool present[FIELDS] = {};
    // Indices 2 to 14 hold fields 3 to 15; any present field that is not a whole number rejects
    // the line, optional ones included, and fields past the 15th are never read.
    for (std::size_t i = 2; i < FIELDS; ++i) {
        present[i] = i < f.size() && !f[i].empty();
        if (!present[i]) continue;
        num[i] = whole_number(f[i]);
        if (!num[i]) return false;
    }
    for (std::size_t i = 2; i < 7; ++i)
        if (!present[i]) return false;

    AIRCRAFT a{};
    // snprintf cuts title and model to the record's buffers and always ends them with a NUL.
    std::snprintf(a.title, sizeof a.title, "%s", f[0].c_str());
    std::snprintf(a.model, sizeof a.model, "%s", f[1].c_str());
    a.takeoff_speed = *num[2];
    a.approach_entry_speed = *num[3];
    a.cruising_speed = *num[4];
    a.minimum_speed = *num[5];
    a.holdingbase_leg = *num[6];
    a.takeoff_climb = present[7] ? *num[7] : 1500;
    // Without field 9, only the models "helicopter" and "R22" are taken as helicopters.
    a.isheli = present[8] ? *num[8] != 0 : !std::strcmp(a.model, "helicopter") || !std::strcmp(a.model, "R22");
    // A gain or height given as 0.1 or less takes the general default; a missing bank gain the
    // model's own.
    struct {
        double* field;
        double if_missing;
        double if_too_small;
    } rest[] = {{&a.bank_proportional, default_bank_gain(a.model), 5},
                {&a.climbpitch_proportional, 4, 4},
                {&a.throttle_proportional, 5, 5},
                {&a.flareheight, 15, 15},
                {&a.speedzeroheight, 25, 25},
                {&a.climbpitch_derivative, 1, 1}};
    // Fields 10 to 15 map in order onto the six entries of `rest`. Example: a B738 line with field
    // 10 missing gets 7, but with field 10 given as "0" gets 5, since a too-small bank gain takes
    // the general 5, not the model's.
    for (std::size_t i = 0; i < 6; ++i) {
        const std::size_t k = 9 + i;
        *rest[i].field = !present[k] ? rest[i].if_missing : *num[k] > 0.1 ? *num[k] : rest[i].if_too_small;
    }
    bool all = true;
    // Indices 7 to 13 are fields 8 to 14; a line lacking any of them is reported as completed.
    for (std::size_t i = 7; i < 14; ++i) all = all && present[i];  // the 15th is optional
    // Assigned only here so that every failure above leaves `out` as cleared by the first line.
    out = a;
    if (completed) *completed = !all;
    if (completed_line) {
        // Title and model as written, not as cut to the record's buffers.
        char numbers[256];
        // The line always carries fields 3 to 14 with the defaults chosen above:
        // "Test,T1,80,90,100,70,2" becomes "Test,T1,80,90,100,70,2,1500,0,3,4,5,15,25".
        std::snprintf(numbers, sizeof numbers, "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i,%i",
                      static_cast<int>(a.takeoff_speed), static_cast<int>(a.approach_entry_speed),
                      static_cast<int>(a.cruising_speed), static_cast<int>(a.minimum_speed),
                      static_cast<int>(a.holdingbase_leg), static_cast<int>(a.takeoff_climb),
                      a.isheli ? 1 : 0, static_cast<int>(a.bank_proportional),
                      static_cast<int>(a.climbpitch_proportional), static_cast<int>(a.throttle_proportional),
                      static_cast<int>(a.flareheight), static_cast<int>(a.speedzeroheight));
        *completed_line = f[0] + "," + f[1] + "," + numbers;
        // The 15th field is written only when the input had it, so its default of 1 is never added
        // to the file.
        if (present[14]) completed_line->append(",").append(std::to_string(static_cast<int>(a.climbpitch_derivative)));
    }
    return true;
}

bool ac_defined(const char* which)
{
    // Empty slots have an empty model and would match an empty name, so one is refused first.
    if (!which || !*which) return false;
    for (const AIRCRAFT& a : aircrafts)
        if (!std::strcmp(a.model, which)) return true;
    return false;
}

int load_aircraft_definitions(const std::string& ini_path)
{
    int read = 0;
    for (int n = 0; n < MAX_AIRCRAFTS; ++n) {
        const auto value = platform::profile::read(ini_path, AIRCRAFT_SECTION, ac_key(n));
        // A missing key leaves its slot as it was, while an unreadable one clears it, since
        // parsing clears the record before failing.
        if (value && parse_aircraft_definition(value->c_str(), aircrafts[n])) ++read;
    }
    return read;
}

AircraftLoad load_aircraft_section(const std::string& ini_path)
{
    namespace pp = platform::profile;
    AircraftLoad r;
    // Cleared so no slot keeps a definition from an earlier load.
    std::fill(std::begin(aircrafts), std::end(aircrafts), AIRCRAFT{});
    const auto ac1 = pp::read(ini_path, AIRCRAFT_SECTION, "ac1");
    // The value "Empty" counts like a missing ac1.
    r.no_ac1 = !ac1 || ac1->empty() || *ac1 == "Empty";

    std::vector<bool> taken(MAX_AIRCRAFTS, false);  // keys the file has, read or not
    std::vector<std::string> in_file;                // models of every readable line
    int highest_read = -1;
    std::vector<pp::Entry> written;
    // With no_ac1 every line is still parsed, so its model still blocks a duplicate built-in and
    // bad keys are still reported, but nothing enters the table.
    for (int n = 0; n < MAX_AIRCRAFTS; ++n) {
        const auto value = pp::read(ini_path, AIRCRAFT_SECTION, ac_key(n));
        if (!value) continue;
        taken[n] = true;
        // A key with an empty value is taken and never reused for a built-in, yet holds no
        // aircraft.
        if (value->empty()) continue;
        AIRCRAFT a;
        bool completed = false;
        std::string line;
        if (!parse_aircraft_definition(value->c_str(), a, &completed, &line)) {
            r.unreadable.push_back(ac_key(n));  // left in the file as it is
            continue;
        }
        in_file.push_back(a.model);
        if (r.no_ac1) continue;
        aircrafts[n] = a;
        highest_read = n;
        ++r.read;
        if (completed) {
            written.push_back({ac_key(n), line});
            ++r.completed;
        }
    }
    // Appended definitions reach the table at the next load. A model some line of the file
    // defines is not added again even when no aircraft were read, so the file cannot grow
    // at every start; keys the file has are never reused.
    int next = highest_read < 0 ? 1 : highest_read + 1;
    for (const BuiltinAircraft& b : builtin_aircraft) {
        // in_file covers every readable line, which matters when no_ac1 left the table empty. Free
        // keys below the highest read are not used: with ac1 to ac3 read and ac5 present but
        // empty, the first built-in goes to ac4, the next skips ac5 to ac6.
        if (ac_defined(b.model) || std::find(in_file.begin(), in_file.end(), b.model) != in_file.end()) continue;
        while (next < MAX_AIRCRAFTS && taken[next]) ++next;
        if (next >= MAX_AIRCRAFTS) {
            // A built-in with no free key is reported by name in `unreadable` and skipped.
            r.unreadable.push_back(std::string("no free key for the built-in ") + b.model);
            continue;
        }
        taken[next] = true;
        written.push_back({ac_key(next), b.definition});
        ++r.appended;
    }
    // One write carries both rewritten and appended lines; a failed write leaves the table as
    // loaded and only sets write_failed.
    if (!written.empty() && !pp::write(ini_path, AIRCRAFT_SECTION, written)) r.write_failed = true;
    return r;
}
