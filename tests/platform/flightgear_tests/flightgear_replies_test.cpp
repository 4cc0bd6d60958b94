// Taking FlightGear's datagrams and telnet replies apart without a socket: what the backend and the
// telnet client see of damaged or unusual input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/simconnect/flightgear/replies.h"

using namespace sc::fg;

TEST(FlightGearStateLine, TakesAWholeLineWithItsSequenceText)
{
    // Arguments: the line, the number of fields (3) and the index of the sequence field (2), whose
    // raw text is kept in seq.
    std::vector<double> values;
    std::string seq;
    // Blanks around fields and the trailing CR LF are tolerated. The sequence text keeps its
    // leading tab, because it is compared as text.
    ASSERT_EQ(parse_state_line("1.5, -2e3 ,\t100.250\r\n", 3, 2, values, seq), LineFault::none);
    EXPECT_EQ(values, (std::vector<double>{1.5, -2000.0, 100.25}));
    EXPECT_EQ(seq, "\t100.250");  // as FlightGear wrote it: the echo compares it as text
}

// Every refused line returns its fault and leaves values and seq exactly as they were before the
// call.
TEST(FlightGearStateLine, RefusedLinesLeaveTheLastLineAlone)
{
    std::vector<double> values{7.0};
    std::string seq = "7";
    EXPECT_EQ(parse_state_line("1,2", 3, 0, values, seq), LineFault::field_count);
    // A line feed inside the text makes it two lines, which is refused as a field-count fault.
    EXPECT_EQ(parse_state_line("1,2\n3", 2, 0, values, seq), LineFault::field_count);  // two lines
    EXPECT_EQ(parse_state_line("", 1, 0, values, seq), LineFault::field_count);
    EXPECT_EQ(parse_state_line("1,nan,3", 3, 0, values, seq), LineFault::not_finite);
    // Hex, overflow to infinity, an empty field and a 64-digit field are all reported as
    // not_finite.
    EXPECT_EQ(parse_state_line("1,0x10,3", 3, 0, values, seq), LineFault::not_finite);
    EXPECT_EQ(parse_state_line("1,1e999,3", 3, 0, values, seq), LineFault::not_finite);
    EXPECT_EQ(parse_state_line("1,,3", 3, 0, values, seq), LineFault::not_finite);
    EXPECT_EQ(parse_state_line("1," + std::string(64, '1') + ",3", 3, 0, values, seq), LineFault::not_finite);
    EXPECT_EQ(values, std::vector<double>{7.0});
    EXPECT_EQ(seq, "7");
}

TEST(FlightGearTelnetFraming, LinesComeOffWhenTheirEndHasArrived)
{
    // take_line hands out nothing until the LF arrives, and leaves the buffer as it is.
    std::string buffer = "21.32\r";
    EXPECT_FALSE(take_line(buffer).has_value());
    EXPECT_EQ(buffer, "21.32\r");
    buffer += "\n\r\nnext";
    // CR LF is stripped. The next "\r\n" on its own gives an empty line.
    EXPECT_EQ(take_line(buffer), "21.32");
    EXPECT_EQ(take_line(buffer), "");  // the empty reply a dump leaves is a line of its own
    EXPECT_EQ(buffer, "next");
    buffer += "<a/></PropertyList>\n";
    // take_until returns everything up to and including the marker, leaving only what follows it.
    EXPECT_EQ(take_until(buffer, "</PropertyList>"), "next<a/></PropertyList>");
    EXPECT_EQ(buffer, "\n");
}

// Only objects under the named nodes are kept. The key is the node name with its index. Nested
// leaves become slash paths, with [n] for indexed nodes. The multiplayer entry with valid false is
// dropped, and ship and count are ignored.
TEST(FlightGearTrafficDump, ObjectsOfTheNamedNodesWithTheirLeaves)
{
    const std::string doc =
        "<?xml version=\"1.0\"?>\n<PropertyList>\n  <count>2</count>\n"
        "  <aircraft n=\"3\"><callsign>UAL12</callsign><position><altitude-ft>4500</altitude-ft></position>"
        "<engine n=\"1\"><rpm>2000</rpm></engine></aircraft>\n"
        "  <multiplayer><callsign>GONE</callsign><valid>false</valid></multiplayer>\n"
        "  <ship><callsign>BOAT</callsign></ship>\n"
        "</PropertyList>\n";
    auto objects = parse_traffic_dump(doc, {"aircraft", "multiplayer"});
    ASSERT_TRUE(objects.has_value());
    ASSERT_EQ(objects->size(), 1u);
    EXPECT_EQ((*objects)[0].key, "aircraft[3]");
    EXPECT_EQ((*objects)[0].values.at("callsign"), "UAL12");
    EXPECT_EQ((*objects)[0].values.at("position/altitude-ft"), "4500");
    EXPECT_EQ((*objects)[0].values.at("engine[1]/rpm"), "2000");
    // A document cut off before its end gives no result at all rather than a partial one.
    EXPECT_FALSE(parse_traffic_dump("<PropertyList><aircraft>", {"aircraft"}).has_value());
}
