/*
 * Turns the JSON catalog of tools and their data locations into specs, checks it and writes it
 * back. Decoding parses the text, then walks down from document to tool to item with a reader that
 * knows its place, so that each fault names where it lies; the rule check runs last, on the
 * finished catalog. A fault in the text or a broken rule leaves as a LoadError. Encoding uses the
 * same keys, and the hash functions at the end cover the fields that equality compares.
 */
#include "app/core/ai_catalog/ai_data_catalog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>

#include "app/core/model/hash_combine.h"
#include "platform/env/resource_paths.h"
#include "platform/fs/whole_file.h"

namespace novra {

// These strings are the document's spelling. One differs from its enumerator, because "protected"
// is a reserved word in C++.
std::string_view rawValue(AIDataCategory category) {
    switch (category) {
        case AIDataCategory::cache:
            return "cache";
        case AIDataCategory::history:
            return "history";
        case AIDataCategory::models:
            return "models";
        case AIDataCategory::protectedData:
            return "protected";
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new category is not handled.
    return "cache";
}

// Searches by way of rawValue, so each spelling stands in one place. A new category must be added
// to the array as well, or it is never found here.
std::optional<AIDataCategory> aiDataCategoryFromRaw(std::string_view raw) {
    for (AIDataCategory category : kAllAIDataCategories)
        if (rawValue(category) == raw) return category;
    return std::nullopt;
}

// For "$XDG_CACHE_HOME/x" the slash is at 15, and the 14 characters after the dollar sign are
// looked up as the name. A path that ends at its first slash names only the base folder and is
// refused.
std::optional<BaseFolder> aiDataBaseFolderOf(std::string_view path) {
    const std::size_t slash = path.find('/');
    if (!path.starts_with('$') || slash == std::string_view::npos || slash + 1 == path.size())
        return std::nullopt;
    return baseFolderNamed(path.substr(1, slash - 1));
}

const char* AIDataCatalog::LoadError::what() const noexcept {
    // notBundled carries an empty message, so it needs a text of its own. Otherwise the pointer
    // refers to the error's own string and lasts as long as the error.
    if (kind_ == Kind::notBundled) return "the AI-tool catalog is not in the resource folder";
    return message_.c_str();
}

namespace {

using nlohmann::json;
using LoadError = AIDataCatalog::LoadError;

// Reads one JSON object, naming the place of every fault ("tools[2].items[0].path: ...").
class ObjectReader {
public:
    // Keeps a reference to the value, so the parsed document must outlive the reader. The fault is
    // reported with where_, since the parameter has already been moved from.
    ObjectReader(const json& value, std::string where) : object_(value), where_(std::move(where)) {
        if (!object_.is_object())
            fail(where_, "expected an object, found " + std::string(object_.type_name()));
    }

    // For a required key null is a value of the wrong type, not an absent one: "id": null fails
    // with "expected a string, found null".
    std::string string(const char* key) const { return asString(key, required(key)); }
    std::int64_t integer(const char* key) const { return asInteger(key, required(key)); }
    const json& array(const char* key) const { return asArray(key, required(key)); }

    std::optional<std::string> optionalString(const char* key) const {
        const json* value = optional(key);
        return value ? std::optional(asString(key, *value)) : std::nullopt;
    }
    std::optional<std::int64_t> optionalInteger(const char* key) const {
        const json* value = optional(key);
        return value ? std::optional(asInteger(key, *value)) : std::nullopt;
    }
    std::optional<bool> optionalBool(const char* key) const {
        const json* value = optional(key);
        if (!value) return std::nullopt;
        if (!value->is_boolean()) wrongType(key, "a boolean", *value);
        return value->get<bool>();
    }
    // A pointer into the document, or null when the key is not given; nothing is copied.
    const json* optionalArray(const char* key) const {
        const json* value = optional(key);
        return value ? &asArray(key, *value) : nullptr;
    }

    // With where_ "tools[0]" the key "path" gives "tools[0].path"; at the top level, where where_
    // is empty, it is the key alone.
    std::string place(const char* key) const { return where_.empty() ? key : where_ + "." + key; }

    // Static, so that callers can pass a place they have extended themselves, such as one with an
    // array index. An empty place prints as "document".
    [[noreturn]] static void fail(const std::string& where, const std::string& what) {
        throw LoadError::malformed((where.empty() ? std::string("document") : where) + ": " + what);
    }

private:
    const json& required(const char* key) const {
        auto it = object_.find(key);
        // Names the enclosing object as the place, since the key itself is not there to point at.
        if (it == object_.end()) fail(where_, "missing key \"" + std::string(key) + "\"");
        return *it;
    }
    // Absent and null both mean "not given".
    const json* optional(const char* key) const {
        auto it = object_.find(key);
        return it == object_.end() || it->is_null() ? nullptr : &*it;
    }

    [[noreturn]] void wrongType(const char* key, const char* expected, const json& value) const {
        fail(place(key), std::string("expected ") + expected + ", found " + value.type_name());
    }
    std::string asString(const char* key, const json& value) const {
        if (!value.is_string()) wrongType(key, "a string", value);
        return value.get<std::string>();
    }
    // The parser stores non-negative integers as unsigned, so those are checked against the signed
    // maximum first: 9223372036854775808 is refused instead of wrapping to a negative number. A
    // number with a fraction part, even 1.0, is not an integer here.
    std::int64_t asInteger(const char* key, const json& value) const {
        if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() > std::uint64_t(std::numeric_limits<std::int64_t>::max()))
                fail(place(key), "number out of range");
            return value.get<std::int64_t>();
        }
        if (!value.is_number_integer()) wrongType(key, "an integer", value);
        return value.get<std::int64_t>();
    }
    const json& asArray(const char* key, const json& value) const {
        if (!value.is_array()) wrongType(key, "an array", value);
        return value;
    }

    const json& object_;
    std::string where_;
};

// Checks types and the category only. Whether the path, match and depth fit together is left to
// validate, which can then name the item by its ids.
AIDataItemSpec decodeItem(const json& value, const std::string& where) {
    ObjectReader reader(value, where);
    AIDataItemSpec item;
    item.id = reader.string("id");
    item.title = reader.string("title");
    const std::string category = reader.string("category");
    const auto parsed = aiDataCategoryFromRaw(category);
    if (!parsed) ObjectReader::fail(reader.place("category"), "unknown category \"" + category + "\"");
    item.category = *parsed;
    item.path = reader.string("path");
    // The optional fields stay empty when not given, so "false" and "absent" remain different and
    // encode can reproduce either.
    item.children = reader.optionalBool("children");
    item.match = reader.optionalString("match");
    item.depth = reader.optionalInteger("depth");
    return item;
}

AIToolSpec decodeTool(const json& value, const std::string& where) {
    ObjectReader reader(value, where);
    AIToolSpec tool;
    tool.id = reader.string("id");
    tool.name = reader.string("name");
    tool.symbol = reader.string("symbol");
    tool.source = reader.string("source");
    // The reader checks only that this is an array, so each element is checked here and a fault
    // names its index, as in "tools[1].applicationIDs[0]". An empty array still gives a list,
    // which is not the same as none.
    if (const json* ids = reader.optionalArray("applicationIDs")) {
        std::vector<std::string> applicationIDs;
        for (std::size_t i = 0; i < ids->size(); ++i) {
            const json& id = (*ids)[i];
            if (!id.is_string())
                ObjectReader::fail(reader.place("applicationIDs") + "[" + std::to_string(i) + "]",
                                   std::string("expected a string, found ") + id.type_name());
            applicationIDs.push_back(id.get<std::string>());
        }
        tool.applicationIDs = std::move(applicationIDs);
    }
    const json& items = reader.array("items");
    for (std::size_t i = 0; i < items.size(); ++i)
        tool.items.push_back(decodeItem(items[i], reader.place("items") + "[" + std::to_string(i) + "]"));
    return tool;
}

// Compares whole pieces between slashes, so "~/a/../b" is caught while names such as "..." or
// "a..b" pass.
bool hasTraversal(std::string_view path) {
    std::size_t start = 0;
    // Equality is allowed so that the piece after a trailing slash, which is empty, is still
    // looked at. After the last piece start is one past the size, which ends the loop.
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view piece = path.substr(start, end - start);
        if (piece == "." || piece == "..") return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

AIDataCatalog AIDataCatalog::decode(std::string_view data) {
    // Declared outside the try block because the readers below hold references into it until the
    // last tool is decoded.
    json document;
    try {
        document = json::parse(data.begin(), data.end());
    } catch (const json::exception& error) {
        // The JSON library's own error type stops here, with its text kept as the message.
        throw LoadError::malformed(error.what());
    }
    ObjectReader reader(document, "");
    AIDataCatalog catalog;
    catalog.version = reader.integer("version");
    const json& tools = reader.array("tools");
    for (std::size_t i = 0; i < tools.size(); ++i)
        catalog.tools.push_back(decodeTool(tools[i], "tools[" + std::to_string(i) + "]"));
    // Runs before the catalog is handed out, so a document that breaks a rule never reaches the
    // caller.
    catalog.validate();
    return catalog;
}

AIDataCatalog AIDataCatalog::loadBundled() { return loadBundled(resourceDirectory()); }

AIDataCatalog AIDataCatalog::loadBundled(const std::string& resourceFolder) {
    const std::string path = resourceFolder + "/" + std::string(kResourceName);
    const std::optional<std::string> content = fs::readWholeFile(path);
    if (!content) throw LoadError::notBundled();
    return decode(*content);
}

void AIDataCatalog::validate() const {
    std::set<std::string> toolIDs;
    for (const AIToolSpec& tool : tools) {
        if (!toolIDs.insert(tool.id).second) throw LoadError::invalid("duplicate tool " + tool.id);
        // New for each tool, so two tools may use the same item id; error messages therefore use
        // the form tool.item.
        std::set<std::string> itemIDs;
        for (const AIDataItemSpec& item : tool.items) {
            const std::string qualified = tool.id + "." + item.id;
            if (!itemIDs.insert(item.id).second) throw LoadError::invalid("duplicate item " + qualified);
            // "~/" alone is two characters long and is refused, so an item cannot name the home
            // folder that way.
            const bool belowHome = item.path.starts_with("~/") && item.path.size() > 2;
            if (!belowHome && !aiDataBaseFolderOf(item.path))
                throw LoadError::invalid("path must start with ~/ or a base folder: " + item.path);
            // The start of a path is not enough: "~/a/../../x" begins below the home folder and
            // ends outside it.
            if (hasTraversal(item.path)) throw LoadError::invalid("traversal in " + item.path);
            // The reverse is allowed: a match without a depth is valid. With a match, depths 1 to
            // 4 pass, while 0 and 5 are refused.
            if (item.depth && !item.match) throw LoadError::invalid("depth without match in " + qualified);
            if (item.depth && (*item.depth < 1 || *item.depth > 4))
                throw LoadError::invalid("depth out of range in " + qualified);
        }
    }
}

// Does not validate. The ordered JSON type keeps keys in the order of insertion, where the plain
// one would sort them by name.
std::string AIDataCatalog::encode() const {
    using ordered = nlohmann::ordered_json;
    ordered toolsJson = ordered::array();
    for (const AIToolSpec& tool : tools) {
        ordered itemsJson = ordered::array();
        for (const AIDataItemSpec& item : tool.items) {
            ordered itemJson{{"id", item.id},
                             {"title", item.title},
                             {"category", rawValue(item.category)},
                             {"path", item.path}};
            // Tests whether a value was given, not whether it is true, so children set to false is
            // written out and survives a round trip.
            if (item.children) itemJson["children"] = *item.children;
            if (item.match) itemJson["match"] = *item.match;
            if (item.depth) itemJson["depth"] = *item.depth;
            itemsJson.push_back(std::move(itemJson));
        }
        ordered toolJson{{"id", tool.id}, {"name", tool.name}, {"symbol", tool.symbol}};
        // Added between symbol and source to keep its place in the key order, which is why source
        // and items follow separately and not in the initialiser.
        if (tool.applicationIDs) toolJson["applicationIDs"] = *tool.applicationIDs;
        toolJson["source"] = tool.source;
        toolJson["items"] = std::move(itemsJson);
        toolsJson.push_back(std::move(toolJson));
    }
    ordered document{{"version", version}, {"tools", std::move(toolsJson)}};
    // Indented by two spaces. The library throws its own exception here for a string that is not
    // valid UTF-8, which can only concern a catalog not built by decode.
    return document.dump(2);
}

}  // namespace novra

// Feeds in each field that equality compares, so equal items hash alike. A field added to the
// struct belongs here too.
std::size_t std::hash<novra::AIDataItemSpec>::operator()(const novra::AIDataItemSpec& item) const noexcept {
    return novra::Hasher()
        .combine(item.id)
        .combine(item.title)
        .combine(novra::rawValue(item.category))
        .combine(item.path)
        .combine(item.children)
        .combine(item.match)
        .combine(item.depth)
        .finalize();
}

std::size_t std::hash<novra::AIToolSpec>::operator()(const novra::AIToolSpec& tool) const noexcept {
    novra::Hasher hasher;
    // Whether the list exists goes in on its own, so a tool without application ids and one with
    // an empty list feed in different values.
    hasher.combine(tool.id).combine(tool.name).combine(tool.symbol).combine(tool.applicationIDs.has_value());
    if (tool.applicationIDs)
        for (const std::string& id : *tool.applicationIDs) hasher.combine(id);
    // The number of items goes in ahead of the items, which follow in order, because equality also
    // depends on their order.
    hasher.combine(tool.source).combine(tool.items.size());
    for (const novra::AIDataItemSpec& item : tool.items) hasher.combine(item);
    return hasher.finalize();
}
