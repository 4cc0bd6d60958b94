#pragma once
// The command line's speech options: --list-voices, --say [--wav] [--noise], --voice and --rate
// checked before anything starts, and the options handed to the voice layer.

#include <cstdio>
#include <string>

#include "app/options.h"
#include "voice/speech_output.h"

// Prints one line per eSpeak NG voice: language, then name. 0, or 2 when eSpeak NG cannot start.
int list_voices(std::FILE* out, std::FILE* err);
// --say: speaks the text through the program's speech path (plays it, or writes --wav, with
// --noise added) and returns the exit code: 0, or 2 with one line on `err`.
int say_and_exit(const FrameOptions& options, std::FILE* err);
// Whether --voice and --rate can be spoken with; `error` names an unknown voice.
bool use_speech_options(const FrameOptions& options, std::string& error);
// After the settings are read: "SpeechVoice" and "SpeechRate" where the command line gave no
// --voice or --rate. A voice eSpeak NG does not have: "Speech voice 'X' not found, using en-us."
// on the console, and en-us. Returns what the synthesizers will use.
SpeechOutputOptions apply_speech_settings(const FrameOptions& options);
