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
