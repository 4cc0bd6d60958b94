#include "core/telemetry.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "commands/flightplan_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "simlink/connection.h"
#include "simlink/outputs.h"

namespace {

int telemetry_fd = -1;

struct Column {
    const char* name;
    double (*value)();
};

// Positions in radians, heights in metres, speeds in m/s, angles in degrees: as in the record.
const Column columns[] = {
    {"simtime", [] { return simtime; }},
    {"latitude", [] { return app->latitude; }},
    {"longitude", [] { return app->longitude; }},
    {"altitude", [] { return app->altitude; }},
    {"altitudeagl", [] { return app->altitudeagl; }},
    {"groundaltitude", [] { return app->groundaltitude; }},
    {"heading", [] { return app->heading; }},
    // True heading whatever the display shows (heading is magnetic unless true headings are on).
    {"trueheading",
     [] { return use_trueheadings ? app->heading : addheadings(app->heading, app->magvar); }},
    {"magvar", [] { return app->magvar; }},
    {"pitch", [] { return app->pitch; }},
    {"bank", [] { return app->bank; }},
    {"ias", [] { return app->ias; }},
    {"truespeed", [] { return app->truespeed; }},
    {"groundspeed", [] { return app->groundspeed; }},
    {"climbrate", [] { return app->climbrate; }},
    {"onground", [] { return double(app->onground); }},
    {"cdi", [] { return app->cdi; }},
    {"gsi", [] { return app->gsi; }},
    {"targetaltitude", [] { return app->targetaltitude; }},
    {"targetclimb", [] { return app->targetclimb; }},
    {"targetspeed", [] { return app->targetspeed; }},
    {"targetheading", [] { return app->targetheading; }},
    {"targetbank", [] { return app->targetbank; }},
    {"targetdistance", [] { return app->targetdistance; }},
    {"selectedtarget", [] { return double(app->selectedtarget); }},
    {"gearposition", [] { return double(app->gearposition); }},
    {"flapsindex", [] { return double(app->flapsindex); }},
    {"apvon", [] { return double(app->apvon); }},
    {"apvmode", [] { return double(app->apvmode); }},
    {"apaon", [] { return double(app->apaon); }},
    {"apamode", [] { return double(app->apamode); }},
    {"apson", [] { return double(app->apson); }},
    {"aphon", [] { return double(app->aphon); }},
    {"out_aileron", [] { return last_sent.aileron; }},
    {"out_elevator", [] { return last_sent.elevator; }},
    {"out_rudder", [] { return last_sent.rudder; }},
    {"out_throttle", [] { return last_sent.throttle; }},
    {"trackingmode", [] { return double(trackingmode); }},
    {"fpactive", [] { return double(app->fpactive); }},
    {"fpline", [] { return double(app->fpline); }},
    // Navigation: the bearing flown (deg, wind-corrected, magnetic unless true headings), the
    // selection queue as indices into the target index, the manoeuvre's fix number.
    {"targetbearing", [] { return app->targetbearing; }},
    {"windcorrection", [] { return app->windcorrection; }},
    {"targetdistancerate", [] { return app->targetdistancerate; }},
    {"nexttarget", [] { return double(app->nexttarget); }},
    {"nexttarget2", [] { return double(app->nexttarget2); }},
    {"nexttarget3", [] { return double(app->nexttarget3); }},
    {"trackingtarget", [] { return double(trackingtarget); }},
    {"loccourse", [] { return loccourse; }},
    {"ilselevation", [] { return app->ilselevation; }},
    {"tgtlocklost", [] { return double(tgtlocklost); }},
    {"aphmode", [] { return double(app->aphmode); }},
    {"apsmode", [] { return double(app->apsmode); }},
    {"velbodyx", [] { return app->velbodyx; }},
    {"velbodyz", [] { return app->velbodyz; }},
    {"brakeshold", [] { return double(app->brakeshold); }},
    // Flight plan: the manoeuvre's step, whether the plan waits and for what.
    {"trackingstep", [] { return double(trackingstep); }},
    {"fpwaiting", [] { return double(app->fpwaiting); }},
    {"fpwaitkind", [] { return double(app->fpwaitkind); }},
};

}  // namespace

namespace {

// Rows are gathered whole and written with write(2) in blocks of whole rows: after a failed write
// (a full disk) the file is cut back to the end of the last row written whole, so a reader never
// meets half a row, and the failure is kept for the run's end.
constexpr std::size_t flush_bytes = 16 * 1024;  // about 3 s of rows
std::string pending;          // whole rows not yet written
off_t committed = 0;          // bytes of whole rows in the file
std::string telemetry_path;
std::string failure;          // "" while every write succeeded

bool write_pending()
{
    std::size_t at = 0;
    while (at < pending.size()) {
        const ssize_t n = ::write(telemetry_fd, pending.data() + at, pending.size() - at);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failure = "cannot write telemetry file '" + telemetry_path + "': " +
                      std::strerror(n < 0 ? errno : ENOSPC);
            if (::ftruncate(telemetry_fd, committed) != 0) {
                // Nothing more can be done: the reader's own check of the last line remains.
            }
            pending.clear();
            ::close(telemetry_fd);
            telemetry_fd = -1;
            return false;
        }
        at += static_cast<std::size_t>(n);
    }
    committed += static_cast<off_t>(pending.size());
    pending.clear();
    return true;
}

}  // namespace

bool telemetry_open(const std::string& path, std::string* error)
{
    telemetry_close();
    failure.clear();
    telemetry_fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (telemetry_fd < 0) {
        if (error) *error = "cannot create telemetry file '" + path + "': " + std::strerror(errno);
        return false;
    }
    telemetry_path = path;
    committed = 0;
    pending.clear();
    bool first = true;
    for (const Column& c : columns) {
        if (!first) pending += ',';
        pending += c.name;
        first = false;
    }
    pending += '\n';
    if (!write_pending()) {
        if (error) *error = failure;
        return false;
    }
    return true;
}

void telemetry_write_row()
{
    if (telemetry_fd < 0 || !app) return;
    bool first = true;
    for (const Column& c : columns) {
        // %.10g keeps radians to about a centimetre and everything else well past its precision.
        char number[40];
        const int n = std::snprintf(number, sizeof number, first ? "%.10g" : ",%.10g", c.value());
        pending.append(number, static_cast<std::size_t>(n > 0 ? n : 0));
        first = false;
    }
    pending += '\n';
    if (pending.size() >= flush_bytes) write_pending();
}

bool telemetry_close()
{
    if (telemetry_fd >= 0) {
        write_pending();
        if (telemetry_fd >= 0 && ::close(telemetry_fd) != 0 && failure.empty())
            failure = "cannot write telemetry file '" + telemetry_path + "': " + std::strerror(errno);
        telemetry_fd = -1;
    }
    return failure.empty();
}

const std::string& telemetry_failure() { return failure; }
