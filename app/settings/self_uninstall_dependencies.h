#pragma once
// What the self-uninstall does to the running application, built over its shared objects: the
// automatic cleanup stopped, the data folders, the program files and the preference file moved to the
// Trash on a removal thread by one remover that keeps no history, the widget documents, saved folder
// access and shown notifications cleared, and the quit.

#include <QObject>
#include <functional>
#include <optional>
#include <string>

#include "app/settings/model/self_uninstaller.h"

namespace novra {

class PreferenceStore;
struct SettingsContext;

// Where the Novra at `executable` (this program when none) is installed, with the user's program files
// checked against the removal rules now: a file that may not go keeps them all, with its reason.
SelfInstallation currentSelfInstallation(const PreferenceStore& preferences,
                                         const std::optional<std::string>& executable = std::nullopt);

// The application's dependencies. Removals run on a thread of their own registered with the
// context's removal runs (a quit waits for the item in hand and stops the rest); their results come
// back to `receiver` (the uninstaller) on the main thread. `terminateApp` quits for real.
SelfUninstaller::Dependencies standardSelfUninstallDependencies(const SettingsContext& context,
                                                                QObject* receiver,
                                                                std::function<void()> terminateApp);

}  // namespace novra
