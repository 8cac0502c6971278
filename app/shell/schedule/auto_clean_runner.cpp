/*
 * Carries out one unattended cleanup. `run` claims the runner under the mutex, then `runPrepared`
 * loads the catalogue, scans, picks the candidates that need no review, removes them and posts a
 * notice. The mutex guards the container, the running flag and the last outcome, but is not held
 * while scanning or removing, so the getters answer during a run. An empty result means the run
 * ended before any removal; a scan with nothing to remove still gives an outcome. `setContainer`
 * has to be called before `run`.
 */
#include "app/shell/schedule/auto_clean_runner.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <string>
#include <vector>

#include "app/access/sandbox/sandbox_home_access.h"
#include "app/core/catalog/clean_catalog.h"
#include "app/core/history/activity_store.h"
#include "app/core/history/session_deletion_log.h"
#include "app/core/home/real_home.h"
#include "app/core/language/built_in_strings.h"
#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/language_bundle.h"
#include "app/core/language/localized.h"
#include "app/core/model/removal_plan.h"
#include "app/core/removal/removal_run.h"
#include "app/engines/clean/clean_scanner_for_current_run.h"
#include "platform/desktop/dbus_notification_authorization.h"
#include "platform/desktop/dbus_notification_poster.h"
#include "platform/env/sandbox.h"

