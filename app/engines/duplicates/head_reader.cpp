#include "app/engines/duplicates/head_reader.h"

#include <fcntl.h>

#include <cstring>

namespace novra {

namespace {

constexpr std::uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr std::uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;

std::uint64_t load(const std::uint8_t* data) {
    std::uint64_t word;
    std::memcpy(&word, data, sizeof word);
    return word;
}

std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

std::uint64_t mix(std::uint64_t lane, std::uint64_t word) {
    return rotate(lane + word * kPrime2, 31) * kPrime1;
}

}  // namespace

std::uint64_t contentFingerprint(const std::uint8_t* data, std::size_t size) {
    // Eight independent lanes of one multiplication per word, so that the multiplications of a block
    // overlap. Multiplying by an odd number is one-to-one, so a difference confined to one lane's words
    // never vanishes from that lane; the lanes are then mixed thoroughly into one value.
    std::uint64_t lanes[8];
    for (int lane = 0; lane < 8; ++lane) lanes[lane] = kPrime1 * static_cast<std::uint64_t>(2 * lane + 1);
    std::size_t offset = 0;
    for (; offset + 64 <= size; offset += 64) {
        for (int lane = 0; lane < 8; ++lane)
            lanes[lane] = (lanes[lane] ^ load(data + offset + 8 * lane)) * kPrime1;
    }
    std::uint64_t hash = static_cast<std::uint64_t>(size) * kPrime2;
    for (const std::uint64_t lane : lanes) hash = mix(hash, lane);
    for (; offset + 8 <= size; offset += 8) hash = mix(hash, load(data + offset));
    for (; offset < size; ++offset) hash = mix(hash, data[offset]);
    hash ^= hash >> 33;
    hash *= kPrime2;
    hash ^= hash >> 29;
    return hash;
}

HeadReader::HeadReader() : buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(headLength)) {}

bool HeadReader::enterFolder(const std::string& folder) {
    folder_.reset(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    return folder_.valid();
}

std::optional<std::uint64_t> HeadReader::fingerprint(const char* name, const ListedFile& listed) {
    if (!folder_.valid()) return std::nullopt;
    const OpenListedFile file(folder_.get(), name, listed);
    if (file.fd() < 0) return std::nullopt;
    const std::size_t length = listed.size < headLength ? static_cast<std::size_t>(listed.size) : headLength;
    if (!readFully(file.fd(), buffer_.get(), length, 0)) return std::nullopt;
    return contentFingerprint(buffer_.get(), length);
}

}  // namespace novra
