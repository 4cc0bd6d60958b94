#pragma once
// State of the automatic manoeuvres (taxi, take-off, circuits, landings, holdings).

extern int trackingmode;     // running manoeuvre, 0 none
extern int trackingtarget;   // number of the fix being flown to, 1-based
extern int trackingtargets;  // number of fixes of the manoeuvre
extern int ltrackingtarget;  // trackingtarget as the previous cycle left it
