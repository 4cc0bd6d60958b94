#include "platform/speech/synthesizer.h"

#include <espeak-ng/speak_lib.h>

#include <strings.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace platform::speech {

namespace {

// eSpeak NG's state and ours about it. Touched only by an Engine's thread while it holds
// g_espeak: normally there is one Engine, but a new one may start while the last is still
// finishing its line.
std::mutex g_espeak;
bool g_init_tried = false;
int g_sample_rate_hz = 0;  // 0: eSpeak NG is not usable
std::string g_init_error;
std::optional<std::string> g_voice;  // the voice and rate eSpeak NG holds now; unset / 0: unknown
int g_rate_wpm = 0;
std::vector<std::int16_t>* g_sink = nullptr;  // where the line being spoken goes

int on_samples(short* wav, int count, espeak_EVENT*)
{
    if (wav != nullptr && count > 0 && g_sink != nullptr) g_sink->insert(g_sink->end(), wav, wav + count);
    return 0;
}

bool ensure_initialised(std::string& error)
{
    // espeak_Initialize cannot be run a second time safely, so a failure is remembered.
    if (!g_init_tried) {
        g_init_tried = true;
        // DONT_EXIT: without its data eSpeak NG would otherwise end the process.
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate > 0) {
            g_sample_rate_hz = rate;
            espeak_SetSynthCallback(on_samples);
        } else {
            g_init_error = "eSpeak NG could not be initialised (is espeak-ng-data installed?)";
        }
    }
    if (g_sample_rate_hz <= 0) error = g_init_error;
    return g_sample_rate_hz > 0;
}

// The voice file of the voice whose own language (the first of its list) or name is `wanted`,
// ignoring case: "en-gb" is the language of the voice file "gmw/en", which eSpeak NG's lookup by
// name does not find under that language. Empty when there is none.
std::string voice_file_for(const std::string& wanted)
{
    const auto same = [](const char* a, const std::string& b) { return a && strcasecmp(a, b.c_str()) == 0; };
    const espeak_VOICE** all = espeak_ListVoices(nullptr);
    for (std::size_t i = 0; all != nullptr && all[i] != nullptr; ++i) {
        const espeak_VOICE* v = all[i];
        const char* language = v->languages != nullptr && v->languages[0] != '\0' ? v->languages + 1 : nullptr;
        if ((same(language, wanted) || same(v->name, wanted)) && v->identifier) return v->identifier;
    }
    return {};
}

bool set_voice(const std::string& voice)
{
    if (voice.empty()) return false;
    if (espeak_SetVoiceByName(voice.c_str()) == EE_OK) return true;
    const std::string file = voice_file_for(voice);
    return !file.empty() && espeak_SetVoiceByName(file.c_str()) == EE_OK;
}

bool use_options(const SynthOptions& options, std::string& error)
{
    if (options.voice != g_voice) {
        g_voice.reset();
        if (!set_voice(options.voice)) {
            error = "Speech voice '" + options.voice + "' not found";
            return false;
        }
        g_voice = options.voice;
        g_rate_wpm = 0;  // a voice file may set a rate of its own
    }
    if (options.rate_wpm != g_rate_wpm) {
        if (espeak_SetParameter(espeakRATE, options.rate_wpm, 0) != EE_OK) {
            error = "Speech rate " + std::to_string(options.rate_wpm) + " wpm refused";
            return false;
        }
        g_rate_wpm = options.rate_wpm;
    }
    return true;
}

bool blank(std::string_view text)
{
    for (char c : text)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') return false;
    return true;
}

}  // namespace

// The thread that owns eSpeak NG: runs the jobs handed to it, one at a time, in order.
class Engine {
public:
    Engine() : thread_([this] { loop(); }) {}
    ~Engine()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Runs `job` on the thread and returns its result.
    template <class F>
    std::invoke_result_t<F&> call(F job)
    {
        using R = std::invoke_result_t<F&>;
        auto task = std::make_shared<std::packaged_task<R()>>(std::move(job));
        std::future<R> result = task->get_future();
        {
            std::lock_guard lock(mutex_);
            jobs_.emplace_back([task] { (*task)(); });
        }
        wake_.notify_one();
        return result.get();
    }

