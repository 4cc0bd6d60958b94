// The aircraft data loader: every shipped file loads; bad files are refused with file and line.
#include <gtest/gtest.h>

#include <fstream>
#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>

#include "sim/simulator.h"

namespace skyvane::sim {
namespace {

// Reads the whole file into a string; if the file cannot be opened the stream yields nothing and
// the result is empty, so the bad-file test then stops at its find assertion.
std::string read_all(const std::filesystem::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Checks three known names in the default directory's list, along with their category text and
// helicopter flag. It then requires every listed aircraft to load, so any shipped file the loader
// refuses fails here with the loader's own message.
TEST(AircraftList, ListsTheShippedAircraftWithTheirClass) {
  Simulator sim;
  const auto list = sim.available_aircraft();
  // Returns a pointer into list, or nullptr when no entry has the name; the ASSERT_NE lines stop
  // the test before a null result is dereferenced below.
  auto find = [&](const std::string& n) -> const AircraftInfo* {
    for (const auto& a : list)
      if (a.name == n) return &a;
    return nullptr;
  };
  ASSERT_NE(find("c172"), nullptr);
  ASSERT_NE(find("b747"), nullptr);
  ASSERT_NE(find("b206"), nullptr);
  EXPECT_EQ(find("c172")->category, "light single");
  EXPECT_EQ(find("b747")->category, "jet transport");
  EXPECT_TRUE(find("b206")->helicopter);
  EXPECT_FALSE(find("b747")->helicopter);
  for (const auto& a : list) {
    std::string err;
    EXPECT_TRUE(sim.load_aircraft(a.name, &err)) << err;
  }
}

// Each case: an edit of the light single's file and the words the error must contain.
struct BadCase {
  const char* what;
  const char* find;      // text to replace in the good file
  const char* replace;
  const char* expect;    // in the error message
  // Zero skips the line check; any positive value only switches it on, because the expected line
  // is worked out from the edited text, not taken from this field.
  int expect_line;       // 0: any line
};

void PrintTo(const BadCase& c, std::ostream* os) {
  *os << c.what << " ('" << c.find << "' -> '" << c.replace << "': \"" << c.expect << "\"";
  if (c.expect_line) *os << " on line " << c.expect_line;
  *os << ")";
}

class BadFile : public ::testing::TestWithParam<BadCase> {};

// Copies the shipped light single file and swaps the first occurrence of find for replace. It
// writes the result as bad.acft into its own directory and expects the load to fail with an error
// holding "bad.acft:" and the expected words.
TEST_P(BadFile, IsRefusedNamingFileAndLine) {
  const BadCase& c = GetParam();
  std::string text = read_all(default_aircraft_dir() / "c172.acft");
  const auto at = text.find(c.find);
  ASSERT_NE(at, std::string::npos) << c.find;
  text.replace(at, std::string(c.find).size(), c.replace);
  // The name joins the run's random seed and the address of this case inside kBad, so each case
  // writes to a directory of its own.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("skyvane_sim_loader_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                    "_" + std::to_string(reinterpret_cast<std::uintptr_t>(&c)));
  std::filesystem::create_directories(dir);
  {
    std::ofstream out(dir / "bad.acft");
    out << text;
  }
  Simulator sim(dir);  // no good aircraft in this directory
  std::string err;
  EXPECT_FALSE(sim.load_aircraft("bad", &err)) << c.what;
  EXPECT_NE(err.find("bad.acft:"), std::string::npos) << err;
  EXPECT_NE(err.find(c.expect), std::string::npos) << err;
  if (c.expect_line > 0) {
    // The line number of the offending text in the edited file.
    const std::string prefix = text.substr(0, text.find(c.replace));
    const int line = 1 + static_cast<int>(std::count(prefix.begin(), prefix.end(), '\n'));
    EXPECT_NE(err.find(":" + std::to_string(line) + ":"), std::string::npos) << err << " (line " << line << ")";
  }
  std::filesystem::remove_all(dir);
}

// Each find text must occur in the shipped c172.acft, or the test stops at the find assertion
// before anything is loaded.
const BadCase kBad[] = {
    {"missing block", "block pitch", "block pitch_renamed", "missing block 'pitch'", 0},
    {"non-numeric value", "Cm_q -12.4", "Cm_q -12.4x", "not a number", 1},
    {"non-numeric table cell", "     0.09  0.73", "     0.09  abc", "not a number", 1},
    {"argument not ascending", "     0.14  1.00", "     0.05  1.00", "not strictly ascending", 1},
    {"repeated argument", "     0.14  1.00", "     0.09  1.00", "not strictly ascending", 1},
    {"missing key", "  Cn_r -0.099\n", "", "lacks 'Cn_r'", 0},
    {"missing source", "  source \"Roskam Part I, Cessna 172\"\n  units \"ft, ft^2\"", "  units \"ft, ft^2\"",
     "published source", 0},
    {"unclosed table", "    30 0.35\n  end", "    30 0.35\n", "not closed", 0},
    {"too few gear points",
     "  contact right -1.43   3.6   3.6   3600   250    0     1     0\n"
     "  contact tail  -15.0   0.0   1.6   10000  500    0     0     0\n",
     "", "at least three contact points", 0},
    {"gear point with a word for a number", "contact nose   3.98", "contact nose   three", "not a number", 1},
    {"value out of range", "count 1", "count 7", "count must be 1 to 4", 1},
    {"landing flaps beyond the last detent", "flaps_landing_index 3", "flaps_landing_index 4",
     "must be one of the flap_detents indices", 1},
    {"flap setting not a whole detent", "flaps_approach_index 2", "flaps_approach_index 1.5",
     "must be one of the flap_detents indices", 1},
    {"landing flaps less than approach flaps", "flaps_landing_index 3", "flaps_landing_index 1",
     "must not decrease", 1},
    {"tyre slip saturation out of range", "tyre_slip_saturation_deg 8 ", "tyre_slip_saturation_deg 45 ",
     "tyre_slip_saturation_deg must lie in 0 .. 30", 1},
    {"missing take-off flaps", "  flaps_takeoff_index 1", "", "lacks 'flaps_takeoff_index'", 0},
};

// Cases are named by index because gtest test names allow only letters, digits and underscores,
// and the what texts hold spaces.
INSTANTIATE_TEST_SUITE_P(Loader, BadFile, ::testing::ValuesIn(kBad),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

// The default simulator starts with c172 loaded. A name with no file fails and names that file,
// and a name that climbs out of the directory fails too. Neither failure replaces the loaded
// aircraft.
TEST(Loader, FailedLoadKeepsThePreviousAircraft) {
  Simulator sim;
  std::string err;
  EXPECT_FALSE(sim.load_aircraft("no_such_aircraft", &err));
  EXPECT_NE(err.find("no_such_aircraft.acft"), std::string::npos) << err;
  EXPECT_FALSE(sim.load_aircraft("../etc/passwd", &err));
  EXPECT_EQ(sim.aircraft_info().name, "c172");
}

}  // namespace
}  // namespace skyvane::sim
