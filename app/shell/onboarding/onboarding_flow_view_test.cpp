// Walks the first-run flow offscreen as a user would, on fixture machines with and without Homebrew and
// another volume, and writes a screenshot of every step.

#include "app/shell/onboarding/onboarding_flow_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariantAnimation>
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>

#include "app/shell/onboarding/onboarding_test_machine.h"
#include "app/ui/design/spring.h"
#include "tests/support/motion_probe.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using Step = OnboardingFlowView::Step;
using test::OnboardingMachine;

// The texts the English tables the flow's texts come from show.
std::set<std::string> englishTexts() {
    // Despite the name, the set holds the values of the tables, the English texts themselves,
    // because those can be compared with what the widgets show.
    std::set<std::string> keys;
    for (const char* table : {"Onboarding.json", "Access.json"}) {
        std::ifstream stream(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources/en.lproj/" + table);
        // With exceptions off, a missing or broken table gives a discarded value, which is not an
        // object, and the loop goes on. Its texts then turn up as untranslated in the test that
        // uses the set.
        const nlohmann::json document = nlohmann::json::parse(stream, nullptr, /*allow_exceptions=*/false);
        if (!document.is_object()) continue;
        // Every entry has to be a plain string, since get throws for any other type.
        for (const auto& item : document.items()) keys.insert(item.value().get<std::string>());
    }
    return keys;
}

// Drives one flow and checks what it shows; replaced widgets linger hidden until the event loop
// deletes them, so only visible ones count.
class FlowDriver {
public:
    // The finish callback holds a pointer to this driver, so the driver has to stay where it was
    // built for as long as the view lives.
    FlowDriver(OnboardingMachine& machine, const test::ScreenScope& screen)
        : view_(machine.services(), [this] { ++finishCalls_; }) {
        screen.show(&view_);
    }

    OnboardingFlowView& view() { return view_; }
    int finishCalls() const { return finishCalls_; }

    // Finds the first widget of that type and name that is not hidden within the view, or null.
    // Tests use the null result to state that something is not shown.
    template <typename T = QWidget>
    T* visible(const QString& name) {
        for (T* widget : view_.findChildren<T*>(name)) {
            // Visibility is asked relative to the view, so only hiding inside the flow counts and
            // not the state of the window around it.
            if (widget->isVisibleTo(&view_)) return widget;
        }
        return nullptr;
    }
    QPushButton* button(const QString& name) { return visible<QPushButton>(name); }
    // Presses a button as a user could, so it has to be shown and enabled. A failed assertion
    // leaves only this function, and the calling test goes on.
    void click(const QString& name) {
        QPushButton* found = button(name);
        ASSERT_NE(found, nullptr) << name.toStdString();
        // Qt ignores click() on a disabled button, which would otherwise show up only as a
        // puzzling failure later on.
        ASSERT_TRUE(found->isEnabled()) << name.toStdString();
        found->click();
        // Lets work queued by the click run before the caller looks at the view again.
        QApplication::processEvents();
    }
    // The names of the footer's buttons that show, "Skip" first.
    std::vector<std::string> footer() {
        std::vector<std::string> names;
        // The order comes from this list and not from the layout. Since "Skip" is first, the last
        // name returned is the button that goes on, or "Skip" itself where nothing else shows.
        for (const char* name :
             {"onboarding.skip", "onboarding.continue", "onboarding.choose", "onboarding.start"}) {
            if (button(name)) names.emplace_back(name);
        }
        return names;
    }
    // The progress bar draws its state, so the test reads the text it gives to assistive
    // technology, such as "Step 2 of 5".
    QString progressLabel() {
        return view_.findChild<OnboardingProgressBar*>("onboarding.progress")->accessibleName();
    }
    Step step() { return view_.model().currentStep(); }
    // Every text the current step shows.
    std::vector<std::string> shownTexts() {
        // Labels come first, then buttons with their tooltips, so a text seen only on hover is
        // checked for translation too.
        std::vector<std::string> texts;
        for (QLabel* label : view_.findChildren<QLabel*>()) {
            if (label->isVisibleTo(&view_) && !label->text().isEmpty())
                texts.push_back(label->text().toStdString());
        }
        for (QPushButton* button : view_.findChildren<QPushButton*>()) {
            if (!button->isVisibleTo(&view_)) continue;
            texts.push_back(button->text().toStdString());
            if (!button->toolTip().isEmpty()) texts.push_back(button->toolTip().toStdString());
        }
        return texts;
    }
    // A screenshot that cannot be saved fails the test but does not stop the walk.
    void shoot(const std::string& name) { EXPECT_TRUE(test::saveScreenshot(&view_, name)) << name; }

private:
    OnboardingFlowView view_;
    // A count instead of a flag, so a test can demand that the flow ends exactly once.
    int finishCalls_ = 0;
};

// One complete walk on a machine without Homebrew or another volume: home is granted, applications
// is skipped, notifications is requested, and the summary has to report each of these. The texts
// seen on the way are collected and compared with the English tables at the end.
TEST(OnboardingFlowViewTest, WalksFiveStepsGrantsHomeThroughThePanelAndFinishes) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    test::ScreenScope screen;
    OnboardingMachine machine;
    FlowDriver flow(machine, screen);
    const std::set<std::string> keys = englishTexts();
    std::set<std::string> untranslated;
    // Unknown texts are gathered over all steps and judged once at the end, so one missing text
    // does not hide the checks of later steps.
    const auto collectTexts = [&] {
        for (const std::string& text : flow.shownTexts()) {
            if (!keys.count(text)) untranslated.insert(text);
        }
    };

    EXPECT_EQ(flow.progressLabel(), "Step 1 of 5");
    EXPECT_EQ(flow.step(), Step::welcome);
    EXPECT_EQ(flow.button("onboarding.back"), nullptr);
    // The welcome step has nothing to grant, so there is nothing to skip either.
    EXPECT_EQ(flow.footer(), std::vector<std::string>{"onboarding.continue"});
    collectTexts();
    flow.shoot("onboarding-5steps-1-welcome");

    flow.click("onboarding.continue");
    EXPECT_EQ(flow.step(), Step::home);
    EXPECT_EQ(flow.progressLabel(), "Step 2 of 5");
    EXPECT_NE(flow.button("onboarding.back"), nullptr);
    EXPECT_EQ(flow.footer(), (std::vector<std::string>{"onboarding.skip", "onboarding.choose"}));
    EXPECT_EQ(flow.button("onboarding.choose")->text(), "Choose Home Folder…");
    EXPECT_NE(flow.visible("onboarding.homeNote"), nullptr);
    collectTexts();
    flow.shoot("onboarding-5steps-2-home");

    // The scripted panel answers the home folder: the step turns granted and waits for "Continue".
    machine.picker.add(machine.home);
    flow.click("onboarding.choose");
    // The first request is read on the next line, so there has to be exactly one.
    ASSERT_EQ(machine.picker.requests().size(), 1u);
    // The panel opens in the folder it asks for, so the user only has to confirm it.
    EXPECT_EQ(machine.picker.requests()[0].startFolder, machine.home);
    EXPECT_EQ(machine.homeAccess->state(), FolderGrantState::granted);
    EXPECT_EQ(flow.step(), Step::home);
    EXPECT_NE(flow.visible("onboarding.granted"), nullptr);
    // The note belongs to the choice and goes away together with the "Choose" button.
    EXPECT_EQ(flow.visible("onboarding.homeNote"), nullptr);
    EXPECT_EQ(flow.footer(), std::vector<std::string>{"onboarding.continue"});
    flow.shoot("onboarding-5steps-2-home-granted");

    flow.click("onboarding.continue");
    EXPECT_EQ(flow.step(), Step::applications);
    // Only the home step names its folder on the button in this walk; this one shows the plain
    // text.
    EXPECT_EQ(flow.button("onboarding.choose")->text(), "Choose");
    collectTexts();
    flow.shoot("onboarding-5steps-3-applications");

    // Skipping leaves the folder ungranted, which the summary later shows as "Skipped". Without
    // Homebrew and volumes the permissions come directly after.
    flow.click("onboarding.skip");
    EXPECT_EQ(flow.step(), Step::systemPermissions);
    // This step never offers "Continue" while permissions are open, so "Skip" is the way on.
    EXPECT_EQ(flow.footer(), std::vector<std::string>{"onboarding.skip"});
    collectTexts();
    flow.shoot("onboarding-5steps-4-permissions");

    // One request disables every row's button until its outcome is in; a granted row shows its status
    // instead of a button.
    EXPECT_EQ(flow.button("onboarding.permission.fullDiskAccess"), nullptr);
    // A row has two widgets that replace each other: the button under the plain name, and the
    // status under the same name with ".granted" added.
    EXPECT_NE(flow.visible("onboarding.permission.fullDiskAccess.granted"), nullptr);
    // Clicked directly and not through the driver, because the driver processes events afterwards
    // and the request could be over before the disabled buttons are checked.
    flow.button("onboarding.permission.notifications")->click();  // the request waits for the event loop
    for (PermissionID id : kAllPermissionIDs) {
        if (id == PermissionID::fullDiskAccess) continue;  // granted from the start
        const QString name =
            QStringLiteral("onboarding.permission.") + QString::fromUtf8(rawValue(id).data());
        // The pointer is used right below, and a row that is already granted would have no button.
        ASSERT_NE(flow.button(name), nullptr) << rawValue(id);
        EXPECT_FALSE(flow.button(name)->isEnabled()) << rawValue(id);
        // Every row's button says what it sets up.
        QString title;
        for (const PermissionItem& item : PermissionItem::all())
            if (item.id == id) title = QString::fromStdString(item.title);
        // The rows' buttons look alike, so the accessible name carries the permission's title to
        // tell them apart for a screen reader.
        EXPECT_EQ(flow.button(name)->accessibleName(), "Set up " + title) << rawValue(id);
    }
    // Events are processed until the request ends. Only then does the row turn granted and do the
    // others become usable again.
    ASSERT_TRUE(
        test::processEventsUntil([&] { return !flow.view().model().isRequestingSystemPermissions(); }));
    EXPECT_EQ(flow.button("onboarding.permission.notifications"), nullptr);
    EXPECT_NE(flow.visible("onboarding.permission.notifications.granted"), nullptr);
    // The other rows were disabled only for the length of the request.
    EXPECT_TRUE(flow.button("onboarding.permission.downloads")->isEnabled());
    QScrollBar* scroll = flow.view().findChild<QScrollArea*>("onboarding.scroll")->verticalScrollBar();
    // Scrolled to the end so that the picture shows the lower rows of the list.
    scroll->setValue(scroll->maximum());
    flow.shoot("onboarding-5steps-4-permissions-requested");

    flow.click("onboarding.skip");
    EXPECT_EQ(flow.step(), Step::summary);
    EXPECT_EQ(flow.progressLabel(), "Step 5 of 5");
    EXPECT_EQ(flow.footer(), std::vector<std::string>{"onboarding.start"});
    EXPECT_NE(flow.button("onboarding.back"), nullptr);
    // The folder rows are listed also when their steps were not offered, but for the Homebrew folder of
    // a machine without Homebrew.
    const std::vector<std::pair<QString, QString>> rows = {{"home", "Granted"},
                                                           {"applications", "Skipped"},
                                                           {"externalVolumes", "Skipped"},
                                                           {"fullDisk", "Granted"}};
    // Home was granted through the panel and applications skipped. The volumes step was never
    // offered, yet its row is listed as "Skipped".
    for (const auto& [row, status] : rows) {
        QLabel* label = flow.visible<QLabel>("onboarding.summary." + row);
        ASSERT_NE(label, nullptr) << row.toStdString();
        EXPECT_EQ(label->text(), status) << row.toStdString();
    }
    EXPECT_EQ(flow.visible<QLabel>("onboarding.summary.homebrew"), nullptr);
    collectTexts();
    flow.shoot("onboarding-5steps-5-summary");

    flow.click("onboarding.start");
    // The flag is already stored when the click returns, while the callback is waited for below,
    // since it may arrive through the event loop.
    EXPECT_EQ(machine.defaults.boolValue(std::string(OnboardingFlowViewModel::kCompletedKey)), true);
    ASSERT_TRUE(test::processEventsUntil([&] { return flow.finishCalls() == 1; }));

    // The message is built only when the check fails, so the set has at least one entry when its
    // first one is read.
    EXPECT_TRUE(untranslated.empty()) << "not in the English tables: " << *untranslated.begin();
}

