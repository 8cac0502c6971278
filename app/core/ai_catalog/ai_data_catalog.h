#pragma once
// The catalog of where AI chat and coding tools keep data below the home folder: caches and logs,
// histories, downloaded models, and places that must never be offered for removal. Decoded from the JSON
// document shipped as "ai_catalog.json" in the resource folder and validated as a whole.

#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/env/user_folders.h"

namespace novra {

// The kind of data at one location; stored by raw value ("protected" for protectedData).
enum class AIDataCategory { cache, history, models, protectedData };

inline constexpr std::array<AIDataCategory, 4> kAllAIDataCategories{
    AIDataCategory::cache, AIDataCategory::history, AIDataCategory::models, AIDataCategory::protectedData};

std::string_view rawValue(AIDataCategory category);
// Exact, case-sensitive.
std::optional<AIDataCategory> aiDataCategoryFromRaw(std::string_view raw);

// The base folder an item's path starts from instead of the home folder ("$XDG_CACHE_HOME/…", something
// after the slash), or none (a path below the home folder, or anything else).
std::optional<BaseFolder> aiDataBaseFolderOf(std::string_view path);

// One data location of a tool.
struct AIDataItemSpec {
    std::string id;     // unique within its tool
    std::string title;  // English; translated when scanned
    AIDataCategory category = AIDataCategory::cache;
    // "~/…" below the home folder, or "$XDG_…_HOME/…" below a base folder of the desktop's layout.
    std::string path;
    // True (and no `match`): the targets are the folder's direct entries rather than the folder.
    std::optional<bool> children;
    // Shell wildcard, compared case-insensitively: the targets are the entries `depth` levels below `path`
    // whose names match.
    std::optional<std::string> match;
    std::optional<std::int64_t> depth;  // 1 to 4, only with `match`; absent means 1

    friend bool operator==(const AIDataItemSpec&, const AIDataItemSpec&) = default;
};

// One tool and its data locations, in the order they are scanned and shown.
struct AIToolSpec {
    std::string id;      // unique in the catalog
    std::string name;    // display name
    std::string symbol;  // icon name
    // Its applications' identifiers (desktop file ids), compared with the running ones.
    std::optional<std::vector<std::string>> applicationIDs;
    std::string source;  // descriptive text, not used by the code
    std::vector<AIDataItemSpec> items;

    friend bool operator==(const AIToolSpec&, const AIToolSpec&) = default;
};

struct AIDataCatalog {
    // Why a catalog could not be had. No partial catalog is ever returned.
    class LoadError : public std::exception {
    public:
        enum class Kind {
            malformed,   // the document does not decode; the message says where and why
            invalid,     // it decodes but breaks a rule; the message says which
            notBundled,  // the resource folder has no readable catalog document
        };

        static LoadError malformed(std::string message) { return {Kind::malformed, std::move(message)}; }
        static LoadError invalid(std::string message) { return {Kind::invalid, std::move(message)}; }
        static LoadError notBundled() { return {Kind::notBundled, {}}; }

        Kind kind() const { return kind_; }
        const std::string& message() const { return message_; }
        // The message, or a fixed English note for notBundled; for logs, never shown to the user.
        const char* what() const noexcept override;

        // Same case and same text.
        friend bool operator==(const LoadError& a, const LoadError& b) {
            return a.kind_ == b.kind_ && a.message_ == b.message_;
        }

    private:
        LoadError(Kind kind, std::string message) : kind_(kind), message_(std::move(message)) {}
        Kind kind_;
        std::string message_;
    };

    static constexpr std::string_view kResourceName = "ai_catalog.json";

    std::int64_t version = 0;  // not checked
    std::vector<AIToolSpec> tools;

    // Decodes UTF-8 JSON, then validates. Throws LoadError: malformed for a document that does not decode
    // (a missing required key, a wrong type, an unknown category), invalid for a broken rule. Keys are
    // case-sensitive, unknown keys are ignored, optional keys may be absent or null.
    static AIDataCatalog decode(std::string_view data);

    // Reads kResourceName from `resourceFolder` (the application's resourceDirectory() when not given) and
    // decodes it. There is no built-in copy: a missing or unreadable file throws notBundled.
    static AIDataCatalog loadBundled();
    static AIDataCatalog loadBundled(const std::string& resourceFolder);

    // The rule check, tools and then their items in order; throws invalid with the first broken rule.
    void validate() const;

    // The document form: the same keys, optional ones written only when present.
    std::string encode() const;

    friend bool operator==(const AIDataCatalog&, const AIDataCatalog&) = default;
};

}  // namespace novra

template <>
struct std::hash<novra::AIDataItemSpec> {
    std::size_t operator()(const novra::AIDataItemSpec& item) const noexcept;
};

template <>
struct std::hash<novra::AIToolSpec> {
    std::size_t operator()(const novra::AIToolSpec& tool) const noexcept;
};
