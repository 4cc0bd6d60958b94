// How evenly the 100 ms control timer runs on the real clock while the desktop is busy: the whole
// program (panels, EFIS map, built-in simulator) on an X display, console lines written from a
// second thread at a steady rate, and the options dialog, a text request, a message box and the
// open-file dialog opened and closed in turn. Every real-clock gap between the starts of two
// control cycles is recorded; the end prints the distribution and the longest gaps.
//
// A measurement for developers, not a test: timing on a loaded machine is not a pass or fail.
// With --import-every-ms the writer thread also posts "import fp" of a FlightGear route of 100,000
// points (refused by its count) at that interval: a file operation on the main thread, which must
// not hold a cycle either.
// Target: no gap over 150 ms. Run a Release build:
//   tick_gaps [--seconds 60] [--lines-per-second 50] [--dialog-every-ms 1000] [--import-every-ms 0] [--keep]
// Uses the display DISPLAY names when it answers, else starts a private Xvfb. The program runs in a
// fresh temporary home directory (its settings and session log), removed at the end unless --keep.
// Exit status: 0 no gap over 150 ms, 1 some (or no cycle ran), 2 a bad option or no display.
// The longest gaps list the main thread's CPU time within them: a long gap with little of it was
// spent waiting for a CPU (see the load average printed), not in the program.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../../tests/support/private_xvfb.h"
#include "app/frame.h"
#include "app/options.h"
#include "commands/file_boxes.h"
#include "core/console.h"
#include "core/message_box.h"
#include "simlink/sim_start.h"
#include "ui/frame_state.h"
#include "ui/options_dialog.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double gap_limit_ms = 150.0;

struct Settings {
    double seconds = 60.0;
    int lines_per_second = 50;
    int dialog_every_ms = 1000;  // one dialog opened this often ...
    int dialog_open_ms = 400;    // ... and closed this long after it opened
    int import_every_ms = 0;     // 0: no imports
    bool keep = false;
};

std::vector<Clock::time_point> cycle_starts;
// CPU time of the main thread at each cycle start: a long gap in which the thread was hardly busy
// was spent waiting for a CPU (a loaded machine), not in the program.
std::vector<double> cycle_cpu_ms;

double thread_cpu_ms()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1.0e6;
}
std::atomic<bool> feeding{true};
Clock::time_point loop_start;
double run_seconds = 60.0;

void on_cycle()
{
    const Clock::time_point now = Clock::now();
    if (cycle_starts.empty()) loop_start = now;
    cycle_starts.push_back(now);
    cycle_cpu_ms.push_back(thread_cpu_ms());
    // The writer stops shortly before the run ends, so no line arrives while the panel goes.
    if (std::chrono::duration<double>(now - loop_start).count() > run_seconds - 0.5) feeding = false;
}

// A FlightGear route of `points` waypoints, written once for the import runs.
std::string write_huge_route(const std::filesystem::path& dir, int points)
{
    const std::filesystem::path file = dir / "huge-route.xml";
    std::FILE* f = std::fopen(file.c_str(), "w");
    if (!f) return {};
    std::fputs("<?xml version=\"1.0\"?>\n<PropertyList>\n<version>2</version>\n<route>\n", f);
    for (int i = 0; i < points; ++i)
        std::fputs("<wp><type>basic</type><lat>37.5</lat><lon>-122.1</lon><altitude-ft>3000</altitude-ft></wp>\n", f);
    std::fputs("</route>\n</PropertyList>\n", f);
    std::fclose(f);
    return file.string();
}

// Console lines from another thread at a steady rate, through the thread-safe output path; and
// every `import_every_ms` an import of the huge route posted as a command line.
void feed_console(int lines_per_second, int import_every_ms, std::string route, std::atomic<long>* written)
{
    const auto period = std::chrono::microseconds(1000000 / std::max(lines_per_second, 1));
    auto next = Clock::now();
    auto next_import = next + std::chrono::milliseconds(import_every_ms);
    long n = 0;
    while (feeding) {
        char line[80];
        std::snprintf(line, sizeof line, "Feed line %ld from the writer thread.", n++);
        add_keyb_buffer(line, 0);
        if (import_every_ms > 0 && !route.empty() && Clock::now() >= next_import) {
            post_command_line("import fp " + route);
            next_import += std::chrono::milliseconds(import_every_ms);
        }
        next += period;
        std::this_thread::sleep_until(next);
    }
    *written = n;
}

