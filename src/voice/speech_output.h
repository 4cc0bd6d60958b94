#pragma once
// The voice layer's synthesizer for the core's speech queue: eSpeak NG through platform/speech,
// played through SFML Audio, and paced by the simulated clock, so that a line counts as spoken
// only when it has been played and its length has passed in simulated time (without a sound card
// the pacing is the same, nothing is heard).

#include <memory>
#include <string>

#include "core/speech_queue.h"

struct SpeechOutputOptions {
    std::string voice = "en-us";  // eSpeak NG voice or language
    int rate_wpm = 140;           // words per minute
    std::string record_dir;       // non-empty: every spoken line also as DIR/NNN.wav, listed in DIR/index.txt
};

// Used by the synthesizers start_speech_output makes from now on (the program's start sets them).
void set_speech_output_options(const SpeechOutputOptions& options);

// A synthesizer as the core asks for one; null with `error` when eSpeak NG or the voice cannot
// be had.
std::unique_ptr<SpeechSynth> make_speech_synth(std::string& error);
