/*
 * Turns a line-oriented mapping text into a Mapping and then serves it at run time. Each line
 * holds '|'-separated fields, and '#' starts a comment. A private Parser reads the lines in order
 * and registers each referenced simulator property once in the stream list; a property's position
 * in that list is its column in every streamed frame. Controls and states are looked up as lines
 * are read, so they must be declared before any line that names them. The two XML writers turn the
 * stream and control lists into FlightGear generic-protocol files, and evaluate computes an
 * Expression from one frame plus the current control and state vectors.
 */
#include "platform/simconnect/flightgear/mapping.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace sc::fg {
namespace {

// Strips leading and trailing whitespace; an all-space input gives an empty string. The cast to
// unsigned char keeps isspace defined for bytes above 127.
std::string trim(std::string_view s)
{
    std::size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return std::string(s.substr(b, e - b));
}

// Splits at every sep and trims each piece. The result always has at least one element, and
// adjacent or trailing separators give empty pieces: "a||b|" yields "a", "", "b", "".
std::vector<std::string> split(std::string_view s, char sep)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    while (true) {
        std::size_t p = s.find(sep, at);
        // For the last piece p is npos, and passing npos as the length takes the rest of the view.
        out.push_back(trim(s.substr(at, p == std::string_view::npos ? std::string_view::npos : p - at)));
        if (p == std::string_view::npos) break;
        at = p + 1;
    }
    return out;
}

// Whitespace-separated tokens; blank input gives an empty vector.
std::vector<std::string> words(std::string_view s)
{
    std::vector<std::string> out;
    std::istringstream in{std::string(s)};
    for (std::string w; in >> w;) out.push_back(w);
    return out;
}

// True only when the whole string parses as a finite double, so "1.5x", "inf" and "nan" are
// rejected. *v is written even when the result is false.
bool number(const std::string& text, double* v)
{
    if (text.empty()) return false;
    char* end = nullptr;
    *v = std::strtod(text.c_str(), &end);
    return end == text.c_str() + text.size() && std::isfinite(*v);
}

bool valid_type(const std::string& t) { return t == "float" || t == "int" || t == "bool"; }

// Holds the Mapping being built, the message of the first failure and the 1-based number of the
// line being read.
struct Parser {
    Mapping m;
    std::string error;
    int line_no = 0;

    // Always returns false, so callers can write `return fail(...)` or `ok || fail(...)`.
    bool fail(const std::string& why)
    {
        error = "line " + std::to_string(line_no) + ": " + why;
        return false;
    }

    // Returns the property's index in m.stream, appending it with the given type if it is new. An
    // existing entry keeps the type it first got; only a 'stream' line overrides it. For example,
    // "/a", then "/b", then "/a" again give 0, 1, 0.
    int stream_field(const std::string& property, const std::string& type = "float")
    {
        for (std::size_t i = 0; i < m.stream.size(); ++i)
            if (m.stream[i].property == property) return static_cast<int>(i);
        m.stream.push_back({property, type});
        return static_cast<int>(m.stream.size() - 1);
    }

    // Parses "[FACTOR *] SOURCE". A numeric source is folded into factor, so "2 * 3" becomes a
    // constant term with factor 6 and evaluate just adds the factor. Property sources are streamed
    // on first use, while control: and state: names must already be declared.
    bool term(const std::string& text, Term* t)
    {
        auto w = words(text);
        t->factor = 1.0;
        std::string src;
        if (w.size() == 3 && w[1] == "*") {
            if (!number(w[0], &t->factor)) return fail("not a factor: '" + w[0] + "'");
            src = w[2];
        } else if (w.size() == 1) {
            src = w[0];
        } else {
            return fail("a term is [FACTOR *] SOURCE, got '" + text + "'");
        }
        double c;
        // rfind(prefix, 0) == 0 is a starts-with test. substr(8) drops "control:" and substr(6)
        // drops "state:".
        if (src.rfind("control:", 0) == 0) {
            t->source = Term::Source::control;
            t->index = find_control(m, src.substr(8));
            if (t->index < 0) return fail("no control named '" + src.substr(8) + "'");
        } else if (src.rfind("state:", 0) == 0) {
            t->source = Term::Source::state;
            t->index = find_state(m, src.substr(6));
            if (t->index < 0) return fail("no state named '" + src.substr(6) + "'");
        } else if (!src.empty() && src[0] == '/') {
            t->source = Term::Source::property;
            t->index = stream_field(src);
        } else if (number(src, &c)) {
            t->source = Term::Source::constant;
            t->factor *= c;
        } else {
            return fail("not a property, control:, state: or number: '" + src + "'");
        }
        return true;
    }

