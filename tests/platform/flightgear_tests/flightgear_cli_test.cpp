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

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int exit_code;
    std::string out;
};

// Runs the program with a private cache folder (where its FlightGear data folder goes).
Outcome run(const fs::path& cache, const std::string& args)
{
    std::string cmd = "XDG_CACHE_HOME='" + cache.string() + "' QT_QPA_PLATFORM=offscreen '" SKYVANE_BINARY "' " +
                      args + " 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    Outcome r{-1, {}};
    if (!p) return r;
    std::array<char, 4096> buf;
    std::size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
    int status = ::pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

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
        cache = fs::temp_directory_path() / ("skyvane-fg-cli-" + std::to_string(::getpid()));
        fs::remove_all(cache);
        fs::create_directories(cache);
    }
    void TearDown() override { fs::remove_all(cache); }
    fs::path cache;
};

TEST_F(FlightGearCli, PrintedCommandPointsAtProtocolFilesThatExist)
{
    Outcome r = run(cache, "--print-fgfs-command --airport PHNL --runway 08L");
    ASSERT_EQ(r.exit_code, 0) << r.out;
    const fs::path dir = cache / "skyvane" / "flightgear";
    EXPECT_NE(r.out.find("--data=" + dir.string()), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--airport=PHNL --runway=08L"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("--aircraft=c172p"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << "one line, for a shell: " << r.out;

    std::string error;
    auto map = sc::fg::load_mapping(sc::flightgear_map_file(), &error);
    ASSERT_TRUE(map) << error;
    EXPECT_EQ(read(dir / "Protocol" / "skyvane-out.xml"), sc::fg::protocol_out_xml(*map, 20));
    EXPECT_EQ(read(dir / "Protocol" / "skyvane-in.xml"), sc::fg::protocol_in_xml(*map));
}

TEST_F(FlightGearCli, OptionsForFlightGear)
{
    struct Case {
        const char* args;
        int exit_code;
        const char* output_part;
    } cases[] = {
        {"--print-fgfs-command --position 21.25,-157.9,3000,80,100 --aircraft dhc6",
         0, "--aircraft=dhc6 --lat=21.250000 --lon=-157.900000 --altitude=3000 --heading=80 --vc=100"},
        {"--print-fgfs-command --fgfs-with terrasync,ai-traffic", 0, "--enable-terrasync"},
        {"--print-fgfs-command --fgfs-with clouds", 2, "--fgfs-with: expected"},
        {"--sim flightgear --airport PHNL --runway 08L --headless --duration 0", 2, "FlightGear's own command line"},
        {"--sim xplane", 2, "unknown simulator 'xplane'"},
    };
    for (const Case& c : cases) {
        Outcome r = run(cache, c.args);
        EXPECT_EQ(r.exit_code, c.exit_code) << c.args << "\n" << r.out;
        EXPECT_NE(r.out.find(c.output_part), std::string::npos) << c.args << "\n" << r.out;
    }
}

}  // namespace