// The next step is there at once, its buttons usable, while the old step's picture fades out over it
// along the phase spring; with reduce motion nothing moves.
TEST(OnboardingFlowViewTest, AStepChangeCrossFadesOnlyWithoutReduceMotion) {
    // The same step change runs twice, once with motion and once without. The new step has to be
    // complete at once in both runs, and only the fade may differ.
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
        test::ScreenScope screen;  // which turns motion off
        // Set after the screen scope, so that this value replaces the one the scope chose.
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        OnboardingMachine machine;
        FlowDriver flow(machine, screen);
        // Nothing may be moving before the click, or the check after it would prove nothing about
        // the step change.
        EXPECT_FALSE(test::drawsAMove(flow.view()));
        flow.click("onboarding.continue");
        EXPECT_EQ(flow.step(), Step::home);
        EXPECT_NE(flow.visible("onboarding.step.home"), nullptr);
        EXPECT_NE(flow.button("onboarding.choose"), nullptr);
        EXPECT_EQ(test::drawsAMove(flow.view()), !reduce);
        // Without motion there is no picture of the old step, so there is nothing further to look
        // at.
        if (reduce) continue;
        // The old step lives on only as a picture in a widget with this name, and the animation
        // that fades it out is that widget's child.
        auto* before = flow.view().findChild<QWidget*>(QLatin1String(kMotionSnapshotName));
        ASSERT_NE(before, nullptr);
        auto* fade = before->findChild<QVariantAnimation*>();
        ASSERT_NE(fade, nullptr);
        // The length is compared with the spring itself and not with a number, so retuning the
        // spring does not break the test.
        EXPECT_EQ(fade->duration(), Spring::phaseChange().durationMs());
        test::recordFrames(flow.view(),
                           QString::fromStdString(test::screenshotFolder() + "/motion/onboarding"),
                           QStringLiteral("step-changes"));
    }
}

