/*
 * Runs the coordinator over temporary homes with real files and checks three things for an item:
 * the outcome, what is left on disk, and what the log was asked to save. Most tests prepare a
 * home, build a coordinator from its configuration, call remove() and then look at both the Trash
 * and the old place. Two seams stand in for a neighbour process: a hook of the fake log that runs
 * before the pending entry is answered, and a Trash provider that acts right before the move.
 * Later tests use the real history store, or the environment of the current run.
 */
#include "app/core/removal/safe_action_coordinator.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>

#include "app/core/history/activity_store.h"
#include "app/core/history/history_container.h"
#include "app/core/removal/removal_test_fixture.h"
#include "app/core/safety/user_whitelist_store.h"
#include "platform/fs/entry_info.h"
#include "platform/trash/trash_error.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// The texts are compared in full, so rewording a message in the coordinator breaks these tests
// until the constant here follows. The expected texts in Portuguese come from the path policy, and
// the coordinator passes them on without its text lookup.
const std::string kOnlyFromTrash = "emptying the Trash only accepts items from the Trash itself";
const std::string kTrashUnreadable =
    "couldn't read the Trash; check disk access in Settings ▸ Privacy & Security";
const std::string kTrashIsShortcut = "the Trash was replaced by a shortcut; nothing was deleted";
const std::string kProtectedComponent = "belongs to a protected system component or security agent";
const std::string kProtectedAppData = "protected data for this app";
const std::string kNoHistory = "history unavailable; nothing was deleted for safety";
const std::string kHistoryNotSaved = "couldn't record the removal in the history; nothing was deleted";

// The home Trash's files/ folder relative to the test home (XDG_DATA_HOME unset).
const std::string kFiles = ".local/share/Trash/files";

// Records every call; can be told to fail the pending entry, or every outcome from the n-th on.
class FakeDeletionLog final : public DeletionLogging {
public:
    // Leaves no trace, so a test can't tell from this log whether a start was recorded.
    bool recordStart() override { return true; }
    // The order matters: the request is noted first, then the hook runs, then the answer goes
    // back. Whatever the hook does to the disk therefore happens after the coordinator's earlier
    // checks and before its deletion. A request answered with false is still in `pending`.
    bool recordPendingPermanent(const std::string& path) override {
        pending.push_back(path);
        if (beforePendingAnswer) beforePendingAnswer(path);
        return !failPending;
    }
    bool recordOutcome(const Candidate& candidate, const OperationOutcome& outcome) override {
        outcomes.emplace_back(candidate.path, outcome);
        // The entry was appended just before, so the size is the number of this call. With 2, the
        // first call compares 1 >= 2 and succeeds; the second and all later ones fail. An empty
        // optional lets every call succeed.
        return !(failOutcomesFrom && outcomes.size() >= *failOutcomesFrom);
    }

    // Affects pending entries only; outcomes have their own switch below, so a test can break one
    // kind of entry and keep the other.
    bool failPending = false;
    std::optional<std::size_t> failOutcomesFrom;  // 1-based call number
    // Left empty it is skipped. A test sets it to change the disk in the gap between the last look
    // at the item and its deletion.
    std::function<void(const std::string&)> beforePendingAnswer;
    // Holds paths as the coordinator was given them, links not resolved, in the order of the
    // requests.
    std::vector<std::string> pending;
    // Stays empty while only remove() runs, because the final entry is written by recordResult or
    // refuseAll.
    std::vector<std::pair<std::string, OperationOutcome>> outcomes;
};

using test::writeFile;

// Uses lstat, so a link counts as an entry even when its target is gone; with stat, the rows about
// dangling links would look as if the item had been missing from the start. Any other lstat error
// also gives false, for example a name that is too long.
bool entryExists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The candidate carries no identity, so remove() has nothing to compare with the entry on disk;
// tests about replaced items set one afterwards. The size of 7 is just a claim of the candidate
// and need not match the file, but the history test below expects to read it back.
Candidate candidateAt(const std::string& path, RemovalMode mode = RemovalMode::trash) {
    return Candidate{Uuid::random(), path,  7,    "user.caches", "old caches", RiskLevel::low,
                     true,           false, mode, std::nullopt,  std::nullopt};
}

// A temporary home with an empty home Trash, and the coordinator of a run over it.
class TestHome {
public:
    // With no parent given, the other constructor picks the usual temporary folder.
    TestHome() : TestHome(std::nullopt) {}
    // A home below `parent` instead of the usual temporary folder.
    explicit TestHome(const std::optional<std::string>& parent)
        : dir(parent ? test::TempDir(*parent) : test::TempDir()) {
        // Both folders must exist before a coordinator looks at them: without files/, the
        // placement is trashUnreadable rather than insideTrash or notInTrash. Tests that check
        // that the Trash stayed empty also need folders they can list.
        fs::create_directories(trash.filesPath());
        fs::create_directories(trash.infoPath());
    }

    std::string operator/(const std::string& relative) const { return dir / relative; }
    // Spells the path through kFiles, while the coordinator uses `trash`. The two name the same
    // folder only because `trash` is built without an XDG data folder; changing one means changing
    // the other.
    std::string files(const std::string& name) const { return dir / (kFiles + "/" + name); }

    // Puts a file into the Trash as the mover would, with its .trashinfo.
    void putInTrash(const std::string& name) const {
        writeFile(files(name));
        // The record claims that the item came from the top of the home, whatever the test is
        // about. The fixed date keeps the content the same from run to run.
        writeFile(trash.infoFilePath(name), trashInfoText(dir / name, "2024-03-05T06:07:08"));
    }

    // A null log is allowed and gives a run without history. Each call builds a new configuration,
    // so a test may replace its fields, such as the Trash provider or the mount table, before
    // moving it into a coordinator.
    SafeActionCoordinator::Configuration configuration(std::shared_ptr<DeletionLogging> log) const {
        return test::coordinatorConfigurationIn(dir.path(), trash, std::move(log));
    }

    // Must stay declared before `trash`: members are initialised in the order of their
    // declaration, and `trash` takes its path from this folder.
    test::TempDir dir;
    TrashFolder trash = homeTrashFolder(dir.path(), nullptr);
};

// What fails under `failing` depends on the test: the pending entry in the table for remove(), the
// final entry in the one for recordResult(). With `absent` the coordinator gets a null log.
enum class LogSetup { working, failing, absent };

// One row of the table for remove(): how the home looks, what is asked, and what must come out of
// it.
struct RemoveCase {
    std::string name;
    // Runs before the coordinator is built. That order matters, because the coordinator resolves
    // the links of the home Trash's folder once for the whole run, not anew for an item.
    std::function<void(const TestHome&)> prepare;
    std::string item;  // relative to the home
    RemovalMode mode;
    RemovalContext context;
    // Without an owner the item's own file name is judged as the identifier; with one, the owner
    // is judged instead.
    std::optional<std::string> owner;
    LogSetup log;
    // Both the kind and the text must match, so two refusals for different reasons are told apart.
    OperationOutcome expected;
    // Tells whether the entry was asked for, not whether it was saved: the row with the failing
    // log expects true and still keeps its item.
    bool pendingWritten;  // a pending entry was asked for before the deletion
};

