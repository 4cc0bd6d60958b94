#include "platform/files/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace platform {

namespace {

ReadResult fail(ReadFault fault, std::string message) { return ReadResult{fault, std::move(message)}; }

std::string too_large(const std::string& path, std::size_t max_bytes)
{
    return path + ": larger than " + std::to_string(max_bytes) + " bytes";
}

// Opens `path` and checks it is a regular file of at most `max_bytes`: the descriptor in `fd`
// (closed by the caller), or -1 with the fault.
ReadResult open_regular_file(const std::string& path, std::size_t max_bytes, int& fd, off_t& size)
{
    // O_NONBLOCK: opening a FIFO nobody writes to must not hang; it is refused below anyway.
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return fail(ReadFault::cannot_open, path + ": cannot be read (" + std::strerror(errno) + ")");
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const bool dir = S_ISDIR(st.st_mode);
        ::close(fd);
        fd = -1;
        return fail(ReadFault::not_regular, path + (dir ? ": is a directory" : ": is not a regular file"));
    }
    if (static_cast<unsigned long long>(st.st_size) > max_bytes) {
        ::close(fd);
        fd = -1;
        return fail(ReadFault::too_large, too_large(path, max_bytes));
    }
    size = st.st_size;
    return {};
}

}  // namespace

ReadResult check_regular_file(const std::string& path, std::size_t max_bytes)
{
    int fd = -1;
    off_t size = 0;
    ReadResult r = open_regular_file(path, max_bytes, fd, size);
    if (fd >= 0) ::close(fd);
    return r;
}

ReadResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& bytes)
{
    bytes.clear();
    int fd = -1;
    off_t size = 0;
    if (ReadResult r = open_regular_file(path, max_bytes, fd, size); !r) return r;
    bytes.reserve(static_cast<std::size_t>(size));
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
            return fail(ReadFault::too_large, too_large(path, max_bytes));
        }
        bytes.append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

}  // namespace platform
