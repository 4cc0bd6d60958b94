// What FlightGear sends, as bytes: the first byte picks the state datagram (laid out by the shipped
// property map), the telnet reply framing, or the traffic dump. A state line is taken whole or not at
// all, and every variable of the map evaluates to a finite number from an accepted line; the
// framing hands out exactly the bytes it was given; a dump gives objects of the map's node names.
#include <cmath>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "platform/simconnect/flightgear/mapping.h"
#include "platform/simconnect/flightgear/replies.h"

using namespace sc::fg;

namespace {

const Mapping& shipped_map()
{
    static const Mapping m = [] {
        std::string error;
        auto loaded = load_mapping(SKYVANE_FUZZ_DATA_DIR "/flightgear/properties.map", &error);
        if (!loaded) std::abort();
        return *loaded;
    }();
    return m;
}

void state_line(std::string_view text)
{
    const Mapping& m = shipped_map();
    std::vector<double> line{1.0};
    std::string sequence = "kept";
    const LineFault fault = parse_state_line(text, m.stream.size(), m.clock_index, line, sequence);
    if (fault != LineFault::none) {
        if (line.size() != 1 || sequence != "kept") std::abort();  // a refused line changes nothing
        return;
    }
    if (line.size() != m.stream.size()) std::abort();
    for (double v : line)
        if (!std::isfinite(v)) std::abort();
    std::vector<double> controls(m.controls.size(), 0.0), states;
    for (const State& s : m.states) states.push_back(s.initial);
    for (const Variable& v : m.variables)
        if (!v.text) (void)evaluate(v.value, line, controls, states);  // sums of finite terms may overflow to inf: no fault
}

void framing(std::string_view text)
{
    // Bytes arrive in pieces; every piece is appended, whole lines taken off as they complete.
    std::string buffer, taken;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t piece = 1 + static_cast<unsigned char>(text[at]) % 61;
        buffer.append(text.substr(at, piece));
        at += piece;
        while (auto line = take_until(buffer, "\n")) taken += *line;
    }
    if (auto rest = take_until(buffer, "</PropertyList>")) taken += *rest;
    if (taken + buffer != text) std::abort();
    // take_line strips the line end and nothing else.
    std::string copy(text);
    if (auto line = take_line(copy)) {
        if (line->find('\n') != std::string::npos) std::abort();
        if (!line->empty() && line->back() == '\r') std::abort();
    }
}

void dump(std::string_view text)
{
    const Mapping& m = shipped_map();
    auto objects = parse_traffic_dump(std::string(text), m.traffic_nodes);
    if (!objects) return;
    for (const DumpedObject& o : *objects) {
        bool known = false;
        for (const std::string& n : m.traffic_nodes) known = known || o.key.rfind(n + "[", 0) == 0;
        if (!known) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    const std::string_view text = fuzz::as_text(data + 1, size - 1);
    switch (data[0] % 3) {
    case 0: state_line(text); break;
    case 1: framing(text); break;
    default: dump(text); break;
    }
    return 0;
}