// For rows whose item is meant to be missing, or is the Trash folder that TestHome has made
// already.
const auto nothing = [](const TestHome&) {};
// The name is captured by value, since the closure sits in the table and runs long after the
// argument is gone.
const auto aFile = [](const std::string& relative) {
    return [relative](const TestHome& home) { writeFile(home / relative); };
};
// Unlike a plain file written below files/, the item gets its .trashinfo too, so a deletion has
// two entries to take away.
const auto inTrash = [](const std::string& name) {
    return [name](const TestHome& home) { home.putInTrash(name); };
};
// Takes only files/ away; the Trash folder and its info/ stay. That is already enough for the
// Trash to count as unreadable.
const auto trashMissing = [](const TestHome& home) { fs::remove_all(home.trash.filesPath()); };
// The folder has to go first, as a file can't be written where a directory stands.
const auto trashIsAFile = [](const TestHome& home) {
    fs::remove_all(home.trash.filesPath());
    writeFile(home.trash.filesPath());
};
// A link at `name` (below the home) to the Trash's files/ folder.
const auto linkToTrash = [](const std::string& name) {
    // The link stands outside the Trash and leaves the Trash folder itself a real folder. An item
    // named through it therefore counts as inside, unlike in the two helpers below that put a link
    // in the Trash's own place.
    return
        [name](const TestHome& home) { fs::create_directory_symlink(home.trash.filesPath(), home / name); };
};
const auto both = [](std::function<void(const TestHome&)> first,
                     std::function<void(const TestHome&)> second) {
    // Runs the steps in the order given and keeps copies of both, as the arguments are gone when
    // the row is run.
    return [first, second](const TestHome& home) {
        first(home);
        second(home);
    };
};
// Moves files/ away and puts a link to it in its place.
const auto trashReplacedByLink = [](const TestHome& home) {
    // The item goes in before the folder is moved away, so it can still be reached through the
    // link. A refusal then comes from the link and not from a missing item.
    home.putInTrash("old.txt");
    fs::rename(home.trash.filesPath(), home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", home.trash.filesPath());
};

// Moves the whole Trash folder away and puts a link to it in its place.
const auto trashFolderReplacedByLink = [](const TestHome& home) {
    // Here files/ is a real folder and the link is one level higher, so a check that looked only
    // at files/ would not notice it. Both helpers must lead to the same refusal.
    home.putInTrash("old.txt");
    fs::rename(home.trash.path, home / "elsewhere");
    fs::create_directory_symlink(home / "elsewhere", home.trash.path);
};
// A name of the longest length a file system takes: "<name>.trashinfo" cannot exist.
const std::string kLongestName(255, 'n');

// Rows are often pairs that differ in one input, which pins the order of the checks. ".ssh/gone"
// is both protected and missing, and is refused: the policy comes before the look at the entry. A
// missing permanent item outside the Trash is refused when emptying, where the placement decides
// at once, but skipped as missing in a cleanup. Likewise "keychain-export" is refused in a cleanup
// and goes to the Trash when the user selected it.
TEST(SafeActionCoordinatorTest, EachItemEndsWithTheOutcomeOfTheFirstCheckThatDecides) {
    using enum RemovalMode;
    using enum RemovalContext;
    using enum LogSetup;
    const auto refused = OperationOutcome::refusedProtected;
    // The two failing rows differ in how far the item got: without a log nothing is asked for,
    // while an entry that can't be saved was asked for first. In both the item stays in the Trash.
    const auto failed = OperationOutcome::failed;
    // clang-format off
    const std::vector<RemoveCase> cases = {
        {"policy refuses the path itself",
         aFile(".ssh/id_ed25519"),
         ".ssh/id_ed25519", trash, cleanup, {}, working,
         refused("área protegida do usuário (chaves SSH, GnuPG ou senhas)"), false},
        {"policy refuses the path behind a linked parent",
         [](const TestHome& home) { fs::create_directory_symlink("/etc", home / "etc-link"); },
         "etc-link/hostname", trash, userSelection, {}, working,
         refused("symlink no caminho leva a área protegida: diretório do sistema é protegido (/etc)"),
         false},
        {"protected system component",
         aFile("a/b/BackgroundTaskManagement/x.db"),
         "a/b/BackgroundTaskManagement/x.db", trash, cleanup, {}, working,
         refused(kProtectedComponent), false},
        {"protected identifier from the item's name",
         aFile("prefs/com.apple.dock.plist"),
         "prefs/com.apple.dock.plist", trash, cleanup, {}, working,
         refused(kProtectedAppData), false},
        {"a sensitive name is protected when cleaning",
         aFile("tools/keychain-export"),
         "tools/keychain-export", trash, cleanup, {}, working,
         refused(kProtectedAppData), false},
        {"the same name may go when the user selected it",
         aFile("tools/keychain-export"),
         "tools/keychain-export", trash, userSelection, {}, working,
         OperationOutcome::trashed(), false},
        {"the owner is the identifier when given",
         aFile("Library/Caches/org.example.editor"),
         "Library/Caches/org.example.editor", trash, uninstall, "com.apple.finder", working,
         refused(kProtectedAppData), false},
        {"with an owner the item's own name is not judged",
         aFile("Library/Caches/com.apple.dock"),
         "Library/Caches/com.apple.dock", trash, uninstall, "org.example.editor", working,
         OperationOutcome::trashed(), false},
        {"without an owner the item's name is judged",
         aFile("Library/Caches/com.apple.dock"),
         "Library/Caches/com.apple.dock", trash, uninstall, {}, working,
         refused(kProtectedAppData), false},
        {"an owned uninstall may take the application's AI-tool folder",
         aFile("Library/Application Support/Claude/config.json"),
         "Library/Application Support/Claude", trash, uninstall, "org.example.assistant", working,
         OperationOutcome::trashed(), false},
        {"the same folder is refused without an owner",
         aFile("Library/Application Support/Claude/config.json"),
         "Library/Application Support/Claude", trash, userSelection, {}, working,
         refused("pasta contém itens protegidos"), false},
        {"a protected item is refused although it is missing",
         nothing,
         ".ssh/gone", trash, cleanup, {}, working,
         refused("área protegida do usuário (chaves SSH, GnuPG ou senhas)"), false},
        {"emptying refuses a missing item of a Trash subfolder",
         nothing,
         kFiles + "/folder/gone", permanent, emptyTrash, {}, working,
         refused(kOnlyFromTrash), false},
        {"missing item",
         nothing,
         "gone.txt", trash, cleanup, {}, working,
         OperationOutcome::skippedMissing(), false},
        {"a dangling link is trashed as a link",
         [](const TestHome& home) { fs::create_symlink(home / "nowhere", home / "dangling"); },
         "dangling", trash, cleanup, {}, working,
         OperationOutcome::trashed(), false},
        {"a control character outside the Trash",
         aFile("line\nbreak"),
         "line\nbreak", trash, cleanup, {}, working,
         refused("caminho contém caracteres de controle"), false},
        {"Trash replaced by a link, when emptying",
         trashReplacedByLink,
         kFiles + "/old.txt", permanent, emptyTrash, {}, working,
         refused(kTrashIsShortcut), false},
        {"Trash replaced by a link, permanent item of a cleanup",
         trashReplacedByLink,
         kFiles + "/old.txt", permanent, cleanup, {}, working,
         refused(kTrashIsShortcut), false},
        {"the Trash folder itself replaced by a link",
         trashFolderReplacedByLink,
         kFiles + "/old.txt", permanent, emptyTrash, {}, working,
         refused(kTrashIsShortcut), false},
        {"Trash missing",
         both(aFile("old.txt"), trashMissing),
         "old.txt", permanent, emptyTrash, {}, working,
         refused(kTrashUnreadable), false},
        {"Trash is a file",
         both(aFile("old.txt"), trashIsAFile),
         "old.txt", permanent, cleanup, {}, working,
         refused(kTrashUnreadable), false},
        {"permanent item outside the Trash",
         aFile("notes.txt"),
         "notes.txt", permanent, cleanup, {}, working,
         refused(kOnlyFromTrash), false},
        {"missing permanent item outside the Trash",
         nothing,
         "notes.txt", permanent, cleanup, {}, working,
         OperationOutcome::skippedMissing(), false},
        {"emptying takes nothing from outside the Trash",
         aFile("notes.txt"),
         "notes.txt", permanent, emptyTrash, {}, working,
         refused(kOnlyFromTrash), false},
        {"item in a Trash subfolder",
         aFile(kFiles + "/folder/inner.txt"),
         kFiles + "/folder/inner.txt", permanent, emptyTrash, {}, working,
         refused(kOnlyFromTrash), false},
        {"the Trash folder itself",
         nothing,
         kFiles, permanent, emptyTrash, {}, working,
         refused(kOnlyFromTrash), false},
        {"emptying with a trash-mode item",
         inTrash("old.txt"),
         kFiles + "/old.txt", trash, emptyTrash, {}, working,
         refused(kOnlyFromTrash), false},
        {"no history log",
         inTrash("old.txt"),
         kFiles + "/old.txt", permanent, emptyTrash, {}, absent,
         failed(kNoHistory), false},
        {"pending entry not saved",
         inTrash("old.txt"),
         kFiles + "/old.txt", permanent, emptyTrash, {}, failing,
         failed(kHistoryNotSaved), true},
        {"a trash-mode item needs no log",
         aFile("notes.txt"),
         "notes.txt", trash, cleanup, {}, absent,
         OperationOutcome::trashed(), false},
        {"emptying the Trash",
         inTrash("old.txt"),
         kFiles + "/old.txt", permanent, emptyTrash, {}, working,
         OperationOutcome::removedPermanently(), true},
        {"a Trash item of a cleanup",
         inTrash("old.txt"),
         kFiles + "/old.txt", permanent, cleanup, {}, working,
         OperationOutcome::removedPermanently(), true},
        {"emptying judges no identifier",
         inTrash("com.apple.dock.plist"),
         kFiles + "/com.apple.dock.plist", permanent, emptyTrash, {}, working,
         OperationOutcome::removedPermanently(), true},
        {"emptying accepts a control character in the name",
         inTrash("line\nbreak"),
         kFiles + "/line\nbreak", permanent, emptyTrash, {}, working,
         OperationOutcome::removedPermanently(), true},
        {"an item reached through a link to the Trash",
         both(inTrash("old.txt"), linkToTrash("trash-link")),
         "trash-link/old.txt", permanent, emptyTrash, {}, working,
         OperationOutcome::removedPermanently(), true},
        {"a name too long to have a .trashinfo is deleted without one",
         aFile(kFiles + "/" + kLongestName),
         kFiles + "/" + kLongestName, permanent, emptyTrash, {}, working,
         OperationOutcome::removedPermanently(), true},
        {"a dangling link in the Trash is deleted",
         [](const TestHome& home) { fs::create_symlink(home / "nowhere", home.files("dangling")); },
         kFiles + "/dangling", permanent, emptyTrash, {}, working,
         OperationOutcome::removedPermanently(), true},
    };
    // clang-format on

    for (const RemoveCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new home for every row, so nothing trashed by an earlier one can take a name in the
        // Trash or change what is found there.
        TestHome home;
        c.prepare(home);
        auto log = std::make_shared<FakeDeletionLog>();
        log->failPending = c.log == failing;
        // The fake log exists even when the coordinator gets none, so the expectations on it below
        // hold for all rows: it simply stays empty.
        SafeActionCoordinator coordinator(home.configuration(c.log == absent ? nullptr : log));
        const std::string path = home / c.item;
        // Noted before the call, since some rows name an item that isn't there and others one
        // behind a link.
        const bool existedBefore = entryExists(path);
        // Asks for the status of the entry itself; for a dangling link this gives a link, not "not
        // found".
        const fs::file_type kindBefore = fs::symlink_status(path).type();

        const OperationOutcome outcome = coordinator.remove(candidateAt(path, c.mode), c.context, c.owner);

        // Compared apart from the text, so that a mismatch prints the outcome's name together with
        // its message.
        EXPECT_EQ(outcome.kind, c.expected.kind) << outcome.caseName() << ": " << outcome.text;
        EXPECT_EQ(outcome.text, c.expected.text);
        // The path must be logged as the caller wrote it. For "trash-link/old.txt" that is the way
        // through the link, not the resolved place in files/.
        EXPECT_EQ(log->pending,
                  c.pendingWritten ? std::vector<std::string>{path} : std::vector<std::string>{});
        EXPECT_THAT(log->outcomes, IsEmpty()) << "the caller records the outcome";
        const bool removed = outcome.kind == OperationOutcome::Kind::trashed ||
                             outcome.kind == OperationOutcome::Kind::removedPermanently;
        // Covers all kinds of outcome at once. An item that was missing must still be missing; one
        // that was there must be gone after a removal and still there after a refusal or a
        // failure.
        EXPECT_EQ(entryExists(path), existedBefore && !removed);
        if (outcome.kind == OperationOutcome::Kind::trashed) {
            // The Trash was empty, so the item keeps its own file name there. The kind shows that
            // it was moved as it stood: a dangling link arrives as a link and a folder as a
            // folder.
            EXPECT_EQ(fs::symlink_status(home.files(fs::path(path).filename())).type(), kindBefore);
        }
        if (outcome.kind == OperationOutcome::Kind::removedPermanently) {
            // The record must go with the item. For the 255-character name this holds without any
            // record: with ".trashinfo" added it would have 265 characters, and lstat fails on it.
            EXPECT_FALSE(entryExists(home.trash.infoFilePath(fs::path(path).filename().string())));
        }
    }
}

// Two refusals are told apart. `changed` means that another entry stands at the path: another
// device, inode, kind or origin. `rewritten` means the same regular file with another size,
// modification time or inode change time. A folder is not judged by size or times, so the row that
// only adds a file inside one still expects it to be trashed.
TEST(SafeActionCoordinatorTest, AnItemReplacedSinceTheScanIsLeftInPlace) {
    const std::string changed =
        "another item now stands at this path; it changed after the scan and was left in place";
    const std::string rewritten = "this file was changed after the scan and was left in place";
    struct Case {
        std::string name;
        std::function<void(const TestHome&)> scanned;   // what the scan saw
        std::function<void(const TestHome&)> replaced;  // what happened at the path afterwards
        std::string item;
        RemovalMode mode;
        RemovalContext context;
        OperationOutcome expected;
    };
    // The control row: with an identity set and nothing changed, the item must still go, or the
    // refusals in the other rows would prove little.
    const auto unchanged = [](const TestHome&) {};
    // clang-format off
    const std::vector<Case> cases = {
        {"the same file is removed",
         aFile("cache/blob"), unchanged,
         "cache/blob", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::trashed()},
        {"another file under the same name",
         aFile("cache/blob"),
         [](const TestHome& home) {
             // The newcomer is made while the old file still exists, so the two can't share an
             // inode; the rename then puts it in the old one's place. Writing straight to
             // "cache/blob" would keep the inode and lead to the other refusal.
             writeFile(home / "cache/newcomer", "someone else's");
             fs::rename(home / "cache/newcomer", home / "cache/blob");
         },
         "cache/blob", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::refusedProtected(changed)},
        {"a file where the folder was",
         aFile("cache/folder/inside"),
         [](const TestHome& home) {
             // The folder must be gone before a file can take its name. Even if the file system
             // hands out the same inode number again, the kind differs.
             fs::remove_all(home / "cache/folder");
             writeFile(home / "cache/folder", "a file now");
         },
         "cache/folder", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::refusedProtected(changed)},
        {"a link put in the item's place",
         aFile("cache/blob"),
         [](const TestHome& home) {
             // Gives the link a real target, so that following it would have something to harm.
             // The link is an entry of its own and must stay where it is.
             writeFile(home / "precious/thesis.txt");
             fs::remove(home / "cache/blob");
             fs::create_symlink(home / "precious/thesis.txt", home / "cache/blob");
         },
         "cache/blob", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::refusedProtected(changed)},
        {"the file rewritten in place with other content",
         aFile("cache/blob"),
         [](const TestHome& home) { writeFile(home / "cache/blob", "new and longer content"); },
         "cache/blob", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::refusedProtected(rewritten)},
        {"the file written again at the same size",
         aFile("cache/blob"),
         [](const TestHome& home) {
             // One character, to match the size of the file written before; a longer text would be
             // caught by its size, which the row above already covers.
             writeFile(home / "cache/blob", "y");
             // Moves the modification time clearly away from the scanned one. Two writes in quick
             // succession may otherwise get the same timestamp on a file system with coarse times.
             test::setTimes(home / "cache/blob", std::chrono::system_clock::now() + std::chrono::seconds(5));
         },
         "cache/blob", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::refusedProtected(rewritten)},
        {"a folder deleted and made again, as the file system may hand it the freed inode",
         aFile("cache/Project/old.txt"),
         [](const TestHome& home) { test::remakeFolderOnItsInode(home / "cache/Project", "thesis.tex"); },
         "cache/Project", RemovalMode::trash, RemovalContext::userSelection,
         OperationOutcome::refusedProtected(changed)},
        {"the file rewritten in place with its size and time put back",
         aFile("cache/blob"),
         [](const TestHome& home) {
             // Read before the write and put back after it, so size and modification time both
             // look untouched. Setting a file's times updates its inode change time, which can't
             // be put back this way and is what gives the rewrite away.
             const auto modified = fs::last_write_time(home / "cache/blob");
             writeFile(home / "cache/blob", "y");
             fs::last_write_time(home / "cache/blob", modified);
         },
         "cache/blob", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::refusedProtected(rewritten)},
        {"a folder in the Trash deleted and made again after the confirmation",
         [](const TestHome& home) { writeFile(home.files("Project/old.txt")); },
         [](const TestHome& home) { test::remakeFolderOnItsInode(home.files("Project"), "thesis.tex"); },
         kFiles + "/Project", RemovalMode::permanent, RemovalContext::emptyTrash,
         OperationOutcome::refusedProtected(changed)},
        {"a folder whose content changed is still the folder that was scanned",
         aFile("cache/folder/inside"),
         [](const TestHome& home) { writeFile(home / "cache/folder/added", "new"); },
         "cache/folder", RemovalMode::trash, RemovalContext::cleanup, OperationOutcome::trashed()},
        {"a file rewritten in the Trash after the confirmation",
         inTrash("old.txt"),
         [](const TestHome& home) { writeFile(home.files("old.txt"), "written again"); },
         kFiles + "/old.txt", RemovalMode::permanent, RemovalContext::emptyTrash,
         OperationOutcome::refusedProtected(rewritten)},
        {"another item in the Trash under the same name",
         inTrash("old.txt"),
         [](const TestHome& home) {
             // The same trick as above, inside the Trash: a second file exists first and then
             // takes the name, so its inode is surely another one.
             writeFile(home.files("newcomer"), "trashed later");
             fs::rename(home.files("newcomer"), home.files("old.txt"));
         },
         kFiles + "/old.txt", RemovalMode::permanent, RemovalContext::emptyTrash,
         OperationOutcome::refusedProtected(changed)},
    };
    // clang-format on

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        // The order of the next steps is the point of the test: first the state of the scan, then
        // the identity taken from it, then the change, and only then the removal.
        c.scanned(home);
        const std::string path = home / c.item;
        Candidate candidate = candidateAt(path, c.mode);
        // Written with its full namespace because plain `fs` means std::filesystem in this file.
        candidate.identity = novra::fs::entryIdentity(path);
        // Without an identity the comparison is skipped and the item would simply be removed, so
        // the row would test something else.
        ASSERT_TRUE(candidate.identity.has_value());
        c.replaced(home);
        // What stands there after the change. It is compared again after a refusal, to show that
        // the newcomer was neither moved nor rewritten.
        const auto standing = novra::fs::entryIdentity(path);
        auto log = std::make_shared<FakeDeletionLog>();
        SafeActionCoordinator coordinator(home.configuration(log));

        const OperationOutcome outcome = coordinator.remove(candidate, c.context);
        EXPECT_EQ(outcome, c.expected) << outcome.caseName() << ": " << outcome.text;
        if (outcome.kind == OperationOutcome::Kind::refusedProtected) {
            EXPECT_EQ(novra::fs::entryIdentity(path), standing) << "what stands there now is untouched";
            // A refused permanent item must not leave a pending entry behind, so the comparison
            // has to come before the log is asked.
            EXPECT_THAT(log->pending, IsEmpty());
        } else {
            EXPECT_FALSE(entryExists(path));
        }

        // The refusal goes to the history like every other outcome.
        EXPECT_TRUE(coordinator.recordResult(candidate, outcome).recorded);
        // Exactly one entry: remove() wrote none itself and recordResult() wrote one.
        ASSERT_EQ(log->outcomes.size(), 1u);
        EXPECT_EQ(log->outcomes[0].second, c.expected);
    }
}

