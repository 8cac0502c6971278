// The Apps screen offscreen on a fixture home: the access gate, the inventory with its search, focus and
// empty states, and the uninstall from the preview sheet through the confirmation to the Trash and the
// history.

#include "app/features/apps/applications_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractAnimation>
#include <QAccessible>
#include <QAction>
#include <QClipboard>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/features/apps/application_rows.h"
#include "app/features/apps/applications_view_test_fixture.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/glass_card.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/hidden_protected_summary.h"
#include "app/ui/design/middle_elided_label.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/row_motion.h"
#include "app/ui/design/text_label.h"
#include "platform/fs/path_rules.h"
#include "tests/support/motion_probe.h"
#include "tests/support/screenshots.h"

// Drives a real ApplicationsView with simulated clicks and keys, then checks what it shows and
// what happened on the fixture's disk. Most tests take one path: show(), waitForListing(),
// openPreview() by name, a click on the sheet's move button, a click on the confirmation's button,
// then a wait on the event loop until the state under test is reached. Some leave the real
// uninstall in place and look at the Trash and the history. Others put a lambda into
// ApplicationsSources::uninstall that makes up one result per candidate and touches no file. That
// lambda runs off the test's thread, so a test may hold it back while the window goes on
// answering.
extern char** environ;

namespace novra {
namespace {

using test::processEventsUntil;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;

// Shown sentences may carry isolation marks around their figures and names. They are taken out
// here so that a text can be matched against a plain literal.
std::string appsShown(const QString& text) { return withoutIsolationMarks(text.toStdString()); }

// Adds to the fixture the helpers that tell rows coming in from rows going out. The two are seen
// in different ways: an arrival through the list's RowMotion, a departure through a move drawn on
// the list.
class ApplicationsViewTest : public test::ApplicationsViewFixture {
protected:
    // Whether rows of `list` are drawn arriving, and leaving.
    static bool rowsArrive(const QListView* list) {
        // A list may have no RowMotion, in which case of() gives null; that counts as nothing
        // arriving.
        const RowMotion* motion = RowMotion::of(list);
        return motion && motion->isMoving();
    }
    static bool rowsLeave(const QListView* list) { return test::drawsAMove(*list); }

    // Brings every move under `screen` to its end at once, so that the next change is seen on its own.
    static void finishMoves(QWidget& screen) {
        // Setting a running animation to its total duration ends it through its normal finish, so
        // whatever hangs on that still happens. Stopped ones are passed over, since setting their
        // time would apply their values again.
        for (QAbstractAnimation* move : screen.findChildren<QAbstractAnimation*>())
            if (move->state() != QAbstractAnimation::Stopped) move->setCurrentTime(move->totalDuration());
        // Objects that called deleteLater() at the end of their move stay children of the screen
        // until this event is delivered. It is asked for by type because an ordinary round of
        // event processing may leave such deletions waiting, and the next check would still find
        // them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
};

// Names in row order as the list holds them now, so a search narrows the result: with "tool" typed
// it is just Tool, not all the installed apps.
std::vector<std::string> appsListedNames(ApplicationsView& view) {
    std::vector<std::string> names;
    for (const InstalledApplication& application : view.listModel()->applications())
        names.push_back(application.name);
    return names;
}

// The whole path with the real uninstall: four files or folders leave the home, and the Trash, the
// history, the banner and the new listing must agree about them.
TEST_F(ApplicationsViewTest, UninstallsToolWithItsLeftoversIntoTheTrashAndTheHistory) {
    // A review is due once one more success is counted.
    preferences->set(RequestsReviewAfterSuccess::kFirstUseAtKey, 1.0);
    // Two successes stand before the run, so this uninstall is the third; the single review
    // request expected further down depends on that.
    preferences->set(RequestsReviewAfterSuccess::kSuccessCountKey, std::int64_t(2));
    ApplicationsView& apps = show();
    waitForListing();
    EXPECT_THAT(appsListedNames(apps), ElementsAre("Driver", "Tool", "Vault"));
    EXPECT_EQ(apps.header()->value().toStdString(), "3");
    EXPECT_EQ(apps.header()->detailLabel()->text().toStdString(),
              "Read-only listing — removal always goes through a preview.");
    // Row 1 is Tool because the order checked above is Driver, Tool, Vault.
    EXPECT_EQ(apps.listModel()->data(apps.listModel()->index(1, 0), Qt::AccessibleTextRole).toString(),
              "Tool, Version 2.4");
    // The field and the magnifier button inside it are named apart.
    auto* search = apps.findChild<QLineEdit*>("apps.search");
    auto* magnifier = search->findChild<QAction*>("apps.search.icon");
    ASSERT_NE(magnifier, nullptr);
    EXPECT_EQ(search->accessibleName(), "Search by name or identifier");
    EXPECT_EQ(magnifier->text(), "Search");

    UninstallPreviewSheet& sheet = openPreview("Tool");
    // The four are toolBundle, toolEntry, toolCache and the folder that holds toolPreferences, the
    // same paths the history must name at the end.
    EXPECT_EQ(sheet.candidateList()->model()->rowCount(), 4);
    // Each row is an element read with its name, size and folder: rows of one name differ.
    {
        QAccessibleInterface* list = QAccessible::queryAccessibleInterface(sheet.candidateList());
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->childCount(), 4);
        // Equal names collapse in a set, so a size of 4 after the loop proves that no two rows are
        // read alike.
        std::set<QString> names;
        for (int row = 0; row < 4; ++row) {
            QAccessibleInterface* element = list->child(row);
            ASSERT_NE(element, nullptr);
            EXPECT_EQ(element->role(), QAccessible::ListItem);
            const QString name = element->text(QAccessible::Name);
            const QModelIndex index = sheet.candidateList()->model()->index(row, 0);
            EXPECT_TRUE(name.startsWith(index.data(Qt::DisplayRole).toString() + ", ")) << name.toStdString();
            // A slash can only come from the folder part, since the check above already covers the
            // row's name.
            EXPECT_TRUE(name.contains("/")) << name.toStdString();
            names.insert(name);
        }
        EXPECT_EQ(names.size(), 4u);
    }
    // Only the start is matched: the count is fixed by the fixture, while the size after it is
    // left open.
    EXPECT_THAT(appsShown(sheet.summaryLabel()->text()), ::testing::StartsWith("4 items · "));
    EXPECT_THAT(appsShown(sheet.moveButton()->text()), ::testing::StartsWith("Move to Trash (4 items, "));
    EXPECT_FALSE(sheet.runningBanner()->isVisible());
    ASSERT_TRUE(sheet.moveButton()->isEnabled());

