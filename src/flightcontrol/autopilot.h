#pragma once
// The one state record of the flight-control system and the plain globals beside it.
//
// Exactly one `Autopilot` exists for the whole run, created zero-filled on the heap at start-up
// (`create_autopilot`) and reached everywhere through `app`. It is large (about 55 MB, almost all
// of it the target index) and is never copied. Units: metres, m/s, degrees for headings and
// attitudes, radians for positions, unless a field says otherwise.

#include <cstdint>
#include <cstdio>
#include <ctime>

#include "commands/flightplan_types.h"
#include "flightcontrol/units.h"
#include "navdata/target_index.h"

using u8 = std::uint8_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

// The fields, in their fixed order; a plain aggregate so that `{}` zero-fills all of it.
struct AutopilotRecord {
    std::FILE* cmdfile;                     // scratch handle of a command-read text file
    TARGET_INDEX targets[MAX_TARGETS];      // target index; entry 0 is the scratch target
    ROUTEPOINT routepoints[MAX_ROUTEPOINTS];  // route of the loaded flight plan
    double autocoordination;                // 1.0: the simulator's own auto-rudder is on
    double lastvesselupdate;                // simtime of the last once-a-second vessel update
    char bestrunway[64];                    // runway picked for the wind
    u8 bestrunwayfound;
    double bestrunwayheading;               // deg (runway file value)
    double bestrunwaylength;                // m (runway file value)
    double finallon;                        // touchdown point longitude (deg)
    double finallat;                        // touchdown point latitude (deg)
    double finalelev;                       // touchdown point elevation (ft)
    double ilselevation;                    // elevation of the flown glide path's origin (ft)
    char ownident[256];                     // own ATC id as found among the traffic
    char ownmodel[256];                     // own ATC model as found among the traffic
    struct tm simzulutm;                    // simulator zulu date and time, broken down
    struct tm simlocaltm;                   // simulator local date and time
    i64 lsimzulutime;                       // previous simzulutime
    i64 simzulutime;                        // simulator zulu time (calendar seconds)
    i64 simlocaltime;                       // simulator local time (calendar seconds)
    double gforce;                          // g
    u8 reffileloaded;
    char reflines[MAX_REFLINES][256];
    i32 reflinecount;
    FPLINE fplines[MAX_FPLINES];            // the loaded flight plan
    char fpname[512];
    i32 fpline;                             // index of the current flight-plan line
    i32 fplinecount;
    u8 fpwaiting;                           // the plan waits for a condition or a manoeuvre
    double fpwaitvalue, fpwaitvalue2;
    i32 fpwaitkind;
    double fplapcounter;                    // laps counted by manoeuvres
    double fpwaitstart, fpwaitseconds;      // simtime (s) and length (s) of a timed wait
    i32 fploopcount, fplooplimit;
    u8 fpknots, fpmach, fpfeet;             // unit switches of the running plan
    i32 fpspeedunits;                       // 0 m/s, 1 knots, 2 Mach, 3 km/h
    i32 fpdistanceunits;                    // 0 metres, 1 miles
    u8 longround;                           // onground of the previous cycle
    u8 onground;
    double lastgroundchange;                // simtime of the last recorded take-off/touchdown
    u8 brakeshold;                          // full wheel brakes every cycle while set
    u8 fpactive;                            // a flight plan is executing
    double fplinetime;                      // simtime at which the current plan line finished
    VECTOR3 ownpos, targetpos;              // scratch positions for distance and bearing
    double altitude;                        // m MSL
    double altitudeagl;                     // m above ground
    double fpcruisealtitude;                // ft
    double groundaltitude;                  // m
    double laltitude;                       // m, previous cycle
    double climbrate;                       // m/s, positive up
    double waypointclimb;                   // ft/min
    double lclimbrate;                      // m/s, previous cycle
    double climbdiff;                       // targetclimb - climbrate (m/s)
    double climbchange;                     // climbrate - lclimbrate (m/s per cycle)
    double heading;                         // deg, magnetic (true while use_trueheadings)
    double magvar;                          // deg; magnetic = true - magvar
    double magheading;                      // deg, as delivered
    double lheading, lbank, lpitch, lias, ltargetdistance;  // previous-cycle values
    double velbodyz;                        // m/s along the longitudinal axis, forward positive
    double velbodyx;                        // m/s along the lateral axis
    double velbodyy;                        // m/s along the vertical axis
    double bankfactor;                      // bank authority factor
    double ampaileron, ampelevator, amprudder;
    double elevatorset;                     // direct elevator, fraction -1..+1 (attitude mode 3)
    double elevatortrim;                    // elevator trim indicator as delivered
    double rudderset;                       // direct rudder, fraction -1..+1 (attitude mode 3)
    double aileronset;                      // direct aileron, fraction -1..+1 (attitude mode 3)
    double burnmain, burnhover;
    u8 burning;
    i32 gearposition;                       // 0 up, 1 down
    i32 flapsindex;
    u8 speedbythrottle;                     // speed held with the throttle (aircraft)
    u8 speedbypitch;                        // speed held with the pitch (helicopter)
    double ambientpressure;                 // hPa (QFE)
    double sealevelpressure;                // mbar (QNH)
    double temperature;                     // deg C
    double windspeed;                       // kt
    double winddirection;                   // deg magnetic
    double metarwindspeed, metarwinddirection;  // kt, deg
    u8 datavalid;                           // 1 from the first cycle on
    u8 helicopter;                          // helicopter control laws in use
    double headingrate, pitchrate, bankrate;  // deg/s
    double iasrate;                         // m/s per s
    double headingdelta, yawdelta;          // deg
    double lclimbdelta, lbankdelta;         // m/s, deg
    double headingdeltatime, yawdeltatime;  // simtime of the last call
    double climbpitchtime, banktime;        // simtime of the last call (0 = never)
    double targetdistancerate;              // m/s, negative while closing in
    u8 formation;
    double formationx, formationy, formationz;
    double pitch;                           // deg, nose up positive
    double ias;                             // m/s
    double machnumber;
    double machmax;
    double truespeed;                       // m/s
    double groundspeed;                     // m/s
    double bank;                            // deg
    double invbank;                         // deg, measured from the inverted attitude
    double longitude, latitude;             // rad
    double altitudeft;                      // ft
    double llongitude, llatitude, laltitudeft;        // one second earlier
    double reclongitude, reclatitude, recaltitudeft;  // last recorded track point
    double indexlongitude, indexlatitude, indexaltitudeft;  // where the target index was built
    double driftangle;                      // deg
    double totalweight;                     // lb
    double fuelpounds;                      // lb
    double fuelgallons;                     // US gal
    double fuelcapacity;                    // US gal
    double fuelflow;                        // US gal per minute
    char message[256];                      // replies before they go to console and speech
    char command[256];                      // commands the system issues to itself
    double targetaltitude;                  // m
    double altitudechange;                  // m per cycle
    double targetclimb;                     // m/s
    double climberror;                      // integral memory of the climb laws
    double targetspeed;                     // m/s
    double vectorlandspeed;                 // m/s
    double speederrorsum;                   // integral memory of the throttle speed law
    double course;                          // deg
    double cdi;                             // NAV 1 course deviation, dots, full scale +-2.5
    double gsi;                             // NAV 1 glideslope deviation, full scale +-0.7
    u8 ignoregs;
    i32 selectedtarget;
    i32 lselectedtarget;
    i32 currenttarget;
    i32 nexttarget, nexttarget2, nexttarget3;
    i32 routepointcount;
    i32 targetcount;                        // one past the highest valid index of targets
    i32 routepointsshown;
    u8 targetsbuilt;
    double windcorrection;                  // deg
    double targetbearing;                   // deg
    double targetheading;                   // deg
    double headingerror;                    // integral memory of the heading law
    double targetbank;                      // deg
    double bankerror;                       // integral memory of the bank law
    double targetpitch;                     // deg
    double pitcherror;                      // integral memory of the pitch law
    double panelcourse, panelheading, panelspeed, panelclimb, panelaltitude;
    double holderrorz;                      // m, forward drift of the position hold
    double holderrorx;                      // m, sideways drift (sign reversed)
    double holdsumz, holdsumx;              // m s, the two drifts integrated (wind trim)
    double yawerror;                        // integral memory of the yaw law
    double rawbearing;                      // deg
    double targetdistance;                  // m
    double finaldistance;                   // m
    u8 apvon, aphon, apaon, apson;          // channel engage flags
    i32 apvmode, aphmode, apamode, apsmode; // channel modes
    i32 heli3axis;
};

