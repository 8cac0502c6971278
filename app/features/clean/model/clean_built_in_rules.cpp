/*
 * Builds rules that carry texts and a risk but no paths, and turns a found installer into a
 * candidate. The rule functions share one helper, and texts are localized again on each call.
 */
#include "app/features/clean/model/clean_built_in_rules.h"

#include "app/core/language/localized.h"
#include "app/ui/tasks/trash_candidate.h"
#include "platform/fs/entry_info.h"

namespace novra {

namespace {

// With `paths` empty and no age or name filter, the rule itself names no place to look. `id` and
// `group` are stored untranslated, unlike the title and reason.
CleanRule builtInRule(const char* id, const char* title, const char* group, const char* reason) {
    return CleanRule{.id = id,
                     .title = localized(title),
                     .group = group,
                     .paths = {},
                     .minAgeDays = std::nullopt,
                     .namePatterns = std::nullopt,
                     .rebuildable = false,
                     .requiresAdmin = false,
                     .risk = RiskLevel::moderate,
                     .reason = localized(reason)};
}

}  // namespace

std::vector<CleanRule> leftoverRules() {
    return {
        builtInRule("orphans.appdata", "Leftovers from removed apps", "orphans",
                    "Data left behind by apps that are no longer installed."),
        builtInRule("orphans.launchagent", "Orphaned launch services", "orphans",
                    "Launch agents whose program no longer exists."),
    };
}

// The adjacent literals join into one string before localized() gets it, so the blank ending the
// first piece must stay.
CleanRule installerRule() {
    return builtInRule(
        "installers", "Installers and downloaded archives", "installers",
        "Installer packages (.dmg, .pkg, .iso, .xip) anywhere in your Home folder, plus .zip archives in "
        "Downloads. Check each one before removing — an archive can be the only copy of something.");
}

// The identity is read from disk during this call, while the size is the one already held in
// `file`. Risk and the rebuildable flag are set here separately, so changing them in builtInRule()
// does not change this candidate.
Candidate installerCandidate(const InstallerFile& file) {
    return trashCandidateFor(ReviewedEntry{.path = file.url,
                                           .sizeInBytes = file.sizeInBytes,
                                           .identity = fs::entryIdentity(file.url),
                                           .category = CleanCategoryID::installers(),
                                           .reason = localized("Installer found in scan"),
                                           .risk = RiskLevel::moderate,
                                           .isRebuildable = false});
}

}  // namespace novra
