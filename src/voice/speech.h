#pragma once
// Spoken output and spoken commands. This build has neither yet: starting one says so in the
// session log, once until it is stopped again.

// Starts the synthesizer and its queue (the "SpeechOutput" switch). False: not available.
bool start_speech_output();
// Starts the recognizer with its phrase list (the "SpeechRecognition" switch). False: not available.
bool start_speech_recognition();
// Stop what was started, waiting at most 500 ms for their threads.
void stop_speech_output();
void stop_speech_recognition();
