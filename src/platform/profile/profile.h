#pragma once
// Private profile ("ini") files: "[section]" lines followed by "key=value" lines.
//
// Properties callers rely on:
//  - section and key names are found regardless of case; with repeated sections or keys the
//    first occurrence in file order wins;
//  - values are read with the blanks around them removed; a missing key reads as the caller's
//    default text;
//  - a write replaces the value where it stands, or adds the key after the last key of its
//    (first) section, creating the section and the file when missing; every other line (comments,
//    unknown keys, repeated sections, blank lines, CRLF endings) is left exactly as it was;
//  - a file is read once and cached; the cache is read again only when the file on disk was
//    replaced or changed (device, inode, size or time stamps differ);
//  - every write lands atomically: the whole new file goes to a temporary file in the same
//    directory, is flushed to disk and then renamed over the old one, so a crash or a failed
//    write leaves either the old file or the new one, never a mix;
//  - a file that exists but cannot be read (permissions, a directory, larger than
//    `max_file_bytes`) is never written, so its contents cannot be lost.
// Lines starting with ';' or '#' are comments. Names and values cannot hold line breaks; a write
// that would need one is refused.
// Thread safety: every call takes one lock; the cache is shared by all threads.

#include <cstdint>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// Copies the value of `key` in `section` (or `default_text` when missing; null reads as "") into
// `out`, cut to out_size - 1 characters and NUL-terminated. Returns the characters copied.
std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* default_text,
                                      char* out, std::uint32_t out_size, const char* file);

// The value as a decimal integer (leading blanks and sign allowed, reading stops at the first
// non-digit; 0 when it starts with none), or `default_value` when the key is missing.
int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file);

// Sets `key` in `section` to `value`. A null `value` removes the key; a null `key` removes every
// occurrence of the section with its lines. False when the file could not be written (it is then
// unchanged) or a name or value is unusable.
bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file);

namespace platform::profile {

inline constexpr std::size_t max_file_bytes = 16u << 20;

// The whole value (no length limit); nullopt when the key is missing.
std::optional<std::string> read(const std::string& file, const std::string& section,
                                const std::string& key);

// Whether the file exists and could be read (a missing file reads as empty and is created by
// the first write).
bool readable(const std::string& file);

// Several keys of one section set in one atomic write: either all land or none does.
struct Entry {
    std::string key;
    std::string value;
};
bool write(const std::string& file, const std::string& section, const std::vector<Entry>& entries);

// Removes the temporary files that writes of `file` leave when the process is killed between
// creating and renaming them (".NAME.XXXXXX" beside it). Call only while no other process writes
// the file. Returns how many were removed.
int remove_stale_temporaries(const std::string& file);

// Drops the cached copy of one file (or of all files): the next call reads from disk.
void forget(const std::string& file);
void forget_all();

// The system calls a write goes through; tests replace them to fail at a chosen point.
struct FileIo {
    std::function<ssize_t(int fd, const void* data, std::size_t size)> write;
    std::function<int(int fd)> fsync;
    std::function<int(const char* from, const char* to)> rename;
};
FileIo default_file_io();
void set_file_io(const FileIo& io);  // until the next call; default_file_io() restores

}  // namespace platform::profile
