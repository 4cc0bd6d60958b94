// Flight-plan commands: the line table, run and stop, loop and wait, the reference file and the
// recording of a flown track.
#include "commands/flightplan_commands.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>

#include "commands/arguments.h"
#include "commands/file_boxes.h"
#include "commands/flightplan_reader.h"
#include "commands/flightplan_state.h"
#include "core/console.h"
#include "core/notices.h"
#include "flightcontrol/autopilot.h"
#include "navdata/targets.h"
#include "settings/limits.h"

bool fp_paused = false;
char fp_path[FP_PATH_SIZE] = "";
char fp_name[FP_PATH_SIZE] = "";
bool recording = false;
std::FILE* rec_fp = nullptr;
PlanEnd fp_end = PlanEnd::none;
// Raised on every load attempt, including ones that cannot open the file or are refused.
unsigned fp_generation = 0;
bool fp_manoeuvre_started = false;
// NaN means no bearing has been taken since the last wait began or was cleared.
double fp_previous_bearing = std::numeric_limits<double>::quiet_NaN();

namespace {

// A recording is written here and renamed only on stop; each new start truncates it.
constexpr const char* REC_TEMP_PATH = "Flightplans/rec2967.txt";

template <std::size_t N>
void copy_text(char (&dst)[N], const char* src)
{
    // The copy is cut to the array's size and always terminated.
    std::snprintf(dst, N, "%s", src);
}

void clear_marks(Autopilot& a)
{
    // Both the count and MAX_FPLINES bound the loop.
    for (int i = 0; i < a.fplinecount && i < MAX_FPLINES; ++i) a.fplines[i].started = a.fplines[i].finished = 0;
}

void clear_wait(Autopilot& a)
{
    a.fpwaiting = 0;
    a.fpwaitkind = FPWAIT_MANOEUVRE;
    a.fpwaitseconds = 0.0;
    fp_manoeuvre_started = false;
    fp_previous_bearing = std::numeric_limits<double>::quiet_NaN();
}

void add_route_point(Autopilot& a, const char* name, double lat_rad, double lon_rad)
{
    // Points past MAX_ROUTEPOINTS are dropped without a reply.
    if (a.routepointcount >= MAX_ROUTEPOINTS) return;
    ROUTEPOINT& p = a.routepoints[a.routepointcount++];
    copy_text(p.name, name);
    p.lat = lat_rad;
    p.lon = lon_rad;
}

// The route drawn on the map from the plan's waypoint, GPS waypoint, origin and destination lines.
void build_route(Autopilot& a)
{
    a.routepointcount = 0;
    // The last point found is the reference for the next named-target lookup, so a four-word
    // waypoint resolves relative to the point before it, starting from 0,0.
    double last_lat = 0.0, last_lon = 0.0;  // rad
    char destination[256] = "";
    for (int i = 0; i < a.fplinecount; ++i) {
        CommandLine l;
        l.split(a.fplines[i].text);
        double lat = 0.0, lon = 0.0;  // deg
        const char* name = nullptr;
        // Word 3 names a target; both coordinates must be found, or the line adds no point.
        if (l.is(0, "waypoint") && l.count == 4) {
            bool found_lat = false, found_lon = false;
            lat = getLatFromTargetindex(l.word(3), last_lat, last_lon, &found_lat);
            lon = getLonFromTargetindex(l.word(3), last_lat, last_lon, &found_lon);
            if (found_lat && found_lon) name = l.word(3);
        } else if (l.is(0, "waypoint") && l.count == 6) {
            // Words 4 and 5 are read as plain degrees, so a hemisphere letter such as "37N" makes
            // the line add no point.
            if (arg_double(l, 4, lat) && arg_double(l, 5, lon)) name = l.word(3);
        } else if (l.is(0, "gpswaypoint") && l.count == 5) {
            if (arg_double(l, 3, lat) && arg_double(l, 4, lon)) name = "GPS";
        } else if (l.is(0, "set") && l.is(1, "origin") && l.count == 3) {
            bool found = false;
            lat = getAptLatFromTargetindex(l.word(2), &found);
            lon = getAptLonFromTargetindex(l.word(2));
            if (found) name = l.word(2);
        } else if (l.is(0, "set") && l.is(1, "destination") && l.count == 3) {
            // Only the last set destination line counts, and its point comes after all the others.
            copy_text(destination, l.word(2));
        }
        if (!name) continue;
        // Lookups and plan lines give degrees; the route stores radians.
        last_lat = lat * RAD;
        last_lon = lon * RAD;
        add_route_point(a, name, last_lat, last_lon);
    }
    if (destination[0]) {
        bool found = false;
        const double lat = getAptLatFromTargetindex(destination, &found);
        const double lon = getAptLonFromTargetindex(destination);
        if (found) add_route_point(a, destination, lat * RAD, lon * RAD);
    }
    // Every point is shown, the destination included.
    a.routepointsshown = a.routepointcount;
}

void stop_flightplan(Autopilot& a)
{
    a.fpline = 0;
    a.fpactive = 0;
    a.fploopcount = 0;
    a.fplooplimit = 0;
    clear_wait(a);
    a.fpdistanceunits = 1;
    a.fpknots = 0;
    a.fpfeet = 0;
    fp_running = false;
    clear_marks(a);
}

// Jumps to `line` of a running plan; a line past the last one ends the plan at once.
void jump_to(Autopilot& a, int line)
{
    // With 10 lines, "run fp 25" lands on 10 and, since the plan is active, ends it at once; -3
    // becomes 0.
    if (line < 0) line = 0;
    if (line > a.fplinecount) line = a.fplinecount;
    a.fpline = line;
    if (a.fpactive && line >= a.fplinecount) end_flightplan();
}

bool is_name_safe(const char* name)
{
    // Refuses an empty name, a leading dot (which covers "..") and either slash, so the rename
    // stays inside Flightplans.
    return name[0] && name[0] != '.' && !std::strchr(name, '/') && !std::strchr(name, '\\');
}

void start_recording()
{
    std::error_code ec;
    // The directory may not exist yet; a failure here shows up as fopen failing.
    std::filesystem::create_directories("Flightplans", ec);
    std::FILE* f = std::fopen(REC_TEMP_PATH, "w");
    if (!f) {
        reply(0, "Unable to create file '%s'.", REC_TEMP_PATH);
        return;
    }
    // A recording already open is closed and replaced; the "w" open has already started the file
    // afresh.
    if (rec_fp) std::fclose(rec_fp);
    rec_fp = f;
    // The header makes the file a plan of its own: lights, autopilot control and unit settings,
    // then "run apv".
    for (const char* line :
         {"// ", "// ", "// GPS recorded taxi-/flightplan", "// ", "navlights on", "strobelights on",
          "set apcontrol plane", "set speedunits knots", "set distanceunits miles", "set userinput on",
          "set speed 5", "maintain speed", "run apv"})
        std::fprintf(rec_fp, "%s\n", line);
    // Flushed so the header is on disk before any further writes.
    std::fflush(rec_fp);
    recording = true;
    reply(0, "rec started.");
}

void stop_recording()
{
    // With no recording running, this only replies.
    if (!recording || !rec_fp) {
        reply(0, "rec stopped.");
        return;
    }
    recording = false;
    // The tail stops the autopilot holds, brings the aircraft to rest with the wheelbrake and
    // closes the plan with "end".
    for (const char* line : {"stop apv", "stop aph", "head ch", "set speed 0.", "operate wheelbrake",
                             "wait 2.", "release wheelbrake", "flaps 0.", "end"})
        std::fprintf(rec_fp, "%s\n", line);
    const bool written = std::fclose(rec_fp) == 0;
    rec_fp = nullptr;
    if (!written) {
        reply(0, "Unable to write the recording to '%s'.", REC_TEMP_PATH);
        return;
    }
    char name[256] = "";
    // Cancelling the name box keeps the file at the temporary path.
    if (RecordingNameBox(nullptr, name, sizeof name)) {
        char target[512];
        std::snprintf(target, sizeof target, "Flightplans/%s.txt", name);
        std::error_code ec;
        // A name is a file name, never a path; an existing plan is not overwritten.
        if (!is_name_safe(name) || std::filesystem::exists(target, ec)) {
            reply(0, "Recording kept as '%s': '%s' is not a new plan name.", REC_TEMP_PATH, name);
            return;
        }
        std::filesystem::rename(REC_TEMP_PATH, target, ec);
        // A failed rename leaves the recording at the temporary path, which the next "start rec"
        // overwrites.
        if (ec) reply(0, "Recording kept as '%s'.", REC_TEMP_PATH);
    }
    reply(0, "rec stopped.");
}

double speed_wait_value(double v)
{
    // Only the plan's switches count here, and Mach uses the sea-level divisor.
    if (plan_knots()) return v * KNOTS;
    if (plan_mach()) return v / MS_TO_MACH_DIV;
    return v;
}

// One of the three-word waits "wait <kind> <value>"; false for a word that is none of them.
bool set_value_wait(Autopilot& a, const CommandLine& l)
{
    struct ValueWait {
        const char* word;
        FpWaitKind kind;
    };
    static constexpr ValueWait waits[] = {
        {"altclimb", FPWAIT_ALTCLIMB},     {"altdesc", FPWAIT_ALTDESC},
        {"distin", FPWAIT_DISTIN},         {"distout", FPWAIT_DISTOUT},
        {"sinkrate", FPWAIT_SINKRATE},     {"climbrate", FPWAIT_CLIMBRATE},
        {"speedmore", FPWAIT_SPEEDMORE},   {"speedless", FPWAIT_SPEEDLESS},
        {"bankmore", FPWAIT_BANKMORE},     {"bankless", FPWAIT_BANKLESS},
        {"pitchmore", FPWAIT_PITCHMORE},   {"pitchless", FPWAIT_PITCHLESS},
        {"yawmore", FPWAIT_YAWMORE},       {"yawless", FPWAIT_YAWLESS},
        {"intersection", FPWAIT_INTERSECTION}, {"trackingcounter", FPWAIT_TRACKINGCOUNTER},
    };
    for (const ValueWait& w : waits) {
        if (!l.is(1, w.word)) continue;
        double v = 0.0;
        // The caller still claims the line, so the bad number is answered and no wait starts.
        if (!arg_double(l, 2, v)) {
            bad_number(l, 2);
            return false;  // no wait begins
        }
        switch (w.kind) {
            case FPWAIT_ALTCLIMB:
            case FPWAIT_ALTDESC: v = altitude_to_m(v, altitude_rule_b_feet()); break;
            case FPWAIT_DISTIN:
            case FPWAIT_DISTOUT: v = distance_to_m(v, distance_rule_nm()); break;
            case FPWAIT_SINKRATE:
            // With the feet switch, 600 ft/min becomes 10 ft/s, which FEET then turns into metres
            // per second.
            case FPWAIT_CLIMBRATE: v = plan_feet() ? v / 60.0 * FEET : v; break;  // ft/min to m/s
            case FPWAIT_SPEEDMORE:
            case FPWAIT_SPEEDLESS: v = speed_wait_value(v); break;
            // The other kinds keep the value as written.
            default: break;
        }
        a.fpwaitvalue = v;
        a.fpwaitkind = w.kind;
        return true;
    }
    return false;
}

void begin_wait(Autopilot& a)
{
    // Each wait stamps simtime as its start and forgets the manoeuvre progress and bearing of any
    // earlier wait.
    a.fpwaiting = 1;
    a.fpwaitstart = simtime;
    fp_manoeuvre_started = false;
    fp_previous_bearing = std::numeric_limits<double>::quiet_NaN();
}

bool handle_wait(const CommandLine& l)
{
    Autopilot& a = *app;
    if (l.count == 2) {
        struct Keyword {
            const char* word;
            FpWaitKind kind;
        };
        static constexpr Keyword keywords[] = {{"freepad", FPWAIT_FREEPAD},
                                               {"anterograde", FPWAIT_ANTEROGRADE},
                                               {"retrograde", FPWAIT_RETROGRADE},
                                               {"groundcontact", FPWAIT_GROUNDCONTACT}};
        for (const Keyword& k : keywords) {
            if (!l.is(1, k.word)) continue;
            a.fpwaitkind = k.kind;
            // freepad also zeroes the seconds; the other keywords keep whatever a previous wait
            // left there.
            if (k.kind == FPWAIT_FREEPAD) a.fpwaitseconds = 0.0;
            begin_wait(a);
            return true;
        }
        double s = 0.0;
        if (!arg_double(l, 1, s)) return bad_number(l, 1);  // anything else is a number of seconds
        // Negative seconds become 0, so "wait -5" waits 0 seconds.
        a.fpwaitseconds = s > 0.0 ? s : 0.0;
        a.fpwaitkind = FPWAIT_SECONDS;
        begin_wait(a);
        reply(0, "FP: Waiting %3.0f sec", a.fpwaitseconds);
        return true;
    }
    if (l.count == 3) {
        if (l.is(1, "abs")) {
            int s = 0;
            if (!arg_int(l, 2, s)) return bad_number(l, 2);
            a.fpwaitseconds = s > 0 ? s : 0;
            a.fpwaitkind = FPWAIT_ABS_SECONDS;
            begin_wait(a);
            reply(0, "FP: Waiting abs %3.0f sec", a.fpwaitseconds);
            return true;
        }
        if (set_value_wait(a, l)) begin_wait(a);
        return true;  // any other word: accepted, nothing happens
    }
    if (l.count == 4 && l.is(1, "zulutime")) {
        double h = 0.0, m = 0.0;
        if (!arg_double(l, 2, h)) return bad_number(l, 2);
        if (!arg_double(l, 3, m)) return bad_number(l, 3);
        // Hours and minutes are stored as read, with no range check.
        a.fpwaitvalue = h;
        a.fpwaitvalue2 = m;
        a.fpwaitkind = FPWAIT_ZULUTIME;
        begin_wait(a);
        reply(0, "FP: Waiting %3.0f:%3.0f UTC", h, m);
        return true;
    }
    if (l.count >= 4 && l.count <= 6 && l.is(1, "inrange")) {
        char name[256] = "";
        // Words 2 onward are joined with single blanks into one target name of up to four words,
        // cut to fit the buffer.
        for (int i = 2; i < l.count; ++i) {
            std::strncat(name, l.word(i), sizeof name - std::strlen(name) - 1);
            if (i + 1 < l.count) std::strncat(name, " ", sizeof name - std::strlen(name) - 1);
        }
        int found = -1;
        // The last target with that ident wins; an unknown name starts no wait, but the line is
        // still claimed.
        for (int i = 0; i < a.targetcount && i < MAX_TARGETS; ++i)
            if (std::strcmp(a.targets[i].ident, name) == 0) found = i;
        if (found >= 0) {
            a.fpwaitvalue = found;
            a.fpwaitkind = FPWAIT_INRANGE;
            begin_wait(a);
        }
        return true;
    }
    // Other word counts are left unclaimed.
    return false;
}

void handle_loop(const CommandLine& l)
{
    Autopilot& a = *app;
    // The pass is counted before the arguments are read, so a line with a bad number or too many
    // words still advances the count.
    a.fploopcount += 1;
    if (a.fplooplimit != 0 && a.fploopcount > a.fplooplimit) {
        a.fploopcount = 0;
        a.fplooplimit = 0;
        return;
    }
    if (l.count > 3) return;
    int line = 0, limit = 0;
    // A line or count that is no number (or does not fit, "2147483648") changes nothing: read
    // as 0 it jumped to the plan's first line.
    if (l.count >= 2 && !arg_int(l, 1, line)) {
        bad_number(l, 1);
        return;
    }
    if (l.count == 3) {
        if (!arg_int(l, 2, limit)) {
            bad_number(l, 2);
            return;
        }
        a.fplooplimit = limit;
    }
    // The started and finished marks of every line are cleared before the jump.
    clear_marks(a);
    jump_to(a, line);
}

}  // namespace

