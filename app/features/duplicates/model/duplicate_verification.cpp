/*
 * Reads the files of a duplicate group again just before a move and decides which of them may
 * still go. proveGroup sends the keeper and then each copy through provedGroupFile, which checks
 * kind and size, hashes the content and returns the identity of the file it read. Those identities
 * let proveGroup tell a real copy from the keeper reached by a second path. Nothing is kept
 * between calls.
 */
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
    return DuplicateFileFingerprint{static_cast<std::int64_t>(info->logicalSize), info->modificationDate,
                                    info->identity};
}

std::optional<fs::FileIdentity> provedGroupFile(const std::string& path, const DuplicateGroup& group,
                                                std::stop_token stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info || !info->isRegularFile()) return std::nullopt;
    // The negative test has to come first: the cast would turn -1 into a huge unsigned size.
    if (group.sizeInBytes < 0 || info->logicalSize != static_cast<std::uint64_t>(group.sizeInBytes))
        return std::nullopt;
    // The digester reads the file only while the descriptor it opened is this device, inode and size.
    FileDigester digester(DuplicateFinder::hashChunkSize);
    const std::optional<Sha256Digest> digest =
        digester.full(path, ListedFile{info->identity, info->logicalSize, std::nullopt}, stop, {});
    // The stop is asked about again after hashing, so a digest completed just as the stop arrived
    // proves nothing.
    if (!digest || stop.stop_requested() || hexString(*digest) != group.hexHash) return std::nullopt;
    return info->identity;
}

bool fileMatchesGroup(const std::string& path, const DuplicateGroup& group, std::stop_token stop) {
    return provedGroupFile(path, group, stop).has_value();
}

DuplicateGroupProof proveGroup(const DuplicateFile& keeper, const std::vector<DuplicateFile>& copies,
                               const DuplicateGroup& group, std::stop_token stop) {
    DuplicateGroupProof proof;
    // A keeper for which the scan recorded no identity is judged by its content alone.
    proof.keeper = provedGroupFile(keeper.url, group, stop);
    // A keeper that is another file than the one the scan read proves nothing about the group.
    if (proof.keeper && keeper.identity && keeper.identity->file != *proof.keeper) proof.keeper.reset();
    if (!proof.keeper) return proof;
    for (const DuplicateFile& copy : copies) {
        if (copy.id == keeper.id) continue;
        if (stop.stop_requested()) return {proof.keeper, {}};
        const std::optional<fs::FileIdentity> read = provedGroupFile(copy.url, group, stop);
        // The keeper's own file under another name would leave no copy once moved.
        if (read && *read != *proof.keeper) proof.copies.push_back(copy);
    }
    // The loop does not look at the stop after its last read. With two copies proved and the third
    // read interrupted, the two are dropped here.
    if (stop.stop_requested()) proof.copies.clear();
    return proof;
}

std::vector<DuplicateFile> verifiedCopies(const DuplicateFile& keeper,
                                          const std::vector<DuplicateFile>& copies,
                                          const DuplicateGroup& group, std::stop_token stop) {
    return proveGroup(keeper, copies, group, stop).copies;
}

}  // namespace novra
