/*
 * Checks the confirmation message and the coverage figure against the full English text. The
 * fixture points the text lookup at the source tree's resources and applies the English bundle
 * before each test, then undoes both. Each test walks a table of inputs and expected strings, so a
 * new case is one more row.
 */
#include "app/features/ai_data/model/ai_data_texts.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/core/language/byte_count_format.h"
#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/localized.h"

namespace novra {
namespace {

class AIDataTextsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    // These settings are made through free functions and outlive the fixture object, so they are
    // reset here to keep them from reaching later tests.
    void TearDown() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }
};

TEST_F(AIDataTextsTest, TheConfirmationHoldsOnlyTheParagraphsTheSelectionCallsFor) {
    const QString history =
        "Your selection includes conversation history or downloaded models. History cannot be recovered by "
        "the "
        "tool; models must be downloaded again.";
    const QString closing =
        "Settings, memory and credentials are never removed. Everything goes to the Trash.";
    struct Case {
        bool historyOrModels;
        std::vector<std::string> running;
        QString message;
    };
    // The rows cover the four combinations of the warning and the quit request. Comparing whole
    // messages also fixes the paragraph order and the blank lines, and the two names in the last
    // row check the separator.
    const std::vector<Case> cases = {
        {false, {}, closing},
        {true, {}, history + "\n\n" + closing},
        {false,
         {"Demo Chat"},
         "Quit Demo Chat before continuing — an open app may recreate or lock these files.\n\n" + closing},
        {true,
         {"Demo Chat", "Local Models"},
         history +
             "\n\nQuit Demo Chat, Local Models before continuing — an open app may recreate or lock these "
             "files.\n\n" +
             closing},
    };
    for (const Case& c : cases)
        EXPECT_EQ(aiDataConfirmationMessage(c.historyOrModels, c.running), c.message)
            << c.message.toStdString();
}

TEST_F(AIDataTextsTest, ACoverageFigureShowsADashWhenAnySizeIsUnknown) {
    struct Case {
        std::int64_t count;
        std::optional<std::int64_t> bytes;
        std::string figure;
    };
    // The row with 2 items and 0 bytes keeps a known empty size apart from the dash of an unknown
    // one.
    const std::vector<Case> cases = {
        {0, std::nullopt, "None in this review"},
        {1, std::nullopt, "1 item · —"},
        {2, 0, "2 items · " + formatByteCount(0)},
        {3, 2'000'000, "3 items · " + formatByteCount(2'000'000)},
    };
    for (const Case& c : cases) {
        // The marks around inserted figures are stripped so that the result can be compared with
        // plain text.
        const std::string shown =
            withoutIsolationMarks(aiDataCoverageFigure(c.count, c.bytes, AppLanguage::en).toStdString());
        EXPECT_EQ(shown, c.figure);
    }
}

}  // namespace
}  // namespace novra
