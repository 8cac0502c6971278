/*
 * Lists applications, prepares the preview of one and moves it to the Trash, with the slow reads
 * and the removal done in background work whose answers come back through callbacks. A scan fills
 * the list, the search index and the running identifiers together. A move goes from preparePreview
 * through requestMove and confirmMove to runEnded, and needs a history from configure first. Each
 * kind of work has a counter, so a late answer can be told from the current one. A run may outlive
 * the sheet that started it: runUnderWay_ follows the run, shownRun_ the sheet's interest in it.
 */
#include "app/features/apps/model/applications_view_model.h"

#include <QPointer>
#include <algorithm>
#include <chrono>
#include <utility>

#include "app/access/feedback/requests_review_after_success.h"
#include "app/core/apps/desktop_applications.h"
#include "app/core/apps/flatpak_uninstall.h"
#include "app/core/apps/running_application_ids.h"
#include "app/core/home/real_home.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/features/apps/model/apps_texts.h"
#include "app/finders/uninstall/desktop_uninstall_candidates.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

constexpr const char* kNoIdentityText =
    "This app doesn't have a verifiable identity for safe uninstallation.";
constexpr const char* kQuitFirstText = "Quit this app and reopen the preview before moving it to the Trash.";
constexpr const char* kRunUnderWayText =
    "Novra is still moving an app to the Trash. Move this one once that has finished.";
constexpr const char* kStillRunningText =
    "%@ is still running, so nothing was removed. Quit it yourself and try again.";

// Compares whole identifiers with letter case, so "org.demo" does not match a running
// "org.demo.helper".
bool runsBundle(const std::vector<std::string>& running, const std::string& bundleID) {
    return std::find(running.begin(), running.end(), bundleID) != running.end();
}

// A row of the list. Every application a menu shows is listed; what an uninstall takes depends on who
// put it there.
InstalledApplication listedApplication(const DesktopApplication& application) {
    // Data only is what remains when neither branch applies, for example for a Flatpak that is not
    // a user installation and has no removable files of its own. The first branch wins when both
    // would fit.
    UninstallScope scope = UninstallScope::dataOnly;
    if (application.isRemovable() && !application.ownFiles.empty()) {
        scope = UninstallScope::ownFiles;
    } else if (application.origin == ApplicationOrigin::flatpak && application.userInstallation &&
               isFlatpakApplicationId(application.package)) {
        scope = UninstallScope::userFlatpak;
    }
    // Without files of its own a row points at its menu entry, otherwise at the first of its
    // files. An empty identifier makes the row protected, which keeps it out of the filtered list
    // and makes preparePreview refuse it.
    return InstalledApplication{
        .url = application.ownFiles.empty() ? application.entryPath : application.ownFiles.front(),
        .name = application.name,
        .bundleID = application.identifier,
        .version = application.version,
        .isProtected = application.identifier.empty(),
        .icon = application.icon,
        .package = application.package,
        .removalCommand = application.removalCommand(),
        .scope = scope,
    };
}

// Fills in only the sources that are empty, so a caller can replace one and keep the live rest.
// The order matters: desktopRoots copies realHome, and list and find copy desktopRoots, so each
// must be set before it is copied.
ApplicationsSources withLiveApplicationsSources(ApplicationsSources sources, PreferenceStore& preferences) {
    if (!sources.realHome) sources.realHome = [] { return realHomeDirectoryPath(); };
    if (!sources.desktopRoots)
        sources.desktopRoots = [realHome = sources.realHome] {
            // Evaluated at each call, so a later scan or preview sees the home and environment as
            // they are then.
            return DesktopRoots::fromEnvironment(realHome());
        };
    // Every application of the desktop: what the user placed goes with its files, what a package manager
    // owns comes with the command that removes it.
    if (!sources.list)
        sources.list = [desktop = sources.desktopRoots](const std::vector<std::string>&, std::stop_token) {
            // The index is built anew for each listing. The folders passed in are not used here,
            // because the desktop roots decide where to look.
            const DesktopApplicationIndex index(desktop());
            std::vector<InstalledApplication> applications;
            for (const DesktopApplication& application : index.applications()) {
                applications.push_back(listedApplication(application));
            }
            return applications;
        };
    if (!sources.find) {
        sources.find = [desktop = sources.desktopRoots](const InstalledApplication& application,
                                                        const std::vector<InstalledApplication>&,
                                                        const std::string&, std::stop_token stop) {
            UninstallFindings findings;
            const DesktopRoots roots = desktop();
            const DesktopApplicationIndex index(roots);
            const DesktopApplication* found = index.byIdentifier(application.bundleID.value_or(""));
            // The application may have gone since it was listed; the preview then has no
            // candidates.
            if (found == nullptr) return findings;
            findings.candidates =
                desktopUninstallCandidates(
                    *found, index, roots, [] { return std::chrono::steady_clock::now(); }, ScanControl(stop))
                    .value;
            return findings;
        };
    }
    if (!sources.runningBundleIDs) sources.runningBundleIDs = [] { return runningApplicationIds(); };
    if (!sources.uninstallFlatpak)
        sources.uninstallFlatpak = [](const std::string& id) { return uninstallUserFlatpak(id); };
    if (!sources.uninstall) {
        // Keeps the address of the preferences, not a copy, so they must outlive every run that
        // uses this source.
        sources.uninstall = [preferences = &preferences](const UninstallPlan& plan,
                                                         std::shared_ptr<DeletionLogging> log,
                                                         std::stop_token stop) {
            return SafeActionCoordinator::forCurrentRun(std::move(log), *preferences)
                ->uninstall(plan, {}, stop);
        };
    }
    return sources;
}

}  // namespace

