// The Apps screen's words that depend on the model's values: the move button, the preview's subtitle,
// the inventory summary and the heading of an uninstall's results.

#include "app/features/apps/model/apps_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"

namespace novra {
namespace {

// Points the resource lookup at the source tree and then applies English, so the tests can spell
// out the expected sentences. NOVRA_SOURCE_DIR must be set in the environment, because a
// std::string is built from it directly. TearDown clears the directory override so that it does
// not outlast the test.
class AppsTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    void TearDown() override { setMainResourceDirectoryForTesting(std::nullopt); }
};

// Only the path, the size and the protection vary between tests. A candidate with a protection
// reason is one the preview leaves out of what it would remove.
Candidate appsTextCandidate(const std::string& path, std::optional<std::int64_t> size,
                            std::optional<std::string> protection = std::nullopt) {
    return Candidate{.id = Uuid::random(),
                     .path = path,
                     .sizeInBytes = size,
                     .category = CleanCategoryID{"applications.uninstall"},
                     .reason = "Selected app bundle",
                     .risk = RiskLevel::low,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::move(protection),
                     .identity = std::nullopt};
}

// Leaves the scope and the removal command at their defaults; a test that needs others sets them
// on the returned preview.
UninstallPreview toolPreview(std::vector<Candidate> candidates, bool running,
                             std::optional<std::string> version = "2.1") {
    return UninstallPreview{.app = {.url = "/home/u/Applications/Tool.AppImage",
                                    .name = "Tool",
                                    .bundleID = "com.example.tool",
                                    .version = std::move(version)},
                            .candidates = std::move(candidates),
                            .isRunning = running};
}

// Names and figures are wrapped in invisible direction marks inside sentences. Stripping them lets
// the expected strings be plain text.
std::string appsPlain(const QString& text) { return withoutIsolationMarks(text.toStdString()); }

TEST_F(AppsTextsTest, MoveButtonTitleCountsOnlyWhatWouldBeRemoved) {
    // Formatting the expected size with the same formatter keeps this test about which bytes are
    // counted, not about how a size is written.
    const std::string twoMB = formatByteCount(2'000'000);
    // Three of the four candidates count: 1,500,000 + 500,000 + 0 for the unknown size = 2,000,000
    // bytes. The protected 9,000,000 must show up in neither the count nor the sum.
    const std::vector<Candidate> some{appsTextCandidate("/a/Tool.AppImage", 1'500'000),
                                      appsTextCandidate("/a/cache", 500'000),
                                      appsTextCandidate("/a/unknown", std::nullopt),
                                      appsTextCandidate("/a/shared", 9'000'000, "Shared with Other")};
    // With nothing removable the title drops its parentheses instead of saying "0 items".
    const std::vector<Candidate> onlyProtected{appsTextCandidate("/a/shared", 9'000'000, "Shared")};
    struct Case {
        const char* name;
        UninstallPreview preview;
        std::string title;
    };
    // The running rows expect the same title with and without items, because that branch ignores
    // the count. The text the code looks up is "Quit and Move to Trash", while the English wording
    // expected here differs from it, so the lookup key must not be taken for the displayed title.
    const Case cases[] = {
        {"idle with items", toolPreview(some, false), "Move to Trash (3 items, " + twoMB + ")"},
        {"idle with nothing", toolPreview(onlyProtected, false), "Move to Trash"},
        {"running with items", toolPreview(some, true), "Quit the app to move it to the Trash"},
        {"running with nothing", toolPreview(onlyProtected, true), "Quit the app to move it to the Trash"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(appsPlain(moveButtonTitle(c.preview, AppLanguage::en)), c.title) << c.name;
    }
}

TEST_F(AppsTextsTest, SubtitleJoinsTheCountTheIdentifierAndTheVersionThatExist) {
    const std::vector<Candidate> one{appsTextCandidate("/a/Tool.AppImage", 10)};
    EXPECT_EQ(appsPlain(previewSubtitle(toolPreview(one, false), AppLanguage::en)),
              "1 item will be moved to the Trash · com.example.tool · Version 2.1");
    // Without an identifier and a version only the count remains, with no separator dangling after
    // it, and zero takes the plural form.
    UninstallPreview bare = toolPreview({}, false, std::nullopt);
    bare.app.bundleID.reset();
    EXPECT_EQ(appsPlain(previewSubtitle(bare, AppLanguage::en)), "0 items will be moved to the Trash");
}

TEST_F(AppsTextsTest, InventorySummaryGivesTheMatchesOrTheReminder) {
    // The 5 must not appear: outside a search the match count is ignored.
    EXPECT_EQ(appsPlain(inventorySummary(false, 5)),
              "Read-only listing — removal always goes through a preview.");
    // A search without matches still reports its number and does not fall back to the reminder.
    EXPECT_EQ(appsPlain(inventorySummary(true, 0)), "0 match the search");
    EXPECT_EQ(appsPlain(inventorySummary(true, 3)), "3 match the search");
}

// What the preview says it will do follows what the uninstall takes: the app's own files, only the data
// of an app a package manager owns, or a user Flatpak that Flatpak uninstalls.
TEST_F(AppsTextsTest, ThePreviewsWordsFollowWhatTheUninstallTakes) {
    const std::string oneKB = formatByteCount(1'000);
    const std::vector<Candidate> data{appsTextCandidate("/home/u/.config/paint", 1'000)};
    struct Case {
        UninstallScope scope;
        std::string command;
        std::string button;
        std::string title;
        std::string message;
        std::string caption;
        std::string success;
    };
    // The dataOnly scope appears twice, with and without a removal command, and only the caption
    // differs between the two rows. The userFlatpak row is the one where the button and the title
    // drop the count, although the preview holds the same single candidate.
    const Case cases[] = {
        {UninstallScope::ownFiles, "", "Move to Trash (1 item, " + oneKB + ")", "Move 1 item to the Trash?",
         "The app and the leftovers shown in the preview go to the Trash. Nothing is deleted permanently.",
         "", "Tool moved to the Trash — " + oneKB + " freed."},
        {UninstallScope::dataOnly, "sudo apt remove tool", "Move to Trash (1 item, " + oneKB + ")",
         "Move 1 item to the Trash?",
         "Only the data it keeps in your home goes to the Trash. The app itself stays installed.",
         "Remove the app itself with this command:",
         "Tool: its data moved to the Trash — " + oneKB + " freed."},
        {UninstallScope::dataOnly, "", "Move to Trash (1 item, " + oneKB + ")", "Move 1 item to the Trash?",
         "Only the data it keeps in your home goes to the Trash. The app itself stays installed.", "",
         "Tool: its data moved to the Trash — " + oneKB + " freed."},
        {UninstallScope::userFlatpak, "flatpak uninstall --user org.example.Tool", "Uninstall",
         "Uninstall Tool?",
         "Flatpak uninstalls the app for your account, and the data it keeps in your home goes to the Trash.",
         "Novra runs this command when you confirm:",
         "Tool uninstalled; its data moved to the Trash — " + oneKB + " freed."},
    };
    for (const Case& c : cases) {
        UninstallPreview preview = toolPreview(data, false);
        preview.app.scope = c.scope;
        preview.app.removalCommand = c.command;
        // Rows without a command are told apart in a failure message by the number of their scope.
        const std::string trace = c.command.empty() ? std::to_string(int(c.scope)) : c.command;
        EXPECT_EQ(appsPlain(moveButtonTitle(preview, AppLanguage::en)), c.button) << trace;
        EXPECT_EQ(appsPlain(confirmationTitle(preview, AppLanguage::en)), c.title) << trace;
        EXPECT_EQ(appsPlain(confirmationMessage(preview)), c.message) << trace;
        EXPECT_EQ(appsPlain(commandCaption(preview)), c.caption) << trace;
        EXPECT_EQ(appsPlain(uninstallSuccessMessage("Tool", 1'000, c.scope)), c.success) << trace;
        // Only an app that goes as its own files has a bundle path. The empty path of the other
        // scopes is what makes resultsHeading and isCompleteUninstall skip their bundle check.
        EXPECT_EQ(preview.bundlePath(), c.scope == UninstallScope::ownFiles ? preview.app.url : "") << trace;
        EXPECT_TRUE(preview.hasWork()) << trace;
        // With no candidates left, only a user Flatpak still has something to do, since its
        // uninstall command runs regardless of any data.
        preview.candidates.clear();
        EXPECT_EQ(preview.hasWork(), c.scope == UninstallScope::userFlatpak) << trace;
    }
}

// The size defaults to 100 for tests that look only at outcomes, and the finish time stays
// value-initialized because the texts under test do not read it.
OperationResult appsHandled(const std::string& path, OperationOutcome outcome,
                            std::optional<std::int64_t> size = 100) {
    return OperationResult{
        .candidate = appsTextCandidate(path, size), .outcome = std::move(outcome), .finishedAt = {}};
}

// Checks the heading and isCompleteUninstall against the same results, because the two follow
// different rules: a missing item makes the heading warn but leaves the run complete.
TEST_F(AppsTextsTest, ResultsHeadingSaysWhatWasLeftAndWhetherTheBundleWent) {
    const std::string bundle = "/home/u/Applications/Tool.AppImage";
    struct Case {
        const char* name;
        std::vector<OperationResult> results;
        std::string heading;
        UninstallResultsHeading::Tone tone;
        std::size_t rows;
        bool complete;
        // Left unset, the row uses the default bundle; an empty string is a separate case and
        // means that the run had no bundle to move.
        std::optional<std::string> bundle = std::nullopt;  // the app's bundle when not the default
    };
    // Two pairs of rows are worth reading together. An empty result list is incomplete when a
    // bundle was expected but a full success when only data was to go. A missing leftover keeps
    // the run complete, while a failed one does not, although both give "1 of 2 items removed".
    // The "everything went" row adds a slash to the bundle's path to show that paths are compared
    // in standardised form.
    const Case cases[] = {
        {"one refused",
         {appsHandled(bundle, OperationOutcome::trashed()), appsHandled("/c", OperationOutcome::trashed()),
          appsHandled("/p", OperationOutcome::refusedProtected("Protegido"))},
         "2 of 3 items removed. The rest is listed below.",
         UninstallResultsHeading::Tone::warning,
         1,
         false},
        {"refused as a whole",
         {appsHandled(bundle, OperationOutcome::refusedProtected("x")),
          appsHandled("/c", OperationOutcome::refusedProtected("x"))},
         "0 of 2 items removed. The rest is listed below.",
         UninstallResultsHeading::Tone::warning,
         2,
         false},
        {"a leftover gone before the run",
         {appsHandled(bundle, OperationOutcome::trashed()),
          appsHandled("/c", OperationOutcome::skippedMissing())},
         "1 of 2 items removed. The rest is listed below.",
         UninstallResultsHeading::Tone::warning,
         1,
         true},
        {"everything listed went but not the bundle",
         {appsHandled("/c", OperationOutcome::trashed()), appsHandled("/d", OperationOutcome::trashed())},
         "Tool itself was not moved to the Trash.",
         UninstallResultsHeading::Tone::warning,
         0,
         false},
        {"everything went",
         {appsHandled(bundle + "/", OperationOutcome::trashed()),
          appsHandled("/c", OperationOutcome::trashed())},
         "Done — everything went to the Trash.",
         UninstallResultsHeading::Tone::success,
         0,
         true},
        {"nothing handled",
         {},
         "Tool itself was not moved to the Trash.",
         UninstallResultsHeading::Tone::warning,
         0,
         false},
        // Without a bundle only the app's data goes: nothing left is a complete run.
        {"only data, all went",
         {appsHandled("/c", OperationOutcome::trashed()),
          appsHandled("/d", OperationOutcome::skippedMissing())},
         "1 of 2 items removed. The rest is listed below.",
         UninstallResultsHeading::Tone::warning,
         1,
         true,
         ""},
        {"only data, one failed",
         {appsHandled("/c", OperationOutcome::trashed()),
          appsHandled("/d", OperationOutcome::failed("busy"))},
         "1 of 2 items removed. The rest is listed below.",
         UninstallResultsHeading::Tone::warning,
         1,
         false,
         ""},
        {"only data, nothing to move",
         {},
         "Done — everything went to the Trash.",
         UninstallResultsHeading::Tone::success,
         0,
         true,
         ""},
    };
    for (const Case& c : cases) {
        // value_or replaces only an unset bundle, so the empty string of the data-only rows
        // reaches the functions unchanged.
        const std::string path = c.bundle.value_or(bundle);
        const UninstallResultsHeading heading = resultsHeading(c.results, path, "Tool");
        EXPECT_EQ(appsPlain(heading.text), c.heading) << c.name;
        EXPECT_EQ(heading.tone, c.tone) << c.name;
        EXPECT_EQ(heading.leftovers.size(), c.rows) << c.name;
        EXPECT_EQ(isCompleteUninstall(c.results, path), c.complete) << c.name;
    }
}

TEST_F(AppsTextsTest, OutcomeLinesAndTheFreedAmount) {
    // This reason is expected to come back from refusalReasonText unchanged.
    EXPECT_EQ(outcomeText(OperationOutcome::refusedProtected("Item protegido")).toStdString(),
              "Refused: Item protegido");
    EXPECT_EQ(outcomeText(OperationOutcome::failed("Permission denied")).toStdString(),
              "Failed: Permission denied");
    EXPECT_EQ(outcomeText(OperationOutcome::skippedMissing()).toStdString(),
              "No longer existed when removal ran.");
    // An item that went needs no explanation, so its line is empty.
    EXPECT_TRUE(outcomeText(OperationOutcome::trashed()).isEmpty());

    // Only /a contributes: 300, plus 0 for the unknown size of /b. The 5000 of /c stays out
    // because that item was no longer there to be trashed.
    const std::vector<OperationResult> results{appsHandled("/a", OperationOutcome::trashed(), 300),
                                               appsHandled("/b", OperationOutcome::trashed(), std::nullopt),
                                               appsHandled("/c", OperationOutcome::skippedMissing(), 5000)};
    EXPECT_EQ(trashedBytes(results), 300);
    // Without a scope argument the wording is that of an app removed with its own files, and a
    // freed amount of zero is still stated.
    EXPECT_EQ(appsPlain(uninstallSuccessMessage("Tool", 0)),
              "Tool moved to the Trash — " + formatByteCount(0) + " freed.");
}

TEST_F(AppsTextsTest, AnAppsNameInASentenceTurnsNothingAround) {
    // U+202E is the right-to-left override: displayed raw, it would show the end of this name as
    // "exe.jpg" and could also reverse the words that follow it in a sentence.
    const std::string trick = "Holiday\u202egpj.exe";
    const std::string shown = isolatedName(trick);
    // The one result was trashed but is not "/bundle", which leads resultsHeading to the branch
    // that puts the app's name into its text.
    const std::vector<OperationResult> left{appsHandled("/a", OperationOutcome::trashed(), 1)};
    const std::string sentences[] = {
        uninstallSuccessMessage(trick, 0).toStdString(),
        resultsHeading(left, "/bundle", trick).text.toStdString(),
    };
    for (const std::string& sentence : sentences) {
        // The name must appear exactly as isolatedName returns it, and the next check makes sure
        // that the raw override character is nowhere in the sentence.
        EXPECT_NE(sentence.find(shown), std::string::npos) << sentence;
        EXPECT_EQ(sentence.find("\u202e"), std::string::npos) << sentence;
    }
}

}  // namespace
}  // namespace novra
