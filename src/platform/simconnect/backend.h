#pragma once
// The seam between the connection machinery (definitions, requests, periods, packing, the message
// queue) and a simulator. A backend knows the simulator's variables, units and events by name
// (units.h helps one that has to convert itself); the connection does the rest.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simconnect/simconnect.h"

namespace sc {

enum class SystemEvent {
    sim_start,
    sim_stop,
    paused,
    unpaused,
    one_sec,
    four_sec,
    six_hz,
    flight_loaded,
    flight_saved,
};

// The name a client subscribes with ("SimStart", "1sec", ...), compared regardless of case.
std::optional<SystemEvent> system_event_from_name(std::string_view name);
const char* system_event_name(SystemEvent e);

// What a backend reports while it advances.
class BackendListener {
public:
    virtual void system_event(SystemEvent e) = 0;
    // The simulator performed one of its events on its own (the pilot pressed a key); `event` is
    // the id find_event gave for its name.
    virtual void sim_event(int event, std::uint32_t data) = 0;
    // The simulator is closing; nothing follows.
    virtual void quit() = 0;

protected:
    ~BackendListener() = default;
};

class Backend {
public:
    virtual ~Backend() = default;

    // Connects. False: the simulator is not running (the open fails).
    virtual bool open(std::string_view client_name) = 0;
    virtual void close() = 0;

    // Lets the simulator run up to the program clock's `now_ms` and reports what happened on
    // the way, in order.
    virtual void advance(std::uint64_t now_ms, BackendListener& listener) = 0;

    // Resolves a variable ("PLANE ALTITUDE", "GENERAL ENG RPM:1") read in `unit` ("feet"), or a
    // text variable (`text`, no unit). Nothing, with *error saying why, when the variable or unit
    // is unknown or they do not fit together. The id is passed back to read and write.
    virtual std::optional<int> find_variable(std::string_view name, std::string_view unit,
                                             bool text, std::string* error) = 0;
    // Values in the unit given at find_variable. An object that does not have the variable, or
    // has disappeared, reads as 0 and "".
    virtual double read(int variable, ObjectId object) = 0;
    virtual std::string read_text(int variable, ObjectId object) = 0;
    // False, with *error, when the value was refused (read-only variable, no such object).
    virtual bool write(int variable, ObjectId object, double value, std::string* error) = 0;
    virtual bool set_initial_position(ObjectId object, const InitPosition& position) = 0;

    // Client events by the simulator's name ("GEAR_UP"). find_event may accept a name it cannot
    // check yet; transmit then says so (false, *error). Events are performed at once.
    virtual std::optional<int> find_event(std::string_view name, std::string* error) = 0;
    virtual bool transmit(int event, ObjectId object, std::uint32_t data, std::string* error) = 0;

    // The object id of the user aircraft (never 0).
    virtual ObjectId user_object() = 0;
    // Objects of the kind within the radius of the user aircraft, the user aircraft among them
    // where its kind matches.
    virtual std::vector<ObjectId> objects(SimObjectType type, double radius_m) = 0;
    virtual bool object_exists(ObjectId object) = 0;

    // The observation (METAR text) of the station nearest to the position, or of the named
    // station; nothing when there is none.
    virtual std::optional<std::string> metar_nearest(double latitude_deg, double longitude_deg) = 0;
    virtual std::optional<std::string> metar_at(std::string_view icao) = 0;
};

// Backends by name. "builtin" is always there; others (a test's own, a later FlightGear one)
// register a factory. A factory may return null: that backend is not available.
using BackendFactory = std::function<std::unique_ptr<Backend>()>;
void register_backend(std::string name, BackendFactory factory);
// The backend of that name, or null (unknown name, or not available).
std::unique_ptr<Backend> make_backend(const std::string& name);

// Reports `line` through the log sink unless the same line was reported before.
void log_once(const std::string& line);
// Reports `line` every time.
void log_line(const std::string& line);
// Forgets which lines were reported (tests).
void log_reset();

}  // namespace sc