    // Accepts either "day-of-year Y M D", whose three properties are streamed as int, or an
    // optional leading "any" followed by '+'-separated terms.
    bool expression(const std::string& text, Expression* e)
    {
        auto w = words(text);
        if (!w.empty() && w[0] == "day-of-year") {
            if (w.size() != 4) return fail("day-of-year takes the year, month and day properties");
            e->day_of_year = true;
            e->year = stream_field(w[1], "int");
            e->month = stream_field(w[2], "int");
            e->day = stream_field(w[3], "int");
            return true;
        }
        std::string sum = text;
        if (!w.empty() && w[0] == "any") {
            e->any = true;
            // Cuts the text up to and including the first "any". Since the first word is "any",
            // this is always that leading word.
            sum = text.substr(text.find("any") + 3);
        }
        // split yields at least one piece, so an empty sum becomes one empty term, which term
        // rejects.
        for (const std::string& part : split(sum, '+')) {
            Term t;
            if (!term(part, &t)) return false;
            e->terms.push_back(t);
        }
        return !e->terms.empty() || fail("empty expression");
    }

    // Parses the right side of a write. It accepts a lone number (stored in offset), one of the
    // keyword kinds, "times K", or the linear form "[K *] ARG" followed by operator-number pairs.
    // The pairs are applied left to right to factor and offset, so "2 * heading / 4 + 1" leaves
    // factor 0.5 and adds 1 to offset.
    bool value(const std::string& text, Value* v)
    {
        auto w = words(text);
        double c;
        if (w.empty()) return fail("a write needs a value");
        if (w.size() == 1 && number(w[0], &c)) {
            v->kind = Value::Kind::constant;
            v->offset = c;
            return true;
        }
        if (w.size() == 1 && w[0] == "bcd-mhz") return v->kind = Value::Kind::bcd_mhz, true;
        if (w.size() == 1 && w[0] == "bcd-khz") return v->kind = Value::Kind::bcd_khz, true;
        if (w.size() == 1 && w[0] == "bcd") return v->kind = Value::Kind::bcd, true;
        if (w.size() == 1 && w[0] == "nonzero") return v->kind = Value::Kind::nonzero, true;
        if (w.size() == 1 && w[0] == "toggle") return v->kind = Value::Kind::toggle, true;
        if (w.size() == 2 && w[0] == "times" && number(w[1], &v->factor))
            return v->kind = Value::Kind::times, true;
        // [K *] ARG [/ K] [+|- C]
        std::size_t i = 0;
        // The kind is set before the linear form is checked, so a failed parse can leave it as
        // linear.
        v->kind = Value::Kind::linear;
        if (w.size() >= 3 && w[1] == "*") {
            if (!number(w[0], &v->factor)) return fail("not a factor: '" + w[0] + "'");
            i = 2;
        }
        if (i >= w.size()) return fail("missing argument in '" + text + "'");
        static const char* const args[] = {"data", "latitude", "longitude", "altitude", "heading",
                                           "pitch", "bank", "airspeed", "on_ground"};
        bool known = false;
        for (const char* a : args) known = known || w[i] == a;
        if (!known) return fail("unknown value '" + w[i] + "'");
        v->argument = w[i++];
        while (i + 1 < w.size()) {
            if (!number(w[i + 1], &c)) return fail("not a number: '" + w[i + 1] + "'");
            // A zero divisor skips this branch, matches no other operator and fails the line as an
            // unknown operator.
            if (w[i] == "/" && c != 0.0) v->factor /= c;
            else if (w[i] == "*") v->factor *= c;
            else if (w[i] == "+") v->offset += c;
            else if (w[i] == "-") v->offset -= c;
            else return fail("unknown operator '" + w[i] + "'");
            i += 2;
        }
        return i == w.size() || fail("trailing '" + w[i] + "'");
    }