TEST(SafeActionCoordinatorTest, AHomeBelowASystemAreaIsCleanable) {
    // Like the administrator's /root or a home in /var/home, this home lies where the system rules refuse
    // everything: below /var.
    if (!fs::is_directory("/var/tmp")) GTEST_SKIP() << "no /var/tmp here";
    TestHome home(std::string("/var/tmp"));
    writeFile(home / ".cache/pip/wheel.whl");
    writeFile(home / ".ssh/id_ed25519");
    // A second folder under the same parent but outside the home. It shows that the exception for
    // the home ends at the home's own edge and does not open up the rest of /var.
    test::TempDir neighbour(std::string("/var/tmp"));
    writeFile(neighbour / "stranger.txt");
    SafeActionCoordinator coordinator(home.configuration(std::make_shared<FakeDeletionLog>()));

    EXPECT_EQ(coordinator.remove(candidateAt(home / ".cache/pip"), RemovalContext::cleanup),
              OperationOutcome::trashed());
    // The home Trash lies below /var as well, so this also shows that the system rule does not get
    // in the way of the move's target.
    EXPECT_TRUE(entryExists(home.files("pip")));
    // Being allowed to clean the home does not lift the protection of the areas inside it.
    EXPECT_EQ(coordinator.remove(candidateAt(home / ".ssh/id_ed25519"), RemovalContext::cleanup),
              OperationOutcome::refusedProtected("área protegida do usuário (chaves SSH, GnuPG ou senhas)"));
    EXPECT_EQ(coordinator.remove(candidateAt(neighbour / "stranger.txt"), RemovalContext::cleanup),
              OperationOutcome::refusedProtected("diretório do sistema é protegido (/var)"));
    EXPECT_TRUE(entryExists(neighbour / "stranger.txt"));
}

