/*
 * Turns requests and replies into compact JSON text and back. Each decoder first passes through
 * parseObject, which accepts a single JSON object, and then checks the type of every member it
 * uses, so bad input yields nullopt instead of an exception. Members a decoder does not know are
 * ignored. The encoders replace invalid UTF-8 rather than fail, so such a text does not read back
 * unchanged.
 */
#include "shared/privileged/privileged_message_coding.h"

#include <nlohmann/json.hpp>

namespace novra {
namespace {

// The encoder and the decoder share these spellings; changing one changes what both sides of the
// connection must send and accept.
constexpr std::string_view kPerformMaintenance = "performMaintenance";
constexpr std::string_view kHelperVersion = "helperVersion";

// One JSON object and nothing else. The parser takes a NUL byte for the end of its input, so a message
// holding one (never valid JSON: a text must escape it) is refused before it could hide what follows.
std::optional<nlohmann::json> parseObject(std::string_view bytes) {
    if (bytes.find('\0') != std::string_view::npos) return std::nullopt;
    // With exceptions off, malformed text gives a discarded value, which is not an object and so
    // falls to the next check together with lists, texts and numbers.
    nlohmann::json document = nlohmann::json::parse(bytes, nullptr, /*allow_exceptions=*/false);
    if (!document.is_object()) return std::nullopt;
    return document;
}

}  // namespace

std::string encodeRequest(const PrivilegedRequest& request) {
    nlohmann::json document;
    if (request.method == PrivilegedRequest::Method::helperVersion) {
        document["method"] = kHelperVersion;
    } else {
        document["method"] = kPerformMaintenance;
        document["operation"] = request.operation;
    }
    // The -1 asks for one line without indentation. The replace handler writes U+FFFD for invalid
    // UTF-8, where the default handler would throw.
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<PrivilegedRequest> decodeRequest(std::string_view bytes) {
    const auto document = parseObject(bytes);
    if (!document) return std::nullopt;
    const auto method = document->find("method");
    if (method == document->end() || !method->is_string()) return std::nullopt;
    PrivilegedRequest request;
    const auto& name = method->get_ref<const std::string&>();
    // This returns before "operation" is looked at, so a version request is readable even when it
    // carries an operation of the wrong type.
    if (name == kHelperVersion) {
        request.method = PrivilegedRequest::Method::helperVersion;
        return request;
    }
    if (name != kPerformMaintenance) return std::nullopt;
    const auto operation = document->find("operation");
    if (operation != document->end() && !operation->is_null()) {
        if (!operation->is_string()) return std::nullopt;
        request.operation = operation->get<std::string>();
    }
    return request;
}

std::string encodeMaintenanceReply(const MaintenanceResult& result) {
    nlohmann::json document;
    document["success"] = result.success;
    // Without a message the key is left out instead of written as null; decodeMaintenanceReply
    // reads both forms as no message.
    if (result.message) document["message"] = *result.message;
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<MaintenanceResult> decodeMaintenanceReply(std::string_view bytes) {
    const auto document = parseObject(bytes);
    if (!document) return std::nullopt;
    const auto success = document->find("success");
    if (success == document->end() || !success->is_boolean()) return std::nullopt;
    MaintenanceResult result{success->get<bool>(), std::nullopt};
    const auto message = document->find("message");
    if (message != document->end() && !message->is_null()) {
        if (!message->is_string()) return std::nullopt;
        result.message = message->get<std::string>();
    }
    return result;
}

std::string encodeVersionReply(std::string_view version) {
    nlohmann::json document;
    document["version"] = version;
    return document.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<std::string> decodeVersionReply(std::string_view bytes) {
    const auto document = parseObject(bytes);
    if (!document) return std::nullopt;
    const auto version = document->find("version");
    if (version == document->end() || !version->is_string()) return std::nullopt;
    return version->get<std::string>();
}

}  // namespace novra
