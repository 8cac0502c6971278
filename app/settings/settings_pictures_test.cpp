// The settings window's six tabs as a user meets them, at the smallest window and at two larger ones, in
// English, German and Arabic, in the app's light palette and under a dark palette the desktop sets.
// Pictures go to the build folder's screenshots/ for a person to look at; the checks catch a window the
// content forced larger and texts cut or squeezed.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <tuple>

#include "app/core/safety/user_whitelist_store.h"
#include "app/settings/activity_view.h"
#include "app/settings/settings_root_view.h"
#include "app/settings/settings_test_fixture.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"
#include "tests/support/pictures.h"
#include "tests/support/qt_wait.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using test::processEventsUntil;

class SettingsPicturesTest : public test::SettingsFixture,
                             public ::testing::WithParamInterface<test::PictureCombination> {
protected:
    void SetUp() override {
        SettingsFixture::SetUp();
        following = Palette::followDesktop();
    }
    void TearDown() override {
        following.reset();
        QApplication::setPalette(original);
        SettingsFixture::TearDown();
    }

    std::string name(const QString& tab) const {
        return test::pictureName("settings-" + tab.toStdString(), GetParam());
    }

    // Each tab lies inside the bar and the window, wide enough for its symbol and its whole name, and no
    // scroll arrow shows.
    static void expectWholeTabs(const QTabBar& bar, const QWidget& window) {
        const QFontMetrics metrics(bar.font());
        for (int i = 0; i < bar.count(); ++i) {
            SCOPED_TRACE(bar.tabText(i).toStdString());
            const QRect tab = bar.tabRect(i);
            EXPECT_TRUE(bar.rect().contains(tab)) << "the tab is cut by its bar";
            EXPECT_TRUE(window.rect().contains(QRect(bar.mapTo(&window, tab.topLeft()), tab.size())))
                << "the tab is cut by the window";
            EXPECT_GE(tab.width(), metrics.horizontalAdvance(bar.tabText(i)) + bar.iconSize().width())
                << "the name is cut";
        }
        for (const QToolButton* arrow : bar.findChildren<QToolButton*>())
            EXPECT_FALSE(arrow->isVisible()) << "a scroll arrow hides tabs";
    }

    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
};

TEST_P(SettingsPicturesTest, EveryTabShowsWholeAndReadable) {
    const auto& [windowSize, language, dark] = GetParam();
    if (dark) QApplication::setPalette(test::darkDesktopPalette());
    context->localization.setLanguageOverride(appLanguageFromRaw(language));
    seedHistory();
    defaults.set(
        UserWhitelistStore::preferenceKey,
        PreferenceArray{home + "/Projects/client-archive", home + "/Documents/Taxes/2025/receipts.pdf"});
    objects->schedule.setFrequency(CleanFrequency::weekly, dateFromSecondsSince1970(1'797'000'000));

    WindowBackground window;
    window.setLayoutDirection(std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new SettingsRootView(*context);
    layout->addWidget(root);
    window.resize(windowSize);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return root->didEnforceMinimumFrame(); }));
    expectWholeTabs(*root->tabs()->tabBar(), window);

    const QStringList tabs{"general", "permissions", "exceptions", "language", "activity", "about"};
    for (int i = 0; i < tabs.size(); ++i) {
        SCOPED_TRACE(tabs[i].toStdString());
        root->tabs()->setCurrentIndex(i);
        QWidget* page = root->tabs()->widget(i);
        if (auto* activity = qobject_cast<ActivityView*>(page)) {
            ASSERT_TRUE(processEventsUntil([&] { return activity->state() == ActivityView::State::list; }));
        }
        QApplication::processEvents();
        test::renderScreenshot(window, name(tabs[i]));
        EXPECT_EQ(window.size(), windowSize) << "the tab needs a larger window";
        for (TextLabel* label : page->findChildren<TextLabel*>()) {
            if (!label->isVisibleTo(page) || label->text().isEmpty()) continue;
            SCOPED_TRACE(label->fullText().toStdString());
            EXPECT_GE(label->height(), label->minimumSizeHint().height() - 1) << "squeezed";
            if (!label->look().wrap && label->look().maxLines == 0) {
                EXPECT_GE(label->width(), label->minimumSizeHint().width()) << "cut";
            }
        }
    }
}

// A desktop with a larger interface font, in the smallest window: the tabs still show their whole names,
// none behind scroll arrows; the window grows as wide as they need.
TEST_P(SettingsPicturesTest, EveryTabNameShowsWholeInALargeDesktopFont) {
    const auto& [windowSize, language, dark] = GetParam();
    if (windowSize != QSize(680, 520) || dark) GTEST_SKIP() << "the smallest window in one palette is enough";
    context->localization.setLanguageOverride(appLanguageFromRaw(language));
    WindowBackground window;
    window.setLayoutDirection(std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
    QFont large = window.font();
    large.setPointSizeF(large.pointSizeF() * 1.6);
    window.setFont(large);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new SettingsRootView(*context);
    layout->addWidget(root);
    window.resize(windowSize);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return root->didEnforceMinimumFrame(); }));
    test::renderScreenshot(window, name("tabs-large-font"));
    expectWholeTabs(*root->tabs()->tabBar(), window);
}

INSTANTIATE_TEST_SUITE_P(WindowsLanguagesAndPalettes, SettingsPicturesTest,
                         test::pictureCombinationsAt(QSize(680, 520), QSize(900, 600), QSize(1440, 900)),
                         test::pictureCaseName);

}  // namespace
}  // namespace novra