// The long walk, with both optional steps. Home, Homebrew and the volumes are granted,
// applications is passed over on purpose, and the summary has to tell them apart.
TEST(OnboardingFlowViewTest, WalksSevenStepsWithHomebrewAndAnotherVolume) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    test::ScreenScope screen;
    OnboardingMachine machine({.homebrew = true, .externalVolume = true});
    FlowDriver flow(machine, screen);
    EXPECT_EQ(flow.progressLabel(), "Step 1 of 7");
    const std::vector<std::pair<Step, const char*>> steps = {{Step::welcome, "1-welcome"},
                                                             {Step::home, "2-home"},
                                                             {Step::applications, "3-applications"},
                                                             {Step::homebrew, "4-homebrew"},
                                                             {Step::volumes, "5-volumes"},
                                                             {Step::systemPermissions, "6-permissions"},
                                                             {Step::summary, "7-summary"}};
    for (std::size_t index = 0; index < steps.size(); ++index) {
        const auto& [step, name] = steps[index];
        SCOPED_TRACE(name);
        ASSERT_EQ(flow.step(), step);
        // The label counts from one while the index counts from zero, so index 3, Homebrew, reads
        // "Step 4 of 7".
        EXPECT_EQ(flow.progressLabel().toStdString(), "Step " + std::to_string(index + 1) + " of 7");
        if (step == Step::home) {
            // A folder inside the home folder is not the home folder: the notice shows, the choice stays.
            machine.picker.add(machine.home + "/Documents");
            flow.click("onboarding.choose");
            EXPECT_NE(flow.visible("access.wrongFolder"), nullptr);
            EXPECT_NE(flow.visible("onboarding.homeNote"), nullptr);
            EXPECT_EQ(flow.footer(), (std::vector<std::string>{"onboarding.skip", "onboarding.choose"}));
            flow.shoot("onboarding-7steps-2-home-wrong-folder");
            // The right folder on the second try clears the notice as well as granting access.
            machine.picker.add(machine.home);
            flow.click("onboarding.choose");
            EXPECT_EQ(flow.visible("access.wrongFolder"), nullptr);
        }
        if (step == Step::homebrew) {
            machine.picker.add(machine.homebrew);
            flow.click("onboarding.choose");
        }
        if (step == Step::volumes) {
            EXPECT_EQ(flow.footer(), (std::vector<std::string>{"onboarding.skip", "onboarding.choose"}));
            // Pictured before the grant, because the common screenshot below shows this step
            // already granted.
            flow.shoot("onboarding-7steps-5-volumes-ungranted");
            machine.picker.add(machine.mountRoot);
            flow.click("onboarding.choose");
        }
        flow.shoot(std::string("onboarding-7steps-") + name);
        // The summary offers neither "Continue" nor "Skip", so the loop has to end before the
        // click.
        if (step == Step::summary) break;
        // "Continue" shows on the welcome step and on the granted folders, so only applications
        // and the permissions are left through "Skip".
        flow.click(flow.button("onboarding.continue") ? "onboarding.continue" : "onboarding.skip");
    }
    // Applications is the one folder step that got no answer in the loop, so it alone reads
    // "Skipped".
    for (const auto& [row, status] :
         std::vector<std::pair<QString, QString>>{{"home", "Granted"},
                                                  {"applications", "Skipped"},
                                                  {"homebrew", "Granted"},
                                                  {"externalVolumes", "Granted"}}) {
        EXPECT_EQ(flow.visible<QLabel>("onboarding.summary." + row)->text(), status) << row.toStdString();
    }
    // "Back" walks back one step at a time, down to the welcome step where it goes away.
    for (int index = 6; index > 0; --index) flow.click("onboarding.back");
    // Six clicks lead from index 6 to index 0.
    EXPECT_EQ(flow.step(), Step::welcome);
    EXPECT_EQ(flow.button("onboarding.back"), nullptr);
}

