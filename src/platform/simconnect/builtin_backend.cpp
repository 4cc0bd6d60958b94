// The "builtin" backend: adapts the built-in simulator (sim/) to the connection machinery.
//
// The simulator resolves the user aircraft's variables, units and events itself. Traffic objects
// carry a fixed set of values (sim/traffic.h); their variables are mapped here and converted with
// units.h.

#include "platform/simconnect/builtin.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <exception>
#include <limits>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/clock/clock.h"
#include "platform/simconnect/tables.h"
#include "platform/simconnect/units.h"
#include "sim/simulator.h"

namespace sc {
namespace {

namespace sim = skyvane::sim;

class BuiltinBackend;

// What a connection is told at its next dispatch.
struct Quit {};
// Something the pilot did through builtin_pilot_event: `event` is the host-wide id from event_id,
// `data` the raw 32-bit pattern as given.
struct PilotEvent {
    int event;
    std::uint32_t data;
};
using Pending = std::variant<SystemEvent, PilotEvent, Quit>;

// The simulator "program": one per process, shared by every connection to it.
struct Host {
    // Applied by the next builtin_start; builtin_load_flight overwrites it with the flight it
    // loads.
    BuiltinStart config;
    std::function<void(sim::Simulator&)> on_start;
    std::unique_ptr<sim::Simulator> sim;
    // Set by builtin_stop and cleared only by builtin_start; while set, open fails instead of
    // starting a simulator.
    bool stopped = false;
    // Connections, not owned: each adds itself in open and removes itself in detach (close or
    // destruction); builtin_stop empties the list after dropping them all.
    std::vector<BuiltinBackend*> clients;
    // Program-clock time the simulator has been advanced to; open resets it when nobody was
    // connected, so idle time is never simulated.
    std::uint64_t last_ms = 0;
    // The pause state last broadcast; check_pause compares it with the simulator's so only changes
    // are announced.
    bool paused = false;
    std::vector<std::string> event_names;  // backend event id = index; the same for every client
    struct Due {
        std::int64_t step;
        int order;
        SystemEvent e;
    };
    std::vector<Due> due;  // advance_to's periodic events, kept for its storage

    void broadcast(const Pending& p);
    void advance_to(std::uint64_t now_ms);
    void check_pause();
    int event_id(const std::string& name);
};

Host& host()
{
    static Host h;
    return h;
}

// ---------------------------------------------------------------------------------------------
// Traffic objects: the values a TrafficObject carries, in the unit it carries them.

struct TrafficField {
    const char* name;
    const char* unit;  // null: text
    double (*number)(const sim::TrafficObject&);
    const std::string& (*text)(const sim::TrafficObject&);
};

// Searched by the base name of a client's variable; text fields carry only `text`, numeric ones
// only `number` plus the unit their value is in.
const TrafficField traffic_fields[] = {
    {"TITLE", nullptr, nullptr, [](const sim::TrafficObject& o) -> const std::string& { return o.title; }},
    {"ATC ID", nullptr, nullptr, [](const sim::TrafficObject& o) -> const std::string& { return o.atc_id; }},
    {"ATC MODEL", nullptr, nullptr, [](const sim::TrafficObject& o) -> const std::string& { return o.atc_model; }},
    {"ATC AIRLINE", nullptr, nullptr, [](const sim::TrafficObject& o) -> const std::string& { return o.atc_airline; }},
    {"ATC TYPE", nullptr, nullptr, [](const sim::TrafficObject& o) -> const std::string& { return o.atc_type; }},
    {"ATC FLIGHT NUMBER", nullptr, nullptr, [](const sim::TrafficObject& o) -> const std::string& { return o.atc_flight_number; }},
    {"PLANE HEADING DEGREES MAGNETIC", "degrees", [](const sim::TrafficObject& o) { return o.heading_magnetic_deg; }, nullptr},
    {"PLANE HEADING DEGREES TRUE", "degrees", [](const sim::TrafficObject& o) { return o.heading_true_deg; }, nullptr},
    {"PLANE ALTITUDE", "feet", [](const sim::TrafficObject& o) { return o.alt_ft; }, nullptr},
    {"AIRSPEED INDICATED", "knots", [](const sim::TrafficObject& o) { return o.ias_kt; }, nullptr},
    {"VERTICAL SPEED", "feet per second", [](const sim::TrafficObject& o) { return o.vertical_speed_fps; }, nullptr},
    {"PLANE LATITUDE", "degrees", [](const sim::TrafficObject& o) { return o.lat_deg; }, nullptr},
    {"PLANE LONGITUDE", "degrees", [](const sim::TrafficObject& o) { return o.lon_deg; }, nullptr},
};

// One resolved variable of one connection; its index in variables_ is the id find_variable
// returned.
struct Variable {
    std::string name;  // as the client gave it, index included
    std::string unit;
    bool text;
    sim::VariableRef user;                  // how the user aircraft answers (numbers only)
    const TrafficField* traffic = nullptr;  // how a traffic object answers, if it can
    Unit traffic_from{}, traffic_to{};      // field unit -> requested unit
};

// ---------------------------------------------------------------------------------------------

class BuiltinBackend final : public Backend {
public:
    // Leaves the host's client list, so broadcast never reaches a destroyed connection.
    ~BuiltinBackend() override { detach(); }

