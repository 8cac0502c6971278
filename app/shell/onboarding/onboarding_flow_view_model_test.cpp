/*
 * Checks the state behind the first-run flow without drawing it: which steps are detected, what
 * the header and footer offer, how requests change that, and when completion is stored. The model
 * tests build a fixture machine and hand its services to the model, so the scripted picker,
 * broker, settings opener and defaults can be read from outside while the model runs. Where the
 * sandbox variable matters it is set before the model is built, because the folder steps begin
 * ungranted with it and settled without it. Folder requests are answered within the call, but
 * permission requests finish in the event loop, so those tests process events before they read an
 * outcome.
 */
#include "app/shell/onboarding/onboarding_flow_view_model.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/access/roots/capability.h"
#include "app/core/language/app_language.h"
#include "app/core/language/localized.h"
#include "app/shell/onboarding/onboarding_test_machine.h"
#include "tests/support/qt_wait.h"
#include "tests/support/scoped_environment.h"

namespace novra {
namespace {

using Step = OnboardingFlowViewModel::Step;
using Action = OnboardingFlowViewModel::PrimaryAction;
using test::OnboardingMachine;

// What is left on a machine with neither Homebrew nor another volume. Detection adds homebrew
// after applications and volumes after that, so one of them makes six steps and both make seven.
const std::vector<Step> kFiveSteps{Step::welcome, Step::home, Step::applications, Step::systemPermissions,
                                   Step::summary};

// One fixture layout and the exact step order it must lead to. The comparison is between whole
// vectors, so a step in the wrong place fails just like a missing one.
struct DetectionCase {
    const char* name;
    std::function<void(test::FixtureTree&)> build;  // on an empty machine root
    std::vector<Step> steps;
};

// Homebrew counts only when its Cellar is a real folder, and volumes count only when one of the
// roots holds an entry that is not hidden. The cases that expect five steps are the near misses of
// those two rules.
TEST(OnboardingStepsTest, FollowTheHomebrewCellarAndTheMountedVolumes) {
    const std::vector<DetectionCase> cases = {
        {"nothing", [](test::FixtureTree&) {}, kFiveSteps},
        {"a Cellar",
         [](test::FixtureTree& t) { t.folder("brew/Cellar"); },
         {Step::welcome, Step::home, Step::applications, Step::homebrew, Step::systemPermissions,
          Step::summary}},
        {"a Cellar that is a file", [](test::FixtureTree& t) { t.file("brew/Cellar"); }, kFiveSteps},
        // As everywhere a Homebrew prefix is looked for, a Cellar is never reached through a link.
        {"a Cellar that is a link to a folder",
         [](test::FixtureTree& t) { t.symlink("brew/Cellar", t.folder("elsewhere/Cellar")); }, kFiveSteps},
        {"a mounted volume",
         [](test::FixtureTree& t) { t.folder("media/Backup"); },
         {Step::welcome, Step::home, Step::applications, Step::volumes, Step::systemPermissions,
          Step::summary}},
        {"only hidden entries",
         [](test::FixtureTree& t) {
             // A hidden folder and a hidden file together show that neither kind of dot entry adds
             // the volumes step.
             t.folder("media/.Trash-0");
             t.file("media/.keep");
         },
         kFiveSteps},
        {"a volume under the second root",
         [](test::FixtureTree& t) { t.folder("mnt/usb"); },
         {Step::welcome, Step::home, Step::applications, Step::volumes, Step::systemPermissions,
          Step::summary}},
        {"both",
         [](test::FixtureTree& t) {
             // Both findings at once fix their relative order: homebrew comes before volumes.
             t.folder("brew/Cellar");
             t.folder("media/Backup");
         },
         {Step::welcome, Step::home, Step::applications, Step::homebrew, Step::volumes,
          Step::systemPermissions, Step::summary}},
    };
    for (const DetectionCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case keeps a Cellar or volume built for one from being found by
        // the next.
        test::TempDir dir;
        test::FixtureTree tree(dir.path());
        c.build(tree);
        GrantedRootStore::Folders folders;
        // The lambda holds the tree by reference, which works because the tree lives to the end of
        // the loop body, past the detection call.
        folders.homebrew = [&] { return tree.path("brew"); };
        // The first root does not exist at all, which must count as listing nothing.
        folders.volumeRoots = {tree.path("run-media"), tree.path("media"), tree.path("mnt")};
        // Detection needs only the folders to look in, so no model or machine is built here.
        EXPECT_EQ(OnboardingFlowViewModel::detectSteps(folders), c.steps);
    }
}

// Steps can disappear while the user stands on a later one. The index then has to be pulled back,
// or it would point past the end of the shorter list.
TEST(OnboardingStepsTest, RedetectingKeepsTheIndexWithinTheSteps) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    OnboardingMachine machine({.homebrew = true, .externalVolume = true});
    OnboardingFlowViewModel model(machine.services());
    // The indexes below count on seven steps, so the test stops here if the fixture yields another
    // number.
    ASSERT_EQ(model.steps().size(), 7u);
    // Six calls lead from index 0 to index 6, and the other four must change nothing.
    for (int i = 0; i < 10; ++i) model.advance();
    EXPECT_EQ(model.stepIndex(), 6) << "advancing never moves past the last step";
    EXPECT_EQ(model.currentStep(), Step::summary);

