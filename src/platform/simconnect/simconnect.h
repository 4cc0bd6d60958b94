#pragma once
// The client side of the simulator connection: the SimConnect_* operations the program calls,
// the records the receive callback gets, and their constants.
//
// One connection is one handle. Everything the simulator sends (the open acknowledgement, events,
// data, weather observations, exceptions, quit) waits in the connection's queue until the program
// calls SimConnect_CallDispatch, which also lets the simulator run: the built-in simulator
// advances there by the program clock's elapsed time. Nothing runs on another thread.
//
// Results: HRESULT-like, negative = failure. A call that the simulator only rejects later (an
// unknown variable name, an unknown event) succeeds and is reported by an exception record at the
// next dispatch, with the send id the call returned through SimConnect_GetLastSentPacketID.
//
// Records: every record starts with Recv (size, version, kind). The callback casts the pointer to
// the record of its kind. Data records carry their data right behind the fixed fields (data()).
// All records are 8-byte aligned, so a double in a data block at an offset that is a multiple of
// 8 may be read in place.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using HRESULT = std::int32_t;

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005u);
inline constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057u);

inline bool SUCCEEDED(HRESULT hr) { return hr >= 0; }
inline bool FAILED(HRESULT hr) { return hr < 0; }

namespace sc {

struct Connection;
using Handle = Connection*;  // null while disconnected

using DefinitionId = std::uint32_t;
using RequestId = std::uint32_t;
using ClientEventId = std::uint32_t;  // one id space for client events and system-event subscriptions
using GroupId = std::uint32_t;
using ObjectId = std::uint32_t;

inline constexpr ObjectId object_id_user = 0;  // in calls: the user aircraft
inline constexpr std::uint32_t unused = 0xFFFFFFFFu;  // "no datum id", "no group" in records

// ---------------------------------------------------------------------------------------------
// Data definitions

enum class DataType : std::uint32_t {
    int32,
    int64,
    float32,
    float64,
    string8,    // fixed-size texts: zero-terminated, zero-padded, cut to size - 1 characters
    string32,
    string64,
    string128,
    string256,
    string260,
    stringv,    // variable length: the text, a zero, zeros up to a multiple of 4 bytes
    init_position,  // InitPosition, 56 bytes
};

// Size in bytes of a datum of this type; 0 for stringv, whose size depends on its text.
std::uint32_t data_type_size(DataType t);

// Position, attitude and speed to put an object at (a data definition with one datum of type
// init_position, written with SimConnect_SetDataOnSimObject). Signs as the simulator variables:
// pitch > 0 nose down, bank > 0 left wing down.
struct InitPosition {
    double latitude;   // deg, north positive
    double longitude;  // deg, east positive
    double altitude;   // ft above mean sea level
    double pitch;      // deg
    double bank;       // deg
    double heading;    // deg true
    std::uint32_t on_ground;  // 1: put on the ground (altitude is ignored)
    std::uint32_t airspeed;   // kt indicated; 0 keeps the present speed (in the air)
};
static_assert(sizeof(InitPosition) == 56);

// ---------------------------------------------------------------------------------------------
// Requests

enum class Period : std::uint32_t {
    never,         // stops a standing request
    once,          // one answer at the next dispatch
    visual_frame,  // every dispatch (each call draws one picture)
    sim_frame,     // every dispatch as well: the client cannot see frames in between
    second,        // every second of the program clock
};

// Flags of SimConnect_RequestDataOnSimObject; combine with |.
inline constexpr std::uint32_t data_request_flag_default = 0;
inline constexpr std::uint32_t data_request_flag_changed = 1;  // only when a value changed
inline constexpr std::uint32_t data_request_flag_tagged = 2;   // (datum id, value) pairs

// Flags of SimConnect_SetDataOnSimObject.
inline constexpr std::uint32_t data_set_flag_default = 0;
inline constexpr std::uint32_t data_set_flag_tagged = 1;

enum class SimObjectType : std::uint32_t { user, all, aircraft, helicopter, boat, ground };

inline constexpr std::uint32_t max_type_request_radius_m = 200000;

// ---------------------------------------------------------------------------------------------
// Events

inline constexpr std::uint32_t group_priority_highest = 1;
inline constexpr std::uint32_t group_priority_highest_maskable = 10000000;
inline constexpr std::uint32_t group_priority_standard = 1900000000;
inline constexpr std::uint32_t group_priority_default = 2000000000;
inline constexpr std::uint32_t group_priority_lowest = 4000000000u;

// Flags of SimConnect_TransmitClientEvent.
inline constexpr std::uint32_t event_flag_default = 0;
inline constexpr std::uint32_t event_flag_group_id_is_priority = 0x10;

// ---------------------------------------------------------------------------------------------
// Received records

enum class RecvKind : std::uint32_t {
    null,
    exception,
    open,
    quit,
    event,
    simobject_data,
    simobject_data_bytype,
    weather_observation,
};

struct Recv {
    std::uint32_t size;  // bytes of the whole record, data included
    std::uint32_t version;
    RecvKind kind;
};

// Why the simulator rejected a call (RecvException::exception).
enum class ExceptionCode : std::uint32_t {
    none = 0,
    error = 1,
    size_mismatch = 2,          // a data block does not match its definition
    unrecognized_id = 3,        // unknown definition, request, client event or group
    name_unrecognized = 7,      // unknown variable, unit, event or system event name
    data_error = 12,            // a value the variable cannot take (not finite, read-only)
    invalid_data_type = 13,     // a type that does not fit the variable (text into a number)
    weather_unable_to_get_observation = 15,
    out_of_bounds = 16,         // radius beyond max_type_request_radius_m
    object_unknown = 17,        // no such simulator object
};

struct RecvException : Recv {
    ExceptionCode exception;
    std::uint32_t send_id;  // of the call that failed
    std::uint32_t index;    // which argument, or unused
};

struct RecvOpen : Recv {
    char application_name[256];
    std::uint32_t application_version_major;
    std::uint32_t application_version_minor;
    std::uint32_t interface_version;
    std::uint32_t reserved;
};

struct RecvQuit : Recv {};

// A subscribed system event (group_id = unused) or a client event reported through its
// notification group.
struct RecvEvent : Recv {
    GroupId group_id;
    ClientEventId event_id;
    std::uint32_t data;
};

// Data of one object. Untagged: the definition's datums in definition order, each at its type's
// size, packed without gaps. Tagged: pairs of a 32-bit datum id and the value at its type's size
// (a float32 pair takes 8 bytes), only the datums sent.
struct RecvSimObjectData : Recv {
    RequestId request_id;
    ObjectId object_id;
    DefinitionId define_id;
    std::uint32_t flags;         // the request's flags
    std::uint32_t entry_number;  // 1-based, for answers by type
    std::uint32_t out_of;        // number of objects in this answer by type; 1 otherwise
    std::uint32_t define_count;  // datums in the data block

