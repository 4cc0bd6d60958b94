#pragma once
// A state record, default unit switches and a session log in a temporary directory, for running
// command lines through the interpreter.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "commands/interpreter.h"
#include "commands/mode_commands.h"
#include "core/message_box.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"

// The units the panel shows.
inline void units(bool feet, bool knots, bool mach)
{
    show_ft = feet;
    show_knt = knots;
    show_mach = mach;
}

// Runs `text` through the interpreter from a buffer of exactly its size, so that reading past its
// end is caught (the tests of the interpreter itself; other tests enter lines with `command`).
inline bool run(const std::string& text)
{
    std::vector<char> buffer(text.begin(), text.end());
    buffer.push_back('\0');
    return EnterCommand(buffer.data());
}

class CommandFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        log_dir_ = std::filesystem::temp_directory_path() /
                   ("skyvane-commands-" + std::to_string(::getpid()) + "-" +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(log_dir_);
        writedebugfile = true;
        headless = true;  // a dialog a command opens answers at once instead of waiting for a click
        ASSERT_TRUE(open_session_log(log_dir_.string()));
        create_autopilot();  // also the panel's records and display defaults (feet, knots)
        set_default_aircraft_performance();
        show_profile = false;
        trackingmode = trackingtarget = trackingtargets = trackingstep = 0;
        reachedaltitudeflag = false;
        use_trueheadings = ouse_trueheadings = false;
    }

    void TearDown() override
    {
        destroy_autopilot();
        close_session_log();
        std::filesystem::remove_all(log_dir_);
    }

    std::vector<std::string> log_lines() const
    {
        std::ifstream in(log_dir_ / "session_dbg.txt");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Log lines after the header, with the time stamp's digits replaced by 'd'.
    std::vector<std::string> command_log() const
    {
        std::vector<std::string> lines = log_lines();
        std::vector<std::string> out;
        for (std::size_t i = 5; i < lines.size(); ++i) {
            std::string line = lines[i];
            for (std::size_t k = 0; k < line.size() && k < 12; ++k)
                if (line[k] >= '0' && line[k] <= '9') line[k] = 'd';
            out.push_back(line);
        }
        return out;
    }

    static bool button(int slot) { return dlg_buttons[slot].engaged; }

    std::filesystem::path log_dir_;
};
