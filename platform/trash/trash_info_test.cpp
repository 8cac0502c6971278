/*
 * Checks that the original path of a trashed item is found, or is absent when the input does not
 * allow it. The first test passes texts straight to the parser. The second builds home and volume
 * Trash folders on disk and starts from the item's path, so it also covers how the info file and
 * the top folder are worked out.
 */
#include "platform/trash/trash_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

TEST(TrashInfoTest, ThePathOfTheTrashInfoGroupDecodedOrNothing) {
    struct Case {
        const char* label;
        std::string text;
        std::string top;
        std::optional<std::string> expected;
    };
    // Some cases pin the order of the rules: the first Path= wins over a later one, and a NUL or
    // line break is refused although it was written as an escape.
    const std::vector<Case> cases{
        {"absolute", "[Trash Info]\nPath=/home/ana/Notes/a%20b.txt\nDeletionDate=2024-01-02T03:04:05\n", "",
         "/home/ana/Notes/a b.txt"},
        {"bytes above ASCII and spaces around", "[Trash Info]\r\n Path = /home/ana/%C3%A9t%C3%A9 \r\n", "",
         "/home/ana/été"},
        {"relative, on a volume", "[Trash Info]\nPath=Photos/2019/x.jpg\n", "/media/usb",
         "/media/usb/Photos/2019/x.jpg"},
        {"relative, in the home Trash", "[Trash Info]\nPath=Photos/x.jpg\n", "", std::nullopt},
        {"another group's Path", "[Other]\nPath=/etc/passwd\n[Trash Info]\nDeletionDate=2024\n", "",
         std::nullopt},
        {"the first Path of the group", "[Trash Info]\nPath=/a\nPath=/b\n", "", "/a"},
        {"a bad escape", "[Trash Info]\nPath=/a%2\n", "", std::nullopt},
        {"a bad hex digit", "[Trash Info]\nPath=/a%zz\n", "", std::nullopt},
        {"an encoded NUL", "[Trash Info]\nPath=/a%00b\n", "", std::nullopt},
        {"an encoded line break", "[Trash Info]\nPath=/a%0Ab\n", "", std::nullopt},
        {"empty", "[Trash Info]\nPath=\n", "", std::nullopt},
        {"no group", "Path=/a\n", "", std::nullopt},
        {"nothing", "", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(trashInfoOriginalPath(c.text, c.top), c.expected);
    }
}

TEST(TrashInfoTest, AnItemsOriginalPathComesFromItsOwnTrashInfo) {
    test::TempDir dir;
    const std::string root = dir.path();
    // Creates the parent folders too, so a call can name a file in a Trash that does not exist
    // yet.
    const auto write = [](const std::string& path, const std::string& text) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << text;
    };
    write(root + "/home/Trash/files/report 2.pdf", "x");
    // The item's name differs from the one in Path=, which shows that the answer comes from the
    // file and not from the item.
    write(root + "/home/Trash/info/report 2.pdf.trashinfo", "[Trash Info]\nPath=/home/ana/report.pdf\n");
    write(root + "/usb/.Trash-1000/files/x.jpg", "x");
    write(root + "/usb/.Trash-1000/info/x.jpg.trashinfo", "[Trash Info]\nPath=Photos/x.jpg\n");
    write(root + "/usb/.Trash/1000/files/y.jpg", "x");
    write(root + "/usb/.Trash/1000/info/y.jpg.trashinfo", "[Trash Info]\nPath=Photos/y.jpg\n");
    write(root + "/home/Trash/files/linked", "x");
    // The target is a valid info file, so following the link would give "/home/ana/report.pdf".
    std::filesystem::create_symlink(root + "/home/Trash/info/report 2.pdf.trashinfo",
                                    root + "/home/Trash/info/linked.trashinfo");
    write(root + "/home/Trash/files/huge", "x");
    // Path= stands well within the limit, but 70 KiB of filler push the file past 64 KiB, and it
    // is refused whole rather than read in part.
    write(root + "/home/Trash/info/huge.trashinfo",
          "[Trash Info]\nPath=/home/ana/huge\n" + std::string(70 * 1024, '#'));
    write(root + "/home/Trash/other/z", "x");
    // Well-formed, so the folder name "other" is what makes the item refused.
    write(root + "/home/Trash/info/z.trashinfo", "[Trash Info]\nPath=/home/ana/z\n");
    write(root + "/home/project/files/w", "x");
    // Here files/ and info/ are laid out as in a Trash, but "project" is not a name a Trash folder
    // has.
    write(root + "/home/project/info/w.trashinfo", "[Trash Info]\nPath=/home/ana/w\n");

    EXPECT_EQ(readTrashItemOriginalPath(root + "/home/Trash/files/report 2.pdf"), "/home/ana/report.pdf");
    // Both volume layouts lead to the same top folder, one level above ".Trash-1000" and two above
    // "1000".
    EXPECT_EQ(readTrashItemOriginalPath(root + "/usb/.Trash-1000/files/x.jpg"), root + "/usb/Photos/x.jpg");
    EXPECT_EQ(readTrashItemOriginalPath(root + "/usb/.Trash/1000/files/y.jpg"), root + "/usb/Photos/y.jpg");
    EXPECT_EQ(readTrashItemOriginalPath(root + "/home/Trash/files/missing"), std::nullopt);
    EXPECT_EQ(readTrashItemOriginalPath(root + "/home/Trash/files/linked"), std::nullopt) << "not followed";
    EXPECT_EQ(readTrashItemOriginalPath(root + "/home/Trash/files/huge"), std::nullopt) << "too long";
    EXPECT_EQ(readTrashItemOriginalPath(root + "/home/Trash/other/z"), std::nullopt) << "not in files/";
    EXPECT_EQ(readTrashItemOriginalPath(root + "/home/project/files/w"), std::nullopt) << "not in a Trash";
}

}  // namespace
}  // namespace novra
