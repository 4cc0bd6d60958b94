// The whole program, run as users and CI run it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <string>
#include <vector>

#include "../support/run_skyvane.h"

namespace {

using runs::RunResult;
using runs::run_skyvane;

std::filesystem::path temp_dir(const char* name)
{
    return std::filesystem::temp_directory_path() / ("skyvane-frame-" + std::to_string(getpid()) + name);
}

TEST(Frame, HeadlessFastRunLeavesACompleteSessionLog)
{
    const auto dir = temp_dir("run");
    const RunResult r = run_skyvane("--headless --fast --duration 60", dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_GE(r.log.size(), 12u);
    EXPECT_EQ(r.log[0], "Session debug file created for writing. ");
    EXPECT_EQ(r.log[3], "Skyvane Version: 1.51");
    EXPECT_EQ(r.log[5], "Hidden main Skyvane window created. ");
    const std::vector<std::string> tail(r.log.end() - 10, r.log.end());
    EXPECT_EQ(tail[0], std::string(64, '-'));
    EXPECT_EQ(tail[1].rfind("Session closed at: ", 0), 0u) << tail[1];
    EXPECT_EQ(tail[2], std::string(64, '-'));
    EXPECT_EQ(tail[3], "Shutdown procedure initiated .... ");
    EXPECT_EQ(tail[4], "Prestep timer killed. ");
    EXPECT_EQ(tail[5], "Simconnect connection closed. ");
    EXPECT_EQ(tail[6], "skyvane.ini is updated. ");
    // The shipped settings switch speech output and recognition on: the synthesizer runs and is
    // released; this build has no recogniser, so the shutdown says nothing of one.
    EXPECT_EQ(tail[7], "speechoutput pointer deleted. ");
    EXPECT_EQ(tail[8], "Memory deallocated. ");
    EXPECT_EQ(tail[9], "Session_dbg file closed normally. ");
    EXPECT_EQ(std::count_if(r.log.begin(), r.log.end(),
                            [](const std::string& l) { return l.find("pointer deleted") != std::string::npos; }),
              1);
    // Start-up in its order: offscreen, the hot keys are application shortcuts, said once.
    std::vector<std::string> order;
    for (const std::string& line : r.log)
        for (const char* wanted : {"Hidden main Skyvane window created. ", "Reading directories .... ", "Skyvane init OK!",
                                   "Reading NAV targets into memory ....", "Registering hotkeys ....",
                                   "Hot keys act only while a Skyvane window has the focus (no X11 display in use).",
                                   "Registering hotkeys done. ", "First control cycle "})
            if (line.rfind(wanted, 0) == 0) order.push_back(wanted);
    const std::vector<std::string> expected_order = {
        "Hidden main Skyvane window created. ", "Reading directories .... ", "Skyvane init OK!",
        "Reading NAV targets into memory ....",
        "Registering hotkeys ....", "Hot keys act only while a Skyvane window has the focus (no X11 display in use).",
        "Registering hotkeys done. ", "First control cycle "};
    EXPECT_EQ(order, expected_order);
    // The built-in simulator was there from the start.
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "Connected to SimConnect !"), r.log.end());
    std::filesystem::remove_all(dir);
}

