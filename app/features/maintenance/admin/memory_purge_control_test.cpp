/*
 * Places real controls on screen, presses their buttons and checks what a person would see, while
 * fixtures script the helper's status, the outcome of registering it and its reply to a run.
 * Presses take effect at once, but results come back through the event loop, so the tests turn it
 * until the model is idle before they look at the outcome. Parts are found by object name. The
 * last tests compare the texts of two languages and save a picture of each state. Language,
 * resource folder and palette are shared by the whole process and are put back at the end.
 */
#include "app/features/maintenance/admin/memory_purge_control.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/language/localized.h"
#include "app/ui/design/backgrounds.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "tests/support/admin_test_support.h"
#include "tests/support/fake_privileged_helper.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// One control as a screen places it, with the parts a person sees.
struct PlacedControl {
    // The control gets no parent, so it is a window of its own and the destructor has to delete
    // it.
    explicit PlacedControl(AdminServices services)
        : control(new MemoryPurgeControl(std::move(services), settings)) {
        control->resize(380, control->sizeHint().height());
    }
    ~PlacedControl() { delete control; }

    // `part` is the last piece of the object name: "status" finds "clean.freeMemory.status". An
    // unknown part gives null, which the callers do not check for.
    QLabel* label(const char* part) const {
        return control->findChild<QLabel*>(QStringLiteral("clean.freeMemory.") + QLatin1String(part));
    }
    QPushButton* button() const {
        return control->findChild<QPushButton*>(QStringLiteral("clean.freeMemory.button"));
    }
    QWidget* spinner() const {
        return control->findChild<QWidget*>(QStringLiteral("clean.freeMemory.spinner"));
    }
    // isVisible() is true only when the control itself is on screen, so show() must come first.
    // Asking about both pages proves that the stack switched from one to the other.
    bool showsSpinner() const { return spinner()->isVisible() && !button()->isVisible(); }
    InlineNotice* toast() const {
        return control->findChild<InlineNotice*>(QStringLiteral("clean.freeMemory.toast"));
    }
    // A hidden notice counts as no message, whatever text it still holds.
    QString shownToast() const { return toast()->isVisible() ? toast()->text() : QString(); }

    // Declared before `control` because the control keeps a reference to it: it is constructed
    // first, and the destructor's body deletes the control while it still exists.
    RecordingSettingsOpener settings;
    MemoryPurgeControl* control;
};

const char* const kPurgeExplanation =
    "Returns inactive memory pages to the system (purge). Useful when an app you quit left your computer "
    "sluggish.";

TEST(MemoryPurgeControlTest, EachAvailabilityShowsItsStatusAndButton) {
    struct Case {
        HelperServiceStatus status;
        const char* statusLine;
        const char* button;
        bool enabled;
    };
    // What this system needs: the helper's service installed with Novra, then its setup step.
    const char* kHelperMissing =
        "The helper is unavailable: its system service is not installed or is turned off. It comes with "
        "Novra when an administrator installs Novra for the whole system.";
    const Case cases[] = {
        {HelperServiceStatus::notRegistered, kPurgeExplanation, "Install helper…", true},
        {HelperServiceStatus::requiresApproval,
         "Installed. An administrator now needs to allow your account to use it.", "Show How to Allow", true},
        {HelperServiceStatus::enabled, kPurgeExplanation, "Run", true},
        {HelperServiceStatus::notFound, kHelperMissing, "Unavailable", false},
        {HelperServiceStatus::unknown, kHelperMissing, "Unavailable", false},
    };
    // Each case gets a new fixture and control, so no availability or message carries over from
    // the case before.
    for (const Case& c : cases) {
        SCOPED_TRACE(statusName(c.status));
        test::AdminFixture fixture;
        // Has to be set before show(), since the control does not watch the status afterwards.
        fixture.status->value = c.status;
        PlacedControl placed(fixture.services());
        placed.control->show();  // coming on screen reads the availability

        EXPECT_EQ(placed.control->objectName(), "clean.freeMemory");
        EXPECT_EQ(placed.label("title")->text(), "Free Inactive Memory");
        EXPECT_EQ(placed.label("status")->text(), QString::fromUtf8(c.statusLine));
        EXPECT_EQ(placed.button()->text(), QString::fromUtf8(c.button));
        EXPECT_EQ(placed.button()->isEnabled(), c.enabled);
        // The line never sends the user to a button this state does not show.
        if (!c.enabled) {
            EXPECT_FALSE(placed.label("status")->text().contains(QStringLiteral("Install helper")));
        }
        EXPECT_FALSE(placed.showsSpinner());
        EXPECT_FALSE(placed.toast()->isVisible());
        // Holds for requiresApproval too: the state alone does not bring up the help, a press
        // does.
        EXPECT_FALSE(placed.label("approvalHelp")->isVisible());
    }
}

