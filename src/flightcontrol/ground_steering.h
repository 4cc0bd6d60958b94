#pragma once
// Steering an aircraft on its wheels: along a runway's centre line on the take-off roll and the
// landing roll-out, into-wind aileron on the ground, and the parking brake that keeps an aircraft
// where a landing or a taxi stopped it.

class Autopilot;

// The heading to fly (deg, in the present heading convention: true while use_trueheadings) to
// roll along the line through (lat_deg, lon_deg) with the true course course_true_deg: the
// course, turned towards the line by the aircraft's distance from it, so that an offset is
// taken out over a few seconds of roll instead of persisting as a parallel track.
double ground_centre_line_heading(const Autopilot& a, double lat_deg, double lon_deg, double course_true_deg);

// Metres right (+) or left (-) of that line, and along it (+ ahead of the point).
void ground_line_offsets(const Autopilot& a, double lat_deg, double lon_deg, double course_true_deg,
                         double* along_m, double* right_m);

// Aileron on the ground (percent, + rolls right): into the wind by the share of the crosswind in
// the airspeed, full at walking pace and fading as the roll speeds up. Sent by the heading law
// while an aircraft is on its wheels.
double ground_aileron_percent(const Autopilot& a);

// Set when a landing roll-out or a taxi has brought the aircraft to a stop and its manoeuvre has
// ended: the parking brake is on, so that the idle thrust does not roll it away.
extern bool parkedafterstop;

// Parking brake on after a completed stop (remembered in parkedafterstop).
void park_after_stop(Autopilot& a);

// Once per cycle: a parked aircraft is released when something means to move it again: a
// manoeuvre starts (take-off, taxi, circuits) or the speed channel holds a speed above walking
// pace. The parking brake is then released once.
void release_park_when_moving_on(Autopilot& a);