    // Parses a ';'-separated list of writes. "wait N" and "release N" take 0 to 60000
    // milliseconds, truncated to int; every other part is TARGET = VALUE.
    bool writes(const std::string& text, std::vector<Write>* out)
    {
        for (const std::string& part : split(text, ';')) {
            Write wr;
            auto w = words(part);
            if (w.size() == 2 && (w[0] == "wait" || w[0] == "release")) {
                double ms;
                // The range check runs only after number succeeds; negative, over-limit and
                // non-numeric values get the same message.
                if (!number(w[1], &ms) || ms < 0 || ms > 60000) return fail("bad milliseconds '" + w[1] + "'");
                wr.target = w[0] == "wait" ? Write::Target::wait_ms : Write::Target::release_ms;
                wr.ms = static_cast<int>(ms);
                out->push_back(wr);
                continue;
            }
            // Only the first '=' splits target from value, so the value part cannot itself contain
            // '='.
            auto eq = part.find('=');
            if (eq == std::string::npos) return fail("a write is TARGET = VALUE, got '" + part + "'");
            std::string target = trim(part.substr(0, eq));
            if (target.rfind("control:", 0) == 0) {
                wr.target = Write::Target::control;
                wr.index = find_control(m, target.substr(8));
                if (wr.index < 0) return fail("no control named '" + target.substr(8) + "'");
            } else if (target.rfind("state:", 0) == 0) {
                wr.target = Write::Target::state;
                wr.index = find_state(m, target.substr(6));
                if (wr.index < 0) return fail("no state named '" + target.substr(6) + "'");
            } else if (!target.empty() && target[0] == '/') {
                wr.target = Write::Target::property;
                wr.property = target;
                // Records the column only when the property is already streamed; a write never
                // adds a property to the stream.
                for (std::size_t i = 0; i < m.stream.size(); ++i)
                    if (m.stream[i].property == target) wr.stream_index = static_cast<int>(i);
            } else {
                return fail("a write goes to control:NAME, state:NAME or a /property, got '" + target + "'");
            }
            // An empty part has no '=' and fails above, so a successful call adds at least one
            // write per part.
            if (!value(part.substr(eq + 1), &wr.value)) return false;
            out->push_back(wr);
        }
        return true;
    }

    bool unit(const std::string& text, Unit* u)
    {
        auto p = parse_unit(text);
        if (!p) return fail("unknown unit '" + text + "'");
        *u = *p;
        return true;
    }

