/*
 * Checks links against literal text and the memory intent's answer against its English sentence.
 */
#include "widgets/model/widget_links.h"

#include <gtest/gtest.h>

#include "widgets/model/widget_test_support.h"

namespace novra {
namespace {

TEST(WidgetLinksTest, LinksAreTheSchemeAndTheRouteWord) {
    EXPECT_EQ(widgetDeepLink(kPreviewRoute), "novra://preview");
    EXPECT_EQ(widgetDeepLink("aidata"), "novra://aidata");
}

TEST(WidgetLinksTest, TheMemoryIntentOnlyAnswersWithItsDialog) {
    // Holds the English interface, so the localized dialog can be compared with a literal.
    test::FixedWidgetZone zone;
    EXPECT_EQ(performWidgetPurgeMemoryIntent().dialog, "Open Novra to free inactive memory.");
}

}  // namespace
}  // namespace novra
