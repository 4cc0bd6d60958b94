#pragma once
// The control outputs last sent to the simulator (percent), kept for the telemetry file.

struct SentOutputs {
    double aileron;   // %, + rolls right
    double elevator;  // %, + nose up
    double rudder;    // %, + nose right
    double throttle;  // %, engine 1 lever
};

extern SentOutputs last_sent;
