/*
 * Builds application bundles in a temporary folder and checks which embedded bundles the search
 * reports. The fixture's `embed` places one bundle below Example.app/Contents. The first test
 * mixes bundles to be found with bundles to be passed over and compares the whole result; the
 * second covers the inputs that give an empty set.
 */
#include "app/core/removal/uninstall_embedded_bundles.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/app_bundle_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class EmbeddedBundlesTest : public ::testing::Test {
protected:
    // `relative` starts inside Contents, so its first folder decides whether the search's roots
    // cover the bundle; std::nullopt asks for a bundle without an identifier.
    void embed(const std::string& relative, std::optional<std::string> identifier,
               test::AppBundleSpec::Format format = test::AppBundleSpec::Format::xml) {
        test::makeAppBundle(tree, "Example.app/Contents/" + relative,
                            {.identifier = std::move(identifier), .format = format});
    }

    test::TempDir dir;
    test::FixtureTree tree{dir.path()};
    std::string app = dir / "Example.app";
};

TEST_F(EmbeddedBundlesTest, FindsTheBundlesThatExtendTheApplicationsIdentifier) {
    test::makeAppBundle(tree, "Example.app", {.identifier = "com.example.app"});
    embed("XPCServices/Fetch.xpc", "com.example.app.fetch", test::AppBundleSpec::Format::binary);
    // These three break the rule of identifier plus dot: a foreign one,
    // "com.example.application.fetch", which has a letter where the dot must stand, and the
    // application's own, with nothing after it.
    embed("XPCServices/Foreign.xpc", "org.vendor.fetch");
    embed("XPCServices/Lookalike.xpc", "com.example.application.fetch");
    embed("XPCServices/Same.xpc", "com.example.app");
    // The space and line break around the identifier are expected to be trimmed before it is
    // compared.
    embed("PlugIns/Share.appex", " com.example.app.share\n");
    embed("PlugIns/Unknown.appex", "unknown");
    embed("PlugIns/Nameless.appex", std::nullopt);
    // The identifier would fit, but "bundle" is not among the kinds reported.
    embed("PlugIns/Plain.bundle", "com.example.app.plain");
    embed("Library/LoginItems/Launcher.app", "com.example.app.launcher");
    // Applications count as login items alone, so Tool.app is left out while Render.xpc, equally
    // deep in the same framework, is found.
    embed("Frameworks/Kit.framework/Versions/A/Helpers/Tool.app", "com.example.app.tool");
    embed("Frameworks/Kit.framework/Versions/A/XPCServices/Render.xpc", "com.example.app.render");
    embed("Library/SystemExtensions/Net.systemextension", "com.example.app.net");
    embed("Library/SystemExtensions/Drive.DEXT", "com.example.app.drive");
    embed("PlugIns/Assets/Resources/Skipped.appex", "com.example.app.skipped");
    embed("PlugIns/.hidden/Hidden.appex", "com.example.app.hidden");
    embed("Resources/Outside.appex", "com.example.app.outside");
    // Info.plist 8 levels below the root is examined; 9 levels below is not.
    embed("PlugIns/a/b/c/d/e/Near.appex", "com.example.app.near");
    embed("PlugIns/a/b/c/d/e/f/Far.appex", "com.example.app.far");
    // An Info.plist that is a link is never read as the bundle's own.
    embed("PlugIns/Linked.appex/Contents/Inner", "com.example.app.linked");
    tree.symlink("Example.app/Contents/PlugIns/Linked.appex/Contents/Info.plist",
                 "Inner/Contents/Info.plist");

    // A std::set iterates in order, by bundleID first, so the expected list is alphabetical and
    // does not follow the embed calls.
    EXPECT_THAT(embeddedBundles(app, "com.example.app"),
                ElementsAre(EmbeddedBundle{"com.example.app.drive", "dext"},
                            EmbeddedBundle{"com.example.app.fetch", "xpc"},
                            EmbeddedBundle{"com.example.app.launcher", "app"},
                            EmbeddedBundle{"com.example.app.near", "appex"},
                            EmbeddedBundle{"com.example.app.net", "systemextension"},
                            EmbeddedBundle{"com.example.app.render", "xpc"},
                            EmbeddedBundle{"com.example.app.share", "appex"}));
    EXPECT_THAT(embeddedBundleIDs(app, "com.example.app"),
                ElementsAre("com.example.app.drive", "com.example.app.fetch", "com.example.app.launcher",
                            "com.example.app.near", "com.example.app.net", "com.example.app.render",
                            "com.example.app.share"));
}

TEST_F(EmbeddedBundlesTest, GivesNothingWithoutContentsOrOnceStopped) {
    EXPECT_THAT(embeddedBundles(dir / "Missing.app", "com.example.app"), IsEmpty());

    embed("XPCServices/Fetch.xpc", "com.example.app.fetch");
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_THAT(embeddedBundles(app, "com.example.app", stopped.get_token()), IsEmpty());
    EXPECT_THAT(embeddedBundles(app, ""), IsEmpty());
    // The same tree does give a bundle once nothing is stopped and the identifier is there, so the
    // two empty results before it came from the arguments.
    EXPECT_THAT(embeddedBundles(app, "com.example.app"),
                ElementsAre(EmbeddedBundle{"com.example.app.fetch", "xpc"}));
}

}  // namespace
}  // namespace novra
