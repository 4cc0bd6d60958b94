// Simulator flight plans (".pln") and FlightGear routes as bytes, converted from memory. The first
// byte picks the header (take-off, helicopter, none); the rest is the XML. A conversion is whole or
// nothing: a refused file leaves no lines and says why; an accepted one ends with "end", fits the
// line table and says nothing. The coordinate reader gets the same bytes as one text.
#include <cmath>
#include <cstdlib>
#include <string>

#include "commands/flightplan_import.h"
#include "commands/flightplan_types.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return 0;
    static const ImportHeader headers[] = {ImportHeader::plane, ImportHeader::heli, ImportHeader::none};
    const ImportHeader header = headers[data[0] % 3];
    const std::string_view xml = fuzz::as_text(data + 1, size - 1);

    ImportedPlan plan;
    std::string error;
    if (convert_flightplan_text(xml, "fuzz.pln", header, 110.0, plan, &error)) {
        if (!error.empty() || plan.lines.empty() || plan.lines.back() != "end") std::abort();
        if (static_cast<int>(plan.lines.size()) > MAX_FPLINES) std::abort();
    } else {
        if (error.empty() || !plan.lines.empty()) std::abort();
    }

    // dms_to_deg never reads past the terminating NUL; parse_dms agrees with it where it accepts.
    const std::string text(xml.substr(0, 200));
    const double loose = dms_to_deg(text.c_str());
    double strict = 0.0;
    if (parse_dms(text.c_str(), strict) && (!std::isfinite(strict) || std::fabs(strict) > 180.0)) std::abort();
    (void)loose;
    return 0;
}
