// The Projects screen offscreen on a fixture home: the landing, a scan of the suggested folder, marking,
// the confirmation and the move into the fixture Trash with its history, and pictures of each page.

#include "app/features/projects/projects_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAccessible>
#include <QApplication>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <filesystem>
#include <future>
#include <map>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/move_titles.h"
#include "app/core/removal/selection_removal_run.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/ui/design/candidate_list_model.h"
#include "app/ui/design/candidate_row.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/page_focus.h"
#include "app/ui/design/review_bar.h"
#include "app/ui/design/scanning_card.h"
#include "app/ui/design/text_label.h"
#include "app/ui/design/trash_note.h"
#include "platform/access/folder_picker.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/held_run_progress.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/motion_probe.h"
#include "tests/support/moved_line_checks.h"
#include "tests/support/qt_wait.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ProjectsPhase = ProjectsViewModel::Phase;
using ProjectsPage = ProjectsView::Page;

// Shared ground for the tests below: a small tree of projects, a scripted folder panel and one
// stage that holds the view under test. A test changes the tree, `sources` or the preferences
// first and then calls show(), since the view takes its own copy of `sources` when it is built.
// After that view(), control() and listedPaths() look at whichever view was shown last.
class ProjectsViewTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        // The tests compare whole English sentences, so the language is pinned in the store before
        // the manager is built on it.
        settings.set(LocalizationManager::kOverrideKey, "en");
        loc = std::make_unique<LocalizationManager>(settings);
        // p1 and p3 carry a manifest beside their build folder and count as projects; p2 has a
        // target folder without one, so a search must leave it out. The sizes fix the order of the
        // rows: 64 KiB in p1 comes before 16 KiB in p3.
        tree.fileWithContent("code/p1/package.json", "{}");
        tree.file("code/p1/node_modules/left-pad/index.js", {.size = 64 * 1024});
        tree.file("code/p2/target/debug/app", {.size = 8 * 1024});
        tree.fileWithContent("code/p3/Cargo.toml", "[package]");
        tree.file("code/p3/target/debug/app", {.size = 16 * 1024});
    }
    void TearDown() override {
        // The view refers to `loc` and to services of the base fixture, so it has to go before the
        // base takes them down. The English bundle is put back because DrawsEachPage switches it
        // to the language of its run.
        stage.reset();
        applyLanguageBundle(AppLanguage::en);
        MaintenanceFixture::TearDown();
    }

    // Builds a fresh view on the fixture and returns it; the reference holds until the next show()
    // or the end of the test. An empty `roots` makes the view fall back to the project folders of
    // the real home folder, so the tests here pass their own.
    ProjectsView& show(std::function<std::vector<std::string>()> roots = {}, QSize size = QSize(1180, 820),
                       Appearance appearance = Appearance::light,
                       Qt::LayoutDirection direction = Qt::LeftToRight) {
        // The old view is destroyed before the new one is built, so a test that loops over cases
        // never has two views working on the same preferences and runs.
        stage.reset();
        auto* view = new ProjectsView(ProjectsViewContext{
            .services = ScreenServices{*preferences, widgets, sounds, runs},
            .loc = *loc,
            .history = history,
            .sources = sources,
            .picker = &picker,
            .suggestedRoots = std::move(roots),
        });
        // The stage is handed the bare pointer, and view() gets it back from there; nothing else
        // in the fixture keeps it.
        stage = std::make_unique<test::Stage>(view, size, appearance, direction, 0);
        return *view;
    }
    // The cast is unchecked: it needs a stage, and one whose content is a ProjectsView, so it may
    // be called only after show() or after a test has set the stage itself.
    ProjectsView& view() { return *static_cast<ProjectsView*>(stage->content()); }

    // Finds a control by object name on the page that shows. A name may occur on more than one
    // page, as a choose-another-folder button does on pages that found nothing, so the hidden ones
    // are passed over. Null means that no visible widget has both this name and this type, which
    // tests also use to prove that a control is not offered.
    template <class T = QWidget>
    T* control(const char* name) {
        // isVisibleTo asks whether the widget would show if the view did, so the answer does not
        // depend on the state of the window around it.
        for (T* widget : view().findChildren<T*>(QString::fromLatin1(name)))
            if (widget->isVisibleTo(&view())) return widget;
        return nullptr;
    }

    // Only for searches that find something: it waits for the results page, which a search without
    // finds never reaches. A failed ASSERT here leaves this helper only, and the calling test goes
    // on.
    void scanFromLanding() {
        auto* scan = control<QPushButton>("projects.scanButton");
        ASSERT_NE(scan, nullptr);
        QTest::mouseClick(scan, Qt::LeftButton);
        ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == ProjectsPage::results; }));
        // One more round of events lets work queued by the change of page finish before the caller
        // looks at the rows.
        QApplication::processEvents();
    }

    // Reads the rows of the list, not the artifacts of the view model, so a comparison covers both
    // what is shown and its order from the top.
    std::vector<std::string> listedPaths() {
        std::vector<std::string> paths;
        for (const Candidate& row : view().listModel()->listedCandidates()) paths.push_back(row.path);
        return paths;
    }

    // Animations are off by default, so that checks see settled pages. A test about motion sets
    // the same variable again for the length of its own block.
    test::ScopedEnvironment still{"NOVRA_REDUCE_MOTION", "1"};
    MemoryPreferenceStore settings;
    std::unique_ptr<LocalizationManager> loc;
    ScriptedFolderPicker picker;
    // Left as it is, the view searches and moves with its default sources, on the real files of
    // the fixture tree. Tests replace single functions to hold a step back or to add to its
    // result.
    ProjectsSources sources;
    // Declared last, so that it is destroyed first: the view must not outlive `loc`, the picker or
    // the settings above it.
    std::unique_ptr<test::Stage> stage;
};

