#include "voice/speech.h"

#include "core/session_log.h"

namespace {
bool output_said = false;
bool recognition_said = false;
}  // namespace

bool start_speech_output()
{
    if (!output_said) write_dbgline("Speech output is not available in this build. ");
    output_said = true;
    return false;
}

bool start_speech_recognition()
{
    if (!recognition_said) write_dbgline("Speech recognition is not available in this build. ");
    recognition_said = true;
    return false;
}

// Nothing is ever started in this build, so nothing is released.
bool stop_speech_output()
{
    output_said = false;
    return false;
}

bool stop_speech_recognition()
{
    recognition_said = false;
    return false;
}
