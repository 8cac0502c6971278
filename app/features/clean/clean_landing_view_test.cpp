// The Clean landing: its two figures for every state of the dashboard model, the model asked to
// refresh when the landing shows and stopped when it goes, the scan button, what assistive
// technologies read, the landscape's geometry, and pictures of it.

#include "app/features/clean/clean_landing_view.h"

#include <gtest/gtest.h>

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <condition_variable>
#include <mutex>

#include "app/access/dashboard/dashboard_view_model.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/features/clean/storage_landscape.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/motion.h"
#include "app/ui/design/motion_effect.h"
#include "app/ui/design/notice.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/clean_view_test_support.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using State = DashboardViewModel::EstimateState;
// Decimal gigabytes in 64 bits: 500 * kGB is 500,000,000,000, far beyond a 32-bit int.
constexpr std::int64_t kGB = 1'000'000'000;

// The volume and the recoverable scan, answered by the test. Shared with the workers that call it, so a
// reading still under way when a test ends finds it alive.
struct FakeDisk : std::enable_shared_from_this<FakeDisk> {
    // Guards the gate, the read counter and the list of scans, which are touched both by the test
    // and by the callbacks handed to the model.
    std::mutex mutex;
    std::condition_variable opened;
    // Open by default, so a reading returns at once. A test closes it to hold a reading in
    // progress and look at the loading state.
    bool gateOpen = true;
    int reads = 0;
    DiskSnapshot reading{.totalBytes = 500 * kGB, .freeBytes = 182'400'000'000};
    bool catalogFails = false;
    // One sender per scan, in the order they were started. The list belongs to the fake, so the
    // numbering runs on when a test creates several models.
    std::vector<Channel<CleanScanner::Event>::Sender> scans;
    std::vector<std::string> exceptions;

    DashboardSources sources() {
        DashboardSources s;
        // Each callback that uses the fake captures `self` to keep it alive and `this` for short
        // access to its members. `shared_from_this` throws unless a shared_ptr already owns the
        // object, so a FakeDisk cannot live on the stack here.
        const auto self = shared_from_this();
        s.readDisk = [this, self] {
            std::unique_lock lock(mutex);
            // Counted before the wait, so a reading held at the gate is included in `readCount`.
            ++reads;
            // Waiting releases the mutex, which lets `setGate` take it. The predicate covers
            // spurious wake-ups and a gate that is already open.
            opened.wait(lock, [&] { return gateOpen; });
            return reading;
        };
        s.loadRules = [this, self] {
            // Makes the estimate fail before it can open a scan, since the scan needs the rules as
            // its argument. No sender is added in that case.
            if (catalogFails) throw std::runtime_error("The cleanup catalog is corrupted: line 3");
            CleanRule rule;
            rule.id = "caches.user";
            rule.title = "Caches";
            return std::vector<CleanRule>{rule};
        };
        s.scan = [this, self](std::vector<CleanRule>, ScanControl) {
            auto [sender, receiver] = Channel<CleanScanner::Event>::create();
            std::lock_guard lock(mutex);
            // The test keeps the sending end while the model gets the receiver, so a scan stays in
            // progress until the test sends results or closes it.
            scans.push_back(sender);
            return RecoverableScan{nullptr, std::move(receiver)};
        };
        // The clock stands still: as far as the model can tell, no time passes between two
        // refreshes, however slow the machine.
        s.now = [] { return std::chrono::steady_clock::time_point{}; };
        s.exceptions = [this, self] { return exceptions; };
        return s;
    }
    void setGate(bool open) {
        {
            std::lock_guard lock(mutex);
            // Changed under the mutex so that a reader cannot miss the notification between
            // checking the gate and going to sleep.
            gateOpen = open;
        }
        opened.notify_all();
    }
    int readCount() {
        std::lock_guard lock(mutex);
        return reads;
    }
    // The sending end of the `index`th scan, once the model has started it.
    Channel<CleanScanner::Event>::Sender scan(std::size_t index) {
        // Runs the event loop while waiting and takes the lock anew for each check, so a worker
        // can add its scan in between. This is an EXPECT because the ASSERT macros need a function
        // returning void; after a timeout `at` throws instead of reading past the end.
        EXPECT_TRUE(test::processEventsUntil([&] {
            std::lock_guard lock(mutex);
            return scans.size() > index;
        }));
        std::lock_guard lock(mutex);
        return scans.at(index);
    }
};

CleanScanner::Event found(std::int64_t bytes) {
    return CleanScanner::Event::candidate(test::makeCandidate({.path = "/home/ada/.cache/x", .size = bytes}));
}

class CleanLandingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // NOVRA_SOURCE_DIR has to be set for the test run, because a std::string cannot be built
        // from the null that getenv returns otherwise. English is fixed next, as the tests compare
        // literal English sentences.
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    void TearDown() override {
        // A test that ends early may leave the gate closed; opening it lets a waiting reader
        // finish. The language and the resource directory are process-wide settings and are reset
        // for the tests that follow.
        fake.setGate(true);
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    std::shared_ptr<FakeDisk> shared = std::make_shared<FakeDisk>();
    // Declared after `shared`, which must be initialised before it can be dereferenced.
    FakeDisk& fake = *shared;
};

// Takes one model through unknown, loading, known, empty and failed in turn. The static text
// functions are called directly, so no widget is needed.
TEST_F(CleanLandingTest, TheFiguresFollowTheDashboardModel) {
    DashboardViewModel disk(fake.sources());
    EXPECT_EQ(CleanLandingView::freeSpaceText(disk), "\u2014") << "nothing known, nothing loading";
    EXPECT_EQ(CleanLandingView::recoverableSpaceText(disk), "\u2014");

    // Closed before the refresh, otherwise the reading could finish before the loading state is
    // checked.
    fake.setGate(false);
    disk.refreshIfNeeded();
    ASSERT_TRUE(disk.isLoadingSnapshot());
    EXPECT_EQ(CleanLandingView::freeSpaceText(disk), "\u2026");
    EXPECT_EQ(CleanLandingView::recoverableSpaceText(disk), "\u2026") << "estimating, nothing counted yet";

    fake.setGate(true);
    ASSERT_TRUE(test::processEventsUntil([&] { return !disk.isLoadingSnapshot(); }));
    EXPECT_EQ(CleanLandingView::freeSpaceText(disk).toStdString(), formatByteCount(182'400'000'000));

    fake.scan(0).send(found(3'200'000'000));
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.recoverableBytes() > 0; }));
    EXPECT_EQ(CleanLandingView::recoverableSpaceText(disk).toStdString(), formatByteCount(3'200'000'000));

    // An estimate that counted nothing shows the dash once it is over.
    disk.removalRunEnded();
    disk.refreshIfNeeded();
    // `removalRunEnded` makes the next refresh start over although an estimate exists, which gives
    // scan 1. Closing it without a candidate ends the estimate at zero bytes.
    fake.scan(1).close();
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.estimateState() == State::done; }));
    EXPECT_EQ(CleanLandingView::recoverableSpaceText(disk), "\u2014");

    // A failed read (no free bytes) shows the dash; a failed estimate shows its reason.
    fake.reading = DiskSnapshot{};
    fake.catalogFails = true;
    disk.removalRunEnded();
    disk.refreshIfNeeded();
    ASSERT_TRUE(test::processEventsUntil([&] { return !disk.isLoadingSnapshot(); }));
    EXPECT_EQ(CleanLandingView::freeSpaceText(disk), "\u2014");
    // The rules threw, so there is no scan to wait for or close. The state is asserted first
    // because the next line dereferences the error message, which is absent without a failure.
    ASSERT_EQ(disk.estimateState(), State::failed);
    EXPECT_EQ(CleanLandingView::recoverableSpaceText(disk).toStdString(), *disk.errorMessage());
}

TEST_F(CleanLandingTest, ShowingRefreshesTheModelAndLeavingStopsItsEstimate) {
    // Declared before the stage and so destroyed after it: the view holds a reference to the model
    // and calls it while being torn down.
    DashboardViewModel disk(fake.sources());
    auto* landing = new CleanLandingView(disk);
    test::Stage stage(landing, QSize(1000, 700));
    ASSERT_TRUE(test::processEventsUntil([&] { return !disk.isLoadingSnapshot(); }));
    // One reading for one showing: the constructor itself does not ask for a refresh.
    EXPECT_EQ(fake.readCount(), 1);
    ASSERT_EQ(disk.estimateState(), State::estimating);
    fake.scan(0).send(found(700'000'000));
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.recoverableBytes() > 0; }));
    EXPECT_EQ(landing->landscape()->freeSpace().toStdString(), formatByteCount(182'400'000'000));
    EXPECT_EQ(landing->landscape()->recoverableSpace().toStdString(), formatByteCount(700'000'000));

    // `hide` and `show` deliver their events before returning, so the new state can be checked
    // without running the event loop.
    landing->hide();
    EXPECT_EQ(disk.estimateState(), State::cancelled) << "what it counted stays";
    landing->show();
    EXPECT_EQ(disk.estimateState(), State::estimating) << "coming back starts it again";

    // Deleted while visible, which takes the destructor's path to `cancelEstimate` and not that of
    // `hideEvent`.
    delete landing;
    EXPECT_NE(disk.estimateState(), State::estimating) << "a landing that goes away stops the estimate";
}

// The exceptions are added in the settings window while the landing stays on screen: back in the main
// window, the estimate is made again under them.
TEST_F(CleanLandingTest, ComingBackToTheWindowAfterAnExceptionWasAddedEstimatesAgain) {
    DashboardViewModel disk(fake.sources());
    auto* landing = new CleanLandingView(disk);
    test::Stage stage(landing, QSize(1000, 700));
    // The window must really be active first. It can then lose that state to the settings window
    // and receive a new activation event on the way back.
    stage.root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.root()));
    fake.scan(0).send(found(700'000'000));
    // Closing after the one candidate lets the first estimate finish with 700,000,000 bytes, so
    // the later change cannot come from a scan still running.
    fake.scan(0).close();
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.estimateState() == State::done; }));

    QWidget settings;
    settings.resize(400, 300);
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    fake.exceptions = {"/home/ada/.cache/x"};
    stage.root().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&stage.root()));
    // Waiting for scan 1 shows that the activation alone started a second estimate, as the landing
    // was neither hidden nor shown in between. The fake does not filter by exceptions; an empty
    // scan stands for the excluded item.
    fake.scan(1).close();
    ASSERT_TRUE(test::processEventsUntil([&] { return disk.estimateState() == State::done; }));
    // The new estimate replaces the old total and does not add to it.
    EXPECT_EQ(disk.recoverableBytes(), 0);
    EXPECT_NE(landing->landscape()->recoverableSpace().toStdString(), formatByteCount(700'000'000));
}

