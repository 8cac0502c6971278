/*
 * Runs real policy verdicts through the translation, so that a change of wording on either side
 * shows up as a failure. The first test covers direct paths in English along with texts that are
 * no reason, the second a reason reached through a symbolic link, in German. The fixture points
 * the lookup at the source tree's resources, and each test chooses its own language.
 */
#include "app/ui/text/refusal_reason_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/core/language/localized.h"
#include "app/core/safety/path_policy.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

class RefusalReasonTextTest : public ::testing::Test {
protected:
    // NOVRA_SOURCE_DIR must be set in the environment, as the path is built straight from it.
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
    }
    void TearDown() override {
        // Undoes both settings, the language chosen by the test as well as the directory, so that
        // neither carries over to later tests.
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }
};

// Every reason the safety policy gives, as it gives it, reads in the interface language; a text that is
// no reason of the policy stays as it is.
TEST_F(RefusalReasonTextTest, ShowsEachReasonOfThePolicyInTheInterfaceLanguage) {
    applyLanguageBundle(AppLanguage::en);
    const std::string home = "/home/ana";
    // The home is a fixed path, so the verdicts do not depend on the account that runs the test.
    const PathPolicy policy({home + "/Keep"}, home, {}, {}, {home + "/.local/share/novra"});
    struct Case {
        std::string path;
        const char* english;
    };
    // The last case names a folder below /usr/local yet expects /usr as the folder shown, because
    // the text keeps the folder the policy names, not the path asked about.
    const Case cases[] = {
        {"relative/file", "The path is not absolute"},
        {"/", "The root of the disk is protected"},
        {"/etc/hosts", "The system folder /etc is protected"},
        {"/usr/share/doc", "The contents of /usr are protected"},
        {"/opt", "A structural folder of the system is protected"},
        {home, "Your home folder cannot be removed"},
        {"/home/ben", "Home folders cannot be removed"},
        {"/home/ben/notes.txt", "Another user’s home folder is protected"},
        {home + "/.ssh/id_ed25519", "A protected area of your account (SSH keys, GnuPG or passwords)"},
        {home + "/Keep/a.txt", "Protected by your list of exceptions"},
        {home + "/.claude/settings.json", "Settings, memory or credentials of an AI tool"},
        {home + "/.local/share/novra/history.sqlite3",
         "Novra’s own data (its history and preferences) is protected"},
        {home + "/.local", "This folder holds protected items"},
        {"/usr/local/cuda", "The system folder /usr is protected"},
    };
    for (const Case& c : cases) {
        const std::optional<std::string> reason = policy.validate(c.path);
        // Stops here when the policy allows the path, since the next line dereferences the reason.
        ASSERT_TRUE(reason.has_value()) << c.path;
        EXPECT_EQ(refusalReasonText(*reason).toStdString(), c.english) << c.path << ": " << *reason;
    }
    EXPECT_EQ(refusalReasonText("Permission denied"), QString("Permission denied"));
    EXPECT_EQ(refusalReasonText(""), QString());
}

// A reason given for where a link in the path leads is told as such, with the target's reason translated.
TEST_F(RefusalReasonTextTest, ALinksReasonCarriesItsTargetsReason) {
    test::TempDir folder;
    // With this link, config/hosts in the temporary folder leads to /etc/hosts, and the reason
    // names /etc.
    std::filesystem::create_directory_symlink("/etc", folder / "config");
    const PathPolicy policy({}, folder.path(), {});
    const std::optional<std::string> reason = policy.validateResolvingSymlinks(folder / "config/hosts");
    ASSERT_TRUE(reason.has_value());
    applyLanguageBundle(AppLanguage::de);
    const QString shown = refusalReasonText(*reason);
    EXPECT_EQ(shown, QString::fromStdString(
                         localized("A link in the path leads to a protected place: %@",
                                   {localized("The system folder %@ is protected", {std::string("/etc")})})));
    EXPECT_NE(shown.toStdString(), *reason);
    // "protegid" is the stem common to both stored parts, so its absence shows that the outer and
    // the inner reason were both translated.
    EXPECT_FALSE(shown.contains("protegid"));
}

}  // namespace
}  // namespace novra
