#pragma once
// Runs the skyvane program as users and CI run it, keeping what it printed and what it logged.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "text_files.h"

namespace runs {

struct RunResult {
    int exit_code = -1;            // -1: not started, or ended by a signal
    std::string output;            // standard output and error together
    std::vector<std::string> log;  // its session_dbg.txt, line by line
};

namespace detail {

inline RunResult run_once(const std::string& cmd, const std::filesystem::path& dir)
{
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.log = text_files::read_lines(dir / "session_dbg.txt");
    return r;
}

// LeakSanitizer's own thread sometimes dies while it stops the program's threads for the
// check at exit ("Tracer caught signal 11"), most often on a loaded machine. That is the
// checker failing, not the program: such a run is repeated once from the folder as it was.
// A leak the checker does find ends the run with its report, which is never repeated.
inline bool leak_checker_crashed(const RunResult& r)
{
    return r.output.find("LeakSanitizer has encountered a fatal error") != std::string::npos;
}

}  // namespace detail

// Runs SKYVANE_BINARY with `args` (shell words) in `dir`, which is created; `env` (shell
// assignments such as "XDG_CACHE_HOME='/tmp/x'") goes before the program.
inline RunResult run_skyvane(const std::string& args, const std::filesystem::path& dir,
                             const std::string& env = "")
{
    namespace fs = std::filesystem;
    fs::create_directories(dir);
    const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" SKYVANE_BINARY "' " + args + " 2>&1";
    fs::path before = dir;
    before += ".before-run";
    fs::remove_all(before);
    fs::copy(dir, before, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    RunResult r = detail::run_once(cmd, dir);
    if (detail::leak_checker_crashed(r)) {
        fs::remove_all(dir);
        fs::rename(before, dir);
        r = detail::run_once(cmd, dir);
    }
    fs::remove_all(before);
    return r;
}

// A folder of this test process's own under the system's temporary folder.
inline std::filesystem::path temp_dir(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("skyvane-" + name + "-" + std::to_string(getpid()));
}

}  // namespace runs