TEST(MemoryPurgeControlTest, InstallingThenAskingForApprovalExplainsAndReadsTheStateAgain) {
    test::AdminFixture fixture;
    fixture.status->value = HelperServiceStatus::notRegistered;
    // The status that registering leaves behind; the model takes it over from the result, with no
    // second show.
    fixture.registrar->afterwards = HelperServiceStatus::requiresApproval;
    PlacedControl placed(fixture.services());
    placed.control->show();

    placed.button()->click();
    // The model marks the installation before it starts its thread, and the result waits in the
    // event queue, so the button is still disabled here however fast the registration was.
    EXPECT_FALSE(placed.button()->isEnabled());  // while the administrator authenticates
    ASSERT_TRUE(test::processEventsUntil([&] { return !placed.control->model().isInstalling(); }));
    EXPECT_EQ(placed.button()->text(), "Show How to Allow");
    EXPECT_TRUE(placed.button()->isEnabled());
    EXPECT_EQ(placed.shownToast(),
              "Have an administrator allow your account to use the helper, then come back.");
    // A successful installation is silent; in the model's install path only an error plays a
    // sound.
    EXPECT_TRUE(fixture.sounds.played.empty());

    // Still waiting: the explanation appears and stays while approval is needed.
    placed.button()->click();
    // The status is still requiresApproval after this press, so the help stays visible only
    // because the control updates itself without waiting for a signal.
    EXPECT_EQ(placed.settings.calls().size(), 1u);
    EXPECT_EQ(placed.settings.calls()[0].address, MemoryPurgeControl::kLoginItemsAddress);
    EXPECT_TRUE(placed.label("approvalHelp")->isVisible());
    EXPECT_TRUE(placed.label("approvalHelp")->text().contains("novra-privileged"));
    EXPECT_TRUE(placed.label("approvalCommand")->isVisible());

    // Allowed meanwhile: the press reads the state again and the control offers the purge.
    fixture.status->value = HelperServiceStatus::enabled;
    // The model still holds requiresApproval, so this press takes the approval path once more. Its
    // closing refresh finds the new status, and the resulting update changes the title and hides
    // the help.
    placed.button()->click();
    EXPECT_EQ(placed.button()->text(), "Run");
    EXPECT_FALSE(placed.label("approvalHelp")->isVisible());
    EXPECT_FALSE(placed.label("approvalCommand")->isVisible());
}

TEST(MemoryPurgeControlTest, ARunShowsTheSpinnerOnlyInItsOwnControlThenItsMessage) {
    test::AdminFixture fixture;
    test::FakePrivilegedHelper helper(fixture.socketPath(), MaintenanceResult{false, std::nullopt});
    ASSERT_TRUE(helper.bound());
    // Two controls on the same services but with a view model each, so one can run while the other
    // stays idle.
    PlacedControl monitor(fixture.services());
    PlacedControl panel(fixture.services());
    monitor.control->show();
    panel.control->show();

    monitor.button()->click();
    // No event has been processed since the click: the run is marked and the page switched inside
    // the press itself.
    EXPECT_TRUE(monitor.showsSpinner());
    // The spinner stays whatever the availability does meanwhile.
    monitor.control->model().setAvailability(AdminTasksViewModel::Availability::notInstalled);
    EXPECT_TRUE(monitor.showsSpinner());
    EXPECT_FALSE(panel.showsSpinner());

    ASSERT_TRUE(test::processEventsUntil([&] { return !monitor.control->model().runningID(); }));
    EXPECT_FALSE(monitor.showsSpinner());
    // The end of a run does not read the availability again, so the button shows the value set by
    // hand during the run.
    EXPECT_EQ(monitor.button()->text(), "Install helper…");
    EXPECT_EQ(monitor.shownToast(), "the operation failed");
    EXPECT_EQ(panel.shownToast(), QString());
    // One request in total shows that the idle control sent none of its own.
    EXPECT_EQ(helper.requests().size(), 1u);
    EXPECT_EQ(fixture.sounds.played, (std::vector{SystemSound::started, SystemSound::failed}));
}

