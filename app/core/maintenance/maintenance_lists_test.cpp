/*
 * Checks the maintenance tasks and guided actions: their order, fields, translation, raw-value
 * conversion, and the equality and hash of an action. The fixture writes small German and French
 * tables to a temporary directory and points the localisation code at it. Tests that need a
 * certain language apply it first and then call makeAll, which builds a new list. The shared lists
 * returned by all are read only in a forked child, because their first read fixes their language
 * for the whole process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "app/core/language/localized.h"
#include "app/core/maintenance/guided_action.h"
#include "app/core/maintenance/maintenance_task.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Each test gets its own fixture object, and so its own directory and tables. The tables are
// deliberately small: German translates two titles and French one, and a text without an entry
// appears in English.
class MaintenanceListsTest : public ::testing::Test {
protected:
    void SetUp() override {
        writeTable("de.lproj", R"({"Empty the Trash": "Papierkorb entleeren",
                                   "Flush the DNS cache": "DNS-Cache leeren"})");
        writeTable("fr.lproj", R"({"Empty the Trash": "Vider la corbeille"})");
        // Set after both tables are written, so the files exist whenever the localisation code
        // comes to read them.
        setMainResourceDirectoryForTesting(resources_.path());
    }
    // The resource directory is process-wide, so it must not keep pointing at this test's
    // directory once the test has ended.
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }

    // The folder has to exist before the stream opens, since an ofstream does not create
    // directories. The stream is a temporary and closes with the statement, which flushes the
    // JSON.
    void writeTable(const std::string& folder, const std::string& json) {
        std::filesystem::create_directories(resources_ / folder);
        std::ofstream(resources_ / (folder + "/Localizable.json")) << json;
    }

    test::TempDir resources_;
};

TEST_F(MaintenanceListsTest, TasksKeepTheirOrderAndFields) {
    // The applied language outlasts a test, so English is chosen explicitly instead of relying on
    // which test ran before.
    applyLanguageBundle(AppLanguage::en);
    using I = MaintenanceTask::Impact;
    using K = MaintenanceTask::Kind;
    const auto tasks = MaintenanceTask::makeAll();
    // Stops the test on a wrong size, because the lines below index the vector without a bounds
    // check.
    ASSERT_EQ(tasks.size(), 2u);
    EXPECT_EQ(tasks[0].id, "repair.preferences");
    EXPECT_EQ(tasks[0].title, "Repair Corrupted Preferences");
    EXPECT_EQ(tasks[0].systemImage, "wrench.and.screwdriver");
    EXPECT_EQ(tasks[0].impact, I::low);
    EXPECT_TRUE(tasks[0].reversible);
    EXPECT_EQ(tasks[0].kind, K::repairPreferences);
    EXPECT_EQ(tasks[1].id, "trash.empty");
    EXPECT_EQ(tasks[1].title, "Empty the Trash");
    EXPECT_EQ(
        tasks[1].detail,
        "Permanently deletes what’s in the Trash and frees up the space. This is the only Novra action that "
        "can NOT be undone — review the Trash first.");
    EXPECT_EQ(tasks[1].systemImage, "trash");
    EXPECT_EQ(tasks[1].impact, I::high);
    EXPECT_FALSE(tasks[1].reversible);
    EXPECT_EQ(tasks[1].kind, K::emptyTrash);
}

TEST_F(MaintenanceListsTest, GuidedActionsKeepTheirOrderAddressesAndCommands) {
    applyLanguageBundle(AppLanguage::en);
    using R = GuidedAction::Reason;
    // The address and command are optionals so that the table can demand an absent value, which
    // does not compare equal to an empty string.
    struct Expected {
        const char* id;
        const char* title;
        R reason;
        std::optional<std::string> settings;
        std::optional<std::string> hint;
    };
    // This system's commands only: no action names a command this system does not have.
    const std::vector<Expected> expected = {
        {"guided.dns", "Flush the DNS cache", R::requiresRoot,
         "x-apple.systempreferences:com.apple.preference.network", "resolvectl flush-caches"},
        {"guided.spotlight", "Rebuild the Spotlight index", R::requiresRoot, std::nullopt, "sudo updatedb"},
        {"guided.launchservices", "Rebuild the Open With menu", R::requiresExternalTool, std::nullopt,
         "update-desktop-database ~/.local/share/applications"},
        {"guided.systemcaches", "Clean system-level caches", R::requiresSystemPaths, std::nullopt,
         "sudo apt-get clean"},
        {"guided.periodic", "Run periodic maintenance scripts", R::requiresRoot, std::nullopt,
         "sudo run-parts /etc/cron.daily && sudo run-parts /etc/cron.weekly && sudo run-parts "
         "/etc/cron.monthly"},
        {"guided.brewcommands", "Run brew autoremove and cleanup", R::requiresExternalTool, std::nullopt,
         "brew autoremove && brew cleanup --prune=all"},
    };
    const auto actions = GuidedAction::makeAll();
    // An ASSERT, since the loop uses the same index for both lists and a longer result would read
    // past the end of the expected rows.
    ASSERT_EQ(actions.size(), expected.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i].id, expected[i].id);
        EXPECT_EQ(actions[i].title, expected[i].title);
        // The wording of the explanation is left open; only its presence is required.
        EXPECT_FALSE(actions[i].explanation.empty());
        EXPECT_EQ(actions[i].reason, expected[i].reason) << expected[i].id;
        EXPECT_EQ(actions[i].settingsURLString, expected[i].settings) << expected[i].id;
        EXPECT_EQ(actions[i].terminalHint, expected[i].hint) << expected[i].id;
    }
}

TEST_F(MaintenanceListsTest, TextsAreTranslatedButIdentifiersAndCommandsAreNot) {
    applyLanguageBundle(AppLanguage::en);
    // These copies keep their English strings after the switch to German, which makes them the
    // reference for the fields that must not change.
    const auto englishTasks = MaintenanceTask::makeAll();
    const auto englishActions = GuidedAction::makeAll();
    applyLanguageBundle(AppLanguage::de);
    const auto tasks = MaintenanceTask::makeAll();
    const auto actions = GuidedAction::makeAll();

    // Index 1 is the Trash task and index 0 the DNS action, the two titles for which the German
    // table has an entry.
    EXPECT_EQ(tasks[1].title, "Papierkorb entleeren");
    EXPECT_EQ(actions[0].title, "DNS-Cache leeren");
    for (std::size_t i = 0; i < tasks.size(); ++i) {
        EXPECT_EQ(tasks[i].id, englishTasks[i].id);
        EXPECT_EQ(tasks[i].systemImage, englishTasks[i].systemImage);
    }
    for (std::size_t i = 0; i < actions.size(); ++i) {
        EXPECT_EQ(actions[i].id, englishActions[i].id);
        EXPECT_EQ(actions[i].settingsURLString, englishActions[i].settingsURLString);
        EXPECT_EQ(actions[i].terminalHint, englishActions[i].terminalHint);
    }
}

// The shared lists are made once per process, so this runs in a child whose first read is in German.
TEST_F(MaintenanceListsTest, SharedListsKeepTheLanguageOfTheirFirstRead) {
    // The child starts with a copy of the parent's memory, including any statics already built.
    // The test therefore depends on nothing in this process having called either all() earlier;
    // the other tests here use makeAll for their lists.
    const pid_t child = ::fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        applyLanguageBundle(AppLanguage::de);
        const auto& tasks = MaintenanceTask::all();
        const auto& actions = GuidedAction::all();
        // The child collects its checks in a bool and reports them through its exit status,
        // because a failed EXPECT would be recorded only in the child's copy of the test state. It
        // leaves through _exit, so it neither runs the remaining tests nor the parent's exit
        // handlers.
        bool ok = tasks[1].title == "Papierkorb entleeren" && actions[0].title == "DNS-Cache leeren";
        applyLanguageBundle(AppLanguage::fr);
        // The same address shows that the list was not replaced, and the German title shows that
        // its contents were not rewritten in place.
        ok = ok && &MaintenanceTask::all() == &tasks &&
             MaintenanceTask::all()[1].title == "Papierkorb entleeren";
        ok = ok && &GuidedAction::all() == &actions && GuidedAction::all()[0].title == "DNS-Cache leeren";
        // Proves that the switch to French took effect; without this, the German titles above
        // could simply mean that the language never changed.
        ok = ok && localized("Empty the Trash") == "Vider la corbeille";
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    // Waits for this very child, which also reaps it, before the status is read.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit; a child killed by a signal, such as in
    // a crash, fails here.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(MaintenanceRawValuesTest, ConversionIsExact) {
    using R = GuidedAction::Reason;
    using I = MaintenanceTask::Impact;
    struct ReasonCase {
        const char* raw;
        std::optional<R> expected;
    };
    for (const ReasonCase& c :
         {ReasonCase{"requiresRoot", R::requiresRoot},
          ReasonCase{"requiresSystemPaths", R::requiresSystemPaths},
          ReasonCase{"requiresExternalTool", R::requiresExternalTool},
          ReasonCase{"RequiresSystemPaths", std::nullopt}, ReasonCase{"", std::nullopt}}) {
        // The rows with nullopt cover wrong case and the empty string, which must not fall back to
        // some default reason.
        EXPECT_EQ(GuidedAction::reasonFromRaw(c.raw), c.expected) << c.raw;
        if (c.expected) {
            // Converts back as well, so both directions have to agree on the spelling; rejected
            // rows have no value to convert.
            EXPECT_EQ(rawValue(*c.expected), c.raw);
        }
    }
    struct ImpactCase {
        const char* raw;
        std::optional<I> expected;
    };
    // "moderate" stands for a near synonym and "Medium" for wrong case; both have to be refused.
    for (const ImpactCase& c :
         {ImpactCase{"low", I::low}, ImpactCase{"medium", I::medium}, ImpactCase{"high", I::high},
          ImpactCase{"moderate", std::nullopt}, ImpactCase{"Medium", std::nullopt}}) {
        EXPECT_EQ(MaintenanceTask::impactFromRaw(c.raw), c.expected) << c.raw;
        if (c.expected) {
            EXPECT_EQ(rawValue(*c.expected), c.raw);
        }
    }
}

TEST(GuidedActionTest, EveryFieldTakesPartInEqualityAndHash) {
    const GuidedAction base{"guided.x",        "Title", "Why", GuidedAction::Reason::requiresRoot,
                            "x-settings:pane", "cmd"};
    // Each change is applied alone to a new copy of the base, so a field left out of the
    // comparison or the hash cannot hide behind another. The command is changed twice, to absent
    // and to empty, because those two must also differ from each other.
    std::vector<std::function<void(GuidedAction&)>> changes = {
        [](GuidedAction& a) { a.id = "guided.y"; },
        [](GuidedAction& a) { a.title = "Other"; },
        [](GuidedAction& a) { a.explanation = "Other"; },
        [](GuidedAction& a) { a.reason = GuidedAction::Reason::requiresExternalTool; },
        [](GuidedAction& a) { a.settingsURLString = std::nullopt; },
        [](GuidedAction& a) { a.terminalHint = std::nullopt; },
        [](GuidedAction& a) { a.terminalHint = ""; },
    };
    const std::hash<GuidedAction> hash;
    // Starts with the hash of the base, so a change that leaves the hash as it was adds nothing to
    // the set.
    std::unordered_set<std::size_t> hashes{hash(base)};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        GuidedAction changed = base;
        changes[i](changed);
        EXPECT_NE(base, changed) << "change " << i;
        hashes.insert(hash(changed));
    }
    // Seven changes and the base have to give eight different hashes; two equal ones would leave
    // the set at seven or fewer.
    EXPECT_EQ(hashes.size(), changes.size() + 1);
    // A copy has its own string buffers, so equal hashes show that the contents are hashed and not
    // the addresses.
    EXPECT_EQ(hash(GuidedAction(base)), hash(base));
}

}  // namespace
}  // namespace novra
