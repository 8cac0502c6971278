// Where the processor lacks the SHA instructions, Sha256State runs on the crypto library and these tests
// check that path instead: the expectations are the same on every machine.
#include "app/engines/duplicates/sha256_state.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "app/engines/duplicates/duplicates_test_helpers.h"

namespace novra {
namespace {

using duplicates_test::bytes;
using duplicates_test::kMiB;

std::string hex(const Sha256Digest& digest) {
    std::string text;
    // Two hex digits and the terminating zero.
    char pair[3];
    for (std::uint8_t byte : digest) {
        std::snprintf(pair, sizeof pair, "%02x", byte);
        text += pair;
    }
    return text;
}

// The crypto library's one-shot digest, independent of any state kept between calls.
std::string reference(const std::string& content) {
    Sha256Digest digest{};
    unsigned int length = 0;
    EXPECT_EQ(EVP_Digest(content.data(), content.size(), digest.data(), &length, EVP_sha256(), nullptr), 1);
    return hex(digest);
}

// Uses up the state, which must be reset before it is fed again. The text for a missing digest can
// never equal a real one, so a refused finish() shows up as a plain mismatch.
std::string finished(Sha256State& state) {
    const std::optional<Sha256Digest> digest = state.finish();
    return digest ? hex(*digest) : "no digest";
}

TEST(Sha256StateTest, KnownVectors) {
    // Each message is fed `repeat` times to one state, so the last case digests a million letters
    // in 1000 updates, most of which start inside a block. The empty message checks that an update
    // of no bytes succeeds.
    const struct {
        std::string message;
        std::size_t repeat;
        const char* digest;
    } cases[] = {
        {"", 1, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", 1, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", 1,
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmno"
         "pqrst"
         "nopqrstu",
         1, "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000, 'a'), 1000, "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 8) + " x" + std::to_string(c.repeat));
        Sha256State state;
        for (std::size_t i = 0; i < c.repeat; ++i)
            ASSERT_TRUE(state.update(c.message.data(), c.message.size()));
        EXPECT_EQ(finished(state), c.digest);
    }
}

TEST(Sha256StateTest, MatchesTheCryptoLibraryForManyLengthsFedInRandomPieces) {
    std::vector<std::size_t> lengths;
    // Every length up to 300 covers each possible remainder within a block several times,
    // including 55 and 56, between which the padding starts to need a second block.
    for (std::size_t n = 0; n <= 300; ++n) lengths.push_back(n);
    // One byte either side of a block boundary as well as on it: 4 blocks give 255, 256 and 257.
    for (std::size_t blocks : {4, 5, 16, 17, 1000, 16384})
        for (std::size_t n : {64 * blocks - 1, 64 * blocks, 64 * blocks + 1}) lengths.push_back(n);
    for (std::size_t n : {kMiB, 3 * kMiB + 17}) lengths.push_back(n);

    // The fixed seed makes the pieces the same on each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        const std::string content = bytes(length, static_cast<unsigned>(length));
        // Pieces from empty to a few blocks long, so that most land off block boundaries.
        std::uniform_int_distribution<std::size_t> pieceSize(0, length < 1000 ? 70 : 300000);
        Sha256State state;
        // For length 0 the loop never runs, which tests finish() on a state that was never fed. An
        // empty piece leaves `at` where it is, and the next round draws a new size.
        for (std::size_t at = 0; at < length;) {
            const std::size_t piece = std::min(pieceSize(random), length - at);
            ASSERT_TRUE(state.update(content.data() + at, piece));
            at += piece;
        }
        EXPECT_EQ(finished(state), reference(content));
    }
}

