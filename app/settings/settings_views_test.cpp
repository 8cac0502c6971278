// The settings window and its panes, driven as a user would: tabs and their labels, the smallest frame,
// the language switch, the exceptions list, the operation history and the version shown.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>

#include "app/core/language/byte_count_format.h"
#include "app/settings/about_view.h"
#include "app/settings/activity_view.h"
#include "app/settings/general_preferences_view.h"
#include "app/settings/language_view.h"
#include "app/settings/model/app_version_text.h"
#include "app/settings/model/self_uninstaller.h"
#include "app/settings/self_uninstall_sheet.h"
#include "app/settings/settings_root_view.h"
#include "app/settings/settings_test_fixture.h"
#include "app/settings/whitelist_view.h"
#include "app/shell/novra_app.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/text_label.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using test::processEventsUntil;

class SettingsViewsTest : public test::SettingsFixture {
protected:
    void TearDown() override {
        app.reset();
        SettingsFixture::TearDown();
    }

    NovraApp& launch() {
        defaults.set(NovraApp::kOnboardingCompletedKey, true);
        app = std::make_unique<NovraApp>(*context, NovraApp::parseArguments({"novra"}));
        app->start();
        return *app;
    }

    SettingsRootView* settingsRoot() const {
        return app->settingsWindow() ? app->settingsWindow()->findChild<SettingsRootView*>() : nullptr;
    }

    static QStringList tabLabels(const SettingsRootView& root) {
        QStringList labels;
        for (int i = 0; i < root.tabs()->count(); ++i) labels << root.tabs()->tabText(i);
        return labels;
    }

    std::unique_ptr<NovraApp> app;
};

TEST_F(SettingsViewsTest, TheSettingsWindowHoldsSixTabsInOrder) {
    launch().openSettings();
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tabLabels(*root),
              QStringList({"General", "Permissions", "Exceptions", "Language", "Activity", "About"}));
    const QStringList pages{"settings.general",  "settings.permissions", "settings.exceptions",
                            "settings.language", "settings.activity",    "settings.about"};
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(root->tabs()->widget(i)->objectName(), pages[i]);
    EXPECT_GE(app->settingsWindow()->width(), 680);
    EXPECT_GE(app->settingsWindow()->height(), 520);
    // "Uninstall Novra…" opens the uninstall sheet over the window, on its confirmation page.
    auto* uninstall = root->findChild<QPushButton*>(GeneralPreferencesView::kUninstallName);
    ASSERT_NE(uninstall, nullptr);
    ASSERT_TRUE(uninstall->isEnabled());
    uninstall->click();
    auto* general = root->findChild<GeneralPreferencesView*>();
    ASSERT_NE(general, nullptr);
    SelfUninstallSheet* sheet = general->uninstallSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->parentWidget(), app->settingsWindow());
    EXPECT_EQ(sheet->page(), SelfUninstallSheet::Page::confirmation);
    EXPECT_EQ(general->uninstaller()->phase().kind, SelfUninstaller::Phase::Kind::idle);
    sheet->findChild<QPushButton*>(SelfUninstallSheet::kCancelName)->click();
    EXPECT_TRUE(processEventsUntil([&] { return general->uninstallSheet() == nullptr; }));
}

TEST_F(SettingsViewsTest, TheUninstallDoesNotStartWhileARemovalRunIsUnderWay) {
    launch().openSettings();
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    auto* general = root->findChild<GeneralPreferencesView*>();
    ASSERT_NE(general, nullptr);
    general->openUninstallSheet();
    SelfUninstallSheet* sheet = general->uninstallSheet();
    ASSERT_NE(sheet, nullptr);
    {
        RemovalRuns::Run run = context->removalRuns.begin(std::stop_source{});
        sheet->findChild<QPushButton*>(SelfUninstallSheet::kConfirmName)->click();
        EXPECT_EQ(general->uninstaller()->phase().kind, SelfUninstaller::Phase::Kind::idle);
        EXPECT_EQ(sheet->page(), SelfUninstallSheet::Page::confirmation);
        EXPECT_TRUE(sheet->waitingForRemoval());
        auto* notice = sheet->findChild<TextLabel*>("selfUninstall.removalBusy");
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(),
                  "Novra is still moving items to the Trash. Uninstall once that has finished. "
                  "Nothing was removed.");
    }
    sheet->findChild<QPushButton*>(SelfUninstallSheet::kCancelName)->click();
    EXPECT_TRUE(processEventsUntil([&] { return general->uninstallSheet() == nullptr; }));
}

