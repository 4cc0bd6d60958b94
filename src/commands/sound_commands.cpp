/*
 * Answers "play sound NAME" by writing a session-log line naming sounds/NAME.wav in capitals, cut
 * to 200 characters, instead of playing it.
 */
#include "commands/sound_commands.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "core/session_log.h"

bool handle_play_sound(const CommandLine& l, bool&)
{
    if (!l.is(0, "play") || !l.is(1, "sound") || l.count < 3) return false;
    std::string name = l.word(2);
    // The cast to unsigned char keeps std::toupper defined for bytes above 127.
    for (char& c : name) c = char(std::toupper(static_cast<unsigned char>(c)));
    char text[320];
    std::snprintf(text, sizeof text, "Sound sounds/%.200s.wav not played: no sound output in this build.",
                  name.c_str());
    write_dbgline(text);
    return true;
}
