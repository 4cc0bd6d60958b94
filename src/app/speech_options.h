#pragma once
// The command line's speech options: --list-voices, --say [--wav] [--noise], --voice and --rate
// checked before anything starts, and the options handed to the voice layer.

#include <cstdio>
#include <string>

#include "app/options.h"

// Prints one line per eSpeak NG voice: language, then name. 0, or 2 when eSpeak NG cannot start.
int list_voices(std::FILE* out, std::FILE* err);
// --say: speaks the text through the program's speech path (plays it, or writes --wav, with
// --noise added) and returns the exit code: 0, or 2 with one line on `err`.
int say_and_exit(const FrameOptions& options, std::FILE* err);
// Whether --voice and --rate can be spoken with; `error` names an unknown voice. On success the
// voice layer's synthesizers use them (and --record-speech).
bool use_speech_options(const FrameOptions& options, std::string& error);
