#include "app/features/clean/model/clean_view_model.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <iterator>
#include <limits>
#include <utility>

#include "app/access/widget_data/widget_snapshot_store.h"
#include "app/core/home/real_home.h"
#include "app/core/model/path_set.h"
#include "app/core/removal/removal_run.h"
#include "app/engines/clean/clean_scanner_for_current_run.h"
#include "app/features/clean/model/clean_built_in_rules.h"
#include "app/finders/orphans/orphan_finder.h"
#include "app/ui/tasks/run_cancellable_detached.h"
#include "app/ui/text/localized_text.h"
#include "platform/preferences/preference_store.h"

namespace novra {

namespace {

constexpr const char* kCatalogUnavailable = "Unable to load the cleanup catalog.";
constexpr const char* kNothingToClean = "Nothing to clean — your Mac is already clean.";
constexpr const char* kScanComplete = "Scan complete";

Date now() { return std::chrono::system_clock::now(); }

CleanSources withLiveSources(CleanSources sources, const PreferenceStore& preferences) {
    if (!sources.loadCatalog) sources.loadCatalog = [] { return CleanCatalog::load(); };
    if (!sources.scan) {
        sources.scan = [&preferences](std::vector<CleanRule> rules, ScanControl control) {
            auto scanner = cleanScannerForCurrentRun(preferences);
            auto events = scanner->events(std::move(rules), std::move(control));
            return CleanScanStream{std::move(scanner), std::move(events)};
        };
    }
    if (!sources.findLeftovers) {
        sources.findLeftovers = [](std::stop_token stop) {
            const std::string home = realHomeDirectoryURL();
            return OrphanFinder::find(home, OrphanFinder::currentEnvironment(home), std::move(stop));
        };
    }
    if (!sources.findInstallers) {
        sources.findInstallers = [](std::stop_token stop) {
            const std::string home = realHomeDirectoryPath();
            return InstallerFinder::find(realHomeDirectoryURL(), downloadsFolderURL(),
                                         InstallerFinder::kNoDepthLimit, home, std::move(stop));
        };
    }
    if (!sources.recheckLeftovers) {
        sources.recheckLeftovers = [](const std::vector<Candidate>& leftovers) {
            const std::string home = realHomeDirectoryPath();
            return OrphanFinder::stillOrphaned(leftovers, home, OrphanFinder::currentEnvironment(home));
        };
    }
    if (!sources.readTrash) {
        sources.readTrash = [](std::stop_token stop) {
            return readTrashWithIdentities(realHomeDirectoryPath(), std::move(stop));
        };
    }
    if (!sources.readingPool) sources.readingPool = &DetachedWorkPool::shared();
    return sources;
}

}  // namespace

CleanViewModel::CleanViewModel(ScreenServices services, TrashTask& maintenance, CleanSources sources,
                               QObject* parent)
    : QObject(parent),
      services_(services),
      maintenance_(maintenance),
      sources_(withLiveSources(std::move(sources), services.preferences)) {
    scanBatchTimer_.setInterval(kScanBatchIntervalMs);
    connect(&scanBatchTimer_, &QTimer::timeout, this, [this] { takeScanBatch(); });
    connect(&runProgress_, &RunProgressSampler::changed, this, &CleanViewModel::takeRunProgress);
}

CleanViewModel::~CleanViewModel() {
    if (scanTask_) scanTask_->request_stop();
    trashRead_.request_stop();
}

void CleanViewModel::setPhase(Phase phase) {
    if (phase_ == phase) return;
    phase_ = phase;
    emit phaseChanged(phase);
    emit changed();
}

void CleanViewModel::setShowConfirmation(bool shown) {
    if (showConfirmation_ == shown) return;
    showConfirmation_ = shown;
    emit showConfirmationChanged(shown);
    emit changed();
}

void CleanViewModel::setShowQuickCleanConfirmation(bool shown) {
    if (showQuickCleanConfirmation_ == shown) return;
    showQuickCleanConfirmation_ = shown;
    emit showQuickCleanConfirmationChanged(shown);
    emit changed();
}

void CleanViewModel::setErrorMessage(std::optional<QString> message) {
    assignIfChanged(*this, errorMessage_, std::move(message));
}

void CleanViewModel::setResults(std::vector<OperationResult> results) {
    const auto same = [](const OperationResult& a, const OperationResult& b) {
        return a.candidate == b.candidate && a.outcome == b.outcome && a.finishedAt == b.finishedAt;
    };
    if (std::equal(results_.begin(), results_.end(), results.begin(), results.end(), same)) return;
    results_ = std::move(results);
    emit changed();
}

void CleanViewModel::configure(std::shared_ptr<const HistoryContainer> container) {
    if (activityStore_ || !container) return;
    activityStore_ = std::make_shared<ActivityStore>(std::move(container));
    emit changed();
}

// The scan ------------------------------------------------------------------------------------------------

void CleanViewModel::startScan() {
    if (phase_ == Phase::scanning) return;
    services_.playSound(SystemSound::started);
    setPhase(Phase::scanning);
    assignIfChanged(*this, candidates_, {});
    setResults({});
    setTrashResults({}, 0);
    assignIfChanged(*this, scanStopped_, false);
    assignIfChanged(*this, selection_, {});
    tally_.clear();
    ++selectionRevision_;
    assignIfChanged(*this, inaccessibleRoots_, {});
    setErrorMessage(std::nullopt);

    CleanCatalog catalog;
    std::optional<QString> failure;
    try {
        catalog = sources_.loadCatalog();
    } catch (const CleanCatalog::LoadError& error) {
        failure = QString::fromStdString(error.errorDescription());
    } catch (...) {
        failure = localizedText(kCatalogUnavailable);
    }
    if (failure) {
        if (failure->isEmpty()) failure = localizedText(kCatalogUnavailable);
        setErrorMessage(std::move(failure));
        services_.playSound(SystemSound::failed);
        setPhase(Phase::idle);
        return;
    }

    std::unordered_map<std::string, CleanRule> rules;
    for (const CleanRule& rule : catalog.rules) rules.emplace(rule.id, rule);
    // A catalog rule that takes a built-in identifier gives way to the built-in rule.
    for (const CleanRule& rule : leftoverRules()) rules.insert_or_assign(rule.id, rule);
    CleanRule installers = installerRule();
    rules.insert_or_assign(installers.id, std::move(installers));
    assignIfChanged(*this, rulesByID_, std::move(rules));

    if (scanTask_) scanTask_->request_stop();
    std::stop_source stop;
    scanTask_ = stop;
    const std::uint64_t scan = ++scanID_;
    auto inbox = std::make_shared<ScanInbox>();
    scanInbox_ = inbox;
    auto progress = std::make_shared<ScanProgress>();
    scanProgress_ = progress;
    scanWaiting_.clear();
    scanWaitingNext_ = 0;
    streamClosed_ = false;
    offeredPaths_.reset();
    scanBatchTimer_.start(kScanBatchIntervalMs);
    streamEnded_ = false;
    foundLeftovers_.reset();
    leftoversAdded_ = false;
    foundInstallers_.reset();
    // The worker only hands the events over, noting the findings' paths; the main thread takes them in
    // batches, so the scanner never waits for the interface and the interface never redraws once per finding.
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [scanRules = sources_.scan, rules = std::move(catalog.rules), inbox,
         progress](std::stop_token token) {
            std::shared_ptr<PathSet> offered;
            try {
                offered = std::make_shared<PathSet>();
                CleanScanStream stream = scanRules(std::move(rules), ScanControl(token, progress.get()));
                while (std::optional<CleanScanner::Event> event = stream.events.receive(token)) {
                    if (event->isCandidate()) offered->insert(event->candidate().path);
                    std::lock_guard lock(inbox->mutex);
                    inbox->events.push_back(std::move(*event));
                }
            } catch (const std::exception&) {
                // A scan that breaks off ends like one that finished: what it found stands (and the paths
                // noted are those of what it found, or none, which the model then gathers itself).
            }
            return offered;
        },
        [this, scan](std::shared_ptr<PathSet> offered) { scanStreamEnded(scan, std::move(offered)); },
        *sources_.readingPool);
    // The leftover and installer searches run alongside the catalog scan; what they find is added after
    // the catalog's findings, in that order, once those are all in (scanStepDone).
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [find = sources_.findLeftovers](std::stop_token token) {
            try {
                return find(token);
            } catch (const std::exception&) {
                // A search that breaks off ends like the catalog scan does: the rest of the review stands.
                return ScanResult<std::vector<Candidate>>{};
            }
        },
        [this, scan](ScanResult<std::vector<Candidate>> leftovers) {
            if (!isCurrentScan(scan)) return;
            foundLeftovers_ = std::move(leftovers);
            scanStepDone();
        },
        *sources_.readingPool);
    runCancellableDetached(
        TaskPriority::userInitiated, stop.get_token(), this,
        [find = sources_.findInstallers](std::stop_token token) {
            ScanResult<std::vector<InstallerFile>> found;
            try {
                found = find(token);
            } catch (const std::exception&) {
                // As above: what the other searches found stands.
            }
            ScanResult<std::vector<Candidate>> items{.value = {}, .stopped = found.stopped};
            for (const InstallerFile& file : found.value) items.value.push_back(installerCandidate(file));
            return items;
        },
        [this, scan](ScanResult<std::vector<Candidate>> installers) {
            if (!isCurrentScan(scan)) return;
            foundInstallers_ = std::move(installers);
            scanStepDone();
        },
        *sources_.readingPool);
}

