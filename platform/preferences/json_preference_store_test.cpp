/*
 * Exercises a preference store kept as one JSON object per file, using real files in temporary
 * folders. Most tests write through one store object and then open a second one on the same path,
 * so a value passes only if it reached the disk and not just memory. Other cases plant a damaged,
 * oversized, unreadable or wrongly typed file first and check what the store answers, what remains
 * in the folder and under which name. The later fixtures cover the process-wide standard and group
 * stores, whose files are located through XDG_CONFIG_HOME, and a read-only loader for files owned
 * by another process. Environment, umask, log sink and process-wide stores are shared state, so
 * the tests that change them put them back.
 */
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <thread>
#include <utility>

#include "platform/log/logger.h"
#include "platform/preferences/preference_store.h"
#include "tests/support/fixture_tree.h"
#include "tests/support/run_as_nobody.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FixtureTree;
using test::readFileContent;
using test::runAsNobody;
using test::TempDir;

// A folder that cannot be opened gives the same empty set as an empty folder, so a test expecting
// no entries does not prove that the folder exists.
std::set<std::string> entriesOf(const std::string& folder) {
    std::set<std::string> names;
    DIR* listing = opendir(folder.c_str());
    if (!listing) return names;
    while (dirent* entry = readdir(listing)) {
        std::string name = entry->d_name;
        if (name != "." && name != "..") names.insert(name);
    }
    closedir(listing);
    return names;
}

// Uses lstat so that a symbolic link counts as present even when its target is gone. Any lstat
// failure, including a denied path, reads as absent.
bool exists(const std::string& path) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

// The accessors that answer for `key`.
std::set<std::string> answeringAccessors(const PreferenceStore& store, const std::string& key) {
    // More than one name can come back for a key: a stored 1 answers as both integer and double,
    // and a list of strings as both stringList and array.
    std::set<std::string> answered;
    if (store.boolValue(key)) answered.insert("bool");
    if (store.integerValue(key)) answered.insert("integer");
    if (store.doubleValue(key)) answered.insert("double");
    if (store.stringValue(key)) answered.insert("string");
    if (store.stringList(key)) answered.insert("stringList");
    if (store.arrayValue(key)) answered.insert("array");
    if (store.dataValue(key)) answered.insert("data");
    if (store.dateValue(key)) answered.insert("date");
    return answered;
}

// A depth of 2 gives "[[1]]": the brackets are counted, and the number inside adds no level.
std::string nestedArrays(std::size_t depth) {
    return std::string(depth, '[') + "1" + std::string(depth, ']');
}

// Members are built in declaration order, so dir_ has to stay first: tree_ and path_ both take
// their location from it. path_ is just a name at this point; no file exists there until a test or
// a store creates one.
class JsonPreferenceStoreTest : public ::testing::Test {
protected:
    TempDir dir_;
    FixtureTree tree_{dir_.path()};
    std::string path_ = dir_ / "standard.json";
};

