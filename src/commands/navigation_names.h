#pragma once
// Name handling shared by the navigation commands.

#include <cstddef>

#include "commands/interpreter.h"

// The words from `first` up to the fourth of them, in capitals, joined with one blank, into `out`.
// False (and `out` empty) when there is no such word or more than four follow `first`.
bool name_words(const CommandLine& line, int first, char* out, std::size_t size);

// A runway ident ("KSFO 28R") belongs to the airport `code` when it starts with the code and a blank.
bool runway_of(const char* runway_ident, const char* code);

// A copy of `text` in capitals (at most size - 1 characters).
void upper_copy(char* out, std::size_t size, const char* text);
