/*
 * Runs a table of identifiers and expected verdicts through isValidBundleIdentifier, printing the
 * identifier on a mismatch and going on to the next.
 */
#include "app/core/removal/bundle_identifier.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace novra {
namespace {

TEST(BundleIdentifierTest, AcceptsOnlyPlainDottedIdentifiers) {
    // "com.-example" has a hyphen where a component must open, while "9to5.app-helper" shows that
    // a digit may open one and a hyphen may follow. The last entry holds the two UTF-8 bytes of a
    // non-ASCII letter.
    const std::vector<std::pair<std::string, bool>> cases = {
        {"com.example.Editor", true}, {"a.b", true},
        {"9to5.app-helper", true},    {"org.example.editor.helper-2", true},
        {"COM.EXAMPLE", true},        {"", false},
        {"unknown", false},           {"com", false},
        {"com..example", false},      {".com.example", false},
        {"com.example.", false},      {"com.-example", false},
        {"-com.example", false},      {"com.example_editor", false},
        {"com.exam ple", false},      {"com.example/../x", false},
        {"com.example\n", false},     {"com.ex\xC3\xA4mple", false},
    };
    for (const auto& [identifier, valid] : cases)
        EXPECT_EQ(isValidBundleIdentifier(identifier), valid) << identifier;
}

}  // namespace
}  // namespace novra