    // Handles one raw line. Text after the first '#' is dropped, blank lines are accepted, and
    // fields are trimmed. need(n) counts the kind as a field, so its message reports n - 1.
    bool line(const std::string& raw)
    {
        // A '#' anywhere, even inside a field, starts the comment, so no property, text or value
        // can contain one.
        std::string text = raw.substr(0, raw.find('#'));
        if (trim(text).empty()) return true;
        auto f = split(text, '|');
        const std::string& kind = f[0];
        auto need = [&](std::size_t n) {
            return f.size() == n || fail("'" + kind + "' takes " + std::to_string(n - 1) + " fields");
        };
        // Each of these lines takes a single property, streamed as bool for freeze and float
        // otherwise. Repeating a line replaces the earlier index.
        if (kind == "clock" || kind == "freeze" || kind == "echo") {
            if (!need(2)) return false;
            int i = stream_field(f[1], kind == "freeze" ? "bool" : "float");
            if (kind == "clock") m.clock_index = i;
            if (kind == "freeze") m.freeze_index = i;
            if (kind == "echo") m.echo_index = i, m.echo_property = f[1];
            return true;
        }
        // Latitude, longitude and magnetic variation come in that field order, set together.
        if (kind == "position") {
            if (!need(4)) return false;
            m.latitude_index = stream_field(f[1]);
            m.longitude_index = stream_field(f[2]);
            m.magvar_index = stream_field(f[3]);
            return true;
        }
        if (kind == "metar") return need(2) && (m.metar_property = f[1], true);
        if (kind == "title") return need(2) && (m.title_property = f[1], true);
        if (kind == "kind") {
            if (!need(2)) return false;
            if (f[1] != "aircraft" && f[1] != "helicopter") return fail("kind is aircraft or helicopter");
            m.aircraft_kind = f[1];
            return true;
        }
        // Forces the type even if an earlier reference already streamed the property with another
        // type.
        if (kind == "stream") {
            if (!need(3)) return false;
            if (!valid_type(f[2])) return fail("type is float, int or bool");
            int i = stream_field(f[1], f[2]);
            m.stream[static_cast<std::size_t>(i)].type = f[2];
            return true;
        }
        // NAME|PROPERTY|TYPE with an optional "MIN MAX" range, where MIN may not exceed MAX. The
        // control's property is also streamed, and its column goes into stream_index.
        if (kind == "control") {
            if (f.size() != 4 && f.size() != 5) return fail("'control' takes 3 or 4 fields");
            if (!valid_type(f[3])) return fail("type is float, int or bool");
            if (find_control(m, f[1]) >= 0) return fail("control '" + f[1] + "' twice");
            ControlField c{f[1], f[2], f[3], -1};
            if (f.size() == 5) {
                auto r = words(f[4]);
                if (r.size() != 2 || !number(r[0], &c.min) || !number(r[1], &c.max) || c.min > c.max)
                    return fail("a control's range is MIN MAX");
            }
            c.stream_index = stream_field(f[2], f[3]);
            m.controls.push_back(c);
            return true;
        }
        // Pairs a declared control's index with a number. Lines are read in order, so the control
        // line must come first.
        if (kind == "on-loss") {
            if (!need(3)) return false;
            const int c = find_control(m, f[1]);
            double v = 0.0;
            if (c < 0) return fail("on-loss of '" + f[1] + "': no such control (declare it first)");
            if (!number(f[2], &v)) return fail("not a number: '" + f[2] + "'");
            m.on_loss.emplace_back(c, v);
            return true;
        }
        // Adds a second property for the same control; protocol_in_xml emits mirrors after all
        // controls.
        if (kind == "mirror") {
            if (!need(3)) return false;
            const int c = find_control(m, f[1]);
            if (c < 0) return fail("mirror of '" + f[1] + "': no such control (declare it first)");
            m.mirrors.push_back({c, f[2]});
            return true;
        }
        // A 'state' needs a numeric initial value; a 'text-state' keeps its field as text and
        // leaves initial at 0.
        if (kind == "state" || kind == "text-state") {
            if (!need(3)) return false;
            if (find_state(m, f[1]) >= 0) return fail("state '" + f[1] + "' twice");
            State s{f[1], 0.0, ""};
            if (kind == "state" && !number(f[2], &s.initial)) return fail("not a number: '" + f[2] + "'");
            if (kind == "text-state") s.text = f[2];
            m.states.push_back(s);
            return true;
        }
        // NAME|UNIT|EXPRESSION. The name is normalised before the duplicate check, and unit_text
        // keeps the unit as written.
        if (kind == "var") {
            if (!need(4)) return false;
            Variable v;
            v.name = normalise_name(f[1]);
            if (find_variable(m, v.name)) return fail("variable '" + v.name + "' twice");
            v.unit_text = f[2];
            // Short-circuits, so the expression is not parsed once the unit fails.
            if (!unit(f[2], &v.unit) || !expression(f[3], &v.value)) return false;
            m.variables.push_back(std::move(v));
            return true;
        }
        // A text variable reads either a declared state or a property path; nothing is streamed
        // for it.
        if (kind == "text") {
            if (!need(3)) return false;
            Variable v;
            v.name = normalise_name(f[1]);
            v.text = true;
            if (find_variable(m, v.name)) return fail("variable '" + v.name + "' twice");
            if (f[2].rfind("state:", 0) == 0) {
                v.text_state = find_state(m, f[2].substr(6));
                if (v.text_state < 0) return fail("no state named '" + f[2].substr(6) + "'");
            } else if (!f[2].empty() && f[2][0] == '/') {
                v.text_property = f[2];
            } else {
                return fail("a text comes from a /property or a state:");
            }
            m.variables.push_back(std::move(v));
            return true;
        }
        // kept_as_state ends true only when every write targets a state; a write list is never
        // empty on success.
        if (kind == "event") {
            if (!need(3)) return false;
            Event e;
            e.name = normalise_name(f[1]);
            if (find_event(m, e.name)) return fail("event '" + e.name + "' twice");
            if (!writes(f[2], &e.writes)) return false;
            e.kept_as_state = true;
            for (const Write& w : e.writes)
                e.kept_as_state = e.kept_as_state && w.target == Write::Target::state;
            m.events.push_back(std::move(e));
            return true;
        }
        // The initial-position writes use the same grammar as event writes.
        if (kind == "initpos") return need(2) && writes(f[1], &m.init_position);
        // A root path plus a whitespace-separated list of node names, which must not be empty.
        if (kind == "traffic-root") {
            if (!need(3)) return false;
            m.traffic_root = f[1];
            m.traffic_nodes = words(f[2]);
            return !m.traffic_nodes.empty() || fail("traffic-root names the model nodes");
        }
        // "traffic" is NAME|UNIT|PATH and "traffic-text" is NAME|PATH. A trailing word "magnetic"
        // after the path sets a flag and is removed from it.
        if (kind == "traffic" || kind == "traffic-text") {
            TrafficVariable t;
            t.text = kind == "traffic-text";
            // Runs after t.text is set, because the field count depends on it.
            if (!need(t.text ? 3 : 4)) return false;
            t.name = normalise_name(f[1]);
            std::string path = t.text ? f[2] : f[3];
            if (!t.text && !unit(f[2], &t.unit)) return false;
            auto w = words(path);
            if (w.size() == 2 && w[1] == "magnetic") {
                t.magnetic = true;
                path = w[0];
            }
            t.path = path;
            m.traffic.push_back(std::move(t));
            return true;
        }
        return fail("unknown line kind '" + kind + "'");
    }
};

