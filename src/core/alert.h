#pragma once
// The alert box shown on the map.

extern bool alertmode;        // the box is shown
extern double alerttime;      // simtime (s) at which it appeared
extern double alertduration;  // s to show it
extern char alerttitle[256], alertline1[256], alertline2[256], alertline3[256];
