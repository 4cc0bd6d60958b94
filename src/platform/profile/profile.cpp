#include "platform/profile/profile.h"

#include "platform/files/read_file.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::profile {
namespace {

// Identity of the file a cached copy was read from.
struct Stamp {
    bool exists = false;
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    long mtime_s = 0, mtime_ns = 0, ctime_s = 0, ctime_ns = 0;
    bool operator==(const Stamp&) const = default;
};

struct Document {
    std::vector<std::string> lines;  // without their "\n"; a line that ended in "\r\n" keeps its '\r'
    bool crlf = false;               // the file's first line ends in "\r\n": new lines do too
    bool readable = true;            // false: exists but could not be read, never written
    Stamp stamp;
};

std::mutex lock;
std::map<std::string, Document> cache;  // by absolute path
FileIo file_io = default_file_io();

Stamp stamp_of(const std::string& path)
{
    Stamp s;
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return s;
    s.exists = true;
    s.dev = st.st_dev;
    s.ino = st.st_ino;
    s.size = st.st_size;
    s.mtime_s = st.st_mtim.tv_sec;
    s.mtime_ns = st.st_mtim.tv_nsec;
    s.ctime_s = st.st_ctim.tv_sec;
    s.ctime_ns = st.st_ctim.tv_nsec;
    return s;
}

std::string absolute_path(const std::string& file)
{
    std::error_code ec;
    auto p = std::filesystem::absolute(file, ec);
    return ec ? file : p.lexically_normal().string();
}

bool read_all(const std::string& path, std::string& text)
{
    return static_cast<bool>(platform::read_regular_file(path, max_file_bytes, text));
}

// Whether the text is one this reader can rewrite line by line without damage: no NUL bytes (a
// UTF-16 file, or no text at all) and, when it holds carriage returns, line feeds too (a file
// whose lines end in CR alone is one long line here, and a key added to it would be appended
// after it in another convention).
bool line_text(const std::string& text)
{
    if (text.find('\0') != std::string::npos) return false;
    return text.find('\r') == std::string::npos || text.find('\n') != std::string::npos;
}

// Each line keeps its own ending: a '\r' before its "\n" stays with it, so that a file of mixed
// endings is written back as it was, and only added lines take the first line's convention.
void parse(const std::string& text, Document& doc)
{
    doc.lines.clear();
    doc.crlf = false;
    std::size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        const bool terminated = end != std::string::npos;
        if (!terminated) end = text.size();
        const std::size_t len = end - start;
        if (first && terminated && len > 0 && text[end - 1] == '\r') doc.crlf = true;
        doc.lines.emplace_back(text, start, len);
        first = false;
        start = terminated ? end + 1 : end;
    }
}

// The cached document of `path`, read again when the file on disk is not the one cached.
Document& document(const std::string& path)
{
    const Stamp now = stamp_of(path);
    auto it = cache.find(path);
    if (it != cache.end() && it->second.stamp == now) return it->second;
    Document& doc = cache[path];
    doc = Document{};
    doc.stamp = now;
    if (now.exists) {
        std::string text;
        if (read_all(path, text) && line_text(text))
            parse(text, doc);
        else
            doc.readable = false;
    }
    return doc;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

std::string_view trim(std::string_view s)
{
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

bool same_name(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x != y && std::tolower(x) != std::tolower(y)) return false;
    }
    return true;
}

enum class Kind { other, section, key };
struct Parsed {
    Kind kind = Kind::other;
    std::string_view name;   // section or key name
    std::size_t eq = 0;      // position of '=' in a key line
};

Parsed classify(const std::string& line, bool first_line)
{
    std::string_view s = line;
    if (first_line && s.substr(0, 3) == "\xEF\xBB\xBF") s.remove_prefix(3);  // UTF-8 mark
    const std::string_view t = trim(s);
    Parsed p;
    if (t.empty() || t.front() == ';' || t.front() == '#') return p;
    if (t.front() == '[') {
        std::string_view name = t.substr(1);
        const auto close = name.find(']');
        if (close != std::string_view::npos) name = name.substr(0, close);
        p.kind = Kind::section;
        p.name = trim(name);
        return p;
    }
    const auto eq = line.find('=');
    if (eq == std::string::npos) return p;
    const std::string_view key = trim(std::string_view(line).substr(0, eq));
    if (key.empty() || (first_line && key.substr(0, 3) == "\xEF\xBB\xBF")) return p;
    p.kind = Kind::key;
    p.name = key;
    p.eq = eq;
    return p;
}

