/*
 * Runs a TrashMover on real temporary folders and then reads the disk: where the item ended up,
 * what its .trashinfo holds, and what had to stay untouched. The fixtures build a throwaway home,
 * the Trash inside it and a mover for that Trash; for items on another volume a second folder in
 * /dev/shm and a hand-written mount table are added. Most behaviour is listed as tables of cases
 * that one loop plays out, so a new situation is usually a new row. Tests about remembered numbers
 * or folders held open make several moves with one mover, because that state lives in the mover. A
 * move takes its source away, so sources are written anew before the next move.
 */
#include "platform/trash/trash_mover.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "platform/trash/trash_error.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

using test::writeFile;

// Uses lstat rather than stat so that a dangling link counts as an existing entry. Any lstat
// failure, not just a missing entry, reads as "does not exist".
bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// Sorted because directory_iterator gives entries in no particular order, while callers compare
// with literal lists. The iterator throws when the folder is missing, so tests that expect an
// empty Trash create files/ and info/ beforehand.
std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets TZ for one test: .trashinfo dates are local time.
class ScopedTimeZone {
public:
    // The old value is copied into a string before setenv, which may invalidate the pointer getenv
    // returned. tzset then makes the C library take up the new zone for later local time
    // conversions.
    explicit ScopedTimeZone(const char* zone) {
        if (const char* old = std::getenv("TZ")) previous_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    // Restores the exact earlier state: a TZ that was unset is unset again rather than set to an
    // empty string, which the C library treats differently.
    ~ScopedTimeZone() {
        if (previous_)
            ::setenv("TZ", previous_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }

private:
    // Empty when TZ was not set at all, which is distinct from holding an empty string.
    std::optional<std::string> previous_;
};

// 2024-03-05 06:07:08 UTC.
const Date kDeletionDate = dateFromSecondsSince1970(1709618828);

// Member order matters here: trash is computed from home, and mover from both, so they must be
// declared in this sequence. The reverse order on destruction removes the temporary folder last.
class TrashMoverTest : public ::testing::Test {
protected:
    test::TempDir home;
    TrashFolder trash = homeTrashFolder(home.path(), nullptr);
    // No test creates "no-mountinfo", so these tests work without a mount table. Their items and
    // the Trash share one temporary folder, and a plain rename is enough.
    TrashMover mover{trash, home / "no-mountinfo", ::getuid()};
};

TEST_F(TrashMoverTest, MovesFilesFoldersAndDanglingLinksIntoTheHomeTrash) {
    writeFile(home / "report.txt", "numbers");
    fs::create_directories(home / "project/src");
    writeFile(home / "project/src/main.c", "int main;");
    // The target "gone" is not created, so anything that followed the link would find nothing to
    // move.
    fs::create_symlink(home / "gone", home / "dangling");

    std::string file = mover.moveToTrash(home / "report.txt", kDeletionDate);
    // The trailing slash must not become part of the name: the item is still expected as "project"
    // in files/.
    std::string folder = mover.moveToTrash(home / "project/", kDeletionDate);
    std::string link = mover.moveToTrash(home / "dangling", kDeletionDate);

    EXPECT_EQ(file, trash.filesPath() + "/report.txt");
    EXPECT_EQ(test::readFileContent(file), "numbers");
    EXPECT_EQ(folder, trash.filesPath() + "/project");
    EXPECT_EQ(test::readFileContent(folder + "/src/main.c"), "int main;");
    EXPECT_EQ(link, trash.filesPath() + "/dangling");
    EXPECT_TRUE(fs::is_symlink(link));
    // The stored target must be the same text as before the move; a link that was resolved or
    // rewritten on the way would differ.
    EXPECT_EQ(fs::read_symlink(link), home / "gone");
    for (const char* name : {"report.txt", "project", "dangling"}) {
        EXPECT_FALSE(entryExists(home / name)) << name;
        EXPECT_TRUE(fs::is_regular_file(trash.infoFilePath(name))) << name;
    }
    EXPECT_EQ(namesIn(trash.infoPath()),
              (std::vector<std::string>{"dangling.trashinfo", "project.trashinfo", "report.txt.trashinfo"}));
}

TEST_F(TrashMoverTest, LinkToAFolderIsMovedAsALink) {
    fs::create_directories(home / "keep");
    writeFile(home / "keep/data", "stay");
    fs::create_directory_symlink(home / "keep", home / "shortcut");

    // Following the link would move "keep" itself. The checks below therefore need both a link in
    // the Trash and the folder's content still in its old place.
    std::string moved = mover.moveToTrash(home / "shortcut", kDeletionDate);

    EXPECT_TRUE(fs::is_symlink(moved));
    EXPECT_EQ(test::readFileContent(home / "keep/data"), "stay");
    EXPECT_EQ(namesIn(home / "keep"), std::vector<std::string>{"data"});
}

TEST_F(TrashMoverTest, InfoFileHoldsTheEncodedOriginalPathAndLocalDeletionDate) {
    // POSIX zone strings count hours west of UTC, so "UTC-3" is three hours ahead of it: 06:07:08
    // UTC becomes 09:07:08 in the expected DeletionDate.
    ScopedTimeZone zone("UTC-3");
    struct Case {
        std::string name;
        std::string encodedName;
    };
    // Path is percent-encoded byte by byte. "%" itself becomes %25 so that decoding is
    // unambiguous, the two UTF-8 bytes of an accented letter become two escapes, and a newline
    // becomes %0A because a raw one would end the Path line early.
    const Case cases[] = {
        {"plain.txt", "plain.txt"},    {"with space.txt", "with%20space.txt"},
        {"50% off", "50%25%20off"},    {"r\xC3\xA9sum\xC3\xA9.pdf", "r%C3%A9sum%C3%A9.pdf"},
        {"two\nlines", "two%0Alines"},
    };
    for (const auto& c : cases) {
        writeFile(home / c.name, "x");
        std::string moved = mover.moveToTrash(home / c.name, kDeletionDate);
        // Encoding applies to the Path value alone: the item in files/ and its .trashinfo keep the
        // raw name, even with a newline in it.
        EXPECT_EQ(moved, trash.filesPath() + "/" + c.name);
        // The whole file is compared, so the header, key order and final newline count too. The
        // home path is inserted unencoded, which holds as long as the temporary folder's path has
        // no character that needs escaping.
        EXPECT_EQ(test::readFileContent(trash.infoFilePath(c.name)),
                  "[Trash Info]\nPath=" + home.path() + "/" + c.encodedName +
                      "\nDeletionDate=2024-03-05T09:07:08\n")
            << c.name;
        struct stat st {};
        ASSERT_EQ(::stat(trash.infoFilePath(c.name).c_str(), &st), 0);
        // Readable and writable by the owner alone. The mask drops the file type bits that st_mode
        // also carries.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
}

TEST_F(TrashMoverTest, OriginalPathIsAbsoluteWithLinksInTheParentResolved) {
    fs::create_directories(home / "real");
    fs::create_directory_symlink(home / "real", home / "via");
    writeFile(home / "real/a.txt", "x");
    // The working folder belongs to the whole process, so it is saved here and put back before the
    // results are checked.
    fs::path previous = fs::current_path();
    fs::current_path(home / "via");

    // A bare relative name: the mover has to find the folder itself. It was entered through the
    // link "via", yet the recorded Path must say "real".
    std::string moved = mover.moveToTrash("a.txt", kDeletionDate);
    fs::current_path(previous);

    EXPECT_EQ(moved, trash.filesPath() + "/a.txt");
    EXPECT_NE(
        test::readFileContent(trash.infoFilePath("a.txt")).find("\nPath=" + home.path() + "/real/a.txt\n"),
        std::string::npos);
}

TEST_F(TrashMoverTest, TheCheckSeesTheFolderAsOpenedAndAFolderMovedMeanwhileGetsItsItemBack) {
    // approve doubles as a hook: it runs after the mover has opened the item's folder and before
    // the rename, which is the moment a test can change things in between.
    struct Case {
        const char* name;
        std::function<std::optional<std::string>()> approve;  // also what happens while checking
        std::string itemAfterwards;                           // relative to the home
        std::string error;                                    // what() of the exception expected
    };
    const Case cases[] = {
        {"refused", [] { return std::optional<std::string>("no, thanks"); }, "real/a.txt", "no, thanks"},
        {"the folder moves away while the item is checked",
         [&] {
             // Renaming the folder here carries a.txt along with it. The mover still holds the
             // folder open, so it can reach the item but finds that the path no longer leads
             // there; the item must end up back in that folder, now "moved". The message names the
             // path as the caller gave it, through "via".
             fs::rename(home / "real", home / "moved");
             return std::optional<std::string>();
         },
         "moved/a.txt", "its folder changed while it was being moved: " + home / "via/a.txt"},
    };
    // Made up front so that namesIn can list both folders at the end, however early the move gives
    // up.
    fs::create_directories(trash.filesPath());
    fs::create_directories(trash.infoPath());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears what the previous case left, under either name of the folder. fs::remove on "via"
        // deletes the link itself and not what it points to.
        fs::remove_all(home / "real");
        fs::remove_all(home / "moved");
        fs::remove(home / "via");
        writeFile(home / "real/a.txt", "x");
        fs::create_directory_symlink(home / "real", home / "via");
        std::vector<std::string> checked;
        // Taken before the move through the real path, to show later that the entry handed to the
        // approval is this very item and not another one of the same name.
        const std::optional<novra::fs::EntryIdentity> item = novra::fs::entryIdentity(home / "real/a.txt");
        std::optional<novra::fs::EntryIdentity> examined;

        try {
            mover.moveToTrash(home / "via/a.txt", kDeletionDate,
                              [&](const std::string& path, const novra::fs::EntryInfo& entry) {
                                  checked.push_back(path);
                                  examined = entry.entryIdentity();
                                  return c.approve();
                              });
            // Records a failure without leaving the test, so the checks below still show where the
            // item went.
            ADD_FAILURE() << "moved";
        } catch (const std::exception& error) {
            // The two cases end in different exception types, TrashMoveRefused and TrashError, so
            // the common base is caught and the text tells them apart.
            EXPECT_EQ(error.what(), c.error);
        }

        // Comparing the whole list proves two things: the approval ran exactly once, and it saw
        // the real folder although the caller passed the link.
        EXPECT_EQ(checked, std::vector<std::string>{home / "real/a.txt"});
        ASSERT_TRUE(item);
        EXPECT_EQ(examined, item);
        EXPECT_EQ(test::readFileContent(home / c.itemAfterwards), "x");
        // No item and no reserved name may remain, whether the move was refused beforehand or
        // undone afterwards.
        EXPECT_TRUE(namesIn(trash.filesPath()).empty());
        EXPECT_TRUE(namesIn(trash.infoPath()).empty());
    }
}

TEST_F(TrashMoverTest, NameClashesGetFreeNamesAndNeverReplaceAnything) {
    fs::create_directories(trash.filesPath());
    fs::create_directories(trash.infoPath());
    // An item left without its .trashinfo, and a .trashinfo left without its item, still hold their names.
    writeFile(trash.filesPath() + "/notes 2.txt", "older item");
    // Number 2 is now held by an item alone and number 3 by a .trashinfo alone. Round 0 gets the
    // plain name, round 1 has to pass 2 and 3 and lands on 4, and round 2 gets 5.
    writeFile(trash.infoFilePath("notes 3.txt"), "older info");

    std::vector<std::string> moved;
    for (int round = 0; round < 3; ++round) {
        fs::create_directories(home / "docs");
        writeFile(home / "docs/notes.txt", "round " + std::to_string(round));
        moved.push_back(mover.moveToTrash(home / "docs/notes.txt", kDeletionDate));
    }

    EXPECT_EQ(moved,
              (std::vector<std::string>{trash.filesPath() + "/notes.txt", trash.filesPath() + "/notes 4.txt",
                                        trash.filesPath() + "/notes 5.txt"}));
    EXPECT_EQ(test::readFileContent(trash.filesPath() + "/notes 2.txt"), "older item");
    EXPECT_EQ(test::readFileContent(trash.infoFilePath("notes 3.txt")), "older info");
    EXPECT_EQ(test::readFileContent(moved[2]), "round 2");
    // The number belongs to the name in the Trash. Path must keep the original name, or the item
    // would be restored as "notes 5.txt".
    EXPECT_NE(test::readFileContent(trash.infoFilePath("notes 5.txt"))
                  .find("Path=" + home.path() + "/docs/notes.txt\n"),
              std::string::npos);
}

TEST_F(TrashMoverTest, ItemsOfOneNameGetTheNextFreeNumberFromOneMover) {
    // The last two steps change the Trash behind the mover's back, as another program would; the
    // first two are moves made by the mover under test.
    enum class Step { moveFile, moveFolder, takenElsewhere, trashEmptied };
    struct Action {
        Step step;
        std::string name;      // the item moved, or the name another program takes in files/ and info/
        std::string expected;  // for a move: its name in the Trash
    };
    struct Case {
        const char* title;
        std::vector<std::string> filesBefore;  // in files/ without a .trashinfo
        std::vector<std::string> infoBefore;   // .trashinfo files without an item
        std::vector<Action> actions;
    };
    // In the gap case, "x" and "x 2" are held by .trashinfo files, so the first move takes 3; the
    // next finds 4 held by an item and takes 5, then 6 follows. In the emptying case, 1 and 2 are
    // free again but the remembered count goes on to 3, while "y" has its own count and starts
    // with the plain name.
    const Case cases[] = {
        {"the first item keeps its name", {}, {}, {{Step::moveFolder, "node_modules", "node_modules"}}},
        {"folders of one name are numbered",
         {},
         {},
         {{Step::moveFolder, "node_modules", "node_modules"},
          {Step::moveFolder, "node_modules", "node_modules 2"},
          {Step::moveFolder, "node_modules", "node_modules 3"}}},
        {"a file keeps its extension after the number",
         {},
         {},
         {{Step::moveFile, "notes.txt", "notes.txt"},
          {Step::moveFile, "notes.txt", "notes 2.txt"},
          {Step::moveFile, "notes.txt", "notes 3.txt"}}},
        {"a gap among the numbers already there is filled, then taken numbers are skipped",
         {"x 4"},
         {"x", "x 2"},
         {{Step::moveFolder, "x", "x 3"}, {Step::moveFolder, "x", "x 5"}, {Step::moveFolder, "x", "x 6"}}},
        {"names taken by another program during the run are skipped",
         {},
         {},
         {{Step::moveFolder, "x", "x"},
          {Step::moveFolder, "x", "x 2"},
          {Step::takenElsewhere, "x 3", ""},
          {Step::takenElsewhere, "x 4", ""},
          {Step::moveFolder, "x", "x 5"},
          {Step::takenElsewhere, "x 6", ""},
          {Step::moveFile, "x", "x 7"}}},
        {"a folder and a file of one name share the numbering",
         {},
         {},
         {{Step::moveFolder, "build", "build"},
          {Step::moveFile, "build", "build 2"},
          {Step::moveFile, "cache.d", "cache.d"},
          {Step::moveFolder, "cache.d", "cache 2.d"},
          {Step::moveFolder, "build", "build 3"}}},
        // The next number is remembered, not looked for from 1 again.
        {"numbers freed during the run are not tried again",
         {},
         {},
         {{Step::moveFolder, "x", "x"},
          {Step::moveFolder, "x", "x 2"},
          {Step::trashEmptied, "", ""},
          {Step::moveFolder, "x", "x 3"},
          {Step::moveFolder, "y", "y"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // A new root and a new mover for each case, since remembered numbers would otherwise leak
        // from one case into the next.
        test::TempDir root;
        TrashFolder caseTrash = homeTrashFolder(root.path(), nullptr);
        TrashMover caseMover(caseTrash, root / "no-mountinfo", ::getuid());
        fs::create_directories(caseTrash.filesPath());
        fs::create_directories(caseTrash.infoPath());
        for (const std::string& name : c.filesBefore) writeFile(caseTrash.filesPath() + "/" + name, "older");
        for (const std::string& name : c.infoBefore) writeFile(caseTrash.infoFilePath(name), "older info");

        int moved = 0;
        for (const Action& action : c.actions) {
            switch (action.step) {
                case Step::takenElsewhere:
                    // Both halves are written, the .trashinfo and the item, so the name is held
                    // just as a complete entry of another program would hold it.
                    writeFile(caseTrash.infoFilePath(action.name), "other info");
                    writeFile(caseTrash.filesPath() + "/" + action.name, "other");
                    // Inside the switch, continue applies to the loop over actions: this step has
                    // nothing to move, so the code after the switch is skipped.
                    continue;
                case Step::trashEmptied:
                    fs::remove_all(caseTrash.filesPath());
                    fs::remove_all(caseTrash.infoPath());
                    // The new folders have the same paths as the removed ones but are different
                    // folders, so the mover cannot go on using those it held open.
                    fs::create_directories(caseTrash.filesPath());
                    fs::create_directories(caseTrash.infoPath());
                    continue;
                case Step::moveFile:
                case Step::moveFolder:
                    break;
            }
            // Each moved item gets its own numbered parent, for example items/1/x and then
            // items/2/x. Items of one name thus have distinct original paths, and the Path check
            // below can tell them apart.
            const std::string source = root / ("items/" + std::to_string(++moved) + "/" + action.name);
            const std::string content = "item " + std::to_string(moved);
            if (action.step == Step::moveFile) {
                writeFile(source, content);
            } else {
                // A folder item is made by writing a file inside it; the content then shows which
                // of the equally named folders arrived.
                writeFile(source + "/package.json", content);
            }

            const std::string destination = caseMover.moveToTrash(source, kDeletionDate);

            EXPECT_EQ(destination, caseTrash.filesPath() + "/" + action.expected);
            EXPECT_EQ(test::readFileContent(action.step == Step::moveFile ? destination
                                                                          : destination + "/package.json"),
                      content);
            const std::string info = caseTrash.infoFilePath(fs::path(destination).filename().string());
            EXPECT_NE(test::readFileContent(info).find("\nPath=" + source + "\n"), std::string::npos) << info;
        }
        // Entries that were there before must still have their old content, which shows that a
        // clash was skipped and not overwritten.
        for (const std::string& name : c.filesBefore)
            EXPECT_EQ(test::readFileContent(caseTrash.filesPath() + "/" + name), "older");
        for (const std::string& name : c.infoBefore)
            EXPECT_EQ(test::readFileContent(caseTrash.infoFilePath(name)), "older info");
    }
}

TEST(TrashItemNameTest, AddsANumberBeforeTheExtensionAndKeepsNamesShortEnough) {
    const std::string longStem(300, 'a');
    // Nine bytes of "b" and two letters of two bytes each. A limit of 10 falls in the middle of
    // the first accented letter, so that letter is dropped whole and 9 bytes remain; a limit of 11
    // just fits it.
    const std::string accents = std::string(9, 'b') + "\xC3\xA9\xC3\xA9";  // 13 bytes, two-byte characters
    struct Case {
        std::string name;
        unsigned attempt;
        std::size_t maxBytes;
        std::string expected;
    };
    // 245 is the usual 255-byte limit for a file name less the 10 bytes of ".trashinfo". With a
    // number, the stem gives way: 239 + 2 for " 2" + 4 for ".txt" is 245. Only the last dot starts
    // an extension, and neither a leading nor a trailing dot does. In the last row the part after
    // the dot is too long to keep as an extension, so the number goes at the very end: 2 + 241 +
    // 2.
    const Case cases[] = {
        {"notes.txt", 1, 245, "notes.txt"},
        {"notes.txt", 2, 245, "notes 2.txt"},
        {"archive.tar.gz", 3, 245, "archive.tar 3.gz"},
        {".bashrc", 2, 245, ".bashrc 2"},
        {"folder", 12, 245, "folder 12"},
        {"ends-with-dot.", 2, 245, "ends-with-dot. 2"},
        {longStem + ".txt", 1, 245, std::string(241, 'a') + ".txt"},
        {longStem + ".txt", 2, 245, std::string(239, 'a') + " 2.txt"},
        {accents, 1, 10, std::string(9, 'b')},
        {accents, 1, 11, std::string(9, 'b') + "\xC3\xA9"},
        {"a." + longStem, 2, 245, "a." + std::string(241, 'a') + " 2"},
    };
    for (const auto& c : cases) {
        std::string name = trashItemName(c.name, c.attempt, c.maxBytes);
        EXPECT_EQ(name, c.expected) << c.name << " #" << c.attempt;
        EXPECT_LE(name.size(), c.maxBytes);
    }
}

TEST_F(TrashMoverTest, LongNamesAreShortenedSoTheirInfoFileFits) {
    // 254 bytes, a valid name by itself, but 264 with ".trashinfo" added. The stem is cut to 241,
    // and 241 + 4 + 10 gives exactly 255.
    std::string name = std::string(250, 'n') + ".log";
    writeFile(home / name, "x");

    std::string moved = mover.moveToTrash(home / name, kDeletionDate);

    std::string trashName = std::string(241, 'n') + ".log";
    EXPECT_EQ(moved, trash.filesPath() + "/" + trashName);
    EXPECT_TRUE(fs::is_regular_file(trash.infoFilePath(trashName)));
    // The shortening concerns the Trash alone: Path still holds the full 250-character stem, so
    // the original name is not lost.
    EXPECT_NE(test::readFileContent(trash.infoFilePath(trashName)).find("/" + name + "\n"),
              std::string::npos);
}

TEST_F(TrashMoverTest, FailuresLeaveTheItemWhereItWasAndNoInfoFile) {
    // Moving the folder that holds the Trash into the Trash cannot work.
    fs::create_directories(trash.filesPath());
    fs::create_directories(trash.infoPath());
    // The Trash lies at .local/share/Trash, so this asks for a folder to be renamed into its own
    // subtree, which the file system rejects.
    std::string dataHome = home / ".local/share";
    try {
        mover.moveToTrash(dataHome, kDeletionDate);
        FAIL() << "moved the Trash into itself";
    } catch (const TrashError& error) {
        EXPECT_EQ(error.path(), dataHome);
        EXPECT_NE(std::string(error.what()).find(dataHome), std::string::npos);
    }
    EXPECT_TRUE(fs::is_directory(trash.filesPath()));
    // An empty info/ shows that the failed move left no reserved name behind.
    EXPECT_TRUE(namesIn(trash.infoPath()).empty());

    try {
        mover.moveToTrash(home / "missing", kDeletionDate);
        FAIL() << "moved a missing item";
    } catch (const TrashError& error) {
        // The error carries the system's code and the path as passed in, so a caller can tell a
        // missing item from other failures.
        EXPECT_TRUE(error.code() == std::errc::no_such_file_or_directory);
        EXPECT_EQ(error.path(), home / "missing");
    }
    // Both stand for folders rather than naming an entry in one, so there is no name the item
    // could get in the Trash.
    for (const char* bad : {".", ".."})
        EXPECT_THROW(mover.moveToTrash(home / bad, kDeletionDate), TrashError);
    EXPECT_TRUE(namesIn(trash.infoPath()).empty());
}

// A Trash reached through a link is one no reader takes: nothing is moved into it.
TEST_F(TrashMoverTest, RefusesATrashThatIsALinkOrWhoseFilesFolderIsOne) {
    // The order matters: the pass for files/ creates .local/share along the way, and the pass for
    // the whole Trash needs that folder to exist, because creating a link does not create its
    // parent.
    for (const bool wholeTrash : {false, true}) {
        SCOPED_TRACE(wholeTrash ? "the Trash folder a link" : "files/ a link");
        // remove_all deletes a link without following it, so "elsewhere" has to be cleared
        // separately.
        fs::remove_all(trash.path);
        fs::remove_all(home / "elsewhere");
        fs::create_directories(home / "elsewhere/files");
        fs::create_directories(home / "elsewhere/info");
        if (wholeTrash) {
            fs::create_directory_symlink(home / "elsewhere", trash.path);
        } else {
            fs::create_directories(trash.infoPath());
            fs::create_directory_symlink(home / "elsewhere/files", trash.filesPath());
        }
        writeFile(home / "item", "x");
        // A fresh mover, which has not yet found the Trash folders.
        TrashMover fresh(trash, home / "no-mountinfo", ::getuid());

        EXPECT_THROW(fresh.moveToTrash(home / "item", kDeletionDate), TrashError);

        // The item must still be in place and the link's target empty, so neither half of an entry
        // went through the link.
        EXPECT_EQ(test::readFileContent(home / "item"), "x");
        EXPECT_TRUE(namesIn(home / "elsewhere/files").empty());
        EXPECT_TRUE(namesIn(home / "elsewhere/info").empty());
    }
}

TEST_F(TrashMoverTest, CreatesAMissingHomeTrashPrivately) {
    writeFile(home / "item", "x");
    // Neither "data" nor "deeper" exists, so the mover must create the missing parents as well as
    // the Trash. The second argument replaces the default .local/share below the home.
    TrashFolder xdgTrash = homeTrashFolder(home.path(), (home / "data/deeper").c_str());
    TrashMover xdgMover(xdgTrash, home / "no-mountinfo", ::getuid());

    EXPECT_EQ(xdgMover.moveToTrash(home / "item", kDeletionDate), home / "data/deeper/Trash/files/item");

    // The mode is checked for the Trash and its two subfolders, not for the parents made on the
    // way. lstat also makes sure that no link is taken for a folder.
    for (const std::string& folder : {xdgTrash.path, xdgTrash.filesPath(), xdgTrash.infoPath()}) {
        struct stat st {};
        ASSERT_EQ(::lstat(folder.c_str(), &st), 0) << folder;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << folder;
    }
}

// The mover keeps the last item's folder and the Trash's folders open for the next item; whatever was done to
// their paths in between, the next item is taken from, and put into, the folders its paths lead to now.
TEST_F(TrashMoverTest, FoldersKeptFromTheLastItemAreUsedOnlyWhileTheirPathsStillLeadToThem) {
    struct Case {
        const char* name;
        // Runs between two moves of the same mover, when it already holds "dir", files/ and info/
        // open from the first one.
        std::function<void(const test::TempDir& root, const TrashFolder& caseTrash)> between;
        std::string movedContent;  // of "dir/b" once in the Trash; empty: the move must fail
        std::string recordedPath;  // the original path its .trashinfo names, relative to the root
        std::string staysAt;       // a copy that must stay where it is, relative to the root
    };
    // Where "dir" is replaced or becomes a link, the b to be moved is the one its path leads to
    // now, and the old b must stay in "old". Where "dir" is gone, the move must fail even though
    // the folder held open still contains a b. A replaced files/ or info/, or a missing Trash, is
    // opened or created afresh; a link in place of files/ is refused.
    const Case cases[] = {
        {"nothing changed", [](const test::TempDir&, const TrashFolder&) {}, "b", "dir/b", ""},
        {"the item's folder replaced by another",
         [](const test::TempDir& root, const TrashFolder&) {
             fs::rename(root / "dir", root / "old");
             writeFile(root / "dir/b", "new b");
         },
         "new b", "dir/b", "old/b"},
        {"the item's folder swapped for a link",
         [](const test::TempDir& root, const TrashFolder&) {
             fs::rename(root / "dir", root / "old");
             writeFile(root / "other/b", "other b");
             fs::create_directory_symlink(root / "other", root / "dir");
         },
         "other b", "other/b", "old/b"},
        {"the item's folder moved away",
         [](const test::TempDir& root, const TrashFolder&) { fs::rename(root / "dir", root / "old"); }, "",
         "", "old/b"},
        {"files/ replaced",
         [](const test::TempDir&, const TrashFolder& caseTrash) {
             fs::rename(caseTrash.filesPath(), caseTrash.path + "/files-old");
             fs::create_directory(caseTrash.filesPath());
         },
         "b", "dir/b", ""},
        {"info/ replaced",
         [](const test::TempDir&, const TrashFolder& caseTrash) {
             fs::rename(caseTrash.infoPath(), caseTrash.path + "/info-old");
             fs::create_directory(caseTrash.infoPath());
         },
         "b", "dir/b", ""},
        {"the Trash moved away",
         [](const test::TempDir&, const TrashFolder& caseTrash) {
             fs::rename(caseTrash.path, caseTrash.path + "-old");
         },
         "b", "dir/b", ""},
        {"files/ swapped for a link",
         [](const test::TempDir& root, const TrashFolder& caseTrash) {
             fs::rename(caseTrash.filesPath(), caseTrash.path + "/files-old");
             fs::create_directories(root / "elsewhere");
             fs::create_directory_symlink(root / "elsewhere", caseTrash.filesPath());
         },
         "", "", "dir/b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir root;
        TrashFolder caseTrash = homeTrashFolder(root.path(), nullptr);
        TrashMover caseMover(caseTrash, root / "no-mountinfo", ::getuid());
        writeFile(root / "dir/a", "a");
        writeFile(root / "dir/b", "b");
        // This first move is what makes the mover open and keep the folders. Without it the change
        // below would meet a mover with nothing remembered, and the case would prove nothing.
        ASSERT_EQ(caseMover.moveToTrash(root / "dir/a", kDeletionDate), caseTrash.filesPath() + "/a");

        c.between(root, caseTrash);

        std::optional<std::string> moved;
        try {
            moved = caseMover.moveToTrash(root / "dir/b", kDeletionDate);
        } catch (const TrashError& error) {
            // An exception is accepted just for the cases marked with an empty movedContent; in
            // the others it is reported together with its text.
            EXPECT_TRUE(c.movedContent.empty()) << error.what();
        }
        if (c.movedContent.empty()) {
            EXPECT_EQ(moved, std::nullopt);
        } else if (moved) {
            EXPECT_EQ(*moved, caseTrash.filesPath() + "/b");
            EXPECT_TRUE(entryExists(*moved));
            // Reading is guarded so that a missing file shows up as the failed expectation above,
            // and the remaining checks still run.
            if (entryExists(*moved)) {
                EXPECT_EQ(test::readFileContent(*moved), c.movedContent);
            }
            const std::string info = caseTrash.infoFilePath("b");
            EXPECT_TRUE(entryExists(info));
            if (entryExists(info)) {
                EXPECT_NE(test::readFileContent(info).find("\nPath=" + root / c.recordedPath + "\n"),
                          std::string::npos);
            }
        }
        if (!c.staysAt.empty()) {
            EXPECT_TRUE(entryExists(root / c.staysAt));
            if (entryExists(root / c.staysAt)) {
                // Both copies of b are told apart by content: the one left behind has the original
                // "b", while a replacement says "new b" or "other b".
                EXPECT_EQ(test::readFileContent(root / c.staysAt), "b");
            }
        }
        // Nothing reached a folder that is no longer the Trash: each still holds what it held before.
        for (const char* old : {"/files-old", "/info-old"}) {
            if (entryExists(caseTrash.path + old)) {
                // One entry is what the first move put there: "a" in files-old or "a.trashinfo" in
                // info-old. A second one would mean that b went into a folder the Trash path had
                // stopped leading to.
                EXPECT_EQ(namesIn(caseTrash.path + old).size(), 1u) << old;
            }
        }
        if (entryExists(caseTrash.path + "-old")) {
            EXPECT_EQ(namesIn(caseTrash.path + "-old/files"), std::vector<std::string>{"a"});
            EXPECT_EQ(namesIn(caseTrash.path + "-old/info"), std::vector<std::string>{"a.trashinfo"});
        }
        if (entryExists(root / "elsewhere")) {
            EXPECT_TRUE(namesIn(root / "elsewhere").empty());
        }
    }
}

// A temporary folder on another file system than the home's: the volume's own Trash must be used.
class OtherVolumeTest : public ::testing::Test {
protected:
    // GTEST_SKIP returns from SetUp and the test body is not run, but TearDown still is, so it has
    // to cope with a half-finished setup.
    void SetUp() override {
        // A writable array, because mkdtemp replaces the X characters in place with the name it
        // chose.
        char pattern[] = "/dev/shm/novra-volume-XXXXXX";
        if (!::mkdtemp(pattern)) GTEST_SKIP() << "no /dev/shm";
        volume = pattern;
        struct stat homeStat {
        }, volumeStat{};
        ::stat(home.path().c_str(), &homeStat);
        ::stat(volume.c_str(), &volumeStat);
        // Equal device numbers would mean one file system, where a rename into the home Trash
        // works and the volume's own Trash would not be needed.
        if (homeStat.st_dev == volumeStat.st_dev) GTEST_SKIP() << "/dev/shm is on the home's file system";
        // The mount table names the temporary folder as a mount point of its own.
        writeFile(home / "mountinfo",
                  "27 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                  "30 23 0:27 / /dev/shm rw,relatime - tmpfs tmpfs rw\n"
                  "90 30 0:27 / " +
                      volume + " rw,relatime - tmpfs tmpfs rw\n");
    }
    void TearDown() override {
        // The error code overload keeps a failed clean-up from throwing. An empty volume means
        // mkdtemp failed and there is nothing to remove.
        std::error_code ignored;
        if (!volume.empty()) fs::remove_all(volume, ignored);
    }

    test::TempDir home;
    std::string volume;
    TrashFolder trash = homeTrashFolder(home.path(), nullptr);
    uid_t uid = ::getuid();
};

TEST_F(OtherVolumeTest, ItemGoesToTheVolumesOwnTrashWithARelativePath) {
    fs::create_directories(volume + "/photos");
    writeFile(volume + "/photos/beach day.jpg", "jpeg");
    TrashMover mover(trash, home / "mountinfo", uid);

    std::string moved = mover.moveToTrash(volume + "/photos/beach day.jpg", kDeletionDate);

    // The Trash is expected directly in the temporary folder and not in /dev/shm, because the last
    // line of the mount table makes that folder the top of its volume.
    std::string volumeTrash = volume + "/.Trash-" + std::to_string(uid);
    EXPECT_EQ(moved, volumeTrash + "/files/beach day.jpg");
    EXPECT_EQ(test::readFileContent(moved), "jpeg");
    // Path is relative to the volume's top folder and still percent-encoded. The date goes through
    // trashInfoDate because this test sets no time zone of its own.
    EXPECT_EQ(
        test::readFileContent(volumeTrash + "/info/beach day.jpg.trashinfo"),
        "[Trash Info]\nPath=photos/beach%20day.jpg\nDeletionDate=" + trashInfoDate(kDeletionDate) + "\n");
    struct stat st {};
    ASSERT_EQ(::lstat(volumeTrash.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The home Trash must not even have been created as a side effect.
    EXPECT_FALSE(entryExists(trash.path));
}

TEST_F(OtherVolumeTest, WithoutAUsableTrashOnTheVolumeTheItemStays) {
    writeFile(volume + "/item", "x");
    fs::create_directories(volume + "/somewhere");
    // The name the volume's Trash would have is taken by a link to an ordinary folder, so that
    // Trash cannot be used.
    fs::create_directory_symlink(volume + "/somewhere", volume + "/.Trash-" + std::to_string(uid));
    TrashMover mover(trash, home / "mountinfo", uid);

    try {
        mover.moveToTrash(volume + "/item", kDeletionDate);
        FAIL() << "moved without a usable Trash";
    } catch (const TrashError& error) {
        EXPECT_EQ(error.path(), volume + "/item");
        // With no Trash usable on the volume, the error reported is the cross-device one: the item
        // is not copied into the home Trash instead.
        EXPECT_TRUE(error.code() == std::errc::cross_device_link);
    }
    EXPECT_EQ(test::readFileContent(volume + "/item"), "x");
    EXPECT_TRUE(namesIn(volume + "/somewhere").empty());
}

}  // namespace
}  // namespace novra
