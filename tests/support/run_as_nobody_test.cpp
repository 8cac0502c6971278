/*
 * Checks the helper from both sides: what the body sees as nobody, and what the calling test gets
 * back when the body fails. Most tests ignore the returned value, since a failure in the body
 * already fails the calling test. The fixtures are made as root before the fork, so the body only
 * meets their permissions.
 */
#include "tests/support/run_as_nobody.h"

#include <dirent.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <stdexcept>

#include "tests/support/fixture_tree.h"
#include "tests/support/temp_dir.h"

namespace novra::test {
namespace {

TEST(RunAsNobodyTest, BodyRunsAsNobodyWithoutSupplementaryGroupsAndTheCallerKeepsItsIds) {
    uid_t uidBefore = getuid();
    gid_t gidBefore = getgid();

    runAsNobody([] {
        EXPECT_EQ(getuid(), kNobodyUid);
        EXPECT_EQ(geteuid(), kNobodyUid);
        EXPECT_EQ(getgid(), kNobodyGid);
        EXPECT_EQ(getegid(), kNobodyGid);
        EXPECT_EQ(getgroups(0, nullptr), 0);
    });

    EXPECT_EQ(getuid(), uidBefore);
    EXPECT_EQ(getgid(), gidBefore);
}

TEST(RunAsNobodyTest, PermissionsApplyInsideTheBody) {
    TempDir dir;
    dir.allowOthers();
    FixtureTree tree(dir.path());
    std::string locked = tree.folder("locked", 0000);
    tree.fileWithContent("locked/inside", "hidden");
    std::string open = tree.fileWithContent("open/file", "visible");
    // Root reads it all, which is why the body has to run as someone else.
    ASSERT_NE(access(locked.c_str(), R_OK | X_OK), -1);

    runAsNobody([&] {
        // Cleared first so that EACCES can only come from opendir; it also tells a refused folder
        // from a missing one, which would give ENOENT.
        errno = 0;
        DIR* listing = opendir(locked.c_str());
        EXPECT_EQ(listing, nullptr);
        EXPECT_EQ(errno, EACCES);
        if (listing) closedir(listing);
        EXPECT_THROW(readFileContent(locked + "/inside"), std::runtime_error);
        EXPECT_EQ(readFileContent(open), "visible");
    });
}

TEST(RunAsNobodyTest, TempDirIsReachableByNobodyOnlyWhenOpenedToOthers) {
    for (bool allowOthers : {false, true}) {
        SCOPED_TRACE(allowOthers ? "opened to others" : "private");
        TempDir dir;
        if (allowOthers) dir.allowOthers();
        std::string file = FixtureTree(dir.path()).fileWithContent("file", "content");

        runAsNobody([&] {
            struct stat info {};
            // stat needs search permission on the folders above the file and none on the file
            // itself, so the result depends on the TempDir's mode alone.
            EXPECT_EQ(stat(file.c_str(), &info) == 0, allowOthers);
        });
    }
}

TEST(RunAsNobodyTest, FailuresInsideTheBodyFailTheCallingTest) {
    struct Case {
        const char* name;
        std::function<void()> body;
        const char* reported;
    };
    // The crash case dies before it can write a report, so its text has to come from the wait
    // status instead.
    const Case cases[] = {
        {"failed expectation", [] { EXPECT_EQ(1, 2) << "expectation-marker"; }, "expectation-marker"},
        {"failed assertion", [] { ASSERT_TRUE(false) << "assertion-marker"; }, "assertion-marker"},
        {"exception", [] { throw std::runtime_error("exception-marker"); },
         "the body threw: exception-marker"},
        {"crash", [] { std::abort(); }, "killed by signal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool passed = true;
        // The macro demands exactly one nonfatal failure containing the text. Even the failed
        // ASSERT_TRUE arrives as nonfatal, because the parent reports it anew with ADD_FAILURE_AT.
        // Starting passed at true shows that the call itself returned false.
        EXPECT_NONFATAL_FAILURE(passed = runAsNobody(c.body), c.reported);
        EXPECT_FALSE(passed);
    }
}

}  // namespace
}  // namespace novra::test