ApplicationsViewModel::ApplicationsViewModel(ScreenServices services, ApplicationsSources sources,
                                             QObject* parent)
    : QObject(parent),
      services_(services),
      sources_(withLiveApplicationsSources(std::move(sources), services.preferences)) {}

ApplicationsViewModel::~ApplicationsViewModel() {
    // Only the scan is asked to stop. Other reads run to their end, and their callbacks find the
    // QPointer null and return.
    if (scanTask_) scanTask_->request_stop();
}

std::vector<InstalledApplication> ApplicationsViewModel::removableApplications() const {
    std::vector<InstalledApplication> removable;
    for (const InstalledApplication& application : applications_) {
        if (!application.isProtected) removable.push_back(application);
    }
    return removable;
}

std::vector<InstalledApplication> ApplicationsViewModel::filteredApplications() const {
    const std::string query = foldedForSearch(searchText_.toStdString());
    std::vector<InstalledApplication> matching;
    for (std::size_t i = 0; i < applications_.size(); ++i) {
        // The index counts over the whole list, protected rows included, because search_ was built
        // from that same list. Filtering first and counting afterwards would test the wrong names.
        if (!applications_[i].isProtected && search_.matches(i, query)) matching.push_back(applications_[i]);
    }
    return matching;
}

std::int64_t ApplicationsViewModel::protectedCount() const {
    return std::count_if(applications_.begin(), applications_.end(),
                         [](const InstalledApplication& application) { return application.isProtected; });
}

std::optional<QString> ApplicationsViewModel::moveBlockedReason() const {
    // No reason is not the same as permission: without a preview this is also null, and
    // requestMove checks for the preview itself.
    if (!preview_) return std::nullopt;
    if (preview_->isRunning) return localizedText(kQuitFirstText);
    // The sheet's own run shows as such; a run whose sheet was closed still holds the next one back.
    if (runUnderWay_ && !shownRun_) return localizedText(kRunUnderWayText);
    return std::nullopt;
}

void ApplicationsViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    // The first history given stays; later ones are ignored. A null one changes nothing, so a
    // later call can still supply it.
    if (activityStore_ || !container) return;
    activityStore_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

std::string ApplicationsViewModel::realHome() const { return sources_.realHome(); }

void ApplicationsViewModel::scanApplications(std::optional<std::string> applicationsFolder) {
    // A request during a scan is dropped, not queued.
    if (isScanning_) return;
    assignIfChanged(*this, isScanning_, true);
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    services_.playSound(SystemSound::started);

    // With no folder given and a home of /home/u, the list source receives /Applications and
    // /home/u/Applications.
    std::vector<std::string> roots{applicationsFolder.value_or("/Applications"),
                                   fs::appendingPathComponent(realHome(), "Applications")};
    std::stop_source stop;
    // The copy shares its stop state with the local source, so a stop requested through scanTask_
    // reaches the token handed to the work below.
    scanTask_ = stop;
    const std::uint64_t scan = ++scanID_;
    QPointer<ApplicationsViewModel> model(this);
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [list = sources_.list, running = sources_.runningBundleIDs,
         roots = std::move(roots)](std::stop_token token) {
            // The list is read before the running identifiers, so those are the fresher of the two
            // when the rows appear.
            std::vector<InstalledApplication> applications = list(roots, token);
            return std::pair(std::move(applications), running());
        },
        [model, scan](std::pair<std::vector<InstalledApplication>, std::vector<std::string>> listing) {
            // A stopped or replaced scan fails the number check, so its listing cannot overwrite
            // newer state.
            if (!model || model->scanID_ != scan || !model->isScanning_) return;
            ApplicationsViewModel& self = *model;
            auto& [applications, running] = listing;
            // Must come before the list is moved into applications_ below; afterwards there would
            // be nothing dependable left to fold.
            self.search_ = ApplicationSearch(applications);
            // What runs is read with the list, so the rows say it from the start.
            ++self.runningReadID_;
            // The counter has just gone up, so a readRunning that started earlier is dropped when
            // it answers and cannot replace this newer result.
            assignIfChanged(self, self.running_, std::move(running));
            assignIfChanged(self, self.applications_, std::move(applications));
            assignIfChanged(self, self.isScanning_, false);
            assignIfChanged(self, self.hasScanned_, true);
            self.services_.playSound(SystemSound::finished);
        },
        sources_.readingPool ? *sources_.readingPool : DetachedWorkPool::shared());
}

