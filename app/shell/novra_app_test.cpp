#include "app/shell/novra_app.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QListView>
#include <QMainWindow>
#include <QPalette>
#include <QPushButton>
#include <QStyleFactory>
#include <filesystem>

#include "app/core/language/localized.h"
#include "app/shell/app_context.h"
#include "app/shell/content_view.h"
#include "app/shell/navigation_sidebar.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

class NovraAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        defaults.set(LocalizationManager::kOverrideKey, "en");
        NovraApp::setUpIconTheme();
    }
    void TearDown() override {
        app.reset();
        context.reset();
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    NovraApp& launch(bool onboardingDone = true, QStringList arguments = {"novra"}) {
        defaults.set(NovraApp::kOnboardingCompletedKey, onboardingDone);
        context = std::make_unique<AppContext>(defaults, std::make_shared<HistoryContainer>(folder / "history.sqlite3"));
        app = std::make_unique<NovraApp>(*context, NovraApp::parseArguments(arguments));
        QObject::connect(app.get(), &NovraApp::startupTaskRan, [this] { ++startupTasks; });
        app->start();
        return *app;
    }

    test::TempDir folder;
    MemoryPreferenceStore defaults;
    std::unique_ptr<AppContext> context;
    std::unique_ptr<NovraApp> app;
    int startupTasks = 0;
};

TEST_F(NovraAppTest, TheMainWindowOpensOnTheMainViewWithDistinctWindowTitles) {
    NovraApp& novra = launch();
    QMainWindow* main = novra.mainWindow();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->objectName(), "main");
    EXPECT_EQ(main->windowTitle(), "Clean");
    EXPECT_EQ(main->minimumSize(), QSize(900, 600));
    ASSERT_NE(novra.contentView(), nullptr);
    EXPECT_EQ(startupTasks, 1);

    novra.openSettings();
    novra.openAbout();
    ASSERT_NE(novra.settingsWindow(), nullptr);
    ASSERT_NE(novra.aboutWindow(), nullptr);
    EXPECT_EQ(novra.settingsWindow()->objectName(), "settings");
    EXPECT_EQ(novra.settingsWindow()->size(), QSize(720, 560));
    EXPECT_EQ(novra.settingsWindow()->windowTitle(), "Settings");
    EXPECT_EQ(novra.aboutWindow()->windowTitle(), "About Novra");

    // The sidebar's settings entry opens the same window.
    novra.settingsWindow()->close();
    ASSERT_EQ(novra.settingsWindow(), nullptr);  // closing destroys it
    novra.contentView()->findChild<QPushButton*>("nav.settings")->click();
    ASSERT_NE(novra.settingsWindow(), nullptr);
    EXPECT_TRUE(novra.settingsWindow()->isVisible());
}

TEST_F(NovraAppTest, OnboardingComesFirstAndTheStartupTaskWaitsForTheMainView) {
    NovraApp& novra = launch(/*onboardingDone=*/false, {"novra", "novra://duplicates"});
    EXPECT_EQ(novra.contentView(), nullptr);
    EXPECT_EQ(startupTasks, 0);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Novra");
    // Links are not routed while onboarding shows.
    novra.handleMessage("novra://apps");

    auto* next = novra.mainWindow()->findChild<QPushButton*>("onboarding.continue");
    ASSERT_NE(next, nullptr);
    next->click();
    ASSERT_NE(novra.contentView(), nullptr);
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::clean);
    EXPECT_EQ(startupTasks, 1);
}

TEST_F(NovraAppTest, LinksFromTheCommandLineAndFromLaterInstancesSelectTheirSection) {
    NovraApp& novra = launch(true, {"novra", "UITestMode", "novra://photos"});
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::photos);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Photos");

    novra.handleMessage("novra://apps");
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::applications);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Apps");

    // Hidden to the tray: the link brings a new main window, whose start-up task runs again.
    novra.closeVisibleWindows();
    EXPECT_FALSE(novra.hasVisibleWindows());
    novra.handleMessage("novra://duplicates");
    ASSERT_NE(novra.mainWindow(), nullptr);
    EXPECT_TRUE(novra.mainWindow()->isVisible());
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::duplicates);
    EXPECT_EQ(startupTasks, 2);

    // An empty message (a second launch without a link) keeps what is shown.
    novra.handleMessage("");
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::duplicates);
}