    // Removing the Cellar and the only volume takes both optional steps away, from seven down to
    // five.
    std::filesystem::remove_all(machine.homebrew + "/Cellar");
    std::filesystem::remove_all(machine.mountRoot + "/Backup");
    model.redetectSteps();
    EXPECT_EQ(model.steps(), kFiveSteps);
    // Index 6 lies outside a list of five, so it is cut to the last valid one, 4, which is again
    // the summary.
    EXPECT_EQ(model.stepIndex(), 4);
    EXPECT_EQ(model.currentStep(), Step::summary);
}

// What the header and footer offer on a step.
struct Offer {
    bool back;
    bool skip;
    Action primary;
    // The default comparison lets a single expectation check all three answers together.
    friend bool operator==(const Offer&, const Offer&) = default;
};

// Takes the three answers from the model at one moment, so a test can compare them with a literal
// row.
Offer offerOf(const OnboardingFlowViewModel& model) {
    return {model.canGoBack(), model.showsSkip(), model.primaryAction()};
}

// GoogleTest finds this overload through the argument's namespace and uses it in failure messages.
// The action is printed as its number.
void PrintTo(const Offer& offer, std::ostream* out) {
    *out << "back " << offer.back << " skip " << offer.skip << " primary " << static_cast<int>(offer.primary);
}

// Walks the whole flow twice: first without any grant to record what every step offers, then over
// the four folder steps again, granting each one.
TEST(OnboardingFooterTest, OffersSkipAndChooseUntilAFolderIsGrantedThenContinue) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    OnboardingMachine machine({.homebrew = true, .externalVolume = true});
    OnboardingFlowViewModel model(machine.services());
    const std::vector<Offer> ungranted = {
        {false, false, Action::advance},     // welcome
        {true, true, Action::chooseFolder},  // home
        {true, true, Action::chooseFolder},  // applications
        {true, true, Action::chooseFolder},  // homebrew
        {true, true, Action::chooseFolder},  // volumes
        {true, true, Action::none},          // system permissions
        {true, false, Action::finish},       // summary
    };
    // The loop also advances from the summary, where the call has no effect, so the model is still
    // on index 6 when the walk back begins.
    for (std::size_t index = 0; index < ungranted.size(); ++index) {
        SCOPED_TRACE(index);
        EXPECT_EQ(offerOf(model), ungranted[index]);
        model.advance();
    }

