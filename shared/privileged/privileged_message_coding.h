#pragma once
// The JSON of the one request and the one reply of a connection to the privileged helper.
//
// Requests: {"method":"performMaintenance","operation":"<raw value>"} and {"method":"helperVersion"}.
// Replies: {"success":true|false,"message":"<text>"} (message left out when there is none) and
// {"version":"<text>"}.
//
// Each message is exactly one JSON document: anything after it but blanks (a NUL byte included) makes
// it unreadable.

#include <optional>
#include <string>
#include <string_view>

namespace novra {

struct PrivilegedRequest {
    enum class Method { performMaintenance, helperVersion };
    Method method = Method::performMaintenance;
    // The operation's raw value as sent; empty when the request named none.
    std::string operation;

    bool operator==(const PrivilegedRequest&) const = default;
};

// The outcome of one maintenance operation: a success flag and an optional fixed sentence.
struct MaintenanceResult {
    bool success = false;
    std::optional<std::string> message;

    bool operator==(const MaintenanceResult&) const = default;
};

std::string encodeRequest(const PrivilegedRequest& request);
// None for anything but a JSON object with a known "method" string; an absent or null "operation" reads
// as the empty text, any other non-text "operation" makes the request unreadable.
std::optional<PrivilegedRequest> decodeRequest(std::string_view bytes);

std::string encodeMaintenanceReply(const MaintenanceResult& result);
// None unless a JSON object with a Boolean "success" and a text, null or absent "message".
std::optional<MaintenanceResult> decodeMaintenanceReply(std::string_view bytes);

std::string encodeVersionReply(std::string_view version);
std::optional<std::string> decodeVersionReply(std::string_view bytes);

}  // namespace novra
