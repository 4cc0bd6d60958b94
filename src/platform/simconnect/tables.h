#pragma once
// What the connection machinery and the built-in simulator hold, counted: for diagnostics and
// for the tests that open and lose connections many times and must find nothing left behind.

#include <cstddef>

#include "platform/simconnect/simconnect.h"

namespace sc {

// Connections not yet freed: the open ones and those closed inside their own dispatch.
std::size_t connections_held();

// What one connection has registered and queued; all zero for a handle that is not open.
struct ConnectionTables {
    std::size_t definitions = 0;
    std::size_t datums = 0;        // over all definitions
    std::size_t requests = 0;      // standing requests
    std::size_t events = 0;        // client events mapped
    std::size_t groups = 0;        // notification groups given a priority
    std::size_t subscriptions = 0; // system events subscribed
    std::size_t queued = 0;        // records waiting for the next dispatch
};
ConnectionTables connection_tables(Handle handle);

// The built-in simulator's side: connections attached to it, and the event names it has numbered
// (one list for every connection, so it grows only with names never seen before).
struct BuiltinTables {
    std::size_t clients = 0;
    std::size_t event_names = 0;
};
BuiltinTables builtin_tables();

}  // namespace sc
