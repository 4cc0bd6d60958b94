#pragma once
// The FlightGear property map (data/flightgear/properties.map): which FlightGear property answers
// each simulator variable, which property write performs each client event, what FlightGear lacks
// (kept as state), and the two generic-protocol layouts built from it.
//
// Values: a variable's value, in the unit its line names, is a sum of terms K * source, where a
// source is a streamed property, a field of the control vector, a kept state or a constant. The
// state stream carries every property the map reads, so no variable needs a telnet read.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/simconnect/units.h"

namespace sc::fg {

// One field of the state line FlightGear sends (generic output), in line order.
struct StreamField {
    std::string property;  // "/velocities/vertical-speed-fps"
    std::string type;      // generic-protocol chunk type: float, int, bool
};

// One field of the control packet Skyvane sends (generic input). FlightGear's generic input sets
// every field of every packet, so the backend keeps the whole vector and sends it whole. Each
// control property is streamed too, so the vector starts from FlightGear's own values.
struct ControlField {
    std::string name;      // "elevator"
    std::string property;  // "/controls/flight/elevator"
    std::string type;      // float, int, bool
    int stream_index = -1; // where its present value arrives in the state line
    double min = -1e300, max = 1e300;  // every value sent is clamped into this range
};

// A further property that gets a control's value in every packet, after all the controls: some
// aircraft read their lever elsewhere (the c172p's engine[0] throttle is the output of its own
// filter from /controls/engines/current-engine/throttle).
struct ControlMirror {
    int control = -1;      // index into Mapping::controls
    std::string property;
};

struct Term {
    enum class Source { property, control, state, constant };
    Source source = Source::constant;
    double factor = 1.0;
    int index = -1;  // stream field, control field or state slot
};

struct Expression {
    std::vector<Term> terms;
    // Day of the year from the streamed year, month and day (1 January = 1).
    bool day_of_year = false;
    int year = -1, month = -1, day = -1;
    // 1 when any term is non-zero, else 0 ("any A + B": on the ground on any wheel).
    bool any = false;
};

struct State {
    std::string name;
    double initial = 0.0;
    std::string text;  // for text states
};

struct Variable {
    std::string name;  // upper case, single blanks, index kept ("GENERAL ENG RPM:1")
    bool text = false;
    Unit unit{};           // unit the expression yields (numbers)
    std::string unit_text;
    Expression value;      // numbers
    std::string text_property;  // text: read through telnet at set-up
    int text_state = -1;        // text: a kept state instead
};

// What one write of an event (or of an initial position) puts where.
struct Value {
    enum class Kind { constant, linear, bcd_mhz, bcd_khz, bcd, nonzero, toggle, times };
    Kind kind = Kind::constant;
    double factor = 1.0;
    double offset = 0.0;
    std::string argument;  // linear: "data", "latitude", ...
};

struct Write {
    enum class Target { control, state, property, wait_ms, release_ms };
    Target target = Target::property;
    int index = -1;        // control field or state slot
    std::string property;  // telnet target
    int stream_index = -1; // where the property's present value arrives, if streamed
    Value value;
    int ms = 0;
};

struct Event {
    std::string name;  // "GEAR_UP"
    std::vector<Write> writes;
    bool kept_as_state = false;  // only state writes: FlightGear has nothing for it
};

// A value of an AI or multiplayer model, relative to the model's node.
struct TrafficVariable {
    std::string name;
    bool text = false;
    Unit unit{};
    std::string path;      // "position/altitude-ft"; empty: the text is empty
    bool magnetic = false; // true heading turned magnetic with the user aircraft's variation
};

struct Mapping {
    std::vector<StreamField> stream;
    std::vector<ControlField> controls;
    std::vector<ControlMirror> mirrors;  // packet fields after the controls, before the echo
    // Controls set to a value in one last packet when commanding stops (stream lost, or closed):
    // FlightGear keeps the last packet's values, and a deflection held over flies on unattended.
    std::vector<std::pair<int, double>> on_loss;  // control index, value
    std::vector<State> states;
    std::vector<Variable> variables;
    std::vector<Event> events;
    std::vector<Write> init_position;       // values named latitude, longitude, altitude, ...
    std::string traffic_root;               // "/ai/models", dumped through telnet
    std::vector<std::string> traffic_nodes; // its children that are models: "aircraft", "multiplayer"
    std::vector<TrafficVariable> traffic;
    int clock_index = -1;    // simulation time, s: the line's sequence number and the event clock
    int freeze_index = -1;   // paused when non-zero
    int echo_index = -1;     // the sequence number FlightGear last got, streamed back
    std::string echo_property;
    int latitude_index = -1, longitude_index = -1, magvar_index = -1;  // for traffic, degrees
    std::string metar_property;
    std::string title_property;  // the aircraft, read at set-up
    std::string aircraft_kind = "aircraft";  // the user aircraft's object kind
};

// Parses the text of a map file; nothing, with "line N: why" in *error, when it is malformed.
std::optional<Mapping> parse_mapping(std::string_view text, std::string* error);
std::optional<Mapping> load_mapping(const std::string& path, std::string* error);

const Variable* find_variable(const Mapping& m, std::string_view name);
const Event* find_event(const Mapping& m, std::string_view name);
const TrafficVariable* find_traffic(const Mapping& m, std::string_view name);
int find_state(const Mapping& m, std::string_view name);
int find_control(const Mapping& m, std::string_view name);

// The generic-protocol files FlightGear reads from DIR/Protocol/.
std::string protocol_out_xml(const Mapping& m, int rate_hz);
std::string protocol_in_xml(const Mapping& m);

// The value of an expression from a state line, the control vector and the states.
double evaluate(const Expression& e, const std::vector<double>& line, const std::vector<double>& controls,
                const std::vector<double>& states);

// Binary-coded decimal event data: 0x11390 -> 11390; -1 when a digit is not decimal.
double bcd_value(std::uint32_t data);
// Radio frequency in MHz from BCD data (0x11390 or the short form 0x1390 -> 113.90); -1 if bad.
double bcd_mhz(std::uint32_t data);

}  // namespace sc::fg