void ApplicationsViewModel::stopScan() {
    // The stop is only a request, which the work may notice late or not at all. The new scan
    // number is what keeps its listing out.
    if (scanTask_) scanTask_->request_stop();
    scanTask_.reset();
    // A listing that still arrives belongs to no running scan and is dropped.
    ++scanID_;
    // Another scan may start at once, even while the old work is still finishing. The rows of the
    // last completed scan stay.
    assignIfChanged(*this, isScanning_, false);
}

void ApplicationsViewModel::setSearchText(const QString& text) { assignIfChanged(*this, searchText_, text); }

void ApplicationsViewModel::readRunning() {
    const std::uint64_t reading = ++runningReadID_;
    QPointer<ApplicationsViewModel> model(this);
    runCancellableDetached(
        TaskPriority::userInitiated, std::stop_token(), this,
        [running = sources_.runningBundleIDs](std::stop_token) { return running(); },
        [model, reading](std::vector<std::string> running) {
            // With readings 4 and 5 both under way, the answer to 4 is dropped whichever finishes
            // first, since the counter already stands at 5.
            if (!model || model->runningReadID_ != reading) return;
            assignIfChanged(*model, model->running_, std::move(running));
        },
        sources_.readingPool ? *sources_.readingPool : DetachedWorkPool::shared());
}

void ApplicationsViewModel::preparePreview(const InstalledApplication& application) {
    // The removal plan and the running check both go by the identifier, so an application without
    // one is refused here. A preview that is already open stays as it is.
    if (application.isProtected || !application.bundleID || application.bundleID->empty()) {
        assignIfChanged(*this, errorMessage_, std::optional<QString>(localizedText(kNoIdentityText)));
        return;
    }
    assignIfChanged(*this, isPreparingPreview_, true);
    assignIfChanged(*this, errorMessage_, std::optional<QString>());
    assignIfChanged(*this, successMessage_, std::optional<QString>());

    // Unlike a scan, a second preparation may start while one is under way; the higher number
    // makes the newer one win.
    const std::uint64_t preparation = ++previewID_;
    QPointer<ApplicationsViewModel> model(this);
    runCancellableDetached(
        TaskPriority::userInitiated, std::stop_token(), this,
        [find = sources_.find, running = sources_.runningBundleIDs, application, installed = applications_,
         home = realHome()](std::stop_token token) {
            UninstallPreview preview{.app = application, .candidates = {}, .isRunning = false};
            UninstallFindings findings = find(application, installed, home, token);
            preview.candidates = std::move(findings.candidates);
            // Read after the search, so the flag is as fresh as the leftovers.
            preview.isRunning = runsBundle(running(), *application.bundleID);
            return preview;
        },
        [model, preparation](UninstallPreview preview) {
            // Only the newest preparation may fill the sheet: an older one that finishes later is dropped.
            if (!model || model->previewID_ != preparation) return;
            ApplicationsViewModel& self = *model;
            // The preview looked last: its application's row says what it found.
            const std::string& id = *preview.app.bundleID;
            // The row is corrected in place by adding or removing one identifier, so list and
            // sheet agree without another full read. The single changed signal at the end covers
            // this edit and the new preview together.
            const auto known = std::find(self.running_.begin(), self.running_.end(), id);
            if (preview.isRunning && known == self.running_.end()) self.running_.push_back(id);
            if (!preview.isRunning && known != self.running_.end()) self.running_.erase(known);
            // Moved only after the row is corrected, because `id` refers to the string inside this
            // preview.
            self.preview_ = std::move(preview);
            self.isPreparingPreview_ = false;
            emit self.changed();
        },
        sources_.readingPool ? *sources_.readingPool : DetachedWorkPool::shared());
}

