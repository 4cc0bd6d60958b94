/*
 * Writes a CSV of the flight state: one table of columns pairs each header name with a function
 * that reads the live value, so header and rows come out of the same loop order and always line
 * up. telemetry_open closes any file already open, truncates the new one and writes the header;
 * each telemetry_write_row then appends one line, and telemetry_close ends it. Only one file is
 * open at a time, held in telemetry_file.
 */
#include "ui/telemetry.h"

#include <cstdio>

#include "commands/flightplan_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "simlink/connection.h"
#include "simlink/outputs.h"

namespace {

// Null means no file is open; every function checks it first.
std::FILE* telemetry_file = nullptr;

struct Column {
    const char* name;
    // Capture-free lambdas convert to this pointer; integer and boolean fields are cast to double
    // so every column prints with one format.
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

bool telemetry_open(const std::string& path, std::string* error)
{
    // Reopening the same or another path first ends the previous file, so no handle is lost.
    telemetry_close();
    telemetry_file = std::fopen(path.c_str(), "w");
    if (!telemetry_file) {
        // error may be null; the message then goes nowhere and only false reports the failure.
        if (error) *error = "cannot create telemetry file '" + path + "'";
        return false;
    }
    bool first = true;
    for (const Column& c : columns) {
        // The first name has no leading comma, giving simtime,latitude,longitude,... on the header
        // line.
        std::fprintf(telemetry_file, first ? "%s" : ",%s", c.name);
        first = false;
    }
    std::fputc('\n', telemetry_file);
    return true;
}

void telemetry_write_row()
{
    // app is checked because most columns read through it.
    if (!telemetry_file || !app) return;
    bool first = true;
    for (const Column& c : columns) {
        // %.10g keeps radians to about a centimetre and everything else well past its precision.
        std::fprintf(telemetry_file, first ? "%.10g" : ",%.10g", c.value());
        first = false;
    }
    // One line per call, so a call per control cycle gives one row per cycle.
    std::fputc('\n', telemetry_file);
}

void telemetry_close()
{
    if (!telemetry_file) return;
    // fclose also writes out any rows still buffered.
    std::fclose(telemetry_file);
    // Reset so a later write_row or close does nothing until the next open.
    telemetry_file = nullptr;
}
