// Command lines through the interpreter with the state record, the shipped navigation data and the
// autopilot panel up. An input is up to 16 lines, run in order on a fresh record, so
// that one command can set up what the next one reads. After every line the set-points are finite,
// the heading is within 0..360 and the reply is terminated in its buffer.
//
// Skipped lines (their first word): "start" (start rec writes a recording file), "load" and
// "import" (read any path the line names: /dev/zero, a FIFO), "play" (sound output). The working
// directory is the fuzzer's scratch directory, so the settings and plans other commands write stay
// there.
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "commands/interpreter.h"
#include "commands/mode_commands.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/manoeuvres.h"
#include "fuzz_support.h"
#include "navdata/navaids.h"

namespace {

bool skipped(const std::string& line)
{
    std::size_t b = line.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    const std::string first = line.substr(b, line.find(' ', b) - b);
    for (const char* word : {"start", "load", "import", "play"})
        if (first == word) return true;
    return false;
}

void set_up_once()
{
    ap_panel_up = true;  // the console exists with the panel
    headless = true;
    writedebugfile = false;  // a log line per command would fill the disk in a long run
    std::filesystem::current_path(fuzz::scratch_dir());
    allocate_navdata();
    readAIRACTXTNavaids(SKYVANE_FUZZ_DATA_DIR);
}

void check_state()
{
    const Autopilot& a = *app;
    for (double v : {a.targetaltitude, a.targetclimb, a.targetspeed, a.targetheading, a.targetbank,
                     a.targetpitch, dlg_readings[4].value})
        if (!std::isfinite(v)) std::abort();
    if (a.targetheading < 0.0 || a.targetheading > 360.0) std::abort();
    if (!std::memchr(a.message, '\0', sizeof a.message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const bool ready = (set_up_once(), true);
    (void)ready;

    // A fresh record and the switches the command tests start from. The record is built anew in
    // its own memory: a new allocation of its 55 MB every run costs more than the commands.
    if (!app) create_autopilot();
    std::destroy_at(app);
    std::construct_at(app);
    set_default_aircraft_performance();
    show_profile = false;
    trackingmode = trackingtarget = trackingtargets = trackingstep = 0;
    reachedaltitudeflag = false;
    use_trueheadings = ouse_trueheadings = false;
    show_ft = show_knt = true;
    show_mach = false;

    const std::string_view input = fuzz::as_text(data, size);
    std::size_t at = 0;
    for (int n = 0; n < 16 && at <= input.size(); ++n) {
        std::size_t end = input.find('\n', at);
        if (end == std::string_view::npos) end = input.size();
        const std::string line(input.substr(at, end - at));
        at = end + 1;
        if (skipped(line)) continue;
        // A buffer of exactly the line's size, so that reading past its end is caught.
        std::vector<char> buffer(line.begin(), line.end());
        buffer.push_back('\0');
        EnterCommand(buffer.data());
        check_state();
    }
    return 0;
}
