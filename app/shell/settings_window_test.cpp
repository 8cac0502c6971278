// The settings window as the application opens it over its shared objects: its tabs, the uninstall
// beside a removal run, the language switch rebuilding the windows, and the General tab's switches and
// schedule reaching the application's preferences and scheduler.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>

#include "app/settings/general_preferences_view.h"
#include "app/settings/language_view.h"
#include "app/settings/model/self_uninstaller.h"
#include "app/settings/self_uninstall_sheet.h"
#include "app/settings/settings_root_view.h"
#include "app/settings/settings_test_fixture.h"
#include "app/shell/app_context.h"
#include "app/shell/app_settings_context.h"
#include "app/shell/content_view.h"
#include "app/shell/novra_app.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/text_label.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using test::processEventsUntil;

// Every test gets its own AppContext over the base fixture's preferences and history. The NovraApp
// exists only once launch() has run, so a test that builds a view directly over the context leaves
// `app` empty.
class SettingsWindowTest : public test::SettingsHomeFixture {
protected:
    void SetUp() override {
        SettingsHomeFixture::SetUp();
        // The lambda captures the fixture and reads `home` when it is called, not here, so the
        // context must be gone before the fixture is.
        context = std::make_unique<AppContext>(
            defaults, history,
            AppAccessServices{&picker, &scope, /*sandboxed=*/false, [this] { return home; }});
    }
    void TearDown() override {
        // The order matters: windows already waiting for deletion go first, then the application
        // with the windows it still holds, and only then can the check for leftover windows mean
        // anything. The context follows because the application refers to it, and the base fixture
        // comes last because the context was built over its `defaults` and `history`.
        test::deletePendingWindows();
        app.reset();
        test::expectNoWindowLeft();
        context.reset();
        SettingsHomeFixture::TearDown();
    }

    NovraApp& launch() {
        // Stored before the application is built and started, so that the start finds onboarding
        // already completed.
        defaults.set(NovraApp::kOnboardingCompletedKey, true);
        // The new application is constructed before the assignment destroys a previous one. A test
        // that launches more than once has to reset `app` in between, or two applications share
        // the context for a moment.
        app = std::make_unique<NovraApp>(*context, NovraApp::parseArguments({"novra"}));
        app->start();
        return *app;
    }

    // Looks the view up afresh on each call and gives null while no settings window is open. A
    // language change replaces the window, so a result from before the change must not be used
    // after it.
    SettingsRootView* settingsRoot() const {
        return app->settingsWindow() ? app->settingsWindow()->findChild<SettingsRootView*>() : nullptr;
    }

    static QStringList tabLabels(const SettingsRootView& root) {
        QStringList labels;
        for (int i = 0; i < root.tabs()->count(); ++i) labels << root.tabs()->tabText(i);
        return labels;
    }

    // Declared before `app`, so that even implicit destruction, which runs in reverse order,
    // destroys the application before the context it refers to.
    std::unique_ptr<AppContext> context;
    std::unique_ptr<NovraApp> app;
};