// Covers both ways to remove an item: first a move that the Trash can't take, then a deletion that
// finds nothing left to delete.
TEST(SafeActionCoordinatorTest, FailuresCarryTheErrorDescription) {
    {
        SCOPED_TRACE("the Trash cannot take the item");
        TestHome home;
        writeFile(home / "notes.txt");
        fs::remove_all(home / ".local/share/Trash");
        // A regular file in the place of the Trash folder, so there is nowhere to create files/
        // and info/. The item is in trash mode, so the state of the Trash is not judged beforehand
        // and the trouble shows up in the move.
        writeFile(home / ".local/share/Trash", "not a folder");
        SafeActionCoordinator coordinator(home.configuration(std::make_shared<FakeDeletionLog>()));

        const OperationOutcome outcome =
            coordinator.remove(candidateAt(home / "notes.txt"), RemovalContext::cleanup);

        EXPECT_EQ(outcome.kind, OperationOutcome::Kind::failed);
        EXPECT_THAT(outcome.text, StartsWith("Couldn’t move it to the Trash: "));
        // The prefix is the coordinator's own and the rest describes the error; this makes sure
        // that something follows the prefix.
        EXPECT_GT(outcome.text.size(), std::string("Couldn’t move it to the Trash: ").size());
        EXPECT_TRUE(entryExists(home / "notes.txt"));
    }
    {
        SCOPED_TRACE("the item vanishes after its pending entry was saved");
        TestHome home;
        home.putInTrash("old.txt");
        auto log = std::make_shared<FakeDeletionLog>();
        // The item passed the check for a missing entry before this hook ran. Its absence is now
        // an error of the deletion, so the outcome is `failed` and not a skipped item.
        log->beforePendingAnswer = [](const std::string& path) { fs::remove(path); };
        SafeActionCoordinator coordinator(home.configuration(log));

        const OperationOutcome outcome = coordinator.remove(
            candidateAt(home.files("old.txt"), RemovalMode::permanent), RemovalContext::emptyTrash);

        EXPECT_EQ(outcome.kind, OperationOutcome::Kind::failed);
        // A failed deletion carries the error's description as it is, without the prefix used for
        // moves.
        EXPECT_EQ(outcome.text, TrashError(std::make_error_code(std::errc::no_such_file_or_directory),
                                           home.files("old.txt"))
                                    .what());
        // The request stays on record although nothing was deleted; the caller settles it by
        // recording the final outcome.
        EXPECT_THAT(log->pending, ElementsAre(home.files("old.txt")));
    }
}

