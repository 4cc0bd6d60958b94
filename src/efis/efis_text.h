#pragma once
// Text helpers of the EFIS map: bounded formatting, the 255-byte cut and the font file lookup.

#include <string>

// Formats like printf into a buffer large enough for any map text ("%s (%s)" of two 255-byte
// fields reaches 513 bytes), then cuts the result to at most 255 bytes without splitting a UTF-8
// sequence.
std::string efis_format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));

// `text` cut to at most `max_bytes` bytes, never inside a UTF-8 sequence.
std::string efis_cut_utf8(const std::string& text, std::size_t max_bytes = 255);

// Code points of an 8-bit text: UTF-8 where it is valid, otherwise each byte as Latin-1.
std::u32string efis_decode_text(const char* text);

// The map's font file: Liberation Sans through fontconfig, else fontconfig's best sans match
// (logged); empty when fontconfig finds nothing.
std::string efis_find_font_file();
