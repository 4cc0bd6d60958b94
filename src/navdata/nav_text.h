#pragma once
// Reading the navigation text files: lines cut into pieces of bounded length, fixed-column fields,
// numbers read from the leading characters of a field. Used by the navigation loaders only.

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>

namespace navtext {

// Opens a navigation text file for reading: a regular file of at most `max_bytes` (1 GiB by
// default; the world's largest is a few MB), else null. A directory or device where a file is
// expected is as good as no file: fopen would open a directory and read nothing from it.
std::FILE* open_text_file(const std::string& path, std::size_t max_bytes = std::size_t{1} << 30);

// One line (or piece of an over-long line) as the loaders see it.
struct Line {
    const char* text;   // the characters without the line end; valid until the next read
    std::size_t size;   // characters in text
    std::size_t length; // size plus one when the piece ended with a line end (the CR of CR LF is
                        // never counted): the length the rule "longer than N with its line end" tests
    bool line_end = false;  // the piece ended its line (later pieces belong to the next line)
};

// Reads a file sequentially in large blocks and hands out its lines. A line end is LF or CR LF (the
// CR is dropped). A piece holds at most `max_piece` characters counting its LF; a longer line is
// handed out as several pieces, each a line of its own. A NUL byte ends the text of its piece (the
// rest of that piece up to the line end is not seen). A final line without a line end is still a line.
class LineReader {
public:
    LineReader(std::FILE* file, std::size_t max_piece);
    ~LineReader();
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    // False when the file is exhausted.
    bool next(Line& line);

private:
    bool fill();  // moves the unread bytes to the front and reads more; false at end of file

    std::FILE* file_;
    std::size_t max_piece_;
    std::unique_ptr<char[]> buf_;
    std::size_t begin_ = 0, end_ = 0;
    bool eof_ = false;
};

// A field cut from a line: a view into the line's text.
struct Field {
    const char* p;
    std::size_t n;
};

// The characters at offsets [offset, offset + width) of the line, or to its end (width npos),
// stripped of leading blanks and tabs and trailing blanks, tabs and line feeds. A range running past
// the end of the line yields what exists, possibly nothing.
inline constexpr std::size_t to_end = static_cast<std::size_t>(-1);
Field column(const Line& line, std::size_t offset, std::size_t width);

// The decimal number at the start of the field (50.0333 and 50.0333N both read 50.0333), rounded to
// single precision. A field that does not start with a number, or holds one that is not finite in
// single precision, reads 0. Independent of the C locale.
double number(Field f);

// The field as a number and nothing else (an optional '+' or '-', digits, a point, an exponent),
// rounded to single precision as number() does; false for an empty field, trailing characters, "nan",
// "inf", or a value beyond single precision ("1e999"). Independent of the C locale.
bool exact_number(Field f, double& value);

// Copies the field into a text buffer of `capacity` bytes, cut to capacity - 1 characters, NUL-terminated.
void copy_text(char* dest, std::size_t capacity, Field f);

}  // namespace navtext
