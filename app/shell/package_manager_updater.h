#pragma once
// The update checks of this build: there is no update feed, because the system's package manager
// delivers new versions. A background check only notes that in the log; a check the user asks for says
// so in a message.

#include "app/shell/updater_controller.h"

namespace novra {

class PackageManagerUpdater : public UpdaterController::Updater {
public:
    void checkInBackground() override;
    void checkAtUserRequest() override;
};

}  // namespace novra
