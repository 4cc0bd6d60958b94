/*
 * Storage for the alert box's state; it starts hidden with zero times.
 */
#include "core/alert.h"

bool alertmode = false;
double alerttime = 0.0;
double alertduration = 0.0;
char alerttitle[256], alertline1[256], alertline2[256], alertline3[256];
