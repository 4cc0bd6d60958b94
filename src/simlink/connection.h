#pragma once
// The simulator connection as the rest of the program sees it, and the state the simulator's
// messages keep current.

#include <cstdint>

#include "platform/simconnect/simconnect.h"

extern sc::Handle hSimConnect;  // the open connection; null while disconnected
extern char simconnect_status[64];  // "Connected to FlightGear.", "Not connected to the simulator." ...
// The simulator the connection opens, as the pilot knows it: "the built-in simulator", "FlightGear",
// else "the simulator".
const char* simulator_name();
extern bool simrunning;         // the simulation runs (between its start and stop events)
extern bool simpaused;
extern bool metarrequest;       // a weather observation was asked for by command
extern bool metarreceived;      // ... and has arrived
extern char metaricao[256];     // its text (or why there is none)
extern char metarlocal[256];    // the last observation of the station nearest the aircraft
extern std::uint32_t OwnObjectID;
extern char szLastAcTitle[256];  // title of the aircraft last seen: a change means a new aircraft
extern std::uint32_t LastSelectedObjectID;  // object id of the selected traffic target
extern bool tgtlocklost;        // the selected traffic target has disappeared
extern bool sec4changed;        // toggles every 4 s
extern int secondssilence;      // seconds since the last voice command
extern int sim_zuluhour, sim_zuluminute, sim_zulusec, sim_dayofyear, sim_year;
extern int sim_timeoffs;        // hours
extern int fbwelac, fbwfac, fbwsec;
extern bool enginerunning;
extern double last_trueheading;  // deg, the true heading last received

// Opens the connection when there is none and registers everything (every tick while
// disconnected, so a lost connection comes back by itself).
void checksimconnect();

// The receive procedure: every queued message updates the state record and the globals above.
void MyDispatchProcSKV(const sc::Recv* msg, std::uint32_t size, void* context);

// Lets the connection deliver its queued messages to MyDispatchProcSKV.
void dispatch_simconnect();

// Stores one value of the main data block by its datum id, with its conversion.
void store_main_datum(std::uint32_t datum_id, double v);

// Reads the wind from a METAR text's third word ("27015KT"): direction from its first three
// characters, speed from its fourth and fifth, each 0 unless digits. False (values untouched)
// when there is no third word or it has 5 characters or fewer.
bool parse_metar_wind(const char* metar, double& direction_deg, double& speed_kt);
