#include "core/speech_queue.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <random>

#include "core/console.h"
#include "core/console_lock.h"
#include "core/session_log.h"
#include "platform/clock/clock.h"
#include "settings/settings_globals.h"

char GlobalSpeechBuf[SPEECH_LINES][SPEECH_LINE_SIZE];
std::int32_t speechindex = 0;
bool speechenginefree = true;
bool speechstop = false;

namespace {

SpeechSynthFactory synth_factory = nullptr;
bool (*recognition_starter)() = nullptr;
bool recognition_missing_said = false;
bool speak_failure_said = false;  // the error of a failing synthesizer is said once per run of failures
std::unique_ptr<SpeechSynth> synth;  // main thread: made, used and released there

// At most `limit` bytes of `text`, never ending inside a UTF-8 sequence.
std::size_t utf8_prefix(const char* text, std::size_t limit)
{
    std::size_t n = std::strlen(text);
    if (n <= limit) return n;
    n = limit;
    while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;  // a continuation byte
    return n;
}

constexpr const char* alphabet[26] = {"Alpha",  "Bravo",   "Charlie", "Delta",  "Echo",    "Foxtrot", "Golf",
                                      "Hotel",  "India",   "Juliet",  "Kilo",   "Lima",    "Mike",    "November",
                                      "Oscar",  "Papa",    "Quebec",  "Romeo",  "Sierra",  "Tango",   "Uniform",
                                      "Victor", "Whiskey", "X-Ray",   "Yankee", "Zulu"};
constexpr const char* digits[10] = {"Zero", "One", "Two", "Three", "Four", "Five", "Six", "Seven", "Eight", "Nine"};

constexpr const char* affirms[8] = {"Ok, Sir.", "Good idea, Sir.", "Copy that.", "Affirm, Sir.",
                                    "Affirm.", "Copy.", "With great pleasure, Sir.", "With pleasure, Sir."};
constexpr const char* afterlandings[8] = {
    "Well done, good landing.",
    "Nice landing. Shall I order a cup of coffee, Sir ?",
    "That was a bit bumpy, Sir. Never mind.",
    "Good landing. Let us bring the crowd to the ramp, sir.",
    "Wonderful flight. What are your plans for tonight, Sir ?",
    "Great landing. I look forward to our next flight.",
    "You are such a great captain. Awesome flight, Sir.",
    "It was an honour flying with you, Sir."};

// A generator of our own, seeded with the program clock's whole seconds before every pick, so
// that two picks in the same second agree and nothing else's random numbers are disturbed.
char* pick(char* target, const char* const (&list)[8])
{
    std::minstd_rand generator(static_cast<std::minstd_rand::result_type>(platform::clock_tickcount_ms() / 1000 + 1));
    std::snprintf(target, SPEECH_LINE_SIZE, "%s", list[generator() % 8]);
    return target;
}

}  // namespace

void register_speech_synth_factory(SpeechSynthFactory factory) { synth_factory = factory; }

void register_speech_recognition_starter(bool (*start)()) { recognition_starter = start; }

bool start_speech_recognition()
{
    if (recognition_starter) return recognition_starter();
    if (!recognition_missing_said) write_dbgline("Speech recognition is not available in this build. ");
    recognition_missing_said = true;
    return false;
}

bool start_speech_output()
{
    if (!speechoutput) return false;
    stop_speech_output();
    std::string error;
    if (synth_factory) synth = synth_factory(error);
    if (!synth) {
        add_keyb_buffer("ERROR: Speech output initiate exception.", 1);
        return false;
    }
    std::lock_guard<std::mutex> guard(console_mutex());
    speechenginefree = true;  // a new synthesizer speaks nothing yet
    return true;
}

bool stop_speech_output()
{
    if (!synth) return false;
    synth.reset();  // its thread ends; a line cut off completes nothing more
    std::lock_guard<std::mutex> guard(console_mutex());
    speechenginefree = true;
    return true;
}

void speech_append_locked(const char* text)
{
    // Line 255 is the spare: with 255 waiting, what comes lands there and is never spoken.
    const std::size_t n = utf8_prefix(text, SPEECH_LINE_SIZE - 1);
    std::memcpy(GlobalSpeechBuf[speechindex], text, n);
    GlobalSpeechBuf[speechindex][n] = '\0';
    if (++speechindex >= SPEECH_LINES - 1) speechindex = SPEECH_LINES - 1;
}

void speak_if_required()
{
    if (synth) synth->poll();
    std::string head;
    {
        std::lock_guard<std::mutex> guard(console_mutex());
        if (!speechoutput || !speechenginefree || speechindex <= 0) return;
        if (speechstop) {
            speechindex = 0;
            speechstop = false;
            return;
        }
        head = GlobalSpeechBuf[0];
    }
    // Outside the lock: the started notification comes inside this call and takes it.
    if (synth && synth->speak_async(head)) {
        speak_failure_said = false;
        return;
    }
    // Said once per run of failures and on the console only: queued, the error would be the next
    // line to fail, every second, and bury the console.
    if (!speak_failure_said) add_keyb_buffer("ERROR: Speech output exception.", 0);
    speak_failure_said = true;
}

void speechSynth_SpeakStarted()
{
    std::lock_guard<std::mutex> guard(console_mutex());
    speechenginefree = false;
    if (speechindex <= 0) return;
    --speechindex;
    std::memmove(GlobalSpeechBuf[0], GlobalSpeechBuf[1], static_cast<std::size_t>(speechindex) * SPEECH_LINE_SIZE);
}

void speechSynth_SpeakCompleted()
{
    std::lock_guard<std::mutex> guard(console_mutex());
    speechenginefree = true;
}

void request_speech_stop()
{
    std::lock_guard<std::mutex> guard(console_mutex());
    if (speechindex > 0) speechstop = true;
}

std::string spelling(const char* text)
{
    std::string result;
    char previous = '\0';
    for (const char* p = text ? text : ""; *p; previous = *p++) {
        const auto c = static_cast<unsigned char>(*p);
        const char* word = nullptr;
        const bool after_digit = std::isdigit(static_cast<unsigned char>(previous)) != 0;
        if (after_digit && (c == 'R' || c == 'r'))
            word = "Right";  // runway designators: 27R
        else if (after_digit && (c == 'L' || c == 'l'))
            word = "Left";
        else if (std::isalpha(c) && c < 0x80)
            word = alphabet[std::toupper(c) - 'A'];
        else if (std::isdigit(c))
            word = digits[c - '0'];
        if (!word) continue;
        // The queue keeps 255 bytes: the spelling ends after the last whole word that fits.
        if (result.size() + 1 + std::strlen(word) > SPEECH_LINE_SIZE - 1) break;
        result += ' ';
        result += word;
    }
    return result;
}

void spell(const char* text)
{
    if (!speechoutput) {
        add_keyb_buffer("Speech output is disabled.", 0);
        return;
    }
    add_keyb_buffer(spelling(text).c_str(), 2);
}

char* randomaffirms(char* target) { return pick(target, affirms); }
char* randomafterlandings(char* target) { return pick(target, afterlandings); }

std::vector<std::string> speech_queue_lines()
{
    std::lock_guard<std::mutex> guard(console_mutex());
    std::vector<std::string> lines;
    for (int i = 0; i < speechindex; ++i) lines.emplace_back(GlobalSpeechBuf[i]);
    return lines;
}

void reset_speech_queue()
{
    std::lock_guard<std::mutex> guard(console_mutex());
    speechindex = 0;
    speechenginefree = true;
    speechstop = false;
}
