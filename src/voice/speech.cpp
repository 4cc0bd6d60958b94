#include "voice/speech.h"

#include "core/session_log.h"
#include "core/speech_queue.h"
#include "voice/speech_output.h"

namespace {
bool recognition_said = false;

// This build has no recogniser yet: starting one says so in the session log, once until it is
// stopped again.
bool start_recognizer()
{
    if (!recognition_said) write_dbgline("Speech recognition is not available in this build. ");
    recognition_said = true;
    return false;
}
}  // namespace

void install_voice()
{
    register_speech_synth_factory(make_speech_synth);
    register_speech_recognition_starter(start_recognizer);
}

// Nothing is ever started in this build, so nothing is released.
bool stop_speech_recognition()
{
    recognition_said = false;
    return false;
}
