#pragma once
// Reading a whole input file safely: only a regular file (a directory, a device such as
// /dev/zero or a FIFO is refused before anything is read), never more than a stated size, and
// every failure a sentence for the user instead of an exception or an empty "success".

#include <cstddef>
#include <string>

namespace platform {

enum class ReadFault { none, cannot_open, not_regular, too_large, read_error };

struct ReadResult {
    ReadFault fault = ReadFault::none;
    std::string message;  // "PATH: is a directory", ...; empty when the file was read
    explicit operator bool() const { return fault == ReadFault::none; }
};

// Reads the file at `path` into `bytes` (replaced). Fails without reading when it is not a
// regular file (after following symbolic links), and stops as soon as it holds more than
// `max_bytes`. Messages: "PATH: cannot be read (REASON)", "PATH: is a directory", "PATH: is not
// a regular file", "PATH: larger than N bytes", "PATH: read error (REASON)".
ReadResult read_regular_file(const std::string& path, std::size_t max_bytes, std::string& bytes);

// The same refusals without reading: whether `path` opens as a regular file of at most
// `max_bytes` (for a check at the start of a run, before the file is read where it is used).
ReadResult check_regular_file(const std::string& path, std::size_t max_bytes);

}  // namespace platform
