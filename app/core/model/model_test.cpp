/*
 * Checks the value types that candidates are built from: equality and hashing, raw string
 * conversion, outcome comparison, id generation and parsing, and the choice of home directory.
 * Most checks are tables of cases run through one loop, with the input printed on failure. The id
 * tests go further and use real threads and a real fork, because the random bytes are buffered per
 * thread and that buffer is copied into a child process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <mutex>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/core/home/real_home.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"

namespace novra {
namespace {

// Each call draws a new random id, so two results are never expected to be equal; a test that
// needs equal candidates must copy one.
Candidate makeCandidate(std::optional<std::int64_t> size = 10) {
    return Candidate{Uuid::random(),
                     "/home/u/.cache/x",
                     size,
                     CleanCategoryID{"user.caches"},
                     "Cache",
                     RiskLevel::low,
                     true,
                     false,
                     RemovalMode::trash,
                     std::nullopt,
                     std::nullopt};
}

TEST(CandidateTest, CopyIsEqualAndFreshIdDiffers) {
    Candidate a = makeCandidate();
    Candidate copy = a;
    EXPECT_EQ(a, copy);
    EXPECT_EQ(std::hash<Candidate>{}(a), std::hash<Candidate>{}(copy));

    Candidate b = a;
    b.id = Uuid::random();
    EXPECT_NE(a, b);
    // Unequal values may share a hash by contract; the test counts on a collision being
    // vanishingly rare.
    EXPECT_NE(std::hash<Candidate>{}(a), std::hash<Candidate>{}(b));
}

TEST(CandidateTest, EveryFieldTakesPartInEquality) {
    const Candidate base = makeCandidate();
    // Each change is applied to its own copy of one base, so the id stays the same and the altered
    // field is the sole difference. The size appears twice, as absent and as 0, to tell those two
    // apart from each other as well as from 10.
    std::vector<std::function<void(Candidate&)>> changes = {
        [](Candidate& c) { c.path += "y"; },
        [](Candidate& c) { c.sizeInBytes = std::nullopt; },
        [](Candidate& c) { c.sizeInBytes = 0; },
        [](Candidate& c) { c.category = CleanCategoryID{"other"}; },
        [](Candidate& c) { c.reason = "Other"; },
        [](Candidate& c) { c.risk = RiskLevel::high; },
        [](Candidate& c) { c.isRebuildable = false; },
        [](Candidate& c) { c.requiresAdmin = true; },
        [](Candidate& c) { c.removalMode = RemovalMode::permanent; },
        [](Candidate& c) { c.protectionReason = "protegido"; },
    };
    std::unordered_set<std::size_t> hashes{std::hash<Candidate>{}(base)};
    for (std::size_t i = 0; i < changes.size(); ++i) {
        Candidate changed = base;
        changes[i](changed);
        EXPECT_NE(base, changed) << "change " << i;
        hashes.insert(std::hash<Candidate>{}(changed));
    }
    // Ten changes plus the base must give eleven distinct hashes; a field left out of the hash
    // would make its change fall on the base's value and leave ten.
    EXPECT_EQ(hashes.size(), changes.size() + 1);
}

TEST(CandidateTest, AbsentSizeDiffersFromZero) {
    Candidate absent = makeCandidate(std::nullopt);
    Candidate zero = absent;
    zero.sizeInBytes = 0;
    EXPECT_NE(absent, zero);
    EXPECT_NE(std::hash<Candidate>{}(absent), std::hash<Candidate>{}(zero));
}

// Covers near misses as well as the valid names: another case, a trailing space, the empty string,
// and "medium", which is a maintenance impact but not a risk level.
TEST(RawValuesTest, ConversionIsExactAndCaseSensitive) {
    struct Case {
        const char* raw;
        std::optional<RiskLevel> risk;
    };
    for (const Case& c :
         {Case{"low", RiskLevel::low}, Case{"moderate", RiskLevel::moderate}, Case{"high", RiskLevel::high},
          Case{"Low", std::nullopt}, Case{"medium", std::nullopt}, Case{"", std::nullopt},
          Case{"high ", std::nullopt}}) {
        EXPECT_EQ(riskLevelFromRaw(c.raw), c.risk) << c.raw;
        // Where the text converts, the level must also give back the same text.
        if (c.risk) {
            EXPECT_EQ(rawValue(*c.risk), c.raw);
        }
    }
    EXPECT_EQ(removalModeFromRaw("trash"), RemovalMode::trash);
    EXPECT_EQ(removalModeFromRaw("permanent"), RemovalMode::permanent);
    EXPECT_EQ(removalModeFromRaw("Trash"), std::nullopt);
}

TEST(CleanCategoryIDTest, AiEntriesCompareByFullString) {
    EXPECT_EQ(CleanCategoryID::aiEntry("claude.cache"), CleanCategoryID{"ai.claude.cache"});
    EXPECT_NE(CleanCategoryID::aiEntry("claude.cache"), CleanCategoryID::aiEntry("claude.history"));
    EXPECT_EQ(std::hash<CleanCategoryID>{}(CleanCategoryID{"duplicates"}),
              std::hash<CleanCategoryID>{}(CleanCategoryID::duplicates()));
}

TEST(OperationOutcomeTest, EqualityComparesTextOnlyForTextCases) {
    EXPECT_EQ(OperationOutcome::trashed(), OperationOutcome::trashed());
    EXPECT_NE(OperationOutcome::trashed(), OperationOutcome::removedPermanently());
    EXPECT_NE(OperationOutcome::refusedProtected("a"), OperationOutcome::refusedProtected("b"));
    EXPECT_EQ(OperationOutcome::failed("x"), OperationOutcome::failed("x"));
    // The same text under two kinds still differs, since the kind is compared first.
    EXPECT_NE(OperationOutcome::failed("x"), OperationOutcome::refusedProtected("x"));
    EXPECT_EQ(OperationOutcome::refusedProtected("a").caseName(), "refusedProtected");
    EXPECT_EQ(OperationOutcome::removedPermanently().caseName(), "removedPermanently");
}

TEST(UuidTest, CanonicalTextRoundTrips) {
    Uuid uuid = Uuid::random();
    std::string text = uuid.toString();
    ASSERT_EQ(text.size(), 36u);
    EXPECT_EQ(text[14], '4');  // version 4
    EXPECT_EQ(Uuid::fromString(text), uuid);
    std::string lower = text;
    // toString writes capital letters, so lowering them exercises the a to f branch of the parser.
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(Uuid::fromString(lower), uuid);
    EXPECT_EQ(Uuid::fromString("not-a-uuid"), std::nullopt);
    // This text has the right length of 36 and only hex digits, so it passes the size check and is
    // turned down at index 8, where a hyphen must stand.
    EXPECT_EQ(Uuid::fromString("0123456789ABCDEF0123456789ABCDEF0123"), std::nullopt);
    EXPECT_NE(Uuid::random(), Uuid::random());
}

// Ids come from a per-thread store of random bytes: across many refills and threads none repeats, and each
// is a version 4, variant 1 id.
TEST(UuidTest, RandomIdsAreDistinctAcrossThreadsAndRefills) {
    std::mutex mutex;
    std::unordered_set<Uuid> seen;
    std::size_t made = 0;
    std::vector<std::thread> threads;
    // An id takes 16 bytes and a buffer holds 4096, so one fill serves 256 ids; 2000 ids make each
    // thread fill its buffer eight times.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            std::vector<Uuid> mine;
            for (int i = 0; i < 2000; ++i) mine.push_back(Uuid::random());
            // Taken only after the thread has made its ids, so that generation itself runs in
            // parallel and the lock covers just the shared set and counter.
            const std::lock_guard lock(mutex);
            for (const Uuid& uuid : mine) {
                // The top four bits of byte 6 hold the version, and the top two bits of byte 8 the
                // variant.
                EXPECT_EQ(uuid.bytes()[6] & 0xF0, 0x40);
                EXPECT_EQ(uuid.bytes()[8] & 0xC0, 0x80);
                seen.insert(uuid);
                ++made;
            }
        });
    }
    // Joining first makes it sound to read the set and the counter below without the lock. A
    // repeated id would raise the counter but not the size of the set.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(seen.size(), made);
}

// A forked child must not hand out the ids its parent had buffered.
TEST(UuidTest, AForkedChildMakesIdsOfItsOwn) {
    // This call also registers the fork handler, which has to be in place before fork for the
    // child to notice that it is one.
    Uuid::random();  // the buffer is filled and partly used before the fork
    int pipeEnds[2];
    ASSERT_EQ(pipe(pipeEnds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(pipeEnds[0]);
        const Uuid uuid = Uuid::random();
        const bool written = write(pipeEnds[1], uuid.bytes().data(), uuid.bytes().size()) ==
                             static_cast<ssize_t>(uuid.bytes().size());
        // _exit leaves at once, so the child neither goes on to the remaining tests nor flushes
        // output buffers copied from the parent.
        _exit(written ? 0 : 1);
    }
    // With the parent's write end closed, the read below sees end of file instead of blocking if
    // the child dies before writing.
    close(pipeEnds[1]);
    // Drawn after the fork, from the same buffer position the child inherited: without the
    // generation check both would get the same 16 bytes.
    const Uuid parents = Uuid::random();
    std::array<std::uint8_t, 16> childs{};
    EXPECT_EQ(read(pipeEnds[0], childs.data(), childs.size()), static_cast<ssize_t>(childs.size()));
    close(pipeEnds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_NE(parents.bytes(), childs);
}

// Outside a sandbox the process's home wins, less any trailing slash, though "/" stays whole.
// Inside one the password database's home wins, unless it is absent or empty, when the process's
// home is used again.
TEST(RealHomeTest, SandboxChoosesThePasswordDatabaseHome) {
    struct Case {
        bool sandboxed;
        std::optional<std::string> passwd;
        std::string process;
        std::string expected;
    };
    for (const Case& c : {
             Case{false, "/home/u", "/home/u/", "/home/u"},
             Case{false, "/home/u", "/container/home", "/container/home"},
             Case{true, "/home/u", "/container/home", "/home/u"},
             Case{true, std::nullopt, "/container/home", "/container/home"},
             Case{true, "", "/container/home", "/container/home"},
             Case{false, std::nullopt, "/", "/"},
         }) {
        EXPECT_EQ(realHomeDirectoryPath(c.sandboxed, c.passwd, c.process), c.expected) << c.process;
    }
}

}  // namespace
}  // namespace novra