TEST(Frame, BadOptionsExitWithTwoAndAMessage)
{
    const auto dir = temp_dir("bad");
    for (const char* args :
         {"--duration", "--duration abc", "--duration -5", "--duration ' 5'", "--duration 0x10",
          "--duration +-5", "--frobnicate", "--sim fsx",
          "--aircraft nosuchplane", "--position 37.6,-122.3,3000,280", "--position 95,0,3000,0,100",
          "--position 37.6,-122.3,abc,280,100", "--wind 270", "--wind 400/10", "--wind 270/-3",
          "--turbulence extreme", "--seed -1", "--seed 12x", "--seed ' -1'", "--seed ' 7'", "--seed +7",
          "--seed 99999999999999999999999999", "--airport KSFO",
          "--runway 28L", "--airport KSFO --runway 28L --position 37.6,-122.3,3000,280,100",
          "--telemetry /no/such/dir/t.csv", "--map-size 99x200 --screenshot-map m.png",
          "--map-size 300x4097 --screenshot-map m.png", "--map-size 300 --screenshot-map m.png",
          "--map-size 300.5x200 --screenshot-map m.png", "--map-size x200 --screenshot-map m.png",
          "--map-size 300x200"}) {
        const RunResult r = run_skyvane(std::string("--headless ") + args, dir);
        EXPECT_EQ(r.exit_code, 2) << args;
        EXPECT_NE(r.output.find("skyvane: "), std::string::npos) << args;
    }
    std::filesystem::remove_all(dir);
}

// Comma-separated fields of a telemetry line.
std::vector<std::string> fields(const std::string& line)
{
    std::vector<std::string> v;
    std::size_t pos = 0;
    while (pos <= line.size()) {
        const auto comma = line.find(',', pos);
        v.push_back(line.substr(pos, comma - pos));
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    return v;
}

// The last row of a telemetry file by column name (the columns grow as the program does).
std::map<std::string, double> last_row(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::string header, line, last;
    std::getline(in, header);
    while (std::getline(in, line)) last = line;
    const std::vector<std::string> names = fields(header), values = fields(last);
    std::map<std::string, double> row;
    for (std::size_t i = 0; i < names.size() && i < values.size(); ++i) row[names[i]] = std::stod(values[i]);
    return row;
}

// A telemetry file that cannot be written (the disk full, here a file-size limit of 200 kB that
// only the telemetry reaches) is an error at the end with exit status 6, and the file holds whole
// rows only; the flight itself goes on. A telemetry file that names one of the run's own files is
// refused before anything is opened, so the file stays as it was.
TEST(Frame, TelemetryThatCannotBeWrittenIsAnErrorAndNeverOverwritesAnInput)
{
    const auto dir = temp_dir("telemetry-full");
    std::filesystem::create_directories(dir);
    const RunResult r = run_skyvane("--headless --fast --airport KSFO --runway 28L --duration 120 --telemetry t.csv",
                                    dir, "trap '' XFSZ; ulimit -f 400; ");
    EXPECT_EQ(r.exit_code, 6) << r.output;
    EXPECT_NE(r.output.find("skyvane: cannot write telemetry file 't.csv': File too large"), std::string::npos)
        << r.output;
    std::ifstream in(dir / "t.csv");
    std::string header, line;
    std::getline(in, header);
    int rows = 0;
    while (std::getline(in, line)) {
        ASSERT_EQ(fields(line).size(), fields(header).size()) << "row " << rows << ": " << line;
        ++rows;
    }
    EXPECT_GT(rows, 100);
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "Session_dbg file closed normally. "), r.log.end());

    const std::string plan = "set alt 3000\n";
    std::ofstream(dir / "plan.txt") << plan;
    for (const char* target : {"plan.txt", "./plan.txt", "skyvane.ini"}) {
        const std::string before = text_files::read_text(dir / target);
        const RunResult refused =
            run_skyvane(std::string("--headless --fast --duration 5 --plan plan.txt --telemetry ") + target, dir);
        EXPECT_EQ(refused.exit_code, 2) << target << "\n" << refused.output;
        EXPECT_NE(refused.output.find("would overwrite"), std::string::npos) << refused.output;
        EXPECT_EQ(text_files::read_text(dir / target), before) << target;
    }
    std::filesystem::remove_all(dir);
}