TEST(SafeActionCoordinatorTest, ATrashSwappedForALinkAfterThePendingEntryIsNotFollowed) {
    // Once the pending entry is saved, the Trash folder moves away and a link to a decoy holding the same
    // names takes its place: the deletion happens in the Trash that was checked, never in the decoy.
    TestHome home;
    home.putInTrash("old.txt");
    // Same name, other content. If the deletion followed the path again, this is the file it would
    // take.
    writeFile(home / "decoy/files/old.txt", "not trash");
    auto log = std::make_shared<FakeDeletionLog>();
    // Runs inside remove(), after the placement was checked. The captured references are fine, as
    // `home` outlives the call.
    log->beforePendingAnswer = [&](const std::string&) {
        fs::rename(home.trash.path, home / "moved-trash");
        fs::create_directory_symlink(home / "decoy", home.trash.path);
    };
    SafeActionCoordinator coordinator(home.configuration(log));

    EXPECT_EQ(coordinator.remove(candidateAt(home.files("old.txt"), RemovalMode::permanent),
                                 RemovalContext::emptyTrash),
              OperationOutcome::removedPermanently());

    EXPECT_EQ(test::readFileContent(home / "decoy/files/old.txt"), "not trash");
    // The file and its record are gone from the folder that was moved away. The deletion works on
    // the Trash held open since the placement, not on its path, so renaming the folder does not
    // lead it elsewhere.
    EXPECT_FALSE(entryExists(home / "moved-trash/files/old.txt"));
    EXPECT_FALSE(entryExists(home / "moved-trash/info/old.txt.trashinfo"));
}

// Hands the item to the system Trash after running `beforeMove`: what a neighbour process may do between
// the remover's checks and the move.
class InterposingTrash final : public TrashProviding {
public:
    InterposingTrash(std::shared_ptr<const TrashProviding> inner, std::function<void()> beforeMove)
        : inner_(std::move(inner)), beforeMove_(std::move(beforeMove)) {}
    // Passes `approve` on unchanged. The coordinator's last checks run through it once the real
    // provider has opened the item's folder, so dropping it would skip what these tests are about.
    void trashItem(const std::string& path, const MoveApproval& approve) const override {
        // Must come before the inner call: the early checks are over by now, while the folder has
        // not yet been opened for the move.
        beforeMove_();
        inner_->trashItem(path, approve);
    }

private:
    std::shared_ptr<const TrashProviding> inner_;
    std::function<void()> beforeMove_;
};

TEST(SafeActionCoordinatorTest, AFolderSwappedForALinkBeforeTheMoveIsJudgedWhereItLeads) {
    // Both files have the same name, so after the swap the old path leads to an existing file in
    // the protected folder.
    TestHome home;
    writeFile(home / "cache/dir/known_hosts", "cache");
    writeFile(home / ".ssh/known_hosts", "secret");
    auto configuration = home.configuration(std::make_shared<FakeDeletionLog>());
    // The real provider is handed to the wrapper before the assignment replaces it in the
    // configuration, so the move still goes through it. The same pattern is used in the tests
    // below.
    configuration.trash = std::make_shared<InterposingTrash>(configuration.trash, [&] {
        fs::rename(home / "cache/dir", home / "cache/away");
        fs::create_directory_symlink(home / ".ssh", home / "cache/dir");
    });
    SafeActionCoordinator coordinator(std::move(configuration));

    // The text has no part about a link in the path, unlike the table row for a linked parent. The
    // path as given had passed already; this refusal judges the real folder that was opened for
    // the move.
    EXPECT_EQ(coordinator.remove(candidateAt(home / "cache/dir/known_hosts"), RemovalContext::cleanup),
              OperationOutcome::refusedProtected("área protegida do usuário (chaves SSH, GnuPG ou senhas)"));

    EXPECT_EQ(test::readFileContent(home / ".ssh/known_hosts"), "secret");
    EXPECT_EQ(test::readFileContent(home / "cache/away/known_hosts"), "cache");
    EXPECT_TRUE(fs::is_empty(home.trash.filesPath()));
    // A refusal at this late point must also leave no .trashinfo behind, or the Trash would hold a
    // record without an item.
    EXPECT_TRUE(fs::is_empty(home.trash.infoPath()));
}

// The entry is compared with the scanned one as the mover finds it in the folder it opened, right before
// the move: a file put in the item's place after the other checks stays where it is.
TEST(SafeActionCoordinatorTest, AnItemReplacedJustBeforeTheMoveIsLeftInPlace) {
    TestHome home;
    writeFile(home / "cache/blob", "scanned");
    auto configuration = home.configuration(std::make_shared<FakeDeletionLog>());
    configuration.trash = std::make_shared<InterposingTrash>(configuration.trash, [&] {
        // As in the table above, the second file exists beside the first one before it takes its
        // name, so the inode must differ.
        writeFile(home / "cache/newcomer", "someone else's");
        fs::rename(home / "cache/newcomer", home / "cache/blob");
    });
    SafeActionCoordinator coordinator(std::move(configuration));
    Candidate candidate = candidateAt(home / "cache/blob");
    // Taken before remove(), while the scanned file still stands there; the hook replaces it only
    // during the move.
    candidate.identity = novra::fs::entryIdentity(candidate.path);

    EXPECT_EQ(coordinator.remove(candidate, RemovalContext::cleanup),
              OperationOutcome::refusedProtected(
                  "another item now stands at this path; it changed after the scan and was left in place"));

    EXPECT_EQ(test::readFileContent(home / "cache/blob"), "someone else's");
    EXPECT_TRUE(fs::is_empty(home.trash.filesPath()));
    EXPECT_TRUE(fs::is_empty(home.trash.infoPath()));
}