    // This click only opens the confirmation. Nothing is moved until its own button is clicked.
    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    DestructiveConfirmationSheet* confirmation = sheet.confirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->titleLabel()->text().toStdString(), "Move 4 items to the Trash?");
    QTest::mouseClick(confirmation->confirmButton(), Qt::LeftButton);
    // The model and the fixture's runs must both be at rest before the disk and the history are
    // read, or the checks below could meet a run half done.
    ASSERT_TRUE(processEventsUntil([&] { return !apps.model().isExecuting() && !runs.isBusy(); }));
    ASSERT_TRUE(processEventsUntil([&] { return apps.successBanner()->isVisible(); }));

    // A run that removed everything closes the sheet by itself, so `sheet` and `confirmation` must
    // not be used from here on. A run with items left keeps it open, as the partial run's test
    // shows.
    EXPECT_EQ(apps.previewSheet(), nullptr);
    const std::string banner = appsShown(apps.successText()->text());
    EXPECT_THAT(banner, ::testing::StartsWith("Tool moved to the Trash — "));
    EXPECT_THAT(banner, ::testing::EndsWith(" freed."));
    // A screen reader meets the banner's texts as one element; Dismiss stays a button of its own.
    QAccessibleInterface* bannerElement = QAccessible::queryAccessibleInterface(apps.successSummary());
    ASSERT_NE(bannerElement, nullptr);
    EXPECT_EQ(bannerElement->text(QAccessible::Name), apps.successText()->text());
    EXPECT_EQ(bannerElement->text(QAccessible::Value).toStdString(),
              "It's in the Trash — you can put it back until you empty it.");
    EXPECT_EQ(bannerElement->childCount(), 0);
    EXPECT_EQ(trashNames().size(), 4u);
    EXPECT_FALSE(std::filesystem::exists(toolBundle));
    EXPECT_FALSE(std::filesystem::exists(toolEntry));
    // A multiset, unlike a set, keeps repeats: a path recorded twice as trashed would break the
    // comparison. The session ids go into a plain set instead, so four records of one run leave
    // exactly one id.
    std::multiset<std::string> recorded;
    std::set<Uuid> sessions;
    for (const ActivityRecordSnapshot& record : records()) {
        // Only the records of items that reached the Trash count here; records with another
        // outcome are passed over.
        if (record.outcome != "trashed") continue;
        recorded.insert(record.path);
        sessions.insert(record.sessionID);
    }
    EXPECT_EQ(recorded, (std::multiset<std::string>{toolBundle, toolEntry, toolCache,
                                                    fs::deletingLastPathComponent(toolPreferences)}));
    EXPECT_EQ(sessions.size(), 1u);
    // Exactly one request: the success that reached the threshold asks once, not once for each of
    // the four items.
    EXPECT_EQ(apps.reviewPrompt().requestCount(), 1);
    // The list is read again without Tool.
    EXPECT_TRUE(processEventsUntil([&] {
        return appsListedNames(apps) == std::vector<std::string>{"Driver", "Vault"};
    }));