// Checks each value three ways: from the store that took it, from a new store on the same file,
// and as raw JSON text. The last one pins the on-disk format, which a matching pair of encoder and
// decoder mistakes would otherwise hide.
TEST_F(JsonPreferenceStoreTest, EveryKindKeepsItsFormOnDiskAndReadsBackAfterReopening) {
    struct Case {
        std::string key;
        PreferenceValue value;
        std::string onDisk;
    };
    // The spelling carries the kind: 1.0 must stay "1.0", since a bare "1" would read back as an
    // integer. Kinds JSON lacks are wrapped in an object with a single "$" key. The bytes 00 01 fe
    // ff become base64 "AAH+/w==", text that is not valid UTF-8 is stored as base64 under
    // "$string", and a date is seconds since 1970 with a fraction, so 250 ms past 1700000000 is
    // 1700000000.25.
    const Case cases[] = {
        {"on", true, "true"},
        {"off", false, "false"},
        {"one", 1, "1"},
        {"lowest", std::numeric_limits<std::int64_t>::min(), "-9223372036854775808"},
        {"highest", std::numeric_limits<std::int64_t>::max(), "9223372036854775807"},
        {"whole double", 1.0, "1.0"},
        {"fraction", 0.1, "0.1"},
        {"huge", 1e300, "1e+300"},
        {"digits", "1", "\"1\""},
        {"empty text", "", "\"\""},
        {"accented", "Relatório ☃", "\"Relatório ☃\""},
        {"not utf-8", std::string("caminho/\xff\xfe"), R"({"$string":"Y2FtaW5oby///g=="})"},
        {"mixed", PreferenceArray{true, 1, 1.5, "x", PreferenceArray{2, "y"}}, R"([true,1,1.5,"x",[2,"y"]])"},
        {"empty array", PreferenceArray{}, "[]"},
        {"data", PreferenceData{0x00, 0x01, 0xfe, 0xff}, R"({"$data":"AAH+/w=="})"},
        {"empty data", PreferenceData{}, R"({"$data":""})"},
        {"date", Date(std::chrono::seconds(1700000000) + std::chrono::milliseconds(250)),
         R"({"$date":1700000000.25})"},
        {"date before 1970", Date(std::chrono::seconds(-86400)), R"({"$date":-86400.0})"},
    };
    {
        // The inner scope destroys the writer before the reader opens the file, so nothing can be
        // carried over in memory.
        JsonPreferenceStore writer(path_);
        for (const auto& c : cases) writer.set(c.key, c.value);
        for (const auto& c : cases) EXPECT_EQ(writer.value(c.key), c.value) << c.key;
    }

    JsonPreferenceStore reader(path_);
    auto onDisk = nlohmann::json::parse(readFileContent(path_));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(reader.value(c.key), c.value);
        // Comparing the dump of the parsed entry makes the check independent of the whitespace and
        // key order used in the file.
        EXPECT_EQ(onDisk.at(c.key).dump(), c.onDisk);
    }
}

// Feeds hand-written JSON to one store and lists which accessors answer for each entry. An entry
// with an unsupported shape must read as absent without spoiling its neighbours, so good and bad
// entries share a single document.
TEST_F(JsonPreferenceStoreTest, OnlyTheStoredKindAnswersAndUnknownShapesAreAbsent) {
    struct Case {
        std::string json;
        std::set<std::string> answering;
    };
    // Several pairs sit on either side of a limit: 64 nested arrays are accepted and 65 are not,
    // and 18446744073709551615 is one less than 2^64, beyond a signed 64-bit integer. "1e2" is a
    // whole number but written as a floating one, so it answers as double alone. A single bad
    // element, as in [1, null], makes the whole array absent.
    const Case cases[] = {
        {"1", {"integer", "double"}},
        {"-5", {"integer", "double"}},
        {"1.0", {"double"}},
        {"1e2", {"double"}},
        {"true", {"bool"}},
        {R"("true")", {"string"}},
        {R"(["a", "b"])", {"stringList", "array"}},
        {R"(["a", 1, "b"])", {"array"}},
        {R"({"$date": 1700000000.25})", {"date"}},
        {R"({"$data": "AA=="})", {"data"}},
        {R"({"$string": "/w=="})", {"string"}},
        {nestedArrays(64), {"array"}},
        // Shapes no store writes: absent, never an error.
        {"null", {}},
        {"{}", {}},
        {R"({"a": 1})", {}},
        {R"({"$data": 5})", {}},
        {R"({"$data": "not base64!"})", {}},
        {R"({"$data": "AAA"})", {}},
        {R"({"$data": "AA==", "$date": 0})", {}},
        {R"({"$date": "yesterday"})", {}},
        {R"({"$date": 1e300})", {}},
        {R"([1, null])", {}},
        {R"(["a", {"b": 1}])", {}},
        {"18446744073709551615", {}},
        {nestedArrays(65), {}},
        {nestedArrays(100000), {}},
    };
    // The document is joined as text because a JSON library would normalise spellings such as 1e2.
    // Each key is the position of its case, giving {"0":1,"1":-5,"2":1.0 and so on.
    std::string document = "{";
    for (std::size_t i = 0; i < std::size(cases); ++i)
        document += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + cases[i].json;
    tree_.fileWithContent("standard.json", document + "}");

    JsonPreferenceStore store(path_);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(answeringAccessors(store, std::to_string(i)), cases[i].answering)
            << cases[i].json.substr(0, 80);

    // These keys are positions in the table above, so a case inserted near the top shifts the
    // numbers used here and after the rewrite below.
    EXPECT_EQ(store.integerValue("0"), 1);
    EXPECT_EQ(store.doubleValue("0"), 1.0);
    EXPECT_EQ(store.arrayValue("7"), (PreferenceArray{"a", 1, "b"}));
    EXPECT_EQ(store.dateValue("8"), Date(std::chrono::seconds(1700000000) + std::chrono::milliseconds(250)));
    // "AA==" decodes to a single zero byte, which must stay distinct from empty data.
    EXPECT_EQ(store.dataValue("9"), PreferenceData{0});
    EXPECT_EQ(store.stringValue("10"), "\xff");

    // Writing keeps what it does not understand, and survives the entry it had to drop.
    store.set("new", 2);
    // Key 12 held null and key 14 held {"a":1}. No accessor answers for either, yet a write of an
    // unrelated key has to carry both through unchanged.
    auto rewritten = nlohmann::json::parse(readFileContent(path_));
    EXPECT_TRUE(rewritten.at("12").is_null());
    EXPECT_EQ(rewritten.at("14").dump(), R"({"a":1})");
    EXPECT_EQ(JsonPreferenceStore(path_).integerValue("new"), 2);
}

