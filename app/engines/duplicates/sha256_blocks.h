#pragma once
// The SHA-256 compression function on the processor's SHA instructions, one stream or two interleaved.
// Only for processors where shaInstructionsAvailable() is true; Sha256State chooses between these and the
// crypto library.

#include <array>
#include <cstddef>
#include <cstdint>

namespace novra::sha256 {

// The eight working words H0..H7 of a running SHA-256, in the standard's order.
using Words = std::array<std::uint32_t, 8>;

// Whether this processor has the SHA extension (and SSE4.1) on an x86-64 build; decided once per process.
bool shaInstructionsAvailable();

// Digests `blocks` whole 64-byte blocks at `data` into `state`.
void compressBlocks(Words& state, const std::uint8_t* data, std::size_t blocks);

// Digests `blocks` whole blocks at `dataA` into `stateA` and as many at `dataB` into `stateB`, the rounds of
// the two streams interleaved so that they overlap in the processor. `stateA` and `stateB` must differ.
void compressBlockPairs(Words& stateA, const std::uint8_t* dataA, Words& stateB, const std::uint8_t* dataB,
                        std::size_t blocks);

}  // namespace novra::sha256