TEST_F(ProjectsViewTest, WhileARemovalRunsNoOtherRootCanReplaceItsListAndUnreadFoldersAreNamed) {
    // The gate keeps the move waiting until the test opens it. The future is shared because the
    // replaced move function and the release guard each hold a copy.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    // Whatever happens below, the held run is let go before the test ends.
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        // A shared_ptr runs its deleter even when it holds null, which makes it a guard for every
        // way out of the test. A second set_value would throw, so a wait of zero seconds first
        // asks whether the gate is already open.
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    sources.find = [this](const std::string& root, ScanControl control) {
        ScanResult<ProjectArtifactSearch> found =
            ProjectArtifactFinder::find(root, ProjectsViewModel::kSearchDepth, home, std::move(control));
        // The search is real and only its report is extended, so the folder need not exist or be
        // locked on disk. The notice shortens the home folder to ~ and wraps the path in the
        // direction isolates U+2066 and U+2069.
        found.value.unreadableFolders.push_back(home + "/code/locked");
        return found;
    };
    // This wait blocks the thread the move runs on, while the test's own thread goes on handling
    // events and opens the gate later. The test would hang if the move ran on the thread of the
    // view.
    sources.moveToTrash = [opened](const std::vector<Candidate>& candidates,
                                   std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                   const RunProgressCallback& progress) {
        opened.wait();
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, progress);
    };
    show([this] { return std::vector<std::string>{home + "/code"}; });
    scanFromLanding();
    EXPECT_TRUE(view().unreadableNotice()->isVisible());
    EXPECT_EQ(view().unreadableNotice()->text(),
              QStringLiteral("Some folders could not be read: \u2066~/code/locked\u2069"));
    EXPECT_TRUE(view().otherRootButton()->isEnabled());

    view().model().toggleSelectAll();
    // Goes straight to the model, past the confirmation, because only the state during the run
    // matters here.
    view().model().moveSelectedToTrash();
    // The gate is still shut once this wait ends, so the two checks after it see the screen in the
    // middle of the run.
    ASSERT_TRUE(test::processEventsUntil([&] { return !view().otherRootButton()->isEnabled(); }));
    EXPECT_FALSE(view().selectAllButton()->isEnabled());
    EXPECT_FALSE(view().moveButton()->isEnabled());

    gate->set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return view().model().phase() == ProjectsPhase::done; }));
    // The button is waited for on its own, since the screen may catch up with the model only after
    // the phase has changed.
    ASSERT_TRUE(test::processEventsUntil([&] { return view().otherRootButton()->isEnabled(); }));
    // Everything went, and not everything was read: the page says so rather than "No artifacts found".
    EXPECT_EQ(view().page(), ProjectsPage::incomplete);
    EXPECT_EQ(view().incompleteState()->messageLabel()->text(),
              QStringLiteral("Some folders could not be read: \u2066~/code/locked\u2069"));
}

TEST_F(ProjectsViewTest, ASearchThatFindsNothingWhereItCouldNotReadEverythingIsIncompleteNotEmpty) {
    struct Case {
        const char* root;
        std::vector<std::string> unreadable;
        ProjectsPage page;
    };
    // p2 alone yields nothing, because its target has no manifest; code yields p1 and p3. The same
    // unreadable folder therefore leads to the incomplete page in the first case and to the
    // results in the third: what was found outweighs what could not be read.
    const std::vector<Case> cases = {
        {"code/p2", {"code/locked"}, ProjectsPage::incomplete},
        {"code/p2", {}, ProjectsPage::empty},
        {"code", {"code/locked"}, ProjectsPage::results},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root + std::string(c.unreadable.empty() ? "" : " with an unreadable folder"));
        // Holding `c` by reference is enough, because each pass waits for its search to end before
        // the next case begins.
        sources.find = [this, &c](const std::string& root, ScanControl control) {
            ScanResult<ProjectArtifactSearch> found =
                ProjectArtifactFinder::find(root, ProjectsViewModel::kSearchDepth, home, std::move(control));
            for (const std::string& folder : c.unreadable)
                found.value.unreadableFolders.push_back(home + "/" + folder);
            return found;
        };
        show([this, &c] { return std::vector<std::string>{home + "/" + c.root}; });
        // scanFromLanding() would not do here, as it waits for the results page and two of the
        // three cases end elsewhere. The wait is for the model's review phase, which all three
        // reach.
        QTest::mouseClick(control<QPushButton>("projects.scanButton"), Qt::LeftButton);
        ASSERT_TRUE(
            test::processEventsUntil([&] { return view().model().phase() == ProjectsPhase::review; }));
        QApplication::processEvents();
        EXPECT_EQ(view().page(), c.page);
        if (c.page == ProjectsPage::incomplete) {
            EXPECT_TRUE(view().incompleteState()->isVisible());
            EXPECT_EQ(view().incompleteState()->titleLabel()->text(), "Scan incomplete");
            EXPECT_EQ(view().incompleteState()->messageLabel()->text(),
                      QStringLiteral("Some folders could not be read: \u2066~/code/locked\u2069"));
            EXPECT_NE(control("projects.chooseAnotherRoot"), nullptr);
        }
        // The folders are named once: by the page's own text, else over the results.
        EXPECT_EQ(view().unreadableNotice()->isVisible(), c.page == ProjectsPage::results);
    }
}

