#pragma once
// The processing steps of the control cycle, in the order the cycle runs them.

void process_basicstuff();            // bookkeeping, rates, module initialisation
void process_recording();             // track recording to a flight plan
void process_waypointcheck();         // bearing, distance, target reached, sequencing
void process_flightparams();          // flight statistics, take-off and touchdown
void process_debug();                 // status block in the session log every 600 cycles
void process_tracking();              // manoeuvres: taxi, take-off, circuits, landings, holdings
void process_flightplan();            // the flight-plan runner
void process_vertical_autopilot();    // vertical channel
void process_horizontal_autopilot();  // horizontal (position) channel
void process_compoundfunctions();     // attitude and heading channel
void process_speed();                 // speed channel
