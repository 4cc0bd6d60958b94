/*
 * Holds the plane and helicopter traffic tables and decodes one raw traffic record into an entry.
 * It reads six doubles at offsets 392 to 439 and six zero-padded texts from the front of the
 * record. Heading, speed and vertical speed are scaled by factors from units.h, while altitude,
 * latitude and longitude are stored as read.
 */
#include "simlink/traffic.h"

#include <cstdio>
#include <cstring>

#include "flightcontrol/units.h"

OtherPlaneStruct ac[MAX_TRAFFIC];
OtherHeliStruct hel[MAX_TRAFFIC];
int plane_index = 0;
int heli_index = 0;

namespace {
// A fixed-size text of the record (zero-padded, perhaps unterminated) into a field, cut to the
// field's size minus one; an empty text keeps what the field held.
template <std::size_t N>
void store_text(char (&field)[N], const unsigned char* text, std::size_t text_size)
{
    // strnlen stops at the record field's end, so an unterminated text is still bounded; snprintf
    // then cuts it to N-1 characters and terminates it.
    const std::size_t len = strnlen(reinterpret_cast<const char*>(text), text_size);
    if (len == 0) return;
    std::snprintf(field, N, "%.*s", static_cast<int>(len), reinterpret_cast<const char*>(text));
}

double read_double(const unsigned char* record, std::size_t offset)
{
    double v;
    // memcpy reads the double whatever the alignment of the record.
    std::memcpy(&v, record + offset, sizeof v);
    return v;
}
}  // namespace

void store_traffic_record(OtherPlaneStruct& entry, std::uint32_t objectid, const unsigned char* record)
{
    entry.objectid = objectid;
    entry.heading = read_double(record, 392) * DEG;
    entry.alt = read_double(record, 400);
    entry.speed = (read_double(record, 408) + 20.0) * KNOTS;
    entry.vspeed = read_double(record, 416) * FEET;
    entry.lat = read_double(record, 424);
    entry.lon = read_double(record, 432);
    store_text(entry.title, record + 0, 256);
    store_text(entry.atcid, record + 256, 32);
    store_text(entry.atcairline, record + 320, 32);
    store_text(entry.atcflightnumber, record + 384, 8);
    store_text(entry.atcmodel, record + 288, 32);
    store_text(entry.atctype, record + 352, 32);
}