// A change of page or of the selection is final at once for clicks and screen readers, whether or not it
// is drawn moving; with reduce motion nothing is drawn moving on the way.
TEST_F(ProjectsViewTest, PageAndSelectionChangesAreFinalAtOnceAndMoveOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Overrides the fixture's setting for this pass, and does so before show(), so the view is
        // both built and used under it.
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        auto gate = std::make_shared<std::promise<void>>();
        std::shared_future<void> opened = gate->get_future().share();
        const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
            if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
        });
        // The search waits at the gate, so the scanning page stays up for as long as the checks
        // below need it.
        sources.find = [this, opened](const std::string& root, ScanControl control) {
            opened.wait();
            return ProjectArtifactFinder::find(root, ProjectsViewModel::kSearchDepth, home,
                                               std::move(control));
        };
        show([this] { return std::vector<std::string>{home + "/code"}; });
        auto* pages = view().findChild<QStackedWidget*>(QStringLiteral("projects.pages"));
        ASSERT_NE(pages, nullptr);
        QWidget* landing = pages->currentWidget();

        QTest::mouseClick(control<QPushButton>("projects.scanButton"), Qt::LeftButton);
        // Only the queued calls are run before the checks. Waiting until the right page came up
        // would also pass if the change arrived late, which is what this test must rule out.
        test::runQueuedCalls();
        EXPECT_EQ(view().page(), ProjectsPage::scanning);
        EXPECT_NE(pages->currentWidget(), landing);
        EXPECT_TRUE(pages->currentWidget()->isVisible());
        // The page is already the final one in both passes; the passes differ only in whether a
        // movement is being drawn over it.
        EXPECT_EQ(test::drawsAMove(view()), !reduce);

        gate->set_value();
        ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == ProjectsPage::results; }));
        auto* summary = control<TickingLabel>("projects.selectionSummary");
        ASSERT_NE(summary, nullptr);
        // The summary may still be counting up from the arrival of the results. Its text has to be
        // at rest before it is kept for comparison.
        ASSERT_TRUE(test::processEventsUntil([&] { return !summary->isCounting(); }));
        const QString before = summary->text();
        view().model().toggleSelectAll();
        test::runQueuedCalls();
        // The expected line is built from the model's own figures with the shared formatter, so
        // the test does not depend on the exact number of bytes.
        const QString after = QString::fromStdString(itemsAndBytesLine(
            view().model().selectedCount(), view().model().selectedBytes(), AppLanguage::en));
        // If marking everything left the line as it was, the checks below would pass without
        // proving anything.
        ASSERT_NE(after, before);
        // While the label counts, text() can be a figure on the way, but finalText() and the name
        // read to a screen reader must already be the end value. text() is compared only once the
        // counting has stopped.
        EXPECT_EQ(summary->finalText(), after);
        EXPECT_EQ(test::spokenName(summary), after);
        EXPECT_EQ(summary->isCounting(), !reduce);
        ASSERT_TRUE(test::processEventsUntil([&] { return !summary->isCounting(); }));
        EXPECT_EQ(summary->text(), after);
    }
}

TEST_F(ProjectsViewTest, TheProgressLineCountsTheRunWhileItGoesOnAndHidesAfterIt) {
    // A third artifact, 4 KiB and so the last row, is what stays behind when the first two are
    // moved.
    tree.fileWithContent("code/p4/package.json", "{}");
    tree.file("code/p4/dist/app.js", {.size = 4 * 1024});
    test::HeldRunProgress held;
    // The move is real; only its progress callback is wrapped, so that the run stops at a report
    // until the test lets it go on.
    sources.moveToTrash = [hold = held.wrapper()](const std::vector<Candidate>& candidates,
                                                  std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                                  const RunProgressCallback& progress) {
        return moveSelectionToTrash(candidates, std::move(log), std::move(stop), {}, hold(progress));
    };
    show([this] { return std::vector<std::string>{home + "/code"}; });
    scanFromLanding();
    TextLabel* line = view().progressLine();
    // The accessor and the object name must lead to the same label, as other code may look it up
    // by either.
    ASSERT_EQ(line, view().findChild<TextLabel*>(QStringLiteral("projects.progress")));
    EXPECT_FALSE(line->isVisibleTo(&view()));

    // Two of the three go: the list, and its action bar, stay after the run.
    ASSERT_EQ(view().model().paths().size(), 3u);
    view().model().setSelected(view().model().paths()[0], true);
    view().model().setSelected(view().model().paths()[1], true);
    view().model().moveSelectedToTrash();
    // Each text is awaited while the run is held at that report and only then is one step
    // released. Releasing first could let the next report replace the text before it was seen.
    for (const char* shown : {"Moving items to the Trash… 1 of 2", "Moving items to the Trash… 2 of 2"}) {
        ASSERT_TRUE(test::processEventsUntil([&] { return line->text() == QString::fromUtf8(shown); }))
            << line->text().toStdString();
        EXPECT_TRUE(line->isVisibleTo(&view()));
        held.releaseOne();
    }
    // The screen stays up with what was left, so the line is hidden by the screen, not with its page.
    ASSERT_TRUE(test::processEventsUntil([&] {
        return view().model().phase() == ProjectsPhase::done && view().page() == ProjectsPage::results &&
               view().moveButton()->isVisibleTo(&view());
    }));
    // isHidden() is true only for a widget that was hidden itself, not for one that merely sits on
    // a hidden page, so it is the stricter check here.
    EXPECT_TRUE(line->isHidden());
}

