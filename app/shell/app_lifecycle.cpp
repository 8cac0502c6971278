/*
 * Turns a request to quit into either a hidden application or an ending process. An ordinary quit
 * passes through shouldTerminate and then waits for the removal runs; a termination signal skips
 * that decision and stops them. Both paths hand exitOnce to the registry. Once ending_ is set,
 * later quit requests can only repeat the waiting message and reopen does nothing.
 */
#include "app/shell/app_lifecycle.h"

#include "app/core/language/localized.h"
#include "platform/log/logger.h"

namespace novra {

AppLifecycle::AppLifecycle(PreferenceStore& defaults, Host& host, RemovalRunRegistry& removals)
    : defaults_(defaults), host_(host), removals_(removals) {}

bool AppLifecycle::keepsRunningInMenuBar() const {
    return defaults_.boolValue(kKeepRunningKey).value_or(true) && host_.hasSystemTray();
}

// Not a pure query: a cancel has already closed the windows, and the first one has also shown the
// notice.
AppLifecycle::TerminateReply AppLifecycle::shouldTerminate() {
    if (!keepsRunningInMenuBar() || userRequestedQuit_ || isPoweringOff_) return TerminateReply::now;
    if (!defaults_.boolValue(kQuitNoticeShownKey).value_or(false)) {
        const QuitNotice notice{
            localized("Novra keeps running in the menu bar"),
            localized("Quitting hides the window and keeps the menu bar item monitoring your disk. To quit "
                      "completely, use Quit in the menu bar panel — or turn this off in Settings › General."),
            localized("Keep in Menu Bar"), localized("Quit Novra")};
        host_.activate();
        const NoticeChoice choice = host_.runQuitNotice(notice);
        // Stored whichever button was chosen, and before hideToMenuBar closes the windows, so
        // lastWindowClosed stays silent about them.
        defaults_.set(kQuitNoticeShownKey, true);
        if (choice == NoticeChoice::quit) {
            userRequestedQuit_ = true;
            return TerminateReply::now;
        }
    }
    hideToMenuBar();
    return TerminateReply::cancel;
}

void AppLifecycle::requestTerminate() {
    if (ending_) {
        if (waitsForRuns_) host_.showQuitWaiting(quitWaitingText());
        return;
    }
    if (shouldTerminate() != TerminateReply::now) return;
    // Set before the registry is asked, because with no run active exitOnce is called within
    // finishAllThen.
    ending_ = true;
    waitsForRuns_ = removals_.finishAllThen([this] { exitOnce(); });
    if (waitsForRuns_) host_.showQuitWaiting(quitWaitingText());
}

void AppLifecycle::terminateAfterCurrentItems() {
    isPoweringOff_ = true;
    ending_ = true;
    if (removals_.isBusy()) {
        static const Logger logger("com.novra.app", "lifecycle");
        logger.info(
            "Asked to terminate during a removal run: it stops after its item in progress, which is "
            "recorded in the history; the items after it are left in place.");
    }
    // Called even when a quit already waits, so two callbacks may be pending; exitOnce lets one
    // through.
    removals_.stopAll([this] { exitOnce(); });
}

std::string AppLifecycle::quitWaitingText() {
    return localized("Novra will quit once the removal in progress has finished.");
}

void AppLifecycle::exitOnce() {
    if (!exitAsked_.exchange(true)) host_.exit();
}

void AppLifecycle::lastWindowClosed() {
    if (shouldTerminateAfterLastWindowClosed()) {
        requestTerminate();
        return;
    }
    // With the setting on, closing the last window during a waiting quit also lands here, where
    // "still running" would mislead.
    if (ending_ || defaults_.boolValue(kQuitNoticeShownKey).value_or(false) ||
        defaults_.boolValue(kClosedToTrayNoticeShownKey).value_or(false)) {
        return;
    }
    host_.showTrayMessage({localized("Novra is still running"),
                           localized("Closing the window keeps Novra in the tray. Open it again from the "
                                     "tray icon, or choose Quit in the icon’s menu.")});
    defaults_.set(kClosedToTrayNoticeShownKey, true);
}

void AppLifecycle::reopen() {
    if (ending_) return;
    if (!host_.hasVisibleWindows()) host_.openMainWindow();
    host_.activate();
}

void AppLifecycle::hideToMenuBar() { host_.closeVisibleWindows(); }

}  // namespace novra
