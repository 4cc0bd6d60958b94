#include "voice/speech_output.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <mutex>
#include <thread>

#include "core/session_log.h"
#include "core/snapshot.h"
#include "platform/clock/clock.h"
#include "platform/speech/player.h"
#include "platform/speech/synthesizer.h"

namespace ps = platform::speech;

namespace {

SpeechOutputOptions output_options;

// A line counts as spoken when it has been played and its length has passed on the simulated
// clock. On the real clock one thread of ours speaks: it synthesises the line, plays it, waits
// and tells the queue. On the virtual clock (a fast run) the line is synthesised within the call
// and its end is found by the main thread's poll: simulated time there runs far ahead of any
// other thread, and the lines must follow each other as they would in real time.
class EspeakSpeech final : public SpeechSynth {
public:
    EspeakSpeech(std::unique_ptr<ps::Synthesizer> synth, SpeechOutputOptions options)
        : synth_(std::move(synth)), options_(std::move(options)),
          player_([](const std::string& line) { write_dbgline(line.c_str()); }),
          paced_by_main_thread_(platform::clock_kind() == platform::ClockKind::virtual_clock)
    {
        if (!paced_by_main_thread_) thread_ = std::thread([this] { run(); });
    }

    ~EspeakSpeech() override
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        if (thread_.joinable()) thread_.join();  // a line in progress is cut off: no completion comes
    }

    bool speak_async(const std::string& text) override
    {
        const Line line{text, read_snapshot().simtime_s};
        if (paced_by_main_thread_) {
            if (speaking_) return false;
            const ps::Audio audio = synth_->synthesize(line.text);
            record(line, audio);
            player_.start(audio);
            speaking_ = true;
            end_s_ = line.start_s + audio.duration_s();
            start_s_ = line.start_s;
        } else {
            std::lock_guard<std::mutex> guard(lock_);
            // One line at a time: the queue starts the next only after this one's completion.
            if (stopping_ || !pending_.empty()) return false;
            pending_.push_back(line);
        }
        speechSynth_SpeakStarted();  // inside the call: the next event cannot start this line again
        wake_.notify_all();
        return true;
    }

    void poll() override
    {
        if (!paced_by_main_thread_ || !speaking_) return;
        if (!spoken(start_s_, end_s_)) return;
        speaking_ = false;
        speechSynth_SpeakCompleted();
    }

private:
    struct Line {
        std::string text;
        double start_s;  // simulated time when it was asked for
    };

    // Heard, and its length passed on the simulated clock; a clock that went back (a new
    // connection) counts as passed.
    bool spoken(double start_s, double end_s)
    {
        const double now_s = read_snapshot().simtime_s;
        return !player_.playing() && (now_s >= end_s || now_s < start_s);
    }

    void run()
    {
        for (;;) {
            Line line;
            {
                std::unique_lock<std::mutex> guard(lock_);
                wake_.wait(guard, [this] { return stopping_ || !pending_.empty(); });
                if (stopping_) return;
                line = pending_.front();
            }
            const ps::Audio audio = synth_->synthesize(line.text);
            record(line, audio);
            player_.start(audio);
            const double end_s = line.start_s + audio.duration_s();
            // Polled: the simulated clock belongs to the main thread.
            for (;;) {
                {
                    std::unique_lock<std::mutex> guard(lock_);
                    if (wake_.wait_for(guard, std::chrono::milliseconds(10), [this] { return stopping_; })) {
                        player_.stop();
                        return;
                    }
                }
                if (spoken(line.start_s, end_s)) break;
            }
            {
                std::lock_guard<std::mutex> guard(lock_);
                pending_.pop_front();
            }
            speechSynth_SpeakCompleted();
        }
    }

    // --record-speech: the line as NNN.wav and a line of the index (simulated time, text).
    void record(const Line& line, const ps::Audio& audio)
    {
        if (options_.record_dir.empty()) return;
        char name[32];
        std::snprintf(name, sizeof name, "%03d.wav", ++recorded_);
        const std::filesystem::path dir(options_.record_dir);
        std::string error;
        if (!ps::write_wav((dir / name).string(), audio, error)) {
            write_dbgline(("Speech not recorded: " + error).c_str());
            return;
        }
        if (std::FILE* index = std::fopen((dir / "index.txt").c_str(), "a")) {
            std::fprintf(index, "%.1f %s %s\n", line.start_s, name, line.text.c_str());
            std::fclose(index);
        }
    }

    std::unique_ptr<ps::Synthesizer> synth_;
    SpeechOutputOptions options_;
    ps::Player player_;  // used by one thread: the speaking one, or the main thread when paced there
    const bool paced_by_main_thread_;
    int recorded_ = 0;
    // Paced by the main thread: the line being spoken.
    bool speaking_ = false;
    double start_s_ = 0.0, end_s_ = 0.0;
    // Paced by our thread.
    std::mutex lock_;
    std::condition_variable wake_;
    std::deque<Line> pending_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace

void set_speech_output_options(const SpeechOutputOptions& options) { output_options = options; }

std::unique_ptr<SpeechSynth> make_speech_synth(std::string& error)
{
    ps::SynthOptions o;
    o.voice = output_options.voice;
    o.rate_wpm = output_options.rate_wpm;
    auto synth = ps::Synthesizer::create(o, error);
    if (!synth) {
        write_dbgline(("Speech output: " + error).c_str());
        return nullptr;
    }
    if (!output_options.record_dir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(output_options.record_dir, ec);
    }
    return std::make_unique<EspeakSpeech>(std::move(synth), output_options);
}