TEST_F(ProjectsViewTest, TheLandingOffersTheSuggestedFoldersByName) {
    struct Case {
        std::vector<std::string> roots;
        std::string message;
        bool scanOffered;
    };
    // No folder, one, and more than the sentence names: with three, the first two appear by their
    // last path component and the rest as a count, giving "code, dev and 1 more". Nothing is
    // searched, so the folders need not exist.
    const std::vector<Case> cases = {
        {{},
         "Choose a projects folder. Novra looks for node_modules, target, dist, build, and .build only "
         "inside "
         "recognized projects.",
         false},
        {{"/h/code"},
         "Novra will look in code. Only node_modules, target, dist, build and .build inside recognized "
         "projects are "
         "listed.",
         true},
        {{"/h/code", "/h/dev", "/h/work"},
         "Novra will look in code, dev and 1 more. Only node_modules, target, dist, build and .build inside "
         "recognized projects are listed.",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        show([roots = c.roots] { return roots; });
        EXPECT_EQ(view().page(), ProjectsPage::landing);
        EXPECT_EQ(view().landing()->messageLabel()->text().toStdString(), c.message);
        // The two buttons exclude each other: with folders to suggest the landing offers the
        // search, without them it offers the choice of a folder.
        EXPECT_EQ(control("projects.scanButton") != nullptr, c.scanOffered);
        EXPECT_EQ(control("projects.chooseRoot") != nullptr, !c.scanOffered);
    }
}

// A project folder whose name carries a direction override is drawn as stored in the row's path line,
// in Arabic as in English: the override neither acts nor turns the rest of the line around.
TEST_F(ProjectsViewTest, APathLineDrawsAFolderNameInTheOrderItIsStored) {
    tree.fileWithContent("code/\u202Egpj.EXERLO/package.json", "{}");
    // At 128 KiB this artifact is larger than p1's 64 KiB, which puts it in row 0, where the
    // checks look for it.
    tree.file("code/\u202Egpj.EXERLO/node_modules/x/index.js", {.size = 128 * 1024});
    // The loop turns only the layout around; the texts stay English in both passes, and both must
    // draw exactly the same lines.
    for (Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        show([this] { return std::vector<std::string>{home + "/code"}; }, QSize(1180, 820), Appearance::light,
             direction);
        scanFromLanding();
        CandidateListModel* rows = view().listModel();
        ASSERT_GE(rows->rowCount(), 1);
        const QModelIndex first = rows->index(0);
        // The model keeps the path byte for byte, since it names a real folder. Only the drawn
        // line replaces the override character.
        ASSERT_EQ(first.data(CandidateListRole::path).toString().toStdString(),
                  home + "/code/\u202Egpj.EXERLO/node_modules");
        // A width of 4000 leaves room for the whole path, so no ellipsis gets into the comparison.
        const QFontMetrics metrics(view().list()->font());
        // The path is led by the left-to-right mark U+200E and enclosed in the isolate U+2066 to
        // U+2069, and the override U+202E becomes one U+FFFD. The name line uses U+2068 instead,
        // which takes its direction from the first strong letter of the name.
        EXPECT_EQ(CandidateRow::pathLine(first, metrics, 4000).toStdString(),
                  "\u200E\u2066" + home + "/code/\uFFFDgpj.EXERLO/node_modules\u2069");
        EXPECT_EQ(CandidateRow::nameLine(first, metrics, 4000, Qt::ElideRight).toStdString(),
                  "\u2068node_modules\u2069");
    }
}

TEST_F(ProjectsViewTest, AChosenFolderIsScannedAndACancelledPanelChangesNothing) {
    show([] { return std::vector<std::string>{}; });
    // The panel answers from a script: no value stands for a cancelled panel, a path for a chosen
    // folder. An answer has to be added before the click that asks for it.
    picker.add(std::nullopt);
    QTest::mouseClick(control<QPushButton>("projects.chooseRoot"), Qt::LeftButton);
    EXPECT_EQ(view().page(), ProjectsPage::landing);

    // p2 holds a target but no manifest, so this search ends on the empty page, which in turn must
    // offer another choice.
    picker.add(home + "/code/p2");
    QTest::mouseClick(control<QPushButton>("projects.chooseRoot"), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == ProjectsPage::empty; }));
    EXPECT_NE(control("projects.chooseAnotherRoot"), nullptr);
    // The cancelled request counts too, so each click has opened the panel exactly once.
    ASSERT_EQ(picker.requests().size(), 2u);
    EXPECT_EQ(picker.requests()[0].startFolder, home);
}

