/*
 * Moves mono 16-bit sound between memory, WAV files, libsamplerate and a reproducible noise
 * generator. write_wav builds the whole file, a 44-byte header plus the samples, in a string and
 * then writes it at once. read_wav walks the RIFF chunks after the 12-byte header, takes its
 * settings from the format chunk, and averages the channels of the first data chunk into mono.
 * resample passes the samples through float arrays and src_simple. add_noise draws Gaussian values
 * by Box-Muller from a generator seeded by the caller.
 */
#include "platform/speech/audio.h"

#include <samplerate.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>

#include "platform/files/read_file.h"

namespace platform::speech {

namespace {

// 256 << 20 = 268,435,456 bytes. Files larger than this are refused when read.
constexpr std::size_t kMaxWavBytes = 256u << 20;

// Little-endian, low byte first: 0x1234 is pushed as 0x34 and then 0x12.
void put_u16(std::string& out, unsigned v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put_u32(std::string& out, std::uint32_t v)
{
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}
// The caller must keep at + 1 inside the string. Casting through unsigned char keeps bytes of 0x80
// and above from sign-extending.
unsigned get_u16(const std::string& in, std::size_t at)
{
    return static_cast<unsigned char>(in[at]) | static_cast<unsigned>(static_cast<unsigned char>(in[at + 1])) << 8;
}
std::uint32_t get_u32(const std::string& in, std::size_t at)
{
    return get_u16(in, at) | static_cast<std::uint32_t>(get_u16(in, at + 2)) << 16;
}

std::int16_t clip16(double v)
{
    if (v >= 32767.0) return 32767;
    if (v <= -32768.0) return -32768;
    return static_cast<std::int16_t>(std::lround(v));
}

// splitmix64: small, fast, and the same sequence on every platform (std::normal_distribution is not).
std::uint64_t next_random(std::uint64_t& state)
{
    // The state advances by a constant on each call, and the output is a mix of the new state, so
    // a given seed always yields the same sequence.
    std::uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}
// Uniform in (0, 1]: never 0, so that the logarithm below is finite.
double next_unit(std::uint64_t& state) { return (static_cast<double>(next_random(state) >> 11) + 1.0) * 0x1.0p-53; }

}  // namespace

// For example, 16,000 samples at 16,000 Hz last 1.0 s.
double Audio::duration_s() const
{
    return sample_rate_hz > 0 ? static_cast<double>(samples.size()) / sample_rate_hz : 0.0;
}

bool write_wav(const std::string& path, const Audio& audio, std::string& error)
{
    error.clear();
    if (audio.sample_rate_hz <= 0) {
        error = path + ": no sample rate to write";
        return false;
    }
    const std::size_t data_bytes = audio.samples.size() * 2;
    // The RIFF size field must hold 36 + data_bytes in 32 bits, so the data may be at most 2^32 -
    // 1 - 36 bytes.
    if (data_bytes > std::numeric_limits<std::uint32_t>::max() - 36) {
        error = path + ": too long for a WAV file";
        return false;
    }
    std::string bytes;
    // 44 bytes of header: 12 for RIFF, its size and WAVE, 24 for the fmt chunk (8 of header, 16 of
    // body), and 8 for the data chunk header.
    bytes.reserve(44 + data_bytes);
    bytes += "RIFF";
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk
    // and 8 for the data header, which is 36, plus the samples.
    put_u32(bytes, static_cast<std::uint32_t>(36 + data_bytes));
    bytes += "WAVEfmt ";
    put_u32(bytes, 16);
    put_u16(bytes, 1);  // PCM
    put_u16(bytes, 1);  // channels
    put_u32(bytes, static_cast<std::uint32_t>(audio.sample_rate_hz));
    // One channel of 2 bytes per frame, so 16,000 Hz gives 32,000 bytes per second.
    put_u32(bytes, static_cast<std::uint32_t>(audio.sample_rate_hz) * 2);  // bytes per second
    put_u16(bytes, 2);                                                     // bytes per frame
    put_u16(bytes, 16);                                                    // bits per sample
    bytes += "data";
    put_u32(bytes, static_cast<std::uint32_t>(data_bytes));
    // The cast writes negative samples in two's complement: -1 becomes 0xFFFF.
    for (std::int16_t s : audio.samples) put_u16(bytes, static_cast<std::uint16_t>(s));

    // The file is opened only after every check has passed, so a refusal above leaves an existing
    // file untouched.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        error = path + ": cannot be written (" + std::strerror(errno) + ")";
        return false;
    }
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    // Checked after close, so a failure while flushing buffered bytes is reported as well as a
    // failed write.
    if (!out) {
        error = path + ": write error";
        return false;
    }
    return true;
}

bool read_wav(const std::string& path, Audio& audio, std::string& error)
{
    // Reset first, so every failing return below leaves audio empty with rate 0.
    audio = Audio{};
    error.clear();
    std::string bytes;
    if (ReadResult r = read_regular_file(path, kMaxWavBytes, bytes); !r) {
        error = r.message;
        return false;
    }
    auto fail = [&](const std::string& why) {
        error = path + ": " + why;
        return false;
    };
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
        return fail("not a WAV file (no RIFF/WAVE header)");

    bool have_fmt = false;
    unsigned channels = 0;
    std::uint32_t rate = 0;
    std::size_t at = 12;
    // Each chunk starts with an 8-byte header, a 4-byte id and a 32-byte size. Because of this
    // condition, body never passes bytes.size() and available never underflows.
    while (at + 8 <= bytes.size()) {
        const std::string id = bytes.substr(at, 4);
        const std::uint32_t size = get_u32(bytes, at + 4);
        const std::size_t body = at + 8;
        const std::size_t available = bytes.size() - body;
        if (id == "fmt ") {
            // Checks that the fields read below, up to offset 16 of the body, lie inside the file.
            if (size < 16 || size > available) return fail("truncated format chunk");
            unsigned tag = get_u16(bytes, body);
            channels = get_u16(bytes, body + 2);
            rate = get_u32(bytes, body + 4);
            const unsigned bits = get_u16(bytes, body + 14);
            // WAVE_FORMAT_EXTENSIBLE: the encoding is the first two bytes of the sub-format GUID.
            if (tag == 0xFFFE) {
                if (size < 40) return fail("truncated format chunk");
                // In the extensible layout, 2 bytes of extension size, 2 of valid bits and 4 of
                // channel mask follow the 16 basic bytes, so the sub-format begins at offset 24.
                tag = get_u16(bytes, body + 24);
            }
            if (tag != 1 || bits != 16)
                return fail("not 16-bit PCM (format " + std::to_string(tag) + ", " + std::to_string(bits) +
                            " bits per sample)");
            if (channels == 0) return fail("no channels");
            // The upper bound also keeps the later cast to int in range.
            if (rate == 0 || rate > 1'000'000) return fail("unusable sample rate " + std::to_string(rate) + " Hz");
            // A later fmt chunk overwrites these values before any data chunk is read.
            have_fmt = true;
        } else if (id == "data") {
            if (!have_fmt) return fail("data before the format chunk");
            // A writer that streamed may leave the size at its maximum: take what is there, in
            // whole frames.
            const std::size_t frame_bytes = 2u * channels;
            // For stereo, frame_bytes is 4. A size field of 0xFFFFFFFF with 1,002 bytes present
            // gives 250 frames, and the last 2 bytes are dropped.
            const std::size_t frames = std::min<std::size_t>(size, available) / frame_bytes;
            audio.sample_rate_hz = static_cast<int>(rate);
            audio.samples.resize(frames);
            for (std::size_t f = 0; f < frames; ++f) {
                // Even 65,535 channels of -32,768 sum to -2,147,450,880, which fits a 32-bit long.
                long sum = 0;
                for (unsigned c = 0; c < channels; ++c)
                    sum += static_cast<std::int16_t>(get_u16(bytes, body + f * frame_bytes + 2u * c));
                // The mean of int16 values stays within int16 range. Samples 3 and 4 give 3.5,
                // which rounds to 4.
                audio.samples[f] = static_cast<std::int16_t>(
                    std::lround(static_cast<double>(sum) / static_cast<double>(channels)));
            }
            // Reading stops at the first data chunk, so any later chunks are ignored.
            return true;
        }
        // Chunks are padded to an even length.
        at = body + static_cast<std::size_t>(size) + (size & 1u);
    }
    return fail(have_fmt ? "no data chunk" : "no format chunk");
}

Audio resample(const Audio& audio, int rate_hz)
{
    // {} is an Audio with rate 0 and no samples.
    if (audio.sample_rate_hz <= 0 || rate_hz <= 0) return {};
    const double ratio = static_cast<double>(rate_hz) / audio.sample_rate_hz;
    // Keeps the ratio between 1/256 and 256. For example, 8 kHz to 16 kHz is 2.0.
    if (ratio > 256.0 || ratio < 1.0 / 256.0) return {};
    Audio out;
    out.sample_rate_hz = rate_hz;
    // Nothing to convert: the samples are copied unchanged under the new rate.
    if (rate_hz == audio.sample_rate_hz || audio.samples.empty()) {
        out.samples = audio.samples;
        return out;
    }
    const long in_frames = static_cast<long>(audio.samples.size());
    std::vector<float> in(audio.samples.size());
    src_short_to_float_array(audio.samples.data(), in.data(), static_cast<int>(in_frames));
    // The headroom is for the filter's rounding. For 1,000 frames from 44,100 Hz to 16,000 Hz, the
    // ratio is about 0.3628, ceil gives 363, and the capacity is 379.
    const long out_capacity = static_cast<long>(std::ceil(static_cast<double>(in_frames) * ratio)) + 16;
    std::vector<float> converted(static_cast<std::size_t>(out_capacity));
    SRC_DATA data{};
    data.data_in = in.data();
    data.input_frames = in_frames;
    data.data_out = converted.data();
    data.output_frames = out_capacity;
    data.src_ratio = ratio;
    // On any libsamplerate error the result is an empty Audio, not a partial one.
    if (src_simple(&data, SRC_SINC_FASTEST, 1) != 0) return {};
    // Only the frames actually produced are kept, which may be fewer than the capacity.
    out.samples.resize(static_cast<std::size_t>(data.output_frames_gen));
    // Clips rather than wraps where the filter overshoots full scale.
    src_float_to_short_array(converted.data(), out.samples.data(), static_cast<int>(data.output_frames_gen));
    return out;
}

void add_noise(Audio& audio, double dbfs, std::uint64_t seed)
{
    // Converts dBFS to an RMS amplitude: -55 dBFS gives 32768 × 10^(-2.75) ≈ 58.3.
    const double sigma = 32768.0 * std::pow(10.0, dbfs / 20.0);
    std::uint64_t state = seed;
    constexpr double kTwoPi = 6.283185307179586;
    // Steps by two because each draw yields two values. For an odd count, the last sample takes
    // only the cosine value, and the sine value is dropped.
    for (std::size_t i = 0; i < audio.samples.size(); i += 2) {
        // Box-Muller: two independent normal values per pair of uniform ones.
        const double r = sigma * std::sqrt(-2.0 * std::log(next_unit(state)));
        const double phi = kTwoPi * next_unit(state);
        // The sample is widened to double before the noise is added, so the sum cannot wrap before
        // clip16 limits it.
        audio.samples[i] = clip16(audio.samples[i] + r * std::cos(phi));
        if (i + 1 < audio.samples.size()) audio.samples[i + 1] = clip16(audio.samples[i + 1] + r * std::sin(phi));
    }
}

}  // namespace platform::speech
