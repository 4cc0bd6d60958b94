/*
 * Tests WAV reading and writing, resampling and added noise. The AudioFiles fixture gives each
 * test a fresh temporary directory. The helpers assemble little-endian RIFF/WAVE bytes by hand, so
 * read_wav is checked against files that write_wav did not produce. Resampling and noise are
 * judged by their effect on sine waves and silence rather than by exact samples: pitch comes from
 * counting rising zero crossings, and level from the RMS helpers in levels.h.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "levels.h"
#include "platform/speech/audio.h"

namespace fs = std::filesystem;
namespace ps = platform::speech;

namespace {

class AudioFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep parallel runs and separate tests out of each
        // other's files; removing first clears anything an earlier run left at that path.
        dir_ = fs::temp_directory_path() /
               ("skyvane-audio-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    void put(const std::string& name, const std::string& bytes) const
    {
        // The temporary stream is destroyed at the end of the statement, which flushes and closes
        // the file before read_wav opens it.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    static std::string slurp(const std::string& p)
    {
        std::ifstream in(p, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    fs::path dir_;
};

// Appends the low 16 bits least significant byte first, as RIFF stores numbers: 0x1234 becomes
// 0x34, 0x12.
void le16(std::string& s, unsigned v)
{
    s.push_back(static_cast<char>(v & 0xFF));
    s.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void le32(std::string& s, std::uint32_t v)
{
    // Low half first, so 0x00010002 is written as 02 00 01 00.
    le16(s, v & 0xFFFF);
    le16(s, v >> 16);
}

// A WAV file built by hand, independently of write_wav: `fmt` is the format chunk's body,
// `between` any chunks placed before the data chunk.
std::string wav_bytes(const std::string& fmt, const std::string& data, const std::string& between = "",
                      std::uint32_t data_size_field = 0xFFFFFFFEu)
{
    std::string body = "WAVEfmt ";
    le32(body, static_cast<std::uint32_t>(fmt.size()));
    body += fmt;
    body += between;
    body += "data";
    // 0xFFFFFFFE is the default and means use the real data length; any other value is written
    // verbatim, letting a case declare a size that disagrees with the bytes that follow.
    le32(body, data_size_field == 0xFFFFFFFEu ? static_cast<std::uint32_t>(data.size()) : data_size_field);
    body += data;
    std::string file = "RIFF";
    // The RIFF size counts everything after itself: with a 16-byte format body and 10 data bytes
    // it is 4 (WAVE) + 8 + 16 + 8 + 10 = 46.
    le32(file, static_cast<std::uint32_t>(body.size()));
    return file + body;
}

std::string fmt_chunk(unsigned tag, unsigned channels, std::uint32_t rate, unsigned bits)
{
    // Byte rate and block align are derived from the other fields: mono 16-bit at 16000 Hz gives
    // 32000 bytes per second and 2 bytes per frame.
    std::string f;
    le16(f, tag);
    le16(f, channels);
    le32(f, rate);
    le32(f, rate * channels * bits / 8);
    le16(f, channels * bits / 8);
    le16(f, bits);
    return f;
}

// WAVE_FORMAT_EXTENSIBLE with the given sub-format (1: PCM, 3: float).
std::string extensible_fmt(unsigned sub_format, unsigned channels, std::uint32_t rate, unsigned bits)
{
    // Tag 0xFFFE, then the 22-byte extension: valid bits, a channel mask, and the 16-byte
    // sub-format field, whose first two bytes carry the sub-format code and whose remaining 14
    // bytes are fixed.
    std::string f = fmt_chunk(0xFFFE, channels, rate, bits);
    le16(f, 22);    // extension size
    le16(f, bits);  // valid bits
    le32(f, channels == 1 ? 0x4 : 0x3);
    le16(f, sub_format);
    f += std::string("\x00\x00\x00\x00\x10\x00\x80\x00\x00\xAA\x00\x38\x9B\x71", 14);
    return f;
}

std::string pcm16(const std::vector<std::int16_t>& s)
{
    std::string d;
    // The cast keeps the two's-complement bit pattern, so -1 is written as FF FF.
    for (std::int16_t v : s) le16(d, static_cast<std::uint16_t>(v));
    return d;
}

ps::Audio sine(int rate, double hz, double seconds, double amplitude)
{
    ps::Audio a;
    a.sample_rate_hz = rate;
    // Truncated, so 16000 Hz for 0.01 s gives 160 samples.
    const auto n = static_cast<std::size_t>(rate * seconds);
    for (std::size_t i = 0; i < n; ++i)
        a.samples.push_back(static_cast<std::int16_t>(std::lround(amplitude * std::sin(2 * M_PI * hz * i / rate))));
    return a;
}

// Frequency from rising zero crossings, ignoring the first and last 10 % (filter edges).
double frequency(const ps::Audio& a)
{
    // (rises - 1) whole periods lie between the first and last rise. For example, 100 periods over
    // 3636 samples at 16000 Hz gives 440.04 Hz. At least two rises are needed for there to be a
    // period to measure.
    const std::size_t from = a.samples.size() / 10, to = a.samples.size() - from;
    int rises = 0;
    std::size_t first = 0, last = 0;
    for (std::size_t i = from + 1; i < to; ++i)
        if (a.samples[i - 1] < 0 && a.samples[i] >= 0) {
            if (rises == 0) first = i;
            last = i;
            ++rises;
        }
    return (rises - 1) * static_cast<double>(a.sample_rate_hz) / static_cast<double>(last - first);
}

}  // namespace

TEST_F(AudioFiles, WavRoundTripIsBitExact)
{
    // A fixed seed makes any failing sample sequence reproducible.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> any(-32768, 32767);
    for (int rate : {22050, 16000, 8000}) {
        // Empty, single-sample and odd-length recordings cover the header-only and short cases.
        for (std::size_t n : {std::size_t{0}, std::size_t{1}, std::size_t{12345}}) {
            SCOPED_TRACE(std::to_string(rate) + " Hz, " + std::to_string(n) + " samples");
            ps::Audio out;
            out.sample_rate_hz = rate;
            for (std::size_t i = 0; i < n; ++i) out.samples.push_back(static_cast<std::int16_t>(any(gen)));
            // Puts both int16 extremes into the round trip.
            if (n > 1) {
                out.samples[0] = -32768;
                out.samples[1] = 32767;
            }
            std::string error;
            ASSERT_TRUE(ps::write_wav(path("a.wav"), out, error)) << error;
            // The header as any reader expects it: PCM, mono, 16 bits, the rate, the data size.
            const std::string bytes = slurp(path("a.wav"));
            // A 44-byte header with no extra chunks, then 2 bytes per mono sample.
            ASSERT_EQ(bytes.size(), 44 + 2 * n);
            EXPECT_EQ(bytes.substr(0, 4), "RIFF");
            EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
            // The format tag (1, PCM) and channel count (1), both little-endian.
            EXPECT_EQ(bytes.substr(20, 4), std::string("\x01\x00\x01\x00", 4));
            // Compares against the in-memory bytes of rate, which equal the file's little-endian
            // field on a little-endian host.
            EXPECT_EQ(bytes.substr(24, 4), std::string(reinterpret_cast<const char*>(&rate), 4));
            // Offset 34 is bits per sample, 16.
            EXPECT_EQ(bytes.substr(34, 2), std::string("\x10\x00", 2));
            ps::Audio in;
            ASSERT_TRUE(ps::read_wav(path("a.wav"), in, error)) << error;
            EXPECT_EQ(in.sample_rate_hz, rate);
            EXPECT_EQ(in.samples, out.samples);
        }
    }
}

TEST_F(AudioFiles, WriteWavReportsWhatFails)
{
    ps::Audio a = sine(16000, 440, 0.01, 1000);
    std::string error;
    // A parent directory that does not exist makes the open fail, and the message names the path.
    EXPECT_FALSE(ps::write_wav(path("no/such/dir/a.wav"), a, error));
    EXPECT_NE(error.find("no/such/dir/a.wav: cannot be written"), std::string::npos) << error;
    // A zero rate is refused even with samples present. The same error string is reused, so it
    // must now hold the new message.
    a.sample_rate_hz = 0;
    EXPECT_FALSE(ps::write_wav(path("b.wav"), a, error));
    EXPECT_NE(error.find("no sample rate"), std::string::npos) << error;
}

TEST_F(AudioFiles, ReadWavTakesPcmVariants)
{
    const std::vector<std::int16_t> left{1000, -2000, 32767, -32768, 3};
    const std::vector<std::int16_t> right{3000, -2000, 32767, -32768, 4};
    std::vector<std::int16_t> stereo;
    for (std::size_t i = 0; i < left.size(); ++i) {
        stereo.push_back(left[i]);
        stereo.push_back(right[i]);
    }
    // Averages, rounded half away from zero: (3 + 4) / 2 = 3.5 -> 4.
    const std::vector<std::int16_t> mixed{2000, -2000, 32767, -32768, 4};
    // A LIST chunk declaring 3 bytes occupies 4 because chunks are padded to even length; the
    // reader has to skip the pad byte to find the data chunk.
    std::string list_chunk = "LIST";
    le32(list_chunk, 3);
    list_chunk += std::string("abc\0", 4);  // odd size and its pad byte
    struct Case {
        const char* name;
        std::string bytes;
        int rate;
        std::vector<std::int16_t> samples;
    };
    // The last row declares 0xFFFFFFFF bytes of data. The reader must stop at the end of the file
    // and drop the lone trailing byte, yielding exactly the five samples.
    const Case cases[] = {
        {"mono", wav_bytes(fmt_chunk(1, 1, 16000, 16), pcm16(left)), 16000, left},
        {"stereo is averaged", wav_bytes(fmt_chunk(1, 2, 44100, 16), pcm16(stereo)), 44100, mixed},
        {"extensible PCM", wav_bytes(extensible_fmt(1, 1, 22050, 16), pcm16(left)), 22050, left},
        {"a chunk of odd size before the data", wav_bytes(fmt_chunk(1, 1, 8000, 16), pcm16(left), list_chunk), 8000,
         left},
        // A writer that streamed and never went back to fill in the size; half a sample at the end.
        {"data size left at its maximum", wav_bytes(fmt_chunk(1, 1, 16000, 16), pcm16(left) + "x", "", 0xFFFFFFFFu),
         16000, left},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        put("in.wav", c.bytes);
        ps::Audio a;
        std::string error;
        ASSERT_TRUE(ps::read_wav(path("in.wav"), a, error)) << error;
        EXPECT_EQ(a.sample_rate_hz, c.rate);
        EXPECT_EQ(a.samples, c.samples);
    }
}

TEST_F(AudioFiles, ReadWavRefusesWithOneLine)
{
    const std::string some = pcm16({1, 2, 3, 4});
    std::string garbage;
    std::mt19937 gen(3);
    for (int i = 0; i < 4000; ++i) garbage.push_back(static_cast<char>(gen()));
    std::string fmt_only = wav_bytes(fmt_chunk(1, 1, 16000, 16), "");
    fmt_only.resize(fmt_only.size() - 8);  // drop the data chunk's header
    struct Case {
        const char* name;
        std::string bytes;  // empty name below: not written (path of a missing file or a directory)
        std::string expect;
    };
    const Case cases[] = {
        {"garbage", garbage, "not a WAV file"},
        {"empty", "", "not a WAV file"},
        {"float samples", wav_bytes(fmt_chunk(3, 1, 16000, 32), some), "not 16-bit PCM (format 3, 32 bits"},
        {"8-bit PCM", wav_bytes(fmt_chunk(1, 1, 16000, 8), some), "not 16-bit PCM (format 1, 8 bits"},
        {"extensible float", wav_bytes(extensible_fmt(3, 1, 16000, 32), some), "not 16-bit PCM (format 3"},
        {"A-law", wav_bytes(fmt_chunk(6, 1, 8000, 16), some), "not 16-bit PCM (format 6"},
        {"no channels", wav_bytes(fmt_chunk(1, 0, 16000, 16), some), "no channels"},
        {"no rate", wav_bytes(fmt_chunk(1, 1, 0, 16), some), "sample rate 0 Hz"},
        {"no data chunk", fmt_only, "no data chunk"},
        {"truncated format", std::string("RIFF\x10\0\0\0WAVEfmt \x10\0\0\0\x01\0", 22), "truncated format chunk"},
        {"missing file", "", "cannot be read"},
        {"directory", "", "is a directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string p = path("in.wav");
        fs::remove(p);
        // Two rows are steered to a path that does not exist and to the directory itself; every
        // other row writes its bytes to in.wav.
        if (std::string(c.name) == "missing file") p = path("missing.wav");
        else if (std::string(c.name) == "directory") p = dir_.string();
        else put("in.wav", c.bytes);
        ps::Audio a;
        // Prefilled, so the checks below show that read_wav clears its output on every refusal.
        a.sample_rate_hz = 123;
        a.samples = {1, 2};
        std::string error;
        EXPECT_FALSE(ps::read_wav(p, a, error));
        // rfind at position 0 checks that the message starts with the path and a colon.
        EXPECT_EQ(error.rfind(p + ": ", 0), 0u) << error;
        EXPECT_NE(error.find(c.expect), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        EXPECT_EQ(a.sample_rate_hz, 0);
        EXPECT_TRUE(a.samples.empty());
    }
}

TEST(AudioResample, KeepsPitchLevelAndLength)
{
    struct Case {
        int from, to;
    };
    // Downsampling, upsampling, and a large reduction from 44100 to 8000.
    for (const Case c : {Case{22050, 16000}, Case{16000, 22050}, Case{44100, 8000}}) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const ps::Audio in = sine(c.from, 440.0, 1.0, 10000.0);
        const ps::Audio out = ps::resample(in, c.to);
        EXPECT_EQ(out.sample_rate_hz, c.to);
        // Length scales by to/from within two samples: 22050 samples resampled from 22050 to 16000
        // Hz give about 16000.
        EXPECT_NEAR(static_cast<double>(out.samples.size()), in.samples.size() * double(c.to) / c.from, 2.0);
        EXPECT_NEAR(out.duration_s(), 1.0, 0.001);
        EXPECT_NEAR(frequency(out), 440.0, 0.5);
        // A tenth at each end is skipped because the filter ramps there; the middle must keep the
        // input's RMS level within 0.1 dB.
        const std::size_t edge = out.samples.size() / 10;
        const std::vector<std::int16_t> middle(out.samples.begin() + edge, out.samples.end() - edge);
        EXPECT_NEAR(speech_test::rms_dbfs(middle), speech_test::rms_dbfs(in.samples), 0.1);
    }
}

TEST(AudioResample, EdgeCases)
{
    const ps::Audio in = sine(22050, 440.0, 0.1, 5000.0);
    const ps::Audio same = ps::resample(in, 22050);
    EXPECT_EQ(same.sample_rate_hz, 22050);
    EXPECT_EQ(same.samples, in.samples);
    // Empty input still takes the target rate.
    const ps::Audio empty = ps::resample(ps::Audio{16000, {}}, 8000);
    EXPECT_EQ(empty.sample_rate_hz, 8000);
    EXPECT_TRUE(empty.samples.empty());
    for (int bad : {0, -16000, 50}) {  // 50 Hz: a ratio beyond 1/256
        SCOPED_TRACE(bad);
        const ps::Audio out = ps::resample(in, bad);
        // A refused target rate yields rate 0 and no samples rather than a partial result.
        EXPECT_EQ(out.sample_rate_hz, 0);
        EXPECT_TRUE(out.samples.empty());
    }
    EXPECT_TRUE(ps::resample(ps::Audio{0, {1, 2, 3}}, 16000).samples.empty());
    // Full-scale square waves overshoot in the filter: clipped, never wrapped round.
    ps::Audio square{22050, {}};
    // Alternates 50 samples low and 50 high, a 220.5 Hz square wave at full scale in both
    // directions.
    for (int i = 0; i < 22050; ++i) square.samples.push_back((i / 50) % 2 ? 32767 : -32768);
    const ps::Audio sq = ps::resample(square, 16000);
    std::size_t wrapped = 0;
    for (std::size_t i = 1; i < sq.samples.size(); ++i)
        if (std::abs(sq.samples[i] - sq.samples[i - 1]) > 60000) ++wrapped;
    EXPECT_EQ(wrapped, 0u);
}

TEST(AudioNoise, LevelSeedAndClipping)
{
    for (double dbfs : {-55.0, -40.0, -20.0}) {
        SCOPED_TRACE(dbfs);
        // One second of silence, so the noise alone sets the measured level.
        ps::Audio a{16000, std::vector<std::int16_t>(16000, 0)};
        ps::add_noise(a, dbfs, 42);
        EXPECT_NEAR(speech_test::rms_dbfs(a.samples), dbfs, 0.3);
        double mean = 0;
        for (std::int16_t s : a.samples) mean += s;
        mean /= static_cast<double>(a.samples.size());
        // The mean of 16000 independent samples varies by sigma over sqrt(16000). At -40 dBFS,
        // sigma is 327.68, so the three-sigma bound is about 7.8.
        EXPECT_LT(std::abs(mean), 3.0 * 32768.0 * std::pow(10.0, dbfs / 20.0) / std::sqrt(16000.0));
    }
    // The same seed must give identical noise; a different seed must give different noise.
    ps::Audio a{16000, std::vector<std::int16_t>(1001, 100)}, b = a, c = a;
    ps::add_noise(a, -40, 1);
    ps::add_noise(b, -40, 1);
    ps::add_noise(c, -40, 2);
    EXPECT_EQ(a.samples, b.samples);
    EXPECT_NE(a.samples, c.samples);
    // Loud noise on a near full-scale signal saturates instead of wrapping to negative values.
    ps::Audio loud{16000, std::vector<std::int16_t>(16000, 32000)};
    ps::add_noise(loud, -20, 9);
    std::size_t at_top = 0;
    for (std::int16_t s : loud.samples) {
        // Anything below 15000 would mean a sample wrapped rather than saturated.
        EXPECT_GT(s, 15000);
        if (s == 32767) ++at_top;
    }
    // Requiring over a quarter of the samples at 32767 shows that positive excursions are clipped
    // at the top and not discarded.
    EXPECT_GT(at_top, 16000u / 4);
}