// Returns the 1-based day of the year using the Gregorian leap rule; out-of-range fields give 0.
// For example, 2024-03-01 gives 59 + 1 + 1 = 61, and 1900-03-01 gives 60 because 1900 is not a
// leap year. The day is not checked against the month's length.
double day_of_year_of(int year, int month, int day)
{
    // Cumulative days before each month in a non-leap year.
    static const int before[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    if (year < 0 || month < 1 || month > 12 || day < 1 || day > 31) return 0.0;
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return before[month - 1] + day + (leap && month > 2 ? 1 : 0);
}

// Negative or past-the-end indices read as 0, so an unset -1 index contributes nothing.
double at(const std::vector<double>& v, int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < v.size() ? v[static_cast<std::size_t>(i)] : 0.0;
}

// A streamed calendar field (year, month, day) as a whole number; -1 for a value no calendar field
// has (a damaged or hostile line: converting one beyond int to int would be undefined).
int calendar_field(double v)
{
    // The -1 then fails the range checks in day_of_year_of, giving 0.
    return v >= 0.0 && v <= 1e6 ? static_cast<int>(v) : -1;
}

// Writes one chunk element. Output chunks also get a printf format: %.10g for float, %d for int
// and bool.
void chunk(std::ostringstream& x, const std::string& name, const std::string& type,
           const std::string& property, bool output)
{
    x << "      <chunk>\n        <name>" << name << "</name>\n        <type>" << type << "</type>\n";
    if (output) x << "        <format>" << (type == "float" ? "%.10g" : "%d") << "</format>\n";
    x << "        <node>" << property << "</node>\n      </chunk>\n";
}

}  // namespace

// Lines are numbered from 1, and parsing stops at the first failing line with "line N: ..." in
// *error when error is given. After all lines are read, the first missing required line is
// reported, in the order clock, freeze, echo, position.
std::optional<Mapping> parse_mapping(std::string_view text, std::string* error)
{
    Parser p;
    std::istringstream in{std::string(text)};
    for (std::string l; std::getline(in, l);) {
        ++p.line_no;
        if (!p.line(l)) {
            if (error) *error = p.error;
            return std::nullopt;
        }
    }
    // Only latitude_index is checked because a position line sets all three indices together.
    const char* missing = p.m.clock_index < 0    ? "clock"
                          : p.m.freeze_index < 0 ? "freeze"
                          : p.m.echo_index < 0   ? "echo"
                          : p.m.latitude_index < 0 ? "position"
                                                   : nullptr;
    if (missing) {
        if (error) *error = std::string("no '") + missing + "' line";
        return std::nullopt;
    }
    return std::move(p.m);
}

// Reads the whole file and prefixes the path to any parse error.
std::optional<Mapping> load_mapping(const std::string& path, std::string* error)
{
    std::ifstream in(path);
    if (!in) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    std::stringstream s;
    s << in.rdbuf();
    auto m = parse_mapping(s.str(), error);
    if (!m && error) *error = path + ": " + *error;
    return m;
}

// Normalises the query the same way stored names were normalised, then scans linearly. The pointer
// stays valid only while m.variables is not resized.
const Variable* find_variable(const Mapping& m, std::string_view name)
{
    std::string n = normalise_name(name);
    for (const Variable& v : m.variables)
        if (v.name == n) return &v;
    return nullptr;
}

// Same normalised linear lookup over events.
const Event* find_event(const Mapping& m, std::string_view name)
{
    std::string n = normalise_name(name);
    for (const Event& e : m.events)
        if (e.name == n) return &e;
    return nullptr;
}

// Same normalised linear lookup over traffic variables.
const TrafficVariable* find_traffic(const Mapping& m, std::string_view name)
{
    std::string n = normalise_name(name);
    for (const TrafficVariable& t : m.traffic)
        if (t.name == n) return &t;
    return nullptr;
}