    // With reduce motion the banner came in without moving; without it, Dismiss draws it leaving by the
    // top edge while it is already gone.
    const MotionEffect* arrival = MotionEffect::of(apps.successBanner());
    // A banner that never had an effect gives null, which is as good as one at rest.
    EXPECT_FALSE(arrival && arrival->isMoving());
    // Motion is on from here to the end of the test. It must be set before the click on Dismiss,
    // as the departure is what gets drawn.
    test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", "0"};
    stage->root().activateWindow();
    QTest::mouseClick(control<QPushButton>("apps.dismissSuccess"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !apps.successBanner()->isVisible(); }));
    EXPECT_TRUE(test::drawsAMove(stage->root()));
    test::recordFrames(stage->root(), QString::fromStdString(test::screenshotFolder() + "/motion/apps"),
                       QStringLiteral("banner-leaves"));
}

// The preview of an application a Debian package owns shows the command that removes it, to copy, and
// its data in the home; moving takes only that data: its entry and its program stay.
TEST_F(ApplicationsViewTest, APackagedAppsPreviewGivesItsCommandAndMovesOnlyItsData) {
    ApplicationsView& apps = show();
    waitForListing();
    UninstallPreviewSheet& sheet = openPreview("Vault");
    ASSERT_TRUE(sheet.commandCard()->isVisible());
    EXPECT_EQ(sheet.commandText()->text().toStdString(), "sudo apt remove vault");
    // A command reads from left to right whatever the direction of the interface around it, so the
    // label carries its own direction.
    EXPECT_EQ(sheet.commandText()->layoutDirection(), Qt::LeftToRight);
    // The clipboard gets another text first, so that finding the command there afterwards proves
    // the button copied it.
    QGuiApplication::clipboard()->setText("stale");
    QTest::mouseClick(sheet.copyCommandButton(), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "sudo apt remove vault");
    EXPECT_NE(control<QWidget>("apps.preview.copied"), nullptr);
    const QAbstractItemModel* rows = sheet.candidateList()->model();
    // The one row is the data folder; the desktop entry and the program belong to the package and
    // are not offered.
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->index(0, 0).data(Qt::DisplayRole).toString().toStdString(), "vault");

    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    EXPECT_EQ(sheet.confirmation()->messageLabel()->text().toStdString(),
              "Only the data it keeps in your home goes to the Trash. The app itself stays installed.");
    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return !apps.model().isExecuting() && !runs.isBusy(); }));
    // The streamed text is evaluated only when the wait fails. It then gives the model's error or
    // the first result's outcome, and the test on empty() keeps front() from being called on an
    // empty list.
    ASSERT_TRUE(processEventsUntil([&] { return apps.successBanner()->isVisible(); }))
        << apps.model().errorMessage().value_or("").toStdString() << " "
        << (apps.model().results().empty() ? "" : apps.model().results().front().outcome.text);
    EXPECT_THAT(appsShown(apps.successText()->text()),
                ::testing::StartsWith("Vault: its data moved to the Trash"));
    // The exact list matters: one more name in the Trash would mean that the entry or the program
    // had gone along.
    EXPECT_THAT(trashNames(), ElementsAre("vault"));
    EXPECT_TRUE(std::filesystem::exists(vaultEntry));
    EXPECT_TRUE(std::filesystem::exists(dir / "usr/bin/vault"));
    EXPECT_FALSE(std::filesystem::exists(vaultData));

    // Tool, placed by the user, has no command to show.
    UninstallPreviewSheet& tool = openPreview("Tool");
    EXPECT_FALSE(tool.commandCard()->isVisible());
}

// A row of the list is read with its version when it has one and says when its app runs.
TEST(ApplicationListModelTest, ARowIsReadWithItsVersionAndWhetherItRuns) {
    applyLanguageBundle(AppLanguage::en);
    ApplicationListModel model;
    struct Row {
        const char* name;
        const char* version;
        const char* bundleID;
        const char* read;
    };
    // The rows cover version and running, version alone, running alone, and neither. Two share the
    // name Editor under different identifiers and only the first runs, so a match by name instead
    // of identifier would mark the second one too.
    const Row rows[] = {
        {"Editor", "2.4", "org.example.Editor", "Editor, Version 2.4, Running"},
        {"Editor", "3.0", "org.example.Editor3", "Editor, Version 3.0"},
        {"Viewer", "", "org.example.Viewer", "Viewer, Running"},
        {"Notes", "", "", "Notes"},
    };
    std::vector<InstalledApplication> applications;
    for (const Row& row : rows) {
        InstalledApplication& application = applications.emplace_back();
        application.url = std::string("/opt/") + row.bundleID + "/" + row.name;
        application.name = row.name;
        // An empty string in the table means the field stays unset. Notes therefore has no
        // identifier at all, which is what the empty entry among the running ones is tried
        // against.
        if (*row.version) application.version = row.version;
        if (*row.bundleID) application.bundleID = row.bundleID;
    }
    model.setApplications(std::move(applications));
    // Attached after setApplications(), so the spy counts only what setRunning() causes.
    QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
    // An empty identifier among the running ones never marks an app without one.
    model.setRunning({"org.example.Editor", "org.example.Viewer", ""});
    // Rows 0 and 2 both change and are not neighbours, yet one call announces them in a single
    // signal.
    EXPECT_EQ(changes.count(), 1);
    for (int row = 0; row < 4; ++row) {
        const QModelIndex index = model.index(row, 0);
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString().toStdString(), rows[row].read);
        EXPECT_EQ(index.data(Qt::DisplayRole).toString().toStdString(), rows[row].name);
    }
    model.setRunning({"org.example.Editor", "org.example.Viewer", ""});
    EXPECT_EQ(changes.count(), 1) << "the same running apps change nothing";

    // The applications are not set again after the switch: the row's text must come out in the
    // language in force when it is asked for, not in the one in force when the row was made.
    applyLanguageBundle(AppLanguage::de);
    EXPECT_EQ(model.index(2, 0).data(Qt::AccessibleTextRole).toString().toStdString(),
              "Viewer, Wird ausgeführt");
    // Back to English before the next English text is compared.
    applyLanguageBundle(AppLanguage::en);
    model.setRunning({});
    EXPECT_EQ(model.index(0, 0).data(Qt::AccessibleTextRole).toString().toStdString(), "Editor, Version 2.4");
}