// Removing a key that was never stored must do no harm, so it is tried between the real removal
// and the checks. "kept" guards against a removal that takes more than its own key.
TEST_F(JsonPreferenceStoreTest, RemoveTakesTheKeyOutOfTheFile) {
    JsonPreferenceStore store(path_);
    store.set("gone", "x");
    store.set("kept", "y");
    store.remove("gone");
    store.remove("never there");

    EXPECT_EQ(store.value("gone"), std::nullopt);
    JsonPreferenceStore reopened(path_);
    EXPECT_EQ(reopened.value("gone"), std::nullopt);
    EXPECT_EQ(reopened.stringValue("kept"), "y");
}

// Once the store is detached from its file, set, remove and reload are each called, because any of
// them could otherwise recreate the file or read it again.
TEST_F(JsonPreferenceStoreTest, AStoreKeptInMemoryOnlyNeverWritesOrReloadsItsFileAgain) {
    JsonPreferenceStore store(path_);
    store.set("kept", "y");
    store.keepInMemoryOnly();
    ASSERT_EQ(unlink(path_.c_str()), 0);  // the file went to the Trash

    store.set("later", 2);
    store.remove("kept");
    // With the file gone, a reload that went to disk could not bring back "later", so its survival
    // below shows that memory was left alone.
    store.reload();
    EXPECT_FALSE(exists(path_));
    EXPECT_EQ(entriesOf(dir_.path()).size(), 0u);
    EXPECT_EQ(store.integerValue("later"), 2);
    EXPECT_EQ(store.value("kept"), std::nullopt);
}

TEST_F(JsonPreferenceStoreTest, AStoreWrittenToItsFileAgainKeepsWhatChangedMeanwhile) {
    JsonPreferenceStore store(path_);
    store.set("kept", "y");
    store.keepInMemoryOnly();
    store.set("meanwhile", 1);  // the file stayed where it was

    store.writeToFileAgain();
    // Read before any further set, so this proves that writeToFileAgain itself saves the pending
    // values instead of waiting for the next change.
    EXPECT_EQ(JsonPreferenceStore(path_).integerValue("meanwhile"), 1);
    store.set("later", 2);
    store.remove("kept");
    JsonPreferenceStore reopened(path_);
    EXPECT_EQ(reopened.integerValue("later"), 2);
    EXPECT_EQ(reopened.value("kept"), std::nullopt);
}

