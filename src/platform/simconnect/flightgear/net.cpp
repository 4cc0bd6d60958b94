/*
 * Loopback networking for talking to FlightGear: a non-blocking UDP socket for generic-protocol
 * datagrams and a telnet client for property commands. UdpSocket either binds a local port to
 * receive or opens unbound to send, and reads datagrams without blocking or with a bounded wait.
 * TelnetClient connects, switches the server to data mode, then pairs each command it sends with
 * the reply it reads back. Received text gathers in buffer_, so a reply left unread would answer
 * the next command. Every telnet wait is bounded by timeout_ms_, and a failed send, a timeout or a
 * closed peer closes the connection.
 */
#include "platform/simconnect/flightgear/net.h"

#include "platform/simconnect/flightgear/replies.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace sc::fg {
namespace {

sockaddr_in loopback(std::uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

// Reads errno, so it must be called straight after the failing call, before anything else can
// change errno.
std::string why(const char* what) { return std::string(what) + ": " + std::strerror(errno); }

using Clock = std::chrono::steady_clock;

// Clamped at 0 so poll never gets a negative timeout, which would make it wait without limit.
int remaining_ms(Clock::time_point deadline)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// No UDP datagram over IPv4 is longer than this, so recv never cuts one short.
constexpr std::size_t max_datagram = 65536;

}  // namespace

UdpSocket::~UdpSocket() { close(); }

void UdpSocket::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool UdpSocket::bind(std::uint16_t port, std::string* error)
{
    // Binding again drops any earlier socket first, as open_for_sending and connect do.
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        if (error) *error = why("socket");
        return false;
    }
    sockaddr_in a = loopback(port);
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        if (error) *error = why(("bind 127.0.0.1:" + std::to_string(port)).c_str());
        close();
        return false;
    }
    return true;
}

// Left unbound: the kernel picks the source port at the first sendto.
bool UdpSocket::open_for_sending(std::string* error)
{
    close();
    fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0 && error) *error = why("socket");
    return fd_ >= 0;
}

// Gives 0 when closed or when getsockname fails; after bind(0) it reports the port the kernel
// chose.
std::uint16_t UdpSocket::port() const
{
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0) return 0;
    return ntohs(a.sin_port);
}

// Loops until recv fails, so a backlog comes out whole, in arrival order, one string per datagram;
// a zero-length datagram yields an empty string and does not end the loop.
std::vector<std::string> UdpSocket::receive_all()
{
    std::vector<std::string> out;
    if (fd_ < 0) return out;
    std::string buf(max_datagram, '\0');
    while (true) {
        ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
        if (n < 0) break;  // EAGAIN: nothing more; ECONNREFUSED from an earlier send: ignored
        out.emplace_back(buf.data(), static_cast<std::size_t>(n));
    }
    return out;
}

bool UdpSocket::wait_readable(int timeout_ms)
{
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    // Only a ready socket gives true; a timeout (0) and an error (-1) both give false.
    return ::poll(&p, 1, timeout_ms) == 1;
}

// Waits at most timeout_ms for a single datagram and returns only that one; the rest stay queued.
std::optional<std::string> UdpSocket::receive(int timeout_ms)
{
    if (fd_ < 0) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeout_ms) <= 0) return std::nullopt;
    std::string buf(max_datagram, '\0');
    ssize_t n = ::recv(fd_, buf.data(), buf.size(), 0);
    if (n < 0) return std::nullopt;
    buf.resize(static_cast<std::size_t>(n));
    return buf;
}

bool UdpSocket::send_to(std::uint16_t port, const std::string& datagram)
{
    if (fd_ < 0) return false;
    sockaddr_in a = loopback(port);
    // True only when the whole datagram was accepted in one call.
    return ::sendto(fd_, datagram.data(), datagram.size(), MSG_NOSIGNAL,
                    reinterpret_cast<sockaddr*>(&a), sizeof a) == static_cast<ssize_t>(datagram.size());
}

// ---------------------------------------------------------------------------------------------

TelnetClient::~TelnetClient() { close(); }

void TelnetClient::close()
{
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    // Dropping buffered text keeps a later connection from reading a reply meant for this one.
    buffer_.clear();
}