// Follows one such name through the list, the preview's title and the success banner. The model
// keeps the raw name for matching, and the shown texts must carry it in a form that cannot reorder
// them.
TEST_F(ApplicationsViewTest, DirectionControlsInAnAppsNameAreShownNeverObeyed) {
    // An AppImage whose file name turns "gpj.exe" around into "exe.jpg" where the controls act.
    const std::string trick = "Holiday\u202egpj.exe";
    // The listing reads name and version out of the file name: here the trick name and "1.0". The
    // explicit length of 11 is needed because the content has a zero byte, at which a plain C
    // string would end. The literal is split after \x7f because a hex escape takes in every hex
    // digit that follows and would swallow the E.
    tree.fileWithContent("Applications/" + trick + "-1.0-x86_64.AppImage",
                         std::string("\x7f"
                                     "ELF\x02\x01\x01\0AI\x02",
                                     11) +
                             "payload",
                         0755);
    ApplicationsSources sources;
    // Reports each candidate as trashed and leaves the disk alone, since only the wording of the
    // banner matters here.
    sources.uninstall = [](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>, std::stop_token) {
        SafeActionCoordinator::RunResults run;
        for (const Candidate& candidate : plan.candidates)
            run.results.push_back({candidate, OperationOutcome::trashed(), {}});
        return run;
    };
    ApplicationsView& apps = show(QSize(1000, 720), false, Qt::LeftToRight, sources);
    waitForListing();
    const std::string inert = withInertDirectionControls(trick);
    // If the helper changed nothing, the comparisons below would pass with the raw name on screen;
    // this rules that out.
    ASSERT_NE(inert, trick);
    const auto& listed = apps.listModel()->applications();
    // Found by its raw name, which shows that only the displayed text is altered, not the stored
    // one. openPreview() is given the raw name for the same reason.
    const auto row = std::find_if(listed.begin(), listed.end(),
                                  [&](const InstalledApplication& a) { return a.name == trick; });
    ASSERT_NE(row, listed.end());
    const QModelIndex index = apps.listModel()->index(int(row - listed.begin()), 0);
    EXPECT_EQ(index.data(Qt::DisplayRole).toString().toStdString(), inert);
    EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString().toStdString(), inert + ", Version 1.0");

    UninstallPreviewSheet* sheet = &openPreview(trick);
    EXPECT_EQ(sheet->windowTitle().toStdString(), inert);
    QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return view().model().successMessage().has_value(); }));
    const std::string banner = view().model().successMessage()->toStdString();
    // In a sentence the name stands isolated from the words around it, so the expected start is
    // built with isolatedName() and not with the list's form.
    EXPECT_TRUE(banner.starts_with(isolatedName(trick) + " moved to the Trash")) << banner;
    EXPECT_EQ(banner.find("\u202e"), std::string::npos) << banner;
}

