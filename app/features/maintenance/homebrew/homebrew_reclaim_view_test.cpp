// The Homebrew sheet as a user meets it: the access gate when sandboxed without a grant, the scan, the
// sections, the confirmation and the outcome, and pictures of each state.

#include "app/features/maintenance/homebrew/homebrew_reclaim_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QVariantAnimation>
#include <filesystem>

#include "app/access/roots/granted_root_store.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/ui/design/bulk_selection_button.h"
#include "app/ui/design/destructive_confirmation_sheet.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_state.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/notice.h"
#include "app/ui/design/spring.h"
#include "platform/access/folder_access_scope.h"
#include "platform/access/folder_picker.h"
#include "tests/support/maintenance_test_fixture.h"
#include "tests/support/motion_probe.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

using HomebrewPhase = HomebrewViewModel::Phase;

// The fixture gives five candidates: webget 1.9, viewer 119.0, libold 1.0 and two downloads. The
// newest version of each program is not listed, so with four headings a full scan fills nine rows.
// The store and the sheet made by the helpers refer to members of this class, which outlive them
// because both are local to a test.
class HomebrewReclaimViewTest : public test::MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        formula("webget", "1.9", true);
        formula("webget", "1.10", true);
        formula("libold", "1.0", false);
        tree.file("brew/Caskroom/viewer/119.0/Viewer.app/Contents/MacOS/viewer", {.size = 8192});
        tree.file("brew/Caskroom/viewer/120.0/Viewer.app/Contents/MacOS/viewer", {.size = 8192});
        // Both downloads lie directly in the cache folder, so each becomes an item of its own and
        // the preselection holds two.
        tree.file(".cache/Homebrew/webget--1.10.tar.gz", {.size = 20000});
        tree.file(".cache/Homebrew/libold--1.0.bottle.tar.gz", {.size = 30000});
    }

    // Writes one installed version: a program file to give it size and the receipt whose flag
    // tells a requested formula from a dependency. Only libold is written with false, which is why
    // it alone lands among the unused dependencies.
    void formula(const std::string& name, const std::string& version, bool onRequest) {
        tree.file("brew/Cellar/" + name + "/" + version + "/bin/" + name, {.size = 4096});
        tree.fileWithContent(
            "brew/Cellar/" + name + "/" + version + "/INSTALL_RECEIPT.json",
            std::string(R"({"installed_on_request": )") + (onRequest ? "true" : "false") + "}");
    }

    // With `sandboxed` false the store lets a scan start at once; with true the Homebrew folder
    // has no grant until the scripted picker supplies one. The folder is named by a function, so
    // it is worked out when the store asks for it.
    std::unique_ptr<GrantedRootStore> roots(bool sandboxed) {
        return std::make_unique<GrantedRootStore>(
            FolderGrantServices{*preferences, picker, scope, sandboxed},
            GrantedRootStore::Folders{home + "/Applications", [this] { return home + "/brew"; }, {}});
    }

    // The sheet keeps a reference to `store`, so a test must declare the store before the sheet;
    // locals are destroyed in reverse order and the sheet then goes first. A null `container`
    // gives a sheet without history.
    std::unique_ptr<HomebrewReclaimView> sheet(GrantedRootStore& store,
                                               std::shared_ptr<HistoryContainer> container) {
        return std::make_unique<HomebrewReclaimView>(HomebrewSheetEnvironment{
            loc, store, std::move(container), ScreenServices{*preferences, widgets, sounds, runs}});
    }

    // Runs the event loop until the phase is reached, because results come back to the main thread
    // as events. A failed ASSERT here returns from this helper only; the calling test carries on
    // with its next line.
    void waitFor(HomebrewReclaimView& view, HomebrewPhase phase) {
        ASSERT_TRUE(test::processEventsUntil([&] { return view.model().phase() == phase; }));
    }

    // Homebrew's downloads are looked for in the home's own cache folder.
    test::ScopedEnvironment cacheHome{"XDG_CACHE_HOME", std::nullopt};
    // Declared before `loc`, which is built from it: members are initialised in the order of their
    // declaration.
    MemoryPreferenceStore settings;
    LocalizationManager loc{settings};
    ScriptedFolderPicker picker;
    RecordingFolderAccessScope scope;
};