bool TelnetClient::connect(std::uint16_t port, std::string* error)
{
    close();
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        if (error) *error = why("socket");
        return false;
    }
    sockaddr_in a = loopback(port);
    int r = ::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    // A non-blocking connect normally returns EINPROGRESS; writability then SO_ERROR give the real
    // outcome, copied into errno so why() reports it, with ETIMEDOUT when poll runs out.
    if (r != 0 && errno == EINPROGRESS) {
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, timeout_ms_) == 1) {
            int so = 0;
            socklen_t n = sizeof so;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &so, &n);
            r = so == 0 ? 0 : -1;
            errno = so;
        } else {
            errno = ETIMEDOUT;
        }
    }
    if (r != 0) {
        if (error) *error = why(("telnet 127.0.0.1:" + std::to_string(port)).c_str());
        close();
        return false;
    }
    // Without TCP_NODELAY a short command line could wait on Nagle's algorithm before going out.
    int one = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    // Data mode: bare values, no prompts.
    if (!send_line("data", error)) return false;
    return true;
}

bool TelnetClient::send_line(const std::string& line, std::string* error)
{
    if (fd_ < 0) {
        if (error) *error = "telnet not connected";
        return false;
    }
    std::string out = line + "\r\n";
    std::size_t at = 0;
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    // send may take part of the line or none; EAGAIN, EINTR or a zero return wait for writability
    // under one deadline, so the whole line takes at most timeout_ms_.
    while (at < out.size()) {
        ssize_t n = ::send(fd_, out.data() + at, out.size() - at, MSG_NOSIGNAL);
        if (n > 0) {
            at += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            if (error) *error = why("telnet send");
            close();
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, remaining_ms(deadline)) != 1) {
            if (error) *error = "telnet send timed out";
            close();
            return false;
        }
    }
    return true;
}

std::optional<std::string> TelnetClient::read_until(const std::string& end_marker, std::string* error)
{
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms_);
    while (true) {
        // The buffer is searched before reading, so text already received from an earlier recv
        // answers first.
        if (auto out = take_until(buffer_, end_marker)) return out;
        if (fd_ < 0) {
            if (error) *error = "telnet not connected";
            return std::nullopt;
        }
        pollfd pf{fd_, POLLIN, 0};
        int left = remaining_ms(deadline);
        // A spent deadline fails at once instead of polling; the connection is closed because a
        // late reply would fall out of step.
        if (left == 0 || ::poll(&pf, 1, left) != 1) {
            if (error) *error = "no telnet reply within " + std::to_string(timeout_ms_) + " ms";
            close();
            return std::nullopt;
        }
        char buf[4096];
        ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
        if (n <= 0) {
            // A spurious wake-up or a signal retries, still under the same deadline.
            if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (error) *error = "telnet connection closed";
            close();
            return std::nullopt;
        }
        buffer_.append(buf, static_cast<std::size_t>(n));
    }
}

std::optional<std::string> TelnetClient::read_line(std::string* error)
{
    auto line = read_until("\n", error);
    if (!line) return std::nullopt;
    return take_line(*line);  // the text up to its LF, without the LF and the CRs before it
}

std::optional<std::string> TelnetClient::get(const std::string& path, std::string* error)
{
    if (!send_line("get " + path, error)) return std::nullopt;
    return read_line(error);
}

std::optional<std::string> TelnetClient::set(const std::string& path, const std::string& value,
                                             std::string* error)
{
    if (!send_line("set " + path + " " + value, error)) return std::nullopt;
    // The reply is the value read back by a get, so the caller sees what the property holds after
    // the write.
    return get(path, error);
}

std::optional<std::string> TelnetClient::dump(const std::string& path, std::string* error)
{
    if (!send_line("dump " + path, error)) return std::nullopt;
    // An unknown node answers one line of complaint instead of a document.
    auto first = read_line(error);
    if (!first) return std::nullopt;
    // Example: a dump of an unknown path answers a complaint line not starting with '<', returned
    // as the error text; the connection stays open.
    if (first->empty() || (*first)[0] != '<') {
        if (error) *error = "dump " + path + ": " + *first;
        return std::nullopt;
    }
    // A document that fits on one line is already complete.
    if (first->find("</PropertyList>") != std::string::npos) return first;
    auto rest = read_until("</PropertyList>", error);
    if (!rest) return std::nullopt;
    // FlightGear ends the document with "\n" and then its reply with "\r\n": left in the buffer,
    // that empty line would answer the next command, and every reply after it would be one late.
    if (!read_until("\r\n", error)) return std::nullopt;
    // The first line's line end was stripped by read_line, so "\n" joins it back to the rest.
    return *first + "\n" + *rest;
}

bool TelnetClient::run(const std::string& command, std::string* error)
{
    // The one-line reply is read only to keep replies in step with commands; its text is dropped.
    if (!send_line("run " + command, error)) return false;
    return read_line(error).has_value();
}

}  // namespace sc::fg
