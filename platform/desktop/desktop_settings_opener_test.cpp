/*
 * Drives the opener with a launcher that records calls instead of opening anything, and compares
 * the recordings and the captured log with what was requested.
 */
#include "platform/desktop/desktop_settings_opener.h"

#include <gtest/gtest.h>

#include "platform/log/logger.h"

namespace novra {
namespace {

struct Recorded {
    std::vector<QUrl> opened;
    std::vector<QStringList> started;  // program first, then its arguments
};

// The functions write into the caller's Recorded, which must therefore outlive the opener. The
// installed list is captured by copy because the parameter ends with this call.
DesktopSettingsOpener::Launcher recordingLauncher(Recorded& recorded, QStringList installed) {
    return {
        [&recorded](const QUrl& url) {
            recorded.opened.push_back(url);
            return true;
        },
        [&recorded](const QString& program, const QStringList& arguments) {
            recorded.started.push_back(QStringList{program} + arguments);
            return true;
        },
        [installed](const QString& name) {
            // Any listed name resolves under /usr/bin; an empty string stands for a program that
            // is not installed.
            return installed.contains(name) ? "/usr/bin/" + name : QString();
        },
        [] { return QStringLiteral("/opt/novra/bin"); },
    };
}

TEST(DesktopSettingsOpenerTest, LogsTheAddressAndOpensTheNearestPlace) {
    auto sink = std::make_shared<CapturingLogSink>();
    setLogSink(sink);
    Recorded recorded;
    // The first program in the opener's order is absent and two later ones are present, so the
    // test covers both skipping and stopping at the first match.
    DesktopSettingsOpener opener(recordingLauncher(recorded, {"systemsettings", "xfce4-notifyd-config"}));

    opener.openSettings("x-apple.systempreferences:downloads",
                        {SettingsDestination::Kind::folder, "/home/u/Down loads"});
    opener.openSettings("x-apple.systempreferences:notifications",
                        {SettingsDestination::Kind::notificationSettings, {}});
    opener.openSettings("x-apple.systempreferences:all-files", {});
    opener.revealApplication();
    // The sink is removed before the checks, so a failing ASSERT cannot leave it installed for
    // later tests.
    setLogSink(nullptr);

    EXPECT_EQ(recorded.opened,
              (std::vector<QUrl>{QUrl("file:///home/u/Down%20loads"), QUrl("file:///opt/novra/bin")}));
    EXPECT_EQ(recorded.started, (std::vector<QStringList>{{"/usr/bin/systemsettings", "kcm_notifications"}}));
    const auto entries = sink->entries();
    // Three settings requests and one reveal make four entries. The third, at index 2, opened
    // nothing and was still logged.
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries[2].message.find("x-apple.systempreferences:all-files"), std::string::npos);
}

TEST(DesktopSettingsOpenerTest, WithoutASettingsProgramNothingStarts) {
    Recorded recorded;
    DesktopSettingsOpener opener(recordingLauncher(recorded, {}));
    opener.openSettings("x-apple.systempreferences:notifications",
                        {SettingsDestination::Kind::notificationSettings, {}});
    // The folder list is checked too: a missing settings program must not lead to a file manager
    // window instead.
    EXPECT_TRUE(recorded.started.empty());
    EXPECT_TRUE(recorded.opened.empty());
}

}  // namespace
}  // namespace novra