// A refusal has one of two texts. Items below the files/ of a Trash of this user are "already in
// the Trash"; the Trash folders themselves, restore records and another user's Trash get the text
// about being part of the Trash. An item that is itself a link to the Trash is moved as a link,
// while an item reached through such a link is refused.
TEST(SafeActionCoordinatorTest, NothingOfTheTrashIsEverMovedIntoIt) {
    const std::string inTrashText = "This item is already in the Trash.";
    const std::string trashFolderText = "This is part of the Trash itself; the Trash can only be emptied.";
    const std::string uid = std::to_string(::getuid());
    const std::string volumeTrash = "vol/.Trash-" + uid;
    // Picks a number that can't be the current user's: 1000 when running as root, otherwise 0.
    const std::string otherUsersTrash = "vol/.Trash-" + std::to_string(::getuid() == 0 ? 1000 : 0);
    struct Case {
        const char* name;
        std::function<void(const TestHome&)> prepare;
        std::string item;      // relative to the home
        std::string expected;  // the refusal, or empty: the item goes to the Trash
    };
    // Both names are relative to the home, so the link's target is an absolute path inside this
    // test's home.
    const auto links = [](std::string target, std::string name) {
        return [target, name](const TestHome& home) {
            fs::create_directory_symlink(home / target, home / name);
        };
    };
    // Lays out one volume with the user's own Trash, the shared Trash with parts for two user
    // numbers, another user's Trash and two lookalikes. One lookalike has no user number in its
    // name, the other lies in "Inbox" and not at the top of the volume; items in these two may go
    // to the Trash.
    const auto volumeFolders = [&](const TestHome& home) {
        writeFile(home / (volumeTrash + "/files/photo.jpg"));
        writeFile(home / (volumeTrash + "/info/photo.jpg.trashinfo"));
        writeFile(home / ("vol/.Trash/" + uid + "/files/clip.mov"));
        writeFile(home / "vol/.Trash/1/files/other.txt");
        writeFile(home / ("vol/Inbox/.Trash-" + uid + "/files/kept.txt"));
        writeFile(home / (otherUsersTrash + "/files/thesis.tex"));
        writeFile(home / "vol/.Trash-old/notes.txt");
    };
    // clang-format off
    const std::vector<Case> cases = {
        {"the Trash folder", inTrash("old.txt"), ".local/share/Trash", trashFolderText},
        {"its files folder", inTrash("old.txt"), kFiles, trashFolderText},
        {"its info folder", inTrash("old.txt"), ".local/share/Trash/info", trashFolderText},
        {"a restore record", inTrash("old.txt"), ".local/share/Trash/info/old.txt.trashinfo", trashFolderText},
        {"an item in the Trash", inTrash("old.txt"), kFiles + "/old.txt", inTrashText},
        {"an item inside a trashed folder", aFile(kFiles + "/folder/inner.txt"), kFiles + "/folder/inner.txt",
         inTrashText},
        {"an item reached through a linked folder", both(inTrash("old.txt"), linkToTrash("trash-link")),
         "trash-link/old.txt", inTrashText},
        {"the info folder through a link to the data folder", both(inTrash("old.txt"), links(".local/share", "data")),
         "data/Trash/info", trashFolderText},
        {"a link to the Trash is moved as the link", linkToTrash("trash-link"), "trash-link", ""},
        {"a volume's Trash folder", volumeFolders, volumeTrash, trashFolderText},
        {"a volume's restore record", volumeFolders, volumeTrash + "/info/photo.jpg.trashinfo", trashFolderText},
        {"an item in a volume's Trash", volumeFolders, volumeTrash + "/files/photo.jpg", inTrashText},
        {"an item in a volume's shared Trash", volumeFolders, "vol/.Trash/" + uid + "/files/clip.mov", inTrashText},
        {"another user's part of the shared Trash", volumeFolders, "vol/.Trash/1/files/other.txt", trashFolderText},
        {"another user's volume Trash", volumeFolders, otherUsersTrash, trashFolderText},
        {"an item in another user's volume Trash", volumeFolders, otherUsersTrash + "/files/thesis.tex",
         trashFolderText},
        {"a folder named like a Trash without a user number is no Trash", volumeFolders,
         "vol/.Trash-old/notes.txt", ""},
        {"a folder so named below the volume's top is no Trash", volumeFolders,
         "vol/Inbox/.Trash-" + uid + "/files/kept.txt", ""},
    };
    // clang-format on
    const std::pair<RemovalContext, std::optional<std::string>> contexts[] = {
        {RemovalContext::cleanup, std::nullopt},
        {RemovalContext::userSelection, std::nullopt},
        {RemovalContext::uninstall, std::string("org.example.editor")},
    };
    // Every row is run as a cleanup, as a user selection and as an uninstall with an owner, and
    // the same result is expected. Neither the user's choice nor an owner may open a way into the
    // Trash.
    for (const Case& c : cases) {
        for (const auto& [context, owner] : contexts) {
            SCOPED_TRACE(std::string(c.name) + ", context " + std::to_string(static_cast<int>(context)));
            TestHome home;
            c.prepare(home);
            const std::string mountInfo = home / "mountinfo";
            // Declares "vol" to be the top of a volume. Nothing is really mounted: the second line
            // names the folder as a mount point, and that alone makes ".Trash-<uid>" directly
            // below it a Trash, while the one in "vol/Inbox" remains an ordinary folder.
            writeFile(mountInfo, "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n40 22 8:17 / " + (home / "vol") +
                                     " rw - ext4 /dev/sdb1 rw\n");
            auto configuration = home.configuration(std::make_shared<FakeDeletionLog>());
            configuration.mountInfoPath = mountInfo;
            SafeActionCoordinator coordinator(std::move(configuration));
            const std::string path = home / c.item;

            const OperationOutcome outcome = coordinator.remove(candidateAt(path), context, owner);

            // An empty text marks the rows whose item must go. The checks below are about refusals
            // and would not fit them.
            if (c.expected.empty()) {
                EXPECT_EQ(outcome, OperationOutcome::trashed());
                continue;
            }
            EXPECT_EQ(outcome, OperationOutcome::refusedProtected(c.expected));
            EXPECT_TRUE(entryExists(path));
            std::vector<std::string> trashed;
            for (const auto& entry : fs::directory_iterator(home.trash.filesPath()))
                trashed.push_back(entry.path().filename());
            std::sort(trashed.begin(), trashed.end());
            // The Trash may hold nothing but what the row itself put there: nothing, "folder" or
            // "old.txt". Any second name would show that something was moved in despite the
            // refusal.
            EXPECT_THAT(trashed, ::testing::AnyOf(IsEmpty(), ElementsAre("folder"), ElementsAre("old.txt")));
        }
    }
}

TEST(SafeActionCoordinatorTest, AFolderSwappedForALinkToTheTrashBeforeTheMoveMovesNothing) {
    TestHome home;
    home.putInTrash("old.txt");
    // Shares its name with the item in the Trash. After the swap, the checked path leads to the
    // trashed file instead of this one.
    writeFile(home / "cache/dir/old.txt", "cache");
    auto configuration = home.configuration(std::make_shared<FakeDeletionLog>());
    configuration.trash = std::make_shared<InterposingTrash>(configuration.trash, [&] {
        fs::rename(home / "cache/dir", home / "cache/away");
        fs::create_directory_symlink(home.trash.filesPath(), home / "cache/dir");
    });
    SafeActionCoordinator coordinator(std::move(configuration));

    EXPECT_EQ(coordinator.remove(candidateAt(home / "cache/dir/old.txt"), RemovalContext::userSelection),
              OperationOutcome::refusedProtected("This item is already in the Trash."));

    // Moving it would have pulled the item out from under its restore record, so the item, the
    // record and the number of entries are checked together. A count of two would mean that one
    // was added under another name.
    EXPECT_TRUE(entryExists(home.files("old.txt")));
    EXPECT_TRUE(entryExists(home.trash.infoFilePath("old.txt")));
    EXPECT_EQ(std::distance(fs::directory_iterator(home.trash.filesPath()), fs::directory_iterator()), 1);
}

TEST(SafeActionCoordinatorTest, AHistoryFileMovedAwayMidRunStopsItBeforeTheNextDeletion) {
    TestHome home;
    home.putInTrash("first.txt");
    home.putInTrash("second.txt");
    const std::string historyPath = home / "history/history.sqlite3";
    // The real store on a real database file, as the point is how the history reacts when that
    // file disappears from its path.
    auto store = std::make_shared<ActivityStore>(std::make_shared<HistoryContainer>(historyPath));
    SafeActionCoordinator coordinator(
        home.configuration(std::make_shared<SessionDeletionLog>(store, Uuid::random())));
    const Candidate first = candidateAt(home.files("first.txt"), RemovalMode::permanent);
    const Candidate second = candidateAt(home.files("second.txt"), RemovalMode::permanent);
    // Asserted and not just expected: the rest means something only if the history worked for the
    // first item.
    ASSERT_EQ(coordinator.remove(first, RemovalContext::emptyTrash), OperationOutcome::removedPermanently());
    ASSERT_TRUE(coordinator.recordResult(first, OperationOutcome::removedPermanently()).recorded);

    // The file is moved, not damaged, between two items. A store that kept writing to the file it
    // had open would save entries nobody finds at the history's path.
    fs::rename(historyPath, home / "history/moved.sqlite3");

    // The pending entry can't be saved, so the second item fails before anything is deleted.
    EXPECT_EQ(coordinator.remove(second, RemovalContext::emptyTrash),
              OperationOutcome::failed(kHistoryNotSaved));
    // The final entry is lost as well. `recorded` being false is how the caller learns that it
    // must not start another item.
    EXPECT_FALSE(coordinator.recordResult(second, OperationOutcome::failed(kHistoryNotSaved)).recorded)
        << "the run must stop here";
    EXPECT_TRUE(entryExists(home.files("second.txt")));
    EXPECT_TRUE(entryExists(home.trash.infoFilePath("second.txt")));
}

