/*
 * Reads the catalog's JSON text into CleanCatalog values and writes them back. Loading tries two
 * files below the resource folder and then the built-in text; a candidate is decoded in full
 * before it is translated, and the first one that decodes wins. Decoding walks the parsed tree
 * with small checked readers that carry a path such as "rules[3].paths[0]" and throw LoadError at
 * the first mismatch, so no half-filled catalog leaves decode. Nothing is cached here between
 * calls.
 */
#include "app/core/catalog/clean_catalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <utility>

#include "app/core/catalog/built_in_clean_catalog.h"
#include "app/core/language/localized.h"
#include "app/core/language/text_format.h"
#include "platform/env/resource_paths.h"
#include "platform/fs/whole_file.h"

namespace novra {

namespace {

using nlohmann::json;

constexpr std::string_view kMalformedFormat = "The cleanup catalog is corrupted: %@";
constexpr std::string_view kNotBundledText =
    "The cleanup catalog was not found in the app. Check that catalog.json is in 'Copy Bundle Resources' for "
    "the Novra target.";

[[noreturn]] void reject(const std::string& where, const std::string& problem) {
    throw CleanCatalog::LoadError::malformed(where + ": " + problem);
}

// The result refers into `object`, so the parsed document must outlive it. A key that is present
// with null counts as found here and is then turned down by the typed reader.
const json& member(const json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) reject(where, std::string("the key \"") + key + "\" is missing");
    return *found;
}

std::string text(const json& value, const std::string& where) {
    if (!value.is_string()) reject(where, "expected a string");
    return value.get<std::string>();
}

bool boolean(const json& value, const std::string& where) {
    if (!value.is_boolean()) reject(where, "expected true or false");
    return value.get<bool>();
}

std::int64_t integer(const json& value, const std::string& where) {
    // The parser stores a non-negative integer as unsigned, and is_number_integer accepts that
    // kind too, so this branch has to come first. Otherwise 18446744073709551615 would be
    // converted to a signed value and come out as -1.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
            reject(where, "the number is too large");
        return static_cast<std::int64_t>(number);
    }
    // A fraction such as 1.5 is stored as floating point and fails here; negative integers pass.
    if (!value.is_number_integer()) reject(where, "expected an integer");
    return value.get<std::int64_t>();
}

// An empty array is accepted and gives an empty list. A bad element is reported with its index, as
// in "rules[1].paths[0]: expected a string".
std::vector<std::string> texts(const json& value, const std::string& where) {
    if (!value.is_array()) reject(where, "expected an array of strings");
    std::vector<std::string> result;
    result.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i)
        result.push_back(text(value[i], where + "[" + std::to_string(i) + "]"));
    return result;
}

// An absent key and null both mean none.
const json* optionalMember(const json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

CleanRule decodeRule(const json& object, const std::string& where) {
    if (!object.is_object()) reject(where, "expected an object");
    // A missing key is reported against the rule ("rules[1]"), a bad value against the key itself
    // ("rules[1].risk").
    auto field = [&](const char* key) { return where + "." + key; };
    CleanRule rule;
    rule.id = text(member(object, "id", where), field("id"));
    rule.title = text(member(object, "title", where), field("title"));
    rule.group = text(member(object, "group", where), field("group"));
    rule.paths = texts(member(object, "paths", where), field("paths"));
    if (const json* age = optionalMember(object, "minAgeDays"))
        rule.minAgeDays = integer(*age, field("minAgeDays"));
    if (const json* patterns = optionalMember(object, "namePatterns"))
        rule.namePatterns = texts(*patterns, field("namePatterns"));
    rule.rebuildable = boolean(member(object, "rebuildable", where), field("rebuildable"));
    rule.requiresAdmin = boolean(member(object, "requiresAdmin", where), field("requiresAdmin"));
    const std::string risk = text(member(object, "risk", where), field("risk"));
    const std::optional<RiskLevel> level = riskLevelFromRaw(risk);
    if (!level) reject(field("risk"), "\"" + risk + "\" is not one of low, moderate, high");
    rule.risk = *level;
    rule.reason = text(member(object, "reason", where), field("reason"));
    return rule;
}

}  // namespace

// Members are initialized in the order the class declares them, so `message_` is filled before
// `englishDescription_` formats it. By then the parameter `message` has been moved from and must
// not be read.
CleanCatalog::LoadError::LoadError(Kind kind, std::string message)
    : kind_(kind),
      message_(std::move(message)),
      englishDescription_(kind == Kind::malformed ? formatText(kMalformedFormat, {message_})
                                                  : std::string(kNotBundledText)) {}