// Both functions are static and depend only on the group name and their argument, so no control is
// built here.
TEST(MemoryPurgeControlTest, TheApprovalExplanationNamesTheGroupAndTheAccount) {
    EXPECT_EQ(
        MemoryPurgeControl::approvalExplanation(),
        "An administrator allows your account to use the helper by adding it to the group "
        "“novra-privileged”, for example with the command below. The change takes effect the next time you "
        "log in.");
    EXPECT_EQ(MemoryPurgeControl::approvalCommand("ana"), "sudo usermod -aG novra-privileged ana");
}

// Every text the control shows in its states, in `language`: title, status line and button of each
// availability, the installation's message, the approval explanation and a completed run's message.
std::vector<QString> shownTexts(std::optional<AppLanguage> language) {
    // NOVRA_SOURCE_DIR must be set, because a std::string cannot be built from the null pointer
    // getenv returns otherwise.
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    // Comes before any control is built: the title and the approval explanation are set once, in
    // the constructor, and would keep the earlier language.
    applyLanguageBundle(language);
    std::vector<QString> texts;
    // Three states give four texts and notFound gives three, so a full pass returns 15, in the
    // same order for every language.
    for (HelperServiceStatus status :
         {HelperServiceStatus::notRegistered, HelperServiceStatus::requiresApproval,
          HelperServiceStatus::enabled, HelperServiceStatus::notFound}) {
        test::AdminFixture fixture;
        fixture.status->value = status;
        fixture.registrar->afterwards = HelperServiceStatus::requiresApproval;
        test::FakePrivilegedHelper helper(fixture.socketPath(), MaintenanceResult{true, std::nullopt});
        PlacedControl placed(fixture.services());
        placed.control->show();
        texts.push_back(placed.label("title")->text());
        texts.push_back(placed.label("status")->text());
        texts.push_back(placed.button()->text());
        // The button is disabled in this state, so a click would do nothing and there is no fourth
        // text to collect.
        if (status == HelperServiceStatus::notFound) continue;
        placed.button()->click();
        // True at once for requiresApproval, whose press starts neither an installation nor a run.
        test::processEventsUntil(
            [&] { return !placed.control->model().isInstalling() && !placed.control->model().runningID(); });
        // This press leaves no message, so the explanation is taken instead. The command below it
        // is left out because it reads the same in every language and would fail the comparison.
        if (status == HelperServiceStatus::requiresApproval) {
            texts.push_back(placed.label("approvalHelp")->text());
        } else {
            texts.push_back(placed.shownToast());
        }
    }
    applyLanguageBundle(std::nullopt);
    setMainResourceDirectoryForTesting(std::nullopt);
    return texts;
}

TEST(MemoryPurgeControlTest, EveryShownTextIsTranslated) {
    const std::vector<QString> english = shownTexts(std::nullopt);
    const std::vector<QString> german = shownTexts(AppLanguage::de);
    // Stops the test here if the lists differ in length, because the loop indexes both by the
    // English one.
    ASSERT_EQ(english.size(), german.size());
    for (std::size_t index = 0; index < english.size(); ++index) {
        // A message that never appeared would be an empty string and would still differ from the
        // English one, so emptiness is checked separately.
        EXPECT_FALSE(german[index].isEmpty());
        EXPECT_NE(german[index], english[index]);
    }
}

