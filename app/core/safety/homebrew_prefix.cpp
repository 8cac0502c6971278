#include "app/core/safety/homebrew_prefix.h"

#include <iterator>
#include <optional>
#include <system_error>

#include "platform/fs/entry_info.h"

namespace novra {

std::string locateHomebrewPrefix(const std::vector<std::string>& candidates) {
    for (const std::string& candidate : candidates) {
        std::error_code error;
        // The Cellar itself is never reached through a link here: a planted link must not widen the scan.
        const std::optional<fs::EntryInfo> cellar = fs::entryInfo(candidate + "/Cellar", error);
        if (cellar && cellar->isDirectory()) return candidate;
    }
    return {};
}

std::string locateHomebrewPrefix() {
    return locateHomebrewPrefix({std::begin(kHomebrewPrefixCandidates), std::end(kHomebrewPrefixCandidates)});
}

}  // namespace novra
