#pragma once
// Speech on this machine, behind the core's speech seams (core/speech_queue.h): the program's
// start installs them once; start_speech_output and start_speech_recognition (core) then use what
// is installed here.

// Registers the voice layer's synthesizer maker and recogniser start with the core.
void install_voice();
// Stops the recogniser, waiting at most 500 ms for its thread. True when one was running.
bool stop_speech_recognition();