// Outside the sandbox, as this system runs: the permissions step shows Full Disk Access granted with
// nothing to set up, and the summary lists the Homebrew folder only on a machine with a Homebrew prefix.
TEST(OnboardingFlowViewTest, FullDiskAccessNeedsNoSetUpAndTheSummaryListsHomebrewOnlyWithAPrefix) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", std::nullopt);
    // The order is the one on the summary, and the two lists differ only in the Homebrew row
    // between applications and the volumes.
    const std::vector<QString> withoutHomebrew = {"home", "applications", "externalVolumes", "fullDisk"};
    const std::vector<QString> withHomebrew = {"home", "applications", "homebrew", "externalVolumes",
                                               "fullDisk"};
    struct Case {
        const char* name;
        bool homebrew;
        AppLanguage language;
        Appearance appearance;
        const char* granted;  // the shown status
        std::vector<QString> rows;
    };
    // Between them the four cases show each language and each appearance both with and without
    // Homebrew, without running all eight combinations.
    const Case cases[] = {
        {"en-light-no-homebrew", false, AppLanguage::en, Appearance::light, "Granted", withoutHomebrew},
        {"de-dark-no-homebrew", false, AppLanguage::de, Appearance::dark, "Gewährt", withoutHomebrew},
        {"en-dark-homebrew", true, AppLanguage::en, Appearance::dark, "Granted", withHomebrew},
        {"de-light-homebrew", true, AppLanguage::de, Appearance::light, "Gewährt", withHomebrew},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The language and appearance are set before the view is built, because the view takes its
        // texts and colours from them.
        test::ScreenScope screen(c.language, c.appearance);
        OnboardingMachine machine({.homebrew = c.homebrew});
        FlowDriver flow(machine, screen);
        while (flow.step() != Step::systemPermissions) flow.click("onboarding.continue");

        EXPECT_EQ(flow.button("onboarding.permission.fullDiskAccess"), nullptr);
        // The granted row has to be there even though nothing was requested in this test.
        QWidget* fullDisk = flow.visible("onboarding.permission.fullDiskAccess.granted");
        ASSERT_NE(fullDisk, nullptr);
        const QLabel* status = nullptr;
        // The row can hold labels without text, so the status is taken from the last label that
        // has one.
        for (const QLabel* label : fullDisk->findChildren<QLabel*>()) {
            if (!label->text().isEmpty()) status = label;
        }
        ASSERT_NE(status, nullptr);
        EXPECT_EQ(status->text(), QString::fromUtf8(c.granted));
        // Nothing has to be set up for Full Disk Access here, so its explanation must not show
        // either.
        EXPECT_EQ(flow.visible("onboarding.fullDiskNote"), nullptr);
        EXPECT_NE(flow.button("onboarding.permission.notifications"), nullptr) << "the others are set up";
        flow.shoot(std::string("onboarding-permissions-") + c.name);

        flow.click("onboarding.skip");
        ASSERT_EQ(flow.step(), Step::summary);
        std::vector<QString> rows;
        for (QLabel* label : flow.view().findChildren<QLabel*>()) {
            if (!label->isVisibleTo(&flow.view())) continue;
            const QString prefix = QStringLiteral("onboarding.summary.");
            // The rows are recognised by their object names, and what follows the prefix is the
            // row: "onboarding.summary.home" gives "home".
            if (!label->objectName().startsWith(prefix)) continue;
            rows.push_back(label->objectName().mid(prefix.size()));
            // Outside the sandbox every listed row is granted, so all of them have to show the
            // same word in the case's language.
            EXPECT_EQ(label->text(), QString::fromUtf8(c.granted)) << label->objectName().toStdString();
        }
        // Compares the order as well as the names, and an extra Homebrew row on a machine without
        // a prefix fails here.
        EXPECT_EQ(rows, c.rows);
        flow.shoot(std::string("onboarding-summary-") + c.name);
    }
}

