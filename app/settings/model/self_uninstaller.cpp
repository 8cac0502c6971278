#include "app/settings/model/self_uninstaller.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>

#include "app/ui/text/localized_text.h"

namespace novra {

namespace {

constexpr std::array<const char*, 7> kStepTitles{
    "Stopping background tasks", "Moving app data to the Trash", "Moving Novra to the Trash",
    "Clearing widget data",      "Revoking saved folder access", "Removing preferences",
    "Clearing notifications"};

bool startsWithFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

Candidate uninstallCandidate(const std::string& path, const QString& reason) {
    Candidate candidate{.id = Uuid::random(),
                        .path = path,
                        .sizeInBytes = std::nullopt,
                        .category = CleanCategoryID{SelfUninstaller::kCategory},
                        .reason = reason.toStdString(),
                        .risk = RiskLevel::low,
                        .isRebuildable = true,
                        .requiresAdmin = false,
                        .removalMode = RemovalMode::trash,
                        .protectionReason = std::nullopt,
                        .identity = std::nullopt};
    return candidate;
}

}  // namespace

std::optional<SelfUninstallStep> selfUninstallStepFromRaw(int raw) {
    if (raw < 0 || raw >= static_cast<int>(kAllSelfUninstallSteps.size())) return std::nullopt;
    return kAllSelfUninstallSteps[static_cast<std::size_t>(raw)];
}

QString title(SelfUninstallStep step) { return localizedText(kStepTitles[static_cast<std::size_t>(step)]); }

SelfUninstaller::SelfUninstaller(QObject* parent) : QObject(parent) {}

void SelfUninstaller::setPhase(Phase phase) {
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

struct SelfUninstaller::Run {
    Dependencies dependencies;
    SelfUninstallReport report;
    std::optional<std::string> bundle;
};

void SelfUninstaller::removeAll(const std::shared_ptr<Run>& run, const std::vector<std::string>& paths,
                                const QString& reason,
                                std::function<void(std::vector<OperationResult>)> then) {
    // The candidates are made here, where the texts are looked up; only the removals move away.
    std::vector<Candidate> candidates;
    for (const std::string& path : paths) candidates.push_back(uninstallCandidate(path, reason));
    RemovalWork work = [candidates = std::move(candidates), remove = run->dependencies.remove,
                        cancelled = run->dependencies.cancelled] {
        std::vector<OperationResult> results;
        for (const Candidate& candidate : candidates) {
            if (cancelled && cancelled()) break;
            OperationOutcome outcome = remove ? remove(candidate) : OperationOutcome::failed({});
            results.push_back({candidate, std::move(outcome), std::chrono::system_clock::now()});
        }
        return results;
    };
    if (run->dependencies.inBackground) {
        run->dependencies.inBackground(std::move(work), std::move(then));
    } else {
        then(work());
    }
}

void SelfUninstaller::run(const Dependencies& dependencies) {
    if (phase_.kind == Phase::Kind::running || phase_.kind == Phase::Kind::finished) return;
    auto state = std::make_shared<Run>();
    state->dependencies = dependencies;

    setPhase({Phase::Kind::running, SelfUninstallStep::stopBackgroundWork, 0, {}});
    if (dependencies.stopBackgroundWork) dependencies.stopBackgroundWork();
    state->report.completedSteps.push_back(SelfUninstallStep::stopBackgroundWork);

    setPhase({Phase::Kind::running, SelfUninstallStep::removeAppData, 0, {}});
    const std::vector<std::string> dataPaths =
        dependencies.containerItemPaths ? dependencies.containerItemPaths() : std::vector<std::string>{};
    if (dataPaths.empty()) {
        afterData(state, {});
        return;
    }
    removeAll(state, dataPaths, localizedText("Novra app data"),
              [this, state](std::vector<OperationResult> results) { afterData(state, std::move(results)); });
}

void SelfUninstaller::afterData(const std::shared_ptr<Run>& run, std::vector<OperationResult> results) {
    run->report.containerResults = std::move(results);
    run->report.completedSteps.push_back(SelfUninstallStep::removeAppData);

    setPhase({Phase::Kind::running, SelfUninstallStep::trashAppBundle, 0, {}});
    const Dependencies& dependencies = run->dependencies;
    run->bundle = dependencies.appBundlePath ? dependencies.appBundlePath() : std::nullopt;
    if (!run->bundle) {
        // Installed under a prefix: there is no program folder of its own to move.
        afterBundle(run, std::nullopt);
        return;
    }
    std::error_code error;
    const bool isLink = std::filesystem::is_symlink(*run->bundle, error);
    if (isLink || !isEligibleAppBundle(*run->bundle, dependencies.allowedAppRoots)) {
        // A program folder outside the application folders, or a link to one (moving the link would
        // leave the program), stays where it is: the run does not end as if Novra had gone.
        afterBundle(run, std::vector<OperationResult>{
                             {uninstallCandidate(*run->bundle, localizedText("the Novra app")),
                              OperationOutcome::refusedProtected(
                                  localizedText("Novra runs from a folder outside the application folders, "
                                                "so it stays where it is.")
                                      .toStdString()),
                              std::chrono::system_clock::now()}});
        return;
    }
    removeAll(run, {*run->bundle}, localizedText("the Novra app"),
              [this, run](std::vector<OperationResult> results) { afterBundle(run, std::move(results)); });
}

void SelfUninstaller::afterBundle(const std::shared_ptr<Run>& run,
                                  std::optional<std::vector<OperationResult>> results) {
    using Outcome = SelfUninstallReport::AppBundleOutcome;
    SelfUninstallReport& report = run->report;
    if (!results) {
        // No program folder to move.
        report.appBundleOutcome = {Outcome::Kind::notInstalled, {}};
    } else if (results->empty()) {
        report.appBundleOutcome = {Outcome::Kind::failed,
                                   localizedText("the removal didn't produce a result").toStdString()};
    } else {
        const OperationOutcome& outcome = results->front().outcome;
        switch (outcome.kind) {
            case OperationOutcome::Kind::refusedProtected:
                report.appBundleOutcome = {Outcome::Kind::refused, outcome.text};
                break;
            case OperationOutcome::Kind::failed:
                report.appBundleOutcome = {Outcome::Kind::failed, outcome.text};
                break;
            case OperationOutcome::Kind::trashed:
            case OperationOutcome::Kind::removedPermanently:
                report.appBundleOutcome = {Outcome::Kind::trashed, {}};
                break;
            case OperationOutcome::Kind::skippedMissing:
                report.appBundleOutcome = {Outcome::Kind::notInstalled, {}};
                break;
        }
    }
    report.completedSteps.push_back(SelfUninstallStep::trashAppBundle);

    const Dependencies& dependencies = run->dependencies;
    const Outcome::Kind bundleKind = report.appBundleOutcome.kind;
    if (bundleKind == Outcome::Kind::refused || bundleKind == Outcome::Kind::failed) {
        const QString message = QString::fromStdString(report.appBundleOutcome.text);
        report_ = report;
        setPhase({Phase::Kind::failed, SelfUninstallStep::trashAppBundle, 0, message});
        if (run->bundle && dependencies.revealInFileManager) dependencies.revealInFileManager(*run->bundle);
        return;
    }
    const auto issues = static_cast<int>(failedResults(report.containerResults).size());
    if (issues > 0) {
        report_ = report;
        setPhase({Phase::Kind::finishedWithIssues, SelfUninstallStep::trashAppBundle, issues, {}});
        return;
    }

    const std::array<std::pair<SelfUninstallStep, const std::function<void()>*>, 3> clearing{{
        {SelfUninstallStep::clearWidgetData, &dependencies.clearWidgetData},
        {SelfUninstallStep::clearSandboxBookmarks, &dependencies.clearSandboxBookmarks},
        {SelfUninstallStep::clearPreferences, &dependencies.clearPreferences},
    }};
    for (const auto& [step, action] : clearing) {
        setPhase({Phase::Kind::running, step, 0, {}});
        if (*action) (*action)();
        if (step != SelfUninstallStep::clearPreferences) report.completedSteps.push_back(step);
    }
    // The preferences are no longer written: their file can go to the Trash and stay there.
    const std::vector<std::string> files =
        dependencies.preferenceFilePaths ? dependencies.preferenceFilePaths() : std::vector<std::string>{};
    if (files.empty()) {
        afterPreferences(run, {});
        return;
    }
    removeAll(run, files, localizedText("Novra app data"), [this, run](std::vector<OperationResult> results) {
        afterPreferences(run, std::move(results));
    });
}

void SelfUninstaller::afterPreferences(const std::shared_ptr<Run>& run,
                                       std::vector<OperationResult> results) {
    SelfUninstallReport& report = run->report;
    report.preferenceResults = std::move(results);
    // A preference file that stayed (kept by an exception, or a failed move) is left behind like any
    // data item: the run ends with its issues and Novra stays open, writing its settings there again.
    const auto issues = static_cast<int>(failedResults(report.preferenceResults).size());
    if (issues > 0) {
        if (run->dependencies.restorePreferences) run->dependencies.restorePreferences();
        report_ = report;
        setPhase({Phase::Kind::finishedWithIssues, SelfUninstallStep::clearPreferences, issues, {}});
        return;
    }
    report.completedSteps.push_back(SelfUninstallStep::clearPreferences);

    setPhase({Phase::Kind::running, SelfUninstallStep::clearNotifications, 0, {}});
    if (run->dependencies.clearNotifications) run->dependencies.clearNotifications();
    report.completedSteps.push_back(SelfUninstallStep::clearNotifications);

    report_ = report;
    setPhase({Phase::Kind::finished, SelfUninstallStep::clearNotifications, 0, {}});

    terminationScheduled_ = true;
    if (run->dependencies.schedule && run->dependencies.terminateApp)
        run->dependencies.schedule(kTerminationDelay, run->dependencies.terminateApp);
}

std::string SelfUninstaller::normalizedPath(const std::string& path) {
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(std::filesystem::path(path), error);
    if (error) resolved = std::filesystem::path(path).lexically_normal();
    std::string text = resolved.string();
    while (text.size() > 1 && text.back() == '/') text.pop_back();
    for (const char* prefix : {"/private/tmp", "/private/var", "/private/etc"}) {
        const std::string folder(prefix);
        if (text == folder || text.starts_with(folder + "/")) {
            text.erase(0, 8);
            break;
        }
    }
    return text;
}

bool SelfUninstaller::isEligibleAppBundle(const std::string& path, const std::vector<std::string>& roots) {
    std::string extension = std::filesystem::path(normalizedPath(path)).extension().string();
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (extension != ".app") return false;
    const std::string normalized = normalizedPath(path);
    return std::any_of(roots.begin(), roots.end(), [&](const std::string& root) {
        return startsWithFolder(normalized, normalizedPath(root));
    });
}

std::vector<std::string> SelfUninstaller::containerItemPaths(const DataFolderRoots& roots) {
    // Sandboxed or not, only Novra's own folders: the home is the user's real one here, and its other
    // folders hold other programs' data.
    auto base = [&roots](const char* value, const char* fallback) {
        return value && value[0] == '/' ? std::string(value) : roots.home + fallback;
    };
    const std::vector<std::string> candidates = {base(roots.dataHome, "/.local/share") + "/novra",
                                                 base(roots.cacheHome, "/.cache") + "/novra",
                                                 base(roots.stateHome, "/.local/state") + "/novra"};
    std::vector<std::string> existing;
    for (const std::string& path : candidates) {
        std::error_code error;
        if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
            !error)
            existing.push_back(path);
    }
    return existing;
}

std::vector<OperationResult> SelfUninstallReport::leftBehind() const {
    std::vector<OperationResult> left = SelfUninstaller::failedResults(containerResults);
    for (OperationResult& result : SelfUninstaller::failedResults(preferenceResults))
        left.push_back(std::move(result));
    return left;
}

std::vector<OperationResult> SelfUninstaller::failedResults(const std::vector<OperationResult>& results) {
    std::vector<OperationResult> failed;
    for (const OperationResult& result : results) {
        if (result.outcome.kind == OperationOutcome::Kind::refusedProtected ||
            result.outcome.kind == OperationOutcome::Kind::failed)
            failed.push_back(result);
    }
    return failed;
}

}  // namespace novra
