#pragma once
// The commands that report the flight in the copilot's voice, speak or spell text, start speech,
// show weather reports and name the program version.

#include <ctime>
#include <string>

#include "commands/interpreter.h"

// cmdsummary: writes cmdsummary.csv; the line then ends as unrecognized (claims nothing).
bool handle_cmdsummary(const CommandLine& l, bool& result);
// so, sr (alone): start speech output or recognition.
bool handle_speech_start(const CommandLine& l, bool& result);
// spell|speak <words>: the words joined by one blank, spelled or spoken.
bool handle_spell_speak(const CommandLine& l, bool& result);
// say <report>: the spoken reports.
bool handle_say(const CommandLine& l, bool& result);
// metar [icao]: the last local report in a box, or a request for the station's.
bool handle_metar(const CommandLine& l, bool& result);
// speakf <name>: speaks Books/<model>/<name>.txt or Books/<name>.txt line by line.
bool handle_speakf(const CommandLine& l, bool& result);
// version; whatcanisay (alone).
bool handle_version(const CommandLine& l, bool& result);

// The sentence of "say realtime" for a UTC and a local broken-down time.

std::string realtime_sentence(const struct tm& utc, const struct tm& local);
