#pragma once
// Runs the skyvane program as users and CI run it, keeping what it printed and what it logged.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace runs {

struct RunResult {
    int exit_code = -1;            // -1: not started, or ended by a signal
    std::string output;            // standard output and error together
    std::vector<std::string> log;  // its session_dbg.txt, line by line
};

// Runs SKYVANE_BINARY with `args` (shell words) in `dir`, which is created; `env` (shell
// assignments such as "XDG_CACHE_HOME='/tmp/x'") goes before the program.
inline RunResult run_skyvane(const std::string& args, const std::filesystem::path& dir,
                             const std::string& env = "")
{
    std::filesystem::create_directories(dir);
    const std::string cmd = "cd '" + dir.string() + "' && " + env + " '" SKYVANE_BINARY "' " + args + " 2>&1";
    RunResult r;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) r.output += buf;
    const int status = pclose(p);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(dir / "session_dbg.txt");
    for (std::string line; std::getline(in, line);) r.log.push_back(line);
    return r;
}

// A folder of this test process's own under the system's temporary folder.
inline std::filesystem::path temp_dir(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("skyvane-" + name + "-" + std::to_string(getpid()));
}

}  // namespace runs