// Follows one run from the idle page to the outcome without touching the selection, so what moves
// is exactly what the scan preselected.
TEST_F(HomebrewReclaimViewTest, ScansConfirmsAndMovesTheSelection) {
    auto store = roots(false);
    auto view = sheet(*store, history);
    view->show();
    EXPECT_EQ(view->size(), QSize(640, 560));
    EXPECT_EQ(view->mainArea()->currentWidget()->objectName(), "homebrew.idle");
    test::renderScreenshot(*view, "homebrew_reclaim_idle_en");

    QTest::mouseClick(view->scanButton(), Qt::LeftButton);
    waitFor(*view, HomebrewPhase::review);

    // Four headings and five items; the two downloads are selected.
    ASSERT_EQ(view->listModel()->rowCount(), 9);
    EXPECT_EQ(view->listModel()->index(0).data(CandidateListRole::kind).toInt(),
              int(CandidateListRowKind::groupHeader));
    // Compared in upper case, so the check holds whether the list or its drawing does the
    // capitals; the model's own title is "Downloads in cache".
    EXPECT_EQ(QLocale().toUpper(view->listModel()->index(0).data().toString()), "DOWNLOADS IN CACHE");
    // Read before the run and kept as a number: the footer, the move button and the outcome's
    // message must all name this same sum.
    const std::int64_t selected = view->model().selectedBytes();
    EXPECT_EQ(view->selectedLabel()->text().toStdString(), byteCountInSentence(selected) + " selected");
    EXPECT_EQ(view->moveButton()->text().toStdString(),
              "Move to Trash (2 items, " + byteCountInSentence(selected) + ")");
    // The header button reads as the repair sheet's: some are selected, so a click selects the rest.
    EXPECT_EQ(view->selectAllButton()->state(), BulkSelectionState::partial);
    EXPECT_EQ(view->selectAllButton()->text(), "Select All");
    EXPECT_TRUE(view->closeButton()->isVisible());
    test::renderScreenshot(*view, "homebrew_reclaim_review_en");

    QTest::mouseClick(view->moveButton(), Qt::LeftButton);
    ASSERT_NE(view->confirmation(), nullptr);
    EXPECT_EQ(view->confirmation()->titleLabel()->text(), "Move 2 items to the Trash?");
    // The confirmation repeats the button's text, so the count and size agreed to are those that
    // were offered.
    EXPECT_EQ(view->confirmation()->confirmButton()->text(), view->moveButton()->text());
    test::renderScreenshot(*view->confirmation(), "homebrew_reclaim_confirmation_en");
    QTest::mouseClick(view->confirmation()->confirmButton(), Qt::LeftButton);
    waitFor(*view, HomebrewPhase::done);

    EXPECT_EQ(view->mainArea()->currentWidget(), view->reclaimedState());
    EXPECT_EQ(view->reclaimedState()->messageLabel()->text().toStdString(),
              byteCountInSentence(selected) + " moved to the Trash.");
    EXPECT_FALSE(std::filesystem::exists(home + "/.cache/Homebrew/webget--1.10.tar.gz"));
    // webget 1.9 was listed as superseded but not selected, so it must survive the run.
    EXPECT_TRUE(std::filesystem::exists(home + "/brew/Cellar/webget/1.9"));
    // One history record for each of the two moved downloads.
    EXPECT_EQ(records().size(), 2u);
    // One way out of the outcome: its Done, without the footer's Close beside it.
    EXPECT_FALSE(view->closeButton()->isVisible());
    // Counts the visible buttons of this name instead of looking up one, so a second Done shown
    // beside the first would fail the test.
    int shownFinishes = 0;
    for (auto* finish : view->findChildren<QPushButton*>(QStringLiteral("homebrew.done")))
        shownFinishes += finish->isVisible() ? 1 : 0;
    EXPECT_EQ(shownFinishes, 1);
    test::renderScreenshot(*view, "homebrew_reclaim_done_en");
}

