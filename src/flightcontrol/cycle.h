#pragma once
// The 100 ms control cycle.

#include <cstdint>

// Tick counts in ms on the program clock (platform/clock).
extern std::uint64_t currenttickcount;    // at the start of the present cycle
extern std::uint64_t starttickcount;      // when the connection opened; simtime counts from here
extern std::uint64_t tickcount_laststop;  // follows the clock while the simulation is stopped
extern int debugtime;                     // cycles since the last status block

// Called every 100 ms: connect if needed, run one cycle, draw the map, deliver received data.
void PreStepTimerProc();

// One control cycle.
void PreStep();

// What other threads may read of the cycle (core/snapshot.h): published by PreStepTimerProc
// after every cycle.
void publish_cycle_snapshot();

// Observes the steps of the cycle (for tracing and tests): called with each step's name just
// before the step runs. Null (the default) costs nothing.
using CycleStepObserver = void (*)(const char* step_name);
extern CycleStepObserver cycle_step_observer;
