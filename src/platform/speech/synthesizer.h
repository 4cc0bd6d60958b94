#pragma once
// Text to speech into memory with eSpeak NG. eSpeak NG keeps its state in globals and is not
// thread-safe, so one thread of this library owns it: every espeak_* call of the process happens
// there, and the callers' threads hand it texts and wait for the samples. The thread lives while
// any Synthesizer does.
//
// Texts are UTF-8 and plain: no SSML, no phoneme brackets, so "<speak>" or "[[a]]" in a line is
// read as text and never changes how the rest is spoken.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/speech/audio.h"

namespace platform::speech {

// The longest line spoken, in bytes of UTF-8.
inline constexpr std::size_t kMaxSpokenBytes = 255;

// The first `max_bytes` bytes of `text` or fewer, never ending inside a UTF-8 character.
std::string cut_utf8(std::string_view text, std::size_t max_bytes);

struct VoiceInfo {
    std::string name;        // "English (America)"
    std::string language;    // "en-us": what SynthOptions::voice takes
    std::string identifier;  // the voice file, "gmw/en-US"
};

struct SynthOptions {
    std::string voice = "en-us";  // a language such as "en-us" or a voice's name
    int rate_wpm = 140;           // words per minute, 80 to 450
};

class Engine;

class Synthesizer {
public:
    // A synthesizer speaking with `options`; null with `error` set when eSpeak NG cannot start
    // ("eSpeak NG could not be initialised ..."), the voice is unknown ("Speech voice 'X' not
    // found") or the rate is out of range. eSpeak NG is initialised once per process; a failed
    // initialisation is not retried.
    static std::unique_ptr<Synthesizer> create(const SynthOptions& options, std::string& error);

    // Speaks `text` (cut to kMaxSpokenBytes) into samples at eSpeak NG's rate (22050 Hz); blocks
    // until done. A text of nothing but white space gives no samples. On a failure of eSpeak NG
    // the samples are empty and `error`, when given, says why. Safe from any thread.
    Audio synthesize(std::string_view text, std::string* error = nullptr);

    // The voices eSpeak NG has, in its order.
    std::vector<VoiceInfo> voices();

    const SynthOptions& options() const { return options_; }
    int sample_rate_hz() const { return sample_rate_hz_; }

    // The last Synthesizer of the process stops the eSpeak NG thread. No line can be in progress
    // then (synthesize blocks on a live Synthesizer), so the thread ends at once.
    ~Synthesizer();
    Synthesizer(const Synthesizer&) = delete;
    Synthesizer& operator=(const Synthesizer&) = delete;

private:
    Synthesizer(std::shared_ptr<Engine> engine, SynthOptions options, int sample_rate_hz);
    std::shared_ptr<Engine> engine_;
    SynthOptions options_;
    int sample_rate_hz_ = 0;
};

}  // namespace platform::speech