TEST_F(SettingsViewsTest, AWindowPlacedTooSmallIsGrownTwiceOneTurnApart) {
    QWidget window;
    window.setGeometry(300, 200, 600, 400);
    auto* root = new SettingsRootView(*context, {}, &window);
    root->setMinimumSize(0, 0);  // as a desktop that ignores the content's minimum would
    window.setMinimumSize(0, 0);
    window.setGeometry(300, 200, 600, 400);
    window.show();
    ASSERT_TRUE(processEventsUntil([&] { return root->didEnforceMinimumFrame(); }));
    EXPECT_EQ(window.geometry(), QRect(260, 200, 680, 520));
    EXPECT_EQ(window.minimumSize(), QSize(680, 520));
    // Once both passes ran, nothing corrects the window again.
    window.setMinimumSize(0, 0);
    window.setGeometry(300, 200, 600, 400);
    window.hide();
    window.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.geometry().size(), QSize(600, 400));
}

TEST_F(SettingsViewsTest, ChoosingDeutschRelabelsTheTabsStoresTheChoiceAndTurnsTheTaskCardsGerman) {
    launch().openSettings();
    settingsRoot()->tabs()->setCurrentIndex(SettingsRootView::language);
    auto* languages = settingsRoot()->findChild<LanguageView*>();
    ASSERT_NE(languages, nullptr);
    const auto rows = languages->list()->findItems("Deutsch", Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(languages->list()->item(0)->text(), "System default");

    languages->choose(languages->list()->row(rows.first()));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tabLabels(*root).mid(1, 4),
              QStringList({"Berechtigungen", "Ausnahmen", "Sprache", "Aktivität"}));
    EXPECT_EQ(tabLabels(*root).first(), "Allgemein");
    EXPECT_EQ(root->tabs()->currentIndex(), SettingsRootView::language);
    EXPECT_EQ(defaults.stringValue(LocalizationManager::kOverrideKey), "de");
    EXPECT_EQ(context->maintenance.tasks().at(1).title, "Papierkorb entleeren");
    // The Clean landing's task cards speak German too.
    const QString repairTitle = QString::fromStdString(context->maintenance.tasks().at(0).title);
    bool germanCard = false;
    QStringList seen;
    for (const TextLabel* label : app->mainWindow()->findChildren<TextLabel*>()) {
        germanCard = germanCard || label->fullText() == repairTitle;
        seen << label->fullText();
    }
    EXPECT_TRUE(germanCard) << repairTitle.toStdString() << " in " << seen.join(" | ").toStdString();

    // "System default" forgets the choice.
    auto* again = settingsRoot()->findChild<LanguageView*>();
    again->choose(0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(defaults.stringValue(LocalizationManager::kOverrideKey), std::nullopt);
    EXPECT_EQ(context->localization.languageOverride(), std::nullopt);
}

TEST_F(SettingsViewsTest, ChoosingTheLanguageAlreadyChosenRebuildsNothing) {
    struct Case {
        const char* name;
        std::optional<AppLanguage> current;
        QString row;
    };
    const Case cases[] = {
        {"the language chosen", AppLanguage::de, "Deutsch"},
        {"System default while the system's is followed", std::nullopt, "System default"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        context->localization.setLanguageOverride(c.current);
        launch().openSettings();
        app->contentView()->select(SidebarSection::analyze);
        const QPointer<QWidget> screen = app->contentView()->screen();
        const QPointer<SettingsRootView> root = settingsRoot();
        settingsRoot()->tabs()->setCurrentIndex(SettingsRootView::language);
        auto* languages = settingsRoot()->findChild<LanguageView*>();
        ASSERT_NE(languages, nullptr);
        const auto rows = languages->list()->findItems(c.row, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        languages->choose(languages->list()->row(rows.first()));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(root.isNull()) << "the settings window was rebuilt";
        EXPECT_FALSE(screen.isNull()) << "the section's screen was rebuilt";
        EXPECT_EQ(app->contentView()->selected(), SidebarSection::analyze);
        EXPECT_EQ(context->localization.languageOverride(), c.current);
        app.reset();
    }
}

TEST_F(SettingsViewsTest, ExceptionsAreStoredOnceAndReadAgainWhenShown) {
    const std::string project = home + "/project";
    const std::string notes = home + "/notes.txt";
    std::filesystem::create_directories(project);
    std::ofstream(notes) << "x";
    WhitelistView view(defaults, picker);
    view.show();
    EXPECT_TRUE(view.showsEmptyState());
    EXPECT_FALSE(view.removeButton()->isEnabled());

    picker.add(project);
    picker.add(project);
    picker.add(notes);  // a file is accepted as well as a folder
    picker.add(std::nullopt);
    for (int i = 0; i < 4; ++i) view.addButton()->click();
    EXPECT_EQ(UserWhitelistStore::protectedPaths(defaults), std::vector<std::string>({project, notes}));
    ASSERT_EQ(view.list()->count(), 2);
    EXPECT_FALSE(view.showsEmptyState());
    ASSERT_FALSE(picker.requests().empty());
    EXPECT_TRUE(picker.requests().front().filesToo);

    // Written elsewhere while the tab is hidden, with a tilde: listed expanded when shown again.
    view.hide();
    defaults.set(UserWhitelistStore::preferenceKey, PreferenceArray{project, "~/x"});
    view.show();
    ASSERT_EQ(view.list()->count(), 2);
    EXPECT_EQ(view.list()->item(1)->data(WhitelistView::kPathRole).toString().toStdString(), home + "/x");

    view.list()->item(0)->setSelected(true);
    EXPECT_TRUE(view.removeButton()->isEnabled());
    view.removeButton()->click();
    EXPECT_EQ(UserWhitelistStore::protectedPaths(defaults), std::vector<std::string>({home + "/x"}));
    EXPECT_FALSE(view.removeButton()->isEnabled());
}

TEST_F(SettingsViewsTest, TheHistoryListsSessionsAndNarrowsBySearchAndFilter) {
    seedHistory();
    ActivityView view(history, AppLanguage::en);
    EXPECT_EQ(view.state(), ActivityView::State::empty);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    EXPECT_TRUE(view.footer()->isVisible());
    // Three session headers, five entries, two details.
    QStringList labels;
    for (int row = 0; row < view.listModel()->rowCount(); ++row)
        labels << view.listModel()->item(row, 0)->data(Qt::UserRole + 1).toString();
    EXPECT_EQ(labels.count("Unknown result"), 1);
    EXPECT_EQ(labels.count("Failed"), 1);
    EXPECT_EQ(view.listModel()->rowCount(), 3 + 5 + 2);
    // The newest session (the refused item) comes first; the second one totals 1.5 KB.
    EXPECT_EQ(view.listModel()->item(0, 1)->text(), "—");
    const QChar mark(0x200E);
    // Rows: its header, its entry and that entry's detail; then the next session's header.
    EXPECT_EQ(view.listModel()->item(3, 1)->text(),
              mark + QString::fromStdString(formatByteCount(1'500)) + mark);

    view.searchField()->setText("DOWNLOADS");
    EXPECT_EQ(view.model().filteredRecords().size(), 2u);
    view.filterMenu()->setCurrentIndex(static_cast<int>(ActivityOutcomeFilter::skippedMissing));
    emit view.filterMenu()->activated(view.filterMenu()->currentIndex());
    EXPECT_EQ(view.state(), ActivityView::State::noSearchMatch);
    view.searchField()->clear();
    EXPECT_EQ(view.state(), ActivityView::State::noMatch);
    // The footer stays while records exist, even when none is shown.
    EXPECT_TRUE(view.footer()->isVisible());
}

TEST_F(SettingsViewsTest, ClearingAsksFirstAndAFailureKeepsTheList) {
    seedHistory();
    ActivityView view(history, AppLanguage::en);
    // A history whose deletion fails: the store answers nothing changed.
    auto real = storeHistoryAccess(history);
    view.model().configure(ActivityHistoryAccess{real.fetch, [] { return std::optional<std::size_t>(); }});
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));

    view.clearButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    view.confirmation()->cancelButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.confirmation(), nullptr);
    EXPECT_FALSE(view.model().isClearing());

    view.clearButton()->click();
    ASSERT_NE(view.confirmation(), nullptr);
    view.confirmation()->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.failureAlert() != nullptr; }));
    EXPECT_EQ(view.failureAlert()->text(), "The history could not be cleared. Nothing was changed.");
    ASSERT_TRUE(processEventsUntil([&] { return !view.model().isLoading(); }));
    EXPECT_EQ(view.state(), ActivityView::State::list);
    EXPECT_EQ(view.model().records().size(), 5u);
    view.failureAlert()->buttons().first()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(view.model().clearErrorMessage(), std::nullopt);
}