    const std::byte* data() const { return reinterpret_cast<const std::byte*>(this + 1); }
    std::uint32_t data_size() const { return size - static_cast<std::uint32_t>(sizeof(*this)); }
};
static_assert(sizeof(RecvSimObjectData) % 8 == 0);

// One object of an answer to SimConnect_RequestDataOnSimObjectType (always untagged).
struct RecvSimObjectDataByType : RecvSimObjectData {};

struct RecvWeatherObservation : Recv {
    RequestId request_id;
    // The METAR text follows, zero-terminated.
    const char* metar() const { return reinterpret_cast<const char*>(this + 1); }
};

using DispatchProc = void (*)(const Recv* msg, std::uint32_t size, void* context);

// ---------------------------------------------------------------------------------------------
// Choosing the simulator

// The backend the next SimConnect_Open connects to: "builtin" (default). A name no backend has
// makes the open fail, like a simulator that is not running.
void select_backend(const char* name);
const char* selected_backend();

// Problems the simulator side notices (an unknown variable, unit or event name, a backend that
// is not available) are reported once each as one line of text. The sink gets each line as it
// happens; without a sink the lines wait in a queue that take_log_lines drains.
using LogSink = void (*)(const char* line);
void set_log_sink(LogSink sink);
// Moves the queued lines out, oldest first, without line ends.
std::vector<std::string> take_log_lines();

}  // namespace sc

