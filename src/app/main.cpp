// skyvane: the autopilot and copilot beside the simulator.
#include <QApplication>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/flightgear_start.h"
#include "app/frame.h"
#include "app/speech_options.h"
#include "core/telemetry.h"
#include "navdata/navaids.h"
#include "platform/files/read_file.h"
#include "platform/xml/xml.h"
#include "simlink/sim_start.h"

namespace {

// Whether two paths name the same file: the same file on disk, or (for one not there yet) the
// same absolute path.
bool same_file(const std::filesystem::path& a, const std::filesystem::path& b)
{
    std::error_code ec;
    if (std::filesystem::equivalent(a, b, ec)) return true;
    const auto ca = std::filesystem::weakly_canonical(a, ec);
    if (ec) return false;
    const auto cb = std::filesystem::weakly_canonical(b, ec);
    return !ec && ca == cb;
}

// The run's own files that the telemetry file (opened and truncated before anything else) must
// not be: the plan, the settings, the session log, the navigation data. Empty when it is none.
std::string input_named_by(const std::string& out, const FrameOptions& o)
{
    std::vector<std::string> inputs = {o.plan, o.import_plan, "skyvane.ini", "session_dbg.txt",
                                       "aerovane_directory.ini", "gpsdef_earth.cfg", o.screenshot_map};
    for (const char* f : {"vor.txt", "ndb.txt", "rwy.txt", "apt.txt", "wpt.txt"})
        inputs.push_back(navdata_home() + "/AIRAC/" + f);
    for (const std::string& in : inputs)
        if (!in.empty() && same_file(out, in)) return in;
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    FrameOptions options;
    std::string error;
    bool help = false;
    if (!parse_frame_options(argc, argv, options, error, help)) {
        std::fprintf(stderr, "skyvane: %s\n%s", error.c_str(), frame_usage());
        return 2;
    }
    if (help) {
        std::fputs(frame_usage(), stdout);
        return 0;
    }
    if (options.list_aircraft) {
        print_aircraft_list(stdout);
        return 0;
    }
    if (options.list_voices) return list_voices(stdout, stderr);
    if (!options.say.empty()) return say_and_exit(options, stderr);
    if (!use_speech_options(options, error)) {
        std::fprintf(stderr, "skyvane: --voice: %s\n", error.c_str());
        return 2;
    }
    if (options.print_fgfs_command) return print_fgfs_command(options, stdout, stderr);
    if (!check_flightgear_options(options, error)) {
        std::fprintf(stderr, "skyvane: %s\n", error.c_str());
        return 2;
    }
    // Everything the start needs is checked before anything starts.
    if (!choose_navdata(options.navdata, error)) {
        std::fprintf(stderr, "skyvane: %s\n", error.c_str());
        return 2;
    }
    if (!options.airport.empty()) readAIRACTXTNavaids(navdata_home());
    // A plan that cannot be read fails the run now, not after the first aircraft data (a run
    // ended by --duration before them would otherwise never say so).
    for (const std::string* plan : {&options.plan, &options.import_plan}) {
        if (plan->empty()) continue;
        const platform::ReadResult read = platform::check_regular_file(*plan, platform::xml::max_file_bytes);
        if (!read) {
            std::fprintf(stderr, "skyvane: %s\n", read.message.c_str());
            return 1;
        }
    }
    if (!options.telemetry.empty()) {
        const std::string input = input_named_by(options.telemetry, options);
        if (!input.empty()) {
            std::fprintf(stderr, "skyvane: --telemetry %s would overwrite %s, a file this run reads or writes\n",
                         options.telemetry.c_str(), input.c_str());
            return 2;
        }
    }
    if ((options.sim == "builtin" && !configure_builtin_start(options, error)) ||
        (!options.telemetry.empty() && !telemetry_open(options.telemetry, &error))) {
        std::fprintf(stderr, "skyvane: %s\n", error.c_str());
        return 2;
    }
    // Without a display Qt aborts unless told to use its offscreen platform.
    if (options.headless) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt wants a private runtime directory; services and CI often have none.
    if (!std::getenv("XDG_RUNTIME_DIR")) {
        const std::string dir = "/tmp/skyvane-runtime-" + std::to_string(getuid());
        if (mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST) setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    }
    QApplication application(argc, argv);
    return WinMain(options);
}
