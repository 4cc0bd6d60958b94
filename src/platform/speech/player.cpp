#include "platform/speech/player.h"

#include <AL/alc.h>
#include <AL/alext.h>
#include <SFML/Audio/Sound.hpp>
#include <SFML/Audio/SoundBuffer.hpp>

#include <cstring>
#include <optional>

namespace platform::speech {

namespace {

// Opens the default device the way SFML will and closes it again: SFML itself only writes a
// complaint to its error stream when there is none, and says nothing of the null driver.
// Empty: a device that plays; otherwise why there is none.
std::string look_for_device()
{
    ALCdevice* device = alcOpenDevice(nullptr);
    if (device == nullptr) return "the default device cannot be opened";
    const ALCchar* name = alcIsExtensionPresent(device, "ALC_ENUMERATE_ALL_EXT")
                              ? alcGetString(device, ALC_ALL_DEVICES_SPECIFIER)
                              : alcGetString(device, ALC_DEVICE_SPECIFIER);
    // OpenAL Soft's null driver calls its device this.
    const bool null_driver = name != nullptr && std::strcmp(name, "No Output") == 0;
    alcCloseDevice(device);
    return null_driver ? "OpenAL plays to no output" : "";
}

}  // namespace

struct Player::Impl {
    LogSink log;
    std::optional<std::string> no_device;  // unset: not looked for yet; empty: there is a device
    bool told = false;
    // Created only once a device is known to exist: SFML opens its device with the first of them.
    std::unique_ptr<sf::SoundBuffer> buffer;
    std::unique_ptr<sf::Sound> sound;
};

Player::Player(LogSink log) : impl_(std::make_unique<Impl>())
{
    impl_->log = std::move(log);
}

Player::~Player()
{
    // The sound before its buffer: SFML detaches a sound from a buffer that goes first, but a
    // sound playing a freed buffer is what this order rules out.
    if (impl_->sound) impl_->sound->stop();
    impl_->sound.reset();
    impl_->buffer.reset();
}

bool Player::has_device()
{
    if (!impl_->no_device) impl_->no_device = look_for_device();
    return impl_->no_device->empty();
}

bool Player::start(const Audio& audio)
{
    stop();
    if (audio.samples.empty() || audio.sample_rate_hz <= 0) return false;
    if (!has_device()) {
        if (!impl_->told && impl_->log) impl_->log("No sound device (" + *impl_->no_device + "): speech is not played");
        impl_->told = true;
        return false;
    }
    if (!impl_->buffer) {
        impl_->buffer = std::make_unique<sf::SoundBuffer>();
        impl_->sound = std::make_unique<sf::Sound>();
    }
    impl_->sound->resetBuffer();
    if (!impl_->buffer->loadFromSamples(audio.samples.data(), audio.samples.size(), 1,
                                        static_cast<unsigned>(audio.sample_rate_hz))) {
        if (impl_->log) impl_->log("Speech could not be played: SFML refused the samples");
        return false;
    }
    impl_->sound->setBuffer(*impl_->buffer);
    impl_->sound->play();
    return true;
}

bool Player::playing() const
{
    return impl_->sound && impl_->sound->getStatus() == sf::Sound::Playing;
}

void Player::stop()
{
    if (impl_->sound) impl_->sound->stop();
}

}  // namespace platform::speech
