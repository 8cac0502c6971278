/*
 * Runs a table of texts and their expected verdicts through the identifier check.
 */
#include "app/core/apps/reverse_dns_identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace novra {
namespace {

TEST(ReverseDnsIdentifierTest, AcceptsDottedLettersDigitsAndHyphensOnly) {
    // The refused texts cover too few components, an empty component at the start, middle or end,
    // a leading hyphen, and characters other than ASCII letters, digits and hyphens.
    const std::pair<std::string, bool> cases[] = {
        {"com.example.app", true},
        {"a.b", true},
        {"com.ex-ample.App2", true},
        {"1password.app", true},
        {"", false},
        {"unknown", false},
        {"com", false},
        {".com.example", false},
        {"com..example", false},
        {"com.example.", false},
        {"com.-example", false},
        {"com.my_app", false},
        {"com.example\n", false},
        {"com.ex\xC3\xA4mple", false},
    };
    for (const auto& [text, valid] : cases) {
        EXPECT_EQ(isReverseDnsIdentifier(text), valid) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace novra