TEST_F(ProjectsViewTest, ScansReviewsAndMovesTheMarkedArtifactsIntoTheTrash) {
    show([this] { return std::vector<std::string>{home + "/code"}; });
    scanFromLanding();

    // Only the artifacts of recognised projects, largest first, nothing marked.
    EXPECT_EQ(listedPaths(),
              (std::vector<std::string>{home + "/code/p1/node_modules", home + "/code/p3/target"}));
    EXPECT_EQ(view().selectAllButton()->text(), "Select All");
    EXPECT_FALSE(view().moveButton()->isEnabled());
    EXPECT_EQ(view().moveButton()->text(), "Move to Trash");
    EXPECT_FALSE(view().errorLine()->isVisible());

    // Both rows carry their kind as their identifier.
    {
        // With this variable set the same model answers with identifiers instead of help texts.
        // The block ends before the next check, which needs the ordinary description.
        test::ScopedEnvironment exposed{"NOVRA_EXPOSE_IDENTIFIERS", "1"};
        CandidateListModel* rows = view().listModel();
        std::vector<QString> identifiers;
        for (int row = 0; row < rows->rowCount(); ++row)
            identifiers.push_back(rows->index(row).data(Qt::AccessibleDescriptionRole).toString());
        EXPECT_THAT(identifiers, ElementsAre("projects.item.node_modules", "projects.item.target"));
    }
    // Otherwise each says what its checkbox does.
    EXPECT_EQ(view().listModel()->index(0).data(Qt::AccessibleDescriptionRole).toString(),
              "Marks this artifact for removal.");

    QTest::mouseClick(view().selectAllButton(), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(view().selectAllButton()->text(), "Deselect All");
    EXPECT_TRUE(view().moveButton()->isEnabled());
    EXPECT_THAT(view().selectionSummary()->text().toStdString(), ::testing::StartsWith("2 items · "));

    // An exception the user adds now covers p3's target: that one is refused.
    preferences->set(UserWhitelistStore::preferenceKey,
                     PreferenceValue::stringList({home + "/code/p3/target"}));
    QTest::mouseClick(view().moveButton(), Qt::LeftButton);
    QApplication::processEvents();
    DestructiveConfirmationSheet* sheet = view().confirmation();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->titleLabel()->text(), "Move 2 items to the Trash?");
    EXPECT_EQ(sheet->messageLabel()->text(),
              "Only the artifacts shown under the selected root will be moved to the Trash.");
    EXPECT_EQ(sheet->confirmButton()->objectName(), "projects.confirmMove");
    // Drops the sounds of the steps before, so that the list checked later holds only what the
    // move played.
    sounds.played.clear();
    QTest::mouseClick(sheet->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().model().phase() == ProjectsPhase::done; }));
    QApplication::processEvents();

    // The disk is checked as well as the screen: p1's folder has left its place and lies in the
    // fixture Trash, while p3's file is untouched.
    EXPECT_FALSE(std::filesystem::exists(home + "/code/p1/node_modules"));
    EXPECT_TRUE(std::filesystem::exists(trashPath + "/files/node_modules"));
    EXPECT_TRUE(std::filesystem::exists(home + "/code/p3/target/debug/app"));
    // Keyed by path, so the comparison does not depend on the order in which the records were
    // written. Refusals are recorded as well, and both records must share one session because they
    // belong to one run.
    std::map<std::string, std::string> outcomes;
    std::set<Uuid> sessions;
    for (const auto& record : records()) {
        outcomes[record.path] = record.outcome;
        sessions.insert(record.sessionID);
    }
    EXPECT_EQ(outcomes, (std::map<std::string, std::string>{{home + "/code/p1/node_modules", "trashed"},
                                                            {home + "/code/p3/target", "refusedProtected"}}));
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_THAT(sounds.played, ElementsAre(SystemSound::partlyRefused));

    // The refused artifact stays listed, and the bar says so in red.
    EXPECT_EQ(listedPaths(), (std::vector<std::string>{home + "/code/p3/target"}));
    EXPECT_TRUE(view().errorLine()->isVisible());
    EXPECT_EQ(view().errorLine()->text(),
              "Some artifacts were not moved to the Trash and stay listed; the history says why.");
    // The tint is optional, so its presence is asserted before it is read on the next line.
    ASSERT_TRUE(view().errorLine()->messageLabel()->look().tint.has_value());
    EXPECT_EQ(view().errorLine()->messageLabel()->look().tint->resolve(Appearance::light),
              Palette::danger(Appearance::light));
}

