#pragma once
// Control outputs and events sent to the simulator for the user aircraft. Nothing is sent while
// there is no connection; a value that is not finite is never sent.

#include <cstdint>

#include "simlink/ids.h"

// The outputs last sent (percent), kept for the telemetry file.
struct SentOutputs {
    double aileron;   // %, + rolls right
    double elevator;  // %, + nose up
    double rudder;    // %, + nose right
    double throttle;  // %, engine 1 lever
};
extern SentOutputs last_sent;

// Writes one 8-byte value of data definition `def` (a surface or a throttle lever, percent).
// False when nothing was sent (no connection, refused, or not finite).
bool send_output(simlink::Definition def, double percent);

// Transmits a client event with its 32-bit data at the highest priority. False when it could
// not be transmitted (no connection, or the connection refused it).
bool transmit_event(simlink::Event event, std::uint32_t data);
