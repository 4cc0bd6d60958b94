// The "flightgear" backend: the link (sockets, latest state line, control vector, kept states)
// and the Backend the connection machinery talks to. See flightgear.h.

#include <pugixml.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/simconnect/flightgear/flightgear.h"
#include "platform/simconnect/flightgear/mapping.h"
#include "platform/simconnect/flightgear/net.h"
#include "platform/simconnect/flightgear/replies.h"
#include "platform/simconnect/flightgear/telnet_worker.h"
#include "platform/simconnect/units.h"

namespace sc {
namespace {

using namespace sc::fg;

// The user's aircraft is always object 1. read, read_text, write, transmit, set_initial_position
// and objects all compare against this id.
constexpr ObjectId user_id = 1;
// Traffic ids start at 100 and next_traffic_id only counts up, so a traffic id never equals
// user_id. Ids are not handed out again until a reset sets the counter back to 100.
constexpr ObjectId first_traffic_id = 100;
// Mean Earth radius used by distance_m.
constexpr double earth_radius_m = 6371000.0;
constexpr double deg_rad = 3.14159265358979323846 / 180.0;
// Program-clock periods. The traffic dump is requested at most once a second from objects(), the
// METAR is re-read at most once a minute, the drop report covers one-second windows, and the
// health line is logged once a minute.
constexpr std::uint64_t traffic_refresh_ms = 1000;
constexpr std::uint64_t metar_refresh_ms = 60000;
constexpr std::uint64_t report_period_ms = 1000;
constexpr std::uint64_t health_period_ms = 60000;
// echo_sent keeps at most 64 sequences. An echo that comes back after 64 newer sequences were sent
// finds nothing, and the latency is left unchanged.
constexpr std::size_t echo_memory = 64;  // sequence numbers whose send time is kept
// A jump of the stream's clock beyond this (a reset, a reposition) restarts the event clocks
// instead of firing every periodic event in between.
constexpr double clock_jump_s = 10.0;
// FlightGear's elapsed simulated time: a reading beyond this (about three years), negative or not
// finite is no clock at all (a damaged or hostile datagram) and is ignored. Near 2^53 s a period
// added to it would not even change it.
constexpr double max_plausible_clock_s = 1e8;

// Monotonic milliseconds as a double. It is used only to time a control packet against its echo.
double steady_ms()
{
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// Up to ten significant digits in %g form. For example, 0.5 gives "0.5" and 123456789012 gives
// "1.23456789e+11".
std::string format_value(double v)
{
    // -0.0 compares equal to 0.0, so this assignment replaces a negative zero with +0 before
    // snprintf can print it as "-0".
    if (v == 0.0) v = 0.0;  // no "-0"
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

// Haversine great-circle distance in metres between two points given in degrees. For two points on
// the equator one degree apart: dl is 0.017453, a is 7.615e-5, asin(sqrt(a)) is 0.0087266, and the
// result is 2 × 6371000 × that, about 111195 m.
double distance_m(double lat1, double lon1, double lat2, double lon2)
{
    double p1 = lat1 * deg_rad, p2 = lat2 * deg_rad;
    double dp = p2 - p1, dl = (lon2 - lon1) * deg_rad;
    double a = std::sin(dp / 2) * std::sin(dp / 2) + std::cos(p1) * std::cos(p2) * std::sin(dl / 2) * std::sin(dl / 2);
    // Rounding can push a slightly above 1, where asin would return NaN. The min keeps it at 1,
    // which gives half the circumference.
    return 2 * earth_radius_m * std::asin(std::sqrt(std::min(1.0, a)));
}

// One object from the latest traffic dump. It holds its dump key, the id given to that key, and
// its properties as raw texts keyed by path relative to the object's node.
struct TrafficObject {
    std::string key;  // "aircraft[3]"
    ObjectId id = 0;
    std::map<std::string, std::string> values;  // relative path -> text
};

// One resolved variable of a connection: the map's variable or traffic value, and the unit the
// client reads it in.
struct Resolved {
    // find_variable looks up both pointers. Either one may stay null, but a stored Resolved always
    // has at least one of them set.
    const Variable* user = nullptr;
    const TrafficVariable* traffic = nullptr;
    // Only set for numeric variables. It is the unit that read() converts into and that write()
    // converts from.
    Unit want{};
    bool text = false;
    std::string name;
};

// ---------------------------------------------------------------------------------------------

// Everything of the link that a new configuration forgets.
struct LinkState {
    // The stream.
    std::vector<double> line;
    // Kept as text rather than a double, so the control packet echoes the clock field with exactly
    // the digits FlightGear sent. send_controls sends "0" while it is empty.
    std::string sequence;  // the clock field's text of the latest line
    bool have_line = false;
    // alive() compares this against stream_timeout_ms.
    std::uint64_t last_line_ms = 0;  // program clock
    // 0 means no open() has happened yet. open stores 1 instead when the clock reads 0, so that
    // meaning holds.
    std::uint64_t first_attempt_ms = 0;
    // Once any session has started, the no-data warning is never given again for this
    // configuration.
    bool ever_connected = false;

    // The session.
    bool attached = false;
    // One value per map control, in map order. set_control clamps each value to the map's range.
    std::vector<double> controls;
    // send_controls sends nothing until start_session has copied FlightGear's own controls in.
    // This means an all-zero vector never overrides the aircraft.
    bool controls_from_stream = false;
    // Values of variables and events that FlightGear has no property for. They survive a reconnect
    // and are rebuilt from the map's initial values only when the map's state count differs.
    std::vector<double> states;
    // current_property reads this for toggle and times writes to properties that are not streamed.
    // pilot_rate_change uses it to recognise rates that Skyvane set itself.
    std::map<std::string, double> written;  // telnet properties written, for toggles
    // A control that is set back to 0 at at_ms. perform creates it for a release_ms write, and
    // advance carries it out.
    struct Release {
        int control;
        std::uint64_t at_ms;
    };
    std::vector<Release> releases;
    // Set once per session, when the first plausible clock is seen. That is also when sim_start is
    // sent.
    bool started = false;
    bool paused = false;
    // False until the first advance of a session has seen the freeze field.
    bool pause_known = false;
    double event_clock_s = 0;
    // False until periodic_events has a clock reading to measure the next interval from.
    bool event_clock_valid = false;
    // 0 means the traffic dump has never been requested in this session.
    std::uint64_t traffic_asked_ms = 0;
    // start_session sets this to the session's start time together with a fresh METAR read, so
    // metar() asks again only a minute later.
    std::uint64_t metar_asked_ms = 0;
    std::vector<TrafficObject> traffic;
    std::map<std::string, ObjectId> traffic_ids;
    // Dump keys map to their ids from the last dump. A key keeps its id for as long as it stays in
    // consecutive dumps.
    ObjectId next_traffic_id = first_traffic_id;

    // Counters.
    FlightGearStats stats;
    std::uint64_t window_start_ms = 0;
    // Drops counted in the current one-second window. poll logs them and then clears them.
    std::uint64_t window_field_count = 0, window_not_finite = 0;
    // Oldest entries are at the front: each entry is a sequence text and the steady time of the
    // first packet that carried it.
    std::deque<std::pair<std::string, double>> echo_sent;  // sequence -> steady ms sent
    std::string last_packet;
    // 0 means report_health has not yet started a measuring span in this session.
    std::uint64_t health_start_ms = 0;
    std::uint64_t health_lines = 0;
    double last_rate = 0;
    // last_rate is meaningful only once rate_known is set. The first reading of a session is just
    // remembered.
    bool rate_known = false;
};

// The process-wide link. Because per-configuration data sits in the LinkState base, reset() can
// wipe all of it with one assignment while config stays as it is.
struct Link : LinkState {
    FlightGearConfig config;
    std::optional<Mapping> map;
    UdpSocket stream, control;
    TelnetWorker worker;

    // The worker thread is stopped while the sockets and the map still exist.
    ~Link() { worker.stop(); }

    // The map loads lazily, once per configuration. A failure is logged once and leaves map empty,
    // so the next call tries the file again.
    bool ensure_map()
    {
        if (map) return true;
        std::string error;
        map = load_mapping(flightgear_map_file(), &error);
        if (!map) log_once("FlightGear: property map not loaded: " + error);
        return map.has_value();
    }

    // Each socket is opened only while it is closed, so calling this on every open() costs nothing
    // once both are up. The bound port is recorded because a configured port of 0 lets the system
    // choose.
    bool ensure_sockets()
    {
        std::string error;
        if (!stream.is_open() && !stream.bind(config.stream_port, &error)) {
            log_once("FlightGear: state stream port: " + error);
            return false;
        }
        stats.stream_port = stream.port();
        if (!control.is_open() && !control.open_for_sending(&error)) {
            log_once("FlightGear: control socket: " + error);
            return false;
        }
        return true;
    }

    // The worker stops first, so no thread uses the sockets or the map while they go away. Its
    // pending logs are discarded. config lies outside LinkState and survives the final assignment.
    void reset()
    {
        worker.stop();
        worker.take_logs();
        stream.close();
        control.close();
        map.reset();
        static_cast<LinkState&>(*this) = LinkState{};
    }

    // The worker's messages are gathered on its thread and written out here, on the tick's thread.
    void flush_worker_logs()
    {
        for (const std::string& l : worker.take_logs()) log_line(l);
    }

    // Takes in every waiting datagram; counts and reports the ones dropped.
    void poll(std::uint64_t now_ms)
    {
        // Without a map the expected field count is unknown, so datagrams stay queued in the
        // socket until the map loads.
        if (!stream.is_open() || !map) return;
        for (const std::string& d : stream.receive_all()) take(d, now_ms);
        // window_start_ms starts at 0, so the first poll closes a window at once. Its counts are
        // still zero at that point, so nothing is logged.
        if (now_ms - window_start_ms >= report_period_ms) {
            if (window_field_count + window_not_finite > 0)
                log_line("FlightGear: " + std::to_string(window_field_count + window_not_finite) +
                         " state datagrams dropped in the last second (" + std::to_string(window_field_count) +
                         " with a wrong number of fields, " + std::to_string(window_not_finite) +
                         " with a value that is not a finite number)");
            // Lines arrive, but none has ever had the map's field count. This means fgfs was
            // started with protocol files written from a different map.
            if (window_field_count > 0 && !have_line)
                log_once("FlightGear: its lines do not have the " + std::to_string(map->stream.size()) +
                         " fields of this Skyvane's property map: print the fgfs command again "
                         "(--print-fgfs-command rewrites the protocol files) and restart fgfs");
            window_field_count = window_not_finite = 0;
            window_start_ms = now_ms;
        }
    }

    // One datagram is parsed against the map's field count, with the clock field's text returned
    // as seq. A dropped datagram returns before have_line or last_line_ms change, so it does not
    // count as a sign of life.
    void take(const std::string& datagram, std::uint64_t now_ms)
    {
        std::string seq;
        switch (parse_state_line(datagram, map->stream.size(), map->clock_index, line, seq)) {
        case LineFault::field_count:
            ++stats.dropped;
            ++stats.dropped_field_count;
            ++window_field_count;
            return;
        case LineFault::not_finite:
            ++stats.dropped;
            ++stats.dropped_not_finite;
            ++window_not_finite;
            return;
        case LineFault::none: break;
        }
        sequence = seq;
        have_line = true;
        last_line_ms = now_ms;
        ++stats.lines;
        // FlightGear streams back the sequence of the last control packet it took in.
        note_echo(line[static_cast<std::size_t>(map->echo_index)]);
    }

    // Matches numerically, because the echoed value comes back as a number whose digits may differ
    // from the text sent. The tolerance is relative, 1e-6 × max(1, |s|): sent "1234.5" matches an
    // echo of 1234.5000004, since the difference of 4e-7 is within 0.0012345. The matched entry
    // and every older one are erased, so later lines echoing the same value find nothing and the
    // first arrival's latency stands.
    void note_echo(double echoed)
    {
        for (auto it = echo_sent.begin(); it != echo_sent.end(); ++it) {
            double s = std::strtod(it->first.c_str(), nullptr);
            if (std::fabs(s - echoed) <= 1e-6 * std::max(1.0, std::fabs(s))) {
                stats.echo_latency_ms = steady_ms() - it->second;
                echo_sent.erase(echo_sent.begin(), it + 1);
                return;
            }
        }
    }

    // Unsigned subtraction. It needs at least one line ever received and a latest line no older
    // than stream_timeout_ms.
    bool alive(std::uint64_t now_ms) const
    {
        return have_line && now_ms - last_line_ms <= static_cast<std::uint64_t>(config.stream_timeout_ms);
    }

    // at() throws for an index outside the vector.
    double current_control(int i) const { return controls.at(static_cast<std::size_t>(i)); }

    // Clamped to the map's range for that control. For example, with a range of -1 to 1, a value
    // of 1.7 is stored as 1.
    void set_control(int i, double v)
    {
        const ControlField& c = map->controls.at(static_cast<std::size_t>(i));
        controls.at(static_cast<std::size_t>(i)) = std::clamp(v, c.min, c.max);
    }

    // A streamed property gives its current value, which includes changes made in FlightGear
    // itself. Otherwise the last value Skyvane wrote is used, and 0 if nothing was written.
    double current_property(const Write& w) const
    {
        if (w.stream_index >= 0 && have_line) return line[static_cast<std::size_t>(w.stream_index)];
        auto it = written.find(w.property);
        return it == written.end() ? 0.0 : it->second;
    }

    // The packet holds every control, then each mirrored control's value again in map->mirrors
    // order, then the sequence and a newline. For example, controls {0.5, 0} with one mirror of
    // control 0 and sequence "12.35" give "0.5,0,0.5,12.35\n".
    void send_controls()
    {
        if (!controls_from_stream || !map) return;
        std::string packet;
        for (double v : controls) {
            packet += format_value(v);
            packet += ',';
        }
        for (const fg::ControlMirror& r : map->mirrors) {
            packet += format_value(controls[static_cast<std::size_t>(r.control)]);
            packet += ',';
        }
        packet += sequence.empty() ? "0" : sequence;
        packet += '\n';
        if (control.send_to(config.control_port, packet)) {
            ++stats.control_packets;
            last_packet = packet;
            // The same sequence goes out on every tick until a newer line arrives. Only its first
            // send is recorded, so the latency counts from that send.
            if (echo_sent.empty() || echo_sent.back().first != sequence) {
                echo_sent.emplace_back(sequence, steady_ms());
                if (echo_sent.size() > echo_memory) echo_sent.pop_front();
            }
        }
    }

    // Called only after alive() is true, so line holds a full state line and every control's
    // stream_index can be read.
    void start_session(std::uint64_t now_ms)
    {
        attached = true;
        ever_connected = true;
        stats.connected = true;
        // The vector starts from FlightGear's own controls, so connecting moves nothing, and an
        // event sent before the first dispatch is kept.
        controls.assign(map->controls.size(), 0.0);
        for (std::size_t i = 0; i < map->controls.size(); ++i)
            controls[i] = line[static_cast<std::size_t>(map->controls[i].stream_index)];
        controls_from_stream = true;
        if (states.size() != map->states.size()) {
            states.clear();
            for (const State& s : map->states) states.push_back(s.initial);
        }
        // Session flags are cleared so that every new session announces sim_start and, if paused,
        // the pause again, and re-reads the traffic and the rates.
        releases.clear();
        health_start_ms = 0;
        rate_known = false;
        started = false;
        pause_known = false;
        event_clock_valid = false;
        traffic.clear();
        traffic_asked_ms = 0;
        metar_asked_ms = now_ms;
        // The worker thread is started once per configuration. Later sessions only make it
        // reconnect.
        if (!worker.running()) worker.start(config.telnet_port, config.telnet_timeout_ms);
        else worker.reconnect();
        // Set-up reads: the texts (aircraft name and identity) and the weather.
        for (const Variable& v : map->variables)
            if (v.text && !v.text_property.empty()) worker.get(v.text_property);
        if (!map->metar_property.empty()) worker.get(map->metar_property);
    }

    // On loss, the map's on_loss values are written and sent one last time. This works because
    // controls_from_stream is still true from the session.
    void end_session()
    {
        // Let go before going quiet: FlightGear flies on with the last packet's values.
        if (attached && map && !map->on_loss.empty()) {
            for (const auto& [index, value] : map->on_loss) controls[static_cast<std::size_t>(index)] = value;
            send_controls();
        }
        attached = false;
        stats.connected = false;
    }
};

// A function-local static: it is built on first use, one per process, and its destructor stops the
// worker at exit.
Link& link()
{
    static Link l;
    return l;
}

// Only a value of exactly one term, with no day-of-year and no any flag, can be turned back into
// its source by dividing by the term's factor.
bool writable_single_term(const Variable& v)
{
    return !v.value.day_of_year && !v.value.any && v.value.terms.size() == 1;
}

// Every instance shares the one link. owner_ marks the instance whose open() started the session,
// and resolved_ holds this instance's variable lookups, whose positions are the ids it hands out.
class FlightGearBackend final : public Backend {
public:
    ~FlightGearBackend() override { close(); }

    // Each call polls, so the stream socket is drained on every connection attempt even while
    // FlightGear stays silent. It returns false while another instance holds the session or no
    // line is fresh.
    bool open(std::string_view) override
    {
        Link& l = link();
        std::uint64_t now = platform::clock_tickcount_ms();
        if (!l.ensure_map() || !l.ensure_sockets()) return false;
        // 0 is reserved for "no attempt yet", so a clock reading of 0 is stored as 1.
        if (l.first_attempt_ms == 0) l.first_attempt_ms = now == 0 ? 1 : now;
        l.poll(now);
        if (l.attached) return false;  // one connection at a time
        if (!l.alive(now)) {
            log_once("FlightGear: waiting for its state stream on 127.0.0.1:" + std::to_string(l.stream.port()) +
                     " (start fgfs as skyvane --print-fgfs-command prints)");
            // The warning needs no session ever and no_data_warning_ms since the first attempt, 90
            // s by default. log_once keeps it from repeating every tick.
            if (!l.ever_connected && now - l.first_attempt_ms >= static_cast<std::uint64_t>(l.config.no_data_warning_ms))
                log_once("FlightGear: no data came for " + std::to_string(l.config.no_data_warning_ms / 1000) +
                         " s: fgfs is not running, refused an option or the aircraft, or hangs on a dialog");
            return false;
        }
        l.start_session(now);
        owner_ = true;
        log_line("FlightGear: connected, state stream on 127.0.0.1:" + std::to_string(l.stream.port()) +
                 ", controls to 127.0.0.1:" + std::to_string(l.config.control_port));
        return true;
    }

    void close() override
    {
        if (!owner_) return;
        owner_ = false;
        link().end_session();
    }

    // Each tick takes in datagrams, flushes the worker's logs and checks liveness. It then applies
    // due releases, derives events from the latest line and takes in traffic. The control packet
    // goes out last, so it carries this tick's writes and the newest sequence.
    void advance(std::uint64_t now_ms, BackendListener& listener) override
    {
        Link& l = link();
        if (!owner_ || !l.attached) return;
        l.poll(now_ms);
        l.flush_worker_logs();
        // When the stream is lost, on_loss is sent and ownership is dropped, so close() does not
        // end the session twice. The client is then told the simulator stopped.
        if (!l.alive(now_ms)) {
            log_line("FlightGear: the state stream stopped (no line for " +
                     std::to_string(l.config.stream_timeout_ms / 1000) +
                     " s): commanding stopped, waiting for FlightGear to come back");
            l.end_session();
            owner_ = false;
            listener.system_event(SystemEvent::sim_stop);
            listener.quit();
            return;
        }
        const Mapping& m = *l.map;
        // Each release that is due sets its control back to 0 and leaves the list. Releases not
        // yet due stay.
        for (auto it = l.releases.begin(); it != l.releases.end();) {
            if (now_ms >= it->at_ms) {
                l.controls[static_cast<std::size_t>(it->control)] = 0.0;
                it = l.releases.erase(it);
            } else {
                ++it;
            }
        }

        const double clock_s = l.line[static_cast<std::size_t>(m.clock_index)];
        const bool frozen = l.line[static_cast<std::size_t>(m.freeze_index)] != 0.0;
        // sim_start is sent once per session, as soon as the clock is positive and plausible. A
        // zero or absurd clock delays it.
        if (!l.started && clock_s > 0.0 && clock_s <= max_plausible_clock_s) {
            l.started = true;
            listener.system_event(SystemEvent::sim_start);
        }
        // On the first tick only a frozen simulator is reported. After that, every change of the
        // freeze field is reported.
        if (!l.pause_known || frozen != l.paused) {
            // At the start only a paused simulator is worth telling.
            if (l.pause_known || frozen) listener.system_event(frozen ? SystemEvent::paused : SystemEvent::unpaused);
            l.paused = frozen;
            l.pause_known = true;
        }
        periodic_events(l, clock_s, listener);
        pilot_rate_change(l, listener);

        // The worker hands over a dump only once it has finished one. On ticks without one,
        // traffic stays as it was.
        if (!l.map->traffic_root.empty()) {
            if (auto doc = l.worker.take_dump()) read_traffic(l, *doc);
        }
        l.send_controls();
        report_health(l, now_ms);
    }

    // The name is looked up both as a user variable and as a traffic value. A numeric request also
    // needs a known unit of a compatible dimension. Each call appends an entry, so the same name
    // asked twice gets two ids.
    std::optional<int> find_variable(std::string_view name, std::string_view unit, bool text,
                                     std::string* error) override
    {
        Link& l = link();
        if (!l.ensure_map()) {
            *error = "the FlightGear property map is not loaded";
            return std::nullopt;
        }
        Resolved r;
        r.name = normalise_name(name);
        r.text = text;
        r.user = fg::find_variable(*l.map, name);
        r.traffic = find_traffic(*l.map, name);
        // A variable whose text flag differs from the request is treated as not found for that
        // side.
        if (r.user && r.user->text != text) r.user = nullptr;
        if (r.traffic && r.traffic->text != text) r.traffic = nullptr;
        if (!r.user && !r.traffic) {
            *error = "not in the FlightGear property map";
            return std::nullopt;
        }
        if (!text) {
            auto want = parse_unit(unit);
            if (!want) {
                *error = "unknown unit";
                return std::nullopt;
            }
            const Unit& have = r.user ? r.user->unit : r.traffic->unit;
            if (!dimensions_compatible(have.dimension, want->dimension)) {
                *error = std::string("a ") + dimension_name(have.dimension) + " cannot be read in " +
                         std::string(unit);
                return std::nullopt;
            }
            r.want = *want;
        }
        // A variable computed only from kept states can be read and written, but FlightGear never
        // sees it.
        if (r.user && kept_as_state(*r.user))
            log_once("FlightGear has no \"" + r.name + "\": kept as state");
        resolved_.push_back(r);
        return static_cast<int>(resolved_.size() - 1);
    }

    // The map's expression is evaluated over the line, the controls and the kept states, then
    // converted from the map's unit to the client's. Anything not found, and any non-finite
    // result, reads as 0.
    double read(int variable, ObjectId object) override
    {
        const Resolved* r = get(variable);
        Link& l = link();
        if (!r || r->text || !l.map) return 0.0;
        if (object == user_id) {
            if (!r->user || !l.have_line) return 0.0;
            double v = evaluate(r->user->value, l.line, l.controls, l.states);
            double out = to_unit(from_unit(v, r->user->unit), r->want);
            return std::isfinite(out) ? out : 0.0;
        }
        const TrafficObject* o = find_object(object);
        if (!o || !r->traffic || r->traffic->path.empty()) return 0.0;
        auto it = o->values.find(r->traffic->path);
        if (it == o->values.end()) return 0.0;
        double v = std::strtod(it->second.c_str(), nullptr);
        // The magnetic variation is subtracted, and adding 720 before fmod keeps results in 0 to
        // 360 for inputs above -720. For example, true 10° with a variation of 15° gives fmod(715,
        // 360), which is 355°.
        if (r->traffic->magnetic && l.have_line && l.map->magvar_index >= 0)
            v = std::fmod(v - l.line[static_cast<std::size_t>(l.map->magvar_index)] + 720.0, 360.0);
        double out = to_unit(from_unit(v, r->traffic->unit), r->want);
        return std::isfinite(out) ? out : 0.0;
    }

    std::string read_text(int variable, ObjectId object) override
    {
        const Resolved* r = get(variable);
        Link& l = link();
        if (!r || !r->text) return {};
        if (object == user_id) {
            if (!r->user) return {};
            // A text kept as state returns the map's state text. Other texts come from the
            // worker's last telnet reads and are empty until a reply arrives.
            if (r->user->text_state >= 0) return l.map->states[static_cast<std::size_t>(r->user->text_state)].text;
            auto texts = l.worker.texts();
            auto it = texts.find(r->user->text_property);
            return it == texts.end() ? std::string{} : it->second;
        }
        const TrafficObject* o = find_object(object);
        if (!o || !r->traffic || r->traffic->path.empty()) return {};
        auto it = o->values.find(r->traffic->path);
        return it == o->values.end() ? std::string{} : it->second;
    }

    // The map's value is factor × source, so the source is set to the client's value, converted to
    // the map's unit, divided by the factor. For example, with a factor of 100, a value of 50
    // becomes 0.5. Controls go out with the next packet, and properties are handed to the telnet
    // worker.
    bool write(int variable, ObjectId object, double value, std::string* error) override
    {
        const Resolved* r = get(variable);
        Link& l = link();
        if (!r || r->text || !r->user) {
            *error = "not a number of the user aircraft";
            return false;
        }
        if (object != user_id) {
            *error = "only the user aircraft's variables can be written";
            return false;
        }
        // A constant term, or a factor of 0, has no source that could be solved for.
        if (!writable_single_term(*r->user) || r->user->value.terms[0].source == Term::Source::constant ||
            r->user->value.terms[0].factor == 0.0) {
            *error = "FlightGear's value is not a single property that can be set";
            return false;
        }
        const Term& t = r->user->value.terms[0];
        double v = to_unit(from_unit(value, r->want), r->user->unit) / t.factor;
        if (!std::isfinite(v)) {
            *error = "not a finite value";
            return false;
        }
        switch (t.source) {
        case Term::Source::control: l.set_control(t.index, v); break;
        case Term::Source::state: l.states[static_cast<std::size_t>(t.index)] = v; break;
        case Term::Source::property:
            l.worker.set(l.map->stream[static_cast<std::size_t>(t.index)].property, format_value(v));
            break;
        case Term::Source::constant: break;
        }
        return true;
    }

    // The map's init_position write list runs with the position passed as named arguments.
    bool set_initial_position(ObjectId object, const InitPosition& p) override
    {
        Link& l = link();
        if (object != user_id || !l.map || l.map->init_position.empty()) return false;
        Args a{0.0, p.latitude, p.longitude, p.altitude, p.heading, p.pitch, p.bank,
               static_cast<double>(p.airspeed), static_cast<double>(p.on_ground)};
        // On the ground the record's altitude means nothing: the ground below the aircraft now
        // is the best height FlightGear can be given (it settles onto its own terrain).
        if (p.on_ground) {
            // The altitude stays 0 when the map has no GROUND ALTITUDE or no line has arrived yet.
            const Variable* ground = fg::find_variable(*l.map, "GROUND ALTITUDE");
            a.altitude = 0.0;
            if (ground && l.have_line && parse_unit("feet"))
                a.altitude = to_unit(from_unit(evaluate(ground->value, l.line, l.controls, l.states), ground->unit),
                                     *parse_unit("feet"));
        }
        perform(l, l.map->init_position, a, platform::clock_tickcount_ms());
        return true;
    }

    // The returned id is the event's position in map->events, so transmit can index the list with
    // it directly.
    std::optional<int> find_event(std::string_view name, std::string* error) override
    {
        Link& l = link();
        if (!l.ensure_map()) {
            *error = "the FlightGear property map is not loaded";
            return std::nullopt;
        }
        const Event* e = fg::find_event(*l.map, name);
        if (!e) {
            *error = "not in the FlightGear property map";
            return std::nullopt;
        }
        if (e->kept_as_state) log_once("FlightGear has no event \"" + e->name + "\": kept as state");
        return static_cast<int>(e - l.map->events.data());
    }

    // It fails while no session is attached or when the id is outside the map's events.
    bool transmit(int event, ObjectId object, std::uint32_t data, std::string* error) override
    {
        Link& l = link();
        if (!l.map || event < 0 || static_cast<std::size_t>(event) >= l.map->events.size() || !l.attached) {
            *error = "FlightGear is not connected";
            return false;
        }
        // Events addressed to traffic report success and change nothing.
        if (object != user_id) return true;  // traffic obeys nobody
        Args a{};
        // Linear arguments read data as a signed 32-bit number, so 0xFFFFFFFF gives -1. raw keeps
        // the unsigned bits for the BCD and nonzero kinds.
        a.data = static_cast<double>(static_cast<std::int32_t>(data));
        a.raw = data;
        return perform(l, l.map->events[static_cast<std::size_t>(event)].writes, a,
                       platform::clock_tickcount_ms(), error);
    }

    ObjectId user_object() override { return user_id; }

    // The user aircraft is included when the kind matches the map's aircraft_kind. Traffic is
    // filtered by distance from the user's streamed position.
    std::vector<ObjectId> objects(SimObjectType type, double radius_m) override
    {
        Link& l = link();
        std::vector<ObjectId> out;
        if (!l.map || !l.attached) return out;
        bool user_heli = l.map->aircraft_kind == "helicopter";
        if (type == SimObjectType::all || type == SimObjectType::user ||
            (type == SimObjectType::aircraft && !user_heli) || (type == SimObjectType::helicopter && user_heli))
            out.push_back(user_id);
        if (type == SimObjectType::user) return out;
        std::uint64_t now = platform::clock_tickcount_ms();
        // The dump requested here arrives through advance on a later tick. This call therefore
        // lists the traffic of the previous dump.
        if (!l.map->traffic_root.empty() && (l.traffic_asked_ms == 0 || now - l.traffic_asked_ms >= traffic_refresh_ms)) {
            l.traffic_asked_ms = now == 0 ? 1 : now;
            l.worker.dump(l.map->traffic_root);
        }
        // FlightGear's models carry no helicopter flag: every model counts as an aircraft.
        if (type != SimObjectType::aircraft && type != SimObjectType::all) return out;
        if (!l.have_line) return out;
        double lat = l.line[static_cast<std::size_t>(l.map->latitude_index)];
        double lon = l.line[static_cast<std::size_t>(l.map->longitude_index)];
        for (const TrafficObject& o : l.traffic) {
            auto la = o.values.find("position/latitude-deg");
            auto lo = o.values.find("position/longitude-deg");
            if (la == o.values.end() || lo == o.values.end()) continue;
            // Each traffic position is parsed from its dumped text. An object missing either
            // coordinate is skipped.
            double d = distance_m(lat, lon, std::strtod(la->second.c_str(), nullptr),
                                  std::strtod(lo->second.c_str(), nullptr));
            if (d <= radius_m) out.push_back(o.id);
        }
        return out;
    }

    // Only the user and objects of the current traffic list exist, and nothing exists while no
    // session is attached.
    bool object_exists(ObjectId object) override
    {
        Link& l = link();
        if (!l.attached) return false;
        return object == user_id || find_object(object) != nullptr;
    }

    std::optional<std::string> metar_nearest(double, double) override { return metar(); }

    // A prefix match, since the METAR text begins with its station. For example, "KSFO 121856Z
    // ..." matches "KSFO". An empty icao matches any METAR.
    std::optional<std::string> metar_at(std::string_view icao) override
    {
        auto m = metar();
        // FlightGear holds the observation of one station: the one it flies in.
        if (m && m->compare(0, icao.size(), icao) == 0) return m;
        return std::nullopt;
    }

private:
    // The named arguments a map write may use. An unknown name reads as 0.
    struct Args {
        double data = 0;
        double latitude = 0, longitude = 0, altitude = 0, heading = 0, pitch = 0, bank = 0, airspeed = 0,
               on_ground = 0;
        std::uint32_t raw = 0;
        double named(const std::string& n) const
        {
            if (n == "data") return data;
            if (n == "latitude") return latitude;
            if (n == "longitude") return longitude;
            if (n == "altitude") return altitude;
            if (n == "heading") return heading;
            if (n == "pitch") return pitch;
            if (n == "bank") return bank;
            if (n == "airspeed") return airspeed;
            if (n == "on_ground") return on_ground;
            return 0;
        }
    };

    // A text with a text_state, or a number whose terms are all states, never touches FlightGear.
    static bool kept_as_state(const Variable& v)
    {
        if (v.text) return v.text_state >= 0;
        if (v.value.day_of_year || v.value.terms.empty()) return false;
        for (const Term& t : v.value.terms)
            if (t.source != Term::Source::state) return false;
        return true;
    }

    // Writes run in order. A wait_ms write queues a pause in the worker, so it delays only later
    // telnet work. A release_ms write schedules a release for the controls written so far in this
    // list. The list stops at the first invalid value, and writes already made stay made.
    static bool perform(Link& l, const std::vector<Write>& writes, const Args& a, std::uint64_t now_ms,
                        std::string* error = nullptr)
    {
        std::vector<int> controls_written;
        for (const Write& w : writes) {
            if (w.target == Write::Target::wait_ms) {
                l.worker.wait(w.ms);
                continue;
            }
            if (w.target == Write::Target::release_ms) {
                for (int c : controls_written) l.releases.push_back({c, now_ms + static_cast<std::uint64_t>(w.ms)});
                continue;
            }
            // The current value feeds toggle and times. For example, a toggle turns 0 into 1 and
            // anything else into 0, and times with factor 2 turns 1.5 into 3.
            double current = 0.0;
            switch (w.target) {
            case Write::Target::control: current = l.current_control(w.index); break;
            case Write::Target::state: current = l.states[static_cast<std::size_t>(w.index)]; break;
            case Write::Target::property: current = l.current_property(w); break;
            default: break;
            }
            double v = 0.0;
            switch (w.value.kind) {
            case Value::Kind::constant: v = w.value.offset; break;
            case Value::Kind::linear: v = a.named(w.value.argument) * w.value.factor + w.value.offset; break;
            case Value::Kind::bcd_mhz: v = bcd_mhz(a.raw); break;
            case Value::Kind::bcd_khz:
            case Value::Kind::bcd: v = bcd_value(a.raw); break;
            case Value::Kind::nonzero: v = a.raw != 0 ? 1.0 : 0.0; break;
            case Value::Kind::toggle: v = current != 0.0 ? 0.0 : 1.0; break;
            case Value::Kind::times: v = current * w.value.factor; break;
            }
            bool bcd = w.value.kind == Value::Kind::bcd_mhz || w.value.kind == Value::Kind::bcd_khz ||
                       w.value.kind == Value::Kind::bcd;
            // A non-finite value, or a negative value from any BCD kind, rejects the event data.
            if (!std::isfinite(v) || (bcd && v < 0)) {
                if (error) *error = "event data " + std::to_string(a.raw) + " is not a valid value";
                return false;
            }
            switch (w.target) {
            case Write::Target::control:
                l.set_control(w.index, v);
                controls_written.push_back(w.index);
                // A later event on the same control cancels a pending release.
                std::erase_if(l.releases, [&](const Link::Release& r) { return r.control == w.index; });
                break;
            case Write::Target::state: l.states[static_cast<std::size_t>(w.index)] = v; break;
            case Write::Target::property:
                l.worker.set(w.property, format_value(v));
                // Remembered for later toggle and times writes to a property that is not streamed,
                // and for pilot_rate_change.
                l.written[w.property] = v;
                break;
            default: break;
            }
        }
        return true;
    }

    // The pilot changed the simulation rate in FlightGear (not Skyvane through its own write):
    // reported as the simulator's rate event, which clients put in a notification group.
    static void pilot_rate_change(Link& l, BackendListener& listener)
    {
        const Variable* v = fg::find_variable(*l.map, "SIMULATION RATE");
        if (!v || !writable_single_term(*v) || v->value.terms[0].source != Term::Source::property) return;
        const std::string& property = l.map->stream[static_cast<std::size_t>(v->value.terms[0].index)].property;
        const double rate = evaluate(v->value, l.line, l.controls, l.states);
        if (l.rate_known && rate != l.last_rate) {
            auto w = l.written.find(property);
            bool ours = w != l.written.end() && std::fabs(w->second * v->value.terms[0].factor - rate) < 1e-9;
            const Event* e = fg::find_event(*l.map, rate > l.last_rate ? "SIM_RATE_INCR" : "SIM_RATE_DECR");
            if (!ours && e) listener.sim_event(static_cast<int>(e - l.map->events.data()), 0);
        }
        l.last_rate = rate;
        l.rate_known = true;
    }

    // Once a minute while connected: the stream's rate and the control-to-echo latency.
    static void report_health(Link& l, std::uint64_t now_ms)
    {
        if (l.health_start_ms == 0) {
            l.health_start_ms = now_ms;
            l.health_lines = l.stats.lines;
            return;
        }
        const std::uint64_t span = now_ms - l.health_start_ms;
        if (span < health_period_ms) return;
        char buf[160];
        std::snprintf(buf, sizeof buf, "FlightGear: %.1f lines/s, control to echo %.0f ms, %llu datagrams dropped in all",
                      static_cast<double>(l.stats.lines - l.health_lines) * 1000.0 / static_cast<double>(span),
                      l.stats.echo_latency_ms, static_cast<unsigned long long>(l.stats.dropped));
        log_line(buf);
        l.health_start_ms = now_ms;
        l.health_lines = l.stats.lines;
    }

    // Events fire for every period boundary the simulated clock crossed since the last reading.
    // For example, from 3.9 s to 4.05 s there is one one_sec at 4 and one four_sec at 4. With at
    // most 10 s between readings, one call queues at most about 72 events.
    static void periodic_events(Link& l, double clock_s, BackendListener& listener)
    {
        if (!l.started) return;
        if (!std::isfinite(clock_s) || clock_s < 0.0 || clock_s > max_plausible_clock_s) return;
        // The first reading, a backward step or a jump over clock_jump_s only restarts the
        // interval, so no backlog of events fires.
        if (!l.event_clock_valid || clock_s < l.event_clock_s || clock_s - l.event_clock_s > clock_jump_s) {
            l.event_clock_s = clock_s;
            l.event_clock_valid = true;
            return;
        }
        const double t0 = l.event_clock_s, t1 = clock_s;
        l.event_clock_s = clock_s;
        struct Due {
            double t;
            int order;
            SystemEvent e;
        };
        std::vector<Due> due;
        // Whole-number tick counts, so the loop always ends; the step is at most clock_jump_s.
        auto add = [&](double period_s, int order, SystemEvent e) {
            const auto first = static_cast<long long>(std::floor(t0 / period_s)) + 1;
            const auto last = static_cast<long long>(std::floor(t1 / period_s));
            for (long long k = first; k <= last; ++k) due.push_back({static_cast<double>(k) * period_s, order, e});
        };
        add(1.0, 0, SystemEvent::one_sec);
        add(4.0, 1, SystemEvent::four_sec);
        add(1.0 / 6.0, 2, SystemEvent::six_hz);
        // Sorted by time, then by order, so at equal times one_sec comes before four_sec, which
        // comes before six_hz.
        std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
            return a.t != b.t ? a.t < b.t : a.order < b.order;
        });
        for (const Due& d : due) listener.system_event(d.e);
    }

    // Keys seen in the previous dump keep their ids, and new keys get fresh ones. Keys missing
    // from this dump drop out of both lists, so a key that returns later gets a new id.
    static void read_traffic(Link& l, const std::string& doc)
    {
        auto dumped = parse_traffic_dump(doc, l.map->traffic_nodes);
        if (!dumped) {
            log_once("FlightGear: the traffic dump is not XML");
            return;
        }
        std::vector<TrafficObject> now;
        std::map<std::string, ObjectId> ids;
        for (DumpedObject& d : *dumped) {
            TrafficObject o;
            o.key = std::move(d.key);
            o.values = std::move(d.values);
            auto known = l.traffic_ids.find(o.key);
            o.id = known != l.traffic_ids.end() ? known->second : l.next_traffic_id++;
            ids[o.key] = o.id;
            now.push_back(std::move(o));
        }
        l.traffic = std::move(now);
        l.traffic_ids = std::move(ids);
    }

    // A refresh is requested at most once a minute. The text returned is whatever the worker last
    // received, which may predate the refresh just asked for. An empty text counts as no METAR.
    std::optional<std::string> metar()
    {
        Link& l = link();
        if (!l.map || l.map->metar_property.empty() || !l.attached) return std::nullopt;
        std::uint64_t now = platform::clock_tickcount_ms();
        if (now - l.metar_asked_ms >= metar_refresh_ms) {
            l.metar_asked_ms = now;
            l.worker.get(l.map->metar_property);
        }
        auto texts = l.worker.texts();
        auto it = texts.find(l.map->metar_property);
        if (it == texts.end() || it->second.empty()) {
            log_once("FlightGear: no METAR in " + l.map->metar_property + " (real weather is off?)");
            return std::nullopt;
        }
        return it->second;
    }

    // A linear search over the current traffic list. An id that left the last dump is not found.
    const TrafficObject* find_object(ObjectId id) const
    {
        for (const TrafficObject& o : link().traffic)
            if (o.id == id) return &o;
        return nullptr;
    }

    // A bounds-checked index into resolved_. Negative or unknown ids give null.
    const Resolved* get(int id) const
    {
        return id >= 0 && static_cast<std::size_t>(id) < resolved_.size() ? &resolved_[static_cast<std::size_t>(id)]
                                                                         : nullptr;
    }

    // Set only in the instance whose open() started the current session. close() and advance() do
    // nothing for the others.
    bool owner_ = false;
    std::vector<Resolved> resolved_;
};

}  // namespace

// config is stored before reset(), which keeps config and clears everything else. The next open()
// then binds the new ports and loads the new map.
void flightgear_configure(const FlightGearConfig& config)
{
    Link& l = link();
    l.config = config;
    l.reset();
}

const FlightGearConfig& flightgear_configuration() { return link().config; }

// The default paths are relative and resolve against the working directory.
std::string flightgear_map_file()
{
    const FlightGearConfig& c = link().config;
    if (!c.map_file.empty()) return c.map_file;
#ifdef SKYVANE_SIM_DATA_DIR
    return SKYVANE_SIM_DATA_DIR "/../flightgear/properties.map";
#else
    return "data/flightgear/properties.map";
#endif
}

std::string flightgear_default_data_dir()
{
    namespace fs = std::filesystem;
    // An environment variable that is set but empty counts as unset.
    if (const char* x = std::getenv("XDG_CACHE_HOME"); x && *x) return (fs::path(x) / "skyvane" / "flightgear").string();
    if (const char* h = std::getenv("HOME"); h && *h) return (fs::path(h) / ".cache" / "skyvane" / "flightgear").string();
    return (fs::current_path() / "flightgear-data").string();
}

// The protocol files are generated from the same map that parses the stream. The out file also
// carries the configured stream rate, so the fields fgfs sends match what take() expects.
bool flightgear_write_protocol(const std::string& dir, std::string* error)
{
    namespace fs = std::filesystem;
    Link& l = link();
    if (!l.ensure_map()) {
        if (error) *error = "the FlightGear property map " + flightgear_map_file() + " is not loaded";
        return false;
    }
    std::error_code ec;
    fs::path protocol = fs::path(dir) / "Protocol";
    fs::create_directories(protocol, ec);
    if (ec) {
        if (error) *error = "cannot create " + protocol.string() + ": " + ec.message();
        return false;
    }
    const std::pair<std::string, std::string> files[] = {
        {std::string(flightgear_protocol_out) + ".xml", protocol_out_xml(*l.map, l.config.stream_rate_hz)},
        {std::string(flightgear_protocol_in) + ".xml", protocol_in_xml(*l.map)},
    };
    for (const auto& [name, text] : files) {
        // Written beside, then renamed: a FlightGear starting meanwhile never reads half a file.
        fs::path target = protocol / name;
        fs::path tmp = protocol / (name + ".tmp");
        {
            std::ofstream out(tmp, std::ios::trunc);
            out << text;
            if (!out.flush()) {
                if (error) *error = "cannot write " + tmp.string();
                return false;
            }
        }
        // std::filesystem::rename replaces an existing target file, so the new protocol takes the
        // old one's place in one step.
        fs::rename(tmp, target, ec);
        if (ec) {
            if (error) *error = "cannot write " + target.string() + ": " + ec.message();
            return false;
        }
    }
    return true;
}

// Returns a copy, so later lines do not change what the caller holds.
FlightGearStats flightgear_stats() { return link().stats; }
bool flightgear_wait_for_datagram(int timeout_ms) { return link().stream.wait_readable(timeout_ms); }
std::string flightgear_last_control_packet() { return link().last_packet; }

// Each backend made here is a new connection attempt on the one shared link.
std::unique_ptr<Backend> make_flightgear_backend() { return std::make_unique<FlightGearBackend>(); }

}  // namespace sc
