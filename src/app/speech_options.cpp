/*
 * Carries out the speech options: listing eSpeak NG voices, the one-shot --say, an early check of
 * a --voice or --rate given on the command line, and merging those with the stored settings for
 * the voice layer. Each of these builds a platform::speech::Synthesizer, either to use it or just
 * to see whether it can be created with the chosen voice and rate. A failure here is reported as
 * exit code 2, with one line on `err`.
 */
#include "app/speech_options.h"

#include <chrono>
#include <thread>

#include "platform/speech/audio.h"
#include "platform/speech/player.h"
#include "platform/speech/synthesizer.h"
#include "core/console.h"
#include "settings/settings_globals.h"
#include "voice/speech_output.h"

namespace ps = platform::speech;

int list_voices(std::FILE* out, std::FILE* err)
{
    std::string error;
    // Created with default options just to list what is installed. No voice choice is involved.
    const auto synth = ps::Synthesizer::create({}, error);
    if (!synth) {
        std::fprintf(err, "skyvane: %s\n", error.c_str());
        return 2;
    }
    for (const ps::VoiceInfo& v : synth->voices()) std::fprintf(out, "%s %s\n", v.language.c_str(), v.name.c_str());
    return 0;
}

int say_and_exit(const FrameOptions& o, std::FILE* err)
{
    ps::SynthOptions so;
    so.voice = o.voice;
    so.rate_wpm = o.rate_wpm;
    std::string error;
    const auto synth = ps::Synthesizer::create(so, error);
    if (!synth) {
        std::fprintf(err, "skyvane: %s\n", error.c_str());
        return 2;
    }
    ps::Audio audio = synth->synthesize(o.say, &error);
    // Counts as a failure only when there is no audio and an error was reported. Audio that comes
    // back with a message is still used.
    if (audio.samples.empty() && !error.empty()) {
        std::fprintf(err, "skyvane: --say: %s\n", error.c_str());
        return 2;
    }
    if (o.say_noise) ps::add_noise(audio, o.say_noise_dbfs, 1);
    // With --wav, the audio goes to the file and nothing is played.
    if (!o.say_wav.empty()) {
        if (!ps::write_wav(o.say_wav, audio, error)) {
            std::fprintf(err, "skyvane: --wav %s\n", error.c_str());
            return 2;
        }
        return 0;
    }
    ps::Player player([err](const std::string& line) { std::fprintf(err, "skyvane: %s\n", line.c_str()); });
    // Polls every 20 ms until playback ends, so the process does not exit while still speaking.
    // The player reports its own problems through the callback.
    if (player.start(audio))
        while (player.playing()) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return 0;
}

bool use_speech_options(const FrameOptions& o, std::string& error)
{
    // Only what was asked for on the command line is checked here: the default voice missing is
    // the run's speech failing, not the run. The synthesizers get their options once the
    // settings are read (apply_speech_settings).
    if (!o.voice_given && !o.rate_given) return true;
    ps::SynthOptions so;
    so.voice = o.voice;
    so.rate_wpm = o.rate_wpm;
    return ps::Synthesizer::create(so, error) != nullptr;
}

SpeechOutputOptions apply_speech_settings(const FrameOptions& o)
{
    SpeechOutputOptions out;
    // A --voice or --rate from the command line wins over the stored setting, field by field.
    out.voice = o.voice_given ? o.voice : speech_voice;
    out.rate_wpm = o.rate_given ? o.rate_wpm : speech_rate;
    out.record_dir = o.record_speech;
    if (!o.voice_given) {
        ps::SynthOptions so;
        so.voice = out.voice;
        so.rate_wpm = out.rate_wpm;
        std::string error;
        // Falls back only when the voice came from the settings and the error mentions "not
        // found". Other errors keep the voice, and the rate is kept either way.
        if (!ps::Synthesizer::create(so, error) && error.find("not found") != std::string::npos) {
            add_keyb_buffer(("Speech voice '" + out.voice + "' not found, using en-us.").c_str(), 0);
            out.voice = "en-us";
        }
    }
    set_speech_output_options(out);
    return out;
}