bool load_flightplan(const std::string& path, const char* name)
{
    Autopilot& a = *app;
    // An active plan means a plan line is doing this load. A failure then stops that plan, and a
    // success restarts from the new plan's first line.
    const bool chained = a.fpactive;
    // The whole table is emptied before the read, so a failed load leaves no old lines behind.
    for (FPLINE& line : a.fplines) line = FPLINE{};
    const PlanFileRead r = read_plan_file(path);
    ++fp_generation;
    if (!r.opened) {
        // The table is already cleared: its count must not keep pointing at emptied lines.
        a.fplinecount = 0;
        a.routepointcount = a.routepointsshown = 0;
        // A missing file and an unreadable one get different replies.
        if (r.open_fault == platform::ReadFault::cannot_open)
            reply(0, "Unable to find file '%s'..", path.c_str());
        else
            reply(0, "Unable to load the flight plan: %s.", r.open_error.c_str());
        if (chained) fail_flightplan("the plan it loads could not be read");
        return false;
    }
    copy_text(a.fpname, name);
    if (!r.errors.empty()) {
        a.fplinecount = 0;
        a.routepointcount = a.routepointsshown = 0;
        for (const std::string& e : r.errors) reply(0, "%s", e.c_str());
        if (chained) fail_flightplan("the plan it loads was refused");
        return false;
    }
    for (const std::string& u : r.unknown) reply(0, "%s", u.c_str());
    a.fplinecount = static_cast<i32>(r.lines.size());
    for (std::size_t i = 0; i < r.lines.size(); ++i) copy_text(a.fplines[i].text, r.lines[i].text.c_str());
    // The route is rebuilt from the new lines before the route notice goes out.
    build_route(a);
    notices().route_loaded();
    reply(0, "%i entries loaded ..", a.fplinecount);
    if (chained) {
        // The loading line's plan is gone: the new one starts from its first line.
        a.fpline = 0;
        a.fploopcount = a.fplooplimit = 0;
        clear_wait(a);
    }
    return true;
}

