// The program's command line for FlightGear: --print-fgfs-command writes the protocol files into
// its own folder before it prints the command, and --sim flightgear leaves the start to fgfs.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/simconnect/flightgear/flightgear.h"
#include "platform/simconnect/flightgear/mapping.h"
#include "../../support/run_skyvane.h"

namespace {

namespace fs = std::filesystem;

// Runs the program, in a folder of the test's own, with a private cache folder (where its
// FlightGear data folder goes).
runs::RunResult run(const fs::path& cache, const std::string& args)
{
    // Runs the program with its working folder at cache/run and XDG_CACHE_HOME pointing at cache,
    // so the FlightGear data folder lands in cache/skyvane/flightgear, the path the first test
    // looks for. QT_QPA_PLATFORM=offscreen lets Qt start without a display.
    return runs::run_skyvane(args, cache / "run",
                             "XDG_CACHE_HOME='" + cache.string() + "' QT_QPA_PLATFORM=offscreen");
}

// Reads the whole file into a string. A missing file gives an empty string, so a comparison fails
// instead of throwing.
std::string read(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class FlightGearCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps parallel test processes out of each other's cache. remove_all first
        // clears anything an earlier run with the same id left behind.
        cache = fs::temp_directory_path() / ("skyvane-fg-cli-" + std::to_string(::getpid()));
        fs::remove_all(cache);
        fs::create_directories(cache);
    }
    void TearDown() override { fs::remove_all(cache); }
    fs::path cache;
};

TEST_F(FlightGearCli, PrintedCommandPointsAtProtocolFilesThatExist)
{
    runs::RunResult r = run(cache, "--print-fgfs-command --airport PHNL --runway 08L");
    ASSERT_EQ(r.exit_code, 0) << r.output;
    // The expected data folder follows from the XDG_CACHE_HOME given in run():
    // cache/skyvane/flightgear.
    const fs::path dir = cache / "skyvane" / "flightgear";
    EXPECT_NE(r.output.find("--data=" + dir.string()), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--airport=PHNL --runway=08L"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("--aircraft=c172p"), std::string::npos) << r.output;
    // Exactly one newline means the whole command sits on a single line, ending in that newline.
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << "one line, for a shell: " << r.output;

    std::string error;
    // The expected file contents are generated from the same shipped map at rate 20, so the files
    // on disk must match the generator byte for byte rather than a fixed text.
    auto map = sc::fg::load_mapping(sc::flightgear_map_file(), &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(read(dir / "Protocol" / "skyvane-out.xml"), sc::fg::protocol_out_xml(*map, 20));
    EXPECT_EQ(read(dir / "Protocol" / "skyvane-in.xml"), sc::fg::protocol_in_xml(*map));
}

TEST_F(FlightGearCli, OptionsForFlightGear)
{
    // Each case gives the arguments, the exit code (2 for a refused option) and a piece of text
    // the output must contain.
    struct Case {
        const char* args;
        int exit_code;
        const char* output_part;
    } cases[] = {
        {"--print-fgfs-command --position 21.25,-157.9,3000,80,100 --aircraft dhc6",
         0, "--aircraft=dhc6 --lat=21.250000 --lon=-157.900000 --altitude=3000 --heading=80 --vc=100"},
        {"--print-fgfs-command --fgfs-with terrasync,ai-traffic", 0, "--enable-terrasync"},
        {"--print-fgfs-command --fgfs-with clouds", 2, "--fgfs-with: expected"},
        {"--print-fgfs-command --fgfs-minimal-rendering", 0, "--prop:/sim/rendering/draw-mask/terrain=false"},
        {"--sim flightgear --airport PHNL --runway 08L --headless --duration 0", 2, "FlightGear's own command line"},
        {"--sim xplane", 2, "unknown simulator 'xplane'"},
    };
    // All cases share one cache folder, because SetUp runs only once for this test, so files
    // written by earlier cases are still there for later ones.
    for (const Case& c : cases) {
        runs::RunResult r = run(cache, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.output;
        EXPECT_NE(r.output.find(c.output_part), std::string::npos) << c.args << "\n" << r.output;
    }
}

}  // namespace
