// The photo analyzer over a folder of generated pictures: what a user's Pictures folder would give.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <set>

#include "app/finders/photos/photo_library_analyzer.h"
#include "platform/photos/folder_photo_library.h"
#include "platform/photos/photo_library_access.h"
#include "platform/photos/photo_test_scenes.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

TEST(PhotoAnalysisFixtureTest, GeneratedPicturesAreGroupedAsExpected) {
    test::TempDir home;
    const std::string root = FolderPhotoLibrary::defaultRootFolder(home.path());
    std::filesystem::create_directories(root);
    std::int64_t clock = 1'600'000'000;
    const auto save = [&](const std::string& name, const QImage& image, int quality = -1) {
        const std::string path = root + "/" + name;
        ASSERT_TRUE(image.save(QString::fromStdString(path), nullptr, quality)) << name;
        clock += 60;  // taken one minute after the previous one
        const timespec times[2] = {{clock, 0}, {clock, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
    };
    const auto scene = [](unsigned seed, test::SceneView view = {}) {
        return test::drawScene(seed, 1024, 768, view);
    };

    save("a.png", scene(1));
    save("a-q70.jpg", scene(1), 70);
    save("a-small.png", scene(1).scaled(512, 384, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    save("b.png", scene(2));
    save("b-moved.png", scene(2, {48, 24, 1}));  // the camera moved by 3 %
    save("c.jpg", scene(3), 90);
    save("c-nudged.jpg", scene(3, {4, 3, 1}), 90);  // moved by a few pixels
    save("d.png", scene(4));
    // A softened copy saved with loss: the same picture. Saved without loss at the same size, its pixels
    // would tell it apart, and it would be at most similar.
    save("d-soft.jpg", test::blurred(scene(4), 8), 90);
    save("e.png", scene(5));
    save("f-soft.png", test::blurred(scene(6), 8));
    save("g.jpg", test::drawLandscape(7, 1024, 768), 85);
    save("h.jpg", test::drawLandscape(8, 1024, 768), 85);
    // Four screenshots of one desktop: two of the same screen, one with other text, one with other text and
    // a panel 16 pixels wider. Only the first two are the same picture, so the four are at most similar.
    save("s.png", test::drawScreenshot(11, 300));
    save("s-again.jpg", test::drawScreenshot(11, 300), 90);
    save("s-text.png", test::drawScreenshot(12, 300));
    save("s-panel.png", test::drawScreenshot(13, 316));

    MemoryPreferenceStore preferences;
    preferences.set(PhotoLibraryAccess::kPreferenceKey, "authorized");
    const FolderPhotoLibrary library(preferences, root, nullptr);
    PhotoLibraryAnalyzer analyzer(library);
    ScanProgress progress;
    const ScanResult<PhotoAnalysisResult> run = analyzer.analyze(ScanControl({}, &progress));
    ASSERT_FALSE(run.stopped);
    const PhotoAnalysisResult& result = run.value;

    EXPECT_EQ(result.analyzedCount, 17);
    EXPECT_EQ(progress.snapshot(), (ScanProgressSnapshot{ScanStage::finished, 17, 0, 17, 0}));

    struct Expected {
        PhotoGroupKind kind;
        std::set<std::string> members;
        std::set<std::string> possibleKeepers;
    };
    // Newest first by the keeper's date, the blurry group last.
    const std::vector<Expected> expected = {
        {PhotoGroupKind::similar,
         {"s.png", "s-again.jpg", "s-text.png", "s-panel.png"},
         {"s.png", "s-again.jpg", "s-text.png", "s-panel.png"}},
        {PhotoGroupKind::duplicates, {"d.png", "d-soft.jpg"}, {"d.png"}},
        {PhotoGroupKind::duplicates, {"c.jpg", "c-nudged.jpg"}, {"c.jpg", "c-nudged.jpg"}},
        {PhotoGroupKind::similar, {"b.png", "b-moved.png"}, {"b.png", "b-moved.png"}},
        // The two full-size copies tie on size; the one with more bytes, the lossless one, stays.
        {PhotoGroupKind::duplicates, {"a.png", "a-q70.jpg", "a-small.png"}, {"a.png"}},
        {PhotoGroupKind::blurry, {"f-soft.png"}, {}},
    };
    ASSERT_EQ(result.groups.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const PhotoGroup& group = result.groups[i];
        std::set<std::string> members;
        for (const PhotoSample& member : group.members) members.insert(fileName(member.id));
        EXPECT_EQ(group.kind, expected[i].kind) << "group " << i;
        EXPECT_EQ(members, expected[i].members) << "group " << i;
        if (expected[i].possibleKeepers.empty()) {
            EXPECT_FALSE(group.keeperID) << "group " << i;
        } else {
            ASSERT_TRUE(group.keeperID) << "group " << i;
            EXPECT_TRUE(expected[i].possibleKeepers.contains(fileName(*group.keeperID))) << *group.keeperID;
        }
    }

    // The sharpness figures behind the blurry rule (threshold 60).
    for (const PhotoGroup& group : result.groups)
        for (const PhotoSample& member : group.members)
            std::printf("%-14s sharpness %9.1f\n", fileName(member.id).c_str(), member.sharpness);
}

// Two screenshots of one bill that differ only in its line of text are two documents: at most similar, never
// duplicates, so nothing of them is preselected for deletion. Copies of one of them stay duplicates.
TEST(PhotoAnalysisFixtureTest, ScreenshotsThatDifferOnlyInALineOfTextAreNotDuplicates) {
    const QString first = QStringLiteral("Rechnung 2024-0173  Summe 412,00 EUR");
    const QString second = QStringLiteral("Rechnung 2024-0174  Summe 98,50 EUR");
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, QImage>> files;  // oldest first
        std::optional<PhotoGroupKind> kind;                 // of the one group, none for no group
    };
    const std::vector<Case> cases = {
        {"two bills",
         {{"bill-0173.png", test::drawTextLinePage(first)},
          {"bill-0174.png", test::drawTextLinePage(second)}},
         std::nullopt},
        {"two bills, one a copy at half size",
         {{"bill-0173.png", test::drawTextLinePage(first)},
          {"bill-0174.png",
           test::drawTextLinePage(second).scaled(640, 400, Qt::KeepAspectRatio, Qt::SmoothTransformation)}},
         std::nullopt},
        {"a bill and its copy",
         {{"bill-0173.png", test::drawTextLinePage(first)},
          {"bill-0173-copy.jpg", test::drawTextLinePage(first)}},
         PhotoGroupKind::duplicates},
        // A few hundred pixels of one line apart, far too few for any likeness of the whole picture.
        {"two terminal screenshots",
         {{"build-1.png", test::drawTerminal(test::buildLog(1, QStringLiteral("41.2")))},
          {"build-2.png", test::drawTerminal(test::buildLog(2, QStringLiteral("42.2")))}},
         std::nullopt},
        // Nothing lost in saving explains the change: a softened copy is at most similar.
        {"a photo and its softened copy, both without loss",
         {{"photo.png", test::drawScene(4, 1024, 768)},
          {"photo-soft.png", test::blurred(test::drawScene(4, 1024, 768), 8)}},
         std::nullopt},
        {"a terminal screenshot saved again without loss",
         {{"build-1.png", test::drawTerminal(test::buildLog(1, QStringLiteral("41.2")))},
          {"build-1.bmp", test::drawTerminal(test::buildLog(1, QStringLiteral("41.2")))}},
         PhotoGroupKind::duplicates},
    };
    for (const Case& c : cases) {
        test::TempDir root;
        std::int64_t clock = 1'600'000'000;
        for (const auto& [name, image] : c.files) {
            const std::string path = root.path() + "/" + name;
            ASSERT_TRUE(image.save(QString::fromStdString(path))) << name;
            clock += 60;
            const timespec times[2] = {{clock, 0}, {clock, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
        }
        MemoryPreferenceStore preferences;
        preferences.set(PhotoLibraryAccess::kPreferenceKey, "authorized");
        const FolderPhotoLibrary library(preferences, root.path(), nullptr);
        PhotoLibraryAnalyzer analyzer(library);
        const PhotoAnalysisResult result = analyzer.analyze().value;
        EXPECT_EQ(result.analyzedCount, 2) << c.name;
        std::vector<PhotoGroupKind> kinds;
        for (const PhotoGroup& group : result.groups)
            if (group.kind != PhotoGroupKind::blurry) kinds.push_back(group.kind);
        if (!c.kind) {
            EXPECT_TRUE(std::none_of(kinds.begin(), kinds.end(), [](PhotoGroupKind kind) {
                return kind == PhotoGroupKind::duplicates;
            })) << c.name;
        } else {
            EXPECT_EQ(kinds, std::vector<PhotoGroupKind>{*c.kind}) << c.name;
        }
    }
}

// Copies of one picture saved again at lower qualities: the least compressed copy stays, although the noise
// of the others measures sharper.
TEST(PhotoAnalysisFixtureTest, TheLeastCompressedCopyIsKept) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, int>> files;  // name and JPEG quality, oldest first
        std::string keeper;
    };
    const std::vector<Case> cases = {
        {"recompressed copy", {{"beach.jpg", 92}, {"beach-recompressed.jpg", 55}}, "beach.jpg"},
        {"copy first", {{"beach-recompressed.jpg", 55}, {"beach.jpg", 92}}, "beach.jpg"},
        {"burst of qualities",
         {{"q95.jpg", 95},
          {"q85.jpg", 85},
          {"q75.jpg", 75},
          {"q60.jpg", 60},
          {"q50.jpg", 50},
          {"q40.jpg", 40}},
         "q95.jpg"},
    };
    const QImage picture = test::drawLandscape(21, 1600, 1200);
    for (const Case& c : cases) {
        test::TempDir root;
        std::int64_t clock = 1'600'000'000;
        for (const auto& [name, quality] : c.files) {
            const std::string path = root.path() + "/" + name;
            ASSERT_TRUE(picture.save(QString::fromStdString(path), "jpg", quality)) << name;
            clock += 60;
            const timespec times[2] = {{clock, 0}, {clock, 0}};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
        }
        MemoryPreferenceStore preferences;
        preferences.set(PhotoLibraryAccess::kPreferenceKey, "authorized");
        const FolderPhotoLibrary library(preferences, root.path(), nullptr);
        PhotoLibraryAnalyzer analyzer(library);
        const PhotoAnalysisResult result = analyzer.analyze().value;
        ASSERT_EQ(result.groups.size(), 1u) << c.name;
        const PhotoGroup& group = result.groups.front();
        EXPECT_EQ(group.kind, PhotoGroupKind::duplicates) << c.name;
        EXPECT_EQ(group.members.size(), c.files.size()) << c.name;
        ASSERT_TRUE(group.keeperID) << c.name;
        EXPECT_EQ(fileName(*group.keeperID), c.keeper) << c.name;
        for (const PhotoSample& member : group.members)
            std::printf("%-24s %8lld bytes, sharpness %7.1f\n", fileName(member.id).c_str(),
                        static_cast<long long>(member.byteSize), member.sharpness);
    }
}

}  // namespace
}  // namespace novra
