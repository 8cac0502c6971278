/*
 * Looks at the file afresh by its path: one that is gone, can't be examined or isn't regular
 * counts as not broken; otherwise recheckPreferenceFile() decides, given the present size.
 */
#include "app/features/maintenance/repair/model/preference_recheck.h"

#include <system_error>

#include "app/finders/preferences/broken_preference_finder.h"
#include "platform/fs/entry_info.h"

namespace novra {

bool isStillBrokenPreference(const Candidate& candidate) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(candidate.path, error);
    if (!info || !info->isRegularFile()) return false;
    return recheckPreferenceFile(candidate.path, info->logicalSize).has_value();
}

}  // namespace novra