// What the dialog driver did and when, to name what a long gap overlapped.
struct Event {
    Clock::time_point at;
    const char* what;
};
std::vector<Event> events;
void note(const char* what) { events.push_back({Clock::now(), what}); }

// Closes the dialog this program opened, as a user pressing Escape would: the options dialog, or
// the modal box on top (the panels themselves are left alone: closing one ends the program).
void close_open_dialogs()
{
    note("close");
    if (hOptionsPanel) hOptionsPanel->close();  // deletes itself: the next open builds it anew
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->done(QDialog::Rejected);
}

struct DialogCounts {
    int options = 0, text = 0, box = 0, file = 0;
};

// Opens the next dialog of the round; its close is scheduled first, since the modal ones return
// only when closed. The next one follows when this one is gone.
void open_next_dialog(const Settings& s, DialogCounts* counts, int round)
{
    // None opens in the last seconds: the shutdown must not find one open.
    const double elapsed_s = std::chrono::duration<double>(Clock::now() - loop_start).count();
    if (!hApWindow || cycle_starts.empty() || elapsed_s > run_seconds - 1.5) return;
    QTimer::singleShot(s.dialog_open_ms, close_open_dialogs);
    static const char* const names[] = {"open options", "open text request", "open message box", "open file dialog"};
    note(names[round % 4]);
    switch (round % 4) {
    case 0:
        if (open_options_dialog(hApWindow)) ++counts->options;  // not modal: shown and returns
        break;
    case 1: {
        char answer[256] = "";
        InputBox(hApWindow, "Name of the GPS waypoint:", "Skyvane", answer, sizeof answer);
        ++counts->text;
        break;
    }
    case 2:
        MessageBox("Waypoints copied to clipboard.", "Skyvane Info", MB_OK | MB_ICONINFORMATION);
        ++counts->box;
        break;
    default:
        OpenFileBox(hApWindow);
        ++counts->file;
        break;
    }
    const int rest = std::max(s.dialog_every_ms - s.dialog_open_ms, 0) + (round % 4 == 0 ? s.dialog_open_ms : 0);
    QTimer::singleShot(rest, [s, counts, round] { open_next_dialog(s, counts, round + 1); });
}

double percentile(std::vector<double> sorted, double p)
{
    if (sorted.empty()) return 0.0;
    const std::size_t i = static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1) + 0.5);
    return sorted[std::min(i, sorted.size() - 1)];
}

