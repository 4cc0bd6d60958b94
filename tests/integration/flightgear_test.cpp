// Skyvane flying a real FlightGear: the climb, turn and ILS 08L approach at Honolulu of
// data/Honolulu/phnl-ils08l.txt, judged from FlightGear's own properties (read over its telnet
// interface beside Skyvane's connection), not from what Skyvane believes.
//
// Opt-in: runs only with SKYVANE_FLIGHTGEAR=1, and is skipped when fgfs is not installed (Debian
// puts it in /usr/games). Real time, about 15 minutes. FlightGear is started exactly as
// `skyvane --print-fgfs-command` prints it, under xvfb-run and dbus-run-session, inside a network
// namespace of its own that has only the loopback interface: nothing reaches the network, and
// the ports cannot clash with anything else on the machine. Needs root or unprivileged user
// namespaces. Logs and the two tracks go to build/artifacts/flightgear/.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sched.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "approach_eval.h"
#include "landingeval_tool/landingeval.h"
#include "run_support.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// FlightGear answers its first state line about 14 s after launch (26 s on a first start on a
// machine); an option it does not know makes it hang with a hidden dialog. Nothing for this long
// is a failure.
constexpr double NO_DATA_S = 90.0;
// FlightGear's c172p does not always raise /sim/crashed: down on the water or on its back it sits
// there while the clock runs on. That long in such a state is a crash.
constexpr double DOWN_S = 5.0;
// The whole flight: about 2.5 minutes of climb, turn and hold, 8 of approach, the roll-out.
constexpr double FLIGHT_LIMIT_S = 25 * 60.0;
constexpr double AFTER_TOUCHDOWN_S = 120.0;

