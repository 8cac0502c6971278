/*
 * Checks the mount table parser and the choice and listing of Trash folders on volumes. No volume
 * is really mounted: plain folders in a temporary directory play the part of mount points, which
 * works because the functions under test take the top folder or the mount list as an argument. The
 * exceptions are the test that reads the mount table of the running process and those that compare
 * text alone. Owner checks use the real user id, apart from one test that needs root.
 */
#include "platform/trash/volume_trash.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "platform/trash/mount_table.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

TEST(MountTableTest, ParsesMountPointsAndFindsTheVolumeOfAPath) {
    // The fifth field is the mount point, with space, tab and backslash written as octal escapes:
    // "\040" is a space, "\011" a tab and "\134" a backslash. The fourth field, "/sub" in one
    // entry, is the root inside the mounted file system and must not be mistaken for it. The last
    // entry has no newline at its end and still counts.
    const std::string mountInfo =
        "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
        "30 27 0:27 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
        "41 27 8:17 / /media/ana/My\\040Disk rw,nosuid shared:5 - vfat /dev/sdb1 rw\n"
        "42 27 8:33 / /mnt/usb rw - ext4 /dev/sdc1 rw\n"
        "43 42 8:34 /sub /mnt/usb/inner rw - ext4 /dev/sdc2 rw\n"
        "garbage line\n"
        "44 27 8:49 / /mnt/tab\\011and\\134slash rw - ext4 /dev/sdd1 rw";

    std::vector<std::string> mountPoints = parseMountPoints(mountInfo);

    // The order of the table is kept, and the garbage line is dropped without stopping the entries
    // after it.
    EXPECT_EQ(mountPoints, (std::vector<std::string>{"/", "/dev/shm", "/media/ana/My Disk", "/mnt/usb",
                                                     "/mnt/usb/inner", "/mnt/tab\tand\\slash"}));
    struct Case {
        const char* path;
        const char* mountPoint;
    };
    // The deepest mount point that contains the path wins, so "/mnt/usb/inner/b" belongs to
    // "/mnt/usb/inner" and not to "/mnt/usb". Whole names are compared, so "/mnt/usb2/c" falls
    // back to "/". A mount point contains itself.
    const Case cases[] = {
        {"/home/ana/file", "/"},
        {"/media/ana/My Disk/photos/a.jpg", "/media/ana/My Disk"},
        {"/media/ana/My Disk", "/media/ana/My Disk"},
        {"/mnt/usb/a", "/mnt/usb"},
        {"/mnt/usb/inner/b", "/mnt/usb/inner"},
        {"/mnt/usb2/c", "/"},
        {"/mnt/tab\tand\\slash/d", "/mnt/tab\tand\\slash"},
    };
    for (const auto& c : cases) EXPECT_EQ(mountPointContaining(c.path, mountPoints), c.mountPoint) << c.path;
    // With no mount table at all, the answer is still the root folder.
    EXPECT_EQ(mountPointContaining("/anything", {}), "/");
}

TEST(MountTableTest, ReadsTheMountTableOfThisProcess) {
    std::vector<std::string> mountPoints = readMountPoints();
    EXPECT_NE(std::find(mountPoints.begin(), mountPoints.end(), "/"), mountPoints.end());
    // A table that cannot be opened gives an empty list, not an exception.
    EXPECT_TRUE(readMountPoints("/nonexistent/mountinfo").empty());
}

// Uses lstat so that a link reports its own type and cannot pass for a folder. If the call fails
// the test is marked failed and the mode is 0.
mode_t modeOf(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode;
}

TEST(VolumeTrashTest, PrefersAStickySharedTrashAndFallsBackToThePrivateOne) {
    const uid_t uid = ::getuid();
    const std::string uidText = std::to_string(uid);
    enum class Shared { absent, sticky, notSticky, linkToSticky, file };
    struct Case {
        const char* label;
        Shared shared;
        // The user id is appended to this: for user 1000, ".Trash/" becomes ".Trash/1000" and
        // ".Trash-" becomes ".Trash-1000".
        const char* expected;  // relative to the top folder
    };
    const Case cases[] = {
        {"no .Trash", Shared::absent, ".Trash-"},
        {"sticky .Trash", Shared::sticky, ".Trash/"},
        {".Trash without sticky bit", Shared::notSticky, ".Trash-"},
        {".Trash is a link to a sticky folder", Shared::linkToSticky, ".Trash-"},
        {".Trash is a file", Shared::file, ".Trash-"},
    };
    for (const auto& c : cases) {
        test::TempDir top;
        switch (c.shared) {
            case Shared::absent:
                break;
            case Shared::sticky:
            case Shared::notSticky:
                // The mode is set in a separate step because the umask would trim the one given at
                // creation, and creation does not set the sticky bit. The two cases differ in that
                // bit alone: 01777 against 0777.
                fs::create_directory(top / ".Trash");
                ::chmod((top / ".Trash").c_str(), c.shared == Shared::sticky ? 01777 : 0777);
                break;
            case Shared::linkToSticky:
                fs::create_directory(top / "elsewhere");
                ::chmod((top / "elsewhere").c_str(), 01777);
                fs::create_directory_symlink(top / "elsewhere", top / ".Trash");
                break;
            case Shared::file:
                std::ofstream(top / ".Trash").put('x');
                break;
        }

        auto trash = volumeTrashFolder(top.path(), uid);

        // Has to be a fatal check, since the lines below dereference the result.
        ASSERT_TRUE(trash) << c.label;
        EXPECT_EQ(trash->path, top / (std::string(c.expected) + uidText)) << c.label;
        EXPECT_EQ(trash->topDirectory, top.path());
        EXPECT_TRUE(S_ISDIR(modeOf(trash->filesPath()))) << c.label;
        EXPECT_TRUE(S_ISDIR(modeOf(trash->infoPath()))) << c.label;
        // The mask leaves out the file type and the special bits, so the owner's full access and
        // nobody else's is what is compared.
        EXPECT_EQ(modeOf(trash->path) & 0777, 0700u) << c.label;
        // The folder behind the link must stay empty, which shows that nothing was created through
        // it before the fallback.
        if (c.shared == Shared::linkToSticky) {
            EXPECT_TRUE(fs::is_empty(top / "elsewhere"));
        }
    }
}

