/*
 * Implements the two loopback fakes used by the FlightGear backend tests. TelnetStub listens on
 * TCP; the constructor starts a worker thread that serves one connection at a time, recording each
 * line and answering get, set, dump and run from its property map. mutex_ guards the fields shared
 * with test code, and the destructor sets stop_ and joins, which the 20 ms poll timeouts let the
 * worker notice. FakeFlightGear writes its values as comma-separated UDP lines in the mapping's
 * stream order, and splits the control datagrams it receives into fields.
 */
#include "fake_flightgear.h"

#include "platform/simconnect/flightgear/flightgear.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <sstream>

namespace fgtest {

TelnetStub::TelnetStub(bool silent, std::uint16_t port) : silent_(silent)
{
    listen_fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(listen_fd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);  // 0: a free port, so parallel test runs cannot collide
    ::bind(listen_fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::listen(listen_fd_, 4);
    // getsockname reads back the port the kernel picked when port 0 was given.
    socklen_t n = sizeof a;
    ::getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&a), &n);
    port_ = ntohs(a.sin_port);
    // The worker starts last, once the socket listens and port_ is known.
    thread_ = std::thread([this] { serve(); });
}

TelnetStub::~TelnetStub()
{
    // Both worker loops recheck stop_ after each poll of at most 20 ms, so the join returns soon.
    stop_ = true;
    thread_.join();
    ::close(listen_fd_);
}

std::vector<std::string> TelnetStub::commands()
{
    // The worker appends commands concurrently, so a copy is returned under the lock.
    std::lock_guard lock(mutex_);
    return commands_;
}

void TelnetStub::set_property(const std::string& path, const std::string& value)
{
    std::lock_guard lock(mutex_);
    props_[path] = value;
}

std::string TelnetStub::property(const std::string& path)
{
    std::lock_guard lock(mutex_);
    auto it = props_.find(path);
    return it == props_.end() ? std::string{} : it->second;
}

void TelnetStub::set_dump(const std::string& xml)
{
    std::lock_guard lock(mutex_);
    dump_ = xml;
}

// Serves one client at a time: the next accept waits until handle returns, which happens on peer
// close, a receive error, or stop.
void TelnetStub::serve()
{
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        int fd = ::accept(listen_fd_, nullptr, nullptr);
        if (fd < 0) continue;
        handle(fd);
        ::close(fd);
    }
}

void TelnetStub::handle(int fd)
{
    std::string buffer;
    while (!stop_) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) != 1) continue;
        char buf[1024];
        ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        // A return of 0 means the peer closed and a negative value means an error; either one ends
        // this connection.
        if (n <= 0) return;
        buffer.append(buf, static_cast<std::size_t>(n));
        std::size_t eol;
        // One recv may hold part of a line or several lines; only complete lines are taken, and
        // the rest waits in buffer for more data.
        while ((eol = buffer.find('\n')) != std::string::npos) {
            std::string line = buffer.substr(0, eol);
            buffer.erase(0, eol + 1);
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::string reply;
            {
                std::lock_guard lock(mutex_);
                commands_.push_back(line);
                std::istringstream in(line);
                std::string verb, path;
                in >> verb >> path;
                if (verb == "get") {
                    // For an unknown path, operator[] yields an empty value, so the reply is just
                    // "\r\n"; an empty value is still an answer.
                    reply = props_[path] + "\r\n";
                } else if (verb == "set") {
                    std::string value;
                    std::getline(in, value);
                    // For "set /p 1.5", getline leaves " 1.5", and one leading space is removed.
                    if (!value.empty() && value[0] == ' ') value.erase(0, 1);
                    props_[path] = value;
                } else if (verb == "dump") {
                    // As FlightGear 2020.3 answers: the document, then the reply's own "\r\n".
                    reply = (dump_.empty() ? "<?xml version=\"1.0\"?>\n\n<PropertyList>\n</PropertyList>\n" : dump_) + "\r\n";
                } else if (verb == "run") {
                    reply = "<completed>\r\n";
                }
            }
            // Replies are sent outside the lock. Set never replies, and silent mode records
            // commands without answering. MSG_NOSIGNAL prevents SIGPIPE if the client has gone.
            if (!silent_ && !reply.empty()) ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
        }
    }
}

FakeFlightGear::FakeFlightGear(const sc::fg::Mapping& map) : map_(map)
{
    out_.open_for_sending(nullptr);
    // The control socket is bound to port 0, and control_port() reports the port it received.
    control_.bind(0, nullptr);
}

double FakeFlightGear::get(const std::string& property) const
{
    auto it = values_.find(property);
    return it == values_.end() ? 0.0 : it->second;
}

std::string FakeFlightGear::line() const
{
    std::string s;
    for (std::size_t i = 0; i < map_.stream.size(); ++i) {
        char buf[64];
        // Fields of type "float" print with %.10g (42.25 stays "42.25"); other fields are rounded
        // to integers with %.0f (2.6 becomes "3").
        std::snprintf(buf, sizeof buf, map_.stream[i].type == "float" ? "%.10g" : "%.0f", get(map_.stream[i].property));
        if (i) s += ',';
        s += buf;
    }
    return s + "\n";
}

void FakeFlightGear::send_line(std::uint16_t stream_port) { send_raw(stream_port, line()); }

void FakeFlightGear::send_raw(std::uint16_t stream_port, const std::string& datagram)
{
    out_.send_to(stream_port, datagram);
    // Loopback delivery is immediate in practice; on a loaded machine it may lag a little.
    sc::flightgear_wait_for_datagram(2000);
}

std::vector<std::vector<std::string>> FakeFlightGear::take_controls()
{
    std::vector<std::vector<std::string>> out;
    // Each datagram is taken by value so its trailing newlines can be trimmed before it is split
    // on commas.
    for (std::string d : control_.receive_all()) {
        while (!d.empty() && d.back() == '\n') d.pop_back();
        std::vector<std::string> fields;
        std::stringstream s(d);
        for (std::string f; std::getline(s, f, ',');) fields.push_back(f);
        out.push_back(std::move(fields));
    }
    return out;
}

}  // namespace fgtest
