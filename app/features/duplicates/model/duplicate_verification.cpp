#include "app/features/duplicates/model/duplicate_verification.h"

#include <system_error>

#include "app/engines/duplicates/duplicate_finder.h"
#include "app/engines/duplicates/file_digester.h"
#include "platform/fs/entry_info.h"

namespace novra {

std::optional<DuplicateFileFingerprint> duplicateFileFingerprint(const std::string& path) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info || info->isSymlink()) return std::nullopt;
    return DuplicateFileFingerprint{static_cast<std::int64_t>(info->logicalSize), info->modificationDate};
}

bool fileMatchesGroup(const std::string& path, const DuplicateGroup& group, std::stop_token stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info || !info->isRegularFile()) return false;
    if (group.sizeInBytes < 0 || info->logicalSize != static_cast<std::uint64_t>(group.sizeInBytes))
        return false;
    FileDigester digester(DuplicateFinder::hashChunkSize);
    const std::optional<Sha256Digest> digest =
        digester.full(path, ListedFile{info->identity, info->logicalSize}, stop, {});
    if (!digest || stop.stop_requested()) return false;
    return hexString(*digest) == group.hexHash;
}

std::vector<DuplicateFile> verifiedCopies(const DuplicateFile& keeper,
                                          const std::vector<DuplicateFile>& copies,
                                          const DuplicateGroup& group, std::stop_token stop) {
    if (!fileMatchesGroup(keeper.url, group, stop)) return {};
    std::vector<DuplicateFile> verified;
    for (const DuplicateFile& copy : copies) {
        if (copy.id == keeper.id) continue;
        if (stop.stop_requested()) return {};
        if (fileMatchesGroup(copy.url, group, stop)) verified.push_back(copy);
    }
    if (stop.stop_requested()) return {};
    return verified;
}

}  // namespace novra
