/*
 * Translates between system event names and SystemEvent values, comparing names regardless of
 * ASCII case, and keeps a process-wide table of backend factories by name. make_backend answers
 * "builtin" and "flightgear" itself before looking in that table, so factories registered under
 * those two names are never called; a factory's null result is passed on as it is.
 */
#include "platform/simconnect/backend.h"

#include <array>
#include <cctype>
#include <map>

#include "platform/simconnect/builtin.h"
#include "platform/simconnect/flightgear/flightgear.h"

namespace sc {
namespace {

struct SystemEventName {
    SystemEvent event;
    const char* name;
};

// Both lookups scan this table front to back: "1SEC" and "1sec" both give one_sec, and a value not
// listed here is named "?".
constexpr std::array system_event_names{
    SystemEventName{SystemEvent::sim_start, "SimStart"},
    SystemEventName{SystemEvent::sim_stop, "SimStop"},
    SystemEventName{SystemEvent::paused, "Paused"},
    SystemEventName{SystemEvent::unpaused, "Unpaused"},
    SystemEventName{SystemEvent::one_sec, "1sec"},
    SystemEventName{SystemEvent::four_sec, "4sec"},
    SystemEventName{SystemEvent::six_hz, "6Hz"},
    SystemEventName{SystemEvent::flight_loaded, "FlightLoaded"},
    SystemEventName{SystemEvent::flight_saved, "FlightSaved"},
};

bool equal_nocase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    // Each byte goes through unsigned char first, because tolower on a negative char value is
    // undefined.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::map<std::string, BackendFactory>& factories()
{
    // A function-local static is built on first use, so register_backend can be called from other
    // files' static initialisers.
    static std::map<std::string, BackendFactory> table;
    return table;
}

}  // namespace

std::optional<SystemEvent> system_event_from_name(std::string_view name)
{
    for (const auto& e : system_event_names)
        if (equal_nocase(name, e.name)) return e.event;
    return std::nullopt;
}

const char* system_event_name(SystemEvent e)
{
    for (const auto& n : system_event_names)
        if (n.event == e) return n.name;
    return "?";
}

void register_backend(std::string name, BackendFactory factory)
{
    factories()[std::move(name)] = std::move(factory);
}

// Used by SimConnect_Open; null when the name is unknown or the backend is not available.
std::unique_ptr<Backend> make_backend(const std::string& name)
{
    if (name == "builtin") return make_builtin_backend();
    if (name == "flightgear") return make_flightgear_backend();
    auto it = factories().find(name);
    if (it == factories().end()) return nullptr;
    return it->second();
}

}  // namespace sc
