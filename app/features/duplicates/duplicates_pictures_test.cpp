// The Duplicates screen as a user meets it: the idle hero, the scanning card, the review with its groups,
// the move confirmation, the hero of a scan that found nothing, the page after a move that took every copy
// and the one of a protected folder, at the smallest and the default window size, in English, German and
// Arabic, in the app's light palette and under a dark palette the desktop sets on the application.
// Pictures go to the build folder's screenshots/ for a person to look at; the checks catch what is cut,
// covered or not drawn.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QListView>
#include <QTest>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <tuple>

#include "app/core/language/localized.h"
#include "app/features/duplicates/duplicate_group_list.h"
#include "app/features/duplicates/duplicates_view_test_fixture.h"
#include "app/ui/design/gradient_button.h"
#include "tests/support/motion_probe.h"
#include "tests/support/pictures.h"
#include "tests/support/scoped_environment.h"

namespace novra::duplicates_pictures_test {
namespace {

using DuplicatesPhase = DuplicatesViewModel::Phase;
using DuplicatesFace = DuplicatesView::Face;
using test::processEventsUntil;

// Holds a scripted search back until it is released.
struct SearchGate {
    std::mutex mutex;
    std::condition_variable_any opened;
    bool open = false;
    void release() {
        {
            std::lock_guard lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
    void wait(std::stop_token stop) {
        std::unique_lock lock(mutex);
        opened.wait(lock, stop, [&] { return open; });
    }
};

// Groups a home folder might hold, with dates and sizes, for the review.
DuplicateFinder::Result sampleGroups(const std::string& home) {
    const Date day = Date(std::chrono::hours(24 * 19700));
    struct Spec {
        std::vector<std::string> paths;
        std::int64_t size;
    };
    const std::vector<Spec> specs{
        {{"/Pictures/Trip to the coast/IMG_2041.jpg", "/Downloads/IMG_2041.jpg",
          "/Desktop/IMG_2041 copy.jpg"},
         4'200'000},
        {{"/Documents/Tax return 2025 — final version signed.pdf", "/Downloads/Tax return 2025.pdf"},
         2'800'000},
        {{"/Videos/birthday.mp4", "/Downloads/birthday.mp4"}, 96'000'000},
        {{"/Music/Album/01 Opening.flac", "/Downloads/01 Opening.flac"}, 31'000'000},
        {{"/Documents/notes.txt", "/Desktop/notes.md"}, 12'000},
    };
    DuplicateFinder::Result result;
    int n = 0;
    for (const Spec& spec : specs) {
        DuplicateGroup group;
        group.hexHash = std::string(63, 'a') + char('0' + n);
        group.sizeInBytes = spec.size;
        int k = 0;
        for (const std::string& path : spec.paths) {
            DuplicateFile file;
            file.url = home + path;
            file.sizeInBytes = spec.size;
            file.createdAt = day + std::chrono::hours(24 * (n + 3 * k++)) + std::chrono::minutes(37);
            group.files.push_back(file);
        }
        result.groups.push_back(group);
        ++n;
    }
    return result;
}

class DuplicatesPicturesTest : public test::DuplicatesViewFixture,
                               public ::testing::WithParamInterface<test::PictureCombination> {
protected:
    void SetUp() override {
        DuplicatesViewFixture::SetUp();
        following = Palette::followDesktop();
        // The first search is held in its collecting stage until released and then finds the sample
        // groups; the second finds nothing, the third one group below a folder it could not read, the
        // fourth is refused as a protected folder.
        search = [this, gate = gate](const std::vector<std::string>& roots, ScanControl control) {
            ScanResult<DuplicateFinder::Result> found;
            const int search = searches++;
            if (search == 2) {
                found.value.groups = {sampleGroups(home).groups.front()};
                found.value.unreadable = {roots.front() + "/Trip to the coast/Originals"};
            }
            if (search == 3) found.value.protectedRoots = roots;
            if (search > 0) return found;
            control.setStage(ScanStage::collecting);
            control.addItems(1234);
            gate->wait(control.stopToken());
            found.value = sampleGroups(home);
            return found;
        };
        // The sample files are not on disk: every planned copy is said to go to the Trash.
        moveCopies = [](const std::vector<DuplicateMoveEntry>& plan, std::shared_ptr<DeletionLogging>,
                        const std::string&, std::stop_token, const RunProgressCallback&) {
            DuplicateMoveReport report;
            for (const DuplicateMoveEntry& entry : plan) {
                for (const DuplicateFile& copy : entry.copies) {
                    report.results.push_back({Candidate{.id = Uuid::random(),
                                                        .path = copy.url,
                                                        .sizeInBytes = copy.sizeInBytes,
                                                        .category = CleanCategoryID{"duplicates"},
                                                        .reason = {},
                                                        .protectionReason = std::nullopt,
                                                        .identity = std::nullopt},
                                              OperationOutcome::trashed(), std::chrono::system_clock::now()});
                }
            }
            return report;
        };
    }
    void TearDown() override {
        gate->release();
        stage.reset();
        following.reset();
        QApplication::setPalette(original);
        applyLanguageBundle(AppLanguage::en);
        DuplicatesViewFixture::TearDown();
    }

    std::string name(const char* face) const {
        return test::pictureName(std::string("duplicates-") + face, GetParam());
    }
    QRect rectIn(QWidget* widget, QWidget* root) {
        return {widget->mapTo(root, QPoint(0, 0)), widget->size()};
    }
    void expectWhole(QWidget* widget, QWidget* root, const char* what) {
        ASSERT_NE(widget, nullptr) << what;
        EXPECT_TRUE(widget->isVisible()) << what;
        EXPECT_TRUE(root->rect().contains(rectIn(widget, root))) << what << " is cut by the window";
    }

    std::shared_ptr<SearchGate> gate = std::make_shared<SearchGate>();
    std::atomic<int> searches{0};
    const QPalette original = QApplication::palette();
    std::unique_ptr<QObject> following;
};

TEST_P(DuplicatesPicturesTest, FacesShowWholeAndReadable) {
    const auto& [windowSize, language, dark] = GetParam();
    if (dark) QApplication::setPalette(test::darkDesktopPalette());
    settings.set(LocalizationManager::kOverrideKey, language);
    loc = std::make_unique<LocalizationManager>(settings);
    for (const char* folder : {"Desktop", "Documents", "Downloads", "Pictures"}) tree.folder(folder);
    const bool rtl = std::string(language) == "ar";
    const QSize requested = windowSize - QSize(test::kPicturesSidebarWidth, 0);
    DuplicatesView& screen = show(requested, Appearance::light, rtl ? Qt::RightToLeft : Qt::LeftToRight);
    stage->root().setPalette(QPalette());
    QWidget* root = &stage->root();
    settle();

    stage->save(name("idle"));
    EXPECT_EQ(root->size(), requested) << "the idle hero needs a larger window";
    expectWhole(control("duplicates.scanButton"), root, "Find Duplicates");

    QTest::mouseClick(control<QAbstractButton>("duplicates.scanButton"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().progress().filesFound == 1234; }));
    settle();
    stage->save(name("scanning"));
    expectWhole(control("duplicates.stop"), root, "Stop");
    expectWhole(control("duplicates.scanStatus"), root, "the file count");

    gate->release();
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::review);
    // The keyboard on the first copy bound for the Trash, so the picture shows the focus mark.
    DuplicateListView* rows = screen.groupList()->listView();
    rows->setFocus(Qt::TabFocusReason);
    rows->setCurrentIndex(rows->rows().fileRow(rows->rows().groupRow(0), 1));
    stage->save(name("review"));
    EXPECT_EQ(root->size(), requested) << "the review needs a larger window";
    auto* move = control<GradientButtonStyle>("duplicates.moveToTrash");
    expectWhole(move, root, "the move button");
    EXPECT_FALSE(move->isElided()) << move->shownText().toStdString();
    expectWhole(control("duplicates.otherFolder"), root, "Other Folder…");
    expectWhole(control("duplicates.defaultStrategy"), root, "the Keep picker");
    QLabel* summary = control<QLabel>("duplicates.selectionSummary");
    ASSERT_NE(summary, nullptr);
    EXPECT_TRUE(test::hasInk(root->grab().toImage(), rectIn(summary, root))) << "summary not drawn";
    // The first group (the most to reclaim, two copies) shows whole: its heading and every copy.
    {
        const QModelIndex heading = rows->rows().groupRow(0);
        const std::size_t copies = screen.model().groups()[0].files.size();
        ASSERT_EQ(copies, 2u);
        const int top = rows->visualRect(heading).top();
        const int bottom = rows->visualRect(rows->rows().fileRow(heading, int(copies) - 1)).bottom();
        EXPECT_GE(top, 0) << "the first group's heading is cut by the list";
        EXPECT_LT(bottom, rows->viewport()->height())
            << "the list (" << rows->viewport()->height() << " high) cannot show the first group whole ("
            << bottom - top + 1 << ")";
    }

    // Keeping another copy: the group's rows cross-fade to their new order along the list spring.
    {
        test::ScopedEnvironment motion("NOVRA_REDUCE_MOTION", "0");
        const DuplicateGroup& first = screen.model().groups()[0];
        screen.model().keepThisCopy(first.id, first.files[1].id);
        const QString frames = QString::fromStdString(test::screenshotFolder() + "/motion/duplicates");
        EXPECT_EQ(test::recordFrames(*root, frames, QString::fromStdString(name("keep")), 5), 5);
        test::runQueuedCalls();
    }

    QTest::mouseClick(move, Qt::LeftButton);
    DestructiveConfirmationSheet* sheet = screen.moveConfirmation();
    ASSERT_NE(sheet, nullptr);
    QApplication::processEvents();
    test::saveScreenshot(*sheet, name("confirmation"));
    EXPECT_FALSE(sheet->confirmButton()->isElided()) << sheet->confirmButton()->shownText().toStdString();
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(screen.model().showConfirmation());

    picker.add(home + "/Documents");
    QTest::mouseClick(control<QAbstractButton>("duplicates.otherFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::noDuplicates);
    stage->save(name("none"));
    expectWhole(control("duplicates.chooseFolder"), root, "Choose Folder…");

    // A folder read in part, whose copies all go: what the move did, what the scan left out, the usual
    // folders again.
    picker.add(home + "/Pictures");
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.face() == DuplicatesFace::review; }));
    screen.model().executeMove();
    ASSERT_TRUE(processEventsUntil(
        [&] { return screen.model().phase() == DuplicatesPhase::done && !runs.isBusy(); }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::cleaned);
    stage->save(name("cleaned"));
    EXPECT_EQ(root->size(), requested) << "the page after a move needs a larger window";
    expectWhole(control("duplicates.unreadableNotice"), root, "what the scan left out");
    expectWhole(control("duplicates.scanButton"), root, "Find Duplicates");
    expectWhole(control("duplicates.chooseFolder"), root, "Choose another folder…");

    picker.add("/usr");
    QTest::mouseClick(control<QAbstractButton>("duplicates.chooseFolder"), Qt::LeftButton);
    ASSERT_TRUE(processEventsUntil([&] { return screen.model().phase() == DuplicatesPhase::review; }));
    settle();
    ASSERT_EQ(screen.face(), DuplicatesFace::unreadable);
    stage->save(name("protected"));
    expectWhole(control("duplicates.chooseFolder"), root, "Choose Folder…");
}

INSTANTIATE_TEST_SUITE_P(WindowsLanguagesAndPalettes, DuplicatesPicturesTest, test::pictureCombinations(),
                         test::pictureCaseName);

}  // namespace
}  // namespace novra::duplicates_pictures_test