TEST(Sha256StateTest, PairedUpdatesGiveTheDigestsOfEachStream) {
    // Each lane first gets `heldA`/`heldB` bytes alone, then two paired updates with a plain update between.
    const struct {
        std::size_t heldA, heldB, sizeA, sizeB;
    } cases[] = {
        {0, 0, 4096, 4096},                             // same length, both on a block boundary
        {0, 0, 640, 6413},                              // the longer lane runs on alone
        {5, 63, 1000, 1000},                            // both lanes complete a partial block first
        {0, 17, 129, 3},                                // only one lane holds a partial block
        {10, 20, 5, 7},                                 // neither partial block fills up
        {7, 0, 0, 5000},                                // one lane empty
        {0, 0, 5000, 0},     {3, 100, kMiB, kMiB - 1},  // one comparer chunk each
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.heldA << "+" << c.sizeA << " / " << c.heldB << "+" << c.sizeB);
        // The extra 33 bytes belong to the plain update between the two pairs. The stream holds
        // exactly what `a` is fed in total, so its reference digest covers the whole string;
        // streamB does the same for `b`.
        const std::string streamA = bytes(c.heldA + c.sizeA + 33 + c.sizeB, 1);
        const std::string streamB = bytes(c.heldB + c.sizeB + c.sizeA, 2);
        Sha256State a;
        Sha256State b;
        ASSERT_TRUE(a.update(streamA.data(), c.heldA));
        ASSERT_TRUE(b.update(streamB.data(), c.heldB));
        std::size_t atA = c.heldA;
        std::size_t atB = c.heldB;
        ASSERT_TRUE(
            Sha256State::updatePair(a, streamA.data() + atA, c.sizeA, b, streamB.data() + atB, c.sizeB));
        atA += c.sizeA;
        atB += c.sizeB;
        // Moves `a` off the alignment the first pair left it with. In the case 5, 63, 1000, 1000
        // it then holds 1038 % 64 = 14 bytes, while `b` holds 1063 % 64 = 39.
        ASSERT_TRUE(a.update(streamA.data() + atA, 33));
        atA += 33;
        // The states and the sizes trade places, so each state runs in both lanes and the longer
        // input changes sides.
        ASSERT_TRUE(
            Sha256State::updatePair(b, streamB.data() + atB, c.sizeA, a, streamA.data() + atA, c.sizeB));
        EXPECT_EQ(finished(a), reference(streamA));
        EXPECT_EQ(finished(b), reference(streamB));
    }
}

TEST(Sha256StateTest, PairingAStateWithItselfFeedsBothPiecesInOrder) {
    const std::string content = bytes(3000, 3);
    Sha256State state;
    // The first 1000 bytes are 15 blocks and 40 bytes, so the second piece must continue inside a
    // block. The digest is right only if the first piece is completely taken before the second one
    // starts.
    ASSERT_TRUE(Sha256State::updatePair(state, content.data(), 1000, state, content.data() + 1000, 2000));
    EXPECT_EQ(finished(state), reference(content));
}

TEST(Sha256StateTest, CopiesContinueIndependentlyOfTheOriginal) {
    const std::string shared = bytes(1000, 4);  // ends inside a block
    const std::string tailA = bytes(5000, 5);
    const std::string tailB = bytes(777, 6);
    Sha256State original;
    ASSERT_TRUE(original.update(shared.data(), shared.size()));
    Sha256State copy;
    // The copy is fed first to show that copyFrom() replaces what a state already holds and does
    // not add to it.
    ASSERT_TRUE(copy.update("something else", 14));
    ASSERT_TRUE(copy.copyFrom(original));
    // This copy is fed nothing more. Its digest must still be that of the shared prefix after the
    // other two have moved on, which would fail if the copies shared their 40 held bytes.
    Sha256State second;
    ASSERT_TRUE(second.copyFrom(original));

    // Pairing the original with its own copy is allowed: they are different objects, although they
    // start from equal contents.
    ASSERT_TRUE(
        Sha256State::updatePair(original, tailA.data(), tailA.size(), copy, tailB.data(), tailB.size()));
    EXPECT_EQ(finished(original), reference(shared + tailA));
    EXPECT_EQ(finished(copy), reference(shared + tailB));
    EXPECT_EQ(finished(second), reference(shared));
}

TEST(Sha256StateTest, IsRefusedAfterFinishUntilReset) {
    Sha256State state;
    ASSERT_TRUE(state.update("abc", 3));
    ASSERT_TRUE(state.finish());
    // After finish() both feeding and finishing again are refused, so a spent state cannot yield a
    // second digest.
    EXPECT_FALSE(state.update("abc", 3));
    EXPECT_FALSE(state.finish());
    Sha256State fresh;
    // A copy takes over the spent condition too: a state that was ready to digest becomes unusable
    // and reports it.
    EXPECT_FALSE(fresh.copyFrom(state));

    // Reset must also drop the three bytes fed earlier, or the digest of the next 200 would not
    // match.
    ASSERT_TRUE(state.reset());
    const std::string content = bytes(200, 8);
    ASSERT_TRUE(state.update(content.data(), content.size()));
    EXPECT_EQ(finished(state), reference(content));
}

}  // namespace
}  // namespace novra
