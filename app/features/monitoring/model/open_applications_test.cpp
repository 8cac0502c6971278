/*
 * Checks the listing against process trees written to a temporary directory and a lookup held in
 * maps, so the result doesn't depend on the machine's own processes or applications. The listing
 * is tried both in one call and through the lister, whose source is a function the test can count.
 * The naming helpers need no processes and get rows built by hand.
 */
#include "app/features/monitoring/model/open_applications.h"

#include <gtest/gtest.h>

#include <map>

#include "tests/support/proc_fixture.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

// Applications by identifier and program; counts how often the lister asked for a new reading.
class Applications : public ApplicationLookup {
public:
    // The transparent comparison lets `find` take a `string_view` without building a string.
    std::map<std::string, KnownApplication, std::less<>> byId;
    std::map<std::string, KnownApplication, std::less<>> byProgram;

    std::optional<KnownApplication> withIdentifier(std::string_view id) const override {
        const auto found = byId.find(id);
        return found == byId.end() ? std::nullopt : std::optional(found->second);
    }
    std::optional<KnownApplication> runningProgram(std::string_view path) const override {
        const auto found = byProgram.find(path);
        return found == byProgram.end() ? std::nullopt : std::optional(found->second);
    }
};

// The start of a cgroup line for user 1000; a test appends the name of the scope, which carries
// the application's identifier.
const std::string kScope = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";

// Each process stands for one rule. 300 is known only by the identifier in its scope, 301 only by
// its program. 302 is a child of 301 and so part of the same instance, 303 has an entry without a
// name, 304 belongs to no known application and 305 to another user. That leaves 301 and 300 for
// user 1000, with "Mail" before "web browser".
TEST(OpenApplicationsTest, ListsEachInstanceByItsEntrysNameAndIconSortedByName) {
    test::TempDir root;
    const KnownApplication web{"org.example.Web", "web browser", "org.example.Web"};
    const KnownApplication mail{"org.example.Mail", "Mail", "/usr/share/mail/mail.svg"};
    const KnownApplication blank{"org.example.Blank", "", "blank"};
    Applications applications;
    applications.byId = {{web.id, web}, {mail.id, mail}, {blank.id, blank}};
    applications.byProgram = {{"/opt/mail/mail", mail}};
    test::writeUserProcess(root.path(), {.pid = 300,
                                         .uid = 1000,
                                         .executable = "/opt/web/web",
                                         .startTicks = 50,
                                         .cgroup = kScope + "app-gnome-org.example.Web-7.scope\n"});
    test::writeUserProcess(root.path(),
                           {.pid = 301, .uid = 1000, .executable = "/opt/mail/mail", .startTicks = 90});
    test::writeUserProcess(
        root.path(),
        {.pid = 302, .parent = 301, .uid = 1000, .executable = "/opt/mail/mail", .startTicks = 95});
    test::writeUserProcess(root.path(), {.pid = 303,
                                         .uid = 1000,
                                         .executable = "/opt/blank/blank",
                                         .cgroup = kScope + "app-org.example.Blank-1.scope\n"});
    test::writeUserProcess(root.path(), {.pid = 304, .uid = 1000, .executable = "/usr/bin/bash"});
    test::writeUserProcess(root.path(), {.pid = 305, .uid = 1001, .executable = "/opt/mail/mail"});

    const std::vector<OpenAppInfo> expected{
        {301, "org.example.Mail", "Mail", false, 90, "/usr/share/mail/mail.svg"},
        {300, "org.example.Web", "web browser", false, 50, "org.example.Web"},
    };
    EXPECT_EQ(listOpenApplications(root / "proc", 1000, applications), expected);
    ASSERT_EQ(listOpenApplications(root / "proc", 1001, applications).size(), 1u);
    // A process root that doesn't exist gives an empty list, not an error.
    EXPECT_TRUE(listOpenApplications(root / "missing", 1000, applications).empty());
}

TEST(OpenApplicationsTest, TheListerReadsTheApplicationsAgainOnlyOnceTheirReadingIsOld) {
    test::TempDir root;
    test::writeUserProcess(root.path(), {.pid = 300, .uid = 1000, .executable = "/opt/editor/editor"});
    int readings = 0;
    std::string name = "Editor";
    // Captures `name` by reference, so a changed name shows up in the rows only if the lister
    // calls the source again.
    OpenApplicationLister lister([&] {
        ++readings;
        auto applications = std::make_shared<Applications>();
        applications->byProgram = {{"/opt/editor/editor", {"org.example.Editor", name, ""}}};
        return applications;
    });
    ASSERT_EQ(lister.list(root / "proc", 1000).size(), 1u);
    // The second listing follows well within the five seconds, so it must still show the old name.
    name = "Editor Pro";
    const std::vector<OpenAppInfo> again = lister.list(root / "proc", 1000);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again.front().localizedName, "Editor") << "read again within its lifetime";
    EXPECT_EQ(readings, 1);

    // Process 300 is still there, but with a null lookup no process can be matched to an
    // application, so the list is empty.
    OpenApplicationLister nothing([] { return nullptr; });
    EXPECT_TRUE(nothing.list(root / "proc", 1000).empty());
}

// 20 and 21 share name and identifier, so only the pid can separate them; "Files" is unique and
// stays bare in both forms.
TEST(OpenApplicationsTest, TwoCopiesAreToldApartByTheirProcess) {
    const std::vector<OpenAppInfo> apps{{20, "org.example.Editor", "Editor", false},
                                        {21, "org.example.Editor", "Editor", false},
                                        {22, "org.example.Files", "Files", false}};
    EXPECT_EQ(distinctApplicationName(apps[0], apps), "Editor (20)");
    EXPECT_EQ(applicationRowKey(apps[1], apps), "Editor.21");
    EXPECT_EQ(distinctApplicationName(apps[2], apps), "Files");
    EXPECT_EQ(applicationRowKey(apps[2], apps), "Files");
}

}  // namespace
}  // namespace novra