// Makes the uninstall fail with paths far wider than the sheet, then measures the label that shows
// one of them.
TEST_F(ApplicationsViewTest, LongResultPathsAreCutInTheMiddleInsideTheSheet) {
    const std::string longTail(160, 'x');
    ApplicationsSources sources;
    sources.uninstall = [longTail](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>,
                                   std::stop_token) {
        SafeActionCoordinator::RunResults run;
        // Taken by value because the plan is const: each copy gets a path longer by "/", 160
        // letters x and "/end", and goes into the results in place of the original.
        for (Candidate candidate : plan.candidates) {
            candidate.path += "/" + longTail + "/end";
            run.results.push_back({candidate, OperationOutcome::failed("Busy"), {}});
        }
        return run;
    };
    show(QSize(1000, 720), false, Qt::LeftToRight, sources);
    waitForListing();
    // The label must be cut yet still end in the path's last four characters, here "/end", and
    // give a screen reader the whole path. Its rectangle is mapped into the sheet's coordinates to
    // see that it stays inside. A null label ends only this lambda, not the test.
    auto expectCutInside = [](MiddleElidedLabel* label, QWidget& sheet, const std::string& whole) {
        ASSERT_NE(label, nullptr) << whole;
        EXPECT_TRUE(label->isElided()) << whole;
        EXPECT_TRUE(appsShown(label->text()).ends_with(whole.substr(whole.size() - 4))) << whole;
        EXPECT_EQ(label->accessibleName().toStdString(), whole);
        EXPECT_TRUE(sheet.rect().contains(QRect(label->mapTo(&sheet, QPoint(0, 0)), label->size())))
            << whole << " runs past the sheet";
    };

    UninstallPreviewSheet* sheet = &openPreview("Tool");
    QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
    QTest::mouseClick(sheet->confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return sheet->resultsCard()->isVisible(); }));
    // Lets the layout of the card that has just appeared settle; before that, its labels may not
    // have their final width and place.
    QApplication::processEvents();
    const std::string bundlePath = toolBundle + "/" + longTail + "/end";
    MiddleElidedLabel* path = nullptr;
    // The card holds a label for each failed item, so the one for the bundle is picked by its
    // uncut path. If none matches, `path` stays null and the helper reports it.
    for (auto* label : sheet->resultsCard()->findChildren<MiddleElidedLabel*>())
        if (label->wholeText().toStdString() == bundlePath) path = label;
    expectCutInside(path, *sheet, bundlePath);
}

TEST_F(ApplicationsViewTest, TheSheetsBarMovesWhenTheRunStartsOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // Holds the run open until the sheet has been looked at. The lambda needs a shared_future
        // because a plain future cannot be copied into a std::function. The promise is owned by
        // this pass alone: should an assertion leave the test early, its destruction makes the
        // future ready, and the waiting run ends instead of hanging.
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate->get_future().share();
        ApplicationsSources sources;
        sources.uninstall = [opened](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>,
                                     std::stop_token) {
            opened.wait();
            SafeActionCoordinator::RunResults run;
            for (const Candidate& candidate : plan.candidates)
                run.results.push_back({candidate, OperationOutcome::failed("Busy"), {}});
            return run;
        };
        show(QSize(1000, 720), false, Qt::LeftToRight, sources);
        waitForListing();
        UninstallPreviewSheet& sheet = openPreview("Tool");
        sheet.activateWindow();
        QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
        QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);
        ASSERT_TRUE(processEventsUntil([&] { return view().model().isExecuting(); }));
        QApplication::processEvents();

        // The button is off while the run goes, with or without motion; only the drawn move
        // depends on the setting.
        EXPECT_FALSE(sheet.moveButton()->isEnabled());
        EXPECT_EQ(test::drawsAMove(sheet), !reduce);
        if (!reduce)
            test::recordFrames(sheet, QString::fromStdString(test::screenshotFolder() + "/motion/apps"),
                               QStringLiteral("run-starts"));
        // Opened only after the checks and the recorded frames, which need the run still going.
        gate->set_value();
        // The run has to end before the next pass, which shows a new view on the same fixture and
        // changes the motion setting.
        ASSERT_TRUE(processEventsUntil([&] { return !view().model().isExecuting() && !runs.isBusy(); }));
    }
}

// The real uninstall is used, so the files still in place show that the refusal comes before the
// first move.
TEST_F(ApplicationsViewTest, WithoutAHistoryTheSheetSaysNothingWasRemoved) {
    // The history has to be gone before show(), so that the view is set up without one.
    history.reset();
    show();
    waitForListing();
    UninstallPreviewSheet& sheet = openPreview("Tool");

    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    ASSERT_NE(sheet.confirmation(), nullptr);
    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return sheet.errorLine()->isVisible(); }));

    EXPECT_EQ(sheet.errorLine()->text().toStdString(),
              "History unavailable; nothing was removed, for safety.");
    EXPECT_TRUE(std::filesystem::exists(toolBundle));
    EXPECT_THAT(trashNames(), ::testing::IsEmpty());
}

// One item of four goes and three are refused: the sheet must stay open with the count and the
// reasons, and the view must not announce a success.
TEST_F(ApplicationsViewTest, APartialRunListsWhatWasLeftInTheSheet) {
    ApplicationsSources sources;
    sources.uninstall = [](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>, std::stop_token) {
        SafeActionCoordinator::RunResults run;
        for (const Candidate& candidate : plan.candidates) {
            // Only the candidate at the plan's own bundle path is trashed. Tool's other three are
            // refused, which gives "1 of 4" in the heading.
            const bool bundle = candidate.path == plan.appBundleURL;
            run.results.push_back(
                {candidate,
                 bundle ? OperationOutcome::trashed() : OperationOutcome::refusedProtected("Item protegido"),
                 {}});
        }
        return run;
    };
    show(QSize(1000, 720), false, Qt::LeftToRight, sources);
    waitForListing();
    UninstallPreviewSheet& sheet = openPreview("Tool");
    QTest::mouseClick(sheet.moveButton(), Qt::LeftButton);
    QTest::mouseClick(sheet.confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return sheet.resultsCard()->isVisible(); }));

    EXPECT_EQ(sheet.resultsHeading()->text().toStdString(),
              "1 of 4 items removed. The rest is listed below.");
    std::vector<std::string> texts;
    for (TextLabel* label : sheet.resultsCard()->findChildren<TextLabel*>())
        texts.push_back(appsShown(label->text()));
    // The card has other labels besides the reasons, so the matching ones are counted: 4
    // candidates less the bundle makes 3. The refusal's own text is shown as it was given, after
    // the translated "Refused: ".
    EXPECT_EQ(std::count(texts.begin(), texts.end(), "Refused: Item protegido"), 3);
    EXPECT_FALSE(view().successBanner()->isVisible());
}