TEST_F(SettingsWindowTest, TheSettingsWindowHoldsSixTabsInOrder) {
    launch().openSettings();
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(tabLabels(*root),
              QStringList({"General", "Permissions", "Exceptions", "Language", "Activity", "About"}));
    const QStringList pages{"settings.general",  "settings.permissions", "settings.exceptions",
                            "settings.language", "settings.activity",    "settings.about"};
    // The labels alone would not notice two pages swapped under them; comparing the object name at
    // each index ties every label to its page.
    for (int i = 0; i < pages.size(); ++i) EXPECT_EQ(root->tabs()->widget(i)->objectName(), pages[i]);
    EXPECT_GE(app->settingsWindow()->width(), 680);
    EXPECT_GE(app->settingsWindow()->height(), 520);
    // "Uninstall Novra…" opens the uninstall sheet over the window, on its confirmation page.
    auto* uninstall = root->findChild<QPushButton*>(GeneralPreferencesView::kUninstallName);
    ASSERT_NE(uninstall, nullptr);
    ASSERT_TRUE(uninstall->isEnabled());
    // What cannot be taken back is in the critical colour.
    EXPECT_EQ(uninstall->palette().color(QPalette::ButtonText), Palette::danger(uninstall));
    // The sheet has to be there and visible as soon as click() returns, since the test runs no
    // events before it looks.
    uninstall->click();
    auto* general = root->findChild<GeneralPreferencesView*>();
    ASSERT_NE(general, nullptr);
    SelfUninstallSheet* sheet = general->uninstallSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    // The sheet belongs to the window as a whole and not to the General tab whose button opened
    // it.
    EXPECT_EQ(sheet->parentWidget(), app->settingsWindow());
    EXPECT_EQ(sheet->page(), SelfUninstallSheet::Page::confirmation);
    // Opening the sheet starts nothing; the uninstaller stays idle on the confirmation page.
    EXPECT_EQ(general->uninstaller()->phase().kind, SelfUninstaller::Phase::Kind::idle);
    // The tab and the sheet tell the same truth: this test program was installed by nothing, so the app
    // itself stays.
    auto* note = general->findChild<QLabel*>(GeneralPreferencesView::kUninstallNoteName);
    auto* intro = sheet->findChild<QLabel*>("selfUninstall.intro");
    ASSERT_NE(note, nullptr);
    ASSERT_NE(intro, nullptr);
    EXPECT_TRUE(note->text().contains("The app itself stays installed")) << note->text().toStdString();
    EXPECT_TRUE(intro->text().contains("The app itself stays installed")) << intro->text().toStdString();
    sheet->findChild<QPushButton*>(SelfUninstallSheet::kCancelName)->click();
    // The sheet need not be gone when the click returns, so the check runs events until the view
    // reports no sheet.
    EXPECT_TRUE(processEventsUntil([&] { return general->uninstallSheet() == nullptr; }));
}

// A page that scrolls is a container, not a control: Tab passes through it to the controls it holds.
TEST_F(SettingsWindowTest, NoTabPageTakesTheFocusItself) {
    launch().openSettings();
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    for (int i = 0; i < root->tabs()->count(); ++i) {
        // Each tab has to be made current first: isVisible() is false for widgets on the pages
        // behind it, and the filter below would skip them all.
        root->tabs()->setCurrentIndex(i);
        SCOPED_TRACE(root->tabs()->tabText(i).toStdString());
        for (QWidget* widget : root->tabs()->currentWidget()->findChildren<QWidget*>()) {
            // Focus policies are bit flags, so the mask asks for Tab alone: Qt::StrongFocus (11) &
            // Qt::TabFocus (1) is non-zero and the widget is examined, while Qt::ClickFocus (2)
            // gives 0 and it is skipped.
            if (!widget->isVisible() || !(widget->focusPolicy() & Qt::TabFocus)) continue;
            // Both the scroll area and its viewport, which Qt gives this object name, could become
            // a Tab stop. A list view is no QScrollArea, so it may take the focus itself.
            EXPECT_FALSE(qobject_cast<QScrollArea*>(widget) ||
                         widget->objectName() == QLatin1String("qt_scrollarea_viewport"))
                << widget->objectName().toStdString();
        }
        // findChildren() returns descendants only, so the page itself needs its own check.
        EXPECT_FALSE(root->tabs()->currentWidget()->focusPolicy() & Qt::TabFocus)
            << root->tabs()->currentWidget()->objectName().toStdString();
    }
}

