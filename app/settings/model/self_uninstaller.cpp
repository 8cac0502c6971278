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

std::vector<OperationResult> SelfUninstaller::removeAll(const std::vector<std::string>& paths,
                                                        const QString& reason,
                                                        const Dependencies& dependencies) {
    std::vector<OperationResult> results;
    for (const std::string& path : paths) {
        if (dependencies.cancelled && dependencies.cancelled()) break;
        Candidate candidate = uninstallCandidate(path, reason);
        OperationOutcome outcome = dependencies.remove(candidate);
        results.push_back({std::move(candidate), std::move(outcome), std::chrono::system_clock::now()});
    }
    return results;
}

void SelfUninstaller::run(const Dependencies& dependencies) {
    if (phase_.kind == Phase::Kind::running || phase_.kind == Phase::Kind::finished) return;
    auto running = [this](SelfUninstallStep step) { setPhase({Phase::Kind::running, step, 0, {}}); };
    SelfUninstallReport report;

    running(SelfUninstallStep::stopBackgroundWork);
    if (dependencies.stopBackgroundWork) dependencies.stopBackgroundWork();
    report.completedSteps.push_back(SelfUninstallStep::stopBackgroundWork);

    running(SelfUninstallStep::removeAppData);
    const std::vector<std::string> dataPaths =
        dependencies.containerItemPaths ? dependencies.containerItemPaths() : std::vector<std::string>{};
    if (!dataPaths.empty())
        report.containerResults = removeAll(dataPaths, localizedText("Novra app data"), dependencies);
    report.completedSteps.push_back(SelfUninstallStep::removeAppData);

    running(SelfUninstallStep::trashAppBundle);
    using Outcome = SelfUninstallReport::AppBundleOutcome;
    const std::optional<std::string> bundle =
        dependencies.appBundlePath ? dependencies.appBundlePath() : std::nullopt;
    if (!bundle || !isEligibleAppBundle(*bundle, dependencies.allowedAppRoots)) {
        report.appBundleOutcome = {Outcome::Kind::notInstalled, {}};
    } else {
        const std::vector<OperationResult> results =
            removeAll({*bundle}, localizedText("the Novra app"), dependencies);
        if (results.empty()) {
            report.appBundleOutcome = {Outcome::Kind::failed,
                                       localizedText("the removal didn't produce a result").toStdString()};
        } else {
            const OperationOutcome& outcome = results.front().outcome;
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
    }
    report.completedSteps.push_back(SelfUninstallStep::trashAppBundle);

    const Outcome::Kind bundleKind = report.appBundleOutcome.kind;
    if (bundleKind == Outcome::Kind::refused || bundleKind == Outcome::Kind::failed) {
        const QString message = QString::fromStdString(report.appBundleOutcome.text);
        report_ = std::move(report);
        setPhase({Phase::Kind::failed, SelfUninstallStep::trashAppBundle, 0, message});
        if (bundle && dependencies.revealInFileManager) dependencies.revealInFileManager(*bundle);
        return;
    }
    const auto issues = static_cast<int>(failedResults(report.containerResults).size());
    if (issues > 0) {
        report_ = std::move(report);
        setPhase({Phase::Kind::finishedWithIssues, SelfUninstallStep::trashAppBundle, issues, {}});
        return;
    }

    const std::array<std::pair<SelfUninstallStep, const std::function<void()>*>, 4> clearing{{
        {SelfUninstallStep::clearWidgetData, &dependencies.clearWidgetData},
        {SelfUninstallStep::clearSandboxBookmarks, &dependencies.clearSandboxBookmarks},
        {SelfUninstallStep::clearPreferences, &dependencies.clearPreferences},
        {SelfUninstallStep::clearNotifications, &dependencies.clearNotifications},
    }};
    for (const auto& [step, action] : clearing) {
        running(step);
        if (*action) (*action)();
        report.completedSteps.push_back(step);
    }
    report_ = std::move(report);
    setPhase({Phase::Kind::finished, SelfUninstallStep::clearNotifications, 0, {}});

    terminationScheduled_ = true;
    if (dependencies.schedule && dependencies.terminateApp)
        dependencies.schedule(kTerminationDelay, dependencies.terminateApp);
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
    std::vector<std::string> candidates;
    if (roots.sandboxed) {
        for (const char* library : {"Caches", "Application Support", "HTTPStorages", "WebKit",
                                    "Saved Application State", "Logs", "Preferences"})
            candidates.push_back(roots.home + "/Library/" + library);
        candidates.push_back(roots.home + "/tmp");
    } else {
        auto base = [&roots](const char* value, const char* fallback) {
            return value && value[0] == '/' ? std::string(value) : roots.home + fallback;
        };
        candidates = {base(roots.dataHome, "/.local/share") + "/novra",
                      base(roots.cacheHome, "/.cache") + "/novra",
                      base(roots.stateHome, "/.local/state") + "/novra"};
    }
    std::vector<std::string> existing;
    for (const std::string& path : candidates) {
        std::error_code error;
        if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
            !error)
            existing.push_back(path);
    }
    return existing;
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
