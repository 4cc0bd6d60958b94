#pragma once
// Building and refreshing the target index.

extern int tv_index_begin;  // index of the first traffic entry

// Rebuilds the target index around the aircraft from the loaded navigation arrays and traffic.
void inittargets();

// Once-a-second refresh of the flight bookkeeping.
void updatevesselindex();

// Append the AI aircraft (type 1) or helicopters (type 2) reported in the last second from index
// `cnt` on; return the next free index. Entries beyond the index's capacity are left out.
int addtargetsAC(int cnt);
int addtargetsHELI(int cnt);
