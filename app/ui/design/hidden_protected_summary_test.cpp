/*
 * Checks the summary's sentence for one item and for several, against the English texts that the
 * fixture loads before each test.
 */
#include "app/ui/design/hidden_protected_summary.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/core/language/localization_manager.h"
#include "app/core/language/localized.h"
#include "platform/preferences/preference_store.h"

namespace novra {
namespace {

class HiddenProtectedSummaryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The test run must set NOVRA_SOURCE_DIR to the directory that holds resources.
        setMainResourceDirectoryForTesting(std::string(std::getenv("NOVRA_SOURCE_DIR")) + "/resources");
        applyLanguageBundle(AppLanguage::en);
    }
    // Undoes both settings, since they reach beyond the fixture and would carry over into later
    // tests.
    void TearDown() override {
        applyLanguageBundle(std::nullopt);
        setMainResourceDirectoryForTesting(std::nullopt);
    }
};

TEST_F(HiddenProtectedSummaryTest, TheLineCountsWithTheItemsNoun) {
    MemoryPreferenceStore settings;
    LocalizationManager loc(settings);
    HiddenProtectedSummary summary(loc, 1);
    EXPECT_EQ(summary.text().toStdString(), "1 item protected — hidden from this list");
    // Goes from singular to plural on the same widget, so the accessible name must follow the
    // update too.
    summary.setCount(3);
    EXPECT_EQ(summary.text().toStdString(), "3 items protected — hidden from this list");
    EXPECT_EQ(summary.accessibleName(), summary.text());
}

}  // namespace
}  // namespace novra
