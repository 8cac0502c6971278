#include "app/engines/duplicates/sha256_blocks.h"

#include <cstdlib>

#if defined(__x86_64__)
#include <cpuid.h>
#include <immintrin.h>
#endif

namespace novra::sha256 {

#if defined(__x86_64__)

namespace {

// The round constants: the first 32 bits of the fractional parts of the cube roots of the first 64 primes.
alignas(16) constexpr std::uint32_t kRoundConstants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// The rounds instruction keeps the state as two registers, one holding A, B, E, F and the other C, D, G, H
// (A and C in the top element); these convert between that and H0..H7.
struct Packed {
    __m128i abef;
    __m128i cdgh;
};

[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline Packed pack(const Words& state) {
    const __m128i dcba =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[0])), 0x1B);
    const __m128i hgfe =
        _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&state[4])), 0x1B);
    return {_mm_unpackhi_epi64(hgfe, dcba), _mm_unpacklo_epi64(hgfe, dcba)};
}

[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline void unpack(const Packed& packed, Words& state) {
    const __m128i dcba = _mm_unpackhi_epi64(packed.cdgh, packed.abef);
    const __m128i hgfe = _mm_unpacklo_epi64(packed.cdgh, packed.abef);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[0]), _mm_shuffle_epi32(dcba, 0x1B));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(&state[4]), _mm_shuffle_epi32(hgfe, 0x1B));
}

// Four message words of a block, read big-endian.
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline __m128i loadWords(const std::uint8_t* bytes) {
    const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bLL, 0x0405060700010203LL);
    return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), byteSwap);
}

// W[t..t+3] from W[t-16..t-1] given as four groups of four, oldest first.
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline __m128i nextWords(__m128i w0, __m128i w1, __m128i w2,
                                                                           __m128i w3) {
    const __m128i withSigma0 = _mm_sha256msg1_epu32(w0, w1);
    const __m128i withLag7 = _mm_add_epi32(withSigma0, _mm_alignr_epi8(w3, w2, 4));
    return _mm_sha256msg2_epu32(withLag7, w3);
}

// Runs the 64 rounds over `blocks` blocks for each of `Lanes` independent streams. Each step issues the same
// instruction for every lane before the next one, so a lane's dependent rounds overlap the other lanes'.
template <int Lanes>
[[gnu::target("sha,sse4.1"), gnu::always_inline]] inline void compressLanes(
    Words* const (&states)[Lanes], const std::uint8_t* (&data)[Lanes], std::size_t blocks) {
    Packed packed[Lanes];
    for (int lane = 0; lane < Lanes; ++lane) packed[lane] = pack(*states[lane]);

    for (std::size_t block = 0; block < blocks; ++block) {
        Packed start[Lanes];
        __m128i words[Lanes][4];
        for (int lane = 0; lane < Lanes; ++lane) {
            start[lane] = packed[lane];
            for (int group = 0; group < 4; ++group) words[lane][group] = loadWords(data[lane] + 16 * group);
            data[lane] += 64;
        }

#pragma GCC unroll 16
        for (int group = 0; group < 16; ++group) {
            const __m128i constants =
                _mm_load_si128(reinterpret_cast<const __m128i*>(&kRoundConstants[4 * group]));
            __m128i input[Lanes];
            for (int lane = 0; lane < Lanes; ++lane)
                input[lane] = _mm_add_epi32(words[lane][group % 4], constants);
            // Two rounds leave the new A, B, E, F in the register that held C, D, G, H, and the old A, B, E,
            // F become the new C, D, G, H: the two registers swap roles at every call.
            for (int lane = 0; lane < Lanes; ++lane)
                packed[lane].cdgh = _mm_sha256rnds2_epu32(packed[lane].cdgh, packed[lane].abef, input[lane]);
            for (int lane = 0; lane < Lanes; ++lane)
                packed[lane].abef = _mm_sha256rnds2_epu32(packed[lane].abef, packed[lane].cdgh,
                                                          _mm_shuffle_epi32(input[lane], 0x0E));
            if (group < 12) {
                for (int lane = 0; lane < Lanes; ++lane)
                    words[lane][group % 4] =
                        nextWords(words[lane][group % 4], words[lane][(group + 1) % 4],
                                  words[lane][(group + 2) % 4], words[lane][(group + 3) % 4]);
            }
        }

        for (int lane = 0; lane < Lanes; ++lane) {
            packed[lane].abef = _mm_add_epi32(packed[lane].abef, start[lane].abef);
            packed[lane].cdgh = _mm_add_epi32(packed[lane].cdgh, start[lane].cdgh);
        }
    }

    for (int lane = 0; lane < Lanes; ++lane) unpack(packed[lane], *states[lane]);
}

[[gnu::target("sha,sse4.1")]] void compressOne(Words& state, const std::uint8_t* data, std::size_t blocks) {
    Words* const states[1] = {&state};
    const std::uint8_t* inputs[1] = {data};
    compressLanes<1>(states, inputs, blocks);
}

[[gnu::target("sha,sse4.1")]] void compressTwo(Words& stateA, const std::uint8_t* dataA, Words& stateB,
                                               const std::uint8_t* dataB, std::size_t blocks) {
    Words* const states[2] = {&stateA, &stateB};
    const std::uint8_t* inputs[2] = {dataA, dataB};
    compressLanes<2>(states, inputs, blocks);
}

}  // namespace

bool shaInstructionsAvailable() {
    // Asked of the processor itself: not every compiler's feature test knows the SHA extension.
    static const bool available = [] {
        unsigned int eax = 0, ebx = 0, ecx = 0, edx = 0;
        if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return false;
        const bool sse41 = (ecx & bit_SSE4_1) != 0;
        if (__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx) == 0) return false;
        return sse41 && (ebx & bit_SHA) != 0;
    }();
    return available;
}

void compressBlocks(Words& state, const std::uint8_t* data, std::size_t blocks) {
    compressOne(state, data, blocks);
}

void compressBlockPairs(Words& stateA, const std::uint8_t* dataA, Words& stateB, const std::uint8_t* dataB,
                        std::size_t blocks) {
    compressTwo(stateA, dataA, stateB, dataB, blocks);
}

#else

bool shaInstructionsAvailable() { return false; }

// Never reached: callers only come here where shaInstructionsAvailable() said yes.
void compressBlocks(Words&, const std::uint8_t*, std::size_t) { std::abort(); }

void compressBlockPairs(Words&, const std::uint8_t*, Words&, const std::uint8_t*, std::size_t) {
    std::abort();
}

#endif

}  // namespace novra::sha256
