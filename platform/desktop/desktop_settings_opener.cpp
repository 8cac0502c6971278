/*
 * Logs each request, then carries it out through the four functions of the launcher, so nothing
 * but systemLauncher touches the real desktop. The destination alone decides what opens; the
 * address is just logged.
 */
#include "platform/desktop/desktop_settings_opener.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>

#include "platform/log/logger.h"

namespace novra {

namespace {

const Logger& accessLog() {
    static const Logger logger("com.novra.app", "access");
    return logger;
}

struct SettingsProgram {
    const char* name;
    QStringList arguments;
};

// The notification pages of the common desktops' settings programs, in the order they are tried.
const std::vector<SettingsProgram>& notificationSettingsPrograms() {
    static const std::vector<SettingsProgram> programs = {
        {"gnome-control-center", {"notifications"}},
        {"systemsettings", {"kcm_notifications"}},
        {"xfce4-notifyd-config", {}},
    };
    return programs;
}

}  // namespace

// The application folder comes from the running QCoreApplication. Without one Qt returns an empty
// string, for which revealApplication opens nothing.
DesktopSettingsOpener::Launcher DesktopSettingsOpener::systemLauncher() {
    return {
        [](const QUrl& url) { return QDesktopServices::openUrl(url); },
        [](const QString& program, const QStringList& arguments) {
            return QProcess::startDetached(program, arguments);
        },
        [](const QString& name) { return QStandardPaths::findExecutable(name); },
        [] { return QCoreApplication::applicationDirPath(); },
    };
}

void DesktopSettingsOpener::openSettings(const std::string& address, const SettingsDestination& nearest) {
    // Logged before the switch, so a request with nowhere to go still leaves a trace.
    accessLog().info("settings requested: " + address);
    switch (nearest.kind) {
        case SettingsDestination::Kind::none:
            return;
        case SettingsDestination::Kind::folder:
            if (!nearest.folder.empty())
                launcher_.openUrl(QUrl::fromLocalFile(QString::fromStdString(nearest.folder)));
            return;
        case SettingsDestination::Kind::notificationSettings:
            for (const SettingsProgram& program : notificationSettingsPrograms()) {
                const QString path = launcher_.findExecutable(QString::fromLatin1(program.name));
                // A program that is not installed is passed over. With only systemsettings and
                // xfce4-notifyd-config present, the first entry is skipped, systemsettings starts
                // with kcm_notifications, and the third is not looked up.
                if (path.isEmpty()) continue;
                if (!launcher_.startDetached(path, program.arguments)) {
                    accessLog().error("could not start " + path.toStdString());
                }
                // The first installed program ends the search even if it failed to start, so one
                // request cannot open two settings windows.
                return;
            }
            return;
    }
}

void DesktopSettingsOpener::revealApplication() {
    accessLog().info("reveal application requested");
    const QString folder = launcher_.applicationFolder();
    // The folder holding the executable is opened; the executable itself is not selected in it.
    if (!folder.isEmpty()) launcher_.openUrl(QUrl::fromLocalFile(folder));
}

}  // namespace novra
