/*
 * Tests the quit decisions against a host that records its calls in order, an in-memory preference
 * store and a real removal registry. Tests without a removal run call the lifecycle directly and
 * compare the recorded list at once, since an idle registry lets the exit happen within the
 * request. The last two tests hold a removal loop on its first item in a second thread, send quits
 * or signals meanwhile, then release the loop and join it before looking for the exit.
 */
#include "app/shell/app_lifecycle.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace novra {
namespace {

// Appends the name of each action to calls, so a test checks order and count together; the plain
// queries leave no trace. The exit may arrive on the thread of a removal run. For that reason
// exited is atomic, while calls has no lock and is read only while the run is held or after its
// thread was joined.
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
    void showQuitWaiting(const std::string& message) override {
        calls.push_back("quitWaiting");
        quitWaiting = message;
    }
    void exit() override {
        calls.push_back("exit");
        exited = true;
    }

    // The defaults describe an application that can hide: a tray exists, a window shows, and the
    // notice is answered with keeping.
    bool tray = true;
    bool windowsVisible = true;
    AppLifecycle::NoticeChoice choice = AppLifecycle::NoticeChoice::keepInMenuBar;
    AppLifecycle::QuitNotice notice;
    AppLifecycle::TrayMessage trayMessage;
    std::string quitWaiting;
    std::vector<std::string> calls;
    std::atomic<bool> exited{false};
};

using Calls = std::vector<std::string>;

// Each test starts with empty preferences, so the application is kept running and neither one-time
// message counts as shown. The lifecycle keeps references to the three members above it and
// therefore has to stay declared last.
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
    // A cancelled quit leaves the lifecycle as it was, so a later request is decided anew.
    EXPECT_FALSE(lifecycle.isEnding());
}

TEST_F(AppLifecycleTest, ChoosingQuitNovraEndsTheProcessAndTheNoticeStaysShown) {
    host.choice = AppLifecycle::NoticeChoice::quit;
    lifecycle.requestTerminate();
    // No "close" here: choosing to quit returns before the windows are hidden.
    EXPECT_EQ(host.calls, (Calls{"activate", "notice", "exit"}));
    EXPECT_TRUE(lifecycle.userRequestedQuit());
    EXPECT_EQ(defaults.boolValue(AppLifecycle::kQuitNoticeShownKey), true);
}

TEST_F(AppLifecycleTest, QuitsGoThroughWithoutNoticeOrHiding) {
    struct Case {
        const char* name;
        std::function<void(MemoryPreferenceStore&, FakeHost&, AppLifecycle&)> arrange;
    };
    // Each case changes one condition of an otherwise kept application, so each must be enough by
    // itself to let the quit through.
    const std::vector<Case> cases{
        {"setting off", [](auto& d, auto&, auto&) { d.set(AppLifecycle::kKeepRunningKey, false); }},
        {"no system tray", [](auto&, auto& h, auto&) { h.tray = false; }},
        {"powering off", [](auto&, auto&, auto& l) { l.noteSystemPoweringOff(); }},
        {"user asked to quit", [](auto&, auto&, auto& l) { l.setUserRequestedQuit(); }},
    };
    for (const auto& c : cases) {
        // Built anew for each case, because the power-off and user-quit marks are never cleared on
        // a lifecycle.
        MemoryPreferenceStore d;
        FakeHost h;
        RemovalRunRegistry r;
        AppLifecycle l(d, h, r);
        c.arrange(d, h, l);
        // Asking first is harmless here: a reply of now returns before any host action, so the
        // list below holds only the exit of requestTerminate.
        EXPECT_EQ(l.shouldTerminate(), AppLifecycle::TerminateReply::now) << c.name;
        l.requestTerminate();
        EXPECT_EQ(h.calls, (Calls{"exit"})) << c.name;
        // The notice is not used up by a quit that never needed it.
        EXPECT_FALSE(d.value(AppLifecycle::kQuitNoticeShownKey).has_value()) << c.name;
    }
}

TEST_F(AppLifecycleTest, TheKeepRunningSettingReadsOnUnlessAFalseFlag) {
    struct Case {
        std::optional<PreferenceValue> stored;
        bool keeps;
    };
    // Only a stored boolean false turns the setting off. The text "false" and the number 0 are not
    // flags, so boolValue yields nothing and the default of true applies.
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
        // Changed after construction to show that the tray is asked for at every call, not
        // remembered.
        h.tray = false;
        EXPECT_FALSE(l.keepsRunningInMenuBar());
    }
}

TEST_F(AppLifecycleTest, ClosingTheLastWindowEndsTheProcessOnlyWhenNotKeptRunning) {
    // Marks the tray message as already shown, so a close that keeps the application running
    // leaves no call at all.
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
    // The close was silent because of the quit notice's own flag; the tray message's flag is not
    // written on that path.
    EXPECT_FALSE(d.value(AppLifecycle::kClosedToTrayNoticeShownKey).has_value());
}

TEST_F(AppLifecycleTest, ReopenBringsBackAWindowOnlyWhenNoneShows) {
    lifecycle.reopen();
    EXPECT_EQ(host.calls, (Calls{"activate"}));
    host.calls.clear();
    host.windowsVisible = false;
    lifecycle.reopen();
    // The window is opened before activation, so there is something to bring forward.
    EXPECT_EQ(host.calls, (Calls{"open", "activate"}));
}

