#pragma once
// The simulator connection as the control cycle sees it.

extern void* hSimConnect;   // the open connection; null while disconnected
extern bool simrunning;     // the simulation runs (between its start and stop events)
extern bool simpaused;
extern bool metarrequest;   // a weather observation was asked for by command
extern bool metarreceived;  // ... and has arrived
extern char metaricao[256]; // its text

// Opens the connection when there is none (called by every tick while disconnected).
void checksimconnect();

// Lets the connection deliver its queued messages to the receive procedure.
void dispatch_simconnect();
