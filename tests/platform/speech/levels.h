#pragma once
// Levels of test sound, in dBFS relative to the sample value 32768 (as platform/speech/audio.h).

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace speech_test {

inline double rms(const std::int16_t* s, std::size_t n)
{
    if (n == 0) return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < n; ++i) sum += static_cast<double>(s[i]) * s[i];
    return std::sqrt(sum / static_cast<double>(n));
}

inline double to_dbfs(double rms_value) { return rms_value > 0 ? 20.0 * std::log10(rms_value / 32768.0) : -200.0; }

inline double rms_dbfs(const std::vector<std::int16_t>& s) { return to_dbfs(rms(s.data(), s.size())); }

// Sound cut into frames of `frame` samples, each loud (above `floor_dbfs`) or quiet.
struct Frames {
    std::size_t voiced = 0, total = 0;
    double voiced_rms_dbfs = -200.0;   // over the loud frames together
    std::size_t longest_quiet_run = 0;  // in frames
};

inline Frames frames(const std::vector<std::int16_t>& s, std::size_t frame, double floor_dbfs = -60.0)
{
    Frames f;
    double sum = 0.0;
    std::size_t quiet_run = 0;
    for (std::size_t at = 0; at + frame <= s.size(); at += frame) {
        ++f.total;
        const double r = rms(s.data() + at, frame);
        if (to_dbfs(r) > floor_dbfs) {
            ++f.voiced;
            sum += r * r;
            quiet_run = 0;
        } else if (++quiet_run > f.longest_quiet_run) {
            f.longest_quiet_run = quiet_run;
        }
    }
    if (f.voiced > 0) f.voiced_rms_dbfs = to_dbfs(std::sqrt(sum / static_cast<double>(f.voiced)));
    return f;
}

}  // namespace speech_test