// A removal loop as every screen writes it: one item, then its record, then the stop check. Each item waits
// for the test's go-ahead before it is recorded.
class HeldLoop {
public:
    // The run is registered here, on the test's thread, so the registry is busy before start() and
    // a quit cannot slip in ahead of it.
    HeldLoop(RemovalRunRegistry& runs, int items) : handle_(runs.begin(stop_)), items_(items) {}
    // Releases every item first, since joining a thread that still waits for its go-ahead would
    // never return. After joinedJournal the thread is no longer joinable and the join is skipped.
    ~HeldLoop() {
        go(items_);
        if (thread_.joinable()) thread_.join();
    }
    void start() {
        thread_ = std::thread([this] {
            // The stop is checked only between items, so a request made while item 0 is held still
            // lets item 0 be recorded, and item 1 is never moved.
            for (int item = 0; item < items_ && !stop_.get_token().stop_requested(); ++item) {
                journal_.push_back("moved " + std::to_string(item));
                // Published after the journal entry and before the wait: once waitUntilMoved(1)
                // returns, item 0 is moved but stays unrecorded until go(1) or higher.
                moved_ = item + 1;
                while (allowed_ <= item) std::this_thread::yield();
                journal_.push_back("recorded " + std::to_string(item));
            }
            // The last act of the thread. A waiting exit is called from in here, so after a join
            // the host has already recorded it.
            handle_.finish();
        });
    }
    // Lets the run record its items up to the n-th.
    void go(int n) { allowed_ = n; }
    void waitUntilMoved(int n) const {
        while (moved_ < n) std::this_thread::yield();
    }
    // Needs an earlier go() that covers the items still to run, or the join never returns. Call it
    // once, as a thread can be joined only once.
    std::vector<std::string> joinedJournal() {
        thread_.join();
        return journal_;
    }
    bool stopRequested() const { return stop_.stop_requested(); }

private:
    // Declared before handle_, whose initializer passes it to the registry.
    std::stop_source stop_;
    RemovalRunRegistry::Run handle_;
    int items_;
    std::atomic<int> allowed_{0};
    std::atomic<int> moved_{0};
    std::vector<std::string> journal_;  // written by the run only, read after it ended
    std::thread thread_;
};

TEST_F(AppLifecycleTest, AQuitDuringARemovalSaysNovraFinishesTheRunFirstAndEndsOnceItHas) {
    // Skips the one-time notice, so the host's calls show only the waiting and the exit.
    lifecycle.setUserRequestedQuit();
    HeldLoop run(removals, 3);
    run.start();
    run.waitUntilMoved(1);

    lifecycle.requestTerminate();
    EXPECT_TRUE(lifecycle.isEnding());
    EXPECT_TRUE(lifecycle.waitsForRuns());
    EXPECT_EQ(host.calls, (Calls{"quitWaiting"}));
    EXPECT_EQ(host.quitWaiting, "Novra will quit once the removal in progress has finished.");
    // An ordinary quit waits without asking the run to stop, which is why all three items appear
    // in the journal below.
    EXPECT_FALSE(run.stopRequested());
    EXPECT_FALSE(removals.mayBegin());  // nothing new starts meanwhile
    lifecycle.requestTerminate();       // asked again: said again, and nothing more
    EXPECT_EQ(host.calls, (Calls{"quitWaiting", "quitWaiting"}));

    run.go(3);
    EXPECT_EQ(run.joinedJournal(), (std::vector<std::string>{"moved 0", "recorded 0", "moved 1", "recorded 1",
                                                             "moved 2", "recorded 2"}));
    // Two requests, one exit: the second only repeated the message and registered no further
    // callback.
    EXPECT_EQ(host.calls, (Calls{"quitWaiting", "quitWaiting", "exit"}));
}

// SIGTERM and SIGINT stop every run after its item in progress, also when a quit already waits for the run;
// each later signal is heard and the process is asked to end once.
TEST_F(AppLifecycleTest, ATerminationSignalEndsAfterTheItemInProgressEvenWhileAQuitWaits) {
    // The second pass has a quit waiting for the whole run when the signal comes; the signal must
    // cut that wait short.
    for (const bool quitFirst : {false, true}) {
        SCOPED_TRACE(quitFirst ? "after a quit" : "alone");
        MemoryPreferenceStore d;
        FakeHost h;
        RemovalRunRegistry r;
        AppLifecycle l(d, h, r);
        HeldLoop run(r, 3);
        run.start();
        run.waitUntilMoved(1);
        if (quitFirst) {
            l.setUserRequestedQuit();
            l.requestTerminate();
        }

        l.terminateAfterCurrentItems();
        EXPECT_TRUE(run.stopRequested());
        EXPECT_FALSE(h.exited);  // the run is on its first item
        l.terminateAfterCurrentItems();
        // Allows all three items, so only the stop request can explain a journal that ends after
        // item 0.
        run.go(3);
        EXPECT_EQ(run.joinedJournal(), (std::vector<std::string>{"moved 0", "recorded 0"}));
        // Counted rather than compared as a list, because the pass with a quit first also records
        // "quitWaiting". In that pass up to three callbacks lead to exitOnce, one from the quit
        // and two from the signals.
        EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "exit"), 1);
        // A signal after the run has ended finds the registry idle, and the exit already asked for
        // is not repeated.
        l.terminateAfterCurrentItems();
        EXPECT_EQ(std::count(h.calls.begin(), h.calls.end(), "exit"), 1);
    }
}

}  // namespace
}  // namespace novra
