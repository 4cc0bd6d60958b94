#pragma once
// Sound as the speech code passes it around: mono 16-bit samples at a stated rate, to and from WAV
// files, resampled for the recogniser, and with noise added for tests of the recogniser.
// Levels are in dBFS relative to the full-scale sample value 32768: a constant signal of 32768
// would be 0 dBFS, a full-scale sine about -3 dBFS.

#include <cstdint>
#include <string>
#include <vector>

namespace platform::speech {

struct Audio {
    int sample_rate_hz = 0;
    std::vector<std::int16_t> samples;  // mono
    // Length in seconds; 0 without a rate.
    double duration_s() const;
};

// Writes a 16-bit mono PCM WAV file (replaced when it exists). False with "PATH: REASON".
bool write_wav(const std::string& path, const Audio& audio, std::string& error);

// Reads a 16-bit PCM WAV file (plain or extensible format); more than one channel is averaged to
// mono. Anything else (another encoding or width, no RIFF/WAVE header, missing or truncated
// chunks, unreadable, over 256 MiB) is refused with one line "PATH: REASON", `audio` emptied.
bool read_wav(const std::string& path, Audio& audio, std::string& error);

// The same sound at `rate_hz`, through libsamplerate's fastest band-limited sinc filter: it keeps
// 80 % of the lower Nyquist band (6.4 kHz at 16 kHz), which is ample for speech, at a fraction of
// the better filters' cost. The length scales with the rate ratio. A rate of 0 or less on either
// side, or a ratio beyond 256 either way, gives an empty Audio with rate 0.
Audio resample(const Audio& audio, int rate_hz);

// Adds Gaussian white noise whose RMS is `dbfs` (e.g. -55) to every sample, clipped to 16 bits.
// The same seed gives the same noise on every machine.
void add_noise(Audio& audio, double dbfs, std::uint64_t seed);

}  // namespace platform::speech