// Index of the line of `key` in the first occurrence of `section` that holds it, or -1.
long find_key(const Document& doc, std::string_view section, std::string_view key)
{
    bool in = false;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Parsed p = classify(doc.lines[i], i == 0);
        if (p.kind == Kind::section)
            in = same_name(p.name, section);
        else if (in && p.kind == Kind::key && same_name(p.name, key))
            return static_cast<long>(i);
    }
    return -1;
}

std::string value_of(const std::string& line, std::size_t eq)
{
    return std::string(trim(std::string_view(line).substr(eq + 1)));
}

bool usable_text(std::string_view s) { return s.find_first_of("\r\n") == std::string_view::npos; }

bool usable_section(std::string_view s)
{
    return !trim(s).empty() && usable_text(s) && s.find(']') == std::string_view::npos;
}

bool usable_key(std::string_view k)
{
    const std::string_view t = trim(k);
    return !t.empty() && usable_text(k) && k.find('=') == std::string_view::npos && t.front() != '[' &&
           t.front() != ';' && t.front() != '#';
}

void set_key(Document& doc, const std::string& section, const std::string& key, const std::string& value)
{
    const std::string_view k = trim(key);
    const long at = find_key(doc, section, k);
    if (at >= 0) {
        std::string& line = doc.lines[static_cast<std::size_t>(at)];
        const std::size_t eq = classify(line, at == 0).eq;
        // Keep the spelling and spacing before the value, and the line's ending, as the file's
        // author wrote them.
        const bool spaced = eq + 1 < line.size() && (line[eq + 1] == ' ' || line[eq + 1] == '\t');
        const bool cr = !line.empty() && line.back() == '\r';
        line = line.substr(0, eq + 1) + (spaced ? " " : "") + value + (cr ? "\r" : "");
        return;
    }
    const char* ending = doc.crlf ? "\r" : "";
    // After the last key line of the first occurrence of the section.
    long header = -1, last_key = -1;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Parsed p = classify(doc.lines[i], i == 0);
        if (p.kind == Kind::section) {
            if (header >= 0) break;
            if (same_name(p.name, section)) header = static_cast<long>(i);
        } else if (header >= 0 && p.kind == Kind::key) {
            last_key = static_cast<long>(i);
        }
    }
    std::string line = std::string(k) + "=" + value + ending;
    if (header >= 0) {
        const long after = last_key >= 0 ? last_key : header;
        doc.lines.insert(doc.lines.begin() + after + 1, std::move(line));
        return;
    }
    if (!doc.lines.empty() && !trim(doc.lines.back()).empty()) doc.lines.emplace_back(ending);
    doc.lines.push_back("[" + std::string(trim(section)) + "]" + ending);
    doc.lines.push_back(std::move(line));
}

void remove_key(Document& doc, const std::string& section, const std::string& key)
{
    const long at = find_key(doc, section, trim(key));
    if (at >= 0) doc.lines.erase(doc.lines.begin() + at);
}

void remove_section(Document& doc, const std::string& section)
{
    std::vector<std::string> kept;
    bool in = false;
    for (std::size_t i = 0; i < doc.lines.size(); ++i) {
        const Parsed p = classify(doc.lines[i], i == 0);
        if (p.kind == Kind::section) in = same_name(p.name, section);
        if (!in) kept.push_back(std::move(doc.lines[i]));
    }
    doc.lines = std::move(kept);
}

std::string serialise(const Document& doc)
{
    std::string out;
    for (const std::string& l : doc.lines) {
        out += l;
        out += '\n';
    }
    return out;
}

// The name a write's temporary file starts with, beside `file`: ".NAME." and six characters.
std::string temporary_prefix(const std::filesystem::path& file) { return "." + file.filename().string() + "."; }

// Writes `text` as the new contents of `path`: temporary file beside it, flushed, renamed over.
bool replace_file(const std::string& path, const std::string& text)
{
    std::string target = path;
    struct stat st {};
    mode_t mode = 0644;
    // Replace the file a link points to, not the link, even when that file is not there yet (a
    // dangling link is written through, as any other write through it would).
    for (int hops = 0; ::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode); ++hops) {
        std::error_code ec;
        const std::filesystem::path to = std::filesystem::read_symlink(target, ec);
        if (ec || hops >= 40) return false;  // a loop of links
        target = (to.is_absolute() ? to : std::filesystem::path(target).parent_path() / to).lexically_normal().string();
    }
    if (::stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return false;
        mode = st.st_mode & 07777;
    }
    const std::filesystem::path tp(target);
    const std::string dir = tp.has_parent_path() ? tp.parent_path().string() : std::string(".");
    std::string tmp = dir + "/" + temporary_prefix(tp) + "XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fchmod(fd, mode) == 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = file_io.write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    ok = ok && file_io.fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && file_io.rename(tmp.c_str(), target.c_str()) == 0;
    if (!ok) {
        ::unlink(tmp.c_str());
        return false;
    }
    // The rename itself reaches the disk with the directory.
    const int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    return true;
}

