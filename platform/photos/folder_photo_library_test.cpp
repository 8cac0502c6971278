/*
 * Checks which files under a folder count as the user's photos, and what the library reports,
 * decodes, digests and moves away for them. The fixture keeps a temporary Pictures folder and an
 * in-memory preference store that starts out granting permission. Tests write real files there,
 * pin their modification times, then build a library on that folder and compare its results with
 * exact paths, sizes and dates. Permission comes from the preference store, so a test changes
 * access by storing another value. Deletion goes through a mover passed to the constructor, which
 * lets a test record the calls or choose the error text.
 */
#include "platform/photos/folder_photo_library.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/photos/photo_library_access.h"
#include "platform/photos/photo_test_exif.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

using Size = std::pair<std::int64_t, std::int64_t>;

// Pairs width with height so that one assertion compares both and a swapped pair shows up as a
// failure.
Size sizeOf(const PhotoAsset& asset) { return {asset.pixelWidth, asset.pixelHeight}; }

QImage filled(int width, int height, QColor colour = Qt::darkCyan) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Sets access and modification time alike. A file made during the test has a birth time of now, so
// an older modification time is the earlier of the two and becomes the creation date of a picture
// without EXIF. The ASSERT leaves only this helper: the calling test goes on, marked as failed.
void setModificationTime(const std::string& path, std::int64_t secondsSince1970) {
    const timespec times[2] = {{secondsSince1970, 0}, {secondsSince1970, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

void writeText(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the caller goes on.
    std::ofstream(path) << text;
}

class FolderPhotoLibraryTest : public ::testing::Test {
protected:
    // Permission is granted up front, since without it every fetch would come back empty. The
    // library keeps a reference to this store, so a test can change the answer later through the
    // same object.
    FolderPhotoLibraryTest() { preferences.set(PhotoLibraryAccess::kPreferenceKey, "authorized"); }

    std::string root() const { return folder / "Pictures"; }

    // Writes the picture in the format its extension names and returns the absolute path, which is
    // also the identifier the library should give it. The time is set after saving because writing
    // the file would replace it. EXPECT is used because a fatal assertion cannot stand in a
    // function that returns a value.
    std::string savePicture(const std::string& relative, const QImage& image, std::int64_t modified) {
        const std::string path = root() + "/" + relative;
        fs::create_directories(fs::path(path).parent_path());
        EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
        setModificationTime(path, modified);
        return path;
    }

    // Keeps the order of the fetch, so comparing the result checks the sorting as well as the
    // selection.
    std::vector<std::string> fetchedIDs(const FolderPhotoLibrary& library) const {
        std::vector<std::string> ids;
        for (const PhotoAsset& asset : library.fetchImageAssets()) ids.push_back(asset.localIdentifier);
        return ids;
    }

    test::TempDir folder;
    MemoryPreferenceStore preferences;
    std::vector<std::string> moved;
};

TEST_F(FolderPhotoLibraryTest, FetchesVisiblePictureFilesOldestFirst) {
    // Files are created out of order on purpose: by time the nested one (1,000,000) comes before
    // the two ties (2,000,000) and this one (3,000,000). The ties can only be told apart by path.
    const std::string newest = savePicture("b.png", filled(30, 20), 3'000'000);
    const std::string nested = savePicture("2019/trip/x.PNG", filled(30, 20), 1'000'000);
    const std::string tieA = savePicture("t/a.jpeg", filled(30, 20), 2'000'000);
    const std::string tieB = savePicture("t/b.bmp", filled(30, 20), 2'000'000);
    // The EXIF date wins over a later file time.
    const std::string dated = root() + "/camera.jpg";
    // Midnight of 2 January 1970 at offset +00:00 is 86,400 seconds, which puts this picture
    // first. Its file time of 4,000,000 would put it last.
    ASSERT_TRUE(test::saveJpegWithExif(filled(30, 20), dated, {"1970:01:02 00:00:00", "+00:00", "", {}}));
    setModificationTime(dated, 4'000'000);

    // These two carry time 100, earlier than every expected picture, so one that slipped through
    // would take index 0. The second has a visible name and is left out only because its folder is
    // hidden.
    savePicture(".hidden.png", filled(30, 20), 100);
    savePicture(".cache/c.png", filled(30, 20), 100);
    writeText(root() + "/notes.txt", "not a picture");
    // Both links lead to real pictures, one inside the library and one outside, so only their
    // being links keeps them out.
    fs::create_symlink(newest, root() + "/link.png");
    const std::string outside = (folder / "outside") + "/o.png";
    fs::create_directories(folder / "outside");
    ASSERT_TRUE(filled(30, 20).save(QString::fromStdString(outside)));
    fs::create_directory_symlink(folder / "outside", root() + "/linked-folder");

    // The trailing slash must be dropped, or the identifiers would contain "//" and differ from
    // the saved paths. No mover is needed because nothing is deleted here.
    FolderPhotoLibrary library(preferences, root() + "/", nullptr);
    EXPECT_EQ(library.rootFolder(), root());
    EXPECT_EQ(fetchedIDs(library), (std::vector<std::string>{dated, nested, tieA, tieB, newest}));
    const std::vector<PhotoAsset> assets = library.fetchImageAssets();
    ASSERT_EQ(assets.size(), 5u);
    EXPECT_EQ(assets[0].creationDate, dateFromSecondsSince1970(86400));
    EXPECT_EQ(assets[1].creationDate, dateFromSecondsSince1970(1'000'000));
    EXPECT_FALSE(assets[0].isFavorite);
}

TEST_F(FolderPhotoLibraryTest, SizesComeFromTheHeaderAndAreUpright) {
    savePicture("wide.png", filled(300, 200), 1'000'000);
    // EXIF orientation 6 asks for a quarter turn, so the stored 300 x 200 pixels must be reported
    // as 200 x 300.
    ASSERT_TRUE(test::saveJpegWithExif(filled(300, 200), root() + "/turned.jpg", {"", "", "", 6}));
    setModificationTime(root() + "/turned.jpg", 2'000'000);
    // The extension alone makes this a library picture: it is still listed, with size 0 x 0
    // because no header can be read.
    writeText(root() + "/broken.jpg", "this is no JPEG");
    setModificationTime(root() + "/broken.jpg", 3'000'000);

    FolderPhotoLibrary library(preferences, root(), nullptr);
    const std::vector<PhotoAsset> assets = library.fetchImageAssets();
    ASSERT_EQ(assets.size(), 3u);
    EXPECT_EQ(sizeOf(assets[0]), Size(300, 200));
    EXPECT_EQ(sizeOf(assets[1]), Size(200, 300));
    EXPECT_EQ(sizeOf(assets[2]), Size(0, 0));

    // The side of 512 exceeds both dimensions, so nothing is scaled and the size shows the
    // rotation alone.
    const auto turned = library.requestImage(assets[1], 512);
    ASSERT_TRUE(turned);
    EXPECT_EQ(Size(turned->width(), turned->height()), Size(200, 300));
    EXPECT_EQ(library.requestImage(assets[2], 512), nullptr);  // counted, but no image comes back
}

TEST_F(FolderPhotoLibraryTest, ThumbnailsFitTheSquareWithoutEnlarging) {
    struct Case {
        QSize picture;
        const char* name;
        double side;
        QSize expected;
    };
    // The longer side is brought down to 512 and the other follows: 2000 x 1000 shrinks by 0.256
    // to 512 x 256. For the strip, 7 x 512 / 3000 is about 1.19, which leaves one row. The 100 x
    // 50 picture already fits and keeps its size.
    const Case cases[] = {
        {{2000, 1000}, "big.jpg", 512, {512, 256}}, {{1000, 2000}, "tall.png", 512, {256, 512}},
        {{100, 50}, "small.png", 512, {100, 50}},   {{600, 600}, "square.png", 512, {512, 512}},
        {{3000, 7}, "strip.png", 512, {512, 1}},
    };
    FolderPhotoLibrary library(preferences, root(), nullptr);
    for (const Case& c : cases) {
        const std::string path =
            savePicture(c.name, filled(c.picture.width(), c.picture.height()), 1'000'000);
        // The asset is made by hand with size 0 x 0, so the expected result can only come from the
        // file itself and not from the sizes in the asset.
        const auto image = library.requestImage(PhotoAsset{path, std::nullopt, 0, 0, false}, c.side);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(QSize(static_cast<int>(image->width()), static_cast<int>(image->height())), c.expected)
            << c.name;
    }
    const std::string path = root() + "/big.jpg";
    // The file is a good picture, as the loop has just shown; a side of zero alone makes the
    // request return no image.
    EXPECT_EQ(library.requestImage(PhotoAsset{path, std::nullopt, 0, 0, false}, 0), nullptr);
}

TEST_F(FolderPhotoLibraryTest, OnlyAssetsOfTheLibraryAreNamedOrRemoved) {
    const std::string a = savePicture("a.jpg", filled(10, 10), 1'000'000);
    const std::string b = savePicture("sub/b.png", filled(10, 10), 1'000'000);
    const std::string failing = savePicture("c.png", filled(10, 10), 1'000'000);
    const std::string hidden = savePicture(".h.png", filled(10, 10), 1'000'000);
    const std::string outside = folder / "outside.png";
    ASSERT_TRUE(filled(10, 10).save(QString::fromStdString(outside)));
    fs::create_symlink(a, root() + "/link.png");
    writeText(root() + "/doc.txt", "text");
    // After the repeated path, each entry breaks one condition for an identifier. The "/./" and
    // "//" forms do reach a.jpg on disk, yet are refused because an identifier has to be spelled
    // exactly as the library spells it. The ".." form starts with the root but leads out of it.
    const std::vector<std::string> ids{a,
                                       b,
                                       failing,
                                       a,  // asked twice
                                       hidden,
                                       outside,
                                       root() + "/../outside.png",
                                       root() + "/./a.jpg",
                                       root() + "//a.jpg",
                                       root() + "/link.png",
                                       root() + "/doc.txt",
                                       root() + "/missing.png",
                                       root(),
                                       "relative/a.jpg"};

    std::vector<std::string> calls;
    // Stands in for the Trash and records each path it is given. It captures locals by reference,
    // so they are declared before the library that holds it.
    FolderPhotoLibrary library(preferences, root(),
                               [&](const std::string& path) -> std::optional<std::string> {
                                   calls.push_back(path);
                                   if (path == failing) return "The file is locked.";
                                   fs::remove(path);  // gone, as the Trash would take it
                                   return std::nullopt;
                               });

    EXPECT_EQ(library.assetFileNames(ids),
              (std::map<std::string, std::string>{{a, "a.jpg"}, {b, "b.png"}, {failing, "c.png"}}));

    const PhotoDeletionResult result = library.deletePhotoAssets(ids);
    // The repeated path reaches the mover once. The order is that of the request, not of the
    // paths, where c.png would come before sub/b.png.
    EXPECT_EQ(calls, (std::vector<std::string>{a, b, failing}));
    EXPECT_EQ(result.deletedIDs, (std::vector<std::string>{a, b}));
    // Only a file the mover was asked to take can fail here; the ignored identifiers appear in
    // neither list.
    EXPECT_EQ(result.failures,
              (std::vector<std::pair<std::string, std::string>>{{failing, "The file is locked."}}));
    EXPECT_TRUE(fs::exists(outside));
    EXPECT_TRUE(fs::exists(hidden));
    EXPECT_TRUE(fs::is_symlink(root() + "/link.png"));

    calls.clear();
    EXPECT_TRUE(library.deletePhotoAssets({root() + "/missing.png", outside}).deletedIDs.empty());
    EXPECT_TRUE(calls.empty());
}

// The byte size comes with every asset; the digest tells byte-identical files from others of that size.
TEST_F(FolderPhotoLibraryTest, ByteSizesAndDigestsTellIdenticalFiles) {
    const std::string a = savePicture("a.png", filled(40, 30), 1'000'000);
    const std::string copy = root() + "/later/a copy.png";
    fs::create_directories(fs::path(copy).parent_path());
    fs::copy_file(a, copy);
    setModificationTime(copy, 2'000'000);
    // The same size with one byte changed.
    const std::string other = root() + "/b.png";
    fs::copy_file(a, other);
    {
        // Opening for both reading and writing keeps the content, so putting one byte replaces it
        // and the size stays the same. Five bytes from the end of a PNG is the last letter of the
        // closing IEND chunk's type, just before its four checksum bytes, so the value does change
        // and the header stays readable.
        std::fstream file(other, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(-5, std::ios::end);
        file.put('\x7f');
    }

    const FolderPhotoLibrary library(preferences, root(), nullptr);
    const std::vector<PhotoAsset> assets = library.fetchImageAssets();
    ASSERT_EQ(assets.size(), 3u);
    for (const PhotoAsset& asset : assets)
        EXPECT_EQ(asset.byteSize, static_cast<std::int64_t>(fs::file_size(asset.localIdentifier)));
    const auto digest = [&](const std::string& path) {
        return library.contentDigest(PhotoAsset{path, std::nullopt});
    };
    // Must come before the comparisons: two absent digests would also compare equal.
    ASSERT_TRUE(digest(a));
    EXPECT_EQ(digest(a), digest(copy));
    EXPECT_NE(digest(a), digest(other));
    EXPECT_EQ(digest(root() + "/missing.png"), std::nullopt);
    EXPECT_EQ(digest(folder / "outside.png"), std::nullopt);
}

// One file is one picture, however many names the folder gives it; a copy of its bytes is another picture.
TEST_F(FolderPhotoLibraryTest, HardLinksOfOneFileAreOnePicture) {
    const std::string a = savePicture("b/a.png", filled(40, 30), 1'000'000);
    fs::create_directories(root() + "/z");
    fs::create_hard_link(a, root() + "/z/a again.png");
    // Made last but first in path order, before "b/a.png" and "z/a again.png", so neither creation
    // order nor the original name can decide which one is reported. All three names share one
    // modification time because they are one file.
    fs::create_hard_link(a, root() + "/a first.png");
    const std::string copy = root() + "/copy.png";
    fs::copy_file(a, copy);
    // The copy is a file of its own with a fresh time; the later date fixes it in second place.
    setModificationTime(copy, 2'000'000);

    const FolderPhotoLibrary library(preferences, root(), nullptr);
    const std::vector<PhotoAsset> assets = library.fetchImageAssets();
    // The first name in path order stands for the file.
    EXPECT_EQ(fetchedIDs(library), (std::vector<std::string>{root() + "/a first.png", copy}));
    ASSERT_EQ(assets.size(), 2u);
    EXPECT_EQ(sizeOf(assets[0]), Size(40, 30));
    EXPECT_EQ(assets[0].byteSize, static_cast<std::int64_t>(fs::file_size(a)));
}

// A folder of the library mounted a second time inside it shows the same files again: they are the pictures
// of the folder, named by their path on the library's own mount, never by the second mount's. Runs where the
// test may mount (as root, in a mount namespace of its own), else is skipped.
TEST_F(FolderPhotoLibraryTest, AFolderMountedTwiceShowsItsPicturesOnce) {
    const std::string original = savePicture("vacation/2019/beach.png", filled(40, 30), 1'000'000);
    savePicture("vacation/2019/dunes.png", filled(30, 40), 2'000'000);
    // The mount point has to exist before the bind mount. Its name sorts first, so simply keeping
    // the first path of each file, as is done for hard links, would report mirror/beach.png and
    // fail.
    fs::create_directories(root() + "/mirror");  // sorts before "vacation"

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    // The mounting happens in a child process because a new mount namespace applies to the process
    // that asks for it; the test process keeps its own view. The child sends its findings back
    // through the pipe.
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        close(report[0]);
        // The order matters: first a namespace of its own, then all mounts in it made private so
        // that nothing spreads back to the system, and only then the bind mount. The first step
        // that fails ends the chain, and status 77 tells the parent to skip.
        if (unshare(CLONE_NEWNS) != 0 || mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount((root() + "/vacation/2019").c_str(), (root() + "/mirror").c_str(), nullptr, MS_BIND,
                  nullptr) != 0)
            _exit(77);
        std::string ids;
        for (const PhotoAsset& asset : FolderPhotoLibrary(preferences, root(), nullptr).fetchImageAssets())
            ids += asset.localIdentifier + "\n";
        // Shows that the second mount was really visible, so a list without mirror paths cannot be
        // explained by a mount that never took effect.
        const bool seen = fs::exists(root() + "/mirror/beach.png");
        ids += seen ? "mounted\n" : "not mounted\n";
        const bool written = write(report[1], ids.data(), ids.size()) == static_cast<ssize_t>(ids.size());
        // _exit leaves at once, without running destructors or exit handlers on the child's copies
        // of the fixture and the test framework.
        _exit(written ? 0 : 1);
    }
    // The parent must close its own writing end first, or the read loop below would never see the
    // end of the data and would hang.
    close(report[1]);
    std::string ids;
    char buffer[4096];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        ids.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    // Waiting comes after the pipe is drained, so the child can never be stuck writing to a full
    // pipe while the parent waits for it.
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no mount namespace of its own can be made here";
    ASSERT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ids, original + "\n" + root() + "/vacation/2019/dunes.png\nmounted\n");
}

TEST_F(FolderPhotoLibraryTest, NothingHappensWithoutPermission) {
    const std::string a = savePicture("a.png", filled(10, 10), 1'000'000);
    bool called = false;
    const auto mover = [&](const std::string&) -> std::optional<std::string> {
        called = true;
        return std::nullopt;
    };
    // Each state gets a new library over the same existing picture, so an empty answer is due to
    // the stored permission alone.
    for (const char* stored : {"denied", "notDetermined", "restricted"}) {
        preferences.set(PhotoLibraryAccess::kPreferenceKey, stored);
        FolderPhotoLibrary library(preferences, root(), mover);
        EXPECT_TRUE(library.fetchImageAssets().empty()) << stored;
        EXPECT_EQ(library.requestImage(PhotoAsset{a, std::nullopt, 10, 10, false}, 512), nullptr) << stored;
        EXPECT_TRUE(library.assetFileNames({a}).empty()) << stored;
        EXPECT_EQ(library.contentDigest(PhotoAsset{a, std::nullopt, 10, 10, false}), std::nullopt) << stored;
        const PhotoDeletionResult result = library.deletePhotoAssets({a});
        EXPECT_TRUE(result.deletedIDs.empty()) << stored;
        // A refused deletion is reported as a failure for the asset, unlike an unknown identifier,
        // which is dropped without a word.
        ASSERT_EQ(result.failures.size(), 1u) << stored;
        EXPECT_EQ(result.failures[0].first, a);
    }
    EXPECT_FALSE(called);
    EXPECT_TRUE(fs::exists(a));

    // Limited access counts as permission: the same picture that was withheld above is now listed.
    preferences.set(PhotoLibraryAccess::kPreferenceKey, "limited");
    EXPECT_EQ(FolderPhotoLibrary(preferences, root(), mover).fetchImageAssets().size(), 1u);
}

// The library is the Pictures folder the desktop names in user-dirs.dirs, ~/Pictures without one.
TEST(FolderPhotoLibraryNamesTest, DefaultRootIsTheDesktopsPicturesFolder) {
    struct Case {
        const char* dirs;  // the text of user-dirs.dirs; null for no file
        const char* home;
        const char* root;
    };
    // A home with a trailing slash must give the same root as one without, both for the fallback
    // and where $HOME is replaced. An absolute path is taken as it stands, and a file that names
    // only other folders counts as naming none.
    const Case cases[] = {
        {nullptr, "/home/ana", "/home/ana/Pictures"},
        {nullptr, "/home/ana/", "/home/ana/Pictures"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ana",
         "/home/ana/Bilder"},
        {"XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ana/", "/home/ana/Bilder"},
        {"XDG_PICTURES_DIR=\"/srv/photos/ana\"\n", "/home/ana", "/srv/photos/ana"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", "/home/ana", "/home/ana/Pictures"},
        // The folder turned off (set to the home itself) does not make the whole home the library.
        {"XDG_PICTURES_DIR=\"$HOME/\"\n", "/home/ana", "/home/ana/Pictures"},
    };
    for (const Case& c : cases) {
        // A new configuration folder for each case keeps one case's file from reaching the next,
        // and passing it explicitly keeps the real user's settings out.
        test::TempDir config;
        if (c.dirs) std::ofstream(config.path() + "/user-dirs.dirs") << c.dirs;
        EXPECT_EQ(FolderPhotoLibrary::defaultRootFolder(c.home, config.path()), c.root)
            << (c.dirs ? c.dirs : "no file") << " " << c.home;
    }
}

TEST(FolderPhotoLibraryNamesTest, PictureExtensions) {
    for (const char* name : {"a.jpg", "a.JPEG", "a.b.png", "x.heic", "y.TIFF", "z.webp"})
        EXPECT_TRUE(FolderPhotoLibrary::isPhotoFileName(name)) << name;
    // Only the part after the last dot counts, so "a.png.bak" is no picture. A bare "jpg" has no
    // dot, "a." has nothing after it, and ".png" is a hidden name without an extension.
    for (const char* name : {"a.txt", "jpg", ".png", "a.png.bak", "a.", "movie.mov"})
        EXPECT_FALSE(FolderPhotoLibrary::isPhotoFileName(name)) << name;
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

TEST_F(FolderPhotoLibraryTest, HomeTrashMoverPutsThePhotoInTheTrash) {
    const std::string a = savePicture("a.png", filled(10, 10), 1'000'000);
    const std::string dataHome = folder / "data";
    // Has to be set before the mover is made and used, so that the photo goes to a Trash below the
    // temporary folder and not to that of the user running the tests.
    const test::ScopedEnvironment environment("XDG_DATA_HOME", dataHome);

    FolderPhotoLibrary library(preferences, root(), FolderPhotoLibrary::homeTrashMover());
    const PhotoDeletionResult result = library.deletePhotoAssets({a});

    EXPECT_EQ(result.deletedIDs, (std::vector<std::string>{a}));
    EXPECT_FALSE(fs::exists(a));
    // The desktop Trash layout keeps the file itself under "files" and a record with the same name
    // plus ".trashinfo" under "info"; both must be there for a complete entry.
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/files/a.png"));
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/info/a.png.trashinfo"));
}

}  // namespace
}  // namespace novra