TEST_F(SettingsViewsTest, ClearingTheHistoryEmptiesTheList) {
    seedHistory();
    ActivityView view(history, AppLanguage::en);
    view.show();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::list; }));
    view.askToClear();
    view.confirmation()->confirmButton()->click();
    ASSERT_TRUE(processEventsUntil([&] { return view.state() == ActivityView::State::empty; }));
    EXPECT_FALSE(view.footer()->isVisible());
    EXPECT_TRUE(ActivityStore(history).fetchSnapshots(10).empty());
}

TEST_F(SettingsViewsTest, GeneralSwitchesAreOnByDefaultAndStoredAtOnce) {
    GeneralPreferencesView view(*context);
    view.show();
    auto* sounds = view.findChild<QCheckBox*>(GeneralPreferencesView::kSoundsName);
    auto* testSound = view.findChild<QPushButton*>(GeneralPreferencesView::kTestSoundName);
    auto* keepRunning = view.findChild<QCheckBox*>(GeneralPreferencesView::kKeepRunningName);
    auto* notify = view.findChild<QCheckBox*>(GeneralPreferencesView::kNotifyName);
    ASSERT_TRUE(sounds && testSound && keepRunning && notify);
    EXPECT_TRUE(sounds->isChecked());
    EXPECT_TRUE(keepRunning->isChecked());
    EXPECT_TRUE(notify->isChecked());
    EXPECT_TRUE(testSound->isEnabled());

    sounds->click();
    keepRunning->click();
    EXPECT_EQ(defaults.boolValue("com.novra.soundEnabled"), false);
    EXPECT_EQ(defaults.boolValue("com.novra.keepRunningInMenuBar"), false);
    EXPECT_FALSE(testSound->isEnabled());

    // Off: no status line. Daily without a last run counts from now: the next run is a day ahead.
    auto* frequency = view.findChild<QComboBox*>(GeneralPreferencesView::kFrequencyName);
    auto* status = view.findChild<QLabel*>(GeneralPreferencesView::kStatusName);
    ASSERT_TRUE(frequency && status);
    EXPECT_FALSE(status->isVisibleTo(&view));
    frequency->setCurrentIndex(1);
    emit frequency->activated(1);
    EXPECT_EQ(context->scheduler.schedule().frequency, CleanFrequency::daily);
    EXPECT_TRUE(context->scheduler.schedule().lastRun.has_value());
    EXPECT_TRUE(status->isVisibleTo(&view));
    EXPECT_TRUE(status->text().startsWith("Next run: ")) << status->text().toStdString();
}

TEST_F(SettingsViewsTest, AboutShowsTheBuildsVersion) {
    const QString version = QCoreApplication::applicationVersion();
    const QString build = applicationBuildNumber();
    QCoreApplication::setApplicationVersion("2.1");
    setApplicationBuildNumber("57");
    AboutView about;
    EXPECT_EQ(about.versionLabel()->text(), "Version 2.1 (57)");
    EXPECT_NE(about.findChild<QLabel*>("about.companyLink"), nullptr);
    QCoreApplication::setApplicationVersion(version);
    setApplicationBuildNumber(build);
}

}  // namespace
}  // namespace novra