// After a move the page says in one sentence what moved and what it freed, and what stayed when anything
// did: in the bar over what is left, or under the empty page's message when nothing is left; the keyboard
// stays on the page. The next search takes the sentence away.
TEST_F(ProjectsViewTest, AfterAMoveThePageSaysWhatMovedAndWhatStayedUntilTheNextSearch) {
    struct Case {
        const char* name;
        bool excludeTarget;  // an exception covers p3's target before the move
        ProjectsPage page;
        const char* identifier;  // of the line that says it
        const char* stayed;      // what the sentence adds after what moved
        Tint tint;
    };
    // The sentence has a fixed first part and an optional second. With p3 refused it reads "1 item
    // moved to the Trash", the bytes freed, and then "1 item refused by protection."
    const Case cases[] = {
        {"every artifact went", false, ProjectsPage::empty, "projects.empty.moved", "",
         PaletteColor::success},
        {"one was refused", true, ProjectsPage::results, "projects.moved", " 1 item refused by protection.",
         PaletteColor::warning},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both cases use the same tree, and the first one empties it, so the artifacts are put
        // back where they are gone. The manifests are never moved, so the projects are still
        // recognised.
        if (!std::filesystem::exists(home + "/code/p1/node_modules"))
            tree.file("code/p1/node_modules/left-pad/index.js", {.size = 64 * 1024});
        if (!std::filesystem::exists(home + "/code/p3/target"))
            tree.file("code/p3/target/debug/app", {.size = 16 * 1024});
        // Written in both cases, with an empty list where nothing is excluded, so that no case
        // depends on what the one before it left in the preferences.
        preferences->set(
            UserWhitelistStore::preferenceKey,
            PreferenceValue::stringList(c.excludeTarget ? std::vector<std::string>{home + "/code/p3/target"}
                                                        : std::vector<std::string>{}));
        show([this] { return std::vector<std::string>{home + "/code"}; });
        keepFocusWithin(&view());
        stage->root().activateWindow();
        // Keyboard focus is real only in an active window; in an inactive one a widget is merely
        // remembered for later.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
        scanFromLanding();
        EXPECT_FALSE(view().movedLine()->isVisible());
        // Taken before the move, because what was moved is no longer listed after it. Row 0 is
        // p1's node_modules and row 1 is p3's target, which counts towards the freed bytes only
        // when no exception covers it.
        const std::int64_t moving = *view().model().artifacts()[0].sizeInBytes +
                                    (c.excludeTarget ? 0 : *view().model().artifacts()[1].sizeInBytes);

        QTest::mouseClick(view().selectAllButton(), Qt::LeftButton);
        QApplication::processEvents();
        // The helper's own assertions would end only the helper; this wrapper makes them end the
        // test.
        ASSERT_NO_FATAL_FAILURE(
            test::moveWithTheKeyboard(*view().moveButton(), [&] { return view().confirmation(); }));
        ASSERT_TRUE(test::processEventsUntil([&] { return view().model().phase() == ProjectsPhase::done; }));
        QApplication::processEvents();

        ASSERT_EQ(view().page(), c.page);
        stage->save(std::string("projects-moved-") + (c.excludeTarget ? "refused" : "all"));
        InlineNotice* moved = view().movedLine();
        // movedLine() picks the line of the page that shows, so its object name tells whether the
        // sentence stands in the bar or on the empty page.
        EXPECT_EQ(moved->objectName(), c.identifier);
        EXPECT_TRUE(moved->isVisible());
        test::expectMovedLine(*moved,
                              (c.excludeTarget ? "1 item" : "2 items") +
                                  std::string(" moved to the Trash — ") + formatByteCount(moving) +
                                  " freed." + c.stayed,
                              c.tint, stage->root(), view());

        // A new search leaves the move behind.
        view().model().scan({home + "/code"});
        // The first case searches an emptied tree and the second finds p3 again, so the line must
        // be gone on either page.
        ASSERT_TRUE(
            test::processEventsUntil([&] { return view().model().phase() == ProjectsPhase::review; }));
        QApplication::processEvents();
        EXPECT_FALSE(view().movedLine()->isVisible());
    }
}

// Tab goes down the page: Select All, the list, Other Root…, then the move button.
TEST_F(ProjectsViewTest, TabFollowsThePageFromSelectAllThroughTheListToTheBar) {
    show([this] { return std::vector<std::string>{home + "/code"}; });
    scanFromLanding();
    // Tab passes over disabled controls, and the move button is enabled only while something is
    // marked.
    view().model().toggleSelectAll();
    QApplication::processEvents();
    QApplication::setActiveWindow(&stage->root());
    view().selectAllButton()->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().selectAllButton()->hasFocus(); }));
    std::vector<std::string> visited;
    for (int step = 0; step < 3; ++step) {
        // Each key goes to whatever holds the focus now, so the loop follows the chain as a user
        // would. The starting button is not recorded, which leaves three names.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* focus = QApplication::focusWidget();
        visited.push_back(focus ? focus->objectName().toStdString() : "(none)");
    }
    EXPECT_THAT(visited, ElementsAre("projects.list", "projects.otherRoot", "projects.moveToTrash"));
}

// Started from the keyboard, a scan hands the keyboard to the list of its results, and a move confirmed
// from the keyboard leaves it there once the window is active again, not on the window's first control.
TEST_F(ProjectsViewTest, TheKeyboardGoesToTheListWhenTheResultsShowAndAfterAMove) {
    show([this] { return std::vector<std::string>{home + "/code"}; });
    keepFocusWithin(&view());
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    auto* scan = control<QPushButton>("projects.scanButton");
    scan->setFocus(Qt::TabFocusReason);
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == ProjectsPage::results; }));
    QApplication::processEvents();
    // Asks the window for its focus widget, which it remembers even while inactive. The last check
    // of this test asks the application instead, and that needs the window to be active.
    EXPECT_EQ(stage->root().focusWidget(), view().list());

    // Only p1 is marked, so p3 is left and the list remains as a place for the keyboard to return
    // to.
    view().model().setSelected(home + "/code/p1/node_modules", true);
    QApplication::processEvents();
    view().moveButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(view().moveButton(), Qt::Key_Space);
    QApplication::processEvents();
    ASSERT_NE(view().confirmation(), nullptr);
    QTest::mouseClick(view().confirmation()->confirmButton(), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().model().phase() == ProjectsPhase::done; }));
    QApplication::processEvents();
    ASSERT_EQ(listedPaths(), (std::vector<std::string>{home + "/code/p3/target"}));
    // The confirmation may have taken the activation from the window, so the window is made active
    // again before the focus is judged.
    stage->root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage->root()));
    EXPECT_TRUE(test::processEventsUntil([&] { return QApplication::focusWidget() == view().list(); }))
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                        : "nothing");
}

