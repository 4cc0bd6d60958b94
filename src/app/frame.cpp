#include "app/frame.h"

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/speech_options.h"
#include "commands/flightplan_check.h"
#include "commands/flightplan_commands.h"
#include "commands/flightplan_import.h"
#include "commands/flightplan_state.h"
#include "core/alert.h"
#include "core/console.h"
#include "core/efis_lines.h"
#include "core/flight_record.h"
#include "core/message_box.h"
#include "core/module_init.h"
#include "core/panel_fields.h"
#include "core/panel_state.h"
#include "core/session_log.h"
#include "core/snapshot.h"
#include "core/telemetry.h"
#include "efis/efis_panel.h"
#include "efis/efis_render.h"
#include "efis/efis_state.h"
#include "flightcontrol/autopilot.h"
#include "flightcontrol/cycle.h"
#include "flightcontrol/manoeuvres.h"
#include "flightcontrol/track.h"
#include "media/update_check.h"
#include "navdata/navaids.h"
#include "navdata/targets.h"
#include "platform/clock/clock.h"
#include "platform/profile/profile.h"
#include "server/server.h"
#include "settings/settings_file.h"
#include "settings/settings_globals.h"
#include "simlink/connection.h"
#include "simlink/sim_start.h"
#include "ui/ap_panel.h"
#include "ui/desktop_notices.h"
#include "ui/frame_state.h"
#include "ui/landing_report_window.h"
#include "ui/window_snapshots.h"
#include "core/speech_queue.h"
#include "voice/speech.h"

namespace {
QWidget* hSkvWindow = nullptr;      // the hidden main window; never shown
QTimer* PreStepTimer = nullptr;     // the 100 ms control-cycle timer; null when none runs
FrameOptions frame_options;
std::uint64_t run_start_ms = 0;     // clock reading when the message loop started
std::atomic<bool> stop_signalled{false};
bool exec_posted = false;  // the --exec lines have been handed to the console
bool plan_started = false; // the --plan file has been loaded and its run requested
int exit_code = 0;         // of the message loop: 1 a plan that failed, 3 one --duration cut short,
                           // 4 settings that could not be saved, 6 telemetry that could not
                           // be written
bool in_tick = false;      // a control cycle is running (a dialog inside it runs the event loop)
bool first_tick_logged = false;
bool telemetry_failure_said = false;
void (*tick_observer)() = nullptr;
// Wall time at process start (static initialisation), for the start-up time in the log.
const auto process_start = std::chrono::steady_clock::now();
int instance_lock_fd = -1; // held for the whole run: one Skyvane per home directory

void on_stop_signal(int) { stop_signalled = true; }

// The --plan file, after the --exec lines: loaded now, run by a console line queued behind them.
void start_plan()
{
    plan_started = true;
    if (!load_flightplan(frame_options.plan, std::filesystem::path(frame_options.plan).stem().c_str())) {
        std::fprintf(stderr, "skyvane: the flight plan '%s' could not be loaded\n", frame_options.plan.c_str());
        exit_code = 1;
        request_shutdown();
        return;
    }
    post_command_line("run fp");
}

// The --import file, after the --exec lines: imported now, run like a --plan file.
void start_import()
{
    plan_started = true;
    const std::string& h = frame_options.import_header;
    const ImportHeader header = h == "heli"   ? ImportHeader::heli
                                : h == "none" ? ImportHeader::none
                                              : ImportHeader::plane;
    std::string error;
    if (!import_flightplan_file(frame_options.import_plan, header, &error)) {
        std::fprintf(stderr, "skyvane: %s\n", error.c_str());
        exit_code = 1;
        request_shutdown();
        return;
    }
    post_command_line("run fp");
}

// A scripted run ends with its plan: 0 when it ran to its end, 1 when it failed; when the
// simulated time runs out first, 3, naming the line the plan was at, or saying that it never
// started (the first aircraft data came too late).
void check_plan_end(bool out_of_time)
{
    if (!plan_started && out_of_time && exit_code == 0 &&
        (!frame_options.plan.empty() || !frame_options.import_plan.empty())) {
        // The first aircraft data never came (or came too late): the plan never ran.
        std::fprintf(stderr, "skyvane: --duration ended the run before the flight plan started\n");
        exit_code = 3;
        return;
    }
    if (!plan_started || exit_code != 0) return;
    if (fp_end == PlanEnd::failed) {
        exit_code = 1;
        request_shutdown();
    } else if (fp_end == PlanEnd::completed) {
        request_shutdown();
    } else if (out_of_time && app) {
        const int line = app->fpline;
        std::fprintf(stderr, "skyvane: --duration ended the run before the flight plan: line %d: '%s'%s\n", line,
                     line >= 0 && line < app->fplinecount ? app->fplines[line].text : "",
                     app->fpwaiting ? " (waiting)" : "");
        exit_code = 3;
    }
}

// One tick of the 100 ms timer (back to back on the virtual clock in a fast run).
void timer_tick()
{
    // A dialog opened inside a cycle runs the event loop, whose timer would start the next cycle
    // inside the first; it waits for the first to return instead.
    if (in_tick) {
        static bool said = false;
        if (!said) write_dbgline("Control cycle postponed: the previous one waits for a dialog. ");
        said = true;
        return;
    }
    in_tick = true;
    if (tick_observer) tick_observer();
    set_boxes_may_wait(false);
    struct Leave {
        ~Leave()
        {
            in_tick = false;
            set_boxes_may_wait(true);
        }
    } leave;
    if (frame_options.fast) platform::clock_tick();
    run_posted_commands();
    PreStepTimerProc();
    // Scripted and typed lines wait for the first aircraft data, as a pilot would: the module
    // initialisation makes the present state the set-points and would undo them. Without a
    // simulator there is nothing to wait for.
    if (initmodule && !exec_posted) {
        exec_posted = true;
        for (const std::string& line : frame_options.exec) post_command_line(line);
    }
    if (exec_posted && !plan_started && !frame_options.plan.empty()) start_plan();
    if (exec_posted && !plan_started && !frame_options.import_plan.empty()) start_import();
    if (frame_options.headless && (initmodule || !hSimConnect)) poll_standard_input();
    if (hSimConnect) {
        telemetry_write_row();
        if (!telemetry_failure().empty() && !telemetry_failure_said) {
            // The flight goes on; the run's end reports the failure in its exit status too.
            telemetry_failure_said = true;
            std::fprintf(stderr, "skyvane: %s; no more telemetry is written\n", telemetry_failure().c_str());
            write_dbgline(telemetry_failure().c_str());
        }
        recent_flight_record_row();
    }
    const double elapsed_s = static_cast<double>(platform::clock_tickcount_ms() - run_start_ms) / 1000.0;
    const bool out_of_time = frame_options.duration_s >= 0 && elapsed_s >= frame_options.duration_s;
    if (frame_options.fast || (out_of_time && !plan_started)) check_plan_end(out_of_time);
    if (!first_tick_logged) {
        first_tick_logged = true;
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() -
                                                                              process_start);
        char line[80];
        std::snprintf(line, sizeof line, "First control cycle %i ms after start.", static_cast<int>(ms.count()));
        write_dbgline(line);
    }
    if (stop_signalled || out_of_time)
        request_shutdown();
}

