/*
 * Checks which files count as held open, first against a fixture folder laid out like /proc, then
 * against the real one. In the fixture, symlinks play the part of the kernel's descriptor links,
 * so no file has to be opened. Each result is a snapshot, so the second test reads the table anew
 * for every expectation.
 */
#include "platform/process/open_files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "platform/fs/unique_fd.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(OpenFilesTest, ReadsTheFilesBehindEachProcesssDescriptorLinks) {
    test::TempDir dir;
    test::FixtureTree tree(dir.path());
    const std::string held = tree.fileWithContent("home/held.xml", "<a/>");
    const std::string alsoHeld = tree.fileWithContent("home/also.xbel", "<b/>");
    const std::string notHeld = tree.fileWithContent("home/free.xml", "<c/>");
    const std::string byOther = tree.fileWithContent("home/other.xml", "<d/>");
    const std::string folder = tree.folder("home/folder");
    tree.symlink("proc/100/fd/3", held);
    tree.symlink("proc/100/fd/4", folder);
    // A dangling link: following it fails, and the read must go on to the remaining entries.
    tree.symlink("proc/100/fd/5", dir / "home/gone.xml");
    tree.symlink("proc/2000/fd/0", alsoHeld);
    tree.symlink("proc/self-ish/fd/1", byOther);  // not a process number
    tree.symlink("proc/300/fd/x", byOther);       // not a descriptor number
    // Here fd is a regular file, so opening it as a folder fails and process 400 is skipped.
    tree.fileWithContent("proc/400/fd", "not a folder");
    tree.symlink("home/link-to-held.xml", held);

    const OpenFiles open = OpenFiles::read(dir / "proc");

    EXPECT_TRUE(open.holdsOpen(held));
    EXPECT_TRUE(open.holdsOpen(alsoHeld));
    EXPECT_FALSE(open.holdsOpen(notHeld));
    EXPECT_FALSE(open.holdsOpen(byOther));
    EXPECT_FALSE(open.holdsOpen(folder));
    EXPECT_FALSE(open.holdsOpen(dir / "home/gone.xml"));
    EXPECT_FALSE(open.holdsOpen(dir / "home/link-to-held.xml"));  // the link itself is not open
    EXPECT_TRUE(OpenFiles::read(dir / "missing").empty());
}

TEST(OpenFilesTest, SeesAFileThisProcessHoldsOpenInTheRealTable) {
    test::TempDir dir;
    const std::string path = test::FixtureTree(dir.path()).fileWithContent("settings.xml", "<a/>");
    // The baseline shows that creating the file left no descriptor behind, so the later match
    // comes from fd alone.
    EXPECT_FALSE(OpenFiles::read().holdsOpen(path));
    {
        const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        ASSERT_TRUE(fd.valid());
        EXPECT_TRUE(OpenFiles::read().holdsOpen(path));
    }
    // The inner scope has closed fd, so a fresh read no longer finds the file.
    EXPECT_FALSE(OpenFiles::read().holdsOpen(path));
}

}  // namespace
}  // namespace novra