// After a move the rows that went shrink out over the list, which already shows what is left; with
// reduce motion they simply go. The move is recorded as frames for a person to look at.
TEST_F(ProjectsViewTest, RowsThatWereMovedShrinkOutOnlyWithoutReduceMotion) {
    for (const bool reduce : {true, false}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        test::ScopedEnvironment motion{"NOVRA_REDUCE_MOTION", reduce ? "1" : "0"};
        // The pass before has moved this folder away; it is made again so that both passes start
        // with two rows.
        if (!std::filesystem::exists(home + "/code/p1/node_modules"))
            tree.file("code/p1/node_modules/left-pad/index.js", {.size = 64 * 1024});
        show([this] { return std::vector<std::string>{home + "/code"}; }, QSize(900 - 228, 600));
        scanFromLanding();
        // The arrival of the results may itself be animated. That has to be over, or the check
        // after the move could mistake it for leaving rows.
        ASSERT_TRUE(test::processEventsUntil([&] { return !test::drawsAMove(view()); }));
        view().model().setSelected(home + "/code/p1/node_modules", true);
        view().model().moveSelectedToTrash();
        ASSERT_TRUE(test::processEventsUntil([&] {
            return view().model().phase() == ProjectsPhase::done && view().listModel()->listedCount() == 1;
        }));

        EXPECT_EQ(listedPaths(), (std::vector<std::string>{home + "/code/p3/target"}));
        // Checked as soon as the list is down to one row: the model already holds the final state
        // while the picture of the lost row may still be shrinking, and a longer wait would miss
        // it.
        EXPECT_EQ(test::drawsAMove(*view().list()), !reduce);
        if (!reduce) {
            // At least two frames must be caught, since a single one could not show a movement.
            EXPECT_GE(test::recordFrames(
                          view(), QString::fromStdString(test::screenshotFolder()) + "/motion/projects",
                          "rows-leave"),
                      2);
        }
    }
}

// A screen reader tells rows of one kind apart: each is read as its kind, its project's folder and its
// size, from the list's own accessible cells.
TEST_F(ProjectsViewTest, EachRowIsReadAsItsKindItsProjectFolderAndItsSize) {
    // A second target folder, so that two rows share the kind and only the project folder and the
    // size can tell them apart. At 4 KiB it comes last.
    tree.fileWithContent("code/p4/Cargo.toml", "[package]");
    tree.file("code/p4/target/debug/app", {.size = 4 * 1024});
    show([this] { return std::vector<std::string>{home + "/code"}; });
    scanFromLanding();
    const std::vector<Candidate> rows = view().listModel()->listedCandidates();
    ASSERT_EQ(listedPaths(), (std::vector<std::string>{home + "/code/p1/node_modules",
                                                       home + "/code/p3/target", home + "/code/p4/target"}));

    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(view().list());
    ASSERT_NE(list, nullptr);
    std::vector<std::string> spoken;
    for (int child = 0; child < list->childCount(); ++child) {
        QAccessibleInterface* cell = list->child(child);
        // The list is exposed as a table whose children may include headers; these are left out so
        // that only the cells of the rows are compared.
        if (cell && cell->role() != QAccessible::ColumnHeader && cell->role() != QAccessible::RowHeader)
            spoken.push_back(cell->text(QAccessible::Name).toStdString());
    }
    std::vector<std::string> expected;
    // The number in each tuple is the row whose size is expected. The folder is that of the
    // project, not of the artifact, so row 1 is read as "target", then the path ending in
    // /code/p3, then its size.
    for (const auto& [kind, project, row] :
         {std::tuple{"node_modules", "/code/p1", 0}, std::tuple{"target", "/code/p3", 1},
          std::tuple{"target", "/code/p4", 2}}) {
        expected.push_back(QStringLiteral("%1, %2, %3")
                               .arg(QLatin1String(kind), QString::fromStdString(home + project),
                                    QString::fromStdString(formatByteCount(*rows[row].sizeInBytes)))
                               .toStdString());
    }
    EXPECT_EQ(spoken, expected);
}

TEST_F(ProjectsViewTest, WithoutAHistoryTheRefusalIsShownInTheBar) {
    stage.reset();
    // Built by hand because show() always passes the fixture's history. The sources are left at
    // their defaults.
    auto* bare = new ProjectsView(ProjectsViewContext{
        .services = ScreenServices{*preferences, widgets, sounds, runs},
        .loc = *loc,
        .history = nullptr,
        .picker = &picker,
        .suggestedRoots = [this] { return std::vector<std::string>{home + "/code"}; },
    });
    stage = std::make_unique<test::Stage>(bare, QSize(1180, 820));
    scanFromLanding();
    QTest::mouseClick(view().selectAllButton(), Qt::LeftButton);
    // Opens the sheet through the model, so the test reaches the refusal whatever state the move
    // button is in.
    view().model().setShowConfirmation(true);
    QApplication::processEvents();
    ASSERT_NE(view().confirmation(), nullptr);
    QTest::mouseClick(view().confirmation()->confirmButton(), Qt::LeftButton);
    QApplication::processEvents();

    // No wait for the end of a run is needed: the message is there after one round of events, and
    // the folder checked below has stayed in place.
    EXPECT_TRUE(view().errorLine()->isVisible());
    EXPECT_EQ(view().errorLine()->text(), "History unavailable; nothing was removed, for safety.");
    EXPECT_TRUE(std::filesystem::exists(home + "/code/p1/node_modules"));
}