// The home directory that "aerovane_directory.ini" in the start directory names, if any: every
// relative path from then on (settings, plans, navigation data, the instance lock) refers to it.
// False when a named directory cannot be entered; the program then stays where it was started.
bool enter_home_directory()
{
    const char* pointer_file = "aerovane_directory.ini";
    char home[256] = "";
    GetPrivateProfileString("Skyvane.General", "AerovaneHomeDir", "Empty", home, sizeof home, pointer_file);
    platform::profile::forget(pointer_file);
    if (!home[0] || !std::strcmp(home, "Empty")) return true;
    std::error_code ec;
    std::filesystem::current_path(home, ec);
    return !ec;
}

// Why the settings file could not be written, in words.
std::string save_failure_reason(int error)
{
    std::error_code ec;
    if (std::filesystem::exists(SETTINGS_FILE, ec) && !std::filesystem::is_regular_file(SETTINGS_FILE, ec))
        return "it is not a regular file";
    if (error) return std::strerror(error);
    return "the file could not be replaced";
}

void module_init()
{
    // The directories and start-up flags were read with the settings, before the panels.
    write_dbgline("Reading directories .... ");
    if (!PreStepTimer) {
        PreStepTimer = new QTimer(hSkvWindow);
        // Fast-forward: ticks back to back on the virtual clock, still through the event loop so
        // that windows and sockets are served between cycles.
        PreStepTimer->setInterval(frame_options.fast ? 0 : static_cast<int>(platform::tick_period_ms));
        QObject::connect(PreStepTimer, &QTimer::timeout, timer_tick);
        PreStepTimer->start();
    }
    write_dbgline("Skyvane init OK!");
    init_errors();
    write_dbgline("Errors have been initialized. ");
    init_adjusts();
    write_dbgline("Adjusts have been initialized. ");
    write_dbgline("Reading NAV targets into memory ....");
    readAIRACTXTNavaids(navdata_home());
    inittargets();
}

