// The settings window's six tabs as a user meets them, at the smallest window and at two larger ones, in
// English, German and Arabic, in the app's light palette and under a dark palette the desktop sets.
// Pictures go to the build folder's screenshots/ for a person to look at; the checks catch a window the
// content forced larger and texts cut or squeezed.

#include <gtest/gtest.h>

#include <QApplication>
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
#include "tests/support/qt_wait.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using test::processEventsUntil;

QPalette darkDesktopPalette() {
    QPalette palette(QColor(0x31, 0x36, 0x3B), QColor(0x20, 0x23, 0x26));
    palette.setColor(QPalette::WindowText, QColor(0xFC, 0xFC, 0xFC));
    palette.setColor(QPalette::Text, QColor(0xFC, 0xFC, 0xFC));
    palette.setColor(QPalette::PlaceholderText, QColor(0x1B, 0x1E, 0x20));
    return palette;
}

// The window's size, the interface language, and whether the desktop's palette is dark.
using Combination = std::tuple<QSize, const char*, bool>;

class SettingsPicturesTest : public test::SettingsFixture, public ::testing::WithParamInterface<Combination> {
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
        const auto& [size, language, dark] = GetParam();
        return "settings-" + tab.toStdString() + "-" + std::to_string(size.width()) + "x" +
               std::to_string(size.height()) + "-" + language + (dark ? "-dark" : "");
    }

    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
};

TEST_P(SettingsPicturesTest, EveryTabShowsWholeAndReadable) {
    const auto& [windowSize, language, dark] = GetParam();
    if (dark) QApplication::setPalette(darkDesktopPalette());
    context->localization.setLanguageOverride(appLanguageFromRaw(language));
    seedHistory();
    defaults.set(
        UserWhitelistStore::preferenceKey,
        PreferenceArray{home + "/Projects/client-archive", home + "/Documents/Taxes/2025/receipts.pdf"});
    context->scheduler.setFrequency(CleanFrequency::weekly, dateFromSecondsSince1970(1'797'000'000));

    WindowBackground window;
    window.setLayoutDirection(std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* root = new SettingsRootView(*context);
    layout->addWidget(root);
    window.resize(windowSize);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return root->didEnforceMinimumFrame(); }));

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

std::string combinationName(const ::testing::TestParamInfo<Combination>& info) {
    const QSize size = std::get<0>(info.param);
    return std::to_string(size.width()) + "x" + std::to_string(size.height()) + "_" +
           std::get<1>(info.param) + (std::get<2>(info.param) ? "_dark" : "");
}

INSTANTIATE_TEST_SUITE_P(WindowsLanguagesAndPalettes, SettingsPicturesTest,
                         ::testing::Combine(::testing::Values(QSize(680, 520), QSize(900, 600),
                                                              QSize(1440, 900)),
                                            ::testing::Values("en", "de", "ar"), ::testing::Bool()),
                         combinationName);

}  // namespace
}  // namespace novra
