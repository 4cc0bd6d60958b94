#pragma once
// The shipped demo region (data/AIRAC) as the program's navigation data, for the tests that fly in
// it or look things up in it.

#include <gtest/gtest.h>

#include "navdata/navaids.h"
#include "platform/simconnect/builtin.h"
#include "sim/simulator.h"
#include "simlink/sim_start.h"

// Loads the demo region; a test fails here when its files were not read (the loader itself does
// not say: a file it cannot open leaves its array empty).
inline void use_demo_region()
{
    readAIRACTXTNavaids(SKYVANE_TEST_SOURCE_DIR "/data");
    EXPECT_GT(airportindexmax, 0) << "no airports read from " SKYVANE_TEST_SOURCE_DIR "/data/AIRAC";
    EXPECT_GT(rwindexmax, 0) << "no runways read from " SKYVANE_TEST_SOURCE_DIR "/data/AIRAC";
}

// The same, and the built-in simulator's world (ground, runways, ILS) fed from it around that point
// at every start, until sc::builtin_on_start(nullptr) (FlightFixture's TearDown).
inline void use_demo_region(double lat_deg, double lon_deg)
{
    use_demo_region();
    sc::builtin_on_start([=](skyvane::sim::Simulator& s) { feed_world(s.world(), lat_deg, lon_deg); });
}