// The keyboard stays where the person goes on: a new step starts on its button that goes on (the last
// one on "Start Using Novra", never on Back), a "Set up" that turns "Granted" hands the focus to the
// step's next control, and no page or viewport takes the focus itself.
TEST(OnboardingFlowViewTest, TheFocusStaysOnTheWayForward) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", std::nullopt);
    test::ScreenScope screen;
    OnboardingMachine machine;
    FlowDriver flow(machine, screen);
    // Asks the window for its focus widget and not the application, so the answer does not depend
    // on the window being active offscreen.
    const auto focused = [&]() -> QString {
        const QWidget* focus = flow.view().window()->focusWidget();
        return focus ? focus->objectName() : QStringLiteral("nothing");
    };
    // Scroll areas and their viewports can take the Tab focus by default in Qt, which would put a
    // stop without any action between two buttons. Only visible widgets that accept Tab are looked
    // at.
    const auto noContainerTakesFocus = [&] {
        for (QWidget* widget : flow.view().findChildren<QWidget*>()) {
            if (!widget->isVisibleTo(&flow.view()) || !(widget->focusPolicy() & Qt::TabFocus)) continue;
            EXPECT_FALSE(qobject_cast<QScrollArea*>(widget) ||
                         widget->objectName() == QLatin1String("qt_scrollarea_viewport"))
                << widget->objectName().toStdString();
        }
    };
    // The first button gets the focus by hand, as if the user had tabbed to it; from here on the
    // flow has to move it.
    flow.button("onboarding.continue")->setFocus();
    while (flow.step() != Step::systemPermissions) {
        SCOPED_TRACE(flow.progressLabel().toStdString());
        noContainerTakesFocus();
        flow.click("onboarding.continue");
        // The step's button that goes on: the last of its footer.
        ASSERT_FALSE(flow.footer().empty());
        // On the folder steps this is "Continue", since access is already there outside the
        // sandbox. On the permissions step it is "Skip", the only button in the footer.
        EXPECT_EQ(focused().toStdString(), flow.footer().back());
    }
    noContainerTakesFocus();
    QPushButton* setUp = flow.button("onboarding.permission.notifications");
    ASSERT_NE(setUp, nullptr);
    setUp->setFocus();
    flow.click("onboarding.permission.notifications");
    // The click processes the events waiting at that time, and the request may or may not be over
    // by then. If the button is gone the focus must have moved on to something other than Back; if
    // it is still there it keeps the focus.
    if (flow.button("onboarding.permission.notifications") == nullptr) {
        EXPECT_NE(focused(), "onboarding.back");
        EXPECT_NE(focused(), "nothing");
    } else {
        EXPECT_EQ(focused(), "onboarding.permission.notifications");
    }
    // Given the focus first, because the button that had it is about to go away with its step.
    flow.button("onboarding.skip")->setFocus();
    flow.click("onboarding.skip");
    ASSERT_EQ(flow.step(), Step::summary);
    EXPECT_EQ(focused(), "onboarding.start");
}

