/*
 * Checks a command line's number arguments the way the handlers will read them, without running
 * it. argument_fault splits the line and dispatches on the first word, either to set_form or
 * wait_form or to checks written inline. Each small helper returns "" or a message, and
 * first_fault picks the first message in argument order. Commands and forms not matched here pass.
 */
#include "commands/argument_check.h"

#include <cstring>
#include <initializer_list>
#include <string_view>

#include "commands/arguments.h"
#include "commands/interpreter.h"

namespace {

// Exact, case-sensitive match against each listed word; an empty list never matches.
bool one_of(const char* word, std::initializer_list<const char*> words)
{
    for (const char* w : words)
        if (std::strcmp(word, w) == 0) return true;
    return false;
}

std::string bad(const CommandLine& l, int i) { return "bad number '" + std::string(l.word(i)) + "'"; }

// Word i must read as a number; "" or the fault.
std::string number(const CommandLine& l, int i)
{
    // The value is thrown away; only whether word i reads as arg_double reads it matters, so a
    // missing word is also a fault.
    double v = 0.0;
    return arg_double(l, i, v) ? std::string() : bad(l, i);
}

// As number, but with arg_int's reading: "12.7" is a fault and "010" passes.
std::string whole(const CommandLine& l, int i)
{
    int v = 0;
    return arg_int(l, i, v) ? std::string() : "bad whole number '" + std::string(l.word(i)) + "'";
}

// Uses the handlers' coordinate rule, so "37.5N" passes while "91N" and "-12S" fail, and the
// message says whether a latitude or a longitude was expected.
std::string coordinate(const CommandLine& l, int i, bool latitude)
{
    double v = 0.0;
    if (latitude ? arg_latitude(l, i, v) : arg_longitude(l, i, v)) return {};
    return std::string(latitude ? "latitude '" : "longitude '") + l.word(i) + "' is no position";
}

// Every entry is computed before this runs; the leftmost non-empty one is reported.
std::string first_fault(std::initializer_list<std::string> faults)
{
    for (const std::string& f : faults)
        if (!f.empty()) return f;
    return {};
}

// "set WORD VALUE" forms whose value is a number, and the words that stand instead of one.
std::string set_form(const CommandLine& l)
{
    const char* w = l.word(1);
    // Two-word forms such as "set alt" carry no value to check.
    if (l.count < 3) return {};
    // Named speeds stand in for a number after set speed or set ias.
    if (one_of(w, {"speed", "ias"}) &&
        one_of(l.word(2), {"takeoffspeed", "minimumspeed", "cruisingspeed", "approachspeed"}))
        return {};
    // The value may be a keyword, "noaltadj" with an optional number after it, or a number in word
    // 2; "set climb noaltadj 5" checks word 3.
    if (one_of(w, {"climb", "desc"})) {
        if (one_of(l.word(2), {"ad", "ac", "wp", "takeoffclimb"})) return {};
        if (l.is(2, "noaltadj")) return l.count >= 4 ? number(l, 3) : std::string();
        return number(l, 2);
    }
    // The heading must read and lie within 0 to 360 inclusive, so "360" passes and "361" and "-1"
    // fail; "ch" stands in for a number.
    if (l.is(1, "heading")) {
        if (l.is(2, "ch")) return {};
        double h = 0.0;
        if (!arg_double(l, 2, h)) return bad(l, 2);
        return h < 0.0 || h > 360.0 ? "heading '" + std::string(l.word(2)) + "' beyond 0 to 360" : std::string();
    }
    // Both values are checked only when exactly two follow; other word counts pass.
    if (l.is(1, "wphitprecision")) return l.count == 4 ? first_fault({number(l, 2), number(l, 3)}) : std::string();
    // Each of these forms takes its number in word 2; any set form not named here passes
    // unchecked.
    if (one_of(w, {"alt", "altitude", "wpalt", "waypointaltitude", "speed", "ias", "maxbank", "maxpitch",
                   "waypointclimb", "radarrange", "brakes", "elevatortrim", "et", "timeacc",
                   "timeacceleration", "throttle", "nav1", "nav2", "com", "xpndr", "transponder", "cp", "ci",
                   "cd", "approachentrydistance", "ilsentrydistance", "approachentryoffset",
                   "approachentryaltitude"}))
        return number(l, 2);
    return {};
}

std::string wait_form(const CommandLine& l)
{
    // The word counts follow the wait handler. With two words it is a keyword or seconds; with
    // three, "abs" takes a whole number and any other kind a number; with four, "zulutime" takes
    // two numbers.
    if (l.count == 2) {
        if (one_of(l.word(1), {"freepad", "anterograde", "retrograde", "groundcontact"})) return {};
        return number(l, 1);
    }
    if (l.count == 3) {
        if (l.is(1, "abs")) return whole(l, 2);
        return number(l, 2);
    }
    if (l.count == 4 && l.is(1, "zulutime")) return first_fault({number(l, 2), number(l, 3)});
    return {};
}

}  // namespace

std::string argument_fault(const char* text)
{
    CommandLine l;
    l.split(text);
    // A blank line has no argument to fault.
    if (l.count == 0) return {};
    const char* w0 = l.word(0);
    if (l.is(0, "set")) return set_form(l);
    // head follows the same rule as set heading, with the value one word earlier.
    if (l.is(0, "head") && l.count >= 2) {
        if (l.is(1, "ch")) return {};
        double h = 0.0;
        if (!arg_double(l, 1, h)) return bad(l, 1);
        return h < 0.0 || h > 360.0 ? "heading '" + std::string(l.word(1)) + "' beyond 0 to 360" : std::string();
    }
    if (one_of(w0, {"run", "maintain"}) && one_of(l.word(1), {"speed", "spd"}) && l.count >= 3) return number(l, 2);
    if (l.is(0, "run") && one_of(l.word(1), {"fp", "flightplan"}) && l.count >= 3) return whole(l, 2);
    // For these words "up" and "down" stand instead of a number: "flaps up" passes, "flaps 1,5"
    // fails.
    if (one_of(w0, {"flp", "flaps", "ta", "bank", "pitch"}) && l.count >= 2 && !l.is(1, "up") && !l.is(1, "down"))
        return number(l, 1);
    // loop takes a line and an optional repeat count, both whole numbers; longer loop lines pass,
    // since the handler makes no jump for them.
    if (l.is(0, "loop") && l.count >= 2 && l.count <= 3)
        return first_fault({whole(l, 1), l.count == 3 ? whole(l, 2) : std::string()});
    if (l.is(0, "wait")) return wait_form(l);
    // With four words the two leading numbers are checked; with six words a latitude in word 4 and
    // a longitude in word 5 are checked too. Word 3 is never checked.
    if (one_of(w0, {"waypoint", "wp"}) && (l.count == 4 || l.count == 6)) {
        return first_fault({number(l, 1), number(l, 2), l.count == 6 ? coordinate(l, 4, true) : std::string(),
                            l.count == 6 ? coordinate(l, 5, false) : std::string()});
    }
    // "ca" and "cs" may stand in for the first two numbers; the latitude and longitude in words 3
    // and 4 are always checked once five words are present.
    if (one_of(w0, {"gpswaypoint", "gpswp"}) && l.count >= 5) {
        return first_fault({l.is(1, "ca") ? std::string() : number(l, 1), l.is(2, "cs") ? std::string() : number(l, 2),
                            coordinate(l, 3, true), coordinate(l, 4, false)});
    }
    return {};
}