TEST_F(JsonPreferenceStoreTest, MissingFoldersAreMadePrivateAndTheFileHasMode0600) {
    // With no umask to narrow them, any mode left to the defaults would show.
    mode_t previous = umask(0);
    std::string path = dir_ / "config/novra/standard.json";
    JsonPreferenceStore store(path);
    EXPECT_FALSE(exists(dir_ / "config")) << "reading alone creates nothing";

    store.set("key", 1);
    // The umask belongs to the whole process. It is restored right after the write and ahead of
    // the ASSERT lines, which return early on failure and would leave it at zero for later tests.
    umask(previous);

    struct stat info {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    // The mask drops the file type bits and keeps the permissions along with setuid, setgid and
    // sticky, so an unexpected special bit fails the comparison too.
    EXPECT_EQ(info.st_mode & 07777, 0600u);
    for (const auto& folder : {dir_ / "config", dir_ / "config/novra"}) {
        ASSERT_EQ(stat(folder.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u) << folder;
    }
}

TEST_F(JsonPreferenceStoreTest, WritesReplaceTheFileWholeAndLeaveNoTemporaryFiles) {
    const std::string original = R"({"first": 1})";
    tree_.fileWithContent("standard.json", original);
    // A second name for the old file: a write in place would change what it shows.
    tree_.hardLink("before.json", "standard.json");

    JsonPreferenceStore store(path_);
    store.set("second", 2);

    EXPECT_EQ(readFileContent(dir_ / "before.json"), original);
    struct stat before {
    }, after{};
    ASSERT_EQ(stat((dir_ / "before.json").c_str(), &before), 0);
    ASSERT_EQ(stat(path_.c_str(), &after), 0);
    // before.json still names the old inode. A different inode at the store's path means a new
    // file took over the name, so a reader that had the old one open keeps a complete document.
    EXPECT_NE(before.st_ino, after.st_ino);
    EXPECT_EQ(entriesOf(dir_.path()), (std::set<std::string>{"before.json", "standard.json"}));
    JsonPreferenceStore reopened(path_);
    EXPECT_EQ(reopened.integerValue("first"), 1);
    EXPECT_EQ(reopened.integerValue("second"), 2);
}

// Covers broken syntax, valid JSON whose root is not an object, an empty file, trailing text,
// invalid UTF-8 and binary bytes. All must end the same way: the bytes preserved under another
// name and an empty store that can be written.
TEST(JsonPreferenceStoreCorruptTest, UnparsableFileIsSetAsideWithItsContentAndTheStoreStartsEmpty) {
    // The last entry passes its length explicitly, because a string built from the bare literal
    // would stop at the leading zero byte and repeat the empty case.
    const std::string contents[] = {"{not json",
                                    "[1, 2]",
                                    R"("text")",
                                    "",
                                    R"({"a": 1} trailing)",
                                    "{\"a\": \"\xff\"}",
                                    std::string("\x00\x01", 2)};
    for (const auto& content : contents) {
        SCOPED_TRACE(content);
        TempDir dir;
        FixtureTree(dir.path()).fileWithContent("standard.json", content);

        // The suffix of the set-aside name is a time in whole seconds. Taking the clock before and
        // after construction gives bounds that hold even if a second ticks over in between.
        std::time_t earliest = std::time(nullptr);
        JsonPreferenceStore store(dir / "standard.json");
        std::time_t latest = std::time(nullptr);

        EXPECT_EQ(store.value("a"), std::nullopt);
        auto names = entriesOf(dir.path());
        ASSERT_EQ(names.size(), 1u);
        const std::string aside = *names.begin();
        const std::string prefix = "standard.json.corrupt-";
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test; the remainder of the name is then parsed as the timestamp.
        ASSERT_EQ(aside.rfind(prefix, 0), 0u) << aside;
        std::time_t stamp = std::stoll(aside.substr(prefix.size()));
        EXPECT_GE(stamp, earliest);
        EXPECT_LE(stamp, latest);
        EXPECT_EQ(readFileContent(dir / aside), content);

        // Saving again creates a fresh file under the normal name. The copy set aside is compared
        // once more afterwards to show that this write leaves it alone.
        store.set("a", 1);
        EXPECT_EQ(JsonPreferenceStore(dir / "standard.json").integerValue("a"), 1);
        EXPECT_EQ(readFileContent(dir / aside), content);
    }
}

// The size of the only file in `folder` whose name starts with `prefix`; none when there is not exactly one.
std::optional<off_t> sizeOfOnly(const std::string& folder, const std::string& prefix) {
    std::optional<off_t> size;
    int found = 0;
    for (const auto& name : entriesOf(folder)) {
        if (!name.starts_with(prefix)) continue;
        struct stat info {};
        // The count is raised before the test, so a second match returns at once with no size. A
        // failed stat gives the same answer, which callers see as a mismatch.
        if (++found > 1 || ::stat((folder + "/" + name).c_str(), &info) != 0) return std::nullopt;
        size = info.st_size;
    }
    return size;
}

TEST_F(JsonPreferenceStoreTest, AFileFarLargerThanAnyRealOneIsSetAsideUnread) {
    // Valid JSON one byte past the cap, and a sparse file that claims 64 GiB and holds nothing.
    const std::string document = R"({"a": 1})";
    // The JSON is padded with spaces, which are legal after the root value, so size is the sole
    // reason to reject it. The text is 8 bytes long, hence kMaxFileBytes + 1 - 8 spaces.
    tree_.fileWithContent(
        "over-cap.json",
        document + std::string(JsonPreferenceStore::kMaxFileBytes + 1 - document.size(), ' '));
    // Extending an empty file makes it report 68719476736 bytes without storing them. The LL
    // suffix matters, as 64 << 30 does not fit a 32-bit int.
    ASSERT_EQ(::truncate(tree_.fileWithContent("sparse.json", "").c_str(), 64LL << 30), 0);

    for (const auto& [name, size] :
         {std::pair<std::string, off_t>{"over-cap.json", JsonPreferenceStore::kMaxFileBytes + 1},
          std::pair<std::string, off_t>{"sparse.json", 64LL << 30}}) {
        SCOPED_TRACE(name);
        JsonPreferenceStore store(dir_ / name);

        EXPECT_EQ(store.value("a"), std::nullopt);
        EXPECT_FALSE(exists(dir_ / name));
        EXPECT_EQ(sizeOfOnly(dir_.path(), name + ".corrupt-"), size) << "set aside whole";
        store.set("a", 2);
        EXPECT_EQ(JsonPreferenceStore(dir_ / name).integerValue("a"), 2);
    }
}

TEST_F(JsonPreferenceStoreTest, SettingAsideNeverReplacesAnEarlierCorruptFile) {
    std::time_t now = std::time(nullptr);
    std::set<std::string> earlier;
    // Occupies the name for the current second and the next five, so the store finds its first
    // choice taken even if the clock moves on before it is constructed.
    for (std::time_t t = now; t <= now + 5; ++t) {
        earlier.insert("standard.json.corrupt-" + std::to_string(t));
        // The set is sorted and these timestamps have the same number of digits, so the last
        // element is the name just inserted.
        tree_.fileWithContent(*earlier.rbegin(), "earlier");
    }
    tree_.fileWithContent("standard.json", "{broken");

    JsonPreferenceStore store(path_);

    auto names = entriesOf(dir_.path());
    // Six names were planted, so seven files are expected: each earlier one intact plus the newly
    // set-aside file under a name of its own.
    EXPECT_EQ(names.size(), earlier.size() + 1);
    for (const auto& name : names) {
        EXPECT_EQ(readFileContent(dir_ / name), earlier.count(name) ? "earlier" : "{broken") << name;
    }
}

// Two stores on one path do not see each other's changes until reload, which is why "theirs" is
// absent first and present afterwards. A reload that finds damage behaves like opening a damaged
// file: memory is emptied and the file moves aside.
TEST_F(JsonPreferenceStoreTest, ReloadSeesAnotherWritersChangesAndSetsAsideACorruptedFile) {
    JsonPreferenceStore mine(path_);
    JsonPreferenceStore theirs(path_);
    theirs.set("theirs", 1);
    EXPECT_EQ(mine.value("theirs"), std::nullopt);

    mine.reload();
    EXPECT_EQ(mine.integerValue("theirs"), 1);

    ASSERT_EQ(unlink(path_.c_str()), 0);
    tree_.fileWithContent("standard.json", "{broken");
    mine.reload();
    EXPECT_EQ(mine.value("theirs"), std::nullopt);
    EXPECT_FALSE(exists(path_));
    EXPECT_EQ(entriesOf(dir_.path()).size(), 1u);
}

// Four threads each set 25 keys on one shared store. The keys are disjoint, such as "2.7" holding
// 7, so all 100 must be in the file; a save built from an outdated snapshot would drop some.
TEST_F(JsonPreferenceStoreTest, ConcurrentWritersLoseNothing) {
    JsonPreferenceStore store(path_);
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer) {
        // The writer number is captured by value because the loop changes it while threads are
        // running. The store is captured by reference, so the threads must be joined before it
        // goes out of scope.
        writers.emplace_back([&store, writer] {
            for (int i = 0; i < 25; ++i) store.set(std::to_string(writer) + "." + std::to_string(i), i);
        });
    }
    for (auto& thread : writers) thread.join();

    JsonPreferenceStore reopened(path_);
    for (int writer = 0; writer < 4; ++writer)
        for (int i = 0; i < 25; ++i)
            EXPECT_EQ(reopened.integerValue(std::to_string(writer) + "." + std::to_string(i)), i);
    EXPECT_EQ(entriesOf(dir_.path()), std::set<std::string>{"standard.json"});
}

// Permission bits do not stop root from reading, so the body runs through runAsNobody. Opening an
// unreadable file throws, whereas a reload that meets one keeps the values in memory and stops
// saving until a later reload succeeds.
TEST_F(JsonPreferenceStoreTest, AFileThatCannotBeReadIsNeverOverwritten) {
    dir_.allowOthers();
    std::string shared = tree_.folder("shared", 0777);
    std::string rootsFile = tree_.fileWithContent("shared/root.json", R"({"a": 1})", 0600);

    runAsNobody([&] {
        // The braces matter: with parentheses the statement would declare a variable called
        // rootsFile instead of constructing a store from that path.
        EXPECT_THROW(JsonPreferenceStore{rootsFile}, PreferenceStoreError);

        std::string path = shared + "/mine.json";
        JsonPreferenceStore store(path);
        store.set("a", 1);
        ASSERT_EQ(chmod(path.c_str(), 0000), 0);
        store.reload();
        EXPECT_EQ(store.integerValue("a"), 1) << "what was in memory stays";
        // Accepted in memory but not saved, since saving would replace content the store was
        // unable to read. The file is shown below to hold just "a".
        store.set("b", 2);
        EXPECT_EQ(store.integerValue("b"), 2);

        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(nlohmann::json::parse(readFileContent(path)), nlohmann::json::parse(R"({"a": 1})"));
        // A successful reload takes the file's content over memory, so "b" is dropped, and it
        // allows saving again. The next set therefore leaves "a" and "c" on disk.
        store.reload();
        store.set("c", 3);
        JsonPreferenceStore reopened(path);
        EXPECT_EQ(reopened.integerValue("a"), 1);
        EXPECT_EQ(reopened.value("b"), std::nullopt);
        EXPECT_EQ(reopened.integerValue("c"), 3);
    });
}

TEST_F(JsonPreferenceStoreTest, AFailedWriteKeepsTheValueInMemoryAndIsLogged) {
    dir_.allowOthers();
    // With mode 0755 another user can enter the folder but not create files in it. Opening a store
    // on the missing file therefore succeeds, and the failure comes at the first write.
    std::string path = tree_.folder("owned-by-root", 0755) + "/standard.json";

    runAsNobody([&] {
        // The test holds its own reference to the sink, so the captured entries stay readable
        // after the sink is uninstalled.
        auto sink = std::make_shared<CapturingLogSink>();
        setLogSink(sink);
        JsonPreferenceStore store(path);
        store.set("a", 1);
        setLogSink(nullptr);

        EXPECT_EQ(store.integerValue("a"), 1);
        EXPECT_FALSE(exists(path));
        auto entries = sink->entries();
        // One entry exactly: opening a store whose file is missing logs nothing, and one failed
        // write is reported once.
        ASSERT_EQ(entries.size(), 1u);
        EXPECT_EQ(entries[0].level, LogLevel::error);
        EXPECT_EQ(entries[0].category, "preferences");
        EXPECT_NE(entries[0].message.find(path), std::string::npos) << entries[0].message;
    });
}

// An unset, empty or relative XDG_CONFIG_HOME falls back to .config under HOME. A trailing slash
// on either variable must not double up, so "/cfg/" still gives "/cfg/novra".
TEST(PreferencesDirectoryTest, ConfigHomeWhenAbsoluteElseHome) {
    struct Case {
        std::optional<std::string> configHome;
        std::string home;
        std::string expected;
    };
    const Case cases[] = {
        {"/cfg", "/home/ana", "/cfg/novra"},
        {"/cfg/", "/home/ana", "/cfg/novra"},
        {std::nullopt, "/home/ana", "/home/ana/.config/novra"},
        {"", "/home/ana", "/home/ana/.config/novra"},
        {"relative/cfg", "/home/ana/", "/home/ana/.config/novra"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.configHome.value_or("(unset)"));
        // Declared inside the loop so that each case ends with the previous environment restored
        // before the next one is applied.
        test::ScopedEnvironment config("XDG_CONFIG_HOME", c.configHome);
        test::ScopedEnvironment home("HOME", c.home);
        EXPECT_EQ(preferencesDirectory(), c.expected);
    }
}

// The stores under test live for the whole process, so they are cleared on both sides of each
// test. config_ depends on dir_ and must stay declared after it. Both are still alive during
// TearDown, since members are destroyed later.
class ProcessPreferencesTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset() {
        setStandardPreferencesForTesting(nullptr);
        setGroupPreferencesForTesting(nullptr);
    }

    TempDir dir_;
    test::ScopedEnvironment config_{"XDG_CONFIG_HOME", dir_.path()};
};