bool parse(int argc, char** argv, Settings& s)
{
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool has_value = i + 1 < argc;
        if (a == "--seconds" && has_value)
            s.seconds = std::atof(argv[++i]);
        else if (a == "--lines-per-second" && has_value)
            s.lines_per_second = std::atoi(argv[++i]);
        else if (a == "--dialog-every-ms" && has_value)
            s.dialog_every_ms = std::atoi(argv[++i]);
        else if (a == "--import-every-ms" && has_value)
            s.import_every_ms = std::atoi(argv[++i]);
        else if (a == "--keep")
            s.keep = true;
        else
            return false;
    }
    return s.seconds > 1.0 && s.lines_per_second > 0 && s.dialog_every_ms > s.dialog_open_ms &&
           s.import_every_ms >= 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings s;
    if (!parse(argc, argv, s)) {
        std::fprintf(stderr,
                     "usage: tick_gaps [--seconds S>1] [--lines-per-second N] [--dialog-every-ms MS>400]\n"
                     "                 [--import-every-ms MS] [--keep]\n");
        return 2;
    }
    run_seconds = s.seconds;
    if (!ensure_x_display()) {
        std::fprintf(stderr, "tick_gaps: no X display and no Xvfb to start one\n");
        return 2;
    }
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("skyvane-tick-gaps-" + std::to_string(::getpid()));
    std::filesystem::create_directories(home);
    std::filesystem::current_path(home);
    const std::string route = s.import_every_ms > 0 ? write_huge_route(home, 100000) : std::string();

    // The program's own start: the built-in simulator in level flight over the demo region with
    // the vertical channel on, the real clock, shut down by the duration.
    const std::string duration = std::to_string(s.seconds);
    const char* program_args[] = {"skyvane", "--sim", "builtin", "--position", "37.6,-122.3,4000,280,110",
                                  "--exec", "run apv", "--duration", duration.c_str()};
    constexpr int program_argc = sizeof program_args / sizeof *program_args;
    FrameOptions options;
    std::string error;
    bool help = false;
    if (!parse_frame_options(program_argc, const_cast<char**>(program_args), options, error, help) ||
        !choose_navdata(options.navdata, error) || !configure_builtin_start(options, error)) {
        std::fprintf(stderr, "tick_gaps: %s\n", error.c_str());
        return 2;
    }
    cycle_starts.reserve(static_cast<std::size_t>(s.seconds * 10.0) + 1000);
    cycle_cpu_ms.reserve(cycle_starts.capacity());
    set_tick_observer(on_cycle);

    QApplication application(argc, argv);
    std::atomic<long> lines_written{0};
    std::thread writer;
    DialogCounts counts;
    // Both start with the event loop, once the windows are up.
    QTimer::singleShot(0, [&] {
        writer = std::thread(feed_console, s.lines_per_second, s.import_every_ms, route, &lines_written);
        QTimer::singleShot(s.dialog_every_ms, [&s, &counts] { open_next_dialog(s, &counts, 0); });
    });
    double load_before = 0.0, load_after = 0.0;  // other work on the machine competes for the CPU
    getloadavg(&load_before, 1);
    const Clock::time_point program_start = Clock::now();
    const int exit_code = WinMain(options);
    const Clock::time_point program_end = Clock::now();
    getloadavg(&load_after, 1);
    feeding = false;
    if (writer.joinable()) writer.join();
    std::filesystem::current_path(home.parent_path());
    if (!s.keep) std::filesystem::remove_all(home);

    std::vector<double> gaps_ms;
    for (std::size_t i = 1; i < cycle_starts.size(); ++i)
        gaps_ms.push_back(std::chrono::duration<double, std::milli>(cycle_starts[i] - cycle_starts[i - 1]).count());
    if (gaps_ms.empty()) {
        std::fprintf(stderr, "tick_gaps: no control cycle ran (exit code %d)\n", exit_code);
        return 1;
    }
    std::vector<double> sorted = gaps_ms;
    std::sort(sorted.begin(), sorted.end());
    const long over = std::count_if(gaps_ms.begin(), gaps_ms.end(), [](double g) { return g > gap_limit_ms; });
    std::printf("run: %.0f s real clock, display %s, %ld console lines from a thread (%d/s), dialogs opened: "
                "options %d, text request %d, message box %d, file %d; program exit code %d%s\n",
                s.seconds, std::getenv("DISPLAY"), lines_written.load(), s.lines_per_second, counts.options,
                counts.text, counts.box, counts.file, exit_code, s.keep ? (", home kept: " + home.string()).c_str() : "");
    std::printf("load average %.2f before, %.2f after, %ld CPUs\n", load_before, load_after, sysconf(_SC_NPROCESSORS_ONLN));
    std::printf("program %.2f s, first control cycle %.2f s after its start, cycles for %.2f s\n",
                std::chrono::duration<double>(program_end - program_start).count(),
                std::chrono::duration<double>(loop_start - program_start).count(),
                std::chrono::duration<double>(cycle_starts.back() - loop_start).count());
    std::printf("| gaps | min ms | p50 ms | p99 ms | max ms | over %.0f ms |\n|---|---|---|---|---|---|\n", gap_limit_ms);
    std::printf("| %zu | %.1f | %.1f | %.1f | %.1f | %ld |\n", gaps_ms.size(), sorted.front(), percentile(sorted, 50),
                percentile(sorted, 99), sorted.back(), over);
    // The five longest: when they ended, and what the dialog driver did during them.
    std::vector<std::size_t> order(gaps_ms.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return gaps_ms[a] > gaps_ms[b]; });
    const auto since_start = [](Clock::time_point t) { return std::chrono::duration<double>(t - loop_start).count(); };
    std::printf("longest gaps:\n");
    for (std::size_t k = 0; k < std::min<std::size_t>(5, order.size()); ++k) {
        const std::size_t i = order[k];
        std::printf("  %6.1f ms ending at %6.2f s, main thread busy %5.1f ms:", gaps_ms[i],
                    since_start(cycle_starts[i + 1]), cycle_cpu_ms[i + 1] - cycle_cpu_ms[i]);
        for (const Event& e : events)
            if (e.at >= cycle_starts[i] && e.at <= cycle_starts[i + 1]) std::printf(" %s at %.2f s;", e.what, since_start(e.at));
        std::printf("\n");
    }
    return over == 0 ? 0 : 1;
}