void ApplicationsViewModel::closePreview() {
    preview_.reset();
    results_.clear();
    confirmingIdentity_.reset();
    showConfirmation_ = false;
    // A run under way goes on and is recorded, but its face ends with the sheet: its spinner, quit card
    // and results never show in the sheet of another application.
    shownRun_.reset();
    // runUnderWay_ is left alone on purpose: through it moveBlockedReason holds back a move in the
    // next sheet until runEnded clears it.
    isExecuting_ = false;
    quitPhase_ = QuitPhase::idle();
    emit changed();
}

void ApplicationsViewModel::dismissPreview() {
    // With nothing on show this returns early, so closing twice sends no needless changed signal.
    if (!preview_ && results_.empty() && !shownRun_) return;
    closePreview();
}

void ApplicationsViewModel::requestMove() {
    if (!preview_ || isExecuting_ || !preview_->hasWork() || moveBlockedReason()) return;
    // Remembers which preview the question is about. If another preview arrives while the question
    // is open, confirmMove sees a different identity and removes nothing.
    confirmingIdentity_ = preview_->identity();
    assignIfChanged(*this, showConfirmation_, true);
}

void ApplicationsViewModel::cancelConfirmation() {
    // Without a remembered identity, a confirmMove that still arrives is not ready and starts no
    // run.
    confirmingIdentity_.reset();
    assignIfChanged(*this, showConfirmation_, false);
}

void ApplicationsViewModel::confirmMove() {
    assignIfChanged(*this, showConfirmation_, false);
    // Takes the identity out as it reads it, so one confirmation can start at most one run; a
    // second call finds none.
    const std::optional<std::string> confirmed = std::exchange(confirmingIdentity_, std::nullopt);
    // The confirmation acts only on the preview it was opened for.
    const bool ready = preview_ && confirmed && preview_->identity() == *confirmed && preview_->hasWork() &&
                       !runUnderWay_ && activityStore_ && preview_->app.bundleID &&
                       !preview_->app.bundleID->empty();
    // Only a refusal over the history gets a message. A stale or repeated confirmation otherwise
    // ends quietly, with the preview untouched.
    if (!ready) {
        if (std::optional<QString> refusal = removal_.refusalWithoutHistory(activityStore_))
            assignIfChanged(*this, errorMessage_, std::move(refusal));
        return;
    }
    const std::uint64_t run = ++runID_;
    // Ties the sheet to this run. closePreview clears the tie, while runUnderWay_ stays set until
    // the run reports back.
    shownRun_ = run;
    runUnderWay_ = true;
    assignIfChanged(*this, isExecuting_, true);
    assignIfChanged(*this, quitPhase_, QuitPhase::idle());

    // A copy, because the sheet may close and reset preview_ during the run, while runEnded still
    // needs the name, scope and identity.
    const UninstallPreview preview = *preview_;
    UninstallPlan plan{.id = Uuid::random(),
                       .createdAt = std::chrono::system_clock::now(),
                       .appBundleID = *preview.app.bundleID,
                       .appBundleURL = preview.bundlePath(),
                       .candidates = preview.candidatesToRemove()};
    // A user Flatpak: Flatpak uninstalls it once its data went to the Trash without a refusal.
    std::optional<std::string> flatpak;
    // Stays empty for the other scopes, which skips the Flatpak step in the work below.
    if (preview.app.scope == UninstallScope::userFlatpak) flatpak = preview.app.package;
    // The work holds copies of the plan and the sources and does not touch the model; the model
    // changes when runEnded gets the outcome. The last argument is an outcome already marked as
    // failed to start, the case runEnded looks at first.
    removal_.start<RunOutcome>(
        this, activityStore_,
        [plan = std::move(plan), flatpak, running = sources_.runningBundleIDs, uninstall = sources_.uninstall,
         uninstallFlatpak = sources_.uninstallFlatpak](std::shared_ptr<SessionDeletionLog> log,
                                                       std::stop_token token) {
            RunOutcome outcome;
            // Checked now, not taken from the preview: nothing is opened or recorded for a running one.
            if (runsBundle(running(), plan.appBundleID)) {
                outcome.wasRunning = true;
                return outcome;
            }
            // A Flatpak may have no data to move. The uninstall is then skipped, and the check
            // below judges an empty list of results.
            if (!plan.candidates.empty()) outcome.run = uninstall(plan, log, token);
            // Flatpak comes last and only if the history held, no stop was requested and the
            // results count as complete, so the application is not uninstalled after its data was
            // only partly moved.
            if (flatpak && !outcome.run.historyFailed && !token.stop_requested() &&
                isCompleteUninstall(outcome.run.results, {})) {
                // No error becomes an empty string. flatpakRan is what tells that success apart
                // from a step that never ran, where the string is empty too.
                outcome.flatpakError = uninstallFlatpak(*flatpak).value_or(std::string());
                outcome.flatpakRan = true;
            }
            return outcome;
        },
        [this, preview, run](RunOutcome outcome) { runEnded(run, preview, std::move(outcome)); },
        RunOutcome{
            .wasRunning = false, .failedToStart = true, .run = {}, .flatpakRan = false, .flatpakError = {}});
}

