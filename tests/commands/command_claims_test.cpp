// The interpreter's answer to "would this line be claimed" agrees with what running the line does.
#include <gtest/gtest.h>

#include <memory>

#include "../support/cycle_fixture.h"
#include "command_fixture.h"
#include "core/console.h"
#include "core/module_init.h"

namespace {

// Run in the fixture's directory: "start rec" creates its file where it runs.
class CommandClaims : public CommandFixture {
protected:
    void SetUp() override
    {
        CommandFixture::SetUp();
        ap_panel_up = true;  // the console lives with the panel
        cwd_ = std::filesystem::current_path();
        std::filesystem::current_path(log_dir_);
    }
    void TearDown() override
    {
        std::filesystem::current_path(cwd_);
        ap_panel_up = false;
        CommandFixture::TearDown();
    }
    std::filesystem::path cwd_;
};

// Lines of the families in place, claimed and not: each runs through EnterCommand and is compared
// with the answer given beforehand without running it.
TEST_F(CommandClaims, AnswerAgreesWithRunningTheLine)
{
    for (const char* line : {
             // claimed
             "set nogear", "set gear", "set navrange high", "set debug off", "set distanceunits miles",
             "set speedunits kmh", "set radarrange 20", "set maxbank 30", "set maxpitch x",
             "set waypointclimb 900", "set ils normal", "set ils", "set approach", "set amplification elevator 1",
             "set apmodeheli 4ax", "set apcontrol airfoil", "set userinput off", "set wphitprecision 1 2",
             "set ilsentrydistance 8", "set cp 0.1", "get pid", "set towermode on", "set alt 3000",
             "set alt 3000 and", "set climb 5", "set speed 120", "set heading 90", "head 90", "head ch",
             "set nav1 110.5", "set elevatortrim 0", "set timeacc 2", "ta 2", "pause", "unpause",
             "block timeacc", "dir nav", "find bestrunway KSFO", "find x", "set origin KSFO",
             "stop", "stop all", "stop apv", "stop engines", "run apv", "run aph", "maintain speed",
             "gear up", "flaps 1", "throttle zero", "view up", "navlights on", "elv neutral",
             "ail left 20", "release wheelbrake", "switch apbuttons off", "switch ap on", "switch ap off",
             "switch ap off and", "display landingeval",
             "select ae", "select XYZZY", "set home airport", "waypoint a b c", "farselect x",
             "fixdef A 1 2 3", "// note", "REM note", "' note", "wait 5", "wait abs 3", "wait altclimb 100",
             "wait whatever 1", "wait zulutime 12 30", "loop", "loop 3 2", "run fp", "stop fp",
             "resume flightplan", "load ref nothing-here", "start rec", "stop rec",
             "so", "sr", "spell 27L", "speak hello   world", "say altitude", "say magnetic variation",
             "say status", "say destinationdistance", "metar", "metar KSFO", "speakf nothing-here", "version",
             "version 2", "whatcanisay",
             // not claimed
             "Set alt 3000", "set", "say", "run", "//note", "set wphitprecision 500", "set approach and",
             "set navrange", "set debug x", "set cp", "set cp 1 2", "set approachentryoffset 1 2",
             "stop rec now", "start rec now", "start", "wait", "wait zulutime 12", "load ref",
             "stop nothing", "gear sideways", "view sideways", "frobnicate", "set ils long", "switch ap",
             "switch ap sideways", "switch apbuttons on",
             "so now", "sr now", "spell", "speak", "say", "say magnetic", "say nothing", "metar K S",
             "whatcanisay now", "cmdsummary", "efismode map",
         }) {
        const bool answer = command_claimed(line);
        console_reset();
        run(line);
        // Only this line's own report counts (a handler may issue lines of its own).
        const bool ran_claimed =
            console_text().find("Not recognized: '" + std::string(line) + "' ") == std::string::npos;
        EXPECT_EQ(answer, ran_claimed) << "'" << line << "'";
        run("stop fp");
        run("stop rec");
    }
    EXPECT_FALSE(command_claimed(""));
    EXPECT_FALSE(command_claimed("   "));
}

}  // namespace