    bool open(std::string_view) override
    {
        Host& h = host();
        if (h.stopped) return false;
        // The first open starts the simulator from the configuration; a failed start fails the
        // open.
        if (!h.sim && !builtin_start()) return false;
        // Nobody was connected: the simulator stood still meanwhile.
        if (h.clients.empty()) h.last_ms = platform::clock_tickcount_ms();
        h.clients.push_back(this);
        attached_ = true;
        pending_.push_back(SystemEvent::sim_start);
        return true;
    }

    void close() override { detach(); }

    // Only an attached connection moves the simulator; a dropped one still delivers its queued
    // SimStop and Quit. Events that advance_to broadcasts are queued in pending_ first and so go
    // out in this same call.
    void advance(std::uint64_t now_ms, BackendListener& listener) override
    {
        if (attached_) host().advance_to(now_ms);
        // Swapped with a kept vector rather than moved out: neither loses its storage, so a
        // dispatch allocates nothing for its events once the first ones have passed.
        std::vector<Pending> now;
        now.swap(delivering_);
        // After both swaps `now` holds the queued events and pending_ the spare storage, so events
        // a listener causes while being called queue for the next advance instead of disturbing
        // this loop.
        now.swap(pending_);
        for (const Pending& p : now) {
            if (auto* e = std::get_if<SystemEvent>(&p)) listener.system_event(*e);
            else if (auto* pe = std::get_if<PilotEvent>(&p)) listener.sim_event(pe->event, pe->data);
            else listener.quit();
        }
        now.clear();
        // delivering_ has no storage at this point; handing it `now`'s buffer lets the next
        // advance reuse it.
        if (now.capacity() > delivering_.capacity()) delivering_.swap(now);
    }

    // Each call appends a new entry, so asking twice for the same variable gives two ids; `error`
    // is written on failure and must not be null.
    std::optional<int> find_variable(std::string_view name, std::string_view unit, bool text,
                                     std::string* error) override
    {
        sim::Simulator* s = simulator();
        if (!s) {
            *error = "the simulator is not running";
            return std::nullopt;
        }
        // Resolved here once: a read in every cycle then costs no name lookup.
        std::optional<sim::VariableRef> user;
        // A text variable is checked by reading it once and is later read by name; a numeric one
        // is resolved here to a reference in its unit.
        if (text ? !s->get_string_variable(name, error) : !(user = s->find_variable(name, unit, error)))
            return std::nullopt;

        Variable v{std::string(name), std::string(unit), text, user.value_or(sim::VariableRef{})};
        // The part before any ':' index: "PLANE ALTITUDE:1" is matched as "PLANE ALTITUDE";
        // without ':' find gives npos and the whole name is kept.
        std::string base = normalise_name(name.substr(0, name.find(':')));
        for (const TrafficField& f : traffic_fields) {
            if (base != f.name || text != (f.unit == nullptr)) continue;
            if (text) {
                v.traffic = &f;
                break;
            }
            auto from = parse_unit(f.unit);
            auto to = parse_unit(unit);
            // Only the first field of that name and kind is tried; when its unit cannot serve the
            // requested one, `traffic` stays null and traffic objects read 0.
            if (from && to && dimensions_compatible(from->dimension, to->dimension)) {
                v.traffic = &f;
                v.traffic_from = *from;
                v.traffic_to = *to;
            }
            break;
        }
        variables_.push_back(std::move(v));
        return static_cast<int>(variables_.size() - 1);
    }

