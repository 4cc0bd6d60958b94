#pragma once
// Text helpers of the EFIS map: bounded formatting, the 255-byte cut and the font file lookup.

#include <functional>
#include <string>
#include <vector>

// Formats like printf into a buffer large enough for any map text ("%s (%s)" of two 255-byte
// fields reaches 513 bytes), then cuts the result to at most 255 bytes without splitting a UTF-8
// sequence.
std::string efis_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// `text` cut to at most `max_bytes` bytes, never inside a UTF-8 sequence.
std::string efis_cut_utf8(const std::string& text, std::size_t max_bytes = 255);

// Code points of an 8-bit text: UTF-8 where it is valid, otherwise each byte as Latin-1.
std::u32string efis_decode_text(const char* text);

// fontconfig's best match for a pattern: the file (empty: none), and its family in `family`.
using EfisFontMatcher = std::function<std::string(const char* pattern, std::string& family)>;

// The map's font file: Liberation Sans where the distributions install it, else through
// fontconfig, else fontconfig's best sans match (`note` says which; null: the note goes to the
// session log); empty when none is found. An installed file is taken only when it reads as a
// TrueType or OpenType font (what fontconfig names is taken as it comes).
std::string efis_find_font_file(std::string* note = nullptr);
// The same search over the given Liberation Sans files and matcher.
std::string efis_find_font_file(const std::vector<std::string>& liberation_files, const EfisFontMatcher& match,
                                std::string* note);
// True when `path` is a regular file starting like a TrueType or OpenType font.
bool efis_is_font_file(const std::string& path);
