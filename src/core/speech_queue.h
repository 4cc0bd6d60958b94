#pragma once
// The copilot's spoken lines: a fixed queue that add_keyb_buffer (core/console.h) feeds with the
// messages of mode 1 and 2, handed one at a time to the synthesizer by the simulator's one-second
// event. The synthesizer itself lives in the voice layer; the queue sees it through SpeechSynth,
// made by the factory the voice layer registers at start. Without one (a core on its own), starting
// speech output fails as a missing synthesizer does, and the lines wait.
//
// One lock guards the queue together with the console text: an append (any thread), the removal
// of the head (the synthesizer's started notification) and the stop request never interleave.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

inline constexpr int SPEECH_LINES = 256;      // line 255 is the spare: never counted, never spoken
inline constexpr int SPEECH_LINE_SIZE = 256;  // at most 255 bytes of a message are kept

extern char GlobalSpeechBuf[SPEECH_LINES][SPEECH_LINE_SIZE];  // line 0 is the head
extern std::int32_t speechindex;  // lines waiting, 0..255
extern bool speechenginefree;     // false from a line's start until its end
extern bool speechstop;           // drop every waiting line at the next chance

// What the queue asks of a synthesizer.
class SpeechSynth {
public:
    virtual ~SpeechSynth() = default;
    // Starts speaking `text` and returns at once. Before returning true it has called
    // speechSynth_SpeakStarted; speechSynth_SpeakCompleted follows (on any thread) once the line
    // has been played and its spoken length has passed on the program clock. False: nothing was
    // started and neither notification comes.
    virtual bool speak_async(const std::string& text) = 0;
    // Called on the main thread by every one-second event before it looks for a free synthesizer:
    // a synthesizer paced by the virtual clock completes its line here, so a fast run speaks
    // exactly as a real one would, whatever its threads are doing.
    virtual void poll() {}
};

// The voice layer's maker of synthesizers; null: none (the error text in `error`).
using SpeechSynthFactory = std::unique_ptr<SpeechSynth> (*)(std::string& error);
void register_speech_synth_factory(SpeechSynthFactory factory);

// With speech output on: a new synthesizer replaces any earlier one. Failing, "ERROR: Speech
// output initiate exception." to the console and the queue. True when a synthesizer runs.
bool start_speech_output();
// Releases the synthesizer (waiting for its thread). True when there was one.
bool stop_speech_output();

// Once a second (the simulator's event): starts the head line when the synthesizer is free.
void speak_if_required();
// The synthesizer's two notifications.
void speechSynth_SpeakStarted();
void speechSynth_SpeakCompleted();
// The copilot is to stop talking: the waiting lines go at the next one-second event that finds
// the synthesizer free (the line being spoken ends normally). Nothing while none is waiting.
void request_speech_stop();

// Queues the phonetic spelling of `text` (speech only): " Two Seven Left" for "27L".
void spell(const char* text);
// The spelling itself (what spell queues), cut after the last whole word within 255 bytes.
std::string spelling(const char* text);

// One stock phrase into `target` (256 bytes), returned: picks within one second of the program
// clock give the same phrase.
char* randomaffirms(char* target);
char* randomafterlandings(char* target);

// The waiting lines, head first (tests, the LAN server's status).
std::vector<std::string> speech_queue_lines();
// Empties the queue and resets the flags (start of a test, a new session).
void reset_speech_queue();

// The recogniser lives in the voice layer too: its start, registered at start-up (null: none,
// which the session log says once).
void register_speech_recognition_starter(bool (*start)());
bool start_speech_recognition();

// Appends `text` to the queue; the caller holds the console's lock (add_keyb_buffer does).
void speech_append_locked(const char* text);
