/*
 * Runs tables of accepted and refused identifiers through both syntax checks. The tables overlap
 * on purpose, because the two rules differ: a component may start with a hyphen in a safe dotted
 * identifier but not in a bundle identifier.
 */
#include "app/core/apps/bundle_identifier.h"

#include <gtest/gtest.h>

#include <string>

namespace novra {
namespace {

TEST(BundleIdentifierTest, ValidBundleIdentifiers) {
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
        EXPECT_EQ(isValidBundleIdentifier(text), valid) << '"' << text << '"';
    }
}

TEST(BundleIdentifierTest, SafeDottedIdentifiers) {
    // The long cases surround the limit of 255. 253 letters plus ".b" make exactly 255 and pass,
    // 254 plus ".b" make 256 and fail, and 254 plus "." also make 255 but fail for the trailing
    // dot.
    const std::pair<std::string, bool> cases[] = {
        {"group.com.example.tools", true},
        {"com.ex-ample.app", true},
        {"-a.b", true},
        {std::string(254, 'a').append("."), false},
        {std::string(253, 'a').append(".b"), true},
        {std::string(254, 'a').append(".b"), false},
        {"", false},
        {"com", false},
        {".", false},
        {"..", false},
        {".com.example", false},
        {"com..example", false},
        {"com.example.", false},
        {"com.ex\xC3\xA4mple.app", false},
        {"group.com.example tools", false},
        {"group/com.example", false},
    };
    for (const auto& [text, safe] : cases) {
        EXPECT_EQ(isSafeDottedIdentifier(text), safe) << '"' << text << '"';
    }
}

}  // namespace
}  // namespace novra