    // Each folder grant turns its step into "Continue" alone; the flow does not move by itself.
    machine.picker.add(machine.home);
    // The answers are queued in step order and each request uses up one, so home, applications,
    // Homebrew and the mount root match steps 1 to 4.
    machine.picker.add(machine.applications);
    machine.picker.add(machine.homebrew);
    machine.picker.add(machine.mountRoot);
    while (model.stepIndex() > 1) model.goBack();
    // Indexes 1 to 4 are the folder steps. Welcome at 0, the permissions at 5 and the summary at 6
    // ask for no folder.
    for (int index = 1; index <= 4; ++index) {
        SCOPED_TRACE(index);
        // The optional is read without a check, which holds because these four steps each stand
        // for a folder capability.
        const Capability capability = *OnboardingFlowViewModel::capabilityOf(model.currentStep());
        model.requestAccess(capability);
        EXPECT_TRUE(model.hasAccess(capability));
        // The grant must leave the user on the same step, and only the advance below moves on.
        EXPECT_EQ(model.stepIndex(), index);
        EXPECT_EQ(offerOf(model), (Offer{true, false, Action::advance}));
        model.advance();
    }
    // Four grants took four panels, so no request asked twice and the first walk opened none.
    EXPECT_EQ(machine.picker.requests().size(), 4u);
}

// Without the sandbox variable the folders count as accessible from the start, so the folder steps
// offer only the way on and no panel is ever needed.
TEST(OnboardingFooterTest, OutsideTheSandboxEveryFolderStepIsAlreadySettled) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", std::nullopt);
    OnboardingMachine machine({.homebrew = true, .externalVolume = true});
    OnboardingFlowViewModel model(machine.services());
    for (Step step : {Step::home, Step::applications, Step::homebrew, Step::volumes}) {
        model.advance();
        // The expectation below belongs to this step, so a wrong order ends the test at once.
        ASSERT_EQ(model.currentStep(), step);
        EXPECT_EQ(offerOf(model), (Offer{true, false, Action::advance}));
    }
    for (const Capability& capability : model.summaryCapabilities()) {
        // Full Disk Access is a system permission and not one of the folder steps, so this test
        // leaves it out.
        if (capability.kind() != Capability::Kind::fullDisk) {
            EXPECT_TRUE(model.hasAccess(capability));
        }
    }
    // The access was there without a single panel being opened.
    EXPECT_TRUE(machine.picker.requests().empty());
}

// Each request gets a folder that does not match what was asked for, or no folder at all. Access
// is refused in all four cases, but the notice depends on the step.
TEST(OnboardingWrongFolderTest, OnlyTheHomeHomebrewAndVolumeStepsShowTheNotice) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    OnboardingMachine machine({.homebrew = true, .externalVolume = true});
    OnboardingFlowViewModel model(machine.services());
    const Capability home = Capability::home();
    const Capability applications = Capability::root(GrantedRoot::applications);
    const Capability homebrew = Capability::root(GrantedRoot::homebrew);
    const Capability volumes = Capability::root(GrantedRoot::externalVolumes);

    // A folder inside the home folder is not accepted as the home folder.
    machine.picker.add(machine.home + "/Documents");
    model.requestAccess(home);
    EXPECT_TRUE(model.showsWrongFolder(home));
    EXPECT_FALSE(model.hasAccess(home));

    machine.picker.add(machine.home);
    model.requestAccess(applications);
    EXPECT_FALSE(model.showsWrongFolder(applications)) << "the Applications step never shows the notice";
    EXPECT_FALSE(model.hasAccess(applications));

    // This is the last queued answer, so the volumes request further down finds none and comes
    // back as cancelled.
    machine.picker.add(machine.home);
    model.requestAccess(homebrew);
    EXPECT_TRUE(model.showsWrongFolder(homebrew));
    // The notice belongs to the capability that was asked for and does not appear on the other
    // steps.
    EXPECT_FALSE(model.showsWrongFolder(volumes));

    // A cancelled panel clears the last notice and changes nothing else.
    model.requestAccess(volumes);
    EXPECT_FALSE(model.showsWrongFolder(homebrew));
    EXPECT_FALSE(model.hasAccess(volumes));
}

// Looks an item up in the shared table. There is no check for a failed search, so the id has to be
// one the table lists.
const PermissionItem& permissionItem(PermissionID id) {
    const auto& items = PermissionItem::all();
    return *std::find_if(items.begin(), items.end(), [id](const PermissionItem& i) { return i.id == id; });
}