namespace novra {

namespace {

constexpr const char* kNoticeTitle = "Automatic cleanup done";
constexpr const char* kNoticeBody = "%1$@ freed · %2$@ moved to the Trash. See Activity for the details.";
constexpr const char* kProblemsSentence = "Some items were refused or failed — the details are in Activity.";

// Notices are on unless switched off: a missing value or one of another type counts as on, and a
// stored false, 0 or 0.0 counts as off.
bool notificationsSwitchedOff(const PreferenceStore& defaults) {
    const std::optional<PreferenceValue> stored = defaults.value(AutoCleanRunner::kNotifyKey);
    if (!stored) return false;
    if (const bool* flag = std::get_if<bool>(&stored->value)) return !*flag;
    if (const std::int64_t* number = std::get_if<std::int64_t>(&stored->value)) return *number == 0;
    if (const double* number = std::get_if<double>(&stored->value)) return *number == 0.0;
    return false;
}

}  // namespace

// What one run works with. The store is only referenced and must outlive the run; the container is
// shared, so a `setContainer` call during the run does not take it away.
struct AutoCleanRunner::RunInput {
    PreferenceStore& defaults;
    std::shared_ptr<const HistoryContainer> container;
};

AutoCleanRunner::AutoCleanRunner() : AutoCleanRunner(Services{}) {}

AutoCleanRunner::AutoCleanRunner(Services services) : services_(std::move(services)) {
    // Fills only what the caller left empty, so the other methods can use each of these services
    // without a null check.
    if (!services_.defaults) services_.defaults = &standardPreferences();
    if (!services_.authorization) services_.authorization = std::make_shared<DBusNotificationAuthorization>();
    if (!services_.poster) services_.poster = std::make_shared<DBusNotificationPoster>();
    if (!services_.now) services_.now = [] { return std::chrono::system_clock::now(); };
    if (!services_.sandboxed) services_.sandboxed = [] { return isSandboxed(); };
}

void AutoCleanRunner::setContainer(std::shared_ptr<const HistoryContainer> container) {
    std::lock_guard lock(mutex_);
    container_ = std::move(container);
}

bool AutoCleanRunner::isRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

std::optional<AutoCleanRunner::Outcome> AutoCleanRunner::lastOutcome() const {
    std::lock_guard lock(mutex_);
    return lastOutcome_;
}

void AutoCleanRunner::finish() {
    std::lock_guard lock(mutex_);
    running_ = false;
}

std::optional<AutoCleanRunner::Outcome> AutoCleanRunner::run(std::stop_token stop) {
    std::shared_ptr<const HistoryContainer> container;
    {
        // Checked and claimed in one step, so a second run started meanwhile gives up at once.
        std::lock_guard lock(mutex_);
        // The container backs the activity log that records the removals, so no run starts without
        // one.
        if (running_ || !container_) return std::nullopt;
        // Only the stored grant counts; the home folder is reached through the grant the process holds.
        if (services_.sandboxed() &&
            !services_.defaults->dataValue(std::string(SandboxHomeAccess::kBookmarkKey)))
            return std::nullopt;
        running_ = true;
        container = container_;
    }
    struct FinishOnExit {
        AutoCleanRunner* runner;
        // Clears the running flag on each way out of `runPrepared`, exceptions included; left set,
        // it would turn away all later runs. The lock above is released by then, which matters
        // because `finish` takes the same mutex.
        ~FinishOnExit() { runner->finish(); }
    } finishOnExit{this};
    return runPrepared({*services_.defaults, std::move(container)}, stop);
}

std::optional<AutoCleanRunner::Outcome> AutoCleanRunner::runPrepared(const RunInput& input,
                                                                     std::stop_token stop) {
    CleanCatalog catalog;
    try {
        catalog = CleanCatalog::load();
    } catch (const std::exception&) {
        // Without its rules there is nothing to scan for, so a failed load ends the run with
        // nothing touched.
        return std::nullopt;
    }

    const std::shared_ptr<CleanScanner> scanner = cleanScannerForCurrentRun(input.defaults, services_.now);
    const ScanResult<std::vector<Candidate>> scanned = scanner->scan(std::move(catalog.rules), stop);
    // A stopped scan is dropped whole, so nothing is removed on the strength of an incomplete
    // list.
    if (scanned.stopped || stop.stop_requested()) return std::nullopt;

    CleanupPlan plan{Uuid::random(), services_.now(), {}};
    for (const Candidate& candidate : scanned.value) {
        if (isSafeWithoutReview(candidate)) {
            plan.candidates.push_back(candidate);
        } else {
            // Remembered and not just passed over, because the removal run below is given these
            // paths too. With three candidates of which one needs review, two end up in
            // `candidates` and one path here.
            plan.keptPaths.push_back(candidate.path);
        }
    }
    // Finding nothing still counts as a completed run, but its outcome carries only the date: no
    // notice is posted and `lastOutcome_` keeps its earlier value.
    if (plan.candidates.empty()) return Outcome{.date = services_.now()};

    auto store = std::make_shared<ActivityStore>(input.container);
    auto log = std::make_shared<SessionDeletionLog>(store, Uuid::random());
    // The safety inputs are read again: the exceptions may have changed during the scan.
    RemovalRun run = RemovalRun::forCurrentRun(log, stop, PathSet(plan.keptPaths), input.defaults);

    // Filled in by the callback, one result at a time. Two trashed items, one of 100 bytes and one
    // of unknown size, plus one failure give an `itemCount` of 2, a `bytesFreed` of 100 and
    // `hadProblems` set.
    Outcome outcome;
    run.handle(plan.candidates, RemovalContext::cleanup, {}, [&outcome](const OperationResult& handled) {
        switch (handled.outcome.kind) {
            case OperationOutcome::Kind::trashed:
                ++outcome.itemCount;
                outcome.bytesFreed += handled.candidate.sizeInBytes.value_or(0);
                break;
            case OperationOutcome::Kind::refusedProtected:
            case OperationOutcome::Kind::failed:
                outcome.hadProblems = true;
                break;
            // Neither counted nor treated as a problem: the notice speaks of items moved to the
            // Trash, and these were not.
            case OperationOutcome::Kind::removedPermanently:
            case OperationOutcome::Kind::skippedMissing:
                break;
        }
    });
    // A history failure sets both flags, but the notice then carries only the sentence about the
    // history.
    if (run.historyFailed()) {
        outcome.historyFailed = true;
        outcome.hadProblems = true;
    }
    outcome.date = services_.now();
    outcome.noticePosted = postCompletionNotice(outcome);
    {
        // Stored after posting, so that `lastOutcome` already includes `noticePosted`, and posting
        // itself happens without the lock.
        std::lock_guard lock(mutex_);
        lastOutcome_ = outcome;
    }
    return outcome;
}

std::optional<UserNotification> AutoCleanRunner::completionNotice(const Outcome& outcome,
                                                                  AppLanguage nounLanguage) {
    // A run that moved nothing stays silent even when items were refused or failed; a stopped
    // history is reported even with zero items.
    if (outcome.itemCount <= 0 && !outcome.historyFailed) return std::nullopt;
    // A count below zero can get this far only when the history failed, and is then shown as 0.
    const std::int64_t count = std::max<std::int64_t>(outcome.itemCount, 0);
    const std::string items = itemCountPhrase(count, nounLanguage);
    UserNotification notice{.title = localized(kNoticeTitle),
                            .body = localized(kNoticeBody, {byteCountInSentence(outcome.bytesFreed), items}),
                            .playsDefaultSound = true};
    // A stopped history says more than the per-item problems, whose details may be missing from it.
    if (outcome.historyFailed) {
        notice.body += " " + localized(kHistoryStoppedText);
    } else if (outcome.hadProblems) {
        notice.body += " " + localized(kProblemsSentence);
    }
    return notice;
}

AppLanguage AutoCleanRunner::interfaceLanguage() {
    // The lookups read the chosen bundle when there is one; its folder tells its language.
    if (const std::shared_ptr<const LanguageBundle> chosen = currentLanguageBundle()) {
        const std::string resources = mainResourceDirectory();
        // A bundle whose folder matches none of the known languages falls through to the system
        // language below.
        for (AppLanguage language : kAllAppLanguages) {
            if (findLanguageFolder(language, resources) == chosen->folder()) return language;
        }
    }
    return systemLanguage();
}

bool AutoCleanRunner::postCompletionNotice(const Outcome& outcome) {
    std::optional<UserNotification> notice = completionNotice(outcome, interfaceLanguage());
    // The stored switch is tested before the authorization is queried, so a switched-off notice
    // costs no status call.
    if (!notice || notificationsSwitchedOff(*services_.defaults)) return false;
    const NotificationAuthorizationStatus status = services_.authorization->status();
    // Provisional permission is enough to post; with any other status but authorized the notice is
    // dropped and the outcome says it was not posted.
    if (status != NotificationAuthorizationStatus::authorized &&
        status != NotificationAuthorizationStatus::provisional)
        return false;
    // A notice the desktop does not take is only reported in the outcome; the run itself stands.
    return services_.poster->post(*notice);
}

}  // namespace novra
