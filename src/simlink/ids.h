#pragma once
// The numbers the program registers with the simulator and later uses: data definitions,
// requests, datum ids of the main data block, client events and system events (one id space for
// events: 0..8 system events, 9..48 client events).

#include <cstdint>

namespace simlink {

enum Definition : std::uint32_t {
    DEF_MAIN = 0,         // user aircraft main data block, tagged float32
    DEF_IDENTITY = 1,     // title, ATC type, ATC id, ATC model
    DEF_AILERON = 3,
    DEF_RUDDER = 4,
    DEF_ELEVATOR = 5,
    DEF_THROTTLE1 = 6,    // 6..9: one throttle lever each
    DEF_THROTTLE2 = 7,
    DEF_THROTTLE3 = 8,
    DEF_THROTTLE4 = 9,
    DEF_STEER = 10,
    DEF_SLOW = 14,        // the once-a-second request that triggers the weather observation
    DEF_TRAFFIC = 15,     // the 440-byte traffic record
    DEF_INITPOS = 16,
    DEF_ZULU_DAY = 17,    // the simulator's clock, written to set it to the present date
    DEF_ZULU_YEAR = 18,
    DEF_ZULU_TIME = 19,
};

enum Request : std::uint32_t {
    REQ_MAIN = 0,
    REQ_IDENTITY = 1,
    REQ_METAR_NEAREST = 2,
    REQ_METAR_STATION = 3,
    REQ_SLOW = 4,
    REQ_TRAFFIC_AIRCRAFT = 5,
    REQ_TRAFFIC_HELICOPTERS = 6,
};

enum Event : std::uint32_t {
    EVT_SIMSTART = 0,
    EVT_4SEC = 1,
    EVT_1SEC = 2,
    EVT_6HZ = 3,
    EVT_SIMSTOP = 4,
    EVT_PAUSED = 5,
    EVT_UNPAUSED = 6,
    EVT_FLIGHTLOADED = 7,
    EVT_FLIGHTSAVED = 8,
    EVT_NAV1_RADIO_SET = 9,
    EVT_NAV2_RADIO_SET = 10,
    EVT_COM_RADIO_SET = 11,
    EVT_XPNDR_SET = 12,
    EVT_AP_MASTER = 13,
    EVT_ADF_SET = 14,
    EVT_VOR1_SET = 15,
    EVT_TOGGLE_PUSHBACK = 16,
    EVT_TOGGLE_AFTERBURNER = 17,
    EVT_SMOKE_ON = 18,
    EVT_SMOKE_OFF = 19,
    EVT_GEAR_UP = 20,
    EVT_GEAR_DOWN = 21,
    EVT_SPOILERS_ON = 22,
    EVT_SPOILERS_OFF = 23,
    EVT_FLAPS_SET = 24,
    EVT_LANDING_LIGHTS_ON = 25,
    EVT_LANDING_LIGHTS_OFF = 26,
    EVT_STROBES_ON = 27,
    EVT_STROBES_OFF = 28,
    EVT_TOGGLE_NAV_LIGHTS = 29,
    EVT_PAUSE_ON = 30,
    EVT_PAUSE_OFF = 31,
    EVT_SIM_RATE_SET = 32,
    EVT_ELEVATOR_TRIM_SET = 33,
    EVT_BRAKES = 34,
    EVT_AXIS_LEFT_BRAKE_SET = 35,
    EVT_AXIS_RIGHT_BRAKE_SET = 36,
    EVT_VIEW_MODE = 37,
    EVT_JOYSTICK_CALIBRATE = 38,
    EVT_AUTORUDDER_TOGGLE = 39,
    EVT_THROTTLE1_SET = 40,
    EVT_FLY_BY_WIRE_ELAC_TOGGLE = 41,
    EVT_FLY_BY_WIRE_FAC_TOGGLE = 42,
    EVT_FLY_BY_WIRE_SEC_TOGGLE = 43,
    EVT_SIM_RATE_INCR = 44,
    EVT_SIM_RATE_DECR = 45,
    EVT_ENGINE_AUTO_SHUTDOWN = 46,
    EVT_ENGINE_AUTO_START = 47,
    EVT_PARKING_BRAKES = 48,
};

inline constexpr std::uint32_t GROUP_0 = 0;

// Simulator names of the client events, indexed by id - EVT_NAV1_RADIO_SET.
inline constexpr const char* client_event_names[] = {
    "NAV1_RADIO_SET", "NAV2_RADIO_SET", "COM_RADIO_SET", "XPNDR_SET", "AP_MASTER", "ADF_SET",
    "VOR1_SET", "TOGGLE_PUSHBACK", "TOGGLE_AFTERBURNER", "SMOKE_ON", "SMOKE_OFF", "GEAR_UP",
    "GEAR_DOWN", "SPOILERS_ON", "SPOILERS_OFF", "FLAPS_SET", "LANDING_LIGHTS_ON",
    "LANDING_LIGHTS_OFF", "STROBES_ON", "STROBES_OFF", "TOGGLE_NAV_LIGHTS", "PAUSE_ON",
    "PAUSE_OFF", "SIM_RATE_SET", "ELEVATOR_TRIM_SET", "BRAKES", "AXIS_LEFT_BRAKE_SET",
    "AXIS_RIGHT_BRAKE_SET", "VIEW_MODE", "JOYSTICK_CALIBRATE", "AUTORUDDER_TOGGLE",
    "THROTTLE1_SET", "FLY_BY_WIRE_ELAC_TOGGLE", "FLY_BY_WIRE_FAC_TOGGLE",
    "FLY_BY_WIRE_SEC_TOGGLE", "SIM_RATE_INCR", "SIM_RATE_DECR", "ENGINE_AUTO_SHUTDOWN",
    "ENGINE_AUTO_START", "PARKING_BRAKES",
};
static_assert(sizeof(client_event_names) / sizeof(client_event_names[0]) ==
              EVT_PARKING_BRAKES - EVT_NAV1_RADIO_SET + 1);

// The main data block: datum id, simulator variable and unit, in registration order.
struct MainDatum {
    std::uint32_t id;
    const char* variable;
    const char* unit;
};
inline constexpr MainDatum main_data[] = {
    {0, "Vertical Speed", "Feet per second"},
    {22, "Plane Latitude", "Radians"},
    {23, "Plane Longitude", "Radians"},
    {1, "Pitot Heat", "Bool"},
    {24, "Plane Altitude", "Feet"},
    {26, "Ground Altitude", "Meters"},
    {11, "Airspeed True", "Knots"},
    {8, "Airspeed Indicated", "Knots"},
    {12, "Ground Velocity", "Knots"},
    {9, "Airspeed Mach", "Mach"},
    {10, "Mach Max Operate", "Mach"},
    {6, "Plane Heading Degrees True", "Radians"},
    {19, "MagVar", "Degrees"},
    {7, "Plane Heading Degrees Magnetic", "Radians"},
    {2, "Simulation Rate", "Number"},
    {3, "G Force", "GForce"},
    {5, "Plane Bank Degrees", "Radians"},
    {4, "Plane Pitch Degrees", "Radians"},
    {16, "Velocity Body Z", "Feet per second"},
    {15, "Velocity Body Y", "Feet per second"},
    {14, "Velocity Body X", "Feet per second"},
    {17, "Gear Position", "Enum"},
    {18, "Flaps Handle Index", "Number"},
    {20, "NAV CDI:1", "Number"},
    {21, "NAV GSI:1", "Number"},
    {28, "Sim On Ground", "Bool"},
    {29, "Elevator Trim Indicator", "Number"},
    {30, "Ambient Temperature", "Celsius"},
    {35, "Ambient Pressure", "inHg"},
    {36, "Sea Level Pressure", "Millibars"},
    {31, "Ambient Wind Velocity", "Knots"},
    {32, "Ambient Wind Direction", "Degrees"},
    {39, "Fuel Total Quantity", "Gallons"},
    {44, "Fuel Total Capacity", "Gallons"},
    {40, "ENG FUEL FLOW GPH:0", "Gallons per hour"},
    {41, "ENG FUEL FLOW GPH:1", "Gallons per hour"},
    {42, "ENG FUEL FLOW GPH:2", "Gallons per hour"},
    {43, "ENG FUEL FLOW GPH:3", "Gallons per hour"},
    {38, "Total Weight", "Pounds"},
    {47, "Zulu Time", "Seconds"},
    {48, "Zulu Day of Year", "Number"},
    {49, "Zulu Year", "Number"},
    {50, "Time Zone Offset", "Seconds"},
    {53, "FLY BY WIRE ELAC SWITCH", "bool"},
    {55, "FLY BY WIRE FAC SWITCH", "bool"},
    {54, "FLY BY WIRE SEC SWITCH", "bool"},
    {56, "AUTO COORDINATION", "bool"},
    {57, "GENERAL ENG RPM:1", "Rpm"},
};

// How a variable of the other definitions is read or written.
enum class Datum : std::uint8_t {
    number,         // a float64
    text,           // a text of its own length
    text256,        // texts in fixed fields of the traffic record
    text32,
    text8,
    init_position,  // the position record written to place the aircraft
};

// The other data definitions: definition, simulator variable, unit (null: a text or a record),
// in registration order.
struct OtherDatum {
    Definition def;
    const char* variable;
    const char* unit;
    Datum type;
};
inline constexpr OtherDatum other_data[] = {
    {DEF_IDENTITY, "TITLE", nullptr, Datum::text},
    {DEF_IDENTITY, "ATC TYPE", nullptr, Datum::text},
    {DEF_IDENTITY, "ATC ID", nullptr, Datum::text},
    {DEF_IDENTITY, "ATC MODEL", nullptr, Datum::text},
    {DEF_AILERON, "Aileron Position", "Percent", Datum::number},
    {DEF_RUDDER, "Rudder Position", "Percent", Datum::number},
    {DEF_ELEVATOR, "Elevator Position", "Percent", Datum::number},
    {DEF_STEER, "GEAR CENTER STEER ANGLE", "Percent", Datum::number},
    {DEF_THROTTLE1, "GENERAL ENG THROTTLE LEVER POSITION:1", "percent", Datum::number},
    {DEF_THROTTLE2, "GENERAL ENG THROTTLE LEVER POSITION:2", "percent", Datum::number},
    {DEF_THROTTLE3, "GENERAL ENG THROTTLE LEVER POSITION:3", "percent", Datum::number},
    {DEF_THROTTLE4, "GENERAL ENG THROTTLE LEVER POSITION:4", "percent", Datum::number},
    {DEF_SLOW, "Indicated Altitude", "feet", Datum::number},
    {DEF_TRAFFIC, "Title", nullptr, Datum::text256},
    {DEF_TRAFFIC, "ATC ID", nullptr, Datum::text32},
    {DEF_TRAFFIC, "ATC MODEL", nullptr, Datum::text32},
    {DEF_TRAFFIC, "ATC AIRLINE", nullptr, Datum::text32},
    {DEF_TRAFFIC, "ATC TYPE", nullptr, Datum::text32},
    {DEF_TRAFFIC, "ATC FLIGHT NUMBER", nullptr, Datum::text8},
    {DEF_TRAFFIC, "Plane heading degrees magnetic", "Radians", Datum::number},
    {DEF_TRAFFIC, "Plane Altitude", "feet", Datum::number},
    {DEF_TRAFFIC, "Airspeed indicated", "Knots", Datum::number},
    {DEF_TRAFFIC, "Vertical speed", "Feet per second", Datum::number},
    {DEF_TRAFFIC, "Plane Latitude", "degrees", Datum::number},
    {DEF_TRAFFIC, "Plane Longitude", "degrees", Datum::number},
    {DEF_INITPOS, "Initial Position", nullptr, Datum::init_position},
    {DEF_ZULU_DAY, "Zulu Day of Year", "Number", Datum::number},
    {DEF_ZULU_YEAR, "Zulu Year", "Number", Datum::number},
    {DEF_ZULU_TIME, "Zulu Time", "Seconds", Datum::number},
};

// The traffic record of definition 15: fixed offsets in a 440-byte block.
inline constexpr std::uint32_t TRAFFIC_RECORD_SIZE = 440;

}  // namespace simlink
