#pragma once
// A fixture home for the Photos screen's tests: the maintenance fixture's home, Trash, history and widget
// documents, plus a Pictures folder of generated photos (two identical pictures, a resized copy, a blurred
// shot, an unrelated one) and the user's permission stored.

#include <fcntl.h>
#include <sys/stat.h>

#include <QImage>
#include <filesystem>
#include <memory>
#include <string>

#include "app/features/photos/model/photos_view_model.h"
#include "platform/photos/photo_library_access.h"
#include "platform/photos/photo_test_scenes.h"
#include "tests/support/maintenance_test_fixture.h"

namespace novra::test {

class PhotosFixture : public MaintenanceFixture {
protected:
    void SetUp() override {
        MaintenanceFixture::SetUp();
        preferences->set(PhotoLibraryAccess::kPreferenceKey, "authorized");
        std::filesystem::create_directories(root);
    }

    // Saves `image` as Pictures/`name`, dated one minute after the previous picture.
    std::string save(const std::string& name, const QImage& image, int quality = -1) {
        const std::string path = root + "/" + name;
        EXPECT_TRUE(image.save(QString::fromStdString(path), nullptr, quality)) << name;
        clock_ += 60;
        const timespec times[2] = {{clock_, 0}, {clock_, 0}};
        EXPECT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << name;
        return path;
    }

    // keeper.png and copy.png are the same picture, small.png a resized copy: one duplicates group
    // whose keeper is keeper.png (the earlier of the two full-size ones); soft.png is blurry.
    void makeLibrary() {
        keeper = save("keeper.png", drawScene(1, 800, 600));
        copy = save("copy.png", drawScene(1, 800, 600));
        small = save("small.png",
                     drawScene(1, 800, 600).scaled(400, 300, Qt::KeepAspectRatio, Qt::SmoothTransformation));
        soft = save("soft.png", blurred(drawScene(6, 800, 600), 8));
        other = save("other.jpg", drawLandscape(7, 800, 600), 85);
    }

    std::unique_ptr<PhotosViewModel> makePhotos() {
        return std::make_unique<PhotosViewModel>(
            ScreenServices{*preferences, widgets, sounds, runs},
            PhotosSources{.libraryRoot = root, .askAccess = [] { return true; }});
    }

    // Analyses the library and waits for the review.
    void analyze(PhotosViewModel& photos) {
        photos.analyze();
        ASSERT_TRUE(processEventsUntil([&] { return photos.phase() == PhotosViewModel::Phase::review; }));
    }

    void waitForDeletion(PhotosViewModel& photos) {
        ASSERT_TRUE(processEventsUntil([&] { return photos.phase() != PhotosViewModel::Phase::deleting; }));
    }

    static bool exists(const std::string& path) { return std::filesystem::exists(path); }

    std::string root = home + "/Pictures";
    std::string keeper, copy, small, soft, other;

private:
    std::int64_t clock_ = 1'600'000'000;
};

}  // namespace novra::test