// Follows one suite through a swap: repeated calls return the same object, a replacement takes
// over, and passing null removes the replacement so that the saved value is visible again.
TEST_F(ProcessPreferencesTest, SuitesLiveInTheirFilesAndCanBeSwappedForTests) {
    PreferenceStore& standard = standardPreferences();
    standard.set("where", "standard");
    groupPreferences().set("where", "group");
    EXPECT_EQ(&standardPreferences(), &standard);

    EXPECT_EQ(JsonPreferenceStore(dir_ / "novra/standard.json").stringValue("where"), "standard");
    EXPECT_EQ(JsonPreferenceStore(dir_ / "novra/group.veltrano.Novra.json").stringValue("where"), "group");
    EXPECT_TRUE(unusablePreferenceFiles().empty());

    auto replacement = std::make_shared<MemoryPreferenceStore>();
    setStandardPreferencesForTesting(replacement);
    EXPECT_EQ(&standardPreferences(), replacement.get());
    // Callers may keep the reference they were given, so swapping the store must not destroy the
    // object behind it.
    EXPECT_EQ(standard.stringValue("where"), "standard") << "an earlier reference stays usable";

    setStandardPreferencesForTesting(nullptr);
    EXPECT_EQ(standardPreferences().stringValue("where"), "standard");
}

