// The scanning card, the executing card and the result view: what each shows for the model's figures,
// what their buttons ask for, what assistive technologies read, and pictures of them.

#include <gtest/gtest.h>

#include <QAccessible>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVariantAnimation>
#include <cmath>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "app/features/clean/clean_executing_view.h"
#include "app/features/clean/clean_result_view.h"
#include "app/features/clean/clean_scanning_view.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/hero_metric.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/design/spring.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/motion_probe.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/screenshots.h"

namespace novra {
namespace {

// Gives each test English texts from the source tree's resources and a localization manager on
// in-memory preferences, so that no stored setting of the user plays a part. The members are
// constructed before SetUp runs.
class CleanProgressViewsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // NOVRA_SOURCE_DIR has to be set in the environment, since its value goes straight into a
        // string.
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    // The resource directory and the language are set through free functions, not held by the
    // fixture, so they would outlast the test if they were not put back here.
    void TearDown() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    // Builds one finished operation on a made-up file: result("a.cache", 1000, ...) stands for
    // /home/ada/.cache/a.cache with 1000 bytes. The check of the failed items list relies on this
    // folder.
    OperationResult result(const std::string& name, std::int64_t size, OperationOutcome outcome) {
        return OperationResult{
            .candidate = test::makeCandidate({.path = "/home/ada/.cache/" + name, .size = size}),
            .outcome = std::move(outcome),
            .finishedAt = std::chrono::system_clock::now()};
    }

