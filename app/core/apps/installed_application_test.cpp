/*
 * Checks that identity tells applications apart by place, while equality compares their fields as
 * written.
 */
#include "app/core/apps/installed_application.h"

#include <gtest/gtest.h>

namespace novra {
namespace {

TEST(InstalledApplicationTest, IdentityIsTheStandardisedPath) {
    const InstalledApplication plain{"/home/ana/Applications/Tool.AppImage", "Tool", "tool", "1", false};
    InstalledApplication dotted = plain;
    // The `/./` and the doubled slash drop out when the path is standardised, leaving the spelling
    // of `plain`.
    dotted.url = "/home/ana/./Applications//Tool.AppImage";
    InstalledApplication other = plain;
    other.url = "/home/ana/Applications/Tool-2.AppImage";

    EXPECT_EQ(plain.identity(), dotted.identity());
    EXPECT_NE(plain, dotted);
    EXPECT_NE(plain.identity(), other.identity());
}

}  // namespace
}  // namespace novra
