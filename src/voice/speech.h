#pragma once
// Spoken output and spoken commands. This build has neither yet: starting one says so in the
// session log, once until it is stopped again.

// Starts the synthesizer and its queue (the "SpeechOutput" switch). False: not available.
bool start_speech_output();
// Starts the recognizer with its phrase list (the "SpeechRecognition" switch). False: not available.
bool start_speech_recognition();
// Stop what was started, waiting at most 500 ms for their threads. True when something was
// running and has been released (the shutdown logs only that).
bool stop_speech_output();
bool stop_speech_recognition();