// ---------------------------------------------------------------------------------------------
// The operations. `window`, `user_message` and `event_handle` exist for callers that want a
// notification when a message is waiting; this layer has none and ignores them.

HRESULT SimConnect_Open(sc::Handle* handle, const char* client_name, void* window,
                        std::uint32_t user_message, void* event_handle, std::uint32_t config_index);
HRESULT SimConnect_Close(sc::Handle handle);
HRESULT SimConnect_CallDispatch(sc::Handle handle, sc::DispatchProc proc, void* context);
HRESULT SimConnect_GetLastSentPacketID(sc::Handle handle, std::uint32_t* send_id);

// A variable with an index takes it after a colon ("GENERAL ENG RPM:1"). Texts ignore `unit`.
HRESULT SimConnect_AddToDataDefinition(sc::Handle handle, sc::DefinitionId define_id,
                                       const char* variable, const char* unit,
                                       sc::DataType type = sc::DataType::float64,
                                       float epsilon = 0.0f, std::uint32_t datum_id = sc::unused);
HRESULT SimConnect_ClearDataDefinition(sc::Handle handle, sc::DefinitionId define_id);

HRESULT SimConnect_MapClientEventToSimEvent(sc::Handle handle, sc::ClientEventId event_id,
                                            const char* event_name);
HRESULT SimConnect_AddClientEventToNotificationGroup(sc::Handle handle, sc::GroupId group_id,
                                                     sc::ClientEventId event_id,
                                                     bool maskable = false);
HRESULT SimConnect_SetNotificationGroupPriority(sc::Handle handle, sc::GroupId group_id,
                                                std::uint32_t priority);
HRESULT SimConnect_SubscribeToSystemEvent(sc::Handle handle, sc::ClientEventId event_id,
                                          const char* system_event_name);

// `origin`: periods to wait before the first answer; `interval`: periods left out between two
// answers (0: every period); `limit`: answers before the request ends by itself (0: no end).
HRESULT SimConnect_RequestDataOnSimObject(sc::Handle handle, sc::RequestId request_id,
                                          sc::DefinitionId define_id, sc::ObjectId object_id,
                                          sc::Period period,
                                          std::uint32_t flags = sc::data_request_flag_default,
                                          std::uint32_t origin = 0, std::uint32_t interval = 0,
                                          std::uint32_t limit = 0);
// One record per object of `type` within `radius_m` of the user aircraft, at the next dispatch.
// The user aircraft counts as an aircraft (or helicopter) of its own kind.
HRESULT SimConnect_RequestDataOnSimObjectType(sc::Handle handle, sc::RequestId request_id,
                                              sc::DefinitionId define_id, std::uint32_t radius_m,
                                              sc::SimObjectType type);

// Untagged: `array_count` blocks of `unit_size` bytes, each laid out as the definition. Tagged
// (data_set_flag_tagged): (datum id, value) pairs, `unit_size` bytes in all.
HRESULT SimConnect_SetDataOnSimObject(sc::Handle handle, sc::DefinitionId define_id,
                                      sc::ObjectId object_id, std::uint32_t flags,
                                      std::uint32_t array_count, std::uint32_t unit_size,
                                      const void* data);

HRESULT SimConnect_TransmitClientEvent(sc::Handle handle, sc::ObjectId object_id,
                                       sc::ClientEventId event_id, std::uint32_t data,
                                       sc::GroupId group_or_priority, std::uint32_t flags);

// Reads the variable-length text that starts at `string_start` inside the record `msg` of
// `size` bytes: `*text` points at it, `*advance` is the number of bytes it takes up in the record
// (text, terminating zero and padding), so the next text starts at string_start + *advance.
// Fails when the text does not start inside the record or runs past its end unterminated.
HRESULT SimConnect_RetrieveString(const sc::Recv* msg, std::uint32_t size,
                                  const void* string_start, const char** text,
                                  std::uint32_t* advance);

HRESULT SimConnect_WeatherRequestObservationAtNearestStation(sc::Handle handle,
                                                             sc::RequestId request_id,
                                                             float latitude_deg,
                                                             float longitude_deg);
HRESULT SimConnect_WeatherRequestObservationAtStation(sc::Handle handle, sc::RequestId request_id,
                                                      const char* icao);