TEST_F(CleanLandingTest, TheScanButtonAsksForAScanAndTheFiguresReadAsOneElement) {
    DashboardViewModel disk(fake.sources());
    auto* landing = new CleanLandingView(disk);
    test::Stage stage(landing, QSize(1000, 700));
    ASSERT_TRUE(test::processEventsUntil([&] { return !disk.isLoadingSnapshot(); }));

    QSignalSpy scans(landing, &CleanLandingView::scanRequested);
    // Found by object name, since the button belongs to the landscape and the landing has no
    // accessor for it.
    auto* button = landing->findChild<QPushButton*>(QStringLiteral("clean.scanButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text().toStdString(), "Clean Up");
    EXPECT_EQ(button->toolTip().toStdString(),
              "Scans by category and shows a preview before anything is removed.");
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_EQ(scans.count(), 1);

    QAccessibleInterface* figures = QAccessible::queryAccessibleInterface(landing->landscape()->figures());
    ASSERT_NE(figures, nullptr);
    EXPECT_EQ(figures->text(QAccessible::Name).toStdString(), "Free space");
    // Scan 0 is open and has sent nothing, so the recoverable half is still the ellipsis while the
    // free space is already known.
    const std::string figuresRead = formatByteCount(182'400'000'000) + ", \u2026 ready to recover";
    EXPECT_EQ(figures->text(QAccessible::Value).toStdString(), figuresRead);
    // Also as the description, which every screen reader reads out for a static text.
    EXPECT_EQ(figures->text(QAccessible::Description).toStdString(), figuresRead);
    // No children, so a screen reader meets the figures as one element and not as separate pieces
    // of text.
    EXPECT_EQ(figures->childCount(), 0);
}

// The scan button's glow is the landscape's own drawing, not a graphics effect, so the page still fades
// as a whole when the screen changes phase.
TEST_F(CleanLandingTest, TheLandingFadesAsAWhole) {
    // Sets the variable explicitly, so a test run with reduced motion in its environment still
    // gets the fade.
    test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
    DashboardViewModel disk(fake.sources());
    auto* landing = new CleanLandingView(disk);
    test::Stage stage(landing, QSize(1000, 700));
    auto* button = landing->findChild<QPushButton*>(QStringLiteral("clean.scanButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->graphicsEffect(), nullptr);
    // A window not yet drawn at its new size gives no picture of itself: the page then fades in as well.
    stage.root().resize(stage.root().size() + QSize(1, 0));
    // The change itself is empty: what is tested is that the landing receives the fade effect.
    crossFade(landing, [] {});
    EXPECT_NE(MotionEffect::of(landing), nullptr);
}

TEST_F(CleanLandingTest, TheLandscapeScalesItsContentAndMovesWithThePointer) {
    struct ScaleCase {
        qreal height, scale;
    };
    // The middle cases lie on (height - 130) / 360: 364 gives 0.65, 400 gives 0.75 and 490 gives
    // 1. Heights of 300 and 900 show that the scale is held at 0.65 below and at 1 above that
    // range.
    for (const ScaleCase& c : {ScaleCase{300, 0.65}, ScaleCase{364, 0.65}, ScaleCase{400, 0.75},
                               ScaleCase{490, 1.0}, ScaleCase{900, 1.0}}) {
        EXPECT_NEAR(StorageLandscape::contentScale(QSizeF(900, c.height)), c.scale, 1e-9) << c.height;
    }
    const QSizeF card(800, 600);
    // The middle of the card would be y = 300; the content is centred 65 higher.
    EXPECT_EQ(StorageLandscape::contentCentre(card), QPointF(400, 235));
    const QRectF picture = StorageLandscape::pictureRect(card);
    // The two 1364s cancel out, leaving 800 * 1.08 = 864. Centred, that is 32 pixels beyond each
    // side, more than the largest sideways shift of 10 in the cases below.
    EXPECT_NEAR(picture.width(), 1364 * (800.0 / 1364) * 1.08, 1e-6);
    EXPECT_NEAR(picture.center().x(), 400, 1e-6);
    struct ParallaxCase {
        std::optional<QPointF> pointer;
        qreal depth;
        bool reduce;
        QPointF offset;
    };
    // The shift runs against the pointer: zero at the centre (400, 300), 10 pixels at a corner for
    // depth 1, and half that for depth 0.5. A pointer outside the card counts as being at its
    // edge, so (2000, -900) gives (-10, 10). A missing pointer or reduced motion gives no shift.
    const ParallaxCase cases[] = {
        {std::nullopt, 1, false, {0, 0}},           {QPointF(400, 300), 1, false, {0, 0}},
        {QPointF(0, 0), 1, false, {10, 10}},        {QPointF(800, 600), 0.5, false, {-5, -5}},
        {QPointF(2000, -900), 1, false, {-10, 10}}, {QPointF(0, 0), 1, true, {0, 0}},
    };
    for (const ParallaxCase& c : cases) {
        EXPECT_EQ(StorageLandscape::parallaxOffset(card, c.pointer, c.depth, c.reduce), c.offset);
    }

    DashboardViewModel disk(fake.sources());
    auto* landing = new CleanLandingView(disk);
    test::Stage stage(landing, QSize(1000, 700));
    StorageLandscape* landscape = landing->landscape();
    QTest::mouseMove(landscape, QPoint(120, 90));
    EXPECT_TRUE(landscape->isHovering());
    ASSERT_TRUE(landscape->pointer().has_value());
    EXPECT_EQ(landscape->pointer()->toPoint(), QPoint(120, 90));
    QEvent leave(QEvent::Leave);
    // Sent straight to the landscape, so the result does not depend on where the real pointer
    // goes.
    QApplication::sendEvent(landscape, &leave);
    EXPECT_FALSE(landscape->isHovering());
    EXPECT_FALSE(landscape->pointer().has_value());
}

// An automatic run the desktop did not announce is told above the landscape until the user opens the
// history from it or closes it; while a schedule is on, the reassurance says what goes without a review.
TEST_F(CleanLandingTest, AnUnannouncedAutomaticRunIsToldUntilSeen) {
    DashboardViewModel disk(fake.sources());
    auto* landing = new CleanLandingView(disk);
    test::Stage stage(landing, QSize(1000, 700));
    QSignalSpy activity(&disk, &DashboardViewModel::activityRequested);
    auto* reassurance = landing->findChild<QLabel*>("clean.landing.reassuranceText");
    ASSERT_NE(reassurance, nullptr);
    InlineNotice* notice = landing->automaticRunNotice();
    EXPECT_FALSE(notice->isVisible());
    EXPECT_EQ(reassurance->text(), "Nothing is removed before you review it.");

    // The model's signal updates the label within this call, so the text can be read right away.
    disk.setAutomaticCleanupOn(true);
    EXPECT_EQ(
        reassurance->text(),
        "Automatic cleanup moves only low-risk items to the Trash; everything else waits for your review.");

    const AutomaticRunReport run{
        .date = dateFromSecondsSince1970(1'750'000'000.0), .itemCount = 44, .bytesFreed = 80'000'000};
    struct Way {
        const char* button;
        int activityRequests;
    };
    // The same run is reported again after the first button closed it, so both ways start from a
    // visible notice. Opening the activity must count as having seen the run, just as dismissing
    // does.
    for (const Way& way :
         {Way{"clean.landing.automaticRun.dismiss", 0}, Way{"clean.landing.automaticRun.activity", 1}}) {
        SCOPED_TRACE(way.button);
        // The spy collects over the whole test; clearing it makes the count belong to this button
        // alone.
        activity.clear();
        disk.automaticRunMovedItems(run, /*noticePosted=*/false);
        ASSERT_TRUE(notice->isVisible());
        // The invisible direction marks around the figures would break a comparison with plain
        // text. The check stops before the date, which depends on the machine's time zone.
        const std::string text = withoutIsolationMarks(notice->text().toStdString());
        EXPECT_NE(text.find(withoutIsolationMarks(byteCountInSentence(80'000'000)) +
                            " freed · 44 items moved to the Trash on "),
                  std::string::npos)
            << text;
        auto* button = notice->findChild<QPushButton*>(way.button);
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_FALSE(notice->isVisible());
        EXPECT_EQ(disk.unseenAutomaticRun(), std::nullopt);
        EXPECT_EQ(activity.count(), way.activityRequests);
    }

    disk.setAutomaticCleanupOn(false);
    EXPECT_EQ(reassurance->text(), "Nothing is removed before you review it.");
}

TEST_F(CleanLandingTest, PicturesOfTheAutomaticRunNotice) {
    struct Shot {
        const char* name;
        AppLanguage language;
        Qt::LayoutDirection direction;
    };
    const Shot shots[] = {
        {"clean-landing-automatic-run-en-dark", AppLanguage::en, Qt::LeftToRight},
        {"clean-landing-automatic-run-de-dark", AppLanguage::de, Qt::LeftToRight},
        {"clean-landing-automatic-run-ar-dark", AppLanguage::ar, Qt::RightToLeft},
    };
    // Counts on across the shots because they share one fake: the second model's scan has index 1,
    // not 0.
    std::size_t scans = 0;
    for (const Shot& shot : shots) {
        // Set before the view is created, since its button and label texts are looked up in the
        // constructor.
        applyLanguageBundle(shot.language);
        DashboardViewModel disk(fake.sources());
        disk.setAutomaticCleanupOn(true);
        // Reported before the landing exists, so the notice appears through the constructor's own
        // update and not through a signal.
        disk.automaticRunMovedItems({.date = std::chrono::system_clock::now() - std::chrono::minutes(20),
                                     .itemCount = 44,
                                     .bytesFreed = 80'000'000},
                                    /*noticePosted=*/false);
        auto* landing = new CleanLandingView(disk);
        test::Stage stage(landing, QSize(900, 600), Appearance::dark, shot.direction, 0);
        // Both figures must have arrived before the picture is taken, or it could show an ellipsis
        // in place of an amount.
        ASSERT_TRUE(test::processEventsUntil([&] { return !disk.isLoadingSnapshot(); }));
        fake.scan(scans++).send(found(4'870'000'000));
        ASSERT_TRUE(test::processEventsUntil([&] { return disk.recoverableBytes() > 0; }));
        stage.save(shot.name);
    }
}

TEST_F(CleanLandingTest, PicturesOfTheLanding) {
    struct Shot {
        const char* name;
        Appearance appearance;
        QSize size;
        std::optional<QPoint> pointer;
    };
    // The low window is 480 high, which leaves the landscape below the 490 needed for full scale,
    // so this picture shows the reduced content.
    const Shot shots[] = {
        {"clean-landing-light", Appearance::light, QSize(1180, 780), QPoint(700, 300)},
        {"clean-landing-dark", Appearance::dark, QSize(1180, 780), std::nullopt},
        {"clean-landing-low-window", Appearance::light, QSize(900, 480), std::nullopt},
    };
    std::size_t scans = 0;
    for (const Shot& shot : shots) {
        DashboardViewModel disk(fake.sources());
        auto* landing = new CleanLandingView(disk);
        test::Stage stage(landing, shot.size, shot.appearance, Qt::LeftToRight, 0);
        ASSERT_TRUE(test::processEventsUntil([&] { return !disk.isLoadingSnapshot(); }));
        fake.scan(scans++).send(found(4'870'000'000));
        ASSERT_TRUE(test::processEventsUntil([&] { return disk.recoverableBytes() > 0; }));
        if (shot.pointer) {
            // Reduced motion applies to the pointer move alone: the variable is restored at the
            // end of this block, before the picture is saved.
            test::ScopedEnvironment still("NOVRA_REDUCE_MOTION", "1");
            QTest::mouseMove(landing->landscape(), *shot.pointer);
        }
        stage.save(shot.name);
    }
}

}  // namespace
}  // namespace novra
