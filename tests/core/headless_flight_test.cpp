// The core on its own: this program links neither Qt nor SFML (its CMake target links only the
// core and the platform), starts the built-in simulator as the program's start does and flies the
// shipped demo plan with the light single: take-off from KSFO 28L, the tour over the bay, the ILS
// approach, landing and roll-out. The landing line the console writes is the verdict.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../support/flight_fixture.h"
#include "commands/flightplan_commands.h"
#include "commands/flightplan_state.h"
#include "core/console.h"

namespace {

class HeadlessCore : public FlightFixture {};

// "Landing: KSFO 28L, 403 m past threshold, 0.1 m left, sink 3.0 ft/s, 87 kt, crab 0"
struct LandingLine {
    char runway[16] = "";
    double past_m = 0.0, aside_m = 0.0, sink_fps = 0.0, speed_kt = 0.0;
    char side[8] = "";
};

bool parse_landing(const std::string& text, LandingLine& l)
{
    const auto at = text.find("Landing: ");
    if (at == std::string::npos) return false;
    return std::sscanf(text.c_str() + at, "Landing: KSFO %15[^,], %lf m past threshold, %lf m %7[a-z], sink %lf ft/s, %lf kt",
                       l.runway, &l.past_m, &l.aside_m, l.side, &l.sink_fps, &l.speed_kt) == 6;
}

TEST_F(HeadlessCore, FliesTheDemoPlanFromTakeOffToTheStop)
{
    std::string error;
    ASSERT_TRUE(choose_navdata(SKYVANE_TEST_SOURCE_DIR "/data", error)) << error;
    readAIRACTXTNavaids(navdata_home());
    SimStartOptions o;
    o.aircraft = "c172";
    o.airport = "KSFO";
    o.runway = "28L";
    ASSERT_TRUE(configure_builtin_start(o, error)) << error;
    ASSERT_TRUE(sc::builtin_start());
    fly(4.0);
    ASSERT_TRUE(initmodule);

    console_reset();
    ASSERT_TRUE(load_flightplan(SKYVANE_TEST_SOURCE_DIR "/data/Flightplans/demo.txt", "demo"));
    ASSERT_TRUE(command("run fp"));
    // The console keeps its last 896 characters: the landing line is taken when it comes.
    LandingLine landing;
    bool landed = false;
    fly(40.0 * 60.0, [&] {
        if (!landed) landed = parse_landing(console_text(), landing);
    });
    ASSERT_TRUE(landed) << "no landing line; the console says:\n" << console_text();
    std::printf("headless demo: 28%s %.0f m past the threshold, %.1f m %s, sink %.1f ft/s, %.0f kt\n",
                landing.runway + 2, landing.past_m, landing.aside_m, landing.side, landing.sink_fps, landing.speed_kt);
    EXPECT_STREQ(landing.runway, "28L");
    EXPECT_GE(landing.past_m, 150.0);
    EXPECT_LE(landing.past_m, 600.0);
    EXPECT_LE(landing.aside_m, 10.0);
    EXPECT_LE(landing.sink_fps, 5.0);
    EXPECT_EQ(fp_end, PlanEnd::completed);
    EXPECT_TRUE(app->onground);
    EXPECT_LT(app->groundspeed, 1.0) << "rolled out to a stop";
}

}  // namespace