    double read(int variable, ObjectId object) override
    {
        const Variable* v = var(variable);
        sim::Simulator* s = simulator();
        if (!v || !s || v->text) return 0.0;
        // The user aircraft answers through the reference resolved at find_variable, whether or
        // not traffic carries the variable.
        if (object == sim::Simulator::kUserObjectId) return s->get_variable(v->user);
        if (!v->traffic || !v->traffic->number) return 0.0;
        auto o = s->object(object);
        if (!o) return 0.0;
        // The field's value is converted from the field's unit to the one the client asked for,
        // through from_unit and then to_unit.
        return to_unit(from_unit(v->traffic->number(*o), v->traffic_from), v->traffic_to);
    }

    std::string read_text(int variable, ObjectId object) override
    {
        const Variable* v = var(variable);
        sim::Simulator* s = simulator();
        if (!v || !s || !v->text) return {};
        // Text variables have no resolved reference: the user aircraft's value is fetched by name
        // on each read, and a missing one reads as empty.
        if (object == sim::Simulator::kUserObjectId) return s->get_string_variable(v->name).value_or("");
        if (!v->traffic || !v->traffic->text) return {};
        auto o = s->object(object);
        return o ? v->traffic->text(*o) : std::string{};
    }

    bool write(int variable, ObjectId object, double value, std::string* error) override
    {
        const Variable* v = var(variable);
        sim::Simulator* s = simulator();
        if (!v || !s) {
            *error = "the simulator is not running";
            return false;
        }
        if (object != sim::Simulator::kUserObjectId) {
            *error = "only the user aircraft's variables can be written";
            return false;
        }
        bool ok = true;
        // A numeric variable the simulator marks writable is set through its reference; anything
        // else goes by name so the simulator can refuse it with its own reason.
        if (!v->text && sim::Simulator::writable(v->user))
            s->set_variable(v->user, value);
        else
            ok = s->set_variable(v->name, v->unit, value, error);  // refused, in its words
        // A write can change the simulator's pause state; check_pause tells every connection if it
        // did.
        host().check_pause();
        return ok;
    }

    bool set_initial_position(ObjectId object, const InitPosition& p) override
    {
        sim::Simulator* s = simulator();
        if (!s) return false;
        sim::InitPosition q;
        q.lat_deg = p.latitude;
        q.lon_deg = p.longitude;
        q.alt_ft = p.altitude;
        q.pitch_deg = p.pitch;
        q.bank_deg = p.bank;
        q.heading_deg = p.heading;
        q.on_ground = p.on_ground;
        q.airspeed_kt = p.airspeed;
        return s->set_object_initial_position(object, q);
    }

    std::optional<int> find_event(std::string_view name, std::string* error) override
    {
        // The simulator can only tell an unknown event name when it is sent: transmit reports it.
        std::string n = normalise_name(name);
        if (n.empty()) {
            *error = "empty event name";
            return std::nullopt;
        }
        // Ids are host-wide: every connection gets the same id for the same name, which lets a
        // pilot event reach all of them with one id.
        return host().event_id(n);
    }

    bool transmit(int event, ObjectId object, std::uint32_t data, std::string* error) override
    {
        sim::Simulator* s = simulator();
        Host& h = host();
        if (!s || event < 0 || static_cast<std::size_t>(event) >= h.event_names.size()) {
            *error = "the simulator is not running";
            return false;
        }
        if (object != sim::Simulator::kUserObjectId) return true;  // traffic obeys nobody
        // Event data is a 32-bit pattern; axis and lever events read it as signed.
        bool ok = s->send_event(h.event_names[static_cast<std::size_t>(event)],
                                static_cast<std::int32_t>(data), error);
        // The event may have paused or unpaused the simulator; check_pause broadcasts any change.
        h.check_pause();
        return ok;
    }

    ObjectId user_object() override { return sim::Simulator::kUserObjectId; }