// A preview opened from the keyboard gives the keyboard back to its row when it closes, and to the row
// in its place once its app is gone; never to another control of the window.
TEST_F(ApplicationsViewTest, ClosingAPreviewGivesTheKeyboardBackToItsRow) {
    // `focusedRow` is the app whose row must be current once the sheet has closed. Tool stands at
    // row 1; when it is gone the list is Driver, Vault, so row 1 is Vault.
    struct Case {
        const char* name;
        bool uninstall;
        const char* focusedRow;
    };
    // The order matters: the uninstall really removes Tool from the home, which both passes share,
    // so the case that needs Tool back in the list goes first.
    for (const Case& c :
         {Case{"closed with Escape", false, "Tool"}, Case{"after the uninstall", true, "Vault"}}) {
        SCOPED_TRACE(c.name);
        ApplicationsView& apps = show();
        waitForListing();
        QListView* list = apps.list();
        list->window()->activateWindow();
        // Keyboard focus belongs to the active window; without this wait the keys and the focus
        // checks below would depend on the window system's timing.
        ASSERT_TRUE(QTest::qWaitForWindowActive(list->window()));
        list->setFocus();
        // Starts on Driver, so Down must reach Tool before Return opens it. The preview's name
        // checked below confirms that.
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        ASSERT_TRUE(
            processEventsUntil([&] { return apps.previewSheet() && apps.previewSheet()->isVisible(); }));
        UninstallPreviewSheet* sheet = apps.previewSheet();
        EXPECT_EQ(sheet->preview().app.name, "Tool");
        ASSERT_TRUE(QTest::qWaitForWindowActive(sheet));
        if (c.uninstall) {
            QTest::mouseClick(sheet->moveButton(), Qt::LeftButton);
            QTest::mouseClick(sheet->confirmation()->confirmButton(), Qt::LeftButton);
            // The end of the run is not enough: Vault moves up to Tool's place only with the
            // listing that follows, so the wait also covers the scan and its result.
            ASSERT_TRUE(processEventsUntil([&] {
                return !apps.model().isExecuting() && !apps.model().isScanning() &&
                       appsListedNames(apps) == std::vector<std::string>{"Driver", "Vault"};
            }));
        } else {
            QTest::keyClick(sheet, Qt::Key_Escape);
        }
        ASSERT_TRUE(processEventsUntil([&] { return apps.previewSheet() == nullptr; }));
        // Polled, because the focus may come back some events after the sheet is gone. The row is
        // judged by its shown name, as its index is the same in both cases.
        EXPECT_TRUE(processEventsUntil([&] {
            return list->window()->focusWidget() == list &&
                   list->currentIndex().data(Qt::DisplayRole).toString() == c.focusedRow;
        })) << "focus on "
            << (list->window()->focusWidget() ? list->window()->focusWidget()->objectName().toStdString()
                                              : "nothing")
            << ", current row " << list->currentIndex().data(Qt::DisplayRole).toString().toStdString();
    }
}

