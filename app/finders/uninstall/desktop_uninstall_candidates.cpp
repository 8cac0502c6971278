/*
 * Turns an application's own files and its leftovers into removal candidates for a preview. Both
 * groups pass through one local function, which skips what is not there, measures the rest,
 * reports progress and appends a candidate. The own files are never protected; a leftover is when
 * the rules mark it as shared. The list is sorted once at the end, so the order in which the
 * groups are added does not matter.
 */
#include "app/finders/uninstall/desktop_uninstall_candidates.h"

#include "app/core/language/localized.h"
#include "app/core/model/sort_candidates_by_path.h"
#include "app/core/removal/uninstall_desktop_rules.h"
#include "platform/fs/entry_info.h"

namespace novra {
namespace {

constexpr std::string_view kOwnFileReason = "The application's own files";
constexpr std::string_view kDataReason = "Data named after the application";
constexpr std::string_view kLaunchReason = "Starts the application when you log in";
constexpr std::string_view kSharedText = "Data shared with another installed app (sibling guard)";

}  // namespace

ScanResult<std::vector<Candidate>> desktopUninstallCandidates(const DesktopApplication& application,
                                                              const DesktopApplicationIndex& index,
                                                              const DesktopRoots& roots,
                                                              const UninstallMeasure::Clock& clock,
                                                              ScanControl control) {
    control.setStage(ScanStage::collecting);
    std::vector<Candidate> result;
    // A stop already requested gives an empty list. From here on a stop request reaches the work
    // through the token passed to measuredSize.
    if (control.stopRequested()) return control.finish(std::move(result));

    const auto add = [&](const std::string& path, std::string_view reason,
                         std::optional<std::string> protection) {
        std::error_code error;
        // Comes before the counting, so the items reported as progress match the candidates in the
        // result.
        if (!fs::entryInfo(path, error)) return;
        const std::optional<std::int64_t> size =
            UninstallMeasure::measuredSize(path, clock, control.stopToken());
        control.addItems(1);
        // An unknown size adds 0 to the progress, while the candidate keeps it as unknown.
        control.addBytes(size.value_or(0));
        result.push_back(Candidate{.id = Uuid::random(),
                                   .path = path,
                                   .sizeInBytes = size,
                                   .category = CleanCategoryID::applicationsUninstall(),
                                   .reason = localized(reason),
                                   .risk = RiskLevel::moderate,
                                   .isRebuildable = false,
                                   .requiresAdmin = false,
                                   .removalMode = RemovalMode::trash,
                                   .protectionReason = std::move(protection),
                                   .identity = fs::entryIdentity(path)});
    };
    // Only what the user placed has files of its own; what a package manager owns has none here.
    for (const std::string& path : application.ownFiles) add(path, kOwnFileReason, std::nullopt);
    for (const uninstall_rules::DesktopLeftover& leftover :
         uninstall_rules::desktopLeftovers(application, index, roots)) {
        // The ending of the path decides the reason: autostart/writer.desktop starts the
        // application at login, .config/Writer is data.
        const bool launch = leftover.path.ends_with(".desktop") || leftover.path.ends_with(".service");
        add(leftover.path, launch ? kLaunchReason : kDataReason,
            leftover.shared ? std::optional(localized(kSharedText)) : std::nullopt);
    }
    sortCandidatesByPath(result);
    return control.finish(std::move(result));
}

}  // namespace novra
