// Everything the simulator sends, into the state record and the link's globals.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/console.h"
#include "core/flight_record.h"
#include "core/message_box.h"
#include "core/panel_fields.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "core/speech_queue.h"
#include "settings/settings_globals.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/cycle.h"
#include "navdata/targets.h"
#include "platform/clock/clock.h"
#include "settings/aircraft_table.h"
#include "simlink/connection.h"
#include "simlink/ids.h"
#include "simlink/outputs.h"
#include "simlink/traffic.h"

using namespace simlink;

namespace {

constexpr double INHG_TO_HPA = 33.8682;

// Copies `text` into a fixed buffer, cut to fit.
template <std::size_t N>
void copy_text(char (&dest)[N], const char* text)
{
    std::snprintf(dest, N, "%s", text ? text : "");
}

// Runs once a second. It remembers the selected target by object id, rebuilds the target list from
// the traffic records gathered since the last call, and finds that object again at its new index.
// It then clears the per-kind counters and asks for new records, which on_object_data files for
// the next call's rebuild.
void traffic_refresh()
{
    Autopilot& a = *app;
    bool relocate = false;
    // While the lock is lost, the selection stays cleared and LastSelectedObjectID, kept from
    // before, is searched for again on each rebuild.
    if (tgtlocklost) {
        relocate = true;
        a.selectedtarget = 0;
    } else if (a.selectedtarget > 0 && a.selectedtarget < MAX_TARGETS &&
               (a.targets[a.selectedtarget].type == 1 || a.targets[a.selectedtarget].type == 2)) {
        // Only a target of type 1 or 2 is followed by object id; any other selection keeps its
        // index across the rebuild.
        LastSelectedObjectID = a.targets[a.selectedtarget].objectid;
        relocate = true;
    }

    // The index addtargetsAC returns is where addtargetsHELI starts, and what addtargetsHELI
    // returns becomes the count.
    a.targetcount = addtargetsHELI(addtargetsAC(tv_index_begin));

    if (relocate) {
        bool found = false;
        // The loop does not stop at a match, so with duplicate object ids the last index wins.
        for (int i = tv_index_begin; i < a.targetcount; ++i) {
            if (a.targets[i].objectid != LastSelectedObjectID) continue;
            found = true;
            a.selectedtarget = a.currenttarget = i;
            // This reverses the switch below: a reappearing target puts an autopilot left in mode
            // 1 by the loss back into mode 2.
            if (tgtlocklost && a.apaon && a.apamode == 1) {
                a.apamode = 2;
                set_button(BTN_NAV, true);
                set_button(BTN_HDG, false);
            }
            tgtlocklost = false;
        }
        if (!found) {
            tgtlocklost = true;
            // The lost target can no longer be followed, so the autopilot holds the present
            // heading in mode 1.
            if (a.apaon && a.apamode == 2) {
                a.targetheading = a.heading;
                a.apamode = 1;
                set_button(BTN_NAV, false);
                set_button(BTN_HDG, true);
            }
        }
    }

    // Each record received fills ac[plane_index] or hel[heli_index] and advances it, so both must
    // restart at 0 before the new requests.
    plane_index = heli_index = 0;
    SimConnect_RequestDataOnSimObjectType(hSimConnect, REQ_TRAFFIC_AIRCRAFT, DEF_TRAFFIC,
                                          sc::max_type_request_radius_m, sc::SimObjectType::aircraft);
    SimConnect_RequestDataOnSimObjectType(hSimConnect, REQ_TRAFFIC_HELICOPTERS, DEF_TRAFFIC,
                                          sc::max_type_request_radius_m,
                                          sc::SimObjectType::helicopter);
    // The panel refresh, the spoken queue and pending voice commands join here with their parts.
    ++secondssilence;
}

void on_event(const sc::RecvEvent& e)
{
    switch (e.event_id) {
        case EVT_SIMSTART:
            simrunning = true;
            tickcount_laststop = platform::clock_tickcount_ms();
            // Identity is asked for at start and every 4 s; on_identity compares the title to tell
            // a new aircraft.
            SimConnect_RequestDataOnSimObjectType(hSimConnect, REQ_IDENTITY, DEF_IDENTITY, 0,
                                                  sc::SimObjectType::user);
            break;
        case EVT_4SEC:
            SimConnect_RequestDataOnSimObjectType(hSimConnect, REQ_IDENTITY, DEF_IDENTITY, 0,
                                                  sc::SimObjectType::user);
            sec4changed = !sec4changed;
            break;
        case EVT_1SEC:
            traffic_refresh();
            // Once a second, in this order: traffic, then the panel, then speech if speech output
            // is on.
            UpdateDlg();
            if (speechoutput) speak_if_required();
            break;
        case EVT_SIMSTOP: simrunning = false; break;
        case EVT_PAUSED: simpaused = true; break;
        case EVT_UNPAUSED: {
            simpaused = false;
            char text[96];
            // %3.0f rounds to a whole number, width 3: a rate of 4.0 reads "  4".
            std::snprintf(text, sizeof text, "Simulation unpaused, time acceleration is %3.0f.", timeacc);
            add_keyb_buffer(text, 1);
            break;
        }
        // The rate is doubled or halved here at once; datum 2 overwrites it with the simulator's
        // own rate when that changes.
        case EVT_SIM_RATE_INCR: timeacc *= 2.0; break;
        case EVT_SIM_RATE_DECR: timeacc *= 0.5; break;
        default: break;
    }
}

void apply_aircraft_definition(const AIRCRAFT& d)
{
    approach_entry_speed = d.approach_entry_speed;
    takeoff_speed = d.takeoff_speed;
    cruising_speed = d.cruising_speed;
    minimum_speed = d.minimum_speed;
    holdingbase_leg = d.holdingbase_leg;
    takeoff_climb = d.takeoff_climb;
    // The table's flag becomes 1 for a helicopter, else 0.
    app->helicopter = d.isheli ? 1 : 0;
    bank_proportional = d.bank_proportional;
    climbpitch_proportional = d.climbpitch_proportional;
    climbpitch_derivative = d.climbpitch_derivative;
    throttle_proportional = d.throttle_proportional;
    flareheight = d.flareheight;
    speedzeroheight = d.speedzeroheight;
}

// The four texts lie one after another in the record. Each RetrieveString gives the text and how
// far to advance to the next. A failure stops the loop, and the fields not reached keep their old
// text.
void on_identity(const sc::RecvSimObjectData& m, std::uint32_t size)
{
    OwnObjectID = m.object_id;
    char* fields[] = {flight.actitle, flight.actype, flight.acident, flight.acmodel};
    const std::size_t lengths[] = {sizeof flight.actitle, sizeof flight.actype,
                                   sizeof flight.acident, sizeof flight.acmodel};
    const std::byte* at = m.data();
    for (int i = 0; i < 4; ++i) {
        const char* text = nullptr;
        std::uint32_t advance = 0;
        if (FAILED(SimConnect_RetrieveString(&m, size, at, &text, &advance))) break;
        std::snprintf(fields[i], lengths[i], "%s", text);
        at += advance;
    }
    // Identity repeats every 4 s, so an unchanged title, meaning the same aircraft, is the usual
    // path and ends here.
    if (std::strcmp(flight.actitle, szLastAcTitle) == 0) return;

    const LocalTime t = local_time_now();
    char line[1024];
    std::snprintf(line, sizeof line,
                  "%02i:%02i:%02i %i: Aircraft has changed: TITLE %s TYPE %s IDENT %s MODEL %s\n",
                  t.hour, t.minute, t.second, t.millisecond, flight.actitle, flight.actype,
                  flight.acident, flight.acmodel);
    add_dbgfile(line);

    bool matched = false;
    for (const AIRCRAFT& d : aircrafts) {
        // An entry with an empty model never matches, even an empty model reported by the
        // aircraft.
        if (d.model[0] == '\0' || std::strcmp(d.model, flight.acmodel) != 0) continue;
        apply_aircraft_definition(d);  // the last match wins
        matched = true;
    }
    if (!matched) {
        std::snprintf(line, sizeof line,
                      "This aircraft with model ID '%s' is NOT recognized by Skyvane. If you use it "
                      "often, consider entering the aircraft's speed info into skyvane.ini !",
                      flight.acmodel);
        MessageBox(line, "Info", MB_OK | MB_ICONINFORMATION);
        // The helicopter flag keeps the value it had before the defaults were applied, whatever
        // they set.
        const bool heli = app->helicopter;
        set_default_aircraft_performance();
        app->helicopter = heli;
    }
    init_adjusts();
    // The title is stored last, so an unrecognized aircraft shows its message once, not every 4 s.
    copy_text(szLastAcTitle, flight.actitle);
}

void on_main_data(const sc::RecvSimObjectData& m)
{
    // Datums 40 to 43 add their flows into this, so it starts from zero for each block.
    app->fuelflow = 0.0;
    const std::byte* p = m.data();
    // A 24-byte block gives 3 pairs; fewer than 8 trailing bytes are ignored.
    const std::uint32_t pairs = m.data_size() / 8;  // (u32 datum id, float32 value)
    for (std::uint32_t i = 0; i < pairs; ++i) {
        std::uint32_t id = 0;
        float v = 0.0f;
        // memcpy reads the fields whatever their alignment in the buffer.
        std::memcpy(&id, p + 8 * i, 4);
        std::memcpy(&v, p + 8 * i + 4, 4);
        store_main_datum(id, v);
    }
}

void on_object_data(const sc::RecvSimObjectData& m, std::uint32_t size)
{
    switch (m.request_id) {
        case REQ_MAIN: on_main_data(m); break;
        case REQ_SLOW:
            // Only this record's arrival is used: it asks for the observation at the station
            // nearest the aircraft. The position is held in radians (datums 22 and 23), so DEG
            // turns it into degrees.
            SimConnect_WeatherRequestObservationAtNearestStation(
                hSimConnect, REQ_METAR_NEAREST, static_cast<float>(app->latitude * DEG),
                static_cast<float>(app->longitude * DEG));
            break;
        case REQ_IDENTITY: on_identity(m, size); break;
        case REQ_TRAFFIC_AIRCRAFT:
        case REQ_TRAFFIC_HELICOPTERS: {
            // A record without an object or shorter than the fixed traffic layout is dropped.
            if (m.object_id == 0 || m.data_size() < TRAFFIC_RECORD_SIZE) break;
            const bool aircraft = m.request_id == REQ_TRAFFIC_AIRCRAFT;
            // A reference, so the increment below advances the counter of the kind just filed.
            int& index = aircraft ? plane_index : heli_index;
            OtherPlaneStruct& entry = aircraft ? ac[index] : hel[index];
            store_traffic_record(entry, m.object_id,
                                 reinterpret_cast<const unsigned char*>(m.data()));
            if (index < MAX_TRAFFIC - 1) ++index;  // the surplus overwrite the last entry
            break;
        }
        default: break;
    }
}

void on_weather(const sc::RecvWeatherObservation& w, std::uint32_t size)
{
    // The text runs to the end of the record; never read past it even if it is unterminated.
    const std::size_t room = size > sizeof w ? size - sizeof w : 0;
    const char* metar = w.metar();
    const std::size_t len = strnlen(metar, room);
    char text[256];
    // The observation is cut to 255 characters.
    std::snprintf(text, sizeof text, "%.*s", static_cast<int>(len), metar);
    if (w.request_id == REQ_METAR_STATION) {
        copy_text(metaricao, text);
        metarreceived = true;
    } else if (w.request_id == REQ_METAR_NEAREST) {
        copy_text(metarlocal, text);
        // When the wind cannot be read, the last values stay.
        parse_metar_wind(metarlocal, app->metarwinddirection, app->metarwindspeed);
    }
}

}  // namespace