    std::vector<ObjectId> objects(SimObjectType type, double radius_m) override
    {
        sim::Simulator* s = simulator();
        if (!s) return {};
        sim::ObjectKind kind;
        switch (type) {
        case SimObjectType::user: return {sim::Simulator::kUserObjectId};
        case SimObjectType::all: kind = sim::ObjectKind::All; break;
        case SimObjectType::aircraft: kind = sim::ObjectKind::Aircraft; break;
        case SimObjectType::helicopter: kind = sim::ObjectKind::Helicopter; break;
        default: return {};  // no boats, no ground vehicles
        }
        std::vector<ObjectId> out;
        // Whether the user aircraft matches the kind asked for: always for all, for aircraft only
        // when it is not a helicopter, for helicopter only when it is. A helicopter user asked for
        // aircraft gives (false == true), so it is left out.
        bool user_kind = type == SimObjectType::all ||
                         (type == SimObjectType::helicopter) == s->aircraft_info().helicopter;
        for (const auto& o : s->objects_within(kind, radius_m)) out.push_back(o.id);
        // The user aircraft is an aircraft (or helicopter) within any radius of itself.
        if (user_kind && std::find(out.begin(), out.end(), sim::Simulator::kUserObjectId) == out.end())
            out.insert(out.begin(), sim::Simulator::kUserObjectId);
        return out;
    }

    bool object_exists(ObjectId object) override
    {
        sim::Simulator* s = simulator();
        if (!s) return false;
        // The user aircraft exists while the simulator runs; other ids must still be known to the
        // simulator.
        return object == sim::Simulator::kUserObjectId || s->object(object).has_value();
    }

    std::optional<std::string> metar_nearest(double lat_deg, double lon_deg) override
    {
        sim::Simulator* s = simulator();
        return s ? s->metar_nearest(lat_deg, lon_deg) : std::nullopt;
    }

    std::optional<std::string> metar_at(std::string_view icao) override
    {
        sim::Simulator* s = simulator();
        return s ? s->metar_at(icao) : std::nullopt;
    }

    void tell(const Pending& p) { pending_.push_back(p); }

    // The simulator quit under this connection.
    void drop()
    {
        // Detached without leaving host().clients, since builtin_stop clears that list itself. The
        // next advance delivers SimStop then Quit; afterwards every call needing the simulator
        // fails or reads empty.
        attached_ = false;
        pending_.push_back(SystemEvent::sim_stop);
        pending_.push_back(Quit{});
    }

private:
    // Null once this connection is closed or dropped, even while the simulator runs for others.
    sim::Simulator* simulator() const { return attached_ ? host().sim.get() : nullptr; }

    const Variable* var(int id) const
    {
        return id >= 0 && static_cast<std::size_t>(id) < variables_.size()
                   ? &variables_[static_cast<std::size_t>(id)]
                   : nullptr;
    }

    void detach()
    {
        if (!attached_) return;
        attached_ = false;
        std::erase(host().clients, this);
    }

