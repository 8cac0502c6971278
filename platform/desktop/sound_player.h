#pragma once
// The short named sounds that mark the steps of an operation, and who plays them. Needs no Qt: the
// screens and the Qt-free layers above the platform use the interface; the application plays through
// libcanberra (sound_player_canberra.h) and tests record.

#include <array>
#include <string_view>
#include <vector>

namespace novra {

enum class SystemSound {
    started,        // an activity starts ("Tink")
    finished,       // a scan or measurement completes ("Pop")
    succeeded,      // an operation succeeded ("Glass")
    partlyRefused,  // some items were refused by the safety policy and none failed ("Funk")
    failed,         // an operation failed or was refused as a whole ("Basso")
};

inline constexpr std::array<SystemSound, 5> kAllSystemSounds{SystemSound::started, SystemSound::finished,
                                                             SystemSound::succeeded,
                                                             SystemSound::partlyRefused, SystemSound::failed};

// "Tink", "Pop", "Glass", "Funk", "Basso".
inline std::string_view rawValue(SystemSound sound) {
    constexpr std::array<std::string_view, 5> names{"Tink", "Pop", "Glass", "Funk", "Basso"};
    return names[static_cast<std::size_t>(sound)];
}

class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    // Starts the sound and returns at once; when it cannot be played nothing happens and nothing is reported.
    virtual void play(SystemSound sound) = 0;
};

// Keeps what was played, for tests.
class RecordingSoundPlayer : public SoundPlayer {
public:
    void play(SystemSound sound) override { played.push_back(sound); }
    std::vector<SystemSound> played;
};

}  // namespace novra
