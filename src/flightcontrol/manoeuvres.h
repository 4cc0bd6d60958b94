#pragma once
// State of the automatic manoeuvres (taxi, take-off, circuits, landings, holdings).

extern int trackingmode;     // running manoeuvre, 0 none
extern int trackingtarget;   // number of the fix being flown to, 1-based
extern int trackingtargets;  // number of fixes of the manoeuvre
extern int ltrackingtarget;  // trackingtarget as the previous cycle left it

extern int trackingstep;          // step of the taxi, take-off and ILS sequences
extern double beforetouchandgospeed;  // m/s
extern bool reachedaltitudeflag;
extern bool say1000, say500, say100, say50;  // one-shot height callouts

// Ends any manoeuvre: tracking state, target selections and the flags of the manoeuvres reset,
// headings back to the saved setting, the vertical channel to altitude capture.
void tracking_off();

extern double loccourse;      // localiser course of the ILS flown (deg, magnetic unless true headings)
extern double magloccourse;   // the same, magnetic
extern double braketimer;     // simtime at which the brakes are released after a full stop; 0 none
extern double wp_prec_low;    // m: within this distance of a fix the heading is held (no manoeuvre)

// Running manoeuvres (trackingmode values).
inline constexpr int TRACK_HOLDING = 1, TRACK_AUTOLANDING = 2, TRACK_TOUCHANDGO = 3,
                     TRACK_TAKEOFF = 4, TRACK_TAXI = 5, TRACK_ILS = 6, TRACK_FINALS = 7;

extern double lasttrackingtime;  // simtime (s) of the last step of a taxi, take-off or ILS sequence
extern double base_leg;          // nm: leg length unit of the fix geometry of the running manoeuvre
extern double approach_alt;      // m MSL: circuit altitude of the touch-and-go and the landings
extern double touchandgowait;    // simtime (s) at which the touch-and-go ground roll began; 0 none
extern bool modetouch;           // touch-and-go: descending to the runway
extern bool modego;              // touch-and-go: climbing out (or before the first descent)
extern bool tg_geardown;         // touch-and-go: gear (and lights) were put out for this lap
extern bool tg_slowed;           // touch-and-go: approach speed taken on this lap's leg to fix 2
extern double takeoff_alt;       // take-off altitude, in the operator's altitude unit (ft or m)

// The cycle step of the manoeuvres (also declared with the other steps).
void process_tracking();
