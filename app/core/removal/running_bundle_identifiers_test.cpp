#include "app/core/removal/running_bundle_identifiers.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "tests/support/temp_dir.h"

namespace novra {
namespace {

namespace fs = std::filesystem;

std::string xmlPlist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">" +
           body + "</plist>\n";
}

std::string makeBundle(const test::TempDir& dir, const std::string& name,
                       const std::optional<std::string>& infoPlist) {
    const std::string bundle = dir / (name + ".app");
    fs::create_directories(bundle + "/Contents/MacOS");
    if (infoPlist) std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary) << *infoPlist;
    return bundle;
}

TEST(RunningBundleIdentifiersTest, NamesARunningApplication) {
    test::TempDir dir;
    const std::string bundle = makeBundle(
        dir, "Sleeper",
        xmlPlist("<dict><key>CFBundleIdentifier</key><string>org.example.sleeper</string></dict>"));
    std::string executable = bundle + "/Contents/MacOS/sleeper";
    fs::copy_file("/bin/sleep", executable);
    fs::permissions(executable, fs::perms::owner_all);
    char* argv[] = {executable.data(), const_cast<char*>("30"), nullptr};
    char* envp[] = {nullptr};
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, executable.c_str(), nullptr, nullptr, argv, envp), 0);

    const std::set<std::string> identifiers = runningBundleIdentifiers();

    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(identifiers.count("org.example.sleeper"), 1u);
}

}  // namespace
}  // namespace novra
