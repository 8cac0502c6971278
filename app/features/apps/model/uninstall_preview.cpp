/*
 * Splits a preview's candidates by whether they carry a protectionReason and derives the list,
 * total and count the sheet shows. Nothing is cached, so each answer follows the current fields.
 */
#include "app/features/apps/model/uninstall_preview.h"

namespace novra {

std::vector<Candidate> UninstallPreview::candidatesToRemove() const {
    std::vector<Candidate> removable;
    for (const Candidate& candidate : candidates) {
        if (!candidate.protectionReason) removable.push_back(candidate);
    }
    return removable;
}

std::int64_t UninstallPreview::totalBytesToRemove() const {
    std::int64_t total = 0;
    for (const Candidate& candidate : candidates) {
        if (!candidate.protectionReason) total += candidate.sizeInBytes.value_or(0);
    }
    return total;
}

std::int64_t UninstallPreview::protectedCandidateCount() const {
    std::int64_t count = 0;
    for (const Candidate& candidate : candidates) {
        if (candidate.protectionReason) ++count;
    }
    return count;
}

bool UninstallPreview::hasWork() const {
    // For a user Flatpak the scope alone is enough, even with no candidates; otherwise at least
    // one unprotected candidate is needed.
    return app.scope == UninstallScope::userFlatpak || !candidatesToRemove().empty();
}

std::string UninstallPreview::bundlePath() const {
    return app.scope == UninstallScope::ownFiles ? app.url : std::string();
}

}  // namespace novra