void CleanViewModel::startQuickClean() {
    assignIfChanged(*this, isQuickCleanFlow_, true);
    setShowQuickCleanConfirmation(false);
    startScan();
}

void CleanViewModel::stopScan() {
    if (scanTask_) scanTask_->request_stop();
    // What the scanner already handed over was found: it stays.
    takeScanBatch(std::numeric_limits<std::size_t>::max());
    endStoppedScan();
}

void CleanViewModel::endStoppedScan() {
    // A search still under way is of no use any more.
    if (scanTask_) scanTask_->request_stop();
    scanBatchTimer_.stop();
    scanInbox_.reset();
    scanWaiting_.clear();
    scanWaitingNext_ = 0;
    scanTask_.reset();
    offeredPaths_.reset();
    if (!candidates_.empty()) {
        assignIfChanged(*this, scanStopped_, true);
        enterReview();
    } else {
        setPhase(Phase::idle);
    }
}

bool CleanViewModel::isCurrentScan(std::uint64_t scan) const {
    return scanTask_ && scan == scanID_ && !scanTask_->stop_requested();
}

void CleanViewModel::takeScanBatch(std::size_t most) {
    if (!scanInbox_) return;
    std::size_t taken = 0;
    for (;;) {
        if (scanWaitingNext_ == scanWaiting_.size()) {
            // The inbox is taken whole once what waited is in: the two buffers change places, so neither
            // side moves a finding twice nor grows a buffer again once both have grown.
            scanWaiting_.clear();
            scanWaitingNext_ = 0;
            std::lock_guard lock(scanInbox_->mutex);
            scanWaiting_.swap(scanInbox_->events);
        }
        if (taken == most || scanWaiting_.empty()) break;
        const std::size_t end =
            scanWaitingNext_ + std::min(most - taken, scanWaiting_.size() - scanWaitingNext_);
        taken += end - scanWaitingNext_;
        for (; scanWaitingNext_ < end; ++scanWaitingNext_) takeScanEvent(scanWaiting_[scanWaitingNext_]);
    }
    if (taken == 0) {
        // The last findings were taken on an earlier turn: the stream's end is a step of its own.
        if (streamClosed_) endScanStream();
        return;
    }
    // Findings still waiting, or a stream that has ended, are taken up on the next turn.
    const bool more = scanWaitingNext_ < scanWaiting_.size() || streamClosed_;
    const int next = more ? 0 : kScanBatchIntervalMs;
    if (scanBatchTimer_.interval() != next) scanBatchTimer_.setInterval(next);
    emit changed();
}

