#pragma once
// A fake FlightGear on loopback: a UDP peer that sends state lines laid out as the property map
// says and receives the control packets, and a stub of the telnet property interface.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/simconnect/flightgear/mapping.h"
#include "platform/simconnect/flightgear/net.h"

namespace fgtest {

class TelnetStub {
public:
    // silent: reads the commands and never answers (a FlightGear hanging on a dialog).
    // port 0: a free port.
    explicit TelnetStub(bool silent = false, std::uint16_t port = 0);
    ~TelnetStub();
    std::uint16_t port() const { return port_; }
    std::vector<std::string> commands();
    void set_property(const std::string& path, const std::string& value);
    std::string property(const std::string& path);
    void set_dump(const std::string& xml);

private:
    void serve();
    void handle(int fd);
    int listen_fd_ = -1;
    std::uint16_t port_ = 0;
    bool silent_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::vector<std::string> commands_;
    std::map<std::string, std::string> props_;
    std::string dump_;
    std::thread thread_;
};

class FakeFlightGear {
public:
    explicit FakeFlightGear(const sc::fg::Mapping& map);
    std::uint16_t control_port() const { return control_.port(); }
    // Property values of the next line; unset properties stream as 0.
    void set(const std::string& property, double value) { values_[property] = value; }
    double get(const std::string& property) const;
    std::string line() const;
    // Sends one line (or any datagram) to the stream port and lets it arrive.
    void send_line(std::uint16_t stream_port);
    void send_raw(std::uint16_t stream_port, const std::string& datagram);
    // The control packets received since the last call, split into fields.
    std::vector<std::vector<std::string>> take_controls();

private:
    const sc::fg::Mapping& map_;
    std::map<std::string, double> values_;
    sc::fg::UdpSocket out_, control_;
};

}  // namespace fgtest
