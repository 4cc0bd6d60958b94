#pragma once
// What arrives from FlightGear, taken apart without any socket: the state line of the generic
// protocol (one UDP datagram), the framing of telnet replies, and the property dump of the AI and
// multiplayer models. The backend and the telnet client use these; tests and the fuzz targets call
// them directly, since all of it comes from another process and may be damaged or hostile.
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sc::fg {

// A whole field as a finite number: decimal notation only (no hexadecimal, "inf" or "nan"), blanks
// and tabs around it and a trailing CR allowed, at most 63 characters.
bool parse_field(std::string_view field, double* value);

enum class LineFault { none, field_count, not_finite };

// One state datagram: `fields` comma-separated numbers on one line (trailing CR/LF allowed). On
// success `values` holds them in order and `sequence` the text of field `clock_index` (the line's
// sequence number as FlightGear wrote it; empty when clock_index is outside the line). On a fault
// `values` and `sequence` are left as they were.
LineFault parse_state_line(std::string_view datagram, std::size_t fields, int clock_index,
                           std::vector<double>& values, std::string& sequence);

// Telnet framing: takes the text up to and including the first `marker` off the front of `buffer`;
// nothing (the buffer unchanged) while the marker has not arrived.
std::optional<std::string> take_until(std::string& buffer, std::string_view marker);
// One reply line off the front of `buffer`, without its LF and any CRs before it.
std::optional<std::string> take_line(std::string& buffer);

// The dump of a traffic root ("dump /ai/models"): one object per child element whose name is one of
// `nodes`, keyed "NAME[N]", with every leaf below it as "relative/path" -> text (an element's index
// attribute n > 0 appended as "[n]"). Objects whose "valid" leaf reads "false" or "0" are left out.
// Nothing when the text is not XML.
struct DumpedObject {
    std::string key;
    std::map<std::string, std::string> values;
};
std::optional<std::vector<DumpedObject>> parse_traffic_dump(const std::string& doc,
                                                            const std::vector<std::string>& nodes);

}  // namespace sc::fg