std::string find_program(const std::string& name)
{
    std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    path += ":/usr/games";
    std::stringstream ss(path);
    for (std::string dir; std::getline(ss, dir, ':');) {
        if (dir.empty()) continue;
        const fs::path p = fs::path(dir) / name;
        if (::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

bool write_file(const char* path, const std::string& text)
{
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// Moves this process into a new network namespace holding only the loopback interface, up.
// As root directly; otherwise inside a new user namespace where this user is root.
bool enter_loopback_namespace(std::string& why)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) {
            why = std::string("unshare: ") + std::strerror(errno) + " (run as root or allow user namespaces)";
            return false;
        }
        write_file("/proc/self/setgroups", "deny");
        if (!write_file("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
            !write_file("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
            why = "cannot map the user into the new namespace";
            return false;
        }
    }
    const int fd = ::socket(AF_INET, SOCK_DGRAM, 0);
    ifreq ifr{};
    std::strncpy(ifr.ifr_name, "lo", IFNAMSIZ - 1);
    const bool ok = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &ifr) == 0 &&
                    (ifr.ifr_flags |= IFF_UP | IFF_RUNNING, ::ioctl(fd, SIOCSIFFLAGS, &ifr) == 0);
    if (fd >= 0) ::close(fd);
    if (!ok) why = std::string("cannot bring the loopback interface up: ") + std::strerror(errno);
    return ok;
}

// A child in a process group of its own (so that the whole tree under it can be stopped),
// output to `log`.
pid_t spawn_shell(const std::string& command, const fs::path& log, const fs::path& dir)
{
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::setpgid(0, 0);
    const int fd = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd >= 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        ::close(fd);
    }
    const int null = ::open("/dev/null", O_RDONLY);
    if (null >= 0) ::dup2(null, 0);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

bool running(pid_t pid, int* status = nullptr)
{
    int s = 0;
    const pid_t r = ::waitpid(pid, &s, WNOHANG);
    if (r == pid && status) *status = s;
    return r == 0;
}

// SIGTERM to the group, then SIGKILL after `grace_s`.
void stop_group(pid_t pid, double grace_s)
{
    if (pid <= 0) return;
    ::kill(-pid, SIGTERM);
    const auto until = Clock::now() + std::chrono::duration<double>(grace_s);
    while (Clock::now() < until) {
        if (!running(pid)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ::kill(-pid, SIGKILL);  // what is left of the tree (Xvfb, the bus daemon)
    ::waitpid(pid, nullptr, 0);
}

// Stops its process group when the test leaves, however it leaves (a failed assertion included).
struct GroupGuard {
    pid_t pid;
    double grace_s;
    ~GroupGuard() { stop_group(pid, grace_s); }
    void stop()
    {
        stop_group(pid, grace_s);
        pid = -1;
    }
};

std::string tail_of(const fs::path& file, std::size_t lines)
{
    std::ifstream in(file);
    std::vector<std::string> all;
    for (std::string l; std::getline(in, l);) all.push_back(l);
    std::string out;
    for (std::size_t i = all.size() > lines ? all.size() - lines : 0; i < all.size(); ++i) out += all[i] + "\n";
    return out;
}

// The printed command as one line (continuation backslashes joined), and its telnet port.
bool parse_command(const std::string& printed, std::string& command, int& port)
{
    std::string joined;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        if (printed[i] == '\\' && i + 1 < printed.size() && printed[i + 1] == '\n') {
            ++i;
            joined += ' ';
        } else {
            joined += printed[i];
        }
    }
    std::stringstream ss(joined);
    for (std::string line; std::getline(ss, line);)
        if (line.find("fgfs") != std::string::npos && line.rfind('#', 0) != 0) command = line;
    const auto at = command.find("--telnet=");
    if (command.empty() || at == std::string::npos) return false;
    std::string spec = command.substr(at + 9);
    spec = spec.substr(0, spec.find_first_of(" \t'\""));
    std::vector<std::string> f;
    std::stringstream fs_(spec);
    for (std::string x; std::getline(fs_, x, ',');) f.push_back(x);
    port = std::atoi((f.size() >= 5 ? f[4] : f[0]).c_str());
    return port > 0;
}

// FlightGear's property interface in its data mode: one value per line per "get".
class Telnet {
public:
    ~Telnet() { close(); }
    void close()
    {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        buf_.clear();
    }
    bool connected() const { return fd_ >= 0; }
    bool connect(int port)
    {
        close();
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(static_cast<std::uint16_t>(port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd_ < 0 || ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close();
            return false;
        }
        return send("data\r\n");
    }
    // All of `paths` in one exchange; false when FlightGear does not answer within two seconds
    // (the connection is then dropped: a late answer would otherwise be taken for the next).
    bool get(const std::vector<std::string>& paths, std::vector<std::string>& values)
    {
        std::string request;
        for (const auto& p : paths) request += "get " + p + "\r\n";
        if (!send(request)) return false;
        values.clear();
        const auto until = Clock::now() + std::chrono::seconds(2);
        while (values.size() < paths.size()) {
            const auto nl = buf_.find('\n');
            if (nl != std::string::npos) {
                std::string line = buf_.substr(0, nl);
                buf_.erase(0, nl + 1);
                while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
                values.push_back(line);
                continue;
            }
            const int left = static_cast<int>(
                std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
            pollfd p{fd_, POLLIN, 0};
            if (left <= 0 || ::poll(&p, 1, left) <= 0) {
                close();
                return false;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n <= 0) {
                close();
                return false;
            }
            buf_.append(chunk, static_cast<std::size_t>(n));
        }
        return true;
    }

private:
    bool send(const std::string& text)
    {
        if (::send(fd_, text.data(), text.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(text.size())) {
            close();
            return false;
        }
        return true;
    }
    int fd_ = -1;
    std::string buf_;
};

const std::vector<std::string> PROPS = {
    "/sim/time/elapsed-sec",
    "/position/latitude-deg",
    "/position/longitude-deg",
    "/position/altitude-ft",
    "/position/altitude-agl-ft",
    "/orientation/heading-magnetic-deg",
    "/orientation/heading-deg",
    "/velocities/vertical-speed-fps",
    "/velocities/groundspeed-kt",
    "/velocities/airspeed-kt",
    "/gear/gear[0]/wow",
    "/gear/gear[1]/wow",
    "/gear/gear[2]/wow",
    "/sim/crashed",
    "/orientation/roll-deg",
};

bool number(const std::string& text, double& v)
{
    char* end = nullptr;
    v = std::strtod(text.c_str(), &end);
    return end != text.c_str() && std::isfinite(v);
}

bool truth(const std::string& text) { return text == "true" || text == "1"; }

// FlightGear's own track in the columns skyvane-landingeval reads.
void write_track(const fs::path& file, const std::vector<approach::Sample>& s, const std::vector<double>& ias)
{
    std::ofstream out(file);
    constexpr double RAD = approach::PI / 180.0;
    out << "simtime,latitude,longitude,altitude,altitudeagl,heading,trueheading,climbrate,groundspeed,ias,onground\n";
    for (std::size_t i = 0; i < s.size(); ++i)
        out << s[i].t_s << ',' << s[i].lat_deg * RAD << ',' << s[i].lon_deg * RAD << ',' << s[i].alt_ft * 0.3048
            << ',' << s[i].agl_ft * 0.3048 << ',' << s[i].hdg_mag_deg << ',' << s[i].hdg_true_deg << ','
            << s[i].vs_fps * 0.3048 << ',' << s[i].gs_kt * 1852.0 / 3600.0 << ',' << ias[i] * 1852.0 / 3600.0
            << ',' << (s[i].onground ? 1 : 0) << '\n';
}

std::string landingeval_report(const fs::path& csv)
{
    std::ostringstream out, err;
    landingeval::run({csv.string(), "--airport", "PHNL", "--runway", "08L", "--navdata",
                      SKYVANE_TEST_SOURCE_DIR "/data/Honolulu"},
                     out, err);
    return out.str() + err.str();
}

TEST(FlightGear, ClimbTurnAndIls08LAtHonolulu)
{
    const char* on = std::getenv("SKYVANE_FLIGHTGEAR");
    if (!on || std::string(on) != "1") GTEST_SKIP() << "opt-in: set SKYVANE_FLIGHTGEAR=1 to fly FlightGear";
    if (find_program("fgfs").empty()) GTEST_SKIP() << "fgfs is not installed (Debian: flightgear)";
    for (const char* tool : {"xvfb-run", "dbus-run-session"})
        ASSERT_FALSE(find_program(tool).empty()) << tool << " is needed to run FlightGear without a desktop";
    // The printed command names fgfs; Debian keeps it out of root's PATH.
    const std::string path = std::string(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin") + ":/usr/games";
    ::setenv("PATH", path.c_str(), 1);

    std::string why;
    ASSERT_TRUE(enter_loopback_namespace(why)) << why;

    const fs::path dir = SKYVANE_TEST_ARTIFACTS_DIR "/flightgear";
    fs::remove_all(dir);
    fs::create_directories(dir);

    // FlightGear, started as Skyvane prints it, in the air near PHNL with the c172p.
    const auto printed = runs::run_skyvane(std::string("--print-fgfs-command --fgfs-minimal-rendering --aircraft c172p --position ") +
                                               approach::START_POSITION,
                                           dir);
    ASSERT_EQ(printed.exit_code, 0) << printed.output;
    std::string command;
    int port = 0;
    ASSERT_TRUE(parse_command(printed.output, command, port)) << "no fgfs command with --telnet in:\n" << printed.output;
    std::printf("fgfs command: %s\n", command.c_str());
    std::string wrapped = command;
    if (wrapped.find("dbus-run-session") == std::string::npos) wrapped = "dbus-run-session -- " + wrapped;
    // A display number of its own, away from :99 where xvfb-run starts and other tests run theirs.
    if (wrapped.find("xvfb-run") == std::string::npos)
        wrapped = "xvfb-run -a -n " + std::to_string(300 + ::getpid() % 600) + " -s '-screen 0 800x600x24' " + wrapped;
    const auto launched = Clock::now();
    const pid_t fg = spawn_shell("exec " + wrapped, dir / "fgfs.log", dir);
    ASSERT_GT(fg, 0);
    GroupGuard fg_guard{fg, 15.0};
    // Skyvane beside it, in real time; its tick retries the connection until FlightGear answers.
    const pid_t sky = spawn_shell(std::string("exec '" SKYVANE_BINARY "' --headless --sim flightgear --navdata Honolulu "
                                              "--plan '" SKYVANE_TEST_SOURCE_DIR "/data/Honolulu/phnl-ils08l.txt' "
                                              "--telemetry skyvane.csv --duration ") +
                                      std::to_string(static_cast<int>(FLIGHT_LIMIT_S)),
                                  dir / "skyvane.log", dir);
    ASSERT_GT(sky, 0);
    GroupGuard sky_guard{sky, 10.0};

    Telnet telnet;
    std::vector<approach::Sample> samples;
    std::vector<double> ias;
    auto last_data = Clock::now();
    double first_data_s = -1, touchdown_at = -1, stopped_for = 0, down_since = -1;
    bool airborne = false;
    std::string failure;
    const auto seconds_since = [](Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); };
    int sky_status = 0;
    bool sky_exited = false;
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        if (!running(fg)) {
            failure = "FlightGear exited";
            break;
        }
        if (!running(sky, &sky_status)) {
            sky_exited = true;
            failure = "Skyvane exited during the flight";
            break;
        }
        if (seconds_since(launched) > FLIGHT_LIMIT_S) {
            failure = "no landing within the time limit";
            break;
        }
        std::vector<std::string> v;
        if (!telnet.connected()) telnet.connect(port);
        if (!telnet.connected() || !telnet.get(PROPS, v)) {
            if (seconds_since(last_data) > NO_DATA_S) {
                failure = "no data from FlightGear for 90 s";
                break;
            }
            continue;
        }
        approach::Sample s{};
        double ias_kt = 0;
        const bool ok = number(v[0], s.t_s) && number(v[1], s.lat_deg) && number(v[2], s.lon_deg) &&
                        number(v[3], s.alt_ft) && number(v[4], s.agl_ft) && number(v[5], s.hdg_mag_deg) &&
                        number(v[6], s.hdg_true_deg) && number(v[7], s.vs_fps) && number(v[8], s.gs_kt) &&
                        number(v[9], ias_kt);
        // Until the simulation clock runs the values are those of a model not yet placed.
        if (!ok || s.t_s <= 0.0) {
            if (seconds_since(last_data) > NO_DATA_S) {
                failure = "FlightGear answered but its simulation did not start within 90 s";
                break;
            }
            continue;
        }
        if (first_data_s < 0) first_data_s = seconds_since(launched);
        last_data = Clock::now();
        s.onground = truth(v[10]) || truth(v[11]) || truth(v[12]);
        if (truth(v[13])) {
            failure = "FlightGear reports a crash";
            break;
        }
        double roll_deg = 0;
        const bool sunk = s.agl_ft < 3.0 && !s.onground;
        const bool inverted = number(v[14], roll_deg) && std::fabs(roll_deg) > 120.0;
        if (!(sunk || inverted)) down_since = -1;
        else if (down_since < 0) down_since = s.t_s;
        else if (s.t_s - down_since > DOWN_S) {
            failure = inverted ? "the aircraft is on its back (crashed)" : "the aircraft is down without its wheels on the ground (crashed)";
            break;
        }
        if (!samples.empty() && s.t_s <= samples.back().t_s) continue;  // paused or the same frame
        samples.push_back(s);
        ias.push_back(ias_kt);
        // The touchdown as the evaluation finds it: on the ground after having flown.
        airborne = airborne || (!s.onground && s.agl_ft > 50.0);
        if (airborne && s.onground && touchdown_at < 0) touchdown_at = s.t_s;
        if (touchdown_at >= 0) {
            stopped_for = s.onground && s.gs_kt < 2.0 ? stopped_for + 0.2 : 0.0;
            if (stopped_for > 5.0 || s.t_s - touchdown_at > AFTER_TOUCHDOWN_S) break;
        }
    }
    const double flight_s = seconds_since(launched);
    sky_guard.stop();
    telnet.close();
    fg_guard.stop();

    write_track(dir / "flightgear.csv", samples, ias);
    std::printf("FlightGear: first state %.0f s after launch, %zu samples over %.0f s\n", first_data_s,
                samples.size(), flight_s);
    const approach::Figures f = approach::evaluate(samples);
    std::printf("%s\n", approach::describe("FlightGear c172p (FlightGear's own position)", f).c_str());
    // Skyvane's clock restarts at each connection: judge the flight after the last restart.
    std::vector<approach::Sample> telemetry = runs::telemetry_samples(dir / "skyvane.csv");
    for (std::size_t i = telemetry.size(); i-- > 1;)
        if (telemetry[i].t_s < telemetry[i - 1].t_s) {
            telemetry.erase(telemetry.begin(), telemetry.begin() + static_cast<std::ptrdiff_t>(i));
            break;
        }
    const approach::Figures seen = approach::evaluate(telemetry);
    std::printf("%s\n", approach::describe("FlightGear c172p (Skyvane's telemetry)", seen).c_str());
    std::printf("skyvane-landingeval on FlightGear's track:\n%s", landingeval_report(dir / "flightgear.csv").c_str());
    std::printf("skyvane-landingeval on Skyvane's telemetry:\n%s", landingeval_report(dir / "skyvane.csv").c_str());

    EXPECT_TRUE(failure.empty()) << failure << (sky_exited ? " (status " + std::to_string(sky_status) + ")" : "")
                                 << "\n--- fgfs.log ---\n" << tail_of(dir / "fgfs.log", 30)
                                 << "--- skyvane.log ---\n" << tail_of(dir / "skyvane.log", 30);
    std::ifstream session(dir / "session_dbg.txt");
    bool connected = false;
    for (std::string l; std::getline(session, l);) connected = connected || l == "Connected to SimConnect !";
    EXPECT_TRUE(connected) << "the session log does not say \"Connected to SimConnect !\"";
    EXPECT_TRUE(f.held) << "best minute at 3000 ft on 050: " << f.hold_hdg_err_deg << " deg, " << f.hold_alt_err_ft << " ft";
    ASSERT_TRUE(f.touched_down);
    EXPECT_GE(f.td_along_m, 0.0);
    EXPECT_LE(f.td_along_m, approach::RUNWAY_LENGTH_M);
    EXPECT_LE(std::fabs(f.td_right_m), approach::RUNWAY_HALF_WIDTH_M);
}

}  // namespace
