#pragma once
// Loopback sockets for the FlightGear link: UDP datagrams for the state stream and the control
// vector, and a line-based client of FlightGear's telnet property interface. Everything binds and
// connects to 127.0.0.1 only.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sc::fg {

class UdpSocket {
public:
    UdpSocket() = default;
    ~UdpSocket();
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;

    // Binds to 127.0.0.1:port (0: a free port the system picks). False, with *error, on failure.
    bool bind(std::uint16_t port, std::string* error);
    // Unbound socket for sending only.
    bool open_for_sending(std::string* error);
    void close();
    bool is_open() const { return fd_ >= 0; }
    std::uint16_t port() const;  // the bound port

    // Every datagram waiting now, oldest first, without blocking.
    std::vector<std::string> receive_all();
    // Waits up to timeout_ms until a datagram is waiting, without taking it.
    bool wait_readable(int timeout_ms);
    // Waits up to timeout_ms for one datagram (tests and tools).
    std::optional<std::string> receive(int timeout_ms);
    bool send_to(std::uint16_t port, const std::string& datagram);

private:
    int fd_ = -1;
};

// FlightGear's telnet property interface in data mode: "get PATH" answers the value on one line,
// "set PATH VALUE" answers nothing (the client reads the value back to know it arrived), "dump
// PATH" answers the subtree as XML. Every wait is bounded: a reply that does not come within the
// timeout is a failure and the connection is dropped (a late reply would answer the next question).
class TelnetClient {
public:
    explicit TelnetClient(int timeout_ms = 1000) : timeout_ms_(timeout_ms) {}
    ~TelnetClient();
    TelnetClient(const TelnetClient&) = delete;
    TelnetClient& operator=(const TelnetClient&) = delete;

    bool connect(std::uint16_t port, std::string* error);
    void close();
    bool connected() const { return fd_ >= 0; }

    std::optional<std::string> get(const std::string& path, std::string* error);
    // Sets, then reads back; the value read back is returned.
    std::optional<std::string> set(const std::string& path, const std::string& value, std::string* error);
    std::optional<std::string> dump(const std::string& path, std::string* error);
    // Runs a FlightGear command ("run reposition"); true when the interface answered.
    bool run(const std::string& command, std::string* error);

private:
    bool send_line(const std::string& line, std::string* error);
    std::optional<std::string> read_line(std::string* error);
    std::optional<std::string> read_until(const std::string& end_marker, std::string* error);

    int fd_ = -1;
    int timeout_ms_;
    std::string buffer_;
};

}  // namespace sc::fg