void end_flightplan()
{
    // Ends through the command path, so the stop command's resets apply; the end is then marked as
    // completed.
    SubmitCommand("stop flightplan");
    reply(0, "End of flight plan, sir.");
    fp_end = PlanEnd::completed;
}

void fail_flightplan(const char* reason)
{
    Autopilot& a = *app;
    // Line and text are captured before the state changes; an out-of-range line quotes "". Unlike
    // the stop command, this leaves fpline, the loop state and the marks as they were.
    const int line = a.fpline;
    const char* text = line >= 0 && line < a.fplinecount ? a.fplines[line].text : "";
    a.fpactive = 0;
    clear_wait(a);
    fp_running = false;
    fp_end = PlanEnd::failed;
    reply(0, "Flight plan stopped at line %i: '%s' (%s).", line, text, reason);
}

bool handle_recording(const CommandLine& l, bool&)
{
    // Only the two-word forms "start rec" and "stop rec" are claimed.
    if (l.count != 2 || !l.is(1, "rec")) return false;
    if (l.is(0, "start")) {
        start_recording();
        return true;
    }
    if (l.is(0, "stop")) {
        stop_recording();
        return true;
    }
    return false;
}

bool handle_resume_flightplan(const CommandLine& l, bool&)
{
    if (!l.is(0, "resume") || !l.is(1, "flightplan")) return false;
    // Nothing is reset: the plan continues from fpline with its loop and wait state.
    app->fpactive = 1;
    fp_running = true;
    return true;
}

