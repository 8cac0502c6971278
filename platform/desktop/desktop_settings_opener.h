#pragma once
// Sends the user to the nearest place this desktop has for a settings address: the address is logged,
// then the folder concerned opens in the file manager, or the desktop's notification settings start
// when a known settings program is installed (fixed arguments, never a shell). Main thread only.

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

#include "platform/access/settings_opener.h"

namespace novra {

class DesktopSettingsOpener : public SettingsOpener {
public:
    // How the opener reaches the desktop; tests record instead.
    struct Launcher {
        std::function<bool(const QUrl&)> openUrl;
        // Starts `program` with `arguments` detached, without a shell.
        std::function<bool(const QString& program, const QStringList& arguments)> startDetached;
        // The absolute path of an installed program, or empty.
        std::function<QString(const QString& name)> findExecutable;
        // The folder holding the application's executable.
        std::function<QString()> applicationFolder;
    };
    static Launcher systemLauncher();

    explicit DesktopSettingsOpener(Launcher launcher = systemLauncher()) : launcher_(std::move(launcher)) {}

    void openSettings(const std::string& address, const SettingsDestination& nearest) override;
    void revealApplication() override;

private:
    Launcher launcher_;
};

}  // namespace novra