// Lined up on a runway of the shipped demo region: standing on it, at the airport's elevation
// (13 ft), heading along it (297.9 degrees true).
TEST(Frame, StartsOnADemoRunway)
{
    const auto dir = temp_dir("rwy");
    const RunResult r = run_skyvane("--headless --fast --sim builtin --airport KSFO --runway 28L "
                                    "--duration 120 --telemetry t.csv",
                                    dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(std::find(r.log.begin(), r.log.end(), "Connected to SimConnect !"), r.log.end());
    auto v = last_row(dir / "t.csv");
    ASSERT_GE(v.size(), 15u);
    EXPECT_NEAR(v["latitude"] * 57.29577951308238, 37.611694, 0.0005);  // at the threshold
    EXPECT_NEAR(v["longitude"] * 57.29577951308238, -122.358374, 0.0005);
    EXPECT_NEAR(v["groundaltitude"] / 0.3048, 13.0, 1.0);  // ground at the airport
    EXPECT_LT(v["altitudeagl"], 3.0);                      // height above it: the gear
    EXPECT_NEAR(v["heading"] + v["magvar"], 297.9, 0.5);   // magnetic + variation = true
    EXPECT_EQ(v["onground"], 1.0);
    for (const char* bad : {"--airport KSFO --runway 99", "--airport XXXX --runway 28L"}) {
        const RunResult b = run_skyvane(std::string("--headless ") + bad, dir);
        EXPECT_EQ(b.exit_code, 2) << bad;
        EXPECT_NE(b.output.find("skyvane: --"), std::string::npos) << b.output;
    }
    std::filesystem::remove_all(dir);
}

// Headless, standard input is the console: once the first aircraft data are in, the lines
// already waiting are taken in order before the next cycle; replies are printed; the end of input
// does not end the run. --exec lines run then too.
TEST(Frame, StandardInputAndExecLinesAreCommands)
{
    const auto dir = temp_dir("stdin");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input.txt") << "typed one\ntyped two\n";
    const RunResult r =
        run_skyvane("--headless --fast --duration 30 --exec \"exec one\" --exec \"stop all\" < input.txt", dir);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    std::vector<std::string> commands;
    for (const std::string& line : r.log)
        if (line.find("          CMD: ") != std::string::npos) commands.push_back(line.substr(line.find("CMD: ") + 5));
    const std::vector<std::string> expected = {"typed one", "typed two", "exec one", "stop all"};
    EXPECT_EQ(commands, expected);
    EXPECT_NE(r.output.find("Not recognized: 'typed one' "), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Autopilot off."), std::string::npos);
    std::filesystem::remove_all(dir);
}

// A flight scripted from the command line, and the same typed on standard input: the replies on
// standard output, the aircraft levelled at the new altitude. (The capture flies the climb rate
// it is given, so the script gives one.)
TEST(Frame, ScriptedClimbLevelsAtTheNewAltitude)
{
    const auto dir = temp_dir("climb");
    std::filesystem::create_directories(dir);
    std::ofstream(dir / "input.txt") << "run apv\nset alt 5000\nset climb 500\nrun speed 100\n";
    const std::string start = "--headless --fast --sim builtin --position 37.6,-122.3,4000,280,100 "
                              "--duration 400 --telemetry t.csv ";
    for (const std::string& how :
         {std::string("--exec \"run apv\" --exec \"set alt 5000\" --exec \"set climb 500\" "
                      "--exec \"run speed 100\""),
          std::string("< input.txt")}) {
        const RunResult r = run_skyvane(start + how, dir);
        ASSERT_EQ(r.exit_code, 0) << r.output;
        EXPECT_NE(r.output.find("Altitude set to 5000 ft."), std::string::npos) << how << r.output;
        EXPECT_NEAR(last_row(dir / "t.csv")["altitude"] / 0.3048, 5000.0, 50.0) << how;
    }
    std::filesystem::remove_all(dir);
}

TEST(Frame, ListsTheBuiltInAircraft)
{
    const auto dir = temp_dir("list");
    const RunResult r = run_skyvane("--list-aircraft", dir);
    EXPECT_EQ(r.exit_code, 0);
    for (const char* line : {"fixed-wing light single\n", "fixed-wing jet transport\n", "helicopter"})
        EXPECT_NE(r.output.find(line), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// The speech voice: --voice is checked before anything starts; a voice the settings file names
// that eSpeak NG lacks gives way to en-us with a console line, and the run goes on.
TEST(Frame, SpeechVoiceFromTheCommandLineOrTheSettings)
{
    const auto dir = temp_dir("voice");
    RunResult r = run_skyvane("--headless --fast --duration 1 --voice xx-nowhere", dir);
    EXPECT_EQ(r.exit_code, 2) << r.output;
    EXPECT_NE(r.output.find("Speech voice 'xx-nowhere' not found"), std::string::npos) << r.output;
    r = run_skyvane("--headless --fast --duration 1 --voice en-gb --rate 180", dir);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    {
        std::ofstream ini(dir / "skyvane.ini", std::ios::app);
        ini << "[Skyvane.General]\nSpeechVoice=xx-nowhere\n";
    }
    r = run_skyvane("--headless --fast --duration 1", dir);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("Speech voice 'xx-nowhere' not found, using en-us."), std::string::npos) << r.output;
    std::filesystem::remove_all(dir);
}

// A start in the air gives an aircraft in free flight, one telemetry row per control cycle.
TEST(Frame, TelemetryOfAStartInTheAir)
{
    const auto dir = temp_dir("air");
    for (const char* aircraft : {"c172", "b747", "b206"}) {
        const RunResult r = run_skyvane(
            std::string("--headless --fast --duration 30 --telemetry t.csv --aircraft ") + aircraft +
                " --position 37.6,-122.3,5000,280,120",
            dir);
        ASSERT_EQ(r.exit_code, 0) << aircraft << r.output;
        std::ifstream in(dir / "t.csv");
        std::string header, line, last;
        std::getline(in, header);
        EXPECT_EQ(header.rfind("simtime,latitude,longitude,altitude,altitudeagl,groundaltitude,", 0), 0u);
        EXPECT_NE(header.find(",out_aileron,out_elevator,out_rudder,out_throttle,trackingmode,fpactive,fpline"),
                  std::string::npos);
        int rows = 0;
        while (std::getline(in, line)) {
            last = line;
            ++rows;
        }
        EXPECT_GE(rows, 290) << aircraft;  // 30 s of 100 ms cycles once connected
        auto v = last_row(dir / "t.csv");
        EXPECT_GT(v["altitude"], 5000 * 0.3048 - 300) << aircraft << ": still flying near its start altitude";
        EXPECT_EQ(v["onground"], 0.0) << aircraft << ": not on the ground";
    }
    std::filesystem::remove_all(dir);
}

}  // namespace

// "aerovane_directory.ini" in the start directory names the home directory: settings go there,
// the session log stays where the program was started. A home directory that cannot be entered
// is reported and the program runs on in the start directory.
TEST(Frame, HomeDirectoryFromThePointerFile)
{
    const auto dir = temp_dir("homedir");
    std::filesystem::remove_all(dir);
    const auto start = dir / "start", home = dir / "home";
    std::filesystem::create_directories(start);
    std::filesystem::create_directories(home);
    struct Case {
        const char* pointer;  // the pointer file's text; null: no pointer file
        bool settings_at_home;
        bool message;
    } cases[] = {
        {nullptr, false, false},
        {"[Skyvane.General]\nAerovaneHomeDir=Empty\n", false, false},
        {"[Skyvane.General]\nAerovaneHomeDir=HOME\n", true, false},
        {"[Skyvane.General]\nAerovaneHomeDir=HOME/missing\n", false, true},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(start / "aerovane_directory.ini");
        std::filesystem::remove(start / "skyvane.ini");
        std::filesystem::remove(home / "skyvane.ini");
        if (c.pointer) {
            std::string text = c.pointer;
            if (const auto at = text.find("HOME"); at != std::string::npos) text.replace(at, 4, home.string());
            std::ofstream(start / "aerovane_directory.ini") << text;
        }
        const RunResult r = run_skyvane("--headless --fast --duration 2", start);
        const std::string what = c.pointer ? c.pointer : "no pointer file";
        ASSERT_EQ(r.exit_code, 0) << what << r.output;
        EXPECT_FALSE(r.log.empty()) << what << ": the session log is in the start directory";
        EXPECT_EQ(std::filesystem::exists(home / "skyvane.ini"), c.settings_at_home) << what;
        EXPECT_EQ(std::filesystem::exists(start / "skyvane.ini"), !c.settings_at_home) << what;
        EXPECT_EQ(r.output.find("Unable to find Skyvane home directory") != std::string::npos, c.message)
            << what << r.output;
    }
    std::filesystem::remove_all(dir);
}

TEST(Frame, SnapshotsOfEveryWindowAndMenu)
{
    const auto dir = temp_dir("snap");
    const RunResult r = run_skyvane("--headless --fast --duration 5 --snapshot-windows pictures", dir);
    ASSERT_EQ(r.exit_code, 0) << r.output;
    for (const char* name : {"panel.png", "menu-file.png", "menu-flightplan.png", "menu-help.png"}) {
        const auto file = dir / "pictures" / name;
        EXPECT_TRUE(std::filesystem::exists(file)) << name << "\n" << r.output;
        if (std::filesystem::exists(file)) {
            EXPECT_GT(std::filesystem::file_size(file), 100u) << name;
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "pictures" / "skyvane.png")) << "the hidden main window";
    std::filesystem::remove_all(dir);
}

using text_files::read_lines;
using text_files::read_text;

// One Skyvane per home directory: a second says so and exits 1, leaving the first one's session
// log alone. SIGTERM ends the first in order: exit 0, the log's last line as after Exit.
TEST(Frame, SecondInstanceIsRefusedAndSigtermShutsDownInOrder)
{
    const auto dir = temp_dir("twice");
    std::filesystem::create_directories(dir);
    const pid_t first = fork();
    if (first == 0) {
        if (chdir(dir.c_str()) != 0) _exit(126);
        const int null_fd = open("/dev/null", O_RDWR);
        dup2(null_fd, 0);
        dup2(null_fd, 1);
        dup2(null_fd, 2);
        // Real clock, no end of its own: only the signal ends it.
        execl(SKYVANE_BINARY, SKYVANE_BINARY, "--headless", static_cast<char*>(nullptr));
        _exit(127);
    }
    ASSERT_GT(first, 0);
    // Wait (bounded) until its control cycle runs.
    bool running = false;
    for (int i = 0; i < 600 && !running; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        for (const std::string& line : read_lines(dir / "session_dbg.txt"))
            if (line.rfind("First control cycle ", 0) == 0) running = true;
    }
    ASSERT_TRUE(running) << read_text(dir / "session_dbg.txt");
    const std::string first_log = read_text(dir / "session_dbg.txt");

    const RunResult second = run_skyvane("--headless --fast --duration 5", dir);
    EXPECT_EQ(second.exit_code, 1);
    EXPECT_NE(second.output.find("skyvane: Skyvane is already running in this home directory ("), std::string::npos)
        << second.output;
    EXPECT_EQ(read_text(dir / "session_dbg.txt").rfind(first_log, 0), 0u) << "the first one's log is untouched";

    const auto signalled = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(first, SIGTERM), 0);
    int status = 0;
    pid_t done = 0;
    for (int i = 0; i < 400 && done == 0; ++i) {  // a hang fails after 20 s instead of blocking
        done = waitpid(first, &status, WNOHANG);
        if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (done == 0) {
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
        FAIL() << "SIGTERM did not end the run";
    }
    const auto ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - signalled).count();
    RecordProperty("sigterm_to_exit_ms", static_cast<int>(ms));
    std::printf("SIGTERM to process end: %lld ms\n", static_cast<long long>(ms));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    const std::vector<std::string> log = read_lines(dir / "session_dbg.txt");
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(), "Session_dbg file closed normally. ");
    EXPECT_NE(std::find(log.begin(), log.end(), "skyvane.ini is updated. "), log.end());

    // The first one gone, the home directory is free again.
    EXPECT_EQ(run_skyvane("--headless --fast --duration 1", dir).exit_code, 0);
    std::filesystem::remove_all(dir);
}