bool handle_load_flightplan(const CommandLine& l, bool&)
{
    if (!l.is(0, "load") || !l.is(1, "fp", "flightplan")) return false;
    // A third word other than "and" names the plan, which is looked up under Flightplans;
    // otherwise the path from the last dialog is used, or failing that the stored name.
    if (l.count >= 3 && !l.is(2, "and")) {
        // Headless there is no dialog: the plan is named on the line.
        copy_text(fp_name, l.word(2));
        load_flightplan(find_plan_path(std::string("Flightplans/") + l.word(2) + ".txt"), l.word(2));
    } else if (fp_path[0]) {
        load_flightplan(fp_path, fp_name);
    } else {
        load_flightplan(find_plan_path(std::string("Flightplans/") + fp_name + ".txt"), fp_name);
    }
    return true;
}

bool handle_load_reference(const CommandLine& l, bool&)
{
    if (!l.is(0, "load") || !l.is(1, "ref", "reference") || l.count < 3) return false;
    Autopilot& a = *app;
    const std::string path = find_plan_path(std::string("Flightplans/REFERENCE/") + l.word(2) + ".txt");
    std::string bytes;
    const platform::ReadResult read = platform::read_regular_file(path, FP_MAX_FILE_BYTES, bytes);
    // On a failed read the previous reference is kept, because the table is reset only after the
    // file has been read.
    if (read.fault == platform::ReadFault::cannot_open) {
        reply(0, "Unable to find ref file ..");
        return true;
    }
    if (!read) {
        reply(0, "Unable to load the reference: %s.", read.message.c_str());
        return true;
    }
    a.reflinecount = 0;
    std::istringstream in(bytes);
    // Lines past MAX_REFLINES are dropped.
    for (std::string line; a.reflinecount < MAX_REFLINES && std::getline(in, line);)
        copy_text(a.reflines[a.reflinecount++], line.c_str());
    a.reffileloaded = 1;
    reply(0, "Reference loaded, sir ....");
    return true;
}

