/*
 * Tests the command-line answer to the purge intent at three levels: the functions called with
 * string streams and a fake helper, the launcher entry read as text, and the built application run
 * as a process. The function tests compare the exit status or the returned answer, the text
 * written and, where it matters, the requests the helper logged. One test changes the language and
 * the resource directory for the process and has to undo both before it ends.
 */
#include "app/features/maintenance/admin/model/purge_memory_intent_command.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "app/core/language/localized.h"
#include "shared/intents/purge_memory_intent.h"
#include "tests/support/admin_test_support.h"
#include "tests/support/fake_privileged_helper.h"
#include "tests/support/run_tool.h"

namespace novra {
namespace {

using namespace std::chrono_literals;

// The arguments as the stream overload expects them, with the program name already removed.
const std::vector<std::string_view> kPurgeCommand = {"--intent", "free-inactive-memory"};

// Each row sets the status the client reads and the helper's reply, then states the result.
// Exactly one of `out` and `err` is filled in each row, and exit code 1 goes with `err`.
TEST(PurgeMemoryIntentCommandTest, PrintsTheAnswerOfTheHelperAndExitsWithItsStatus) {
    struct Case {
        const char* name;
        HelperServiceStatus status;
        std::optional<MaintenanceResult> reply;  // none: the helper stays silent
        int exitCode;
        const char* out;
        const char* err;
        std::size_t requests;
    };
    const Case cases[] = {
        {"success", HelperServiceStatus::enabled, MaintenanceResult{true, "Pressão de memória liberada."}, 0,
         "Inactive memory was returned to the system.\n", "", 1},
        {"failure", HelperServiceStatus::enabled,
         MaintenanceResult{false, "a ferramenta terminou com código 1"}, 1, "",
         "a ferramenta terminou com código 1\n", 1},
        {"failure without a message", HelperServiceStatus::enabled, MaintenanceResult{false, std::nullopt}, 1,
         "", "the operation failed\n", 1},
        // Only the client's deadline ends the call.
        {"silence", HelperServiceStatus::enabled, std::nullopt, 1, "",
         "Couldn't connect to the helper: The helper did not answer in time.\n", 1},
        // Not ready is an answer, not an error, and the helper is not contacted.
        {"waiting for approval", HelperServiceStatus::requiresApproval, MaintenanceResult{true, std::nullopt},
         0, "Open Novra to install or approve the helper first.\n", "", 0},
        {"not installed", HelperServiceStatus::notRegistered, MaintenanceResult{true, std::nullopt}, 0,
         "Open Novra to install or approve the helper first.\n", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AdminFixture fixture;
        fixture.status->value = c.status;
        // The helper listens in the cases that are not ready as well, so an empty log there shows
        // that the client chose not to connect, not that it found nothing to connect to.
        test::FakePrivilegedHelper helper(fixture.socketPath(), c.reply);
        ASSERT_TRUE(helper.bound());
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runIntentCommandLine(kPurgeCommand, *fixture.client(/*deadline=*/200ms), out, err),
                  c.exitCode);
        EXPECT_EQ(out.str(), c.out);
        EXPECT_EQ(err.str(), c.err);
        const auto requests = helper.requests();
        ASSERT_EQ(requests.size(), c.requests);
        // The rows that are not ready log nothing, so they have no first entry to read.
        if (!requests.empty()) {
            EXPECT_EQ(requests[0].operation, "memory.purge");
        }
    }
}

TEST(PurgeMemoryIntentCommandTest, AHelperGoneBetweenTheReadingAndTheRunIsAnError) {
    // Ready when the intent looks, gone when the client checks again before connecting.
    class VanishingStatus final : public HelperServiceStatusSource {
    public:
        HelperServiceStatus status() const override {
            // The first read sees 0 and reports enabled; each later one reports notRegistered. The
            // check in `performPurgeMemoryIntent` uses up the first read, so the client's own
            // check inside `run` gets the second.
            return reads_++ == 0 ? HelperServiceStatus::enabled : HelperServiceStatus::notRegistered;
        }

    private:
        // Mutable because the interface makes `status` const, while each read has to be counted.
        mutable int reads_ = 0;
    };
    test::AdminFixture fixture;
    test::FakePrivilegedHelper helper(fixture.socketPath(), MaintenanceResult{true, std::nullopt});
    // Built by hand because it needs its own status source. The server uid is this process's
    // effective user, under which the fake helper listens.
    const PrivilegedServiceClient client(std::make_shared<VanishingStatus>(), fixture.registrar,
                                         {.socketPath = fixture.socketPath(),
                                          .serverUid = ::geteuid(),
                                          .applicationFolder = fixture.dir.path()});
    // Comparing the whole variant requires the error alternative: had the first check already seen
    // the helper gone, the answer would be the dialog string and the comparison would fail.
    EXPECT_EQ(performPurgeMemoryIntent(client),
              (std::variant<std::string, PrivilegedServiceClient::PrivilegedError>(
                  PrivilegedServiceClient::PrivilegedError::notReady())));
    EXPECT_TRUE(helper.requests().empty());
}

// The first two rows are no intent request and give no status. The other three start with
// "--intent" but have no name, a wrong name or one argument too many, and give 2.
TEST(PurgeMemoryIntentCommandTest, OtherCommandLinesAreLeftToTheApplicationOrRefused) {
    test::AdminFixture fixture;
    const auto client = fixture.client();
    struct Case {
        std::vector<std::string_view> arguments;
        std::optional<int> status;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{"novra://preview"}, std::nullopt},
        {{"--intent"}, 2},
        {{"--intent", "free-memory"}, 2},
        {{"--intent", "free-inactive-memory", "extra"}, 2},
    };
    for (const Case& c : cases) {
        std::ostringstream out;
        std::ostringstream err;
        EXPECT_EQ(runIntentCommandLine(c.arguments, *client, out, err), c.status) << c.arguments.size();
        EXPECT_EQ(out.str(), "");
        // Something is written to `err` exactly when a status is returned: a refusal has to
        // explain itself, while a start left to the application must print nothing.
        EXPECT_EQ(err.str().empty(), !c.status.has_value());
    }
}

TEST(PurgeMemoryIntentCommandTest, AnswersInTheInterfaceLanguage) {
    test::AdminFixture fixture;
    // An unregistered helper leads to the fixed dialog without a connection, so this test needs no
    // fake helper.
    fixture.status->value = HelperServiceStatus::notRegistered;
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    applyLanguageBundle(AppLanguage::de);
    std::ostringstream out;
    std::ostringstream err;
    runIntentCommandLine(kPurgeCommand, *fixture.client(), out, err);
    // The first call writes only to `out` and this one only to `err`, so one pair of streams can
    // hold both answers.
    runIntentCommandLine(std::vector<std::string_view>{"--intent", "x"}, *fixture.client(), out, err);
    // Undone before the test ends because other tests in this process compare English text.
    applyLanguageBundle(std::nullopt);
    setMainResourceDirectoryForTesting(std::nullopt);
    EXPECT_EQ(out.str(), "Öffne Novra, um das Hilfsprogramm zuerst zu installieren oder zu erlauben.\n");
    EXPECT_EQ(err.str(), "Unbekannter Intent: „x“\nnovra --intent free-inactive-memory\n");
}

TEST(PurgeMemoryIntentCommandTest, TheLauncherEntryOffersTheIntentAsAnAction) {
    std::ifstream stream(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources/novra.desktop");
    std::string group;
    std::map<std::string, std::map<std::string, std::string>> groups;
    for (std::string line; std::getline(stream, line);) {
        // The header is kept with its brackets as the key of its group. Other lines are split at
        // the first '=', so a value may itself contain one, and "Name[de]=X" is stored under
        // "Name[de]". Lines without '=' are skipped.
        if (line.starts_with('[')) {
            group = line;
        } else if (const auto equals = line.find('='); equals != std::string::npos) {
            groups[group][line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    const std::string action(PurgeMemoryIntent::kCommandLineName);
    // Items in the Actions list end with a semicolon, so the expected value is
    // "free-inactive-memory;". The same name has to appear in the header of the action's own
    // group.
    EXPECT_EQ(groups["[Desktop Entry]"]["Actions"], action + ";");
    // A missing group is created empty by the lookup, so its absence shows up as failed
    // comparisons below.
    auto& entry = groups["[Desktop Action " + action + "]"];
    EXPECT_EQ(entry["Name"], PurgeMemoryIntent::kTitle);
    EXPECT_EQ(entry["Name[de]"], "Inaktiven Speicher freigeben");
    EXPECT_EQ(entry["Exec"], "novra --intent " + action);
}

TEST(PurgeMemoryIntentCommandTest, TheApplicationAnswersTheIntentBeforeOpeningAWindow) {
    // An unknown intent name reaches no helper, so the installed system's helper is never called here.
    // Without a display, too: the answer needs none.
    const auto run = test::runTool({NOVRA_APP_EXECUTABLE, "--intent", "no-such-intent"}, {"LANG=C.UTF-8"});
    EXPECT_EQ(run.exitCode, 2);
    // The application writes this text to its standard error, so `output` has to include that
    // stream.
    EXPECT_EQ(run.output, "Unknown intent: “no-such-intent”\nnovra --intent free-inactive-memory\n");
}

}  // namespace
}  // namespace novra