// Applies `edit` to a copy of the cached document and writes it; the cache takes the new
// contents only when they are on disk.
template <class Edit>
bool modify(const std::string& file, Edit edit)
{
    const std::string path = absolute_path(file);
    Document& doc = document(path);
    if (!doc.readable) return false;
    Document next = doc;
    edit(next);
    if (next.lines == doc.lines) return true;  // nothing to change: no write
    if (!replace_file(path, serialise(next))) return false;
    next.stamp = stamp_of(path);
    doc = std::move(next);
    return true;
}

}  // namespace

FileIo default_file_io()
{
    return FileIo{[](int fd, const void* data, std::size_t size) { return ::write(fd, data, size); },
                  [](int fd) { return ::fsync(fd); },
                  [](const char* from, const char* to) { return ::rename(from, to); }};
}

void set_file_io(const FileIo& io)
{
    std::lock_guard g(lock);
    file_io = io;
}

std::optional<std::string> read(const std::string& file, const std::string& section, const std::string& key)
{
    std::lock_guard g(lock);
    const Document& doc = document(absolute_path(file));
    const long at = find_key(doc, trim(section), trim(key));
    if (at < 0) return std::nullopt;
    const std::string& line = doc.lines[static_cast<std::size_t>(at)];
    return value_of(line, classify(line, at == 0).eq);
}

bool readable(const std::string& file)
{
    std::lock_guard g(lock);
    const Document& doc = document(absolute_path(file));
    return doc.stamp.exists && doc.readable;
}

bool write(const std::string& file, const std::string& section, const std::vector<Entry>& entries)
{
    if (!usable_section(section)) return false;
    for (const Entry& e : entries)
        if (!usable_key(e.key) || !usable_text(e.value)) return false;
    const std::string name(trim(section));
    std::lock_guard g(lock);
    return modify(file, [&](Document& d) {
        for (const Entry& e : entries) set_key(d, name, e.key, e.value);
    });
}

int remove_stale_temporaries(const std::string& file)
{
    const std::filesystem::path p = absolute_path(file);
    const std::string prefix = temporary_prefix(p);
    std::error_code ec;
    int removed = 0;
    for (const auto& entry : std::filesystem::directory_iterator(p.parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        // mkostemp's six characters after the name, and a regular file (never a link's target).
        if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) continue;
        if (!entry.is_regular_file(ec) || entry.is_symlink(ec)) continue;
        if (std::filesystem::remove(entry.path(), ec)) ++removed;
    }
    return removed;
}

void forget(const std::string& file)
{
    std::lock_guard g(lock);
    cache.erase(absolute_path(file));
}

void forget_all()
{
    std::lock_guard g(lock);
    cache.clear();
}

}  // namespace platform::profile

std::uint32_t GetPrivateProfileString(const char* section, const char* key, const char* default_text,
                                      char* out, std::uint32_t out_size, const char* file)
{
    if (!out || out_size == 0) return 0;
    std::optional<std::string> v;
    if (section && key && file) v = platform::profile::read(file, section, key);
    const char* text = v ? v->c_str() : (default_text ? default_text : "");
    const std::size_t n = std::min<std::size_t>(std::strlen(text), out_size - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
    return static_cast<std::uint32_t>(n);
}

int GetPrivateProfileInt(const char* section, const char* key, int default_value, const char* file)
{
    if (!section || !key || !file) return default_value;
    const auto v = platform::profile::read(file, section, key);
    if (!v) return default_value;
    errno = 0;
    const long n = std::strtol(v->c_str(), nullptr, 10);
    if (n > INT_MAX) return INT_MAX;
    if (n < INT_MIN) return INT_MIN;
    return static_cast<int>(n);
}

bool WritePrivateProfileString(const char* section, const char* key, const char* value, const char* file)
{
    using namespace platform::profile;
    if (!section || !file) return false;
    const std::string name(trim(section));
    if (!key) {
        std::lock_guard g(lock);
        return modify(file, [&](Document& d) { remove_section(d, name); });
    }
    if (!value) {
        if (!usable_key(key)) return false;
        std::lock_guard g(lock);
        return modify(file, [&](Document& d) { remove_key(d, name, key); });
    }
    return write(file, section, {{key, value}});
}
