/*
 * Decides whether sound can be heard at all, maps each named sound to a theme event and plays it
 * through one libcanberra context. The context pointer is the player's whole state: the
 * constructor leaves it either open or null, and play and the destructor do nothing when it is
 * null.
 */
#include "platform/desktop/sound_player_canberra.h"

#include <canberra.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace novra {

bool hasSoundOutput() {
    std::error_code error;
    // The error_code overloads keep a missing /dev/snd from throwing; it just counts as no device.
    if (std::filesystem::is_directory("/dev/snd", error) && !std::filesystem::is_empty("/dev/snd", error))
        return true;
    const char* server = std::getenv("PULSE_SERVER");
    if (server && *server) return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative runtime folder is ignored, as its meaning would depend on the working directory.
    if (!runtime || runtime[0] != '/') return false;
    struct stat info {};
    return ::stat((std::string(runtime) + "/pulse/native").c_str(), &info) == 0 && S_ISSOCK(info.st_mode);
}

const char* canberraEventID(SystemSound sound) {
    switch (sound) {
        case SystemSound::started:
            return "audio-volume-change";  // a short tick
        case SystemSound::finished:
            return "message";
        case SystemSound::succeeded:
            return "complete";
        case SystemSound::partlyRefused:
            return "dialog-warning";
        case SystemSound::failed:
            return "dialog-error";
    }
    // Reached only by a value outside the enumeration; the switch has no default.
    return "bell";
}

CanberraSoundPlayer::CanberraSoundPlayer(bool soundOutputPresent) {
    if (!soundOutputPresent) return;
    if (ca_context_create(&context_) != CA_SUCCESS) {
        context_ = nullptr;
        return;
    }
    // The properties are name and value pairs, and the null pointer ends the list.
    ca_context_change_props(context_, CA_PROP_APPLICATION_NAME, "Novra", CA_PROP_APPLICATION_ID,
                            "com.novra.app", nullptr);
    if (ca_context_open(context_) != CA_SUCCESS) {
        // The context must be destroyed here: once the pointer is null, the destructor no longer
        // sees it.
        ca_context_destroy(context_);
        context_ = nullptr;
    }
}

CanberraSoundPlayer::~CanberraSoundPlayer() {
    if (context_) ca_context_destroy(context_);
}

void CanberraSoundPlayer::play(SystemSound sound) {
    if (!context_) return;
    // Asynchronous; a theme without the event or a device that went away only makes it fail, unreported.
    ca_context_play(context_, 0, CA_PROP_EVENT_ID, canberraEventID(sound), CA_PROP_EVENT_DESCRIPTION,
                    rawValue(sound).data(), CA_PROP_MEDIA_ROLE, "event", nullptr);
}

}  // namespace novra
