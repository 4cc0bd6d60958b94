#pragma once
// The one thread that talks to FlightGear's telnet property interface. The main thread queues
// jobs and picks up results; it never waits for a reply. Failures (no connection, a reply later
// than the timeout) become log lines the main thread collects.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace sc::fg {

class TelnetWorker {
public:
    TelnetWorker() = default;
    ~TelnetWorker() { stop(); }
    TelnetWorker(const TelnetWorker&) = delete;
    TelnetWorker& operator=(const TelnetWorker&) = delete;

    void start(std::uint16_t port, int timeout_ms);
    // Drops the queued jobs, interrupts a wait, and joins (at most one reply timeout).
    void stop();
    bool running() const { return thread_.joinable(); }

    void set(const std::string& path, const std::string& value);
    void get(const std::string& path);     // the answer lands in texts()
    void dump(const std::string& path);    // the document lands in take_dump(); one at a time
    void run(const std::string& command);
    void wait(int ms);
    // Drops the connection before the next job (FlightGear restarted: the old one is dead).
    void reconnect();

    bool dump_pending();
    std::optional<std::string> take_dump();
    std::map<std::string, std::string> texts();
    std::vector<std::string> take_logs();
    // Jobs done and failed since start (tests).
    std::uint64_t done();
    std::uint64_t failed();
    bool idle();

private:
    struct Job {
        enum class Kind { set, get, dump, run, wait, reconnect } kind;
        std::string path, value;
        int ms = 0;
    };
    void enqueue(Job job);
    void loop(std::uint16_t port, int timeout_ms);
    void log(const std::string& line);

    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<Job> jobs_;
    bool stopping_ = false;
    bool working_ = false;
    bool dump_pending_ = false;
    std::optional<std::string> dump_;
    std::map<std::string, std::string> texts_;
    std::vector<std::string> logs_;
    std::uint64_t done_ = 0, failed_ = 0;
};

}  // namespace sc::fg