    bool attached_ = false;
    std::vector<Pending> pending_;
    std::vector<Pending> delivering_;  // empty; storage for the next advance's events
    std::vector<Variable> variables_;
};

void Host::broadcast(const Pending& p)
{
    for (BuiltinBackend* c : clients) c->tell(p);
}

int Host::event_id(const std::string& name)
{
    // Names are never removed, not even by builtin_stop, so an id stays valid across restarts;
    // lookup is a linear scan.
    auto it = std::find(event_names.begin(), event_names.end(), name);
    if (it != event_names.end()) return static_cast<int>(it - event_names.begin());
    event_names.push_back(name);
    return static_cast<int>(event_names.size() - 1);
}

void Host::check_pause()
{
    // Nothing is broadcast when the state matches the one last announced, so pausing twice gives
    // one Paused.
    if (!sim || sim->paused() == paused) return;
    paused = sim->paused();
    broadcast(paused ? SystemEvent::paused : SystemEvent::unpaused);
}

// Step number of the simulator clock (fixed steps since construction).
std::int64_t step_of(double t_s) { return std::llround(t_s / sim::kFixedStep_s); }

void Host::advance_to(std::uint64_t now_ms)
{
    // A clock that has not moved, or went back, changes nothing, not even last_ms.
    if (!sim || now_ms <= last_ms) return;
    // Wall time in seconds; the simulator applies its own rate and fixed steps to it.
    double dt_s = static_cast<double>(now_ms - last_ms) / 1000.0;
    last_ms = now_ms;
    std::int64_t n0 = step_of(sim->simulated_time_s());
    sim->advance(dt_s);
    std::int64_t n1 = step_of(sim->simulated_time_s());
    // Checked before the early return, so a pause the simulator took on its own is reported even
    // when no step ran.
    check_pause();
    // No whole step ran (paused, or too little time): no periodic events.
    if (n1 <= n0) return;

    // The periodic system events whose time falls in (n0, n1], in time order; at the same
    // instant 1sec before 4sec before 6Hz.
    const std::int64_t per_s = step_of(1.0);
    due.clear();
    auto add = [&](std::int64_t num, std::int64_t den, int order, SystemEvent e) {
        // Frequency num/den Hz: event k falls on step ceil(k * period / num).
        const std::int64_t period = per_s * den;
        // Event k of a series is due at ceil(k * period / num), and this range keeps exactly those
        // in (n0, n1]. With a hypothetical 100 steps per second, 6Hz from n0 = 0 to n1 = 50 gives
        // k = 1..3 on steps 17, 34 and 50; 4sec (period 400) gives none.
        for (std::int64_t k = n0 * num / period + 1; k <= n1 * num / period; ++k)
            due.push_back({(k * period + num - 1) / num, order, e});
    };
    add(1, 1, 0, SystemEvent::one_sec);   // every second
    add(1, 4, 1, SystemEvent::four_sec);  // every 4 s
    add(6, 1, 2, SystemEvent::six_hz);    // 6 per second
    std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
        return a.step != b.step ? a.step < b.step : a.order < b.order;
    });
    // Queued for every connection: the one whose advance ran this delivers them in the same call,
    // the others at their next advance.
    for (const Due& d : due) broadcast(d.e);
}

sim::Turbulence turbulence_of(BuiltinTurbulence t)
{
    switch (t) {
    case BuiltinTurbulence::light: return sim::Turbulence::Light;
    case BuiltinTurbulence::moderate: return sim::Turbulence::Moderate;
    case BuiltinTurbulence::severe: return sim::Turbulence::Severe;
    default: return sim::Turbulence::None;
    }
}

// Puts the configured flight into the simulator; false (and a log line) when it cannot be flown.
bool apply(sim::Simulator& s, const BuiltinStart& c)
{
    std::string error;
    // An empty name loads nothing, so the simulator keeps the aircraft it has.
    if (!c.aircraft.empty() && !s.load_aircraft(c.aircraft, &error)) {
        log_once("built-in simulator: aircraft \"" + c.aircraft + "\" not loaded: " + error);
        return false;
    }
    // Starts from the current weather so fields the configuration does not set keep their values.
    sim::WeatherState w = s.weather();
    w.wind_direction_true_deg = c.wind_direction_deg;
    w.wind_speed_kt = c.wind_speed_kt;
    w.turbulence = turbulence_of(c.turbulence);
    w.turbulence_seed = c.seed;
    s.set_weather(w);
    s.set_traffic_enabled(c.traffic);
    s.set_fuel_unlimited(c.unlimited_fuel);
    s.set_simulation_rate(c.simulation_rate);
    // The hook runs after these settings and before the aircraft is placed.
    if (host().on_start) host().on_start(s);
    // On the ground the elevation is passed as NaN. In the air a given airspeed, or any
    // helicopter, is trimmed at that speed, so a helicopter at 0 kt hovers; a failed trim is
    // logged but does not fail the start.
    if (c.on_ground) {
        s.place_on_ground(c.latitude_deg, c.longitude_deg,
                          std::numeric_limits<double>::quiet_NaN(), c.heading_deg);
    } else if (c.airspeed_kt > 0.0 || s.aircraft_info().helicopter) {
        // A helicopter asked for no speed hovers (trimmed with no airspeed); a fixed-wing
        // aircraft takes its cruise speed below.
        if (!s.place_in_air_trimmed(c.latitude_deg, c.longitude_deg, c.altitude_ft, c.heading_deg,
                                    c.airspeed_kt, &error))
            log_once("built-in simulator: start not trimmed: " + error);
    } else {
        // No speed given: the simulator's own choice for an aircraft put into the air.
        sim::InitPosition p;
        p.lat_deg = c.latitude_deg;
        p.lon_deg = c.longitude_deg;
        p.alt_ft = c.altitude_ft;
        p.heading_deg = c.heading_deg;
        p.on_ground = 0;
        p.airspeed_kt = 0;
        // Placed on the ground at the spot first, then given an airborne initial position with
        // airspeed 0.
        s.place_on_ground(c.latitude_deg, c.longitude_deg,
                          std::numeric_limits<double>::quiet_NaN(), c.heading_deg);
        s.set_initial_position(p);
    }
    return true;
}

}  // namespace

