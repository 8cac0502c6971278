#pragma once
// Decides what quitting means. With "com.novra.keepRunningInMenuBar" on (the default) a quit only
// closes the windows and the tray icon keeps the application running; the first such quit explains this
// once, and so does the first close of the last window that leaves it in the tray (a message from the
// tray icon, remembered like the notice). A quit goes through when the setting is off, when there is no
// system tray to come back from, when the machine is powering off, or when the user asked to quit for real
// (the tray's Quit, the notice's "Quit Novra"). A quit that goes through while a removal runs lets the run
// finish first, says so, and ends the process when the last run has ended; no removal starts meanwhile. A
// termination signal ends the process after the item in progress of every run, with its history record.

#include <atomic>
#include <string>

#include "app/ui/tasks/removal_run_registry.h"
#include "platform/preferences/preference_store.h"

namespace novra {

class AppLifecycle {
public:
    static constexpr const char* kKeepRunningKey = "com.novra.keepRunningInMenuBar";
    static constexpr const char* kQuitNoticeShownKey = "com.novra.quitNoticeShown";
    static constexpr const char* kClosedToTrayNoticeShownKey = "com.novra.closedToTrayNoticeShown";

    enum class TerminateReply { now, cancel };
    enum class NoticeChoice { keepInMenuBar, quit };

    // The one-time notice, in the interface language.
    struct QuitNotice {
        std::string message;
        std::string informativeText;
        std::string keepButton;  // first, the default
        std::string quitButton;
    };

    // The message the tray icon shows the first time closing the window leaves the application
    // running, in the interface language.
    struct TrayMessage {
        std::string title;
        std::string message;
    };

    // What the lifecycle needs of the running application; the application object provides it, tests
    // record.
    class Host {
    public:
        virtual ~Host() = default;
        virtual bool hasSystemTray() const = 0;
        virtual bool hasVisibleWindows() const = 0;
        // Closes the main, settings and about windows that are showing.
        virtual void closeVisibleWindows() = 0;
        virtual void openMainWindow() = 0;
        // Brings the application's windows forward.
        virtual void activate() = 0;
        // Shows the notice modally and answers the button that closed it.
        virtual NoticeChoice runQuitNotice(const QuitNotice& notice) = 0;
        // Shows `message` from the tray icon without waiting for an answer.
        virtual void showTrayMessage(const TrayMessage& message) = 0;
        // Says `message` (in the interface language: the quit waits for a removal run) where the user
        // looks: in the visible window or the tray panel.
        virtual void showQuitWaiting(const std::string& message) = 0;
        // Ends the event loop, whatever window is open; may be called from any thread.
        virtual void exit() = 0;
    };

    AppLifecycle(PreferenceStore& defaults, Host& host, RemovalRunRegistry& removals);

    // The setting (on when absent or not a flag), and only where a system tray exists: without one a
    // hidden application could never be reached again.
    bool keepsRunningInMenuBar() const;
    bool shouldTerminateAfterLastWindowClosed() const { return !keepsRunningInMenuBar(); }

    // Whether a terminate request goes through; shows the notice the first time it would not.
    TerminateReply shouldTerminate();

    // A quit request from a menu, a button or the last window's close: ends the process or hides to the
    // tray. While a removal runs the process ends once it has finished; meanwhile the user is told so
    // (again at each later request).
    void requestTerminate();
    // SIGTERM or SIGINT: every removal run stops after its item in progress and the process ends then,
    // also when a quit was already waiting for a run. Each later signal asks again.
    void terminateAfterCurrentItems();
    // The last window was closed by the user: ends the process when it is not kept running, else says
    // once that it still runs in the tray (not after the quit notice, which said so already).
    void lastWindowClosed();
    // The application was started again while running (a second launch without a link).
    void reopen();
    void hideToMenuBar();

    // Set before asking to terminate by everything that quits for real; never cleared.
    void setUserRequestedQuit() { userRequestedQuit_ = true; }
    bool userRequestedQuit() const { return userRequestedQuit_; }
    // The machine is logging out or powering off; never cleared.
    void noteSystemPoweringOff() { isPoweringOff_ = true; }
    bool isPoweringOff() const { return isPoweringOff_; }
    // A quit went through (the process ends now, or once the removal runs have ended).
    bool isEnding() const { return ending_; }
    // The quit waits for a removal run to finish.
    bool waitsForRuns() const { return waitsForRuns_; }

    // Said while a quit waits for a removal run, in the interface language.
    static std::string quitWaitingText();

private:
    // On the thread of the run that ended last, or on the main thread: the host's exit, only once.
    void exitOnce();

    PreferenceStore& defaults_;
    Host& host_;
    RemovalRunRegistry& removals_;
    bool userRequestedQuit_ = false;
    bool isPoweringOff_ = false;
    bool ending_ = false;
    bool waitsForRuns_ = false;
    std::atomic<bool> exitAsked_{false};
};

}  // namespace novra
