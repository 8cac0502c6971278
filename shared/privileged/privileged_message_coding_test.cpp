/*
 * Checks the texts that cross the connection: the operations' raw values, then requests and
 * replies in both directions. Valid values are encoded and decoded again and must compare equal,
 * while malformed input must give nullopt. A separate table covers what may follow a document,
 * because bytes hidden behind a NUL would otherwise go unnoticed.
 */
#include "shared/privileged/privileged_message_coding.h"

#include <gtest/gtest.h>

#include <string>

#include "shared/privileged/privileged_operation.h"

namespace novra {
namespace {

using Method = PrivilegedRequest::Method;

TEST(PrivilegedOperationTest, OnlyTheExactRawValuesNameAnOperation) {
    // Going through the whole array proves that each operation's raw value leads back to that same
    // operation, which also requires the four texts to differ.
    for (PrivilegedOperation operation : kAllPrivilegedOperations) {
        EXPECT_EQ(privilegedOperationFromRawValue(rawValue(operation)), operation);
    }
    EXPECT_EQ(rawValue(PrivilegedOperation::purgeMemory), "memory.purge");
    // One wrong capital, one trailing blank, the empty text and a mere prefix of "dns.flush" must
    // each fail, so matching is neither trimmed, case-folded nor partial.
    for (const char* text : {"Memory.Purge", "memory.purge ", "", "dns"}) {
        EXPECT_EQ(privilegedOperationFromRawValue(text), std::nullopt) << text;
    }
}

TEST(PrivilegedMessageCodingTest, RequestsRoundTripAndAMissingOperationIsTheEmptyText) {
    for (const PrivilegedRequest& request : {PrivilegedRequest{Method::performMaintenance, "dns.flush"},
                                             PrivilegedRequest{Method::helperVersion, ""}}) {
        EXPECT_EQ(decodeRequest(encodeRequest(request)), request);
    }
    // An operation that is absent and one that is null both become this value, so a caller cannot
    // tell them from an operation sent as the empty text.
    const PrivilegedRequest empty{Method::performMaintenance, ""};
    EXPECT_EQ(decodeRequest(R"({"method":"performMaintenance"})"), empty);
    EXPECT_EQ(decodeRequest(R"({"method":"performMaintenance","operation":null})"), empty);
}

TEST(PrivilegedMessageCodingTest, UnreadableRequestsAreNone) {
    // The cases go from text that is not JSON, through JSON of another kind, to objects with a
    // missing, mistyped or unknown method, a list as operation, and text after the document.
    for (const char* bytes : {"", "garbage", "[]", "\"memory.purge\"", "{}", R"({"method":1})",
                              R"({"method":"removeEverything","operation":"memory.purge"})",
                              R"({"method":"performMaintenance","operation":["memory.purge"]})",
                              R"({"method":"performMaintenance","operation":"memory.purge"} trailing)"}) {
        EXPECT_EQ(decodeRequest(bytes), std::nullopt) << bytes;
    }
}

TEST(PrivilegedMessageCodingTest, AMessageIsExactlyOneJsonDocument) {
    using namespace std::string_literals;
    // The cases add to this readable request, so what follows it decides the result. Their NUL
    // bytes need the s suffix: a plain literal turned into a std::string would stop at the first
    // NUL.
    const std::string version = R"({"method":"helperVersion"})";
    struct Case {
        const char* name;
        std::string bytes;
        bool readable;
    };
    const Case cases[] = {
        {"the document alone", version, true},
        {"followed by blanks", version + " \n\t", true},
        {"followed by a NUL", version + "\0"s, false},
        {"followed by a NUL and garbage", version + "\0garbage"s, false},
        {"followed by a NUL and a second document", version + "\0"s + version, false},
        {"followed by blanks, a NUL and garbage", version + "\n\0{"s, false},
        {"followed by a second document", version + version, false},
        {"a NUL inside a text", "{\"method\":\"helperVersion\0\"}"s, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeRequest(c.bytes).has_value(), c.readable);
    }
    // Replies are read the same way.
    EXPECT_EQ(decodeVersionReply(encodeVersionReply("1.0") + "\0garbage"s), std::nullopt);
    // Here the lone NUL is the last byte and hides nothing, yet the reply is still refused.
    EXPECT_EQ(decodeMaintenanceReply(encodeMaintenanceReply({true, std::nullopt}) + "\0"s), std::nullopt);
}

TEST(PrivilegedMessageCodingTest, RepliesRoundTripAndMalformedOnesAreNone) {
    for (const MaintenanceResult& result :
         {MaintenanceResult{true, "Cache de DNS limpo."}, MaintenanceResult{false, std::nullopt}}) {
        EXPECT_EQ(decodeMaintenanceReply(encodeMaintenanceReply(result)), result);
    }
    EXPECT_EQ(decodeVersionReply(encodeVersionReply("1.0")), "1.0");
    // A text as "success" and a number as "message" are not converted; either one makes the whole
    // reply unreadable.
    for (const char* bytes :
         {"", "{}", R"({"success":"yes"})", R"({"success":false,"message":7})", "[true]"}) {
        EXPECT_EQ(decodeMaintenanceReply(bytes), std::nullopt) << bytes;
    }
    EXPECT_EQ(decodeVersionReply(R"({"version":1})"), std::nullopt);
}

}  // namespace
}  // namespace novra