void module_deinit()
{
    write_dbgline("Shutdown procedure initiated .... ");
    if (PreStepTimer) {
        PreStepTimer->stop();
        delete PreStepTimer;
        PreStepTimer = nullptr;
        write_dbgline("Prestep timer killed. ");
    }
    if (hSimConnect) {
        if (SUCCEEDED(SimConnect_Close(hSimConnect)))
            write_dbgline("Simconnect connection closed. ");
        else
            write_dbgline("Simconnect connection close failed. ");
        hSimConnect = nullptr;
    }
    // A manoeuvre flying true headings for itself puts the operator's choice back at its end;
    // that choice is the one saved.
    const bool flown_trueheadings = use_trueheadings;
    if (trackingmode != 0) use_trueheadings = ouse_trueheadings;
    errno = 0;
    const bool saved = save_session_settings(SETTINGS_FILE);
    const int save_errno = errno;
    use_trueheadings = flown_trueheadings;
    if (saved) {
        write_dbgline("skyvane.ini is updated. ");
    } else {
        // The old file stays as it was (every write replaces it whole or not at all).
        const std::string text = "Unable to save skyvane.ini: " + save_failure_reason(save_errno);
        MessageBox(text.c_str(), "Error", MB_OK | MB_ICONERROR);
        if (exit_code == 0) exit_code = 4;
    }
    if (stop_speech_output()) write_dbgline("speechoutput pointer deleted. ");
    if (stop_speech_recognition()) write_dbgline("speechrecognition pointer deleted. ");
    destroy_autopilot();
    free_navdata();
    if (!telemetry_close()) {
        if (!telemetry_failure_said) std::fprintf(stderr, "skyvane: %s\n", telemetry_failure().c_str());
        if (exit_code == 0) exit_code = 6;
    }
    write_dbgline("Memory deallocated. ");
    close_session_log();
}

// --screenshot-map: a fresh frame of the map after the last tick, at --map-size when given (the
// panel's surface is made again at that size: this runs at shutdown, the panel shows no more
// frames). Without a surface (no display) one error line and exit code 5.
void save_map_screenshot()
{
    const std::string& file = frame_options.screenshot_map;
    if (file.empty()) return;
    // The map page draws only while the master is on; a picture of it otherwise is black (or
    // shows the welcome box), which is easily taken for a fault of the drawing.
    if (efismode == 0 && !dlg_buttons[BTN_AP].engaged)
        std::fprintf(stderr, "skyvane: the AP master is off, so the map is not drawn and the picture is %s; "
                             "switch it on with --exec \"switch ap on\"\n",
                     alertmode ? "black but for the message box" : "black");
    const bool sized = frame_options.map_width <= 0 || !efis_surface_exists() ||
                       efis_create_surface(frame_options.map_width, frame_options.map_height);
    if (!sized || !efis_draw_frame() || !efis_save_frame(file)) {
        std::fprintf(stderr, "skyvane: --screenshot-map: no map picture could be drawn or saved to '%s'%s\n",
                     file.c_str(), efis_surface_exists() ? "" : " (no X display)");
        exit_code = 5;
        return;
    }
    std::printf("map picture: %s\n", file.c_str());
}

// Destroying the hidden main window: both panels first (their closing steps come first),
// then the shutdown steps, then the end of the message loop with exit code 0.
void destroy_main_window()
{
    if (!hSkvWindow) return;
    QWidget* window = hSkvWindow;
    hSkvWindow = nullptr;
    save_map_screenshot();
    if (!frame_options.snapshot_windows.empty()) {
        panel_refresh_widgets();  // the pictures show the state of the last cycle
        std::printf("window pictures: %d in %s\n", snapshot_windows(frame_options.snapshot_windows),
                    frame_options.snapshot_windows.c_str());
    }
    destroy_efis_panel();
    if (hApWindow) delete hApWindow;
    module_deinit();
    delete window;
    QApplication::exit(exit_code);
}
}  // namespace

void set_tick_observer(void (*observer)()) { tick_observer = observer; }

void request_shutdown()
{
    // Queued, so that a window is never destroyed inside one of its own event handlers.
    if (!hSkvWindow) return;
    if (PreStepTimer) PreStepTimer->stop();  // no cycle runs after the decision to stop
    QTimer::singleShot(0, destroy_main_window);
}