void builtin_configure(const BuiltinStart& start) { host().config = start; }
const BuiltinStart& builtin_configuration() { return host().config; }
void builtin_on_start(std::function<void(skyvane::sim::Simulator&)> hook) { host().on_start = std::move(hook); }

bool builtin_start()
{
    Host& h = host();
    // Cleared even if the start below fails, so a later open tries to start the simulator again.
    h.stopped = false;
    if (h.sim) return true;
    std::unique_ptr<sim::Simulator> s;
    try {
        s = std::make_unique<sim::Simulator>();
    } catch (const std::exception& e) {
        log_line(std::string("built-in simulator did not start: ") + e.what());
        return false;
    }
    // A configuration that cannot be flown discards the new simulator; h.sim stays null.
    if (!apply(*s, h.config)) return false;
    // Taken from the new simulator so the first check_pause does not announce a change that never
    // happened.
    h.paused = s->paused();
    h.sim = std::move(s);
    return true;
}

void builtin_stop()
{
    Host& h = host();
    h.stopped = true;
    // Connections are dropped before the simulator is destroyed; each learns of it at its next
    // advance.
    for (BuiltinBackend* c : h.clients) c->drop();
    h.clients.clear();
    h.sim.reset();
}

bool builtin_running() { return host().sim != nullptr; }

bool builtin_load_flight(const BuiltinStart& start)
{
    Host& h = host();
    if (!h.sim) return false;
    h.config = start;
    // SimStop is queued before the flight is applied, and FlightLoaded and SimStart follow even
    // when apply fails; only the return value tells of the failure.
    h.broadcast(SystemEvent::sim_stop);
    bool ok = apply(*h.sim, start);
    h.broadcast(SystemEvent::flight_loaded);
    h.broadcast(SystemEvent::sim_start);
    h.check_pause();
    return ok;
}

bool builtin_pilot_pause(bool paused)
{
    Host& h = host();
    if (!h.sim) return false;
    h.sim->set_paused(paused);
    // Only an actual change is broadcast: pausing an already paused simulator sends nothing.
    h.check_pause();
    return true;
}

bool builtin_pilot_event(const char* event_name, std::uint32_t data)
{
    Host& h = host();
    if (!h.sim || !event_name) return false;
    std::string name = normalise_name(event_name);
    std::string error;
    // The simulator performs the event first, reading the data as a signed 32-bit value.
    if (!h.sim->send_event(name, static_cast<std::int32_t>(data), &error)) {
        log_once("simulator event \"" + name + "\" ignored: " + error);
        return false;
    }
    // Connections learn of it only once the simulator accepted it, with the host-wide id and the
    // data unconverted.
    h.broadcast(PilotEvent{h.event_id(name), data});
    h.check_pause();
    return true;
}

bool builtin_pilot_save_flight()
{
    Host& h = host();
    if (!h.sim) return false;
    h.broadcast(SystemEvent::flight_saved);
    return true;
}

skyvane::sim::Simulator* builtin_simulator() { return host().sim.get(); }

// Counts of connected clients and of event names known so far.
BuiltinTables builtin_tables() { return {host().clients.size(), host().event_names.size()}; }

// Unattached until open succeeds; every call makes a separate connection.
std::unique_ptr<Backend> make_builtin_backend() { return std::make_unique<BuiltinBackend>(); }

}  // namespace sc