// The scanning page is there at once while the idle page's picture fades out over it along the phase
// spring; with reduce motion nothing moves.
TEST_F(HomebrewReclaimViewTest, APhaseChangeCrossFadesOnlyWithoutReduceMotion) {
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        // Set before the sheet is built and declared ahead of it, so the setting holds for the
        // sheet's whole life in this pass.
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", reduce ? "1" : "0");
        auto store = roots(false);
        auto view = sheet(*store, history);
        view->show();
        // Showing the sheet must not animate by itself; otherwise the check after the click could
        // pass without any phase change.
        EXPECT_FALSE(test::drawsAMove(*view));
        QTest::mouseClick(view->scanButton(), Qt::LeftButton);
        // The model switches to scanning before it hands the work to the pool, so the phase can be
        // checked right after the click, before any result is processed.
        ASSERT_EQ(view->model().phase(), HomebrewPhase::scanning);
        EXPECT_EQ(view->mainArea()->currentWidget()->objectName(), "homebrew.scanning");
        EXPECT_EQ(test::drawsAMove(*view), !reduce);
        if (!reduce) {
            // The fading picture is a child widget found by its fixed name, and its animation is a
            // child of that widget. The duration is compared with the spring itself, so retuning
            // the spring does not break the test.
            auto* before = view->findChild<QWidget*>(QLatin1String(kMotionSnapshotName));
            ASSERT_NE(before, nullptr);
            auto* fade = before->findChild<QVariantAnimation*>();
            ASSERT_NE(fade, nullptr);
            EXPECT_EQ(fade->duration(), Spring::phaseChange().durationMs());
            test::recordFrames(*view, QString::fromStdString(test::screenshotFolder() + "/motion/homebrew"),
                               QStringLiteral("idle-to-scanning"));
        }
        // Lets the scan finish and its result arrive before this pass destroys the sheet and the
        // store.
        waitFor(*view, HomebrewPhase::review);
    }
}

TEST_F(HomebrewReclaimViewTest, SandboxedWithoutAGrantTheGateAsksForTheFolderAndThenWaits) {
    auto store = roots(true);
    auto view = sheet(*store, history);
    view->show();
    EXPECT_EQ(view->mainArea()->currentWidget(), view->accessGate());
    // Not through the button either: nothing may be read before the grant.
    view->startScan();
    EXPECT_EQ(view->model().phase(), HomebrewPhase::idle);
    test::renderScreenshot(*view, "homebrew_reclaim_access_gate_en");

    // Queued before the click, because the answer must be ready when the button asks the picker;
    // the grant is checked straight afterwards without waiting.
    picker.add(home + "/brew");
    QTest::mouseClick(view->findChild<QPushButton*>(QStringLiteral("homebrew.grant")), Qt::LeftButton);

    EXPECT_EQ(store->state(GrantedRoot::homebrew), GrantedRootStore::State::granted);
    EXPECT_EQ(view->mainArea()->currentWidget()->objectName(), "homebrew.idle");
    // A grant only opens the way to the idle page; the scan still needs its own click.
    EXPECT_EQ(view->model().phase(), HomebrewPhase::idle);
}

// Scanning needs no history, so the sheet reaches the review as usual and the refusal comes only
// when the move is confirmed.
TEST_F(HomebrewReclaimViewTest, WithoutAHistoryStoreTheSheetSaysNothingWasRemoved) {
    auto store = roots(false);
    auto view = sheet(*store, nullptr);
    view->show();
    QTest::mouseClick(view->scanButton(), Qt::LeftButton);
    waitFor(*view, HomebrewPhase::review);

    QTest::mouseClick(view->moveButton(), Qt::LeftButton);
    ASSERT_NE(view->confirmation(), nullptr);
    QTest::mouseClick(view->confirmation()->confirmButton(), Qt::LeftButton);

    // No wait is needed: the model refuses within the call to execute(), before any removal thread
    // is started.
    EXPECT_FALSE(view->errorNotice()->isHidden());
    EXPECT_EQ(view->errorNotice()->text(), "History unavailable; nothing was removed, for safety.");
    EXPECT_TRUE(std::filesystem::exists(home + "/.cache/Homebrew/webget--1.10.tar.gz"));
    test::renderScreenshot(*view, "homebrew_reclaim_no_history_en");

    // Closing and opening again starts over at the idle state.
    view->reject();
    // A new sheet makes a new model, so neither the reviewed items nor the error carry over.
    auto again = sheet(*store, nullptr);
    again->show();
    EXPECT_EQ(again->mainArea()->currentWidget()->objectName(), "homebrew.idle");
}

}  // namespace
}  // namespace novra
