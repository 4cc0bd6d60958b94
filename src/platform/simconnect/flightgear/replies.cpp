// Taking FlightGear's datagrams and telnet replies apart. See replies.h.
#include "platform/simconnect/flightgear/replies.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace sc::fg {

bool parse_field(std::string_view field, double* v)
{
    const char* b = field.data();
    const char* e = b + field.size();
    while (b < e && (*b == ' ' || *b == '\t')) ++b;
    while (e > b && (e[-1] == ' ' || e[-1] == '\t' || e[-1] == '\r')) --e;
    // The 63-character cap leaves room for the terminating zero in buf.
    if (b == e || e - b > 63) return false;
    // Decimal notation only: strtod would also take hexadecimal, "inf" and "nan".
    for (const char* c = b; c < e; ++c)
        if (!std::strchr("0123456789+-.eE", *c)) return false;
    // strtod needs a zero-terminated string, and the view's text need not be terminated there.
    char buf[64];
    std::memcpy(buf, b, static_cast<std::size_t>(e - b));
    buf[e - b] = '\0';
    char* end = nullptr;
    *v = std::strtod(buf, &end);
    // The character filter still passes text like "1-2", where strtod stops after "1", so end
    // falls short and the field is rejected. "1e999" parses to infinity and fails isfinite.
    return end == buf + (e - b) && std::isfinite(*v);
}

LineFault parse_state_line(std::string_view text, std::size_t n, int clock_index, std::vector<double>& out,
                           std::string& sequence)
{
    // One line per datagram; a trailing line end is allowed.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    // One more field than commas: "1,2,3" gives 3. An empty line is rejected even when n is 1.
    std::size_t fields = 1;
    for (char c : text) fields += c == ',';
    if (fields != n || text.find('\n') != std::string_view::npos || text.empty()) return LineFault::field_count;
    // Values are built locally so that out and sequence stay untouched on any fault.
    std::vector<double> values;
    values.reserve(n);
    const char* p = text.data();
    const char* end = text.data() + text.size();
    std::string seq;
    for (std::size_t i = 0; i < n; ++i) {
        // The last field has no comma after it, so q is end. p then moves past end, but the loop
        // has already finished.
        const char* q = std::find(p, end, ',');
        double v;
        if (!parse_field(std::string_view(p, static_cast<std::size_t>(q - p)), &v)) return LineFault::not_finite;
        // A negative or out-of-range clock_index never matches, so sequence becomes empty.
        if (static_cast<int>(i) == clock_index) seq.assign(p, q);
        values.push_back(v);
        p = q + 1;
    }
    out = std::move(values);
    sequence = std::move(seq);
    return LineFault::none;
}

std::optional<std::string> take_until(std::string& buffer, std::string_view marker)
{
    std::size_t p = buffer.find(marker);
    if (p == std::string::npos) return std::nullopt;
    // Example: buffer "ab\ncd" with marker "\n" returns "ab\n" and leaves "cd".
    std::string out = buffer.substr(0, p + marker.size());
    buffer.erase(0, p + marker.size());
    return out;
}

std::optional<std::string> take_line(std::string& buffer)
{
    auto line = take_until(buffer, "\n");
    if (!line) return std::nullopt;
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return line;
}

namespace {

// Recurses into elements whose first child is an element. Any other element is a leaf, including
// an empty one, which yields "". Siblings with the same name and no n > 0 share one path, so the
// last one wins.
void collect_values(const pugi::xml_node& node, const std::string& prefix,
                    std::map<std::string, std::string>& out)
{
    for (pugi::xml_node c : node.children()) {
        if (c.type() != pugi::node_element) continue;
        std::string name = c.name();
        int n = c.attribute("n").as_int(0);
        if (n > 0) name += "[" + std::to_string(n) + "]";
        std::string path = prefix.empty() ? name : prefix + "/" + name;
        if (c.first_child().type() == pugi::node_element) {
            collect_values(c, path, out);
        } else {
            out[path] = c.text().as_string();
        }
    }
}

}  // namespace

std::optional<std::vector<DumpedObject>> parse_traffic_dump(const std::string& doc,
                                                            const std::vector<std::string>& nodes)
{
    pugi::xml_document x;
    // Unparsable XML gives nothing, not an empty list.
    if (!x.load_string(doc.c_str())) return std::nullopt;
    std::vector<DumpedObject> objects;
    for (pugi::xml_node c : x.child("PropertyList").children()) {
        std::string name = c.name();
        if (std::find(nodes.begin(), nodes.end(), name) == nodes.end()) continue;
        DumpedObject o;
        // The top-level key always carries the index, even [0], unlike the inner paths.
        o.key = name + "[" + std::to_string(c.attribute("n").as_int(0)) + "]";
        collect_values(c, "", o.values);
        auto valid = o.values.find("valid");
        if (valid != o.values.end() && (valid->second == "false" || valid->second == "0")) continue;
        objects.push_back(std::move(o));
    }
    return objects;
}

}  // namespace sc::fg