// The panel grows with the window for a step longer than 620 points (the welcome, the permissions
// list) and scrolls only in a window too low for it.
TEST(OnboardingFlowViewTest, ThePanelGrowsWithTheWindowForALongStep) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", std::nullopt);
    // A window size, and whether the two long steps need a scroll bar in it.
    struct Case {
        QSize window;
        bool scrolls;
    };
    // The first window has room for the long steps, the second is lower than they are, so both
    // sides of the rule are covered.
    for (const Case& c : {Case{{1440, 900}, false}, Case{{900, 600}, true}}) {
        SCOPED_TRACE(c.window.height());
        test::ScreenScope screen(AppLanguage::en);
        OnboardingMachine machine({.homebrew = true});
        FlowDriver flow(machine, screen);
        // The view is resized after it is shown, and the events that follow bring the layout up to
        // date before anything is measured.
        flow.view().resize(c.window);
        QApplication::processEvents();
        QWidget* panel = flow.view().findChild<QWidget*>("onboarding.panel");
        // The bar is fetched once and read again after the step changes, which relies on the
        // scroll area staying the same for the whole flow.
        QScrollBar* bar = flow.view().findChild<QScrollArea*>("onboarding.scroll")->verticalScrollBar();
        // A maximum of 0 means the content fits, and anything above it is the part that has to be
        // scrolled to.
        EXPECT_EQ(bar->maximum() > 0, c.scrolls) << "welcome " << bar->maximum();

        while (flow.step() != Step::systemPermissions) flow.click("onboarding.continue");
        QApplication::processEvents();
        EXPECT_EQ(bar->maximum() > 0, c.scrolls) << "permissions " << bar->maximum();
        // Growing must not push the panel over the edge of the window, whichever size it has.
        EXPECT_LE(panel->height(), c.window.height());
        if (!c.scrolls) {
            // Checked only in the tall window, since in one 600 high the panel could not pass 620.
            EXPECT_GT(panel->height(), 620);
        }
        flow.shoot("onboarding-permissions-" + std::to_string(c.window.width()) + "x" +
                   std::to_string(c.window.height()));
    }
}

