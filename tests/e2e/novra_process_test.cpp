// Starts the real novra executable (and its launcher script) to check what happens before any window:
// the history that cannot be created, a missing display, the usage and an unknown link, and the desktop
// entry that routes links; and a program shaped as its `main` that quits while a reading runs.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/run_tool.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

std::string sourceDir() { return std::getenv("NOVRA_SOURCE_DIR"); }

// A minimal environment on a fixture home, with no display unless asked.
std::vector<std::string> fixtureEnvironment(const test::TempDir& folder, const std::string& dataHome,
                                            std::vector<std::string> extra = {}) {
    ::mkdir((folder / "runtime").c_str(), 0700);
    std::vector<std::string> env{"PATH=/usr/bin:/bin",
                                 "HOME=" + folder.path(),
                                 "XDG_CONFIG_HOME=" + (folder / "config"),
                                 "XDG_DATA_HOME=" + dataHome,
                                 "XDG_RUNTIME_DIR=" + (folder / "runtime"),
                                 "LANG=C.UTF-8"};
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

TEST(NovraProcessTest, AnUnusableHistoryEndsTheProcessBeforeAnyWindow) {
    test::TempDir folder;
    // The data folder's "novra" is a file, so the history's folder cannot be made.
    const std::string dataHome = folder / "data";
    ::mkdir(dataHome.c_str(), 0700);
    std::ofstream(dataHome + "/novra") << "not a folder";

    const auto run =
        test::runTool({NOVRA_BINARY}, fixtureEnvironment(folder, dataHome, {"QT_QPA_PLATFORM=offscreen"}));
    EXPECT_EQ(run.exitCode, 1) << run.output;
    const std::string prefix = "Could not create ModelContainer: ";
    ASSERT_EQ(run.output.rfind(prefix, 0), 0u) << run.output;
    EXPECT_NE(run.output.find(dataHome + "/novra"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line only: " << run.output;
    // Nothing was left running: the instance socket went with the process.
    struct stat info {};
    EXPECT_NE(::stat((folder / "runtime/novra.socket").c_str(), &info), 0);
}

// Neither needs a display: both answer before one is looked for.
TEST(NovraProcessTest, HelpPrintsTheUsageAndAnUnknownLinkIsRefusedWithoutAWindow) {
    test::TempDir folder;
    const auto env = fixtureEnvironment(folder, folder / "data");
    const auto help = test::runTool({NOVRA_BINARY, "--help"}, env);
    EXPECT_EQ(help.exitCode, 0) << help.output;
    EXPECT_EQ(help.output.rfind("Usage:", 0), 0u) << help.output;
    EXPECT_NE(help.output.find("novra://quickclean"), std::string::npos) << help.output;

    const auto unknown = test::runTool({NOVRA_BINARY, "novra://nonsense"}, env);
    EXPECT_EQ(unknown.exitCode, 2) << unknown.output;
    EXPECT_EQ(unknown.output.rfind("Unknown link: “novra://nonsense”\n", 0), 0u) << unknown.output;
}

TEST(NovraProcessTest, WithoutADisplayTheLauncherAndTheProgramSaySoInOneLine) {
    test::TempDir folder;
    const auto env = fixtureEnvironment(folder, folder / "data");
    for (const std::string& program : {sourceDir() + "/scripts/run", std::string(NOVRA_BINARY)}) {
        const auto run = test::runTool({program}, env);
        EXPECT_NE(run.exitCode, 0) << program;
        EXPECT_NE(run.output.find("display"), std::string::npos) << run.output;
        EXPECT_EQ(run.output.find('\n'), run.output.size() - 1) << "one line only: " << run.output;
    }
}

// The application quits while a reading is running: the reading ends before the application object goes,
// and what is handed back afterwards is dropped, never posted to a destroyed application.
TEST(NovraProcessTest, QuittingWhileAReadingRunsEndsTheReadingBeforeTheApplicationGoes) {
    test::TempDir folder;
    const auto probe = test::runTool({NOVRA_QUIT_WHILE_READING_PROBE},
                                     {"PATH=/usr/bin:/bin", "HOME=" + folder.path(), "LANG=C.UTF-8"});
    EXPECT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_EQ(probe.output, "ok\n");
}

// The keys of the [Desktop Entry] group.
std::map<std::string, std::string> desktopEntry(const std::string& path) {
    std::ifstream stream(path);
    std::map<std::string, std::string> keys;
    std::string line;
    bool inEntry = false;
    while (std::getline(stream, line)) {
        if (line.empty() || line[0] == '#') continue;
        if (line[0] == '[') {
            inEntry = line == "[Desktop Entry]";
            continue;
        }
        const auto equals = line.find('=');
        if (inEntry && equals != std::string::npos) keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return keys;
}

TEST(NovraProcessTest, TheDesktopEntryHandsNovraLinksToTheProgram) {
    const auto keys = desktopEntry(sourceDir() + "/resources/novra.desktop");
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.at("Type"), "Application");
    EXPECT_EQ(keys.at("Name"), "Novra");
    EXPECT_EQ(keys.at("Exec"), "novra %u");
    std::vector<std::string> mimeTypes;
    std::stringstream list(keys.at("MimeType"));
    for (std::string type; std::getline(list, type, ';');) mimeTypes.push_back(type);
    EXPECT_NE(std::find(mimeTypes.begin(), mimeTypes.end(), "x-scheme-handler/novra"), mimeTypes.end());
    EXPECT_EQ(keys.at("StartupWMClass"), "novra");
}

}  // namespace
}  // namespace novra