TEST(SafeActionCoordinatorTest, AnItemThatCannotBeExaminedIsNotTakenForMissing) {
    TestHome home;
    writeFile(home / "locked/item.txt");
    // The temporary home has to be reachable for the other account, so that "locked" is the only
    // folder that stops it.
    home.dir.allowOthers();
    // With no permission on the folder, looking at the item fails with a refusal of access and not
    // with "no such file". Root ignores these bits, which is why the removal runs under another
    // account.
    fs::permissions(home / "locked", fs::perms::none);
    SafeActionCoordinator coordinator(home.configuration(std::make_shared<FakeDeletionLog>()));

    EXPECT_TRUE(test::runAsNobody([&] {
        // An item that can't be examined may well exist, so calling it missing would be a wrong
        // entry in the history. It goes on to the move, and the failure reported is the one from
        // there.
        const OperationOutcome outcome =
            coordinator.remove(candidateAt(home / "locked/item.txt"), RemovalContext::cleanup);
        EXPECT_EQ(outcome.kind, OperationOutcome::Kind::failed) << outcome.caseName();
        EXPECT_THAT(outcome.text, StartsWith("Couldn’t move it to the Trash: "));
    }));

    EXPECT_TRUE(entryExists(home / "locked/item.txt"));
}

TEST(SafeActionCoordinatorTest, OwnTextsGoThroughTheLookupAndForeignOnesStayAsTheyAre) {
    TestHome home;
    writeFile(home / "prefs/com.apple.dock.plist");
    writeFile(home / "notes.txt");
    fs::remove_all(home / ".local/share/Trash");
    // Makes the move fail, because only a failure uses a text with a placeholder.
    writeFile(home / ".local/share/Trash", "not a folder");
    auto configuration = home.configuration(std::make_shared<FakeDeletionLog>());
    // Marks what goes through it: ordinary texts get quotation marks around them, and the move
    // failure gets a template with words after the placeholder.
    configuration.localize = [](std::string_view english) {
        return english == "Couldn’t move it to the Trash: %@" ? std::string("Lixo recusou: %@ (fim)")
                                                              : "«" + std::string(english) + "»";
    };
    SafeActionCoordinator coordinator(std::move(configuration));

    EXPECT_EQ(
        coordinator.remove(candidateAt(home / "prefs/com.apple.dock.plist"), RemovalContext::cleanup).text,
        "«" + kProtectedAppData + "»");
    // No quotation marks: the policy's reason is handed on without a lookup. The file doesn't
    // exist, which is no matter as the policy decides first.
    EXPECT_EQ(coordinator.remove(candidateAt(home / ".ssh/key"), RemovalContext::cleanup).text,
              "área protegida do usuário (chaves SSH, GnuPG ou senhas)");
    const std::string failure =
        coordinator.remove(candidateAt(home / "notes.txt"), RemovalContext::cleanup).text;
    EXPECT_THAT(failure, StartsWith("Lixo recusou: "));
    // The ending shows that the template is looked up with its "%@" still in it and filled in
    // afterwards. Filled in first, the text would not match the key and would come back in
    // quotation marks.
    EXPECT_TRUE(failure.ends_with(" (fim)")) << failure;
    EXPECT_EQ(failure.find("%@"), std::string::npos) << failure;
}

// One row for trashPlacement(). Only the path and the state of the Trash are varied; the
// candidate's other fields stay the same.
struct PlacementCase {
    std::string name;
    std::function<void(const TestHome&)> prepare;
    std::string item;
    TrashPlacement expected;
};

TEST(SafeActionCoordinatorTest, TrashPlacementLooksAtTheTrashFolderAndTheItemsParent) {
    using enum TrashPlacement;
    // The item's parent is what counts, so a child that doesn't exist is still inside. A trailing
    // slash changes nothing: "files/a.txt/" is the child "a.txt", and "files/" is the folder
    // itself. A last component of "." or ".." names no child, even after a link to the Trash:
    // "t/." is not inside, but "t/a.txt" is.
    const std::vector<PlacementCase> cases = {
        {"direct child", inTrash("a.txt"), kFiles + "/a.txt", insideTrash},
        {"direct child that does not exist", nothing, kFiles + "/never.txt", insideTrash},
        {"written with a trailing slash", inTrash("a.txt"), kFiles + "/a.txt/", insideTrash},
        {"the Trash folder itself", nothing, kFiles, notInTrash},
        {"the Trash folder with a trailing slash", nothing, kFiles + "/", notInTrash},
        {"a last component of .", nothing, kFiles + "/.", notInTrash},
        {"a last component of ..", aFile(kFiles + "/sub/x"), kFiles + "/sub/..", notInTrash},
        {". after a link to the Trash folder", linkToTrash("t"), "t/.", notInTrash},
        {".. after a link to the Trash folder", linkToTrash("t"), "t/..", notInTrash},
        {"inside a Trash subfolder", aFile(kFiles + "/sub/x"), kFiles + "/sub/x", notInTrash},
        {"the info folder", nothing, ".local/share/Trash/info/a.txt.trashinfo", notInTrash},
        {"outside the Trash", aFile("a.txt"), "a.txt", notInTrash},
        {"through a link to the Trash folder", linkToTrash("t"), "t/a.txt", insideTrash},
        {"Trash folder missing", trashMissing, kFiles + "/a.txt", trashUnreadable},
        {"Trash folder is a file", trashIsAFile, kFiles + "/a.txt", trashUnreadable},
        {"files/ is a link", trashReplacedByLink, kFiles + "/old.txt", trashIsSymlink},
        {"the Trash folder is a link", trashFolderReplacedByLink, kFiles + "/old.txt", trashIsSymlink},
    };
    for (const PlacementCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestHome home;
        c.prepare(home);
        // A null log will do, as the placement only reads the disk and is no reason to write
        // history.
        SafeActionCoordinator coordinator(home.configuration(nullptr));
        EXPECT_EQ(coordinator.trashPlacement(candidateAt(home / c.item)), c.expected);
    }
}

TEST(SafeActionCoordinatorTest, RecordResultTellsWhetherTheEntryWasSaved) {
    struct Case {
        LogSetup log;
        bool recorded;
        // How many entries the log was asked for. It tells a lost entry (asked once, not saved)
        // from a run without history (not asked, and still counted as recorded).
        std::size_t entriesAsked;
    };
    for (const Case& c : {Case{LogSetup::working, true, 1}, Case{LogSetup::failing, false, 1},
                          Case{LogSetup::absent, true, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.log));
        TestHome home;
        auto log = std::make_shared<FakeDeletionLog>();
        // Fails from the first call on, and this test makes only one.
        if (c.log == LogSetup::failing) log->failOutcomesFrom = 1;
        SafeActionCoordinator coordinator(home.configuration(c.log == LogSetup::absent ? nullptr : log));
        const Candidate candidate = candidateAt(home / "notes.txt");
        // Taken right before the call, so the finishing time must lie between this moment and the
        // check below; it is set by the call and not taken from the candidate.
        const auto before = std::chrono::system_clock::now();

        // The file doesn't exist and the failure is made up: recordResult takes the outcome it is
        // given and does not look at the disk.
        const auto handled = coordinator.recordResult(candidate, OperationOutcome::failed("disk on fire"));

        EXPECT_EQ(handled.recorded, c.recorded);
        EXPECT_EQ(handled.result.candidate, candidate);
        EXPECT_EQ(handled.result.outcome, OperationOutcome::failed("disk on fire"));
        EXPECT_GE(handled.result.finishedAt, before);
        EXPECT_LE(handled.result.finishedAt, std::chrono::system_clock::now());
        EXPECT_EQ(log->outcomes.size(), c.entriesAsked);
    }
}