// Checks that the flow is mirrored as well as translated. Homebrew without another volume adds one
// step to the five, so the label counts six.
TEST(OnboardingFlowViewTest, LaysTheFlowOutRightToLeftInArabic) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    test::ScreenScope screen(AppLanguage::ar);
    OnboardingMachine machine({.homebrew = true, .externalVolume = false});
    FlowDriver flow(machine, screen);
    EXPECT_EQ(flow.progressLabel(), QString::fromUtf8("الخطوة 1 من 6"));
    EXPECT_EQ(flow.visible<QLabel>("onboarding.title")->text(),
              QString::fromUtf8("قبل أن يتمكن Novra من المساعدة، يحتاج النظام إلى إذنك"));
    flow.shoot("onboarding-ar-1-welcome");

    flow.click("onboarding.continue");
    QPushButton* back = flow.button("onboarding.back");
    ASSERT_NE(back, nullptr);
    // The position is converted to the view's coordinates, because the button's own x counts from
    // its parent. In a layout from left to right, Back would sit in the other half.
    EXPECT_GT(back->mapTo(&flow.view(), QPoint(0, 0)).x(), flow.view().width() / 2)
        << "Back sits at the right";
    // A folder inside the home folder brings up the notice, so its Arabic text is in the picture
    // too.
    machine.picker.add(machine.home + "/Downloads");
    flow.click("onboarding.choose");
    flow.shoot("onboarding-ar-2-home-wrong-folder");

    while (flow.step() != Step::summary) flow.click("onboarding.skip");
    // Nothing was granted on the way, so "Skip" was there on each step up to this one.
    flow.shoot("onboarding-ar-6-summary");
}

}  // namespace
}  // namespace novra
