/*
 * Runs the uninstall against a shell script named flatpak in a temporary folder that leads PATH,
 * so the search finds the script first. The script leaves its arguments in a file, which the tests
 * read back to see what was run. standIn has to come before the uninstall, because the exit status
 * is written into the script.
 */
#include "app/core/apps/flatpak_uninstall.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// A stand-in `flatpak` first on PATH that writes its arguments, one a line, and exits with `status`.
class FlatpakUninstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.folder("bin");
        const char* path = std::getenv("PATH");
        savedPath = path != nullptr ? path : "";
        ::setenv("PATH", (std::string(dir.path()) + "/bin:" + savedPath).c_str(), 1);
    }
    void TearDown() override { ::setenv("PATH", savedPath.c_str(), 1); }

    void standIn(int status) const {
        const std::string program = std::string(dir.path()) + "/bin/flatpak";
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the script before it is run.
        std::ofstream(program, std::ios::trunc)
            << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" << record() << "'\nexit "
            << status << "\n";
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }
    std::string record() const { return std::string(dir.path()) + "/argv"; }
    std::string recorded() const {
        // When the script never ran there is no record: the stream yields nothing and the result
        // is empty text, as the refusal test expects.
        std::ifstream file(record());
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    test::TempDir dir;
    // Declared after `dir` because members are initialised in order and this one takes its path.
    test::FixtureTree tree{dir.path()};
    std::string savedPath;
};

TEST_F(FlatpakUninstallTest, RunsFlatpakWithItsFixedArgumentsAndReportsItsStatus) {
    standIn(0);
    EXPECT_EQ(uninstallUserFlatpak("org.example.Paint"), std::nullopt);
    EXPECT_EQ(recorded(), "uninstall\n--user\n--noninteractive\n--assumeyes\norg.example.Paint\n");

    standIn(3);
    EXPECT_EQ(uninstallUserFlatpak("org.example.Paint"), "flatpak exited with status 3");
}

TEST_F(FlatpakUninstallTest, AnIdOutsideTheGrammarRunsNothing) {
    standIn(0);
    for (const char* id : {"--system", "org.example", "org.example.Paint; rm -rf ~", "", "org.example.-x"}) {
        EXPECT_TRUE(userFlatpakUninstallArguments(id).empty()) << id;
        EXPECT_EQ(uninstallUserFlatpak(id), "not a Flatpak application id") << id;
    }
    EXPECT_EQ(recorded(), "");
}

}  // namespace
}  // namespace novra
