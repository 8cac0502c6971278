// The desktop's animation setting is read from the user's GTK settings; the program's own variable wins.

#include "app/ui/design/motion_preference.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using test::ScopedEnvironment;

TEST(MotionPreferenceTest, TheDesktopsAnimationSettingTurnsMotionOff) {
    struct Case {
        const char* folder;
        const char* line;  // null: no settings file
        bool reduced;
    };
    const Case cases[] = {
        {"gtk-3.0", "gtk-enable-animations=0", true},        {"gtk-4.0", "gtk-enable-animations=false", true},
        {"gtk-3.0", "gtk-enable-animations = False ", true}, {"gtk-3.0", "gtk-enable-animations=1", false},
        {"gtk-4.0", "gtk-theme-name=Adwaita", false},        {"gtk-3.0", nullptr, false},
    };
    ScopedEnvironment program("NOVRA_REDUCE_MOTION", std::nullopt);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "no settings");
        QTemporaryDir home;  // a new home each time, so nothing read before is reused
        ASSERT_TRUE(home.isValid());
        if (c.line) {
            ASSERT_TRUE(QDir(home.path()).mkpath(QLatin1String(c.folder)));
            QFile settings(home.filePath(QLatin1String(c.folder) + QStringLiteral("/settings.ini")));
            ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(QByteArray("[Settings]\n") + c.line + "\n");
        }
        ScopedEnvironment config("XDG_CONFIG_HOME", home.path().toStdString());
        EXPECT_EQ(reduceMotion(), c.reduced);
        ScopedEnvironment asked("NOVRA_REDUCE_MOTION", "1");
        EXPECT_TRUE(reduceMotion());
    }
}

}  // namespace
}  // namespace novra