// Renders the control in each state, in light and dark and right to left, to PNGs under the build
// folder's screenshots/ for a person to look at; each picture's texts must have drawn something.
TEST(MemoryPurgeControlTest, RendersEachState) {
    struct Look {
        const char* name;
        std::optional<AppLanguage> language;
        Appearance appearance;
        Qt::LayoutDirection direction;
    };
    const Look looks[] = {{"en-light", std::nullopt, Appearance::light, Qt::LeftToRight},
                          {"en-dark", std::nullopt, Appearance::dark, Qt::LeftToRight},
                          {"ar-light", AppLanguage::ar, Appearance::light, Qt::RightToLeft}};
    enum class Step { none, install, approvalHelp, run };
    struct State {
        const char* name;
        HelperServiceStatus status;
        HelperServiceStatus afterInstall;
        Step step;
        // What the helper answers to a run. The "running" state leaves it empty, and the picture
        // is then taken without waiting for an end.
        std::optional<MaintenanceResult> reply;
    };
    // Seven states in three looks make 21 pictures. `afterInstall` matters only for "approval",
    // the one state here that presses the install button.
    const State states[] = {
        {"not-installed", HelperServiceStatus::notRegistered, {}, Step::none, {}},
        {"approval",
         HelperServiceStatus::notRegistered,
         HelperServiceStatus::requiresApproval,
         Step::approvalHelp,
         {}},
        {"ready", HelperServiceStatus::enabled, {}, Step::none, {}},
        {"running", HelperServiceStatus::enabled, {}, Step::run, std::nullopt},
        {"completed", HelperServiceStatus::enabled, {}, Step::run, MaintenanceResult{true, std::nullopt}},
        {"failed", HelperServiceStatus::enabled, {}, Step::run, MaintenanceResult{false, std::nullopt}},
        {"unavailable", HelperServiceStatus::notFound, {}, Step::none, {}},
    };
    test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "1");
    ensureIconTheme();
    const QPalette previous = QApplication::palette();
    for (const Look& look : looks) {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(look.language);
        QApplication::setPalette(Palette::qtPalette(look.appearance));
        for (const State& state : states) {
            // For example "memory-purge-approval-ar-light.png", so no two combinations share a
            // file.
            const std::string file =
                test::screenshotFolder() + "/memory-purge-" + state.name + "-" + look.name + ".png";
            SCOPED_TRACE(file);
            test::AdminFixture fixture;
            fixture.status->value = state.status;
            fixture.registrar->afterwards = state.afterInstall;
            test::FakePrivilegedHelper helper(fixture.socketPath(), state.reply);
            RecordingSettingsOpener settings;

            // Declared after the fixture, the helper and the settings so that it is destroyed
            // before them, taking along the card and the control, which still refers to the
            // settings.
            WindowBackground window;
            window.setPalette(Palette::qtPalette(look.appearance));
            window.setLayoutDirection(look.direction);
            auto* card = new GlassCard(20, 16);
            // The long deadline keeps an unanswered run from failing before its picture is taken.
            auto* control = new MemoryPurgeControl(fixture.services(/*deadline=*/30s), settings);
            card->contentLayout()->addWidget(control);
            auto* layout = new QVBoxLayout(&window);
            layout->setContentsMargins(20, 20, 20, 20);
            layout->addWidget(card);
            layout->addStretch();
            window.resize(420, 260);
            window.show();

            auto* button = control->findChild<QPushButton*>(QStringLiteral("clean.freeMemory.button"));
            if (state.step == Step::approvalHelp) {
                // The first press installs the helper and leaves it waiting for approval; the
                // second, in that new state, brings up the help.
                button->click();
                ASSERT_TRUE(test::processEventsUntil([&] { return !control->model().isInstalling(); }));
                button->click();
            } else if (state.step == Step::run) {
                button->click();
                // Without a reply the run is left open. Its late result is dropped, because the
                // model hands results on only while it still exists.
                if (state.reply) {
                    ASSERT_TRUE(test::processEventsUntil([&] { return !control->model().runningID(); }));
                }
            }
            // Layout requests travel up one level per turn of the event loop.
            for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
            // Wrapped labels need more height the narrower they are, so the height is asked for at
            // the real width of 420. A layout that needs 300 gets 300; one that needs 200 keeps
            // 260.
            window.resize(420, std::max(260, window.layout()->totalHeightForWidth(420)));
            QApplication::processEvents();
            const QImage image = window.grab().toImage();
            ASSERT_TRUE(image.save(QString::fromStdString(file)));
            for (QLabel* label : control->findChildren<QLabel*>()) {
                // A hidden or empty label draws nothing and would fail the check for no reason.
                if (label->text().isEmpty() || !label->isVisible()) continue;
                const QRect area(label->mapTo(&window, QPoint(0, 0)), label->size());
                // The label's place is in logical pixels, the image in device pixels. At a ratio
                // of 2, a label at (20, 40) sized 100 by 14 is looked for at (40, 80), sized 200
                // by 28.
                EXPECT_TRUE(test::hasInk(image, QRect(area.topLeft() * image.devicePixelRatio(),
                                                      area.size() * image.devicePixelRatio())))
                    << label->text().toStdString();
            }
        }
    }
    // Later tests in the same process would otherwise run with the last look's Arabic texts and
    // palette.
    applyLanguageBundle(std::nullopt);
    setMainResourceDirectoryForTesting(std::nullopt);
    QApplication::setPalette(previous);
}

}  // namespace
}  // namespace novra