// Follows one request from start to end: the busy state and its signal come within the call, the
// outcome only once events are processed. A second request made in between is dropped.
TEST(OnboardingPermissionsTest, ARequestDisablesTheOthersUntilItsOutcomeIsRecorded) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    OnboardingMachine machine;
    OnboardingFlowViewModel model(machine.services());
    while (model.currentStep() != Step::systemPermissions) model.advance();
    // Full Disk Access has no counterpart on this system: it reads as granted before any request, in
    // the step and in the summary, and is never requested.
    EXPECT_EQ(machine.broker->fullDiskStatus(), PermissionStatus::granted);
    EXPECT_TRUE(model.isPermissionGranted(PermissionID::fullDiskAccess));
    EXPECT_FALSE(model.isPermissionGranted(PermissionID::notifications));
    // The counter is connected after the walk to this step, so it counts only what the requests
    // cause.
    int changes = 0;
    QObject::connect(&model, &OnboardingFlowViewModel::changed, [&] { ++changes; });

    model.requestPermission(permissionItem(PermissionID::notifications));
    EXPECT_TRUE(model.isRequestingSystemPermissions());
    EXPECT_EQ(changes, 1) << "the buttons are disabled before the request runs";
    model.requestPermission(permissionItem(PermissionID::downloads));  // ignored while one runs
    // The outcome is written when the busy state ends, so reading it earlier would find nothing.
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isRequestingSystemPermissions(); }));
    EXPECT_EQ(model.permissionOutcome(PermissionID::notifications), PermissionRequester::Outcome::granted);
    EXPECT_TRUE(model.isPermissionGranted(PermissionID::notifications));
    // The second request was dropped and not queued: even after the first one ends it has no
    // outcome.
    EXPECT_FALSE(model.permissionOutcome(PermissionID::downloads).has_value());
    // The notifications request was settled without a visit to the settings.
    EXPECT_TRUE(machine.opener.calls().empty());
}

// Where Full Disk Access is guarded, a request can only open the settings. That outcome is
// recorded, but it must not be mistaken for a grant.
TEST(OnboardingPermissionsTest, AGuardedFullDiskAccessIsSetUpInTheSettingsAndNeverComesBackGranted) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", "test");
    OnboardingMachine machine;
    // Set before the model exists, so the first status it can report is already the guarded one.
    machine.fullDiskGuarded = true;
    OnboardingFlowViewModel model(machine.services());
    while (model.currentStep() != Step::systemPermissions) model.advance();
    EXPECT_FALSE(model.isPermissionGranted(PermissionID::fullDiskAccess));

    // The request sends the user to the settings, so the step stays unsettled and "Skip" leaves it.
    model.requestPermission(permissionItem(PermissionID::fullDiskAccess));
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isRequestingSystemPermissions(); }));
    EXPECT_EQ(model.permissionOutcome(PermissionID::fullDiskAccess),
              PermissionRequester::Outcome::openedSettings);
    // The first call is read next, which needs a list that is not empty.
    ASSERT_FALSE(machine.opener.calls().empty());
    EXPECT_EQ(machine.opener.calls().front().address,
              permissionItem(PermissionID::fullDiskAccess).settingsURLString);
    EXPECT_FALSE(model.isPermissionGranted(PermissionID::fullDiskAccess));
    EXPECT_FALSE(model.hasAccess(Capability::fullDisk()));
    EXPECT_EQ(offerOf(model), (Offer{true, true, Action::none}));
}

// On a German desktop the default inspector grants the folders "user-dirs.dirs" names.
TEST(OnboardingPermissionsTest, TheDesktopsOwnFolderNamesAreTheOnesGranted) {
    test::ScopedEnvironment sandbox("APP_SANDBOX_CONTAINER_ID", std::nullopt);
    OnboardingMachine machine;
    machine.tree.folder("home/user/Schreibtisch");
    // The entry is written relative to $HOME, so it leads to the folder created above only while
    // HOME names the fixture's home folder.
    machine.tree.fileWithContent("home/user/.config/user-dirs.dirs",
                                 "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n");
    const test::ScopedEnvironment home("HOME", machine.home);
    // With this variable unset, the configuration folder is the standard .config below HOME, where
    // the file was just written.
    const test::ScopedEnvironment config("XDG_CONFIG_HOME", std::nullopt);
    OnboardingFlowViewModel::Services services = machine.services();
    services.makeInspector = {};  // the application's own inspector
    OnboardingFlowViewModel model(services);
    while (model.currentStep() != Step::systemPermissions) model.advance();

    model.requestPermission(permissionItem(PermissionID::desktop));
    ASSERT_TRUE(test::processEventsUntil([&] { return !model.isRequestingSystemPermissions(); }));
    EXPECT_EQ(model.permissionOutcome(PermissionID::desktop), PermissionRequester::Outcome::granted);
    EXPECT_TRUE(model.isPermissionGranted(PermissionID::desktop));
}