TEST_F(ProcessPreferencesTest, OversizedFilesAreSetAsideAndBothSuitesStartEmptyFromTheirFiles) {
    FixtureTree tree(dir_.path());
    for (const char* name : {"novra/standard.json", "novra/group.veltrano.Novra.json"}) {
        ASSERT_EQ(::truncate(tree.fileWithContent(name, "").c_str(), 64LL << 30), 0);
    }

    PreferenceStore& standard = standardPreferences();
    PreferenceStore& group = groupPreferences();
    // The cast tells a file-backed store from the memory fallback. An oversized file can be moved
    // away, so both suites are expected to keep saving to disk.
    ASSERT_NE(dynamic_cast<JsonPreferenceStore*>(&standard), nullptr);
    ASSERT_NE(dynamic_cast<JsonPreferenceStore*>(&group), nullptr);
    EXPECT_NE(&standard, &group);
    standard.set("k", 1);
    group.set("k", 2);
    EXPECT_EQ(JsonPreferenceStore(dir_ / "novra/standard.json").integerValue("k"), 1);
    EXPECT_EQ(JsonPreferenceStore(dir_ / "novra/group.veltrano.Novra.json").integerValue("k"), 2);
    EXPECT_EQ(sizeOfOnly(dir_ / "novra", "standard.json.corrupt-"), 64LL << 30);
    EXPECT_EQ(sizeOfOnly(dir_ / "novra", "group.veltrano.Novra.json.corrupt-"), 64LL << 30);

    // Both are named, with where each went, for the application to tell the user.
    const std::vector<UnusablePreferenceFile> unusable = unusablePreferenceFiles();
    ASSERT_EQ(unusable.size(), 2u);
    const std::vector<std::string> names = {"standard.json", "group.veltrano.Novra.json"};
    for (std::size_t i = 0; i < names.size(); ++i) {
        EXPECT_EQ(unusable[i].path, dir_ / ("novra/" + names[i]));
        ASSERT_TRUE(unusable[i].setAsideAs.has_value());
        EXPECT_TRUE(unusable[i].setAsideAs->starts_with(unusable[i].path + ".corrupt-"))
            << *unusable[i].setAsideAs;
        EXPECT_EQ(sizeOfOnly(dir_ / "novra", names[i] + ".corrupt-"),
                  std::filesystem::file_size(*unusable[i].setAsideAs));
    }
    setStandardPreferencesForTesting(nullptr);
    setGroupPreferencesForTesting(nullptr);
    EXPECT_TRUE(unusablePreferenceFiles().empty()) << "a store replaced for testing has none";
}