TEST_F(SettingsWindowTest, TheWindowsAreReadAsWindowsAndEscapeOrCtrlWClosesThem) {
    struct KeyCase {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    };
    struct WindowCase {
        const char* name;
        std::function<void()> open;
        // A getter rather than a pointer, because the window is created by `open` and has to be
        // asked for again after the key has closed it.
        std::function<QWidget*()> window;
    };
    launch();
    const WindowCase windows[] = {
        {"Settings", [this] { app->openSettings(); }, [this] { return app->settingsWindow(); }},
        {"About Novra", [this] { app->openAbout(); }, [this] { return app->aboutWindow(); }},
    };
    // Two windows times two keys give four rounds, each of which opens the window anew after the
    // round before has closed it.
    for (const WindowCase& w : windows) {
        for (const KeyCase& c :
             {KeyCase{Qt::Key_Escape, Qt::NoModifier}, KeyCase{Qt::Key_W, Qt::ControlModifier}}) {
            SCOPED_TRACE(w.name);
            w.open();
            // A QPointer turns null when the widget is destroyed, which lets the last check of the
            // round watch for the deletion without touching a dangling pointer.
            QPointer<QWidget> window = w.window();
            ASSERT_NE(window, nullptr);
            QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
            ASSERT_NE(accessible, nullptr);
            EXPECT_EQ(accessible->role(), QAccessible::Window);
            EXPECT_EQ(accessible->text(QAccessible::Name), w.name);
            // Keyboard shortcuts are matched against the active window, so a key sent earlier
            // could be lost.
            ASSERT_TRUE(QTest::qWaitForWindowActive(window));
            // The key goes to the widget that has the focus, as a typed one would, so the test
            // also covers a key that must get from a control to its window. The window itself
            // receives it when nothing inside has the focus.
            QWidget* inside = window->focusWidget() ? window->focusWidget() : window.data();
            QTest::keyClick(inside, c.key, c.modifiers);
            // Closing is checked in two stages: the application must have let go of the window by
            // the time the key click returns, while the widget itself may be destroyed later, once
            // events run.
            EXPECT_EQ(w.window(), nullptr) << c.key;
            EXPECT_TRUE(processEventsUntil([&] { return window.isNull(); })) << c.key;
        }
    }
}

