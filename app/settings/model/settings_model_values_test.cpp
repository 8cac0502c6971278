// The settings window's small value rules: its smallest frame, the version line and the automatic
// cleanup's status line.

#include <gtest/gtest.h>

#include <chrono>

#include "app/core/language/localized.h"
#include "app/settings/model/app_version_text.h"
#include "app/settings/model/schedule_status_text.h"
#include "app/settings/model/settings_window_frame.h"

namespace novra {
namespace {

struct FrameCase {
    QRect frame;
    std::optional<QRect> corrected;
};

TEST(SettingsWindowFrameTest, GrowsASmallFrameKeepingItsTopAndCentre) {
    const FrameCase cases[] = {
        // Both dimensions short: 40 to each side, the top edge stays.
        {{100, 200, 600, 400}, QRect(60, 200, 680, 520)},
        // At or above both thresholds: left alone although lower than 520.
        {{100, 200, 700, 515}, std::nullopt},
        // Only the width short: the height is raised too.
        {{100, 200, 600, 515}, QRect(60, 200, 680, 520)},
        // Only the height short: the width and the left edge stay.
        {{100, 200, 720, 500}, QRect(100, 200, 720, 520)},
        {{0, 0, 680, 520}, std::nullopt},
    };
    for (const FrameCase& c : cases) {
        EXPECT_EQ(settingsWindowMinimumFrame(c.frame), c.corrected)
            << c.frame.width() << "x" << c.frame.height();
        // A corrected frame needs no second correction.
        if (c.corrected) {
            EXPECT_EQ(settingsWindowMinimumFrame(*c.corrected), std::nullopt);
        }
    }
}

TEST(AppVersionTextTest, JoinsVersionAndADifferentBuild) {
    struct Case {
        std::optional<QString> version;
        std::optional<QString> build;
        QString text;
    };
    const Case cases[] = {
        {"2.1", "57", "2.1 (57)"},         {"2.1", "2.1", "2.1"},
        {"2.1", std::nullopt, "2.1"},      {std::nullopt, "57", "— (57)"},
        {std::nullopt, std::nullopt, "—"},
    };
    for (const Case& c : cases) EXPECT_EQ(appVersionText(c.version, c.build), c.text) << c.text.toStdString();
}

// Only a package's new versions come through the package manager; one installed under the home (or by
// hand elsewhere, or run from a build) comes again the way it was installed.
TEST(UpdatesHelpTextTest, OnlyAPackageIsUpdatedThroughThePackageManager) {
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    using Kind = SelfInstallation::Kind;
    for (const AppLanguage language : {AppLanguage::en, AppLanguage::de}) {
        applyLanguageBundle(language);
        const QString packaged = updatesHelpText(Kind::packaged);
        for (const Kind kind : {Kind::underHome, Kind::systemPrefix, Kind::notInstalled})
            EXPECT_NE(updatesHelpText(kind), packaged) << static_cast<int>(kind);
    }
    applyLanguageBundle(AppLanguage::en);
    EXPECT_TRUE(updatesHelpText(Kind::packaged).contains("through its package manager"));
    const QString home = updatesHelpText(Kind::underHome);
    EXPECT_FALSE(home.contains("through its package manager")) << home.toStdString();
    EXPECT_TRUE(home.contains("the way this one was installed")) << home.toStdString();
    setMainResourceDirectoryForTesting(std::nullopt);
}

class ScheduleStatusTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    // 2026-12-16 21:05:00 UTC.
    const Date evening = dateFromSecondsSince1970(1797455100);
};

TEST_F(ScheduleStatusTextTest, NamesTheLastRunThatHandledItemsElseTheNextRun) {
    const DateTextLocale utc{"en", "en_US", "UTC"};
    const DateTextLocale berlin{"en", "en_US", "Europe/Berlin"};
    const Date tomorrow = evening + std::chrono::hours(24);
    struct Case {
        std::optional<LastAutoCleanRun> last;
        std::optional<Date> next;
        DateTextLocale locale;
        QString text;
    };
    const Case cases[] = {
        {LastAutoCleanRun{evening, 3, 1'500'000}, tomorrow, utc,
         QString::fromUtf8("Last run: 1.5\u00a0MB freed on Dec 16, 2026, 9:05\u202fPM.")},
        // The same moment in another time zone.
        {LastAutoCleanRun{evening, 3, 1'500'000}, tomorrow, berlin,
         QString::fromUtf8("Last run: 1.5\u00a0MB freed on Dec 16, 2026, 10:05\u202fPM.")},
        // A run that handled nothing says when the next one comes.
        {LastAutoCleanRun{evening, 0, 0}, tomorrow, utc,
         QString::fromUtf8("Next run: Dec 17, 2026, 9:05\u202fPM.")},
        {std::nullopt, tomorrow, utc, QString::fromUtf8("Next run: Dec 17, 2026, 9:05\u202fPM.")},
        // Off: nothing to say.
        {std::nullopt, std::nullopt, utc, QString()},
    };
    for (const Case& c : cases) EXPECT_EQ(scheduleStatusText(c.last, c.next, c.locale), c.text);
}

}  // namespace
}  // namespace novra