TEST_F(ProcessPreferencesTest, UnusableFilesFallBackToMemoryAndTheGroupToTheStandardSuite) {
    FixtureTree tree(dir_.path());
    // A folder at the file's path cannot be read as a preference file, and the empty setAsideAs
    // values expected below show that it is not moved aside either.
    tree.folder("novra/standard.json");
    tree.folder("novra/group.veltrano.Novra.json");

    PreferenceStore& standard = standardPreferences();
    EXPECT_EQ(dynamic_cast<JsonPreferenceStore*>(&standard), nullptr);
    standard.set("k", 1);
    EXPECT_EQ(standard.integerValue("k"), 1);
    // Same object, not a copy: when the group has no usable file, its reads and writes land in the
    // standard suite.
    EXPECT_EQ(&groupPreferences(), &standard);
    EXPECT_EQ(entriesOf(dir_ / "novra/standard.json"), std::set<std::string>{});
    EXPECT_EQ(unusablePreferenceFiles(), (std::vector<UnusablePreferenceFile>{
                                             {dir_ / "novra/standard.json", std::nullopt},
                                             {dir_ / "novra/group.veltrano.Novra.json", std::nullopt}}));
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// Another process's file is only looked at: whatever it holds, it stays as it was and where it was.
TEST(ReadPreferenceFileTest, ReadsValuesWithoutEverTouchingTheFile) {
    // A missing file counts as readable and yields a store with no values, while damaged content
    // yields a null pointer. Callers can thus tell "nothing saved yet" from "could not be
    // understood".
    struct Case {
        const char* name;
        std::optional<std::string> content;  // none: no file
        bool readable;
        std::optional<std::int64_t> a;
    };
    const Case cases[] = {
        {"missing", std::nullopt, true, std::nullopt},
        {"valid", R"({"a": 7, "b": {"$data": "AQI="}})", true, 7},
        {"not json", "{not json", false, std::nullopt},
        {"not an object", "[1, 2]", false, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        if (c.content) FixtureTree(dir.path()).fileWithContent("group.json", *c.content);

        auto store = readPreferenceFile(dir / "group.json");

        ASSERT_EQ(store != nullptr, c.readable);
        if (store) {
            EXPECT_EQ(store->integerValue("a"), c.a);
        }
        // The count catches side effects in both directions: a damaged file must not gain a
        // set-aside sibling, and a missing one must not be created by looking for it.
        EXPECT_EQ(entriesOf(dir.path()).size(), c.content ? 1u : 0u);
        if (c.content) {
            EXPECT_EQ(readFileContent(dir / "group.json"), *c.content);
        }
    }
}

TEST(ReadPreferenceFileTest, KeepsDataValues) {
    TempDir dir;
    FixtureTree(dir.path()).fileWithContent("group.json", R"({"b": {"$data": "AQI="}})");
    auto store = readPreferenceFile(dir / "group.json");
    ASSERT_TRUE(store);
    // "AQI=" is base64 for the two bytes 1 and 2, so the read-only path decodes wrapped data as
    // the normal store does.
    EXPECT_EQ(store->dataValue("b"), (PreferenceData{1, 2}));
}

}  // namespace
}  // namespace novra