CleanCatalog::LoadError CleanCatalog::LoadError::malformed(std::string message) {
    return LoadError(Kind::malformed, std::move(message));
}

CleanCatalog::LoadError CleanCatalog::LoadError::notBundled() { return LoadError(Kind::notBundled, {}); }

// Looked up when called, so the language in force now decides, while the English text was fixed at
// construction.
std::string CleanCatalog::LoadError::errorDescription() const {
    if (kind_ == Kind::malformed) return ::novra::localized(kMalformedFormat, {message_});
    return ::novra::localized(kNotBundledText);
}

CleanCatalog CleanCatalog::decode(std::string_view document) {
    json root;
    try {
        root = json::parse(document.begin(), document.end());
    } catch (const json::exception& error) {
        std::string description = error.what();
        // "[json.exception.parse_error.101] parse error at ..." → "parse error at ..."
        if (const auto end = description.find("] ");
            description.starts_with("[json.") && end != std::string::npos)
            description.erase(0, end + 2);
        throw LoadError::malformed(description);
    }
    if (!root.is_object()) reject("document", "expected an object");
    CleanCatalog catalog;
    catalog.version = integer(member(root, "version", "document"), "version");
    // A reference into `root`, which stays alive until the rules have been copied out.
    const json& rules = member(root, "rules", "document");
    if (!rules.is_array()) reject("rules", "expected an array of rules");
    catalog.rules.reserve(rules.size());
    for (std::size_t i = 0; i < rules.size(); ++i)
        catalog.rules.push_back(decodeRule(rules[i], "rules[" + std::to_string(i) + "]"));
    return catalog;
}

std::string CleanCatalog::encode() const {
    // ordered_json keeps insertion order, so the assignments below fix the key order of the
    // output; plain json would sort the keys.
    nlohmann::ordered_json document;
    document["version"] = version;
    // ordered_json holds its members in a vector, so adding another key to `document` after this
    // could leave `list` dangling.
    auto& list = document["rules"] = nlohmann::ordered_json::array();
    for (const CleanRule& rule : rules) {
        nlohmann::ordered_json object;
        object["id"] = rule.id;
        object["title"] = rule.title;
        object["group"] = rule.group;
        object["paths"] = rule.paths;
        // An unset optional is left out, while an empty pattern list is written as [] and decodes
        // to an empty list again, so the two stay distinct.
        if (rule.namePatterns) object["namePatterns"] = *rule.namePatterns;
        if (rule.minAgeDays) object["minAgeDays"] = *rule.minAgeDays;
        object["rebuildable"] = rule.rebuildable;
        object["requiresAdmin"] = rule.requiresAdmin;
        object["risk"] = std::string(rawValue(rule.risk));
        object["reason"] = rule.reason;
        list.push_back(std::move(object));
    }
    return document.dump(2);
}

// Ids, groups and paths are left alone, so rules can still be matched by id in another language.
CleanCatalog CleanCatalog::localized() const {
    CleanCatalog copy = *this;
    for (CleanRule& rule : copy.rules) {
        rule.title = ::novra::localized(rule.title);
        rule.reason = ::novra::localized(rule.reason);
    }
    return copy;
}

CleanCatalog CleanCatalog::load() { return load(resourceDirectory(), builtInCleanCatalogDocument()); }

CleanCatalog CleanCatalog::load(const std::string& resourceFolder, std::string_view builtInDocument) {
    const std::string bundled[] = {resourceFolder + "/" + std::string(kFileName),
                                   resourceFolder + "/Resources/" + std::string(kFileName)};
    for (const std::string& path : bundled) {
        const std::optional<std::string> document = fs::readWholeFile(path);
        if (!document) continue;
        try {
            // Decoding inside the try lets a damaged root copy give way to the nested one.
            // Exceptions other than LoadError still reach the caller.
            return decode(*document).localized();
        } catch (const LoadError&) {
            // an undecodable copy is passed over; the next source decides
        }
    }
    // Checked before decoding, because an empty text would otherwise surface as a parse error of
    // kind `malformed`.
    if (builtInDocument.empty()) throw LoadError::notBundled();
    return decode(builtInDocument).localized();
}

}  // namespace novra
