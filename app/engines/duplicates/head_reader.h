#pragma once
// Cheap first look at files of one size before any of them is digested: a 64-bit fingerprint of each
// file's first few KiB, read through the descriptor of the file's folder so that the kernel resolves one
// name rather than a whole path per file. Files whose fingerprints differ cannot be equal; equal
// fingerprints prove nothing, so the files that share one are compared properly afterwards.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "app/engines/duplicates/file_digester.h"
#include "platform/fs/unique_fd.h"

namespace novra {

// A non-cryptographic 64-bit hash of `size` bytes: equal bytes give equal values, and unequal ones
// rarely collide. Not for anything an adversary could choose to collide: it only rules files out.
std::uint64_t contentFingerprint(const std::uint8_t* data, std::size_t size);

class HeadReader {
public:
    // The bytes taken from the start of each file: one page, a single small read.
    static constexpr std::size_t headLength = 4096;

    HeadReader();
    HeadReader(const HeadReader&) = delete;
    HeadReader& operator=(const HeadReader&) = delete;

    // Makes `folder` the folder that `fingerprint` reads from (reached as opening the path would reach
    // it, links included). False, with no folder, when it cannot be opened.
    bool enterFolder(const std::string& folder);

    // The fingerprint of the first min(size, headLength) bytes of the file `name` (one component) of the
    // current folder. Nothing when there is no current folder, or when the file cannot be opened or read
    // or is not the listed file (same device, inode and size; a link or special file put in its place is
    // neither followed nor waited for).
    std::optional<std::uint64_t> fingerprint(const char* name, const ListedFile& listed);

private:
    UniqueFd folder_;
    std::unique_ptr<std::uint8_t[]> buffer_;
};

}  // namespace novra
