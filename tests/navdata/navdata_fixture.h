/*
 * Gives each navigation-file test its own scratch home under the system temp directory, named
 * after the suite and test, and opens the session log there and allocates the navigation arrays
 * before the test runs; TearDown frees the arrays, closes the log and deletes the home. Tests
 * write input files with write_airac or write_home, run the TXT navaid reader on the home through
 * load, and then read back what it logged through log_text.
 */
#pragma once
// A scratch home directory with an "AIRAC" folder and a session log, for the navigation-file tests.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/session_log.h"
#include "navdata/navaids.h"

class NavdataHome : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        home_ = std::filesystem::temp_directory_path() /
                ("skyvane-nav-" + std::string(info->test_suite_name()) + "-" + info->name());
        // Removing the directory first means files left by an earlier, aborted run of the same
        // test cannot leak into this one.
        std::filesystem::remove_all(home_);
        std::filesystem::create_directories(home_ / "AIRAC");
        writedebugfile = true;
        ASSERT_TRUE(open_session_log(home_.string()));
        // The log's size right after opening marks where its header ends, so log_text can return
        // only what the test itself caused.
        log_start_ = std::filesystem::file_size(home_ / "session_dbg.txt");
        allocate_navdata();
    }
    void TearDown() override
    {
        free_navdata();
        close_session_log();
        std::filesystem::remove_all(home_);
    }

    void write_airac(const std::string& name, const std::string& bytes) { write_file(home_ / "AIRAC" / name, bytes); }
    void write_home(const std::string& name, const std::string& bytes) { write_file(home_ / name, bytes); }

    static void write_file(const std::filesystem::path& path, const std::string& bytes)
    {
        std::ofstream out(path, std::ios::binary);
        out << bytes;
    }
    static std::string read_file(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    void load() { ASSERT_TRUE(readAIRACTXTNavaids(home_.string())); }

    // What the loader added to the session log after its header.
    std::string log_text() const
    {
        // The log stream is buffered, so it is flushed before the file is read back from disk.
        std::fflush(filep_dbg);
        return read_file(home_ / "session_dbg.txt").substr(log_start_);
    }

    std::string path_of(const std::string& relative) const { return home_.string() + "/" + relative; }

    std::filesystem::path home_;
    std::uintmax_t log_start_ = 0;
};