// Closing a sheet does not stop its run. A second app's preview must then explain why it cannot be
// moved yet, and become usable by itself when the run ends.
TEST_F(ApplicationsViewTest, WhileAClosedSheetsRunGoesAnotherAppsMoveWaitsAndSaysWhy) {
    auto released = std::make_shared<std::atomic<bool>>(false);
    // Sets the flag however the test is left. The run loops until then, so an assertion that
    // returned early would otherwise leave it waiting forever. The flag is shared so that it
    // outlives the test's body for as long as the run still reads it.
    struct ReleaseAtTheEnd {
        std::shared_ptr<std::atomic<bool>> flag;
        ~ReleaseAtTheEnd() { *flag = true; }
    } releaseAtTheEnd{released};
    ApplicationsSources sources;
    sources.uninstall = [released](const UninstallPlan& plan, std::shared_ptr<DeletionLogging>,
                                   std::stop_token) {
        while (!*released) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        SafeActionCoordinator::RunResults run;
        for (const Candidate& candidate : plan.candidates)
            run.results.push_back({candidate, OperationOutcome::refusedProtected("kept"), {}});
        return run;
    };
    show(QSize(1000, 720), false, Qt::LeftToRight, sources);
    waitForListing();
    UninstallPreviewSheet& tool = openPreview("Tool");
    QTest::mouseClick(tool.moveButton(), Qt::LeftButton);
    QTest::mouseClick(tool.confirmation()->confirmButton(), Qt::LeftButton);
    // Checked without waiting: the model counts as executing as soon as the confirming click
    // returns, which is what blocks a second run from the start.
    ASSERT_TRUE(view().model().isExecuting());
    QTest::mouseClick(tool.closeButton(), Qt::LeftButton);

    UninstallPreviewSheet& driver = openPreview("Driver");
    EXPECT_TRUE(driver.runningBanner()->isVisible());
    EXPECT_EQ(driver.runningTitle()->text().toStdString(),
              "Novra is still moving an app to the Trash. Move this one once that has finished.");
    EXPECT_FALSE(driver.moveButton()->isEnabled());

    // Once the first run has ended, this app can go too.
    *released = true;
    // The same open sheet must recover; it is neither closed nor opened again.
    ASSERT_TRUE(processEventsUntil([&] { return !runs.isBusy() && driver.moveButton()->isEnabled(); }));
    EXPECT_FALSE(driver.runningBanner()->isVisible());
    QTest::mouseClick(driver.moveButton(), Qt::LeftButton);
    // An open confirmation is proof enough that the move is offered again; it is not confirmed, so
    // no second run starts.
    EXPECT_NE(driver.confirmation(), nullptr);
}

TEST_F(ApplicationsViewTest, TheGateAsksForTheApplicationsFolderWhenSandboxed) {
    ApplicationsView& apps = show(QSize(1000, 720), /*sandboxed=*/true);
    QApplication::processEvents();
    ASSERT_TRUE(apps.showsGate());
    // No scan may begin before the folder is granted.
    EXPECT_FALSE(apps.model().isScanning());
    EXPECT_EQ(
        apps.gate()->messageLabel()->text().toStdString(),
        "Novra needs permission to see /Applications before it can list what's installed. Nothing is removed "
        "by granting this.");
    auto* button = control<GradientButtonStyle>("apps.listApps");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Continue");

    // The folder the picker will answer with has to be added before the click that opens it.
    picker.add(home);  // the wrong folder
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] {
        return apps.gate()->messageLabel()->text().toStdString() ==
               "That isn’t the folder Novra asked for. Please select the folder shown in the panel.";
    }));
    // A refused folder only changes the gate's message; it must not start a listing.
    EXPECT_FALSE(apps.model().isScanning());

    picker.add(systemApps);
    QTest::mouseClick(control<GradientButtonStyle>("apps.listApps"), Qt::LeftButton);
    waitForListing();
    EXPECT_FALSE(apps.showsGate());
    EXPECT_THAT(appsListedNames(apps), ElementsAre("Driver", "Tool", "Vault"));
}