// Settings that cannot be saved: the message names the reason, the old file stays, exit 4.
// (Tests run as root, where a read-only directory is still writable; the write fails here
// because the file is a directory, and because the file-size limit stops the new copy the way a
// full disk would.)
// A session log that cannot be created (here a directory stands in its place) is said once on
// standard error; the run goes on and ends as usual.
TEST(Frame, SessionLogThatCannotBeCreatedIsSaid)
{
    const auto dir = temp_dir("nolog");
    std::filesystem::create_directories(dir / "session_dbg.txt");
    const RunResult r = run_skyvane("--headless --fast --duration 1", dir);
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find("skyvane: cannot create the session log '" + (dir / "session_dbg.txt").string() +
                            "': Is a directory; running without it"),
              std::string::npos)
        << r.output;
    std::filesystem::remove_all(dir);
}

TEST(Frame, SettingsThatCannotBeSavedExitFour)
{
    const auto dir = temp_dir("nosave");
    std::filesystem::create_directories(dir / "skyvane.ini");
    RunResult r = run_skyvane("--headless --fast --duration 1", dir);
    EXPECT_EQ(r.exit_code, 4) << r.output;
    EXPECT_NE(r.output.find("Message box 'Error': Unable to save skyvane.ini: it is not a regular file"),
              std::string::npos)
        << r.output;
    EXPECT_TRUE(std::filesystem::is_directory(dir / "skyvane.ini"));
    EXPECT_EQ(std::find(r.log.begin(), r.log.end(), "skyvane.ini is updated. "), r.log.end());
    EXPECT_EQ(r.log.back(), "Session_dbg file closed normally. ");
    std::filesystem::remove_all(dir / "skyvane.ini");

    // A settings file larger than the limit on the size of files the program may write (128
    // blocks: 64 KB in sh, 128 KB in bash); its session log stays under it.
    std::string old_text = read_text(SKYVANE_TEST_SOURCE_DIR "/data/skyvane.ini");
    while (old_text.size() < 160 * 1024) old_text += "; a comment line the user keeps in the file, padding it out\n";
    std::ofstream(dir / "skyvane.ini") << old_text;
    r = run_skyvane("--headless --fast --duration 1", dir);  // may complete aircraft lines
    ASSERT_EQ(r.exit_code, 0) << r.output;
    ASSERT_LT(std::filesystem::file_size(dir / "session_dbg.txt"), 48u * 1024u);
    // Written as the program would not write it, so that saving must replace the file.
    old_text = read_text(dir / "skyvane.ini");
    const auto at = old_text.find("APMaxBank=45.0\n");
    ASSERT_NE(at, std::string::npos);
    old_text.replace(at, 15, "APMaxBank=45\n");
    std::ofstream(dir / "skyvane.ini", std::ios::trunc) << old_text;
    const std::string cmd = "cd '" + dir.string() + "' && (trap '' XFSZ; ulimit -f 128; '" SKYVANE_BINARY
                            "' --headless --fast --duration 1) 2>&1";
    std::string output;
    FILE* p = popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) output += buf;
    const int status = pclose(p);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 4) << output;
    EXPECT_NE(output.find("Unable to save skyvane.ini: File too large"), std::string::npos) << output;
    EXPECT_EQ(read_text(dir / "skyvane.ini"), old_text) << "the old file is kept whole";
    std::filesystem::remove_all(dir);
}