void CleanViewModel::takeScanEvent(CleanScanner::Event& event) {
    // An entry a scan that ran to its end could not measure could not be read: the notice tells it.
    const bool unread =
        event.isCandidate() && !event.candidate().sizeInBytes && !(scanTask_ && scanTask_->stop_requested());
    const std::string& path = event.isCandidate() ? event.candidate().path : event.inaccessibleRoot();
    if ((unread || !event.isCandidate()) &&
        std::find(inaccessibleRoots_.begin(), inaccessibleRoots_.end(), path) == inaccessibleRoots_.end())
        inaccessibleRoots_.push_back(path);
    if (!event.isCandidate()) return;
    Candidate& candidate = event.candidate();
    if (isSafeWithoutReview(candidate)) selection_.insert(candidate.id);
    tally_.add(candidate, selection_.contains(candidate.id));
    candidates_.push_back(std::move(candidate));
}

void CleanViewModel::scanStreamEnded(std::uint64_t scan, std::shared_ptr<PathSet> offered) {
    if (!isCurrentScan(scan)) return;
    streamClosed_ = true;
    offeredPaths_ = std::move(offered);
    takeScanBatch();
}

void CleanViewModel::endScanStream() {
    scanBatchTimer_.stop();
    streamEnded_ = true;
    scanStepDone();
}

void CleanViewModel::scanStepDone() {
    if (!streamEnded_ || !foundLeftovers_) return;
    if (!leftoversAdded_) {
        leftoversAdded_ = true;
        appendUnselected(std::move(foundLeftovers_->value));
        // A search that came back stopped leaves the scan incomplete: what was found is reviewed as such,
        // without what a later search found.
        if (foundLeftovers_->stopped) return endStoppedScan();
    }
    if (!foundInstallers_) return;
    appendUnselected(std::move(foundInstallers_->value));
    if (foundInstallers_->stopped) return endStoppedScan();
    finishScan();
}