    static std::shared_ptr<Engine> acquire()
    {
        static std::mutex m;
        static std::weak_ptr<Engine> current;
        std::lock_guard lock(m);
        std::shared_ptr<Engine> engine = current.lock();
        if (!engine) {
            engine = std::make_shared<Engine>();
            current = engine;
        }
        return engine;
    }

private:
    void loop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (stopping_) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            std::lock_guard espeak(g_espeak);
            job();
        }
    }

    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;  // last: starts once the members above exist
};

std::string cut_utf8(std::string_view text, std::size_t max_bytes)
{
    if (text.size() <= max_bytes) return std::string(text);
    std::size_t end = max_bytes;
    // Back off continuation bytes (10xxxxxx) to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
    return std::string(text.substr(0, end));
}

Synthesizer::Synthesizer(std::shared_ptr<Engine> engine, SynthOptions options, int sample_rate_hz)
    : engine_(std::move(engine)), options_(std::move(options)), sample_rate_hz_(sample_rate_hz)
{
}

Synthesizer::~Synthesizer() = default;

std::unique_ptr<Synthesizer> Synthesizer::create(const SynthOptions& options, std::string& error)
{
    error.clear();
    if (options.rate_wpm < espeakRATE_MINIMUM || options.rate_wpm > espeakRATE_MAXIMUM) {
        error = "Speech rate " + std::to_string(options.rate_wpm) + " wpm is outside " +
                std::to_string(espeakRATE_MINIMUM) + "-" + std::to_string(espeakRATE_MAXIMUM);
        return nullptr;
    }
    std::shared_ptr<Engine> engine = Engine::acquire();
    std::string why;
    const int rate = engine->call([&] {
        if (!ensure_initialised(why) || !use_options(options, why)) return 0;
        return g_sample_rate_hz;
    });
    if (rate <= 0) {
        error = why;
        return nullptr;
    }
    return std::unique_ptr<Synthesizer>(new Synthesizer(std::move(engine), options, rate));
}

Audio Synthesizer::synthesize(std::string_view text, std::string* error)
{
    if (error) error->clear();
    std::string line = cut_utf8(text, kMaxSpokenBytes);
    // eSpeak NG reads up to the first NUL; the rest of the line is still meant to be heard.
    for (char& c : line)
        if (c == '\0') c = ' ';
    Audio audio;
    audio.sample_rate_hz = sample_rate_hz_;
    // eSpeak NG gives a few milliseconds of silence even for nothing.
    if (blank(line)) return audio;
    std::string why;
    engine_->call([&] {
        if (!use_options(options_, why)) return;
        g_sink = &audio.samples;
        const espeak_ERROR r = espeak_Synth(line.c_str(), line.size() + 1, 0, POS_CHARACTER, 0,
                                            espeakCHARS_UTF8, nullptr, nullptr);
        g_sink = nullptr;
        if (r != EE_OK) {
            why = "eSpeak NG could not speak the line (error " + std::to_string(static_cast<int>(r)) + ")";
        }
    });
    if (!why.empty()) {
        audio.samples.clear();
        if (error) *error = why;
    }
    return audio;
}

std::vector<VoiceInfo> Synthesizer::voices()
{
    return engine_->call([] {
        std::vector<VoiceInfo> list;
        const espeak_VOICE** all = espeak_ListVoices(nullptr);
        for (std::size_t i = 0; all != nullptr && all[i] != nullptr; ++i) {
            const espeak_VOICE* v = all[i];
            VoiceInfo info;
            info.name = v->name ? v->name : "";
            // `languages` is a list of (priority byte, NUL-terminated name); the first one is the
            // voice's own.
            if (v->languages != nullptr && v->languages[0] != '\0') info.language = v->languages + 1;
            info.identifier = v->identifier ? v->identifier : "";
            list.push_back(std::move(info));
        }
        return list;
    });
}

}  // namespace platform::speech
