#pragma once
// Building and refreshing the target index.

// Rebuilds the target index around the aircraft from the loaded navigation arrays.
void inittargets();

// Once-a-second refresh of the traffic part of the index and the flight bookkeeping.
void updatevesselindex();
