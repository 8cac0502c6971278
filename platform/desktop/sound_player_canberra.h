#pragma once
// Plays the named sounds through libcanberra as events of the desktop's sound theme (freedesktop names,
// so the freedesktop theme always has them). Silent, and quiet on the terminal, when there is no sound
// device or sound server.

#include "platform/desktop/sound_player.h"

struct ca_context;

namespace novra {

// True when a sound device (/dev/snd) or a sound server's socket (PULSE_SERVER, or pulse/native in
// XDG_RUNTIME_DIR, which PipeWire also serves) exists. Without either the audio library would only print
// errors on every sound.
bool hasSoundOutput();

class CanberraSoundPlayer : public SoundPlayer {
public:
    // Opens the sound system once, when `soundOutputPresent`; when it is not or opening fails, the player
    // stays silent for its whole life.
    explicit CanberraSoundPlayer(bool soundOutputPresent = hasSoundOutput());
    ~CanberraSoundPlayer() override;
    CanberraSoundPlayer(const CanberraSoundPlayer&) = delete;
    CanberraSoundPlayer& operator=(const CanberraSoundPlayer&) = delete;

    void play(SystemSound sound) override;
    bool isAvailable() const { return context_ != nullptr; }

private:
    ca_context* context_ = nullptr;
};

// The sound theme event that stands for each named sound.
const char* canberraEventID(SystemSound sound);

}  // namespace novra
