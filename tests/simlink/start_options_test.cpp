// The command line's start options reaching the built-in simulator: a long run's tanks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/options.h"
#include "platform/simconnect/builtin.h"
#include "sim/simulator.h"
#include "simlink/sim_start.h"

namespace {

// The options of a command line ("skyvane" and these words).
FrameOptions parsed(std::vector<std::string> words)
{
    words.insert(words.begin(), "skyvane");
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    FrameOptions o;
    std::string error;
    bool help = false;
    EXPECT_TRUE(parse_frame_options(static_cast<int>(words.size()), argv.data(), o, error, help)) << error;
    return o;
}

// Fuel burnt (US gal) over ten minutes of cruise of the simulator the options start.
double burnt_in_ten_minutes(const FrameOptions& o)
{
    std::string error;
    EXPECT_TRUE(configure_builtin_start(o, error)) << error;
    EXPECT_TRUE(sc::builtin_start());
    skyvane::sim::Simulator* s = sc::builtin_simulator();
    if (!s) return -1.0;
    const double before = s->get_variable("FUEL TOTAL QUANTITY", "Gallons").value_or(0.0);
    for (int i = 0; i < 600; ++i) s->advance(1.0);
    const double after = s->get_variable("FUEL TOTAL QUANTITY", "Gallons").value_or(0.0);
    sc::builtin_stop();
    return before - after;
}

TEST(StartOptions, UnlimitedFuelKeepsTheTanksAsLoadedAndWithoutItTheyEmpty)
{
    const std::vector<std::string> cruise = {"--position", "37.6,-122.3,4000,280,100"};
    std::vector<std::string> unlimited = cruise;
    unlimited.push_back("--unlimited-fuel");
    EXPECT_GT(burnt_in_ten_minutes(parsed(cruise)), 1.0);
    EXPECT_EQ(burnt_in_ten_minutes(parsed(unlimited)), 0.0);
    sc::builtin_on_start(nullptr);
}

}  // namespace