TEST_F(SettingsWindowTest, TheUninstallDoesNotStartWhileARemovalRunIsUnderWay) {
    launch().openSettings();
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    auto* general = root->findChild<GeneralPreferencesView*>();
    ASSERT_NE(general, nullptr);
    general->openUninstallSheet();
    SelfUninstallSheet* sheet = general->uninstallSheet();
    ASSERT_NE(sheet, nullptr);
    {
        // `run` is held until the end of this block, so the confirm click and all the checks after
        // it happen while the registry has a removal run begun.
        RemovalRunRegistry::Run run = context->removalRuns.begin(std::stop_source{});
        sheet->findChild<QPushButton*>(SelfUninstallSheet::kConfirmName)->click();
        // The refused click leaves everything where it was: the uninstaller is still idle and the
        // sheet still on its confirmation page, with only the notice added.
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
    // A refused uninstall must not leave the sheet stuck; it can still be cancelled like an
    // untouched one.
    sheet->findChild<QPushButton*>(SelfUninstallSheet::kCancelName)->click();
    EXPECT_TRUE(processEventsUntil([&] { return general->uninstallSheet() == nullptr; }));
}

TEST_F(SettingsWindowTest, ChoosingDeutschRelabelsTheTabsStoresTheChoiceAndTurnsTheTaskCardsGerman) {
    launch().openSettings();
    settingsRoot()->tabs()->setCurrentIndex(SettingsRootView::language);
    auto* languages = settingsRoot()->findChild<LanguageView*>();
    ASSERT_NE(languages, nullptr);
    // The row is found by its text, so the test does not depend on where the language stands in
    // the list.
    const auto rows = languages->list()->findItems("Deutsch", Qt::MatchExactly);
    ASSERT_EQ(rows.size(), 1);
    // Row 0 is relied on below, where choose(0) goes back to the system's language.
    EXPECT_EQ(languages->list()->item(0)->text(), "System default");

    languages->choose(languages->list()->row(rows.first()));
    // Carries out pending deleteLater() calls at once, so that the lookups below meet only the
    // rebuilt windows. `languages` belonged to the old window and must not be used from here on.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SettingsRootView* root = settingsRoot();
    ASSERT_NE(root, nullptr);
    // mid(1, 4) takes indexes 1 to 4, the four tabs after the first; the first is checked on its
    // own below, and the sixth is not compared.
    EXPECT_EQ(tabLabels(*root).mid(1, 4),
              QStringList({"Berechtigungen", "Ausnahmen", "Sprache", "Aktivität"}));
    EXPECT_EQ(tabLabels(*root).first(), "Allgemein");
    // The rebuilt window comes back on the tab where the choice was made instead of falling back
    // to the first.
    EXPECT_EQ(root->tabs()->currentIndex(), SettingsRootView::language);
    EXPECT_EQ(defaults.stringValue(LocalizationManager::kOverrideKey), "de");
    // Comparing with a literal shows that the shared model itself was relabelled; the card check
    // below takes its expected text from that same model.
    EXPECT_EQ(context->maintenance.tasks().at(1).title, "Papierkorb entleeren");
    // The Clean landing's task cards speak German too.
    const QString repairTitle = QString::fromStdString(context->maintenance.tasks().at(0).title);
    bool germanCard = false;
    // Collects the text of each label only so that a failure can show what the main window held
    // instead.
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
    // Going back to the system's language leaves no stored value at all, rather than a value that
    // stands for "System default".
    EXPECT_EQ(defaults.stringValue(LocalizationManager::kOverrideKey), std::nullopt);
    EXPECT_EQ(context->localization.languageOverride(), std::nullopt);
}

// A language is chosen with the keys alone or with a screen reader's action: the arrows move the focus
// mark without choosing; Return, Space or the action choose; the keys stay in the rebuilt list.
TEST_F(SettingsWindowTest, ALanguageIsChosenWithTheKeysOrTheAccessibilityAction) {
    enum class How { returnKey, space, action };
    launch();
    for (const How how : {How::returnKey, How::space, How::action}) {
        SCOPED_TRACE(static_cast<int>(how));
        // Each round has to start without an override: the round before left German chosen, and
        // the list would then open on that row instead of row 0. Flushing the deletions keeps the
        // replaced windows out of the lookups that follow.
        context->localization.setLanguageOverride(std::nullopt);
        test::deletePendingWindows();
        app->openSettings();
        // A widget gets the real keyboard focus only in the active window, and the focus is
        // compared at the end of the round.
        ASSERT_TRUE(QTest::qWaitForWindowActive(app->settingsWindow()));
        settingsRoot()->tabs()->setCurrentIndex(SettingsRootView::language);
        auto* pane = settingsRoot()->findChild<LanguageView*>();
        EXPECT_EQ(pane->minimumSize(), QSize(520, 440));
        QListWidget* list = pane->list();
        list->setFocus();
        const auto rows = list->findItems("Deutsch", Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        const int target = list->row(rows.first());
        // With no override the mark starts on "System default". From there the loop presses Down
        // until it reaches `target`, so a target of 3 takes three presses if each moves one row.
        EXPECT_EQ(list->currentRow(), 0);
        while (list->currentRow() < target) QTest::keyClick(list, Qt::Key_Down);
        EXPECT_EQ(context->localization.languageOverride(), std::nullopt) << "the arrows chose";
        switch (how) {
            case How::returnKey:
                QTest::keyClick(list, Qt::Key_Return);
                break;
            case How::space:
                QTest::keyClick(list, Qt::Key_Space);
                break;
            case How::action: {
                QAccessibleInterface* element = QAccessible::queryAccessibleInterface(list);
                ASSERT_NE(element, nullptr);
                QAccessibleInterface* row = nullptr;
                // Looks for the row as a screen reader would, by its accessible name, and stops at
                // the first match. A null child is skipped.
                for (int i = 0; i < element->childCount() && !row; ++i) {
                    QAccessibleInterface* child = element->child(i);
                    if (child && child->text(QAccessible::Name) == "Deutsch") row = child;
                }
                ASSERT_NE(row, nullptr);
                ASSERT_NE(row->actionInterface(), nullptr);
                // The row must offer the action by name, since that is how an assistive tool
                // learns that it can be invoked.
                ASSERT_TRUE(row->actionInterface()->actionNames().contains(
                    QAccessibleActionInterface::toggleAction()));
                row->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
                break;
            }
        }
        // All three ways must have set the language by now, before any deferred deletion is
        // flushed.
        EXPECT_EQ(context->localization.languageOverride(), AppLanguage::de);
        // Removes the replaced windows, so that the view found next is the one from the rebuilt
        // window and `list` and `pane` are no longer valid.
        test::deletePendingWindows();
        ASSERT_NE(settingsRoot(), nullptr);
        auto* rebuilt = settingsRoot()->findChild<LanguageView*>();
        ASSERT_NE(rebuilt, nullptr);
        // The focus is required only after a key press; for the action, the current row alone is
        // checked.
        if (how != How::action) {
            EXPECT_EQ(QApplication::focusWidget(), rebuilt->list());
        }
        // `target` was counted in the old list, so this also requires German to keep its row
        // number after the interface has changed language.
        EXPECT_EQ(rebuilt->list()->currentRow(), target);
    }
}

TEST_F(SettingsWindowTest, ChoosingTheLanguageAlreadyChosenRebuildsNothing) {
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
        // Set before the launch, so that the windows are built in that language from the start and
        // the later choice is the only thing that could rebuild them.
        context->localization.setLanguageOverride(c.current);
        launch().openSettings();
        // Leaves a chosen section in the main window, so that a rebuild that lost the selection
        // would show in the check of selected() as well.
        app->contentView()->select(SidebarSection::analyze);
        // The two QPointers are the rebuild detectors: each turns null if its widget is destroyed,
        // even if an identical one takes its place.
        const QPointer<QWidget> screen = app->contentView()->screen();
        const QPointer<SettingsRootView> root = settingsRoot();
        settingsRoot()->tabs()->setCurrentIndex(SettingsRootView::language);
        auto* languages = settingsRoot()->findChild<LanguageView*>();
        ASSERT_NE(languages, nullptr);
        const auto rows = languages->list()->findItems(c.row, Qt::MatchExactly);
        ASSERT_EQ(rows.size(), 1);
        languages->choose(languages->list()->row(rows.first()));
        // Without this flush the checks below could pass while the old windows were merely waiting
        // for their deletion.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(root.isNull()) << "the settings window was rebuilt";
        EXPECT_FALSE(screen.isNull()) << "the section's screen was rebuilt";
        EXPECT_EQ(app->contentView()->selected(), SidebarSection::analyze);
        EXPECT_EQ(context->localization.languageOverride(), c.current);
        // The next round launches again, and the old application must be gone before the new one
        // is built over the same context.
        app.reset();
    }
}

TEST_F(SettingsWindowTest, GeneralSwitchesAreOnByDefaultAndStoredAtOnce) {
    // Built straight over the context's settings, without a NovraApp, so what the switches store
    // can only come from the view and the shared objects.
    GeneralPreferencesView view(appSettingsContext(*context));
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
    // The keys are spelled out here, so renaming a stored key fails the test instead of silently
    // dropping the users' earlier choice.
    EXPECT_EQ(defaults.boolValue("com.novra.soundEnabled"), false);
    EXPECT_EQ(defaults.boolValue("com.novra.keepRunningInMenuBar"), false);
    EXPECT_FALSE(testSound->isEnabled());

    // Off: no status line. Daily without a last run counts from now: the next run is a day ahead.
    auto* frequency = view.findChild<QComboBox*>(GeneralPreferencesView::kFrequencyName);
    auto* status = view.findChild<QLabel*>(GeneralPreferencesView::kStatusName);
    ASSERT_TRUE(frequency && status);
    // isVisibleTo() asks whether the label would show within the view, whatever the state of the
    // view's own window.
    EXPECT_FALSE(status->isVisibleTo(&view));
    frequency->setCurrentIndex(1);
    // Setting the index from code does not emit activated(), which QComboBox keeps for a choice by
    // the user, so the test emits it by hand.
    emit frequency->activated(1);
    EXPECT_EQ(context->scheduler.schedule().frequency, CleanFrequency::daily);
    EXPECT_TRUE(context->scheduler.schedule().lastRun.has_value());
    EXPECT_TRUE(status->isVisibleTo(&view));
    EXPECT_TRUE(status->text().startsWith("Next run: ")) << status->text().toStdString();
}

// The General tab changes what the application itself reads, and shows a schedule changed elsewhere at once.
TEST_F(SettingsWindowTest, TheGeneralTabWorksOnTheApplicationsOwnSettings) {
    GeneralPreferencesView view(appSettingsContext(*context));
    view.show();
    auto* notify = view.findChild<QCheckBox*>(GeneralPreferencesView::kNotifyName);
    auto* automaticChecks = view.findChild<QCheckBox*>(GeneralPreferencesView::kAutomaticChecksName);
    auto* frequency = view.findChild<QComboBox*>(GeneralPreferencesView::kFrequencyName);
    ASSERT_TRUE(notify && automaticChecks && frequency);
    // The click below toggles, so it turns the checks off only if they start on.
    ASSERT_TRUE(automaticChecks->isChecked());
    // The switch says what it does here: the updater reads no feed and only writes a line to the log. No
    // package manager installed this test program, so none brings its new versions.
    EXPECT_EQ(
        automaticChecks->accessibleDescription().toStdString(),
        "Novra has no update service of its own, and no package manager installed it: a new version comes "
        "when you install one the way this one was installed. With this on, Novra only notes that in its "
        "log after it starts.");
    notify->click();
    automaticChecks->click();
    EXPECT_EQ(defaults.boolValue(AutoCleanRunner::kNotifyKey), false);
    EXPECT_FALSE(context->updater.automaticallyChecksForUpdates());

    // The change goes to the scheduler and past the combo box, and no events run before the check,
    // so the view has to follow within the call. Index 2 is weekly, after daily at 1.
    context->scheduler.setFrequency(CleanFrequency::weekly, std::chrono::system_clock::now());
    EXPECT_EQ(frequency->currentIndex(), 2);
}

// The tab shows the stored frequency whenever it shows, also one the scheduler had not taken yet, and the
// scheduler takes it too.
TEST_F(SettingsWindowTest, TheGeneralTabShowsTheStoredFrequency) {
    GeneralPreferencesView view(appSettingsContext(*context));
    auto* frequency = view.findChild<QComboBox*>(GeneralPreferencesView::kFrequencyName);
    ASSERT_NE(frequency, nullptr);
    ASSERT_EQ(frequency->currentIndex(), 0);
    // Written straight into the preferences, behind the back of the scheduler and of the view,
    // which was built while the frequency was still at index 0.
    defaults.set(CleanSchedule::kFrequencyKey, std::string(rawValue(CleanFrequency::daily)));
    defaults.set(CleanSchedule::kLastRunKey, secondsSince1970(std::chrono::system_clock::now()));

    // Showing the view is the only step between the stored values and the checks, so it has to
    // refresh the combo box and make the scheduler take the schedule and arm its timer.
    view.show();
    EXPECT_EQ(frequency->currentIndex(), 1);
    EXPECT_EQ(context->scheduler.schedule().frequency, CleanFrequency::daily);
    EXPECT_TRUE(context->scheduler.isTimerArmed());
}

}  // namespace
}  // namespace novra
