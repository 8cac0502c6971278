#pragma once
// A running SHA-256 computation that can be copied mid-way, so that contents sharing a prefix share the
// work of digesting it, and that can digest two streams at once for about the cost of one.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "app/engines/duplicates/sha256_blocks.h"

struct evp_md_ctx_st;

namespace novra {

using Sha256Digest = std::array<std::uint8_t, 32>;

// Runs on the processor's SHA instructions where it has them, else on the crypto library.
class Sha256State {
public:
    Sha256State();  // ready to digest
    ~Sha256State();
    Sha256State(const Sha256State&) = delete;
    Sha256State& operator=(const Sha256State&) = delete;

    // Starts over with nothing digested. False when the library refused.
    bool reset();
    // Makes this state the same as `other`, bytes digested so far included.
    bool copyFrom(const Sha256State& other);
    bool update(const void* data, std::size_t size);
    // The digest of everything fed since the last reset; the state must be reset before it is fed again.
    std::optional<Sha256Digest> finish();

    // Feeds `sizeA` bytes at `dataA` to `a` and `sizeB` bytes at `dataB` to `b`: the same digests as
    // a.update(dataA, sizeA) and b.update(dataB, sizeB), but the two streams are digested interleaved where
    // the processor has SHA instructions, which costs about as much as one stream alone. `a` and `b` must be
    // different states (the same state twice is fed A then B). False when either update failed.
    static bool updatePair(Sha256State& a, const void* dataA, std::size_t sizeA, Sha256State& b,
                           const void* dataB, std::size_t sizeB);
    // Whether updatePair costs about as much as one update (it is two updates otherwise).
    static bool pairsAreCheap() { return sha256::shaInstructionsAvailable(); }

private:
    // Fills the partial block from the front of `bytes`, digesting it once whole; advances past what it took.
    void takeIntoPartialBlock(const std::uint8_t*& bytes, std::size_t& size);
    // Digests the whole blocks at `bytes` (the partial block must be empty); advances past them.
    void takeWholeBlocks(const std::uint8_t*& bytes, std::size_t& size);
    // Keeps fewer than a block's bytes as the partial block (which must be empty).
    void keepRest(const std::uint8_t* bytes, std::size_t size);

    sha256::Words words_{};
    std::array<std::uint8_t, 64> partial_{};  // the first length_ % 64 bytes are fed but not yet digested
    std::uint64_t length_ = 0;                // bytes fed since the last reset
    evp_md_ctx_st* context_ = nullptr;        // only where the processor lacks the SHA instructions
    bool usable_ = false;
};

}  // namespace novra