class Autopilot : public AutopilotRecord {
public:
    // Trivial, so that the record is an implicit-lifetime type: create_autopilot takes it
    // zero-filled from calloc. Make one only through create_autopilot.
    Autopilot() = default;
    Autopilot(const Autopilot&) = delete;
    Autopilot& operator=(const Autopilot&) = delete;

    // Calendar helpers (use no field). Day of year is 1-based; month is 1..12.
    static int dayofyear(int year, int month, int day);
    static void dayofyear_todate(int year, int dayofyear, int& month, int& day);

    // ---- control laws: set-point to output, once per cycle ----
    void adjustyaw(double newheading);      // rudder towards a heading
    double ground_steering(double d);       // rudder and nose wheel on the ground (percent)
    void zeroyaw();                         // rudder 0
    void adjustpitch();                     // elevator towards targetpitch
    void adjustclimbpitch();                // pitch (elevator) towards targetclimb
    void adjustbank();                      // ailerons towards targetbank
    void adjusthold();                      // helicopter: hold the position over the ground
    void adjustheading(double newheading);  // bank (and rudder) towards a heading
    bool turnheading(double newheading, double power);
    bool dobank(double bankangle, double power);
    bool dopitch(double pitchangle, double power);
    void setacceleration_thr(int speedmode);   // throttle towards targetspeed
    bool setacceleration_ax(int speedmode);    // pitch towards targetspeed (helicopter)
    bool dosetspeed(double newspeed, int speedmode);
    void setclimb_thr();                    // collective towards targetclimb (helicopter)
    void turnenginesoff();
    void turnenginescompleteoff();

