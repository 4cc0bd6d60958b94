/*
 * Builds a scratch directory per process and per test, sends the session log there, and returns
 * the profile file access, every setting and the aircraft table to their start-up values. TearDown
 * repeats that reset and then deletes the directory. A test writes the settings file with put,
 * calls load, and reads the results back through value, file_text and log_lines.
 */
#pragma once
// A scratch directory with a settings file, a session log and headless message boxes; every
// setting and the aircraft table at their start-up state before and after each test.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/message_box.h"
#include "core/session_log.h"
#include "platform/profile/profile.h"
#include "settings/aircraft_table.h"
#include "settings/settings_file.h"

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and test name keep parallel runs apart; remove_all first clears any
        // directory left by an aborted run.
        dir_ = std::filesystem::temp_directory_path() /
               ("skyvane-settings-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        ini_ = (dir_ / "skyvane.ini").string();
        headless = true;
        writedebugfile = true;
        open_session_log(dir_.string());
        platform::profile::set_file_io(platform::profile::default_file_io());
        platform::profile::forget_all();
        reset_settings_to_defaults();
        std::fill(std::begin(aircrafts), std::end(aircrafts), AIRCRAFT{});
    }
    void TearDown() override
    {
        close_session_log();
        // This reset runs again here so a test that swapped the file access cannot leak it into
        // the next test.
        platform::profile::set_file_io(platform::profile::default_file_io());
        platform::profile::forget_all();
        reset_settings_to_defaults();
        std::fill(std::begin(aircrafts), std::end(aircrafts), AIRCRAFT{});
        std::filesystem::remove_all(dir_);
    }

    void put(const std::string& text)
    {
        // Binary mode writes the text byte for byte, line endings included.
        std::ofstream(ini_, std::ios::binary) << text;
        // After rewriting the file, forget is called on its path.
        platform::profile::forget(ini_);
    }
    std::string file_text() const
    {
        std::ifstream in(ini_, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static std::vector<std::string> lines_of(const std::string& text)
    {
        std::vector<std::string> out;
        std::istringstream in(text);
        // getline drops the '\n' but keeps any '\r'; a last line without a newline is still
        // returned.
        for (std::string l; std::getline(in, l);) out.push_back(l);
        return out;
    }
    // Session log lines containing `what`.
    std::vector<std::string> log_lines(const std::string& what) const
    {
        std::vector<std::string> out;
        for (const std::string& l : lines_of(log_text()))
            if (l.find(what) != std::string::npos) out.push_back(l);
        return out;
    }
    std::string log_text() const
    {
        std::ifstream in(dir_ / "session_dbg.txt");
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    std::string value(const char* key) const
    {
        for (const auto& [k, v] : settings_values())
            if (k == key) return v;
        // An unknown key records a non-fatal failure and returns an empty string, so the test goes
        // on.
        ADD_FAILURE() << "no setting " << key;
        return "";
    }
    void load() { LoadAPIni(3, ini_.c_str()); }

    std::filesystem::path dir_;
    std::string ini_;
};