TEST_F(NovraAppTest, ArabicLaysOutTheMainAndSettingsWindowsRightToLeftAndALanguageChangeRebuilds) {
    NovraApp& novra = launch();
    novra.contentView()->select(SidebarSection::monitor);
    novra.openSettings();
    novra.openAbout();

    context->localization.setLanguageOverride(AppLanguage::ar);
    EXPECT_EQ(novra.mainWindow()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(novra.settingsWindow()->layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(novra.aboutWindow()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(novra.contentView()->selected(), SidebarSection::clean);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "تنظيف");
    EXPECT_EQ(novra.settingsWindow()->windowTitle().toStdString(), localized("Settings"));
    EXPECT_NE(novra.settingsWindow()->windowTitle(), "Settings");

    context->localization.setLanguageOverride(AppLanguage::de);
    EXPECT_EQ(novra.mainWindow()->layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(novra.mainWindow()->windowTitle(), "Bereinigen");
    EXPECT_EQ(novra.aboutWindow()->windowTitle(), "Über Novra");
}

TEST_F(NovraAppTest, WithoutASystemTrayClosingTheLastWindowEndsTheProcess) {
    NovraApp& novra = launch();
    ASSERT_FALSE(novra.hasSystemTray());  // the offscreen platform has none
    EXPECT_FALSE(novra.lifecycle().keepsRunningInMenuBar());
    novra.lifecycle().lastWindowClosed();
    EXPECT_TRUE(novra.lifecycle().isEnding());
}

TEST(NovraAppStaticTest, MainWindowSizeStaysWithinTheScreenAndAboveTheMinimum) {
    EXPECT_EQ(NovraApp::mainWindowSize({2560, 1440}), QSize(1440, 900));
    EXPECT_EQ(NovraApp::mainWindowSize({1280, 1000}), QSize(1280, 900));
    EXPECT_EQ(NovraApp::mainWindowSize({800, 600}), QSize(900, 600));
}

TEST(NovraAppStaticTest, TheLaunchLinkIsTheFirstArgumentThatIsNotAnOption) {
    auto launch = NovraApp::parseArguments({"novra", "UITestMode", "-style", "novra://clean", "novra://apps"});
    EXPECT_EQ(launch.link, "novra://clean");
    EXPECT_EQ(launch.arguments.size(), 5u);
    EXPECT_EQ(NovraApp::parseArguments({"novra"}).link, "");
    EXPECT_EQ(NovraApp::parseArguments({"novra", "UITestMode"}).link, "");
}

// Renders the main window to PNGs a person can look at: light, dark, and Arabic right to left.
TEST_F(NovraAppTest, RendersTheMainWindowToScreenshots) {
    const std::filesystem::path out = std::filesystem::path(std::getenv("NOVRA_BUILD_DIR")) / "screenshots";
    std::filesystem::create_directories(out);
    const QPalette original = QApplication::palette();

    struct Shot {
        const char* name;
        AppLanguage language;
        bool dark;
        SidebarSection section;
    };
    for (const Shot& shot : {Shot{"shell-main-window.png", AppLanguage::en, false, SidebarSection::clean},
                             Shot{"shell-main-window-dark.png", AppLanguage::en, true, SidebarSection::monitor},
                             Shot{"shell-main-window-ar.png", AppLanguage::ar, false, SidebarSection::analyze}}) {
        if (shot.dark) {
            QPalette dark = QStyleFactory::create("Fusion")->standardPalette();
            dark.setColor(QPalette::Window, QColor(0x17, 0x1B, 0x18));
            dark.setColor(QPalette::WindowText, QColor(0xEE, 0xF1, 0xEC));
            dark.setColor(QPalette::Base, QColor(0x11, 0x14, 0x12));
            dark.setColor(QPalette::Text, QColor(0xEE, 0xF1, 0xEC));
            dark.setColor(QPalette::Button, QColor(0x22, 0x27, 0x23));
            dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xF1, 0xEC));
            QApplication::setPalette(dark);
        } else {
            QApplication::setPalette(original);
        }
        NovraApp& novra = app ? *app : launch();
        context->localization.setLanguageOverride(shot.language);
        novra.contentView()->select(shot.section);
        novra.mainWindow()->resize(1440, 900);
        QCoreApplication::processEvents();  // a rebuilt branch shows on the next turn of the loop
        const QImage image = novra.mainWindow()->grab().toImage();
        EXPECT_EQ(image.size(), QSize(1440, 900) * novra.mainWindow()->devicePixelRatioF());
        const auto path = out / shot.name;
        ASSERT_TRUE(image.save(QString::fromStdString(path.string()))) << path;
    }
    QApplication::setPalette(original);
}

}  // namespace
}  // namespace novra