// There is no ".Trash" here, so the private folder is the one remaining candidate; when its name
// is taken by a link or a file, the result is empty and the link's target stays untouched.
TEST(VolumeTrashTest, NoTrashWhenThePrivateOneIsALinkOrAFile) {
    const uid_t uid = ::getuid();
    for (bool asLink : {true, false}) {
        test::TempDir top;
        std::string own = top / (".Trash-" + std::to_string(uid));
        if (asLink) {
            fs::create_directory(top / "target");
            fs::create_directory_symlink(top / "target", own);
        } else {
            std::ofstream(own).put('x');
        }
        EXPECT_FALSE(volumeTrashFolder(top.path(), uid)) << (asLink ? "link" : "file");
        if (asLink) {
            EXPECT_TRUE(fs::is_empty(top / "target"));
        }
    }
}

TEST(VolumeTrashTest, NoTrashWhenThePrivateOneBelongsToAnotherUser) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to give a folder away";
    test::TempDir top;
    std::string own = top / ".Trash-4242";
    fs::create_directory(own);
    // The folder goes to user 4343 while the Trash is asked for user 4242, so the name fits but
    // the owner does not.
    ASSERT_EQ(::chown(own.c_str(), 4343, 4343), 0);
    EXPECT_FALSE(volumeTrashFolder(top.path(), 4242));
}

TEST(VolumeTrashTest, ListsThisUsersTrashesOnVolumesBelowTheRoots) {
    const uid_t uid = ::getuid();
    const std::string uidText = std::to_string(uid);
    test::TempDir dir;
    std::string media = dir / "media/ana";
    std::string mnt = dir / "mnt";
    auto makeVolume = [&](const std::string& mountPoint) { fs::create_directories(mountPoint); };
    makeVolume(media + "/Photos");      // own Trash
    makeVolume(media + "/Backup");      // shared sticky Trash
    makeVolume(mnt + "/usb");           // both
    makeVolume(mnt + "/empty");         // no Trash
    makeVolume(mnt + "/linked");        // Trash folder is a link
    makeVolume(dir / "elsewhere/vol");  // not below a root
    fs::create_directories(media + "/Photos/.Trash-" + uidText + "/files");
    fs::create_directories(media + "/Backup/.Trash/" + uidText + "/files");
    ::chmod((media + "/Backup/.Trash").c_str(), 01777);
    fs::create_directories(mnt + "/usb/.Trash-" + uidText + "/files");
    fs::create_directories(mnt + "/usb/.Trash/" + uidText + "/files");
    ::chmod((mnt + "/usb/.Trash").c_str(), 01777);
    fs::create_directories(mnt + "/linked/real/files");
    // The target holds a real files folder, so a check that followed links would wrongly list this
    // volume.
    fs::create_directory_symlink(mnt + "/linked/real", mnt + "/linked/.Trash-" + uidText);
    // This Trash lies in the root folder itself, and the root is also in the mount list; it must
    // not be found, because a volume has to be strictly below a root.
    fs::create_directories(mnt + "/.Trash-" + uidText + "/files");
    fs::create_directories(dir / ("elsewhere/vol/.Trash-" + uidText + "/files"));

    // Photos appears twice, as when something is mounted over it again, but is expected once. "/"
    // is below none of the roots.
    std::vector<std::string> mountPoints = {"/",
                                            mnt,
                                            media + "/Photos",
                                            media + "/Backup",
                                            mnt + "/usb",
                                            mnt + "/empty",
                                            mnt + "/linked",
                                            dir / "elsewhere/vol",
                                            media + "/Photos"};
    auto trashes = otherVolumeTrashes(mountPoints, {media, dir / "run/media/ana", mnt}, uid);

    // Results follow the mount list, and for the volume with both kinds the shared Trash comes
    // before the private one.
    EXPECT_EQ(trashes, (std::vector<VolumeTrash>{
                           {media + "/Photos", media + "/Photos/.Trash-" + uidText + "/files"},
                           {media + "/Backup", media + "/Backup/.Trash/" + uidText + "/files"},
                           {mnt + "/usb", mnt + "/usb/.Trash/" + uidText + "/files"},
                           {mnt + "/usb", mnt + "/usb/.Trash-" + uidText + "/files"},
                       }));
}

TEST(VolumeTrashTest, DefaultRootsAreTheUsualMountFolders) {
    EXPECT_EQ(defaultVolumeRoots("ana"), (std::vector<std::string>{"/media/ana", "/run/media/ana", "/mnt"}));
    // An empty user name leaves only the root that does not depend on it.
    EXPECT_EQ(defaultVolumeRoots(""), std::vector<std::string>{"/mnt"});
}

}  // namespace
}  // namespace novra
