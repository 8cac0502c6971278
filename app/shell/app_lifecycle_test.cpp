#include "app/shell/app_lifecycle.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace novra {
namespace {

class FakeHost : public AppLifecycle::Host {
public:
    bool hasSystemTray() const override { return tray; }
    bool hasVisibleWindows() const override { return windowsVisible; }
    void closeVisibleWindows() override {
        calls.push_back("close");
        windowsVisible = false;
    }
    void openMainWindow() override {
        calls.push_back("open");
        windowsVisible = true;
    }
    void activate() override { calls.push_back("activate"); }
    AppLifecycle::NoticeChoice runQuitNotice(const AppLifecycle::QuitNotice& shown) override {
        calls.push_back("notice");
        notice = shown;
        return choice;
    }
    void showTrayMessage(const AppLifecycle::TrayMessage& shown) override {
        calls.push_back("trayMessage");
        trayMessage = shown;
    }
    void exit() override {
        calls.push_back("exit");
        exited = true;
    }

    bool tray = true;
    bool windowsVisible = true;
    AppLifecycle::NoticeChoice choice = AppLifecycle::NoticeChoice::keepInMenuBar;
    AppLifecycle::QuitNotice notice;
    AppLifecycle::TrayMessage trayMessage;
    std::vector<std::string> calls;
    std::atomic<bool> exited{false};
};

using Calls = std::vector<std::string>;

class AppLifecycleTest : public ::testing::Test {
protected:
    MemoryPreferenceStore defaults;
    FakeHost host;
    RemovalRunRegistry removals;
    AppLifecycle lifecycle{defaults, host, removals};
};

TEST_F(AppLifecycleTest, FirstQuitShowsTheNoticeOnceAndKeepingHidesTheWindows) {
    lifecycle.requestTerminate();
    EXPECT_EQ(host.calls, (Calls{"activate", "notice", "close"}));
    EXPECT_EQ(host.notice.message, "Novra keeps running in the tray");
    EXPECT_EQ(host.notice.keepButton, "Keep in Tray");
    EXPECT_EQ(host.notice.quitButton, "Quit Novra");
    EXPECT_EQ(defaults.boolValue(AppLifecycle::kQuitNoticeShownKey), true);
    EXPECT_FALSE(host.exited);

    host.calls.clear();
    host.windowsVisible = true;
    lifecycle.requestTerminate();  // later quits hide without asking
    EXPECT_EQ(host.calls, (Calls{"close"}));
    EXPECT_FALSE(lifecycle.isEnding());
}

TEST_F(AppLifecycleTest, ChoosingQuitNovraEndsTheProcessAndTheNoticeStaysShown) {
    host.choice = AppLifecycle::NoticeChoice::quit;
    lifecycle.requestTerminate();
    EXPECT_EQ(host.calls, (Calls{"activate", "notice", "exit"}));
    EXPECT_TRUE(lifecycle.userRequestedQuit());
    EXPECT_EQ(defaults.boolValue(AppLifecycle::kQuitNoticeShownKey), true);
}

TEST_F(AppLifecycleTest, QuitsGoThroughWithoutNoticeOrHiding) {
    struct Case {
        const char* name;
        std::function<void(MemoryPreferenceStore&, FakeHost&, AppLifecycle&)> arrange;
    };
    const std::vector<Case> cases{
        {"setting off", [](auto& d, auto&, auto&) { d.set(AppLifecycle::kKeepRunningKey, false); }},
        {"no system tray", [](auto&, auto& h, auto&) { h.tray = false; }},
        {"powering off", [](auto&, auto&, auto& l) { l.noteSystemPoweringOff(); }},
        {"user asked to quit", [](auto&, auto&, auto& l) { l.setUserRequestedQuit(); }},
    };
    for (const auto& c : cases) {
        MemoryPreferenceStore d;
        FakeHost h;
        RemovalRunRegistry r;
        AppLifecycle l(d, h, r);
        c.arrange(d, h, l);
        EXPECT_EQ(l.shouldTerminate(), AppLifecycle::TerminateReply::now) << c.name;
        l.requestTerminate();
        EXPECT_EQ(h.calls, (Calls{"exit"})) << c.name;
        EXPECT_FALSE(d.value(AppLifecycle::kQuitNoticeShownKey).has_value()) << c.name;
    }
}

TEST_F(AppLifecycleTest, TheKeepRunningSettingReadsOnUnlessAFalseFlag) {
    struct Case {
        std::optional<PreferenceValue> stored;
        bool keeps;
    };
    for (const auto& c : std::vector<Case>{{std::nullopt, true},
                                           {PreferenceValue(true), true},
                                           {PreferenceValue(false), false},
                                           {PreferenceValue("false"), true},
                                           {PreferenceValue(0), true}}) {
        MemoryPreferenceStore d;
        FakeHost h;
        RemovalRunRegistry r;
        if (c.stored) d.set(AppLifecycle::kKeepRunningKey, *c.stored);
        AppLifecycle l(d, h, r);
        EXPECT_EQ(l.keepsRunningInMenuBar(), c.keeps);
        EXPECT_EQ(l.shouldTerminateAfterLastWindowClosed(), !c.keeps);
        h.tray = false;
        EXPECT_FALSE(l.keepsRunningInMenuBar());
    }
}

TEST_F(AppLifecycleTest, ClosingTheLastWindowEndsTheProcessOnlyWhenNotKeptRunning) {
    defaults.set(AppLifecycle::kClosedToTrayNoticeShownKey, true);
    lifecycle.lastWindowClosed();
    EXPECT_TRUE(host.calls.empty());

    defaults.set(AppLifecycle::kKeepRunningKey, false);
    lifecycle.lastWindowClosed();
    EXPECT_EQ(host.calls, (Calls{"exit"}));
}

TEST_F(AppLifecycleTest, TheFirstCloseToTheTraySaysSoOnceAndOnlyWhenNothingSaidItBefore) {
    lifecycle.lastWindowClosed();
    EXPECT_EQ(host.calls, (Calls{"trayMessage"}));
    EXPECT_EQ(host.trayMessage.title, "Novra is still running");
    EXPECT_NE(host.trayMessage.message.find("tray"), std::string::npos);
    EXPECT_EQ(defaults.boolValue(AppLifecycle::kClosedToTrayNoticeShownKey), true);
    lifecycle.lastWindowClosed();
    EXPECT_EQ(host.calls, (Calls{"trayMessage"}));

    // The quit notice already said it: the windows it closes, and later closes, say nothing more.
    MemoryPreferenceStore d;
    FakeHost h;
    RemovalRunRegistry r;
    AppLifecycle l(d, h, r);
    l.requestTerminate();
    l.lastWindowClosed();
    EXPECT_EQ(h.calls, (Calls{"activate", "notice", "close"}));
    EXPECT_FALSE(d.value(AppLifecycle::kClosedToTrayNoticeShownKey).has_value());
}

TEST_F(AppLifecycleTest, ReopenBringsBackAWindowOnlyWhenNoneShows) {
    lifecycle.reopen();
    EXPECT_EQ(host.calls, (Calls{"activate"}));
    host.calls.clear();
    host.windowsVisible = false;
    lifecycle.reopen();
    EXPECT_EQ(host.calls, (Calls{"open", "activate"}));
}

TEST_F(AppLifecycleTest, AQuitDuringARemovalWaitsForItsCurrentItemAndRecord) {
    lifecycle.setUserRequestedQuit();
    std::stop_source stop;
    std::atomic<bool> quitAsked{false};
    std::vector<std::string> journal;
    std::atomic<bool> started{false};
    std::thread run([&, handle = removals.begin(stop)]() mutable {
        for (int item = 0; item < 3 && !stop.get_token().stop_requested(); ++item) {
            journal.push_back("moved " + std::to_string(item));
            started = true;
            while (!quitAsked) std::this_thread::yield();
            journal.push_back("recorded " + std::to_string(item));
        }
        handle.finish();
    });
    while (!started) std::this_thread::yield();

    lifecycle.requestTerminate();
    EXPECT_TRUE(lifecycle.isEnding());
    EXPECT_FALSE(host.exited);  // the run is on its first item
    quitAsked = true;
    run.join();
    EXPECT_TRUE(host.exited);
    EXPECT_EQ(journal, (std::vector<std::string>{"moved 0", "recorded 0"}));

    lifecycle.requestTerminate();  // a second request while ending changes nothing
    EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "exit"), 1);
}

}  // namespace
}  // namespace novra
