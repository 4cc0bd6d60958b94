/*
 * Sends control values and client events to the user aircraft through hSimConnect. send_output
 * stores aileron, elevator, rudder and engine-1 throttle in last_sent before checking the
 * connection, so last_sent holds the latest finite value even when nothing was sent.
 */
#include "simlink/outputs.h"

#include <cmath>

#include "simlink/connection.h"

SentOutputs last_sent{};

bool send_output(simlink::Definition def, double percent)
{
    if (!std::isfinite(percent)) return false;
    switch (def) {
        case simlink::DEF_AILERON: last_sent.aileron = percent; break;
        case simlink::DEF_ELEVATOR: last_sent.elevator = percent; break;
        case simlink::DEF_RUDDER: last_sent.rudder = percent; break;
        case simlink::DEF_THROTTLE1: last_sent.throttle = percent; break;
        default: break;
    }
    if (!hSimConnect) return false;
    // One 8-byte double is written, matching the float64 layout of the output definitions.
    return SUCCEEDED(SimConnect_SetDataOnSimObject(hSimConnect, def, sc::object_id_user,
                                                   sc::data_set_flag_default, 1, sizeof(double),
                                                   &percent));
}

bool transmit_event(simlink::Event event, std::uint32_t data)
{
    if (!hSimConnect) return false;
    return SUCCEEDED(SimConnect_TransmitClientEvent(hSimConnect, sc::object_id_user, event, data,
                                                    sc::group_priority_highest,
                                                    sc::event_flag_group_id_is_priority));
}