bool handle_loop_wait(const CommandLine& l, bool&)
{
    if (l.is(0, "loop")) {
        handle_loop(l);
        return true;
    }
    // wait may decline a line, so its answer is passed on.
    if (l.is(0, "wait")) return handle_wait(l);
    return false;
}

bool handle_run_stop_flightplan(const CommandLine& l, bool&)
{
    // Both run and stop need fp or flightplan as word 1.
    if (!l.is(1, "fp", "flightplan")) return false;
    Autopilot& a = *app;
    if (l.is(0, "run")) {
        int line = 0;
        // A bad start line claims the line and leaves the plan as it was.
        if (l.count >= 3 && !arg_int(l, 2, line)) return bad_number(l, 2);
        a.fpactive = 1;
        a.fploopcount = 0;
        a.fplooplimit = 0;
        clear_wait(a);
        a.fplapcounter = 0.0;
        // Each run restarts the waypoint climb from its fallback limit.
        a.waypointclimb = limits::waypointclimb.fallback;
        fp_end = PlanEnd::none;
        reply(0, "Flightplan is running.");
        // fpactive is already set, so a start line past the end ends the plan at once.
        jump_to(a, line);
        return true;
    }
    if (l.is(0, "stop")) {
        stop_flightplan(a);
        reply(0, "Flightplan stopped.");
        return true;
    }
    return false;
}
