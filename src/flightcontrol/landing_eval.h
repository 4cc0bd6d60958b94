#pragma once
// Landing evaluation: where a touchdown lies relative to a runway and how it was flown. Plain
// records and free functions, shared by the "display landingeval" command, the flight tests and the
// skyvane-landingeval tool (which reads a telemetry file).
//
// Frame: the runway's own, origin at the threshold (the runway record's position), x along the
// runway's true heading, y to the right of the centre line when looking along that heading. The
// earth is flat over these few kilometres (equirectangular around the threshold, RADIUS_EARTH).

#include <string>

struct LandingRunway {
    char name[40];            // "KSFO 28R" (airport code, blank, designator)
    double lat_deg, lon_deg;  // threshold, north and east positive
    double heading_true_deg;  // runway heading, true
    double length_m;
};

// The aircraft at the moment of touchdown.
struct LandingSample {
    double lat_deg, lon_deg;
    double sink_mps;          // m/s, positive down
    double ias_kt;
    double heading_true_deg;  // where the nose points
    double track_true_deg;    // where the aircraft moves over the ground
};

struct LandingResult {
    double past_threshold_m;   // along the runway heading; negative: before the threshold
    double right_of_centre_m;  // negative: left of the centre line
    double sink_fps;           // ft/s, positive down
    double ias_kt;
    double crab_deg;           // heading - track in (-180, 180]; positive: nose right of the track
};

// Along- and cross-track offsets (m) of a position from the runway's threshold, in the frame above.
void runway_offsets(const LandingRunway& runway, double lat_deg, double lon_deg, double& along_m,
                    double& right_m);

// Distance (m) between two positions over the same flat earth as the runway frame.
double landing_distance_m(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg);

// True ground track (deg, [0, 360)) from one position to the next; -1 when they are less than
// `min_move_m` apart (no usable track, e.g. standing still).
double ground_track_deg(double lat1_deg, double lon1_deg, double lat2_deg, double lon2_deg,
                        double min_move_m = 0.5);

LandingResult evaluate_landing(const LandingRunway& runway, const LandingSample& sample);

// "Landing: KSFO 28R, 312 m past threshold, 2.4 m right, sink 2.1 ft/s, 138 kt, crab 3"; a
// touchdown short of the threshold reads "40 m before threshold", a left offset "2.4 m left".
std::string landing_line(const LandingRunway& runway, const LandingResult& result);

// A landing on a point (helicopter pads): "Landing: 4.2 m from 37.61900,-122.37900, sink 0.8 ft/s,
// 0 kt".
std::string landing_point_line(double point_lat_deg, double point_lon_deg, double distance_m,
                               double sink_fps, double ias_kt);

// The runway record (array `rw` of the loaded navigation data) whose threshold lies within 3 km of
// the position and whose heading is within 30 degrees of `heading_true_deg`; the nearest wins.
// False when there is none.
bool nearest_aligned_runway(double lat_deg, double lon_deg, double heading_true_deg,
                            LandingRunway& out);

// The runway record "AIRPORT RUNWAY" (e.g. "KSFO", "28R"), compared without regard to case.
bool runway_by_name(const char* airport, const char* runway, LandingRunway& out);

// The same by the joined ident ("KSFO 28R").
bool runway_by_ident(const char* ident, LandingRunway& out);

// The "display landingeval" command: one console line and one session-log line for the touchdown
// the present cycle has detected, against the manoeuvre's runway when there is one near, else the
// nearest aligned runway within 3 km. Reads `app`; does nothing without it.
void display_landing_evaluation();
