#pragma once
// Playing synthesised speech through SFML Audio (OpenAL). Without a sound device nothing is
// played and the caller's log hears it once; nothing aborts. OpenAL's "null" driver
// (ALSOFT_DRIVERS=null, as the tests run) is a device that plays into nothing, so it counts as
// none: what the caller sees is the same as on a machine without a sound card.
// One thread uses a Player; playback itself runs on OpenAL's thread.

#include <functional>
#include <memory>
#include <string>

#include "platform/speech/audio.h"

namespace platform::speech {

class Player {
public:
    using LogSink = std::function<void(const std::string&)>;

    explicit Player(LogSink log = {});
    ~Player();  // stops what plays
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // Stops what plays and starts `audio` (copied). False, nothing played: no samples or no rate,
    // or no sound device (the first time said through the log sink: "No sound device (REASON):
    // speech is not played").
    bool start(const Audio& audio);
    // True from a successful start until the sound has ended or was stopped.
    bool playing() const;
    void stop();

    // Whether the machine has a sound device to play on; looked for once per Player, at the
    // first start or here, whichever comes first.
    bool has_device();

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace platform::speech