// Takes the endings in order: not started, still running, stopped by the history, incomplete,
// complete. The first four return early, so only a complete removal reaches the success message.
void ApplicationsViewModel::runEnded(std::uint64_t run, const UninstallPreview& preview, RunOutcome outcome) {
    // Whether the sheet still shows this run; once closed, the run's results are not shown anywhere.
    const bool shown = shownRun_ == run;
    // If run 3 started and its sheet was closed, shownRun_ is empty and does not equal 3: results
    // and errors tied to the sheet are held back, but sounds and rescans still happen.
    if (shown) shownRun_.reset();
    // The next sheet's move is free again (its sheet hears of it through `changed`).
    assignIfChanged(*this, runUnderWay_, false);
    if (outcome.failedToStart) {
        const QString reason = removal_.notStarted();
        if (shown) {
            // The preview is not cleared, so the same sheet can be used to try again.
            assignIfChanged(*this, errorMessage_, reason);
            assignIfChanged(*this, isExecuting_, false);
        }
        return;
    }
    if (outcome.wasRunning) {
        if (shown) {
            // Shown in the sheet's quit card, not as a general error. The next confirmMove sets
            // the card back to idle.
            assignIfChanged(
                *this, quitPhase_,
                QuitPhase::failed(localizedText(kStillRunningText, {isolatedName(preview.app.name)})));
            assignIfChanged(*this, isExecuting_, false);
        }
        services_.playSound(SystemSound::failed);
        return;
    }

    // Taken out of the outcome because they are needed below even when the sheet no longer shows
    // them; the sheet gets a copy.
    const std::vector<OperationResult> results = std::move(outcome.run.results);
    if (shown) {
        results_ = results;
        isExecuting_ = false;
        emit changed();
    }

    if (outcome.run.historyFailed) {
        const QString stopped = removal_.stoppedByHistory();
        // What did reach the Trash is gone from the folders: the list is read again.
        const bool moved = std::any_of(results.begin(), results.end(), [](const OperationResult& result) {
            return result.outcome.kind == OperationOutcome::Kind::trashed;
        });
        if (moved) scanApplications(std::nullopt);
        // Set after the scan has been started, because scanApplications clears errorMessage_ and
        // would wipe the text.
        assignIfChanged(*this, errorMessage_, stopped);
        return;
    }
    const bool flatpak = preview.app.scope == UninstallScope::userFlatpak;
    // Reached when the data was moved but the Flatpak command failed; the message is built from
    // the application's removal command.
    if (flatpak && outcome.flatpakRan && !outcome.flatpakError.empty() && shown)
        assignIfChanged(*this, errorMessage_,
                        std::optional<QString>(commandFailedMessage(preview.app.removalCommand)));
    // Judged whether or not the sheet is open. For a user Flatpak, complete results are not
    // enough: the command must also have run and returned no error. If it was skipped after a stop
    // request, the run counts as failed.
    if (!isCompleteUninstall(results, preview.bundlePath()) ||
        (flatpak && (!outcome.flatpakRan || !outcome.flatpakError.empty()))) {
        services_.playSound(SystemSound::failed);
        return;
    }
    // Not tied to the sheet, so a run that finishes after its sheet was closed still reports its
    // success.
    assignIfChanged(*this, successMessage_,
                    std::optional<QString>(
                        uninstallSuccessMessage(preview.app.name, trashedBytes(results), preview.app.scope)));
    // Closes the sheet only if it still shows the application that was removed. If another preview
    // has taken its place, that one stays and only the finished run's results are cleared.
    if (shown && preview_ && preview_->identity() == preview.identity()) {
        closePreview();
    } else if (shown) {
        results_.clear();
        emit changed();
    }
    services_.playSound(SystemSound::succeeded);
    RequestsReviewAfterSuccess::recordSuccess(services_.preferences, std::chrono::system_clock::now());
    // Reads the list again so that it reflects the removal. Starting a scan clears the error
    // message but leaves the success message standing.
    scanApplications(std::nullopt);
}

void ApplicationsViewModel::dismissSuccessMessage() {
    assignIfChanged(*this, successMessage_, std::optional<QString>());
}

}  // namespace novra
