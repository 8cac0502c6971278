/*
 * Computes SHA-256 incrementally in one of two ways, chosen by ownBlocks(), whose answer is the
 * same for the whole process. With SHA instructions, the state lives in words_, partial_ and
 * length_, and input passes through takeIntoPartialBlock(), takeWholeBlocks() and keepRest() in
 * that order. Otherwise the library's context_ holds it. In both cases usable_ guards the state:
 * finish() clears it, and reset() or a copy from a usable state sets it again.
 */
#include "app/engines/duplicates/sha256_state.h"

#include <openssl/evp.h>

#include <algorithm>
#include <cstring>

namespace novra {

namespace {

// Fetched once for the process: looking the algorithm up again for every small file costs more than
// digesting it.
const EVP_MD* libraryAlgorithm() {
    // A failed fetch is kept as well: the null pointer stays for the process and reset() returns
    // false from then on.
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    return algorithm;
}

// Without the SHA instructions the crypto library's own code is the fast one, so it keeps the whole job.
bool ownBlocks() { return sha256::shaInstructionsAvailable(); }

constexpr sha256::Words kInitialWords = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                         0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

constexpr std::size_t kBlockSize = 64;

}  // namespace

// The context stays null where the SHA instructions are used, and the destructor may still pass it
// on, as EVP_MD_CTX_free accepts null.
Sha256State::Sha256State() : context_(ownBlocks() ? nullptr : EVP_MD_CTX_new()) { reset(); }

Sha256State::~Sha256State() { EVP_MD_CTX_free(context_); }

bool Sha256State::reset() {
    if (ownBlocks()) {
        words_ = kInitialWords;
        // A zero length also empties partial_, whose old bytes need no clearing.
        length_ = 0;
        usable_ = true;
        return true;
    }
    usable_ = context_ && libraryAlgorithm() && EVP_DigestInit_ex(context_, libraryAlgorithm(), nullptr) == 1;
    return usable_;
}

bool Sha256State::copyFrom(const Sha256State& other) {
    if (ownBlocks()) {
        words_ = other.words_;
        partial_ = other.partial_;
        length_ = other.length_;
        usable_ = other.usable_;
        return usable_;
    }
    usable_ = context_ && other.usable_ && EVP_MD_CTX_copy_ex(context_, other.context_) == 1;
    return usable_;
}

bool Sha256State::update(const void* data, std::size_t size) {
    if (!ownBlocks()) {
        usable_ = usable_ && EVP_DigestUpdate(context_, data, size) == 1;
        return usable_;
    }
    if (!usable_) return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    // For example, with 10 bytes held and 200 fed, 54 complete the partial block, 128 go through
    // as two whole blocks and 18 are kept. length_ is then 210, and 210 % 64 is again 18.
    takeIntoPartialBlock(bytes, size);
    takeWholeBlocks(bytes, size);
    keepRest(bytes, size);
    return true;
}

bool Sha256State::updatePair(Sha256State& a, const void* dataA, std::size_t sizeA, Sha256State& b,
                             const void* dataB, std::size_t sizeB) {
    // One state cannot fill both lanes: each lane would start from the same words and the last one
    // stored would win. Both updates run before the results are combined, so `b` is fed even when
    // `a` fails.
    if (!ownBlocks() || &a == &b || !a.usable_ || !b.usable_) {
        const bool fedA = a.update(dataA, sizeA);
        const bool fedB = b.update(dataB, sizeB);
        return fedA && fedB;
    }
    const auto* bytesA = static_cast<const std::uint8_t*>(dataA);
    const auto* bytesB = static_cast<const std::uint8_t*>(dataB);
    a.takeIntoPartialBlock(bytesA, sizeA);
    b.takeIntoPartialBlock(bytesB, sizeB);
    // Whatever is left is either empty or starts on a block boundary, so the lanes can run side by side.
    if (const std::size_t blocks = std::min(sizeA, sizeB) / kBlockSize; blocks > 0) {
        // Only the blocks both streams have are paired. With 640 and 6413 bytes on a block
        // boundary, 10 blocks run side by side, then `b` digests 90 alone and keeps 13 bytes.
        sha256::compressBlockPairs(a.words_, bytesA, b.words_, bytesB, blocks);
        const std::size_t taken = blocks * kBlockSize;
        bytesA += taken;
        sizeA -= taken;
        a.length_ += taken;
        bytesB += taken;
        sizeB -= taken;
        b.length_ += taken;
    }
    a.takeWholeBlocks(bytesA, sizeA);
    b.takeWholeBlocks(bytesB, sizeB);
    a.keepRest(bytesA, sizeA);
    b.keepRest(bytesB, sizeB);
    return true;
}

std::optional<Sha256Digest> Sha256State::finish() {
    Sha256Digest digest{};
    if (!ownBlocks()) {
        unsigned int length = 0;
        const bool done =
            usable_ && EVP_DigestFinal_ex(context_, digest.data(), &length) == 1 && length == digest.size();
        // The state is spent whether or not the library succeeded.
        usable_ = false;
        if (!done) return std::nullopt;
        return digest;
    }
    if (!usable_) return std::nullopt;
    usable_ = false;

    // The message ends with a one bit, zeros, and its length in bits as a big-endian 64-bit number.
    const std::uint64_t bits = length_ * 8;
    std::size_t held = length_ % kBlockSize;
    partial_[held++] = 0x80;
    // The length needs the last 8 bytes of a block. With 55 bytes held, the 0x80 makes 56 and
    // everything fits; with 56 it makes 57, so this block is filled with zeros and digested, and
    // the length goes into another one.
    if (held > kBlockSize - 8) {
        std::fill(partial_.begin() + static_cast<std::ptrdiff_t>(held), partial_.end(), 0);
        sha256::compressBlocks(words_, partial_.data(), 1);
        held = 0;
    }
    std::fill(partial_.begin() + static_cast<std::ptrdiff_t>(held), partial_.end() - 8, 0);
    for (std::size_t i = 0; i < 8; ++i)
        partial_[kBlockSize - 1 - i] = static_cast<std::uint8_t>(bits >> (8 * i));
    sha256::compressBlocks(words_, partial_.data(), 1);

    for (std::size_t word = 0; word < words_.size(); ++word) {
        for (std::size_t i = 0; i < 4; ++i)
            digest[4 * word + i] = static_cast<std::uint8_t>(words_[word] >> (24 - 8 * i));
    }
    return digest;
}

void Sha256State::takeIntoPartialBlock(const std::uint8_t*& bytes, std::size_t& size) {
    const std::size_t held = length_ % kBlockSize;
    // With nothing held, input is left for takeWholeBlocks() to digest in place, without a copy.
    if (held == 0 || size == 0) return;
    const std::size_t taken = std::min(kBlockSize - held, size);
    std::memcpy(partial_.data() + held, bytes, taken);
    bytes += taken;
    size -= taken;
    length_ += taken;
    if (held + taken == kBlockSize) sha256::compressBlocks(words_, partial_.data(), 1);
}

void Sha256State::takeWholeBlocks(const std::uint8_t*& bytes, std::size_t& size) {
    const std::size_t blocks = size / kBlockSize;
    if (blocks == 0) return;
    sha256::compressBlocks(words_, bytes, blocks);
    const std::size_t taken = blocks * kBlockSize;
    bytes += taken;
    size -= taken;
    length_ += taken;
}

void Sha256State::keepRest(const std::uint8_t* bytes, std::size_t size) {
    // Input left over at this point means the partial block was empty or has just been digested,
    // so writing from its front overwrites nothing still needed.
    if (size == 0) return;
    std::memcpy(partial_.data(), bytes, size);
    length_ += size;
}

}  // namespace novra
