#include "flightcontrol/manoeuvres.h"

#include "flightcontrol/autopilot.h"
#include "flightcontrol/steps.h"
#include "navdata/targets.h"
#include "simlink/connection.h"

int trackingmode = 0;
int trackingtarget = 0;
int trackingtargets = 0;
int ltrackingtarget = 0;
int trackingstep = 0;
double beforetouchandgospeed = 0.0;
bool reachedaltitudeflag = false;
bool say1000 = false, say500 = false, say100 = false, say50 = false;
double loccourse = 0.0;
double magloccourse = 0.0;
double braketimer = 0.0;
double wp_prec_low = 1000.0;
double lasttrackingtime = 0.0;
double base_leg = 1.0;
double approach_alt = 0.0;
double touchandgowait = 0.0;
bool modetouch = false, modego = false, tg_geardown = false, tg_slowed = false;
double takeoff_alt = 0.0;

void tracking_off()
{
    trackingmode = trackingtarget = trackingtargets = 0;
    if (app) {
        Autopilot& a = *app;
        a.selectedtarget = a.currenttarget = 0;
        a.nexttarget = a.nexttarget2 = a.nexttarget3 = 0;
        a.fplapcounter = 0.0;
        a.apvmode = 2;
        a.bestrunwayfound = 0;
    }
    beforetouchandgospeed = 0.0;
    // A rebuild (some 4 ms on the densest box) only when the index held fixes that are now gone;
    // otherwise it would be rebuilt from the very same entries.
    if (empty_temporary_fixes() > 0 || !app || !app->targetsbuilt) inittargets();
    tgtlocklost = false;  // a lost traffic lock would otherwise clear the next selection
    use_trueheadings = ouse_trueheadings;
    reachedaltitudeflag = false;
    trackingstep = 0;
    say1000 = say500 = say100 = say50 = false;
}
