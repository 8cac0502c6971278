#include "app/core/removal/running_bundle_identifiers.h"

#include <gtest/gtest.h>
#include <plist/plist.h>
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

std::string binaryPlistWithIdentifier(const char* identifier) {
    plist_t root = plist_new_dict();
    plist_dict_set_item(root, "CFBundleIdentifier", plist_new_string(identifier));
    plist_dict_set_item(root, "CFBundleName", plist_new_string("Binary"));
    char* data = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &data, &length);
    plist_free(root);
    std::string bytes(data, length);
    std::free(data);
    return bytes;
}

// Makes "<dir>/<name>.app" with `infoPlist` as its Contents/Info.plist (none when absent).
std::string makeBundle(const test::TempDir& dir, const std::string& name,
                       const std::optional<std::string>& infoPlist) {
    const std::string bundle = dir / (name + ".app");
    fs::create_directories(bundle + "/Contents/MacOS");
    if (infoPlist) std::ofstream(bundle + "/Contents/Info.plist", std::ios::binary) << *infoPlist;
    return bundle;
}

TEST(RunningBundleIdentifiersTest, ReadsTheIdentifierOfEachBundleThatHasOne) {
    test::TempDir dir;
    struct Case {
        std::string name;
        std::optional<std::string> infoPlist;
        std::optional<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"Xml", xmlPlist("<dict><key>CFBundleIdentifier</key><string>org.example.xml</string></dict>"),
         "org.example.xml"},
        {"Binary", binaryPlistWithIdentifier("org.example.binary"), "org.example.binary"},
        {"NoInfo", std::nullopt, std::nullopt},
        {"NoKey", xmlPlist("<dict><key>CFBundleName</key><string>NoKey</string></dict>"), std::nullopt},
        {"Empty", xmlPlist("<dict><key>CFBundleIdentifier</key><string></string></dict>"), std::nullopt},
        {"Number", xmlPlist("<dict><key>CFBundleIdentifier</key><integer>7</integer></dict>"), std::nullopt},
        {"Array", xmlPlist("<array><string>org.example.array</string></array>"), std::nullopt},
        {"Garbage", std::string("\x00\x01not a property list", 21), std::nullopt},
        {"EmptyFile", std::string(), std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bundleIdentifierOfBundle(makeBundle(dir, c.name, c.infoPlist)), c.expected) << c.name;
    const std::string folderInPlace = makeBundle(dir, "Folder", std::nullopt);
    fs::create_directory(folderInPlace + "/Contents/Info.plist");
    EXPECT_EQ(bundleIdentifierOfBundle(folderInPlace), std::nullopt);
    const std::string fifoInPlace = makeBundle(dir, "Fifo", std::nullopt);
    ASSERT_EQ(::mkfifo((fifoInPlace + "/Contents/Info.plist").c_str(), 0600), 0);
    EXPECT_EQ(bundleIdentifierOfBundle(fifoInPlace), std::nullopt) << "read without blocking";
    EXPECT_EQ(bundleIdentifierOfBundle(dir / "Missing.app"), std::nullopt);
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
