#include "platform/files/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

ReadResult fail(ReadFault fault, std::string message) { return ReadResult{fault, std::move(message)}; }

}  // namespace

ReadResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& bytes)
{
    bytes.clear();
    // O_NONBLOCK: opening a FIFO nobody writes to must not hang; it is refused below anyway.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(ReadFault::cannot_open, path + ": cannot be read (" + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        return fail(ReadFault::not_regular, path + (dir ? ": is a directory" : ": is not a regular file"));
    }
    const std::string too_large = path + ": larger than " + std::to_string(max_bytes) + " bytes";
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        return fail(ReadFault::too_large, too_large);
    }
    bytes.reserve(static_cast<std::size_t>(st.st_size));
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            bytes.clear();
            return fail(ReadFault::read_error, path + ": read error (" + std::strerror(e) + ")");
        }
        if (n == 0) break;
        // The file may grow while it is read: the bound holds for what is read, not for the size.
        if (bytes.size() + static_cast<std::size_t>(n) > max_bytes) {
            ::close(fd);
            bytes.clear();
            return fail(ReadFault::too_large, too_large);
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

}  // namespace platform