// The screen as a user meets it at both window sizes, in three languages, light and dark.
class ProjectsPicturesTest : public ProjectsViewTest,
                             public ::testing::WithParamInterface<std::tuple<QSize, AppLanguage, bool>> {};

TEST_P(ProjectsPicturesTest, DrawsEachPage) {
    const auto& [size, language, dark] = GetParam();
    // Replaces the English set up by the fixture. No view exists yet, so the old manager can be
    // dropped, and show() then passes the new one on.
    settings.set(LocalizationManager::kOverrideKey, std::string(rawValue(language)));
    loc = std::make_unique<LocalizationManager>(settings);
    applyLanguageBundle(language);
    // Goes into each file name so that the runs do not overwrite each other's pictures: size,
    // language and an ending for dark, as in 672x600, then the language, then "-dark".
    const std::string suffix = std::to_string(size.width()) + "x" + std::to_string(size.height()) + "-" +
                               std::string(rawValue(language)) + (dark ? "-dark" : "");
    // Three more artifacts besides p1 and p3 make five rows, enough for the check of three whole
    // rows at the end.
    for (const char* project : {"api", "cli", "web"}) {
        tree.fileWithContent(std::string("code/") + project + "/Cargo.toml", "[package]");
        tree.file(std::string("code/") + project + "/target/debug/app", {.size = 4 * 1024});
    }
    // Holds the search so that the scanning page can be saved and measured; the guard opens the
    // gate if an assertion ends the test early.
    auto gate = std::make_shared<std::promise<void>>();
    std::shared_future<void> opened = gate->get_future().share();
    const std::shared_ptr<void> release(nullptr, [gate, opened](void*) {
        if (opened.wait_for(std::chrono::seconds(0)) != std::future_status::ready) gate->set_value();
    });
    sources.find = [this, opened](const std::string& root, ScanControl control) {
        opened.wait();
        return ProjectArtifactFinder::find(root, ProjectsViewModel::kSearchDepth, home, std::move(control));
    };
    show(
        [this] {
            // Three folders bring up the longest form of the landing's sentence, with two names
            // and a count. The tests put files only under code.
            return std::vector<std::string>{home + "/code", home + "/dev", home + "/work"};
        },
        size, dark ? Appearance::dark : Appearance::light,
        language == AppLanguage::ar ? Qt::RightToLeft : Qt::LeftToRight);
    stage->save("projects-landing-" + suffix);
    QTest::mouseClick(control<QPushButton>("projects.scanButton"), Qt::LeftButton);
    ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == ProjectsPage::scanning; }));
    stage->save("projects-scanning-" + suffix);
    // The scanning card says what goes on in one line.
    auto* scanning = control<ScanningCard>("projects.scanning");
    ASSERT_NE(scanning, nullptr);
    TextLabel* line = scanning->textLabel();
    // The full width of the text in its own font must fit inside the label; a wider one would have
    // to wrap or be cut.
    EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->contentsRect().width());
    gate->set_value();
    ASSERT_TRUE(test::processEventsUntil([&] { return view().page() == ProjectsPage::results; }));
    view().model().setSelected(home + "/code/p1/node_modules", true);
    view().model().setSelected(home + "/code/p3/target", true);
    // Once the bar has settled at its width (its buttons under its texts when the texts need the room).
    QApplication::processEvents();
    QApplication::processEvents();
    stage->save("projects-results-" + suffix);
    // No text of the bar is cut by the window, and the Trash line is whole.
    for (QWidget* widget :
         {static_cast<QWidget*>(view().moveButton()), static_cast<QWidget*>(view().selectionSummary())}) {
        // Both areas are brought into the coordinates of the window, as the widgets sit at
        // different depths inside it.
        const QRect area(widget->mapTo(&stage->root(), QPoint(0, 0)), widget->size());
        EXPECT_TRUE(stage->root().rect().contains(area)) << widget->objectName().toStdString();
    }
    EXPECT_FALSE(view().moveButton()->isElided());
    TextLabel* trashLine = view().bar()->trashNote()->textLabel();
    EXPECT_LE(QFontMetrics(trashLine->font()).horizontalAdvance(trashLine->text()),
              trashLine->contentsRect().width());
    // What will be removed shows: at least three whole rows under the total.
    const QRect rows = view().list()->viewport()->rect();
    // contains() is true only for a row that lies wholly inside the viewport, so one cut off at
    // the lower edge fails.
    for (int row = 0; row < 3; ++row)
        EXPECT_TRUE(rows.contains(view().list()->visualRect(view().listModel()->index(row)))) << row;
}

// Two sizes, three languages and two appearances make 12 runs, each saving the landing, the
// scanning and the results page. The widths come to 672 and 1212.
INSTANTIATE_TEST_SUITE_P(Windows, ProjectsPicturesTest,
                         ::testing::Combine(::testing::Values(QSize(900 - 228, 600), QSize(1440 - 228, 900)),
                                            ::testing::Values(AppLanguage::en, AppLanguage::de,
                                                              AppLanguage::ar),
                                            ::testing::Bool()));

}  // namespace
}  // namespace novra
