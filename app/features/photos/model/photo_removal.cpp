#include "app/features/photos/model/photo_removal.h"

#include <system_error>

#include "app/core/language/localized.h"
#include "app/core/removal/removal_run.h"
#include "platform/fs/entry_info.h"

namespace novra {

namespace {

constexpr const char* kPhotoReason = "Photo you chose to delete";
constexpr const char* kStoppedBeforePhoto = "The deletion stopped before this photo.";

Candidate photoCandidate(const std::string& path) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    return Candidate{
        .id = Uuid::random(),
        .path = path,
        .sizeInBytes =
            info ? std::optional<std::int64_t>(static_cast<std::int64_t>(info->logicalSize)) : std::nullopt,
        .category = CleanCategoryID::photos(),
        .reason = localized(kPhotoReason),
        .risk = RiskLevel::moderate,
        .isRebuildable = false,
        .requiresAdmin = false,
        .removalMode = RemovalMode::trash,
        .protectionReason = std::nullopt,
        .identity = info ? std::optional<fs::EntryIdentity>(info->entryIdentity()) : std::nullopt};
}

std::string whyItStayed(const OperationOutcome& outcome) {
    if (outcome.hasText()) return outcome.text;
    return localized("The photo was no longer there.");
}

}  // namespace

PhotoRemovalReport removePhotosThroughRemover(const std::vector<std::string>& ids,
                                              const PhotoLibraryMaker& makeLibrary,
                                              std::shared_ptr<DeletionLogging> log, std::stop_token stop,
                                              const PreferenceStore& preferences) {
    PhotoRemovalReport report;
    RemovalRun run = RemovalRun::forCurrentRun(std::move(log), stop, {}, preferences);
    PhotoFileMover mover = [&](const std::string& path) -> std::optional<std::string> {
        if (!run.mayGoOn()) return localized(run.historyFailed() ? kHistoryStoppedText : kStoppedBeforePhoto);
        std::vector<OperationResult> handled =
            run.handle({photoCandidate(path)}, RemovalContext::userSelection);
        if (handled.empty())
            return localized(run.historyFailed() ? kHistoryStoppedText : kStoppedBeforePhoto);
        OperationResult& result = handled.front();
        std::optional<std::string> stayed;
        if (result.outcome.kind == OperationOutcome::Kind::trashed)
            report.freedBytes += result.candidate.sizeInBytes.value_or(0);
        else
            stayed = whyItStayed(result.outcome);
        report.results.push_back(std::move(result));
        return stayed;
    };
    const std::unique_ptr<PhotoLibrary> library = makeLibrary(std::move(mover));
    PhotoDeletionResult deletion = library->deletePhotoAssets(ids);
    report.trashedIDs = std::move(deletion.deletedIDs);
    report.failures = std::move(deletion.failures);
    report.historyFailed = run.historyFailed();
    return report;
}

}  // namespace novra