// Compares exactly, without normalising, and returns -1 when there is no match.
int find_state(const Mapping& m, std::string_view name)
{
    for (std::size_t i = 0; i < m.states.size(); ++i)
        if (m.states[i].name == name) return static_cast<int>(i);
    return -1;
}

// Exact name match over controls; returns -1 when absent.
int find_control(const Mapping& m, std::string_view name)
{
    for (std::size_t i = 0; i < m.controls.size(); ++i)
        if (m.controls[i].name == name) return static_cast<int>(i);
    return -1;
}

// Emits one output chunk per stream entry, named f0, f1 and so on in stream order, so column i of
// each incoming line is stream index i. rate_hz appears only in the XML comment.
std::string protocol_out_xml(const Mapping& m, int rate_hz)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<!-- Written by Skyvane: the state stream, one line per frame at "
      << rate_hz << " Hz. -->\n<PropertyList>\n  <generic>\n    <output>\n"
      << "      <line_separator>newline</line_separator>\n      <var_separator>,</var_separator>\n";
    for (std::size_t i = 0; i < m.stream.size(); ++i)
        chunk(x, "f" + std::to_string(i), m.stream[i].type, m.stream[i].property, true);
    x << "    </output>\n  </generic>\n</PropertyList>\n";
    return x.str();
}

// Fields are emitted as all controls in declaration order, then the mirrors, then echo as a float.
// Any packet sent must list its values in exactly this order.
std::string protocol_in_xml(const Mapping& m)
{
    std::ostringstream x;
    x << "<?xml version=\"1.0\"?>\n<!-- Written by Skyvane: the control vector, every field in "
         "every packet, then the echoed sequence number. -->\n<PropertyList>\n  <generic>\n    <input>\n"
      << "      <line_separator>newline</line_separator>\n      <var_separator>,</var_separator>\n";
    for (const ControlField& c : m.controls) chunk(x, c.name, c.type, c.property, false);
    for (const ControlMirror& r : m.mirrors) {
        // r.control was checked to be non-negative when the mirror line was parsed.
        const ControlField& c = m.controls[static_cast<std::size_t>(r.control)];
        chunk(x, c.name + "-mirror", c.type, r.property, false);
    }
    chunk(x, "echo", "float", m.echo_property, false);
    x << "    </input>\n  </generic>\n</PropertyList>\n";
    return x.str();
}

// The day-of-year form reads three frame columns. The "any" form returns 1 as soon as one term's
// factor times value is nonzero, and a constant term uses 1 as its value. The plain form returns
// the sum, with a non-finite sum replaced by 0.
double evaluate(const Expression& e, const std::vector<double>& line, const std::vector<double>& controls,
                const std::vector<double>& states)
{
    if (e.day_of_year)
        return day_of_year_of(calendar_field(at(line, e.year)), calendar_field(at(line, e.month)),
                              calendar_field(at(line, e.day)));
    if (e.any) {
        for (const Term& t : e.terms) {
            const double v = t.source == Term::Source::property  ? at(line, t.index)
                             : t.source == Term::Source::control ? at(controls, t.index)
                             : t.source == Term::Source::state   ? at(states, t.index)
                                                                 : 1.0;
            // NaN compares unequal to 0, so a NaN value counts as nonzero here.
            if (t.factor * v != 0.0) return 1.0;
        }
        return 0.0;
    }
    double sum = 0.0;
    for (const Term& t : e.terms) {
        switch (t.source) {
        case Term::Source::property: sum += t.factor * at(line, t.index); break;
        case Term::Source::control: sum += t.factor * at(controls, t.index); break;
        case Term::Source::state: sum += t.factor * at(states, t.index); break;
        case Term::Source::constant: sum += t.factor; break;
        }
    }
    return std::isfinite(sum) ? sum : 0.0;
}

// Reads nibbles from low to high as decimal digits, so 0x1234 gives 1234 and 0 gives 0. Any nibble
// above 9 gives -1.
double bcd_value(std::uint32_t data)
{
    double v = 0, place = 1;
    while (data) {
        unsigned d = data & 0xF;
        if (d > 9) return -1;
        v += d * place;
        place *= 10;
        data >>= 4;
    }
    return v;
}

// Four-digit values get an implied leading 100: 0x2345 gives 100 + 23.45 = 123.45. Values of 10000
// or more are only divided, so 0x12345 also gives 123.45. A -1 from bcd_value passes through.
double bcd_mhz(std::uint32_t data)
{
    double v = bcd_value(data);
    if (v < 0) return -1;
    return v < 10000 ? 100.0 + v / 100.0 : v / 100.0;
}

}  // namespace sc::fg