void CleanViewModel::appendUnselected(std::vector<Candidate> items) {
    if (items.empty()) return;
    // A leftover or installer the catalog already offers, or one that holds or lies in an offered item,
    // would count its bytes twice and could carry another category's files: the first offer stands.
    if (!offeredPaths_) {
        offeredPaths_ = std::make_shared<PathSet>();
        for (const Candidate& candidate : candidates_) offeredPaths_->insert(candidate.path);
    }
    // A leftover data folder that holds offered items (the cache of a removed Flatpak's data, offered with
    // the caches) is offered whole in their place: the folder moves once and its bytes count once. One that
    // is or lies in an offered item, or holds a protected one, stays out as any overlap does.
    std::vector<std::string> holders;
    for (const Candidate& item : items) {
        if (item.category != CleanCategoryID::orphansAppData() || offeredPaths_->contains(item.path) ||
            offeredPaths_->holdsAbove(item.path) || !offeredPaths_->holdsAtOrBelow(item.path))
            continue;
        const PathSet folder({item.path});
        if (std::none_of(candidates_.begin(), candidates_.end(), [&](const Candidate& candidate) {
                return candidate.protectionReason && folder.holdsAbove(candidate.path);
            }))
            holders.push_back(item.path);
    }
    if (!holders.empty()) {
        const PathSet held(holders);
        std::erase_if(candidates_, [&](const Candidate& candidate) {
            if (!held.holdsAbove(candidate.path)) return false;
            selection_.erase(candidate.id);
            return true;
        });
        tally_.clear();
        offeredPaths_ = std::make_shared<PathSet>();
        for (const Candidate& candidate : candidates_) {
            tally_.add(candidate, selection_.contains(candidate.id));
            offeredPaths_->insert(candidate.path);
        }
        ++selectionRevision_;
    }
    items = withoutOverlaps(std::move(items), *offeredPaths_);
    if (items.empty()) return;
    for (const Candidate& item : items) tally_.add(item, selection_.contains(item.id));
    candidates_.insert(candidates_.end(), std::make_move_iterator(items.begin()),
                       std::make_move_iterator(items.end()));
    emit changed();
}

void CleanViewModel::finishScan() {
    offeredPaths_.reset();
    enterReview();
    // The widgets' fact from the running sums, in the order of categorySummaries(): no pass over the
    // findings.
    std::vector<CleanGroupTotal> totals;
    for (const CleanCategorySummary& category : categoryFigures())
        totals.push_back({category.title, category.foundBytes});
    services_.widgets.recordCleanTotals(totals, now());
    services_.playSound(SystemSound::finished);
    emit announcement(localizedText(kScanComplete));
}

void CleanViewModel::enterReview() {
    setPhase(Phase::review);
    const std::chrono::duration<double> sinceEpoch = now().time_since_epoch();
    services_.preferences.set(kLastPreviewScanKey, sinceEpoch.count());
    if (isQuickCleanFlow_) readQuickCleanTrash();
}

void CleanViewModel::readQuickCleanTrash() {
    trashRead_.request_stop();
    trashRead_ = std::stop_source();
    const std::stop_token stop = trashRead_.get_token();
    runCancellableDetached(
        TaskPriority::userInitiated, stop, this,
        [read = sources_.readTrash](std::stop_token token) { return read(token); },
        [this, stop](IdentifiedTrashReading reading) {
            if (stop.stop_requested()) return;
            // An unreadable or untrustworthy Trash only shows in the summary's flags; it holds no items.
            const TrashScanner::Summary summary = TrashScanner::summary(reading.reading);
            assignIfChanged(*this, quickCleanTrashSummary_, summary);
            quickCleanTrashIdentities_ = std::move(reading.identities);
            assignIfChanged(*this, quickCleanTrashCandidates_, std::move(reading.reading.items));

            const auto junk =
                static_cast<std::int64_t>(candidatesInScope(CleanTrashScope::allSelected()).size());
            if (junk + summary.itemCount < 1) {
                assignIfChanged(*this, isQuickCleanFlow_, false);
                setErrorMessage(localizedText(kNothingToClean));
                setPhase(Phase::idle);
                return;
            }
            assignIfChanged(*this, pendingTrashScope_,
                            junk > 0 ? std::optional(CleanTrashScope::allSelected()) : std::nullopt);
            setShowConfirmation(false);
            setShowQuickCleanConfirmation(true);
        },
        *sources_.readingPool);
}

}  // namespace novra
