#include "app/access/dashboard/dashboard_view_model.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThreadPool>
#include <limits>
#include <utility>

#include "app/core/catalog/clean_catalog.h"
#include "app/core/home/real_home.h"
#include "app/core/language/localized.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/safety/path_policy.h"

namespace novra {

namespace {

constexpr std::string_view kCatalogUnavailable = "Unable to load the cleanup catalog.";

// Runs `work` on the main thread while `model` exists. The application object outlives every model, so
// the call is posted to it and the guard is read only on the main thread, where the model is destroyed.
template <class Work>
void postToModel(QPointer<DashboardViewModel> model, Work work) {
    QCoreApplication* application = QCoreApplication::instance();
    if (!application) return;
    QMetaObject::invokeMethod(
        application,
        [model = std::move(model), work = std::move(work)]() mutable {
            if (model) work(*model);
        },
        Qt::QueuedConnection);
}

// What a cleanup would preselect and has a known size counts toward the estimate, whatever its
// removal mode.
std::optional<std::int64_t> countedBytes(const CleanScanner::Event& event) {
    if (!event.isCandidate()) return std::nullopt;
    const Candidate& candidate = event.candidate();
    if (candidate.protectionReason || candidate.risk != RiskLevel::low || !candidate.sizeInBytes)
        return std::nullopt;
    if (*candidate.sizeInBytes <= 0) return std::nullopt;
    return candidate.sizeInBytes;
}

}  // namespace

DashboardSources DashboardSources::live(DiskMetricsService metrics) {
    DashboardSources sources;
    sources.readDisk = [metrics = std::move(metrics)] { return metrics.snapshot(); };
    sources.loadRules = [] { return CleanCatalog::load().rules; };
    sources.scan = [](std::vector<CleanRule> rules, std::stop_token stop) {
        auto scanner = std::make_shared<CleanScanner>(PathPolicy::forCurrentRun(), AppProtectionPolicy{},
                                                      realHomeDirectoryPath(),
                                                      [] { return std::chrono::system_clock::now(); });
        auto events = scanner->events(std::move(rules), std::move(stop));
        return RecoverableScan{std::move(scanner), std::move(events)};
    };
    sources.now = [] { return std::chrono::steady_clock::now(); };
    return sources;
}

DashboardViewModel::DashboardViewModel(DiskMetricsService metrics, QObject* parent)
    : DashboardViewModel(DashboardSources::live(std::move(metrics)), parent) {}

DashboardViewModel::DashboardViewModel(DashboardSources sources, QObject* parent)
    : QObject(parent), sources_(std::move(sources)) {}

DashboardViewModel::~DashboardViewModel() { stopEstimateTask(); }

void DashboardViewModel::refreshIfNeeded() {
    // The volume is read on every showing: a cleanup, a download or another program may have changed it.
    if (!isLoadingSnapshot_) refreshSnapshot();
    const bool restart = estimateState_ == EstimateState::idle ||
                         estimateState_ == EstimateState::cancelled ||
                         (estimateState_ == EstimateState::done && isEstimateStale());
    if (restart) estimateRecoverable();
}

void DashboardViewModel::refreshSnapshot() {
    if (isLoadingSnapshot_) return;
    setLoadingSnapshot(true);
    QThreadPool::globalInstance()->start(
        [readDisk = sources_.readDisk, model = QPointer<DashboardViewModel>(this)]() mutable {
            DiskSnapshot reading;
            try {
                reading = readDisk();
            } catch (...) {
                // A reading that cannot be taken is a reading without figures.
            }
            postToModel(std::move(model), [reading](DashboardViewModel& self) {
                self.setSnapshot(reading);
                self.setLoadingSnapshot(false);
            });
        });
}

void DashboardViewModel::estimateRecoverable() {
    if (estimateState_ == EstimateState::estimating) return;
    setErrorMessage(std::nullopt);
    setRecoverableBytes(0);
    estimateFinishedAt_.reset();

    std::vector<CleanRule> rules;
    std::optional<std::string> failure;
    try {
        rules = sources_.loadRules();
    } catch (const CleanCatalog::LoadError& error) {
        failure = error.errorDescription();
    } catch (...) {
        failure = localized(kCatalogUnavailable);
    }
    if (failure) {
        if (failure->empty()) failure = localized(kCatalogUnavailable);
        setErrorMessage(std::move(failure));
        setEstimateState(EstimateState::failed);
        return;
    }

    stopEstimateTask();
    const std::uint64_t estimate = nextEstimate_++;
    runningEstimate_ = estimate;
    estimateStop_ = std::stop_source();
    setEstimateState(EstimateState::estimating);

    QThreadPool::globalInstance()->start([scan = sources_.scan, rules = std::move(rules),
                                          stop = estimateStop_.get_token(),
                                          model = QPointer<DashboardViewModel>(this), estimate]() mutable {
        try {
            RecoverableScan running = scan(std::move(rules), stop);
            while (auto event = running.events.receive(stop)) {
                if (const auto bytes = countedBytes(*event)) {
                    postToModel(model, [estimate, bytes = *bytes](DashboardViewModel& self) {
                        self.addRecoverable(estimate, bytes);
                    });
                }
            }
        } catch (...) {
            // A scan that breaks off ends its stream like one that finished: the total stands as counted.
        }
        if (stop.stop_requested()) return;
        postToModel(std::move(model),
                    [estimate](DashboardViewModel& self) { self.finishEstimate(estimate); });
    });
}

void DashboardViewModel::cancelEstimate() {
    stopEstimateTask();
    if (estimateState_ == EstimateState::estimating)
        setEstimateState(recoverableBytes_ > 0 ? EstimateState::cancelled : EstimateState::idle);
}

void DashboardViewModel::removalRunEnded() {
    stopEstimateTask();
    estimateFinishedAt_.reset();
    setErrorMessage(std::nullopt);
    setRecoverableBytes(0);
    setEstimateState(EstimateState::idle);
    emit removalRunFinished();
}

void DashboardViewModel::stopEstimateTask() {
    if (!runningEstimate_) return;
    estimateStop_.request_stop();
    runningEstimate_.reset();
}

bool DashboardViewModel::isEstimateStale() const {
    return estimateFinishedAt_ && sources_.now() - *estimateFinishedAt_ > kEstimateLifetime;
}

void DashboardViewModel::addRecoverable(std::uint64_t estimate, std::int64_t bytes) {
    if (runningEstimate_ != estimate) return;
    const std::int64_t room = std::numeric_limits<std::int64_t>::max() - recoverableBytes_;
    setRecoverableBytes(bytes > room ? std::numeric_limits<std::int64_t>::max() : recoverableBytes_ + bytes);
}

void DashboardViewModel::finishEstimate(std::uint64_t estimate) {
    if (runningEstimate_ != estimate) return;
    runningEstimate_.reset();
    estimateFinishedAt_ = sources_.now();
    setEstimateState(EstimateState::done);
}

void DashboardViewModel::setSnapshot(std::optional<DiskSnapshot> value) {
    if (snapshot_ == value) return;
    snapshot_ = std::move(value);
    emit snapshotChanged();
}

void DashboardViewModel::setLoadingSnapshot(bool value) {
    if (isLoadingSnapshot_ == value) return;
    isLoadingSnapshot_ = value;
    emit isLoadingSnapshotChanged();
}

void DashboardViewModel::setEstimateState(EstimateState value) {
    if (estimateState_ == value) return;
    estimateState_ = value;
    emit estimateStateChanged();
}

void DashboardViewModel::setRecoverableBytes(std::int64_t value) {
    if (recoverableBytes_ == value) return;
    recoverableBytes_ = value;
    emit recoverableBytesChanged();
}

void DashboardViewModel::setErrorMessage(std::optional<std::string> value) {
    if (errorMessage_ == value) return;
    errorMessage_ = std::move(value);
    emit errorMessageChanged();
}

}  // namespace novra