// Whoever hears the signal may read the stored flag at once, so it has to be there before the
// signal goes out.
TEST(OnboardingFinishTest, StoresTheFlagBeforeTellingTheApplication) {
    OnboardingMachine machine;
    OnboardingFlowViewModel model(machine.services());
    // Stays empty if the signal never comes, so the one expectation at the end covers both the
    // signal and the order.
    std::optional<bool> storedWhenTold;
    // A connection without a receiver object calls the lambda directly, inside finish(), so it
    // sees the defaults exactly as they are at that moment.
    QObject::connect(&model, &OnboardingFlowViewModel::finished, [&] {
        storedWhenTold = machine.defaults.boolValue(std::string(OnboardingFlowViewModel::kCompletedKey));
    });
    model.finish();
    EXPECT_EQ(storedWhenTold, true);
}

}  // namespace
}  // namespace novra

namespace novra {
namespace {

// What the Applications access is said to be for, in every language, is what Novra does with it here:
// no table promises to find browser versions kept inside applications.
TEST(OnboardingTextsTest, TheApplicationsAccessPromisesNothingAboutBrowsers) {
    // NOVRA_SOURCE_DIR has to be set for this test, because the tables are read from the source
    // tree.
    setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    const std::map<AppLanguage, std::string> browser = {
        {AppLanguage::en, "browser"},     {AppLanguage::de, "Browser"},    {AppLanguage::es, "navegador"},
        {AppLanguage::fr, "navigateur"},  {AppLanguage::it, "browser"},    {AppLanguage::nl, "browser"},
        {AppLanguage::ptBR, "navegador"}, {AppLanguage::ru, "браузер"},    {AppLanguage::tr, "tarayıcı"},
        {AppLanguage::ar, "متصفح"},       {AppLanguage::hi, "ब्राउज़र"},     {AppLanguage::ja, "ブラウザ"},
        {AppLanguage::ko, "브라우저"},    {AppLanguage::zhHans, "浏览器"}, {AppLanguage::zhHant, "瀏覽器"},
    };
    // A language added to the application without a word here fails at this point instead of going
    // unchecked.
    ASSERT_EQ(browser.size(), kAllAppLanguages.size());
    const Capability applications = Capability::root(GrantedRoot::applications);
    for (const auto& [language, word] : browser) {
        SCOPED_TRACE(rawValue(language));
        applyLanguageBundle(language);
        // The texts are fetched after the language is applied, because the lookup uses the bundle
        // that is current at the time of the call.
        std::vector<std::string> shown{applications.explanation()};
        for (std::string_view line : OnboardingFlowViewModel::featureLines(applications))
            shown.push_back(localized(line));
        for (const std::string& text : shown) {
            // An empty text could never contain the word, so it would pass the search below
            // without proving anything.
            EXPECT_FALSE(text.empty());
            std::string lowered = text;
            // The cast to unsigned char is needed because tolower is undefined for negative
            // values, and bytes outside ASCII can be negative as char.
            for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            std::string needle = word;
            // The word is lowered in the same way as the text, so the German "Browser" is looked
            // for as "browser".
            for (char& c : needle) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            EXPECT_EQ(lowered.find(needle), std::string::npos) << text;
        }
    }
    // The language and the resource folder outlive this test, so both are reset for the tests that
    // run after it in the same process.
    applyLanguageBundle(std::nullopt);
    setMainResourceDirectoryForTesting(std::nullopt);
}

}  // namespace
}  // namespace novra
