#pragma once
// One unattended cleanup: scans the cleanup catalog's places, moves the items that are safe without a
// review (low risk, recoverable from the Trash, not refused by the safety policy) to the Trash through
// one coordinator with one history session, keeps a summary of the run, and tells the user with a
// desktop notification when something was moved. Started by the scheduler; no Qt.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "app/core/history/history_container.h"
#include "app/core/language/app_language.h"
#include "platform/access/notification_authorization.h"
#include "platform/desktop/notification_poster.h"
#include "platform/preferences/preference_store.h"
#include "platform/time/date.h"

namespace novra {

// The summary of a run that reached its removals.
struct AutoCleanOutcome {
    Date date{};                  // when the removals ended
    std::int64_t itemCount = 0;   // items moved to the Trash
    std::int64_t bytesFreed = 0;  // known sizes of those items; unknown sizes add nothing
    // An item was refused or failed, or the history could not be written.
    bool hadProblems = false;
    // A history record could not be written, so the run stopped before its next item.
    bool historyFailed = false;
    // The completion notice reached the desktop; when it did not, the window has to tell of the run.
    bool noticePosted = false;

    friend bool operator==(const AutoCleanOutcome&, const AutoCleanOutcome&) = default;
};

// What the scheduler needs of a runner.
class AutoCleanRunning {
public:
    virtual ~AutoCleanRunning() = default;
    // True from the moment a run passes its preconditions until it has ended. Any thread.
    virtual bool isRunning() const = 0;
    // One whole run, blocking; called off the main thread. `stop` ends it after the scan or before the
    // next item. None when the run did not take place or stopped before its removals.
    virtual std::optional<AutoCleanOutcome> run(std::stop_token stop) = 0;
};

class AutoCleanRunner : public AutoCleanRunning {
public:
    using Outcome = AutoCleanOutcome;

    // Off when stored as false (a false flag or the number 0); anything else, or nothing, is on.
    static constexpr const char* kNotifyKey = "com.novra.notifyBackgroundCleanup";

    // What a run reaches outside itself; an empty member takes the application's own.
    struct Services {
        PreferenceStore* defaults = nullptr;  // the standard preferences
        std::shared_ptr<NotificationAuthorization> authorization;
        std::shared_ptr<NotificationPoster> poster;
        std::function<Date()> now;
        std::function<bool()> sandboxed;
    };

    AutoCleanRunner();
    explicit AutoCleanRunner(Services services);

    // The history every run writes to; without one no run takes place, so nothing is ever removed
    // without a record.
    void setContainer(std::shared_ptr<const HistoryContainer> container);

    bool isRunning() const override;
    // The summary of the last run that reached its removals; kept in memory only.
    std::optional<Outcome> lastOutcome() const;

    // Nothing happens (none) while a run is under way, without a history, or when sandboxed without a
    // stored home grant. Otherwise: loads the catalog (a failure ends the run with none), scans, keeps
    // the low-risk, Trash-mode, unprotected candidates in order, and with none left answers an empty
    // outcome without touching `lastOutcome`. Else moves them one by one, one history record each under
    // one new session; a record that cannot be written stops the run before the next item. The completion
    // notice is posted (`noticePosted` tells whether the desktop took it) and the outcome becomes
    // `lastOutcome`. Plays no sound and writes no widget data.
    std::optional<Outcome> run(std::stop_token stop = {}) override;

    // The notice of `outcome` with the items noun in `nounLanguage`; none when it has nothing to tell
    // (nothing moved and the history was written).
    static std::optional<UserNotification> completionNotice(const Outcome& outcome, AppLanguage nounLanguage);

    // The language `localized` speaks at this moment: the chosen interface language, else the system's
    // best match among the shipped ones.
    static AppLanguage interfaceLanguage();

private:
    struct RunInput;
    std::optional<Outcome> runPrepared(const RunInput& input, std::stop_token stop);
    // True when the desktop took the notice.
    bool postCompletionNotice(const Outcome& outcome);
    void finish();

    Services services_;
    mutable std::mutex mutex_;
    bool running_ = false;
    std::optional<Outcome> lastOutcome_;
    std::shared_ptr<const HistoryContainer> container_;
};

}  // namespace novra