    // Declared before loc, which is constructed from it; members are initialized in this order and
    // destroyed in the reverse one.
    MemoryPreferenceStore settings;
    LocalizationManager loc{settings};
};

TEST_F(CleanProgressViewsTest, TheScanningCardSlidesShowsWhatWasFoundAndAsksToStop) {
    CleanScanningView::Figures figures{.items = 1, .bytes = 0};
    int samples = 0;
    // The card pulls its figures through this callback. It captures both locals by reference, so
    // assigning to figures later is all it takes to feed the card new values; both are declared
    // before the stage and outlive it.
    auto* card = new CleanScanningView(AppLanguage::en, [&] {
        ++samples;
        return figures;
    });
    EXPECT_FALSE(card->sampleTimer().isActive()) << "nothing is sampled while the card is not shown";
    test::Stage stage(card, QSize(720, 200));
    EXPECT_FALSE(card->progressBar()->value().has_value()) << "the sliding bar while nothing is known";
    EXPECT_TRUE(card->sampleTimer().isActive());
    EXPECT_EQ(card->sampleTimer().interval(), 250);
    // One item takes the singular, and zero bytes are still written out. The byte text comes from
    // the app's own formatter, so the check concerns the sentence around it.
    EXPECT_EQ(card->figuresLabel()->text().toStdString(), "1 item · " + byteCountInSentence(0));
    figures = {.items = 42, .bytes = 1'200'000, .done = 0.25};
    // Nothing is pushed to the card here: the wait ends when the running timer has fetched the new
    // figures by itself.
    ASSERT_TRUE(test::processEventsUntil([&] { return card->figuresLabel()->text().startsWith("42"); }));
    EXPECT_EQ(card->figuresLabel()->text().toStdString(), "42 items · " + byteCountInSentence(1'200'000));
    EXPECT_EQ(card->progressBar()->value(), std::optional(0.25))
        << "how much of the scan is done, once known";
    QSignalSpy stops(card, &CleanScanningView::stopRequested);
    QTest::mouseClick(card->stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops.count(), 1);
    EXPECT_EQ(card->stopButton()->text().toStdString(), "Stop");
    figures.done = std::nullopt;
    // Samples at once instead of waiting for the timer, so the picture shows the card with the
    // fraction unknown again.
    card->sampleNow();
    stage.save("clean-scanning-card");
    card->hide();
    EXPECT_FALSE(card->sampleTimer().isActive()) << "a hidden card stops sampling";
    const int taken = samples;
    // Two intervals leave room for a timer that was still running to fire and raise the count
    // taken just before.
    QTest::qWait(2 * CleanScanningView::kSampleIntervalMs);
    EXPECT_EQ(samples, taken);
}

// Checks the counter text and the spinner's fraction for the same pair of numbers. A total of 0
// has no fraction, so the progress is empty rather than 0 or a division by zero.
TEST_F(CleanProgressViewsTest, TheExecutingCardCountsTheItemsAndFillsItsSpinner) {
    struct Case {
        long long executed, total;
        const char* counter;
        std::optional<double> progress;
    };
    const Case cases[] = {
        {0, 0, "0 of 0", std::nullopt},
        {3, 12, "3 of 12", 0.25},
        {12, 12, "12 of 12", 1.0},
        // The counts group their digits like every other figure.
        {7219, 100'000, "7,219 of 100,000", 0.07219},
    };
    CleanExecutingView view;
    // One view takes all cases in turn, so each call also has to replace what the previous one
    // left, the first of them going from no fraction to 0.25.
    for (const Case& c : cases) {
        view.setProgress(c.executed, c.total);
        EXPECT_EQ(view.counter()->text().toStdString(), c.counter);
        // Compared exactly, without a tolerance: 3 / 12 is 0.25 to the bit, and a single division
        // of 7219 by 100,000 rounds to the same double as the literal 0.07219.
        EXPECT_EQ(view.spinner()->progress(), c.progress) << c.counter;
    }
    QSignalSpy stops(&view, &CleanExecutingView::stopRequested);
    view.show();
    QTest::mouseClick(view.stopButton(), Qt::LeftButton);
    EXPECT_EQ(stops.count(), 1);

    // Stop is the built-in word of the interface language.
    settings.set(LocalizationManager::kOverrideKey, "de");
    // Constructing a manager on the changed settings is what switches the language. The view below
    // takes no manager and still has to come up in German, so it must be created after this line.
    LocalizationManager german(settings);
    EXPECT_EQ(CleanExecutingView().stopButton()->text().toStdString(), "Stoppen");
    applyLanguageBundle(AppLanguage::en);
}

// Runs a table of finished runs through the result view. The headline counts every result whatever
// its outcome, while each line sums the items and bytes of one outcome: in the failures case 5000
// and 7000 bytes become 2 items with 12000, and the missing file has its own line.
TEST_F(CleanProgressViewsTest, TheResultCountsTheRunAndListsEveryFailure) {
    const auto sized = [](const char* count, std::int64_t bytes) {
        return std::string(count) + ", " + formatByteCount(bytes);
    };
    struct Case {
        const char* name;
        std::vector<OperationResult> results;
        bool stopped;
        bool trashEmptied;
        std::string headline;
        std::string lines;  // the card's lines after the headline, one per outcome the run had, in order
        // Expected when something was refused or failed. A run stopped by the user does not count
        // as a problem on its own.
        bool problems;
    };
    const Case cases[] = {
        {"a clean run",
         {result("a.cache", 1000, OperationOutcome::trashed()),
          result("b.cache", 2000, OperationOutcome::trashed())},
         false,
         false,
         "2 items processed",
         sized("2 items", 3000) + " moved to the Trash.",
         false},
        {"nothing handled", {}, false, false, "0 items processed", "", false},
        {"only refusals",
         {result("a.cache", 1000, OperationOutcome::trashed()),
          result("keys", 10, OperationOutcome::refusedProtected("protected credentials"))},
         false,
         false,
         "2 items processed",
         sized("1 item", 1000) + " moved to the Trash.|" + sized("1 item", 10) + " refused by protection.",
         true},
        {"failures",
         {result("locked.db", 5000,
                 OperationOutcome::failed("Couldn’t move it to the Trash: Permission denied")),
          result("gone.log", 700, OperationOutcome::skippedMissing()),
          result("busy.bin", 7000, OperationOutcome::failed("Couldn’t move it to the Trash: Device busy"))},
         false,
         false,
         "3 items processed",
         "Skipped, already gone: " + sized("1 item", 700) + ".|" + sized("2 items", 12000) + " failed.",
         true},
        {"stopped by the user",
         {result("a.cache", 1000, OperationOutcome::trashed())},
         true,
         false,
         "1 item processed",
         "You stopped the run; the remaining items were left in place.|" + sized("1 item", 1000) +
             " moved to the Trash.",
         false},
        {"deleted for good",
         {result("a.cache", 1000, OperationOutcome::removedPermanently())},
         false,
         true,
         "1 item processed",
         sized("1 item", 1000) + " deleted permanently.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The freed bytes are 3000 in every case, even where the results add up to something else.
        // The expected lines therefore show that their sums come from the results and not from
        // this figure.
        CleanResultView view(loc, 3000, c.results, c.stopped, c.trashEmptied);
        view.show();
        EXPECT_EQ(view.headline()->text().toStdString(), c.headline);
        std::string lines;
        for (QLabel* line : {view.stoppedLine(), view.movedLine(), view.deletedLine(), view.skippedLine(),
                             view.refusedLine(), view.failedLine()}) {
            // An outcome the run did not have has no label, so its pointer is null and it leaves
            // no gap: with only trashed and refused items, two texts are joined by a single bar.
            if (line) lines += (lines.empty() ? "" : "|") + line->text().toStdString();
        }
        // The marks are taken out first so that the table can hold plain sentences.
        EXPECT_EQ(withoutIsolationMarks(lines), c.lines);
        EXPECT_EQ(view.hero()->detailLabel()->text().toStdString(),
                  c.trashEmptied
                      ? "The items were deleted permanently. The full history is in Activity."
                      : "The items are in the Trash and can be restored. The full history is in Activity.");
        EXPECT_EQ(view.hasProblems(), c.problems);
        EXPECT_EQ(view.outcomeIcon()->symbol().toStdString(),
                  c.problems ? "exclamationmark.triangle.fill" : "checkmark.circle.fill");
        // The list and the line about failures must appear together or not at all.
        EXPECT_EQ(view.failedList() != nullptr, view.failedLine() != nullptr);
        if (view.failedList()) {
            EXPECT_EQ(view.failedList()->objectName(), "clean.failedItemsList");
            QStringList texts;
            for (auto* label : view.failedList()->findChildren<QLabel*>()) texts << label->text();
            // Three labels for each failure, in the order name, path and reason; the skipped
            // gone.log must not turn up. The texts are fixed because just one case in the table
            // has failures, so another such case would need its own expected list.
            EXPECT_EQ(texts, QStringList({"locked.db", "/home/ada/.cache/locked.db",
                                          "Couldn’t move it to the Trash: Permission denied", "busy.bin",
                                          "/home/ada/.cache/busy.bin",
                                          "Couldn’t move it to the Trash: Device busy"}));
            for (auto* label : view.failedList()->findChildren<QLabel*>()) {
                // Picks the paths and the reasons, the texts a user may want to copy, and leaves
                // out the bare names. The prefix stops short of the typographic apostrophe.
                if (label->text().startsWith('/') || label->text().startsWith("Couldn")) {
                    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
                }
            }
        }
    }
}

// Covers the three ways the icon can appear: growing after a clean run, and at full size at once
// either with problems or with reduced motion. Each block has its own scope, so an environment
// override ends before the next view is built.
TEST_F(CleanProgressViewsTest, TheResultIconCelebratesOnlyACleanRun) {
    {
        // Set before the view is created, so that the view finds motion allowed whatever the
        // machine running the test says.
        test::ScopedEnvironment moving("NOVRA_REDUCE_MOTION", "0");
        CleanResultView clean(loc, 3000, {result("a.cache", 3000, OperationOutcome::trashed())});
        OutcomeIcon* icon = clean.outcomeIcon();
        EXPECT_EQ(icon->iconScale(), 0.7) << "small until it shows";
        clean.resize(700, 500);
        clean.show();
        // It grows along a spring of response 0.5 and damping 0.65, overshooting a little before it settles.
        auto* growth = icon->findChild<QVariantAnimation*>();
        ASSERT_NE(growth, nullptr);
        ASSERT_EQ(growth->state(), QAbstractAnimation::Running);
        const Spring celebration{0.5, 0.65};
        EXPECT_EQ(growth->duration(), celebration.durationMs());
        // Paused so that the test alone moves the time; otherwise the clock would shift the scale
        // between setting a time and reading it.
        growth->pause();
        growth->setCurrentTime(0);
        EXPECT_DOUBLE_EQ(icon->iconScale(), 0.7);
        qreal largest = 0;
        for (int ms = 0; ms <= growth->duration(); ms += 10) {
            growth->setCurrentTime(ms);
            largest = std::max(largest, icon->iconScale());
        }
        // A damped spring released from rest peaks after half a damped period, here 0.25 / sqrt(1
        // - 0.65 * 0.65), about 0.33 seconds. It then stands near 1.07, and as the scale covers
        // the 0.3 from 0.7 to 1.0, the largest scale is about 1.02. The loop steps by 10 ms and
        // can miss the exact peak, hence the tolerance.
        EXPECT_NEAR(largest, 0.7 + 0.3 * celebration.valueAt(0.25 / std::sqrt(1 - 0.65 * 0.65)), 0.01);
        EXPECT_GT(largest, 1.0);
        // Rewound before it resumes, so that the recorded frames start with the small icon and not
        // where the loop ended.
        growth->setCurrentTime(0);
        growth->resume();
        test::recordFrames(clean, QString::fromStdString(test::screenshotFolder() + "/motion/clean"),
                           QStringLiteral("result-celebrates"));
        // Jumps to the end, so the final check does not depend on how far the recording got.
        growth->setCurrentTime(growth->duration());
        EXPECT_DOUBLE_EQ(icon->iconScale(), 1.0);
    }
    {
        // A refusal alone is enough to make the run one with problems, which leaves the icon
        // without its growth.
        CleanResultView refused(loc, 0,
                                {result("keys", 10, OperationOutcome::refusedProtected("protected"))});
        refused.show();
        EXPECT_EQ(refused.outcomeIcon()->iconScale(), 1.0) << "with problems, full size at once";
    }
    {
        test::ScopedEnvironment still("NOVRA_REDUCE_MOTION", "1");
        // The same run as in the first block, so that only the environment setting can account for
        // the different scale.
        CleanResultView clean(loc, 3000, {result("a.cache", 3000, OperationOutcome::trashed())});
        clean.show();
        EXPECT_EQ(clean.outcomeIcon()->iconScale(), 1.0) << "no spring with reduce motion";
    }
}

// Reads the hero figure the way a screen reader does, through Qt's accessibility interface, and
// then checks that the button asks for a new scan.
TEST_F(CleanProgressViewsTest, TheResultReadsTheFreedBytesAndOffersANewScan) {
    CleanResultView view(loc, 1'250'000'000, {result("a.cache", 1'250'000'000, OperationOutcome::trashed())});
    view.show();
    QAccessibleInterface* hero = QAccessible::queryAccessibleInterface(view.heroElement());
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->text(QAccessible::Name).toStdString(), "Freed space");
    EXPECT_EQ(hero->text(QAccessible::Value).toStdString(), formatByteCount(1'250'000'000) + " freed");
    // Without children the hero is read as one element with a name and a value, and its labels are
    // not announced a second time.
    EXPECT_EQ(hero->childCount(), 0);
    EXPECT_EQ(view.hero()->bytes(), 1'250'000'000);
    EXPECT_EQ(view.newScanButton()->text().toStdString(), "New Scan");
    QSignalSpy scans(&view, &CleanResultView::newScanRequested);
    QTest::mouseClick(view.newScanButton(), Qt::LeftButton);
    EXPECT_EQ(scans.count(), 1);
}

// Mostly saves pictures for a person to look at and makes no checks of its own on the texts.
TEST_F(CleanProgressViewsTest, PicturesOfTheExecutingCardAndTheResult) {
    // Keeps the icon at its full size; otherwise a picture could catch it halfway through its
    // growth.
    test::ScopedEnvironment still("NOVRA_REDUCE_MOTION", "1");
    {
        auto* view = new CleanExecutingView;
        // 12 of 40 fills the spinner to 0.3, a partial arc that is easy to judge by eye.
        view->setProgress(12, 40);
        test::Stage stage(view, QSize(900, 560), Appearance::light, Qt::LeftToRight, 0);
        stage.save("clean-executing");
    }
    // The two trashed items add up to 1,540,000,000 bytes, the freed figure passed below; the
    // refused and the failed item free nothing. The entries are picked by position further down,
    // so the trashed ones have to stay first.
    const std::vector<OperationResult> mixed{
        result("Chromium Code Cache", 1'200'000'000, OperationOutcome::trashed()),
        result("thumbnails-2023.db", 340'000'000, OperationOutcome::trashed()),
        result("keychain-backup.log", 12'000, OperationOutcome::refusedProtected("protected credentials")),
        result("locked.sqlite", 5'000'000,
               OperationOutcome::failed("Couldn’t move it to the Trash: Permission denied")),
    };
    for (Appearance appearance : {Appearance::light, Appearance::dark}) {
        auto* view = new CleanResultView(loc, 1'540'000'000, mixed);
        test::Stage stage(view, QSize(1000, 820), appearance, Qt::LeftToRight, 0);
        stage.save(std::string("clean-result-problems-") +
                   (appearance == Appearance::dark ? "dark" : "light"));
    }
    // Just the two trashed items, so this picture shows the result without problems for the same
    // freed figure.
    auto* clean = new CleanResultView(loc, 1'540'000'000, {mixed[0], mixed[1]});
    test::Stage stage(clean, QSize(1000, 640), Appearance::light, Qt::LeftToRight, 0);
    stage.save("clean-result");

    // A stopped run with an item already gone, and a quick clean that emptied the Trash, in German and
    // Arabic at the smallest window size.
    const std::vector<OperationResult> stopped{mixed[0],
                                               result("gone.log", 4'096, OperationOutcome::skippedMissing())};
    for (const char* language : {"de", "ar"}) {
        settings.set(LocalizationManager::kOverrideKey, language);
        // Has to exist before the views of this pass: it brings in the language just set, and they
        // are built from it.
        LocalizationManager other(settings);
        const Qt::LayoutDirection direction =
            std::string(language) == "ar" ? Qt::RightToLeft : Qt::LeftToRight;
        {
            // The last two arguments are stopped and trashEmptied, in that order; the view after
            // this block has them the other way round.
            auto* view = new CleanResultView(other, 1'200'000'000, stopped, true, false);
            test::Stage small(view, QSize(900, 600), Appearance::dark, direction, 0);
            small.save(std::string("clean-result-stopped-") + language);
        }
        auto* view = new CleanResultView(other, 1'200'000'000, {mixed[0]}, false, true);
        test::Stage small(view, QSize(900, 600), Appearance::light, direction, 0);
        small.save(std::string("clean-result-emptied-") + language);
    }
    // The last pass leaves Arabic in force, so English is put back.
    applyLanguageBundle(AppLanguage::en);
}

}  // namespace
}  // namespace novra
