/*
 * Converts the facts to JSON text and back. Encoding builds one FieldWriter for each part and
 * passes a part's failure up to the outermost writer, so one negative count leaves no text at all.
 * Decoding gives each part a FieldReader of its own, so a part that fails is left out while its
 * neighbours stay. Both directions share the two raw text tables, which tie the stored words to
 * the enum values.
 */
#include "shared/widget_data/widget_facts.h"

#include "shared/widget_data/widget_json.h"

namespace novra {

using namespace widget_json;

namespace {

// The position is the link to the enum: rawValue indexes this table with the enumerator's number,
// and the reverse lookup casts the index back. "photos" stands at index 2 because Category::photos
// is 2, so a new or moved enumerator needs the same change here.
constexpr std::array<std::string_view, 4> kCategoryRaw{"clean", "duplicates", "photos", "aiData"};
constexpr std::array<std::string_view, 3> kPhotoKindRaw{"duplicates", "similar", "blurry"};

// Has the shape of the converters in widget_json, so that a FieldReader can take it as an
// argument. The type check comes first because get_ref throws when the value is not a string.
std::optional<WidgetFacts::Category> category(const Json& json) {
    if (!json.is_string()) return std::nullopt;
    return widgetFactsCategoryFromRaw(json.get_ref<const std::string&>());
}

std::optional<WidgetFacts::PhotoKind> photoKind(const Json& json) {
    if (!json.is_string()) return std::nullopt;
    return widgetPhotoKindFromRaw(json.get_ref<const std::string&>());
}

// --- encoding ---

FieldWriter topItemObject(const WidgetFacts::TopItem& item) {
    // Two levels are built: the outer object has the case name as its one key and the inner one
    // holds the fields, as in {"duplicateGroups":{"count":3}}.
    FieldWriter outer;
    FieldWriter inner;
    if (const auto* label = std::get_if<WidgetFacts::TopItem::Label>(&item.value)) {
        inner.value("_0", label->text);
        outer.nested("label", std::move(inner));
    } else if (const auto* groups = std::get_if<WidgetFacts::TopItem::DuplicateGroups>(&item.value)) {
        inner.count("count", groups->count);
        outer.nested("duplicateGroups", std::move(inner));
    } else {
        // The two branches above rule out the other alternatives. A fourth alternative in the
        // variant would land here and make std::get throw.
        const auto& photos = std::get<WidgetFacts::TopItem::Photos>(item.value);
        inner.value("kind", std::string(rawValue(photos.kind)));
        inner.count("count", photos.count);
        outer.nested("photos", std::move(inner));
    }
    return outer;
}

FieldWriter categoryFactObject(const WidgetFacts::CategoryFact& fact) {
    FieldWriter writer;
    writer.value("category", std::string(rawValue(fact.category)));
    writer.count("recoverableBytes", fact.recoverableBytes);
    // An absent item leaves the key out rather than writing null. nested also carries a negative
    // count inside the item over to this writer.
    if (fact.topItem) writer.nested("topItem", topItemObject(*fact.topItem));
    writer.count("topItemBytes", fact.topItemBytes);
    writer.flag("isEstimate", fact.isEstimate);
    writer.date("measuredAt", fact.measuredAt);
    return writer;
}

FieldWriter lastCleanupObject(const WidgetFacts::LastCleanup& cleanup) {
    FieldWriter writer;
    writer.date("date", cleanup.date);
    writer.count("freedBytes", cleanup.freedBytes);
    // A cleanup of no category has no "category" key, which decodeLastCleanup reads as an optional
    // field.
    if (cleanup.category) writer.value("category", std::string(rawValue(*cleanup.category)));
    return writer;
}

FieldWriter trashObject(const WidgetFacts::TrashSize& trash) {
    FieldWriter writer;
    writer.count("bytes", trash.bytes);
    writer.count("itemCount", trash.itemCount);
    writer.date("measuredAt", trash.measuredAt);
    return writer;
}

// --- decoding ---

std::optional<WidgetFacts::TopItem> decodeTopItem(const Json& json) {
    if (!json.is_object()) return std::nullopt;
    // Only the case keys count; any other key is ignored.
    const char* found = nullptr;
    int cases = 0;
    for (const char* key : {"label", "duplicateGroups", "photos"}) {
        if (json.contains(key)) {
            found = key;
            ++cases;
        }
    }
    // Must come before the lookup, since found is still null when no case key matched. An object
    // with both "label" and "photos" counts 2 and is refused as ambiguous.
    if (cases != 1) return std::nullopt;
    const Json& fields = json.at(found);
    if (!fields.is_object()) return std::nullopt;
    FieldReader reader(fields);
    WidgetFacts::TopItem item;
    if (std::string_view(found) == "label") {
        item = WidgetFacts::TopItem::label(reader.required("_0", text));
    } else if (std::string_view(found) == "duplicateGroups") {
        item = WidgetFacts::TopItem::duplicateGroups(reader.required("count", count));
    } else {
        auto kind = reader.required("kind", photoKind);
        item = WidgetFacts::TopItem::photos(kind, reader.required("count", count));
    }
    // The reads above go on after one has failed, so the item may be half filled until this check
    // has passed.
    if (!reader.ok()) return std::nullopt;
    return item;
}

std::optional<WidgetFacts::CategoryFact> decodeCategoryFact(const Json& json) {
    // An element that is not an object makes the reader start out failed, so it ends as none at
    // the ok() check without a type test here.
    FieldReader reader(json);
    WidgetFacts::CategoryFact fact;
    fact.category = reader.required("category", category);
    fact.recoverableBytes = reader.required("recoverableBytes", count);
    fact.topItem = reader.optional("topItem", decodeTopItem);
    fact.topItemBytes = reader.optional("topItemBytes", count);
    fact.isEstimate = reader.required("isEstimate", flag);
    fact.measuredAt = reader.required("measuredAt", date);
    if (!reader.ok()) return std::nullopt;
    return fact;
}

std::optional<WidgetFacts::LastCleanup> decodeLastCleanup(const Json& json) {
    FieldReader reader(json);
    WidgetFacts::LastCleanup cleanup;
    cleanup.date = reader.required("date", date);
    cleanup.freedBytes = reader.required("freedBytes", count);
    cleanup.category = reader.optional("category", category);
    if (!reader.ok()) return std::nullopt;
    return cleanup;
}

std::optional<WidgetFacts::TrashSize> decodeTrashSize(const Json& json) {
    FieldReader reader(json);
    WidgetFacts::TrashSize trash;
    trash.bytes = reader.required("bytes", count);
    trash.itemCount = reader.required("itemCount", count);
    trash.measuredAt = reader.required("measuredAt", date);
    if (!reader.ok()) return std::nullopt;
    return trash;
}

}  // namespace

std::optional<std::string> WidgetFacts::encode() const {
    FieldWriter writer;
    Json list = Json::array();
    for (const auto& fact : categories) {
        FieldWriter element = categoryFactObject(fact);
        // Elements go into a plain array and not through nested, so their failure has to be passed
        // on by hand. Without this line a negative count would be written out.
        if (!element.ok()) writer.fail();
        list.push_back(std::move(element.object()));
    }
    // Written even when there are no facts, as an empty list, while the two optional parts below
    // leave their keys out.
    writer.value("categories", std::move(list));
    if (lastCleanup) writer.nested("lastCleanup", lastCleanupObject(*lastCleanup));
    if (trash) writer.nested("trash", trashObject(*trash));
    if (!writer.ok()) return std::nullopt;
    return dump(writer.object());
}

std::optional<WidgetFacts> WidgetFacts::decode(std::string_view json) {
    auto document = parse(json);
    // From here on a result is certain: the text {} gives facts with no categories, no cleanup and
    // no trash.
    if (!document || !document->is_object()) return std::nullopt;
    FieldReader reader(*document);
    WidgetFacts facts;
    // present gives null for a missing key and for a JSON null, so both read as an empty list. If
    // the second of three elements lacks "measuredAt", the first and third are kept in their
    // order.
    if (const Json* list = reader.present("categories"); list && list->is_array()) {
        for (const auto& element : *list)
            if (auto fact = decodeCategoryFact(element)) facts.categories.push_back(std::move(*fact));
    }
    if (const Json* cleanup = reader.present("lastCleanup")) facts.lastCleanup = decodeLastCleanup(*cleanup);
    if (const Json* found = reader.present("trash")) facts.trash = decodeTrashSize(*found);
    return facts;
}

// The index is not range-checked, so the value must be one of the declared enumerators.
std::string_view rawValue(WidgetFacts::Category category) {
    return kCategoryRaw[static_cast<std::size_t>(category)];
}

std::string_view rawValue(WidgetFacts::PhotoKind kind) {
    return kPhotoKindRaw[static_cast<std::size_t>(kind)];
}

// The index of the matching text becomes the enum value: "aiData" is found at 3 and gives
// Category::aiData, while "aidata" matches nothing.
std::optional<WidgetFacts::Category> widgetFactsCategoryFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kCategoryRaw.size(); ++i)
        if (kCategoryRaw[i] == raw) return static_cast<WidgetFacts::Category>(i);
    return std::nullopt;
}

std::optional<WidgetFacts::PhotoKind> widgetPhotoKindFromRaw(std::string_view raw) {
    for (std::size_t i = 0; i < kPhotoKindRaw.size(); ++i)
        if (kPhotoKindRaw[i] == raw) return static_cast<WidgetFacts::PhotoKind>(i);
    return std::nullopt;
}

}  // namespace novra
