#include "app/features/monitoring/model/process_terminator.h"

#include <gtest/gtest.h>
#include <signal.h>

#include "app/features/monitoring/model/monitoring_test_support.h"
#include "tests/support/temp_dir.h"

namespace novra {
namespace {

using test::FakeProcessTable;

TEST(ProcessTerminatorTest, ClassifiesByIdentifierAndActivation) {
    const ProcessTerminator terminator("com.veltrano.Novra", std::make_shared<FakeProcessTable>());
    struct Case {
        std::optional<std::string> bundleID;
        bool isRegular;
        QuitVerdict expected;
    };
    const Case cases[] = {
        {"COM.VELTRANO.NOVRA", true, QuitVerdict::ownApp},
        {"com.apple.finder", true, QuitVerdict::protectedApp},
        {"com.apple.systemsettings", true, QuitVerdict::protectedApp},
        {"com.crowdstrike", true, QuitVerdict::securityAgent},
        {"com.jamf.agent", true, QuitVerdict::securityAgent},
        {"com.jamfish.player", true, QuitVerdict::allowed},
        {"org.example.Editor", false, QuitVerdict::notRegularApp},
        {"com.veltrano.Novra", false, QuitVerdict::notRegularApp},
        {std::nullopt, true, QuitVerdict::allowed},
        {"", true, QuitVerdict::allowed},
        {"org.example.Editor", true, QuitVerdict::allowed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(terminator.classify(c.bundleID, c.isRegular), c.expected) << c.bundleID.value_or("(none)");
    EXPECT_EQ(ProcessTerminator(std::nullopt, std::make_shared<FakeProcessTable>())
                  .classify("com.veltrano.Novra", true),
              QuitVerdict::allowed);
}

class ProcessTerminatorTableTest : public ::testing::Test {
protected:
    ProcessTerminatorTableTest() : tree(root.path()), table(std::make_shared<FakeProcessTable>()) {
        editor = test::makeRunningBundle(tree, "Editor", "org.example.Editor");
        mail = test::makeRunningBundle(tree, "Mail", "org.example.Mail");
        unnamed = test::makeRunningBundle(tree, "Notes", std::nullopt);
        agent =
            test::makeRunningBundle(tree, "Agent", "org.example.Agent", "<key>LSUIElement</key><true/>\n");
        finder = test::makeRunningBundle(tree, "Finder", "com.apple.finder");
        table->setOwnPid(10);
    }

    test::TempDir root;
    test::FixtureTree tree;
    std::shared_ptr<FakeProcessTable> table;
    std::string editor, mail, unnamed, agent, finder;
};

TEST_F(ProcessTerminatorTableTest, SendsOneSignalOnlyToTheApplicationTheUserSaw) {
    table->add(20, {editor});
    table->add(21, {mail});
    table->add(22, {unnamed});
    table->add(23, {agent});
    table->add(24, {finder});
    table->add(25, {editor, /*ended=*/true});
    table->add(26, {"/usr/bin/bash"});
    table->add(27, {editor, false, SignalOutcome::refused});
    table->add(10, {editor});
    const ProcessTerminator terminator("com.veltrano.Novra", table);
    using Kind = QuitResult::Kind;
    struct Case {
        const char* what;
        pid_t pid;
        std::optional<std::string> bundleID;
        std::string name;
        bool force;
        QuitResult expected;
        int signal;  // 0: none may be sent
    };
    const Case cases[] = {
        {"polite quit", 20, "ORG.EXAMPLE.EDITOR", "Editor", false, {Kind::quitRequested}, SIGTERM},
        {"force quit", 20, "org.example.Editor", "Editor", true, {Kind::forceQuitRequested}, SIGKILL},
        {"this process, whatever it runs", 10, "org.example.Other", "Other", false,
         QuitResult::blocked(QuitVerdict::ownApp), 0},
        {"gone", 99, "org.example.Editor", "Editor", false, {Kind::notRunning}, 0},
        {"zombie", 25, "org.example.Editor", "Editor", false, {Kind::notRunning}, 0},
        {"pid now another bundle's", 21, "org.example.Editor", "Editor", true, {Kind::notRunning}, 0},
        {"not from a bundle", 26, std::nullopt, "bash", true, {Kind::notRunning}, 0},
        {"no identifier: the name, case ignored", 22, "", "NOTES", false, {Kind::quitRequested}, SIGTERM},
        {"no identifier, another name", 22, std::nullopt, "Editor", false, {Kind::notRunning}, 0},
        {"an agent", 23, "org.example.Agent", "Agent", false, QuitResult::blocked(QuitVerdict::notRegularApp),
         0},
        {"a system application", 24, "com.apple.finder", "Finder", true,
         QuitResult::blocked(QuitVerdict::protectedApp), 0},
        {"the signal is refused", 27, "org.example.Editor", "Editor", false, {Kind::failed}, 0},
    };
    for (const Case& c : cases) {
        const std::size_t before = table->sentSignals().size();
        EXPECT_EQ(terminator.terminate(c.pid, c.bundleID, c.name, c.force), c.expected) << c.what;
        if (c.signal == 0) {
            EXPECT_EQ(table->sentSignals().size(), before) << c.what;
        } else {
            ASSERT_EQ(table->sentSignals().size(), before + 1) << c.what;
            EXPECT_EQ(table->sentSignals().back(), std::make_pair(c.pid, c.signal)) << c.what;
        }
    }
}

TEST_F(ProcessTerminatorTableTest, StillRunningFollowsTheSameIdentity) {
    table->add(20, {editor});
    const ProcessTerminator terminator(std::nullopt, table);
    EXPECT_TRUE(terminator.isStillRunning(20, "org.example.editor", "Editor"));
    EXPECT_FALSE(terminator.isStillRunning(20, "org.example.Mail", "Mail"));
    table->add(20, {mail});
    EXPECT_FALSE(terminator.isStillRunning(20, "org.example.Editor", "Editor"));
    table->remove(20);
    EXPECT_FALSE(terminator.isStillRunning(20, "org.example.Mail", "Mail"));
}

}  // namespace
}  // namespace novra
