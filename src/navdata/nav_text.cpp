#include "navdata/nav_text.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace navtext {

std::FILE* open_text_file(const std::string& path, std::size_t max_bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) return nullptr;
    struct stat st {};
    if (::fstat(::fileno(file), &st) != 0 || !S_ISREG(st.st_mode) ||
        static_cast<unsigned long long>(st.st_size) > max_bytes) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

namespace {
// Large enough that a world-wide file is read in a few dozen calls; far above any piece length.
constexpr std::size_t block_size = 256 * 1024;

bool is_blank_or_tab(char c) { return c == ' ' || c == '\t'; }
}  // namespace

LineReader::LineReader(std::FILE* file, std::size_t max_piece)
    : file_(file), max_piece_(std::clamp<std::size_t>(max_piece, 1, block_size / 2)),
      buf_(new char[block_size])
{
}

LineReader::~LineReader() = default;

bool LineReader::fill()
{
    if (begin_ > 0) {
        std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    // One byte beyond the longest piece decides whether a CR at its end belongs to a CR LF.
    while (!eof_ && end_ < max_piece_ + 1) {
        const std::size_t got = std::fread(buf_.get() + end_, 1, block_size - end_, file_);
        if (got == 0) eof_ = true;  // end of file or a read error: either way nothing more comes
        end_ += got;
    }
    return end_ > begin_;
}

bool LineReader::next(Line& line)
{
    if (end_ - begin_ < max_piece_ + 1 && !eof_) fill();
    if (begin_ == end_) return false;

    const char* s = buf_.get() + begin_;
    const std::size_t avail = end_ - begin_;
    std::size_t consumed, size, length;
    bool line_end = true;
    const auto* lf = static_cast<const char*>(std::memchr(s, '\n', std::min(avail, max_piece_)));
    if (lf) {
        const std::size_t k = static_cast<std::size_t>(lf - s);
        consumed = k + 1;
        size = (k > 0 && s[k - 1] == '\r') ? k - 1 : k;
        length = size + 1;
    } else if (avail > max_piece_ && s[max_piece_] == '\n' && s[max_piece_ - 1] == '\r') {
        // The dropped CR makes room for the LF within the piece.
        consumed = max_piece_ + 1;
        size = max_piece_ - 1;
        length = max_piece_;
    } else {
        consumed = std::min(avail, max_piece_);
        size = consumed;
        length = consumed;
        line_end = eof_ && consumed == avail;  // a last line without LF
    }
    if (const void* nul = std::memchr(s, '\0', size)) {
        size = static_cast<std::size_t>(static_cast<const char*>(nul) - s);
        length = size;
    }
    begin_ += consumed;
    line = Line{s, size, length, line_end};
    return true;
}

Field column(const Line& line, std::size_t offset, std::size_t width)
{
    if (offset >= line.size) return Field{line.text + line.size, 0};
    const std::size_t last = (width == to_end || width > line.size - offset) ? line.size : offset + width;
    const char* p = line.text + offset;
    const char* e = line.text + last;
    while (p < e && is_blank_or_tab(*p)) ++p;
    while (e > p && (is_blank_or_tab(e[-1]) || e[-1] == '\n')) --e;
    return Field{p, static_cast<std::size_t>(e - p)};
}

double number(Field f)
{
    const char* p = f.p;
    const char* e = f.p + f.n;
    // The C library's number readers also skip these (CR, form feed, vertical tab) and accept a '+'.
    while (p < e && (*p == ' ' || (*p >= '\t' && *p <= '\r'))) ++p;
    if (p < e && *p == '+') {
        ++p;
        if (p < e && *p == '-') return 0.0;
    }
    float value = 0.0f;
    const auto result = std::from_chars(p, e, value, std::chars_format::general);
    if (result.ec != std::errc{} || !std::isfinite(value)) return 0.0;
    return static_cast<double>(value);
}

bool exact_number(Field f, double& value)
{
    const char* p = f.p;
    const char* e = f.p + f.n;
    if (p < e && *p == '+') ++p;
    if (p == e || (*p == '-' && p != f.p)) return false;  // "+-3"
    // Only digits, a point, signs and an exponent: from_chars alone would take "inf" and "nan".
    for (const char* q = p; q < e; ++q)
        if (!((*q >= '0' && *q <= '9') || *q == '.' || *q == '-' || *q == '+' || *q == 'e' || *q == 'E')) return false;
    float v = 0.0f;
    const auto result = std::from_chars(p, e, v, std::chars_format::general);
    if (result.ec != std::errc{} || result.ptr != e || !std::isfinite(v)) return false;
    value = static_cast<double>(v);
    return true;
}

void copy_text(char* dest, std::size_t capacity, Field f)
{
    const std::size_t n = std::min(f.n, capacity - 1);
    std::memcpy(dest, f.p, n);
    dest[n] = '\0';
}

}  // namespace navtext