// With failures from the second call on, "a" is saved and "b" is not. The run then returns "a" and
// "b" and leaves "c" alone: the item whose entry was lost is still part of the results.
TEST(SafeActionCoordinatorTest, RefuseAllRecordsEachCandidateInOrderAndStopsWhenAnEntryIsLost) {
    TestHome home;
    writeFile(home / "a");
    const std::vector<Candidate> candidates = {candidateAt(home / "a"), candidateAt(home / "b"),
                                               candidateAt(home / "c")};
    const auto refusal = OperationOutcome::refusedProtected("the app is running");
    struct Case {
        std::optional<std::size_t> failOutcomesFrom;
        std::vector<std::string> handledPaths;
        bool historyFailed;
    };
    for (const Case& c : {Case{std::nullopt, {home / "a", home / "b", home / "c"}, false},
                          Case{2, {home / "a", home / "b"}, true}, Case{1, {home / "a"}, true}}) {
        SCOPED_TRACE(c.handledPaths.size());
        auto log = std::make_shared<FakeDeletionLog>();
        log->failOutcomesFrom = c.failOutcomesFrom;
        SafeActionCoordinator coordinator(home.configuration(log));
        std::vector<std::string> reported;

        // The handler must hear of an item whose entry was lost too, so the paths it reports are
        // compared with the same list as the returned and the logged ones.
        const auto run =
            coordinator.refuseAll(candidates, "the app is running",
                                  [&](const OperationResult& r) { reported.push_back(r.candidate.path); });

        std::vector<std::string> returned;
        for (const OperationResult& result : run.results) {
            returned.push_back(result.candidate.path);
            EXPECT_EQ(result.outcome, refusal);
        }
        EXPECT_EQ(returned, c.handledPaths);
        EXPECT_EQ(reported, c.handledPaths);
        EXPECT_EQ(run.historyFailed, c.historyFailed);
        std::vector<std::string> logged;
        for (const auto& [path, outcome] : log->outcomes) {
            logged.push_back(path);
            EXPECT_EQ(outcome, refusal);
        }
        EXPECT_EQ(logged, c.handledPaths);
        // "a" is the only file that exists, and it must survive even though it was handled in
        // every case.
        EXPECT_TRUE(entryExists(home / "a"));
    }

    SafeActionCoordinator coordinator(home.configuration(std::make_shared<FakeDeletionLog>()));
    // No candidates is a valid call and gives an empty result, not an error.
    EXPECT_THAT(coordinator.refuseAll({}, "reason").results, IsEmpty());
}

TEST(SafeActionCoordinatorTest, ARunWritesOneSettledHistoryEntryPerItem) {
    TestHome home;
    auto container = std::make_shared<HistoryContainer>(home / "history/history.sqlite3");
    auto store = std::make_shared<ActivityStore>(container);
    const Uuid session = Uuid::random();
    SafeActionCoordinator coordinator(
        home.configuration(std::make_shared<SessionDeletionLog>(store, session)));
    writeFile(home / "docs/report.txt", "numbers");
    const Candidate toTrash = candidateAt(home / "docs/report.txt");
    // Names a file that isn't there yet: the first removal puts it in the Trash, which is empty,
    // so it keeps the name "report.txt". The two removals must therefore run in this order.
    const Candidate toErase = candidateAt(home.files("report.txt"), RemovalMode::permanent);

    // Takes the same file through both ways out: from "docs" to the Trash, and then out of the
    // Trash for good.
    ASSERT_EQ(coordinator.remove(toTrash, RemovalContext::cleanup), OperationOutcome::trashed());
    EXPECT_TRUE(coordinator.recordResult(toTrash, OperationOutcome::trashed()).recorded);
    ASSERT_TRUE(entryExists(home.files("report.txt")));
    ASSERT_TRUE(entryExists(home.trash.infoFilePath("report.txt")));

    ASSERT_EQ(coordinator.remove(toErase, RemovalContext::emptyTrash),
              OperationOutcome::removedPermanently());
    // Read between the deletion and its final entry. There are two entries by now, the finished
    // one of the move and the pending one, with the newer first.
    auto midway = store->fetchSnapshots(10);
    ASSERT_EQ(midway.size(), 2u);
    EXPECT_EQ(midway[0].outcome, kPendingPermanentOutcome) << "written before the deletion";
    EXPECT_EQ(midway[0].path, home.files("report.txt"));
    // Settles the pending entry in place: the count below is still two, not three.
    EXPECT_TRUE(coordinator.recordResult(toErase, OperationOutcome::removedPermanently()).recorded);

    EXPECT_FALSE(entryExists(home.files("report.txt")));
    EXPECT_FALSE(entryExists(home.trash.infoFilePath("report.txt")));
    const auto entries = store->fetchSnapshots(10);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].path, home.files("report.txt"));
    EXPECT_EQ(entries[0].outcome, "removedPermanently");
    EXPECT_EQ(entries[0].mode, "permanent");
    EXPECT_EQ(entries[1].path, home / "docs/report.txt");
    EXPECT_EQ(entries[1].outcome, "trashed");
    EXPECT_EQ(entries[1].mode, "trash");
    // The size of the trashed item; the candidate's 7 and the length of "numbers" are the same.
    EXPECT_EQ(entries[1].sizeInBytes, 7);
    for (const auto& entry : entries) EXPECT_EQ(entry.sessionID, session);
}

TEST(SafeActionCoordinatorTest, ACoordinatorForTheCurrentRunUsesTheHomeItsTrashAndTheStoredExceptions) {
    if (std::getenv("APP_SANDBOX_CONTAINER_ID"))
        GTEST_SKIP() << "the real home then comes from the account database";
    test::TempDir dir;
    const std::string home = dir / "home";
    writeFile(home + "/keep/letter.txt");
    writeFile(home + "/notes.txt");
    // The trailing slash is on purpose: the configuration must hold the home without it, as
    // checked below.
    test::ScopedEnvironment scopedHome("HOME", home + "/");
    // Puts the Trash outside the home, so the test would fail if the Trash were taken from the
    // home folder alone. Both variables are set before the coordinator is built, as it reads them
    // then.
    test::ScopedEnvironment scopedData("XDG_DATA_HOME", dir / "data");
    MemoryPreferenceStore preferences;
    // Saved before the coordinator is built, because the path policy is made at that moment from
    // the stored exceptions.
    UserWhitelistStore::save({"~/keep"}, preferences);
    auto log = std::make_shared<FakeDeletionLog>();

    const auto coordinator = SafeActionCoordinator::forCurrentRun(log, preferences);

    EXPECT_EQ(coordinator->configuration().home, home);
    EXPECT_EQ(coordinator->configuration().homeTrash.path, dir / "data/Trash");
    // The exception also holds for an item the user picked by hand, though the "~" was stored
    // unexpanded.
    EXPECT_EQ(coordinator->remove(candidateAt(home + "/keep/letter.txt"), RemovalContext::userSelection),
              OperationOutcome::refusedProtected("protegido pela sua lista de exceções"));
    ASSERT_EQ(coordinator->remove(candidateAt(home + "/notes.txt"), RemovalContext::userSelection),
              OperationOutcome::trashed());
    const std::string trashed = dir / "data/Trash/files/notes.txt";
    ASSERT_TRUE(entryExists(trashed));
    // The file that was just moved is now a permanent item directly in the Trash of this run, so
    // it may be deleted for good.
    EXPECT_EQ(coordinator->remove(candidateAt(trashed, RemovalMode::permanent), RemovalContext::emptyTrash),
              OperationOutcome::removedPermanently());
    EXPECT_FALSE(entryExists(trashed));
    // One request in three calls: neither the refusal nor the move to the Trash asks for a pending
    // entry.
    EXPECT_THAT(log->pending, ElementsAre(trashed));
}

}  // namespace
}  // namespace novra
