#include "flightcontrol/autopilot.h"

#include <cstdlib>
#include <new>
#include <type_traits>

#include "core/panel_state.h"
#include "core/session_log.h"

Autopilot* app = nullptr;
ADJUSTS adj;
CLIMB_GAINS_GIVEN climb_gains_given;

double simtime = 0.0;
double lsimtime = 0.0;
double simtimediff = 0.0;
double timeacc = 1.0;
double ltimeacc = 0.0;
bool reverse = false;
double maxbank = 45.0;
double maxpitch = 35.0;
double lastbanksetval = 0.0;
bool use_trueheadings = false;
bool ouse_trueheadings = false;

// Zero until the simulator reports the first aircraft, except the holding leg.
double approach_entry_speed = 0.0;
double takeoff_speed = 0.0;
double cruising_speed = 0.0;
double minimum_speed = 0.0;
double holdingbase_leg = 5.0;
double takeoff_climb = 0.0;
double bank_proportional = 0.0;
double climbpitch_proportional = 0.0;
double climbpitch_derivative = 1.0;
double throttle_proportional = 0.0;
double flareheight = 0.0;
double speedzeroheight = 0.0;

void set_default_aircraft_performance()
{
    approach_entry_speed = 180.0;
    takeoff_speed = 170.0;
    cruising_speed = 280.0;
    minimum_speed = 125.0;
    holdingbase_leg = 6.0;
    takeoff_climb = 1500.0;
    bank_proportional = 3.0;
    climbpitch_proportional = 4.0;
    climbpitch_derivative = 1.0;
    throttle_proportional = 5.0;
    flareheight = 15.0;
    speedzeroheight = 25.0;
}

// The record is a trivial type, so calloc's zero bytes are its zero-filled value (the object
// begins there implicitly). For an allocation of 55 MB calloc maps fresh zero pages and only the
// pages later written get backed by memory: the target index is mostly empty. Value-initialising
// it instead wrote all of it at every start, a quarter of a second of page faults and memset.
static_assert(std::is_trivially_default_constructible_v<Autopilot> && std::is_trivially_destructible_v<Autopilot>);

Autopilot* create_autopilot()
{
    destroy_autopilot();
    void* record = std::calloc(1, sizeof(Autopilot));
    if (!record) throw std::bad_alloc();
    app = static_cast<Autopilot*>(record);
    init_panel_state();
    timeacc = 1.0;
    lastbanksetval = 0.0;  // a new autopilot's bank law slews from neutral aileron
    return app;
}

void destroy_autopilot()
{
    std::free(app);
    app = nullptr;
}

void init_errors()
{
    if (!app) return;
    app->climberror = 0.0;
    app->headingerror = 0.0;
    app->speederrorsum = 0.0;
    app->holderrorx = 0.0;
    app->holderrorz = 0.0;
    app->holdsumx = 0.0;
    app->holdsumz = 0.0;
    app->pitcherror = 0.0;
    app->elevatortrim = 0.0;
}

void init_adjusts()
{
    adj = ADJUSTS{};
    climb_gains_given = CLIMB_GAINS_GIVEN{};
    adj.set[2].p = climbpitch_proportional;  // adjustclimbpitch
    adj.set[2].i = 0.01;
    adj.set[2].d = 0.01;
    adj.set[3].p = bank_proportional;  // adjustbank
    adj.set[3].i = 0.001;
    adj.set[3].d = 0.001;
    adj.set[4].p = 0.0;  // adjusthold: integral gains per axis
    adj.set[4].i = 0.1;       // forward
    adj.set[4].third = 0.05;  // lateral
    adj.set[4].d = 0.0;
    adj.set[8].p = 0.1;  // setclimb_thr
    adj.set[8].i = 0.01;
    adj.set[8].d = 1.0;
    adj.set[10].p = 1.0;  // setacceleration_ax
    adj.set[10].i = 0.0;
    adj.set[10].d = 0.0;
    add_dbgfile("Starting init_adjusts .... ");
}

namespace {
bool is_leap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }
int month_length(int year, int month)
{
    static constexpr int lengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && is_leap(year) ? 29 : lengths[month - 1];
}
}  // namespace

int Autopilot::dayofyear(int year, int month, int day)
{
    if (month > 12) month = 12;  // no month past December: count the whole year before it
    int total = day;
    for (int m = 1; m < month; ++m) total += month_length(year, m);
    return total;
}

void Autopilot::dayofyear_todate(int year, int dayofyear, int& month, int& day)
{
    int before = 0;
    for (int m = 1; m <= 12; ++m) {
        const int len = month_length(year, m);
        if (before + len >= dayofyear) {
            month = m;
            day = dayofyear - before;
            return;
        }
        before += len;
    }
    month = 12;
    day = is_leap(year) ? 366 : 365;
}
