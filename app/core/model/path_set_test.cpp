#include "app/core/model/path_set.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

Candidate candidateAt(std::string path) {
    return Candidate{.id = Uuid::random(),
                     .path = std::move(path),
                     .sizeInBytes = std::nullopt,
                     .category = CleanCategoryID{"test"},
                     .reason = {},
                     .protectionReason = std::nullopt,
                     .identity = std::nullopt};
}

TEST(PathSetTest, TellsWhetherAPathHoldsAMemberOrIsHeldByOne) {
    const PathSet set({"/h/Library/Caches/go-build", "/h/Logs/", "/h/a-b"});
    struct Case {
        const char* path;
        bool atOrBelow;
        bool above;
    };
    const Case cases[] = {
        {"/h/Library/Caches/go-build", true, false},     // the member itself
        {"/h/Library/Caches", true, false},              // a folder of a member
        {"/h", true, false},                             //
        {"/", true, false},                              //
        {"/h/Library/Caches/go-build/ab", false, true},  // inside a member
        {"/h/Logs/x/y.log", false, true},                // a member written with a trailing slash
        {"/h/Library/Caches/go", false, false},          // a prefix of a name is not a folder of it
        {"/h/Library/Caches/go-build-old", false, false},
        {"/h/a", false, false},                  // "/h/a-b" sorts between "/h/a" and "/h/a/"
        {"/h/Library/./Caches//", true, false},  // compared in standard form
        {"", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(set.holdsAtOrBelow(c.path), c.atOrBelow) << c.path;
        EXPECT_EQ(set.holdsAbove(c.path), c.above) << c.path;
    }
    EXPECT_FALSE(PathSet().holdsAtOrBelow("/"));
}

TEST(PathSetTest, OffersEachPathOnceWhereTwoSourcesMeet) {
    const std::vector<Candidate> offered{candidateAt("/h/Library/Caches/com.gone.app"),
                                         candidateAt("/h/Library/Caches/pip/wheels"),
                                         candidateAt("/h/Library/Logs/app.log")};
    const std::vector<Candidate> kept = withoutOverlaps(
        {
            candidateAt("/h/Library/Caches/com.gone.app"),         // the same path
            candidateAt("/h/Library/Caches/pip"),                  // holds an offered path
            candidateAt("/h/Library/Logs/app.log/rotated"),        // inside an offered path
            candidateAt("/h/Library/Application Support/Gone"),    // apart: kept
            candidateAt("/h/Library/Application Support/Gone/x"),  // inside an earlier kept one
            candidateAt("/h/Downloads/Setup.dmg"),                 // apart: kept
        },
        offered);
    std::vector<std::string> paths;
    for (const Candidate& candidate : kept) paths.push_back(candidate.path);
    EXPECT_EQ(paths,
              (std::vector<std::string>{"/h/Library/Application Support/Gone", "/h/Downloads/Setup.dmg"}));
}

}  // namespace
}  // namespace novra