// Maps each datum id of the main block to its field, with unit conversion. Some ids depend on
// another id's last value: altitude and ground level, heading and variation.
void store_main_datum(std::uint32_t datum_id, double v)
{
    // A reading that is not a number keeps the last good one: it must never reach a control law.
    if (!std::isfinite(v)) return;
    Autopilot& a = *app;
    switch (datum_id) {
        case 0: a.climbrate = v * FEET; break;
        case 22: a.latitude = v; break;
        case 23: a.longitude = v; break;
        case 24:
            a.altitudeft = v;
            a.altitude = v * FEET;
            // Data come only when they change: level ground is sent once, so the height above
            // it must follow every altitude reading too.
            a.altitudeagl = a.altitude - a.groundaltitude;
            break;
        case 26:
            a.groundaltitude = v;
            a.altitudeagl = a.altitude - v;
            break;
        case 11: a.truespeed = v * KNOTS; break;
        case 8: a.ias = v * KNOTS; break;
        case 12: a.groundspeed = v * KNOTS; break;
        case 9: a.machnumber = v; break;
        case 10: a.machmax = v; break;
        case 6:
            last_trueheading = v * DEG;
            // Magnetic heading is the true heading plus -magvar, through addheadings.
            a.heading = use_trueheadings ? last_trueheading : addheadings(last_trueheading, -a.magvar);
            break;
        case 19:
            a.magvar = v;
            // Data come only when they change: a steady heading is not sent again, so a new
            // variation must convert the last true heading, or the heading would stay true (or
            // stale) for as long as the aircraft does not turn.
            if (!use_trueheadings) a.heading = addheadings(last_trueheading, -a.magvar);
            break;
        case 7: a.magheading = v * DEG; break;
        // A rate of 0 is taken as 1.
        case 2: timeacc = v == 0.0 ? 1.0 : v; break;
        case 3: a.gforce = v; break;
        case 5:
            // The sign is reversed. The opposite angle follows: bank -30 gives invbank 150, bank
            // 30 gives -150, and bank 0 gives -180.
            a.bank = -v * DEG;
            a.invbank = a.bank < 0 ? 180.0 - std::fabs(a.bank) : a.bank - 180.0;
            break;
        case 4: a.pitch = -v * DEG; break;
        case 16: a.velbodyz = v * FEET; break;
        case 15: a.velbodyy = v * FEET; break;
        case 14: a.velbodyx = v * FEET; break;
        // Any non-zero gear position counts as down (1).
        case 17: a.gearposition = v == 0.0 ? 0 : 1; break;
        case 18: a.flapsindex = truncate_to_int(v); break;
        // Scaled readings: a CDI of 127 gives 2.5 and 63.5 gives 1.25; a GSI of 119 gives 0.7.
        case 20: a.cdi = v / 127.0 * 2.5; break;
        case 21: a.gsi = v / 119.0 * 0.7; break;
        // Only exactly 1.0 counts as on the ground.
        case 28: a.onground = v == 1.0; break;
        case 29: a.elevatortrim = v; break;
        case 30: a.temperature = v; break;
        case 36: a.sealevelpressure = v; break;
        case 31: a.windspeed = v; break;
        case 35: a.ambientpressure = v * INHG_TO_HPA; break;
        // Like the heading, the wind direction is turned from true to magnetic with the last
        // variation.
        case 32: a.winddirection = addheadings(v, -a.magvar); break;
        case 39:
            a.fuelgallons = v;
            a.fuelpounds = v * GALTOPOUNDS;
            break;
        case 44: a.fuelcapacity = v; break;
        case 40:
        case 41:
        case 42:
        // Gallons per hour become per minute and the four engines add up: 600 and 600 gph give 20.
        case 43: a.fuelflow += v / 60.0; break;
        case 38: a.totalweight = v; break;
        case 47: {
            const int s = truncate_to_int(v);
            // Seconds since midnight: 45296 gives 12 h, 34 min, 56 s.
            sim_zuluhour = s / 3600;
            sim_zuluminute = (s - sim_zuluhour * 3600) / 60;
            sim_zulusec = s - (sim_zuluhour * 60 + sim_zuluminute) * 60;
            break;
        }
        case 48: sim_dayofyear = truncate_to_int(v); break;
        case 49: sim_year = truncate_to_int(v); break;
        // Truncated toward zero: -18000 s gives -5 h, and -19800 s also gives -5.
        case 50: sim_timeoffs = truncate_to_int(v / 3600.0); break;
        case 53:
        case 55:
        case 54: {
            // Ids 53, 55 and 54 are the ELAC, FAC and SEC switches.
            int& flag = datum_id == 53 ? fbwelac : datum_id == 55 ? fbwfac : fbwsec;
            flag = truncate_to_int(v);
            // These fly-by-wire computers are kept switched off: each report of one being on
            // switches it off again.
            const std::uint32_t toggle = datum_id == 53   ? EVT_FLY_BY_WIRE_ELAC_TOGGLE
                                         : datum_id == 55 ? EVT_FLY_BY_WIRE_FAC_TOGGLE
                                                          : EVT_FLY_BY_WIRE_SEC_TOGGLE;
            if (flag != 0) transmit_event(static_cast<Event>(toggle), 1);
            break;
        }
        case 56: a.autocoordination = v; break;
        // The engine counts as running from 400 rpm up.
        case 57: enginerunning = v >= 400.0; break;
        default: break;  // registered but not used
    }
}