    // ---- aircraft and simulator operations ----
    void set_nav1freq(double freq_mhz);
    void set_nav2freq(double freq_mhz);
    void set_comfreq(double freq_mhz);
    void set_xpndrfreq(double code);
    void set_adffreq(double freq_khz);
    void set_vorobs(double course_deg);
    void operate_brakes(double power);
    void release_brakes();
    void toggle_pushback();
    void toggle_view();
    void engine_start();
    void engine_stop();
    void parkingbrakes_on();
    void parkingbrakes_off();
    void toggle_afterburner();
    void operate_smokeon();
    void operate_smokeoff();
    void operate_gearup();
    void operate_geardown();
    void operate_spoilerson();
    void operate_spoilersoff();
    void operate_flaps(i32 val);
    void operate_landinglightson();
    void operate_landinglightsoff();
    void operate_strobelightson();
    void operate_strobelightsoff();
    void operate_navlightson();
    void operate_navlightsoff();
    void pause_sim();
    void unpause_sim();
    void autorudder_on();
    void autorudder_off();
    void joystick_on();
    void joystick_off();
    void incr_timeacc();
    void decr_timeacc();
    void set_elevatortrim(double val);
    void set_timeacc(double val);
    void set_throttle(double percent);
    void view_direction(i32 code);
    void set_currentdate();
};

// The one instance, created by create_autopilot and released by destroy_autopilot.
extern Autopilot* app;
Autopilot* create_autopilot();
void destroy_autopilot();

// Resets the integral memories and the trim reading; leaves bankerror and yawerror alone.
void init_errors();

// ---- gains of the control laws ----
// Six doubles per set: proportional, integral, a third value, derivative, two spare.
struct ADJUST_SET {
    double p;
    double i;
    double third;
    double d;
    double spare1;
    double spare2;
};
struct ADJUSTS {
    ADJUST_SET set[11];
};
extern ADJUSTS adj;
// Climb gains of set 2 the operator has given ("set cp|ci|cd"): the climb law keeps them instead
// of writing its rate table's values over them, until init_adjusts reloads the start gains.
struct CLIMB_GAINS_GIVEN {
    bool p, i, d;
};
extern CLIMB_GAINS_GIVEN climb_gains_given;
// Writes the gain table into adj from the present aircraft gains (and forgets the given ones).
void init_adjusts();

// ---- global control state ----
extern double simtime;        // s since the connection was made, set at the start of each cycle
extern double lsimtime;       // simtime of the previous cycle
extern double simtimediff;    // s between the last two cycles
extern double timeacc;        // simulation rate as reported; never 0
extern double ltimeacc;       // timeacc as the previous cycle saw it
extern bool reverse;          // inverted flight: the laws mirror their outputs
extern double maxbank;        // deg, bank limit of the heading law
extern double maxpitch;       // deg, pitch limit of the speed-by-pitch law
extern double lastbanksetval; // last output of the bank law (its slew limit)
extern bool use_trueheadings;
extern bool ouse_trueheadings;

// ---- aircraft performance values (from the aircraft definition) ----
extern double approach_entry_speed;     // kt
extern double takeoff_speed;            // kt
extern double cruising_speed;           // kt
extern double minimum_speed;            // kt
extern double holdingbase_leg;          // nm
extern double takeoff_climb;            // ft/min
extern double bank_proportional;        // gain
extern double climbpitch_proportional;  // gain
extern double climbpitch_derivative;    // gain at rate 1, the rate table scales it
extern double throttle_proportional;    // gain
extern double flareheight;              // m above touchdown elevation
extern double speedzeroheight;          // m above touchdown elevation

// The values an aircraft without a definition flies with.
void set_default_aircraft_performance();