// A new listing draws the apps it found coming up from below and the apps gone shrinking away; with
// reduce motion, or for a search that only filters the list, the rows are simply there. The list holds
// its final rows at once in every case.
TEST_F(ApplicationsViewTest, AppsOfANewListingArriveAndAppsGoneLeaveMovingUnlessMotionIsReduced) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Puts the home back as the first pass found it, since each pass adds Fresh and removes
        // Driver. On the first pass there is no Fresh to remove, which remove_all() accepts.
        std::filesystem::remove_all(home + "/Applications/Fresh.AppImage");
        if (!std::filesystem::exists(home + "/.local/share/applications/driver.desktop"))
            tree.fileWithContent(
                ".local/share/applications/driver.desktop",
                test::DesktopFixture::entryText("Driver", home + "/.local/opt/Driver/bin/driver"));
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // The first listing's rows come with the inventory, which fades in over the gate: they do not
        // also move on their own.
        ApplicationsView& apps = show();
        waitForListing();
        EXPECT_EQ(test::drawsAMove(stage->root()), !reduce);
        EXPECT_FALSE(rowsArrive(apps.list()));
        // Ends the inventory's fade here, so that any move seen later belongs to the search or to
        // the new listing.
        finishMoves(stage->root());

        // A search filters the list without moving it.
        apps.searchField()->setText("tool");
        QApplication::processEvents();
        EXPECT_THAT(appsListedNames(apps), ElementsAre("Tool"));
        EXPECT_FALSE(rowsArrive(apps.list()));
        EXPECT_FALSE(rowsLeave(apps.list()));
        apps.searchField()->clear();
        QApplication::processEvents();
        EXPECT_THAT(appsListedNames(apps), ElementsAre("Driver", "Tool", "Vault"));
        EXPECT_FALSE(rowsArrive(apps.list()));

        // Listed again: Driver is gone, Fresh is new.
        std::filesystem::remove_all(home + "/.local/share/applications/driver.desktop");
        tree.fileWithContent("Applications/Fresh.AppImage", "payload", 0755);
        QTest::mouseClick(apps.refreshButton(), Qt::LeftButton);
        // Fresh sorts before Tool and Vault, so its name in the first row tells that the new
        // listing has come in.
        ASSERT_TRUE(processEventsUntil([&] { return appsListedNames(apps).front() == "Fresh"; }));
        EXPECT_THAT(appsListedNames(apps), ElementsAre("Fresh", "Tool", "Vault"));
        EXPECT_EQ(rowsArrive(apps.list()), !reduce);
        EXPECT_EQ(rowsLeave(apps.list()), !reduce);
        if (!reduce) {
            // At the start of its arrival the new row is not drawn at all: it fades in from nothing.
            const QList<QWidget*> leaving =
                apps.list()->findChildren<QWidget*>(QLatin1String(kMotionSnapshotName));
            for (QWidget* picture : leaving) picture->hide();
            for (QAbstractAnimation* move : apps.list()->findChildren<QAbstractAnimation*>()) {
                // Time has passed since the click, so each move is stopped and set back to its
                // very start, where the new row must still be invisible.
                move->pause();
                move->setCurrentTime(0);
            }
            const QRect place = apps.list()->visualRect(apps.listModel()->index(0));
            const QImage start = apps.list()->viewport()->grab(place).toImage();
            // Starts at white and keeps the lowest grey found in the row's place, from 0 for black
            // to 255. One pixel of dark text, say at 40, brings it down to 40 and fails the check;
            // bare light background stays above 160.
            int darkest = 255;
            for (int y = 0; y < start.height(); ++y)
                for (int x = 0; x < start.width(); ++x) darkest = std::min(darkest, qGray(start.pixel(x, y)));
            EXPECT_GT(darkest, 160) << "the arriving row is drawn before it fades in";
            // Undoes the preparation, pictures first and then the moves, so that the recorded
            // frames show the whole change.
            for (QWidget* picture : leaving) picture->show();
            for (QAbstractAnimation* move : apps.list()->findChildren<QAbstractAnimation*>()) move->resume();
            EXPECT_GT(test::recordFrames(stage->root(),
                                         QString::fromStdString(test::screenshotFolder() + "/motion/apps"),
                                         QStringLiteral("rows-change")),
                      0);
        }
    }
}

// Walks one view through a search with a match, a search without one, the leftovers focus and an
// inventory with nothing in it.
TEST_F(ApplicationsViewTest, SearchFocusAndEmptyStates) {
    ApplicationsView& apps = show();
    waitForListing();

    // The field is named for a screen reader by what its placeholder asks for.
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(apps.searchField());
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(QAccessible::Name).toStdString(), "Search by name or identifier");
    // Upper case on purpose: the search must find Driver whatever the case typed.
    apps.searchField()->setText("DRIV");
    QApplication::processEvents();
    EXPECT_THAT(appsListedNames(apps), ElementsAre("Driver"));
    EXPECT_EQ(apps.header()->detailLabel()->text().toStdString(), "1 match the search");

    apps.searchField()->setText("nothing like it");
    QApplication::processEvents();
    ASSERT_NE(apps.emptyState(), nullptr);
    // A search without a match is told apart from a home without apps: this title quotes the
    // search, while the one at the end says that no apps were found.
    EXPECT_EQ(apps.emptyState()->titleLabel()->text().toStdString(), "No Results for “nothing like it”");
    EXPECT_FALSE(apps.list()->isVisible());

    // Cleared before going on, as a search still in force would make the last empty state a search
    // without a match.
    apps.searchField()->clear();
    QTest::mouseClick(control<QPushButton>("apps.focus.leftovers"), Qt::LeftButton);
    EXPECT_TRUE(apps.leftoversPanel()->isVisible());
    EXPECT_FALSE(apps.list()->isVisible());
    QTest::mouseClick(control<QPushButton>("apps.openClean"), Qt::LeftButton);
    EXPECT_THAT(openedUrls, ElementsAre("novra://clean"));
    // The button only opens the link; nothing goes to the Trash from this panel.
    EXPECT_THAT(trashNames(), ::testing::IsEmpty());

    // No application left: none found, and the header counts none.
    QTest::mouseClick(control<QPushButton>("apps.focus.installed"), Qt::LeftButton);
    // The apps are taken away behind the view's back, so the list learns of it only through the
    // refresh below. For Driver and Vault it is enough to remove the desktop entry: their programs
    // are not touched here, and they must still no longer be listed.
    std::filesystem::remove_all(toolBundle);
    std::filesystem::remove_all(toolEntry);
    std::filesystem::remove_all(home + "/.local/share/applications/driver.desktop");
    std::filesystem::remove_all(vaultEntry);
    QTest::mouseClick(apps.refreshButton(), Qt::LeftButton);
    waitForListing();
    ASSERT_NE(apps.emptyState(), nullptr);
    EXPECT_EQ(apps.emptyState()->titleLabel()->text().toStdString(), "No apps found");
    EXPECT_EQ(apps.header()->value().toStdString(), "0");
}

}  // namespace
}  // namespace novra