bool parse_metar_wind(const char* metar, double& direction_deg, double& speed_kt)
{
    if (!metar) return false;
    // The third blank-separated word.
    const char* p = metar;
    // Each pass skips blanks, then one word. Only spaces separate words, not tabs. With fewer than
    // three words p ends at the terminator, and the length is 0.
    for (int word = 0; word < 2; ++word) {
        while (*p == ' ') ++p;
        while (*p && *p != ' ') ++p;
    }
    while (*p == ' ') ++p;
    std::size_t len = 0;
    while (p[len] && p[len] != ' ') ++len;
    if (len <= 5) return false;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // "27015KT" gives 270 and 15; "27015G25KT" also gives 270 and 15; "VRB05KT" gives 0 and 5.
    direction_deg = digit(p[0]) && digit(p[1]) && digit(p[2])
                        ? (p[0] - '0') * 100 + (p[1] - '0') * 10 + (p[2] - '0')
                        : 0.0;
    speed_kt = digit(p[3]) && digit(p[4]) ? (p[3] - '0') * 10 + (p[4] - '0') : 0.0;
    return true;
}

void MyDispatchProcSKV(const sc::Recv* msg, std::uint32_t size, void*)
{
    // Nothing is stored before the autopilot record exists, so any message arriving earlier is
    // dropped.
    if (!msg || !app) return;
    switch (msg->kind) {
        case sc::RecvKind::exception: {
            const auto* e = static_cast<const sc::RecvException*>(msg);
            // Only the failed weather observation is handled. Setting metarreceived still answers
            // the waiting command, with the reason instead of a report.
            if (e->exception == sc::ExceptionCode::weather_unable_to_get_observation) {
                copy_text(metaricao,
                          "SimConnect is unable to get the weather observation. Please try again "
                          "when you are closer to the airport.");
                metarreceived = true;
            }
            break;
        }
        case sc::RecvKind::quit:
            // The handle is cleared only when the close succeeds. A null handle is what makes
            // checksimconnect open a new connection.
            if (SUCCEEDED(SimConnect_Close(hSimConnect))) {
                hSimConnect = nullptr;
                add_dbgfile("Simconnect connection closed!\n");
            }
            break;
        case sc::RecvKind::event: on_event(*static_cast<const sc::RecvEvent*>(msg)); break;
        case sc::RecvKind::simobject_data:
        case sc::RecvKind::simobject_data_bytype:
            on_object_data(*static_cast<const sc::RecvSimObjectData*>(msg), size);
            break;
        case sc::RecvKind::weather_observation:
            on_weather(*static_cast<const sc::RecvWeatherObservation*>(msg), size);
            break;
        default: break;
    }
}