int WinMain(const FrameOptions& options)
{
    install_desktop();  // the panel and map hear the core's notices; boxes are Qt's
    shutdown_request = request_shutdown;
    install_voice();
    mark_core_thread();
    if (!options.check_plan.empty()) {
        set_default_aircraft_performance();  // the cruising speed a simulator plan's legs are given
        const std::string& h = options.import_header;
        return check_plan_file(options.check_plan,
                               h == "heli" ? ImportHeader::heli : h == "none" ? ImportHeader::none : ImportHeader::plane,
                               cruising_speed, stdout, stderr);
    }
    frame_options = options;
    // The program ends with the hidden main window, never because Qt counted the windows: the
    // panels are owned by the hidden window, so Qt would take a parentless message box for the
    // last window and quit when it closes.
    QApplication::setQuitOnLastWindowClosed(false);
    sc::select_backend(options.sim.c_str());
    headless = options.headless;
    console_set_time_prefix(options.console_time);
    // A reply written off the main thread takes the published time: the record is the cycle's.
    console_set_clock([] { return is_core_thread() ? simtime : read_snapshot().simtime_s; });
    set_boxes_may_wait(false);  // until the event loop runs
    const std::filesystem::path start_dir = std::filesystem::current_path();
    const bool home_entered = enter_home_directory();
    // One Skyvane per home directory: a second one would overwrite the first one's session log
    // and settings. The lock goes with the process, however it ends.
    instance_lock_fd = ::open(".skyvane.lock", O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (instance_lock_fd >= 0 && ::flock(instance_lock_fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
        const std::string text = "Skyvane is already running in this home directory (" +
                                 std::filesystem::current_path().string() + ").";
        std::fprintf(stderr, "skyvane: %s\n", text.c_str());
        if (!options.headless) {
            set_boxes_may_wait(true);
            MessageBox(text.c_str(), "Skyvane", MB_OK | MB_ICONEXCLAMATION);
        }
        return 1;
    }
    if (options.fast)
        platform::clock_use_virtual();
    else
        platform::clock_use_real();

    // The session log is written where the program was started, whatever the home directory.
    if (!open_session_log(start_dir.string())) {
        // The run goes on without it, but whoever looks for the log learns why there is none.
        const int error = errno;
        std::fprintf(stderr, "skyvane: cannot create the session log '%s': %s; running without it\n",
                     (start_dir / "session_dbg.txt").c_str(), std::strerror(error));
    }
    // What the simulator side could not understand (a variable, unit or event name) is said once
    // in the session log.
    sc::set_log_sink([](const char* line) { add_dbgfile(line); });
    create_autopilot();  // resets the display units: the settings are read after it
    std::snprintf(szFsDir, sizeof szFsDir, "%s", std::filesystem::current_path().c_str());
    // A save cut short by a kill leaves its temporary file behind; with the instance lock held no
    // other run is writing one now.
    const int stale = platform::profile::remove_stale_temporaries(SETTINGS_FILE);
    if (stale > 0) {
        char line[96];
        std::snprintf(line, sizeof line, "Removed %d temporary file(s) of an interrupted settings save.", stale);
        write_dbgline(line);
    }
    install_default_settings(SETTINGS_FILE);  // first start: the shipped file with the tuned aircraft
    load_startup_settings(SETTINGS_FILE);
    LoadAPIni(3, SETTINGS_FILE);

    if (!home_entered)
        MessageBox("Unable to find Skyvane home directory", "Skyvane", MB_OK | MB_ICONINFORMATION);

    hSkvWindow = new QWidget(nullptr);
    hSkvWindow->setWindowTitle("skyvane");
    hSkvWindow->setGeometry(fwxpos, fwypos, fwwidth, fwheight);  // never shown; kept as saved
    write_dbgline("Hidden main Skyvane window created. ");

    module_init();

    console_reset();
    if (!create_ap_panel(hSkvWindow)) {
        write_dbgline("Error: Unable to create AP panel ! ");
        MessageBox("Unable to create Skyvane Panel", "Warning!", MB_OK | MB_ICONINFORMATION);
    } else {
        UpdateDlg();
        if (!options.headless) {
            hApWindow->move(apxpos, apypos);
            hApWindow->show();
        }
    }

    if (checkupdates) {
        const int update = check_updates();
        if (update < 0)
            MessageBox("Unable to connect to update server to request information on possible program updates!",
                       "Error", MB_OK | MB_ICONINFORMATION);
        else if (update > 0)
            MessageBox("A new version of Skyvane is available.", "Info", MB_OK | MB_ICONINFORMATION);
    }
    if (startserver) start_server();
    if (speechrecognition) start_speech_recognition();
    apply_speech_settings(frame_options);
    if (speechoutput) start_speech_output();

    // The EFIS panel after the autopilot panel; without a display it exists without a map surface.
    if (create_efis_panel(hSkvWindow) && options.headless) hEfisWindow->hide();

    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    run_start_ms = platform::clock_tickcount_ms();
    QTimer::singleShot(0, [] { set_boxes_may_wait(true); });  // the loop runs: boxes may wait
    if (options.duration_s == 0.0) request_shutdown();
    return QApplication::exec();
}
