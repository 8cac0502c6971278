#include "app/ui/text/move_outcome_text.h"

#include <gtest/gtest.h>

#include <string>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"
#include "app/ui/tasks/trash_candidate.h"

namespace novra {
namespace {

class MoveOutcomeTextTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    void TearDown() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }

    static std::string plain(const QString& text) { return withoutIsolationMarks(text.toStdString()); }
};

OperationResult resultOf(OperationOutcome outcome, std::optional<std::int64_t> size) {
    return OperationResult{.candidate = trashCandidateFor({.path = "/home/ana/item", .sizeInBytes = size}),
                           .outcome = std::move(outcome),
                           .finishedAt = {}};
}

// Each result is one item: what went to the Trash with its known size, what was refused, what failed;
// an item already gone is no item of the sentence.
TEST_F(MoveOutcomeTextTest, CountsEachResultByItsOutcome) {
    const MoveOutcome outcome = moveOutcomeOf({
        resultOf(OperationOutcome::trashed(), 3000),
        resultOf(OperationOutcome::trashed(), std::nullopt),
        resultOf(OperationOutcome::trashed(), 2000),
        resultOf(OperationOutcome::refusedProtected("Protected by your list of exceptions"), 500),
        resultOf(OperationOutcome::failed("Permission denied"), 700),
        resultOf(OperationOutcome::skippedMissing(), 900),
    });
    EXPECT_EQ(outcome, (MoveOutcome{.moved = 3, .freedBytes = 5000, .refused = 1, .failed = 1}));
    EXPECT_FALSE(outcome.complete());
    EXPECT_TRUE(moveOutcomeOf({resultOf(OperationOutcome::trashed(), 1)}).complete());
    EXPECT_EQ(moveOutcomeOf({}), MoveOutcome{});
}

// The sentence names what moved and what that freed, and the refused and failed items only when there
// are any, each count with its noun in the singular or the plural.
TEST_F(MoveOutcomeTextTest, NamesWhatMovedAndWhatStayedOnlyWhenSomethingStayed) {
    const std::string freed = formatByteCount(12'000'000);
    const std::string zero = formatByteCount(0);
    struct Case {
        MoveOutcome outcome;
        std::string text;
    };
    const Case cases[] = {
        {{.moved = 1, .freedBytes = 12'000'000}, "1 item moved to the Trash — " + freed + " freed."},
        {{.moved = 3, .freedBytes = 12'000'000}, "3 items moved to the Trash — " + freed + " freed."},
        {{.moved = 2, .freedBytes = 12'000'000, .refused = 1},
         "2 items moved to the Trash — " + freed + " freed. 1 item refused by protection."},
        {{.moved = 2, .freedBytes = 12'000'000, .failed = 2},
         "2 items moved to the Trash — " + freed + " freed. 2 items failed."},
        {{.moved = 0, .freedBytes = 0, .refused = 2, .failed = 1},
         "0 items moved to the Trash — " + zero + " freed. 2 items refused by protection. 1 item failed."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(plain(moveOutcomeText(c.outcome)), c.text);
    }
    EXPECT_EQ(plain(moveEndAnnouncement({.moved = 1, .freedBytes = 12'000'000})),
              "Cleanup complete. 1 item moved to the Trash — " + freed + " freed.");
}

// The sentence speaks the interface language, its figures kept whole inside a sentence of either
// direction.
TEST_F(MoveOutcomeTextTest, SpeaksTheInterfaceLanguageWithIsolatedFigures) {
    applyLanguageBundle(AppLanguage::de);
    const std::string text = moveOutcomeText({.moved = 2, .freedBytes = 4000, .failed = 1}).toStdString();
    EXPECT_EQ(text, localized("%1$@ moved to the Trash — %2$@ freed.",
                              {isolatedFigure("2 Objekte"), byteCountInSentence(4000)}) +
                        " " + localized("%@ failed.", {isolatedFigure("1 Objekt")}));
    EXPECT_NE(text.find("Papierkorb"), std::string::npos);
}

}  // namespace
}  // namespace novra
