// The second demo region, Hawaii around Honolulu, chosen with --navdata: a start on PHNL 08L and
// the climb, turn and ILS 08L approach flown on the built-in light single by the whole program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>

#include "approach_eval.h"
#include "landingeval_tool/landingeval.h"
#include "run_support.h"

namespace {

constexpr double DEG = 180.0 / approach::PI;

bool logged(const runs::RunResult& r, const std::string& line)
{
    return std::find(r.log.begin(), r.log.end(), line) != r.log.end();
}

// Lined up on 08L: at the threshold, on the ground at the airport's 13 ft, heading 090 true.
TEST(HonoluluRegion, StartsOnPhnl08L)
{
    const auto dir = runs::temp_dir("phnl-start");
    const auto r = runs::run_skyvane("--headless --fast --navdata Honolulu --airport PHNL --runway 08L "
                                     "--duration 20 --telemetry t.csv",
                                     dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_TRUE(logged(r, "Connected to SimConnect !"));
    auto rows = runs::read_csv(dir / "t.csv");
    ASSERT_FALSE(rows.empty());
    auto& v = rows.back();
    EXPECT_NEAR(v["latitude"] * DEG, approach::THR_LAT_DEG, 0.0005);
    EXPECT_NEAR(v["longitude"] * DEG, approach::THR_LON_DEG, 0.0005);
    EXPECT_NEAR(v["groundaltitude"] * approach::FT_PER_M, 13.0, 1.0);
    EXPECT_LT(v["altitudeagl"], 3.0);
    EXPECT_NEAR(v["heading"] + v["magvar"], approach::COURSE_TRUE_DEG, 0.5);
    EXPECT_EQ(v["onground"], 1.0);
    std::filesystem::remove_all(dir);
}

// Every way of naming the region finds it (the start on PHNL needs its runway file); a folder
// without navigation data is refused before anything starts, and PHNL without the region says
// where it looked and how to choose another.
TEST(HonoluluRegion, NavdataOptionFormsAndErrors)
{
    const auto dir = runs::temp_dir("phnl-forms");
    const std::string data = SKYVANE_TEST_SOURCE_DIR "/data";
    struct Case {
        const char* what;
        std::string navdata;
        int exit_code;
        const char* says;  // in the output; empty: nothing asked
    } cases[] = {
        {"shipped region by name", "Honolulu", 0, ""},
        {"name with a slash", "Honolulu/", 0, ""},
        {"folder holding AIRAC", data + "/Honolulu", 0, ""},
        {"the AIRAC folder itself", data + "/Honolulu/AIRAC", 0, ""},
        {"no such folder", "/no/such/region", 2, "skyvane: --navdata: no navigation data"},
        {"a folder without AIRAC", data + "/aircraft", 2, "skyvane: --navdata: no navigation data"},
        {"the default region has no PHNL", "", 2, "(another region: --navdata DIR)"},
    };
    for (const Case& c : cases) {
        const std::string nav = c.navdata.empty() ? "" : "--navdata '" + c.navdata + "' ";
        const auto r = runs::run_skyvane("--headless --fast " + nav + "--airport PHNL --runway 08L --duration 0", dir);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.what << "\n" << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << "\n" << r.output;
    }
    const auto r = runs::run_skyvane("--headless --navdata", dir);
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find("--navdata needs a value"), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// The plan data/Honolulu/phnl-ils08l.txt on the light single in still air: climb and turn held
// for a minute, then the localiser from a 30 degree intercept about 10 nm out and the glide path
// to a landing. The same plan is flown on FlightGear by the opt-in test beside this one.
// Thresholds: the holds are the autopilot's asked-for tolerances; needles and touchdown as for
// the light single's ILS at KSFO (localiser within 0.6 dots low down, glide path within 0.35,
// touchdown on the threshold to 600 m past it, 10 m of the centre line, sink below 1.8 m/s).
constexpr double CDI_LOW_DOTS = 0.6, GSI_DOTS = 0.35;
constexpr double TOUCHDOWN_MAX_PAST_M = 600.0, CENTRE_LINE_M = 10.0, SINK_MPS = 1.8;

TEST(HonoluluRegion, ClimbTurnAndIls08LOnTheLightSingle)
{
    const auto dir = runs::temp_dir("phnl-ils");
    const auto r = runs::run_skyvane(std::string("--headless --fast --navdata Honolulu --aircraft c172 --position ") +
                                         approach::START_POSITION + " --plan '" SKYVANE_TEST_SOURCE_DIR
                                         "/data/Honolulu/phnl-ils08l.txt' --telemetry t.csv --duration 900",
                                     dir);
    // The plan waits on the approach to its end: the run ends with the plan (0) or the duration (3).
    ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 3) << r.output;
    const auto samples = runs::telemetry_samples(dir / "t.csv");
    ASSERT_GT(samples.size(), 100u);
    const approach::Figures f = approach::evaluate(samples);
    std::printf("%s\n", approach::describe("built-in c172", f).c_str());
    // landingeval's report of the same telemetry, for the record.
    std::ostringstream out, err;
    landingeval::run({(dir / "t.csv").string(), "--airport", "PHNL", "--runway", "08L", "--navdata",
                      SKYVANE_TEST_SOURCE_DIR "/data/Honolulu"},
                     out, err);
    std::printf("%s%s", out.str().c_str(), err.str().c_str());

    EXPECT_TRUE(f.held) << "best minute: " << f.hold_hdg_err_deg << " deg, " << f.hold_alt_err_ft << " ft";
    EXPECT_LE(f.cdi_max_1000_200, CDI_LOW_DOTS);
    EXPECT_TRUE(f.gs_captured);
    EXPECT_LE(f.gsi_max_to_500, GSI_DOTS);
    ASSERT_TRUE(f.touched_down);
    EXPECT_GE(f.td_along_m, 0.0);
    EXPECT_LE(f.td_along_m, TOUCHDOWN_MAX_PAST_M);
    EXPECT_LT(std::fabs(f.td_right_m), CENTRE_LINE_M);
    EXPECT_LT(f.td_sink_fps / approach::FT_PER_M, SINK_MPS);
    EXPECT_TRUE(f.stopped);
    EXPECT_LT(f.stop_along_m, approach::RUNWAY_LENGTH_M);
    EXPECT_LT(std::fabs(f.stop_right_m), approach::RUNWAY_HALF_WIDTH_M);
    std::filesystem::remove_all(dir);
}

}  // namespace
