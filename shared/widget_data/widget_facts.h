#pragma once
// What the latest scans and cleanups found, for the desktop widgets: the space each feature could
// reclaim, the last cleanup that freed something and the size of the Trash.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/time/date.h"

namespace novra {

struct WidgetFacts {
    // Stored as their raw texts, which equal the case names.
    enum class Category { clean, duplicates, photos, aiData };
    enum class PhotoKind { duplicates, similar, blurry };

    static constexpr std::array<Category, 4> kAllCategories{Category::clean, Category::duplicates,
                                                            Category::photos, Category::aiData};

    // The largest contributor of a category: stored as an object with one key, the case name.
    struct TopItem {
        struct Label {
            std::string text;  // a display name: a cleanup category's title, an AI tool's name
            friend bool operator==(const Label&, const Label&) = default;
        };
        struct DuplicateGroups {
            std::int64_t count = 0;
            friend bool operator==(const DuplicateGroups&, const DuplicateGroups&) = default;
        };
        struct Photos {
            PhotoKind kind = PhotoKind::duplicates;
            std::int64_t count = 0;  // photos this kind would remove
            friend bool operator==(const Photos&, const Photos&) = default;
        };

        std::variant<Label, DuplicateGroups, Photos> value;

        static TopItem label(std::string text) { return {Label{std::move(text)}}; }
        static TopItem duplicateGroups(std::int64_t count) { return {DuplicateGroups{count}}; }
        static TopItem photos(PhotoKind kind, std::int64_t count) { return {Photos{kind, count}}; }

        friend bool operator==(const TopItem&, const TopItem&) = default;
    };

    struct CategoryFact {
        Category category = Category::clean;
        std::int64_t recoverableBytes = 0;  // stored only when 1 or more
        std::optional<TopItem> topItem;
        std::optional<std::int64_t> topItemBytes;
        bool isEstimate = false;  // estimated rather than measured
        Date measuredAt;          // when the scan ended

        friend bool operator==(const CategoryFact&, const CategoryFact&) = default;
    };

    struct LastCleanup {
        Date date;  // when it ended
        std::int64_t freedBytes = 0;
        std::optional<Category> category;  // absent for a cleanup of no category (emptying the Trash)

        friend bool operator==(const LastCleanup&, const LastCleanup&) = default;
    };

    struct TrashSize {
        std::int64_t bytes = 0;
        std::int64_t itemCount = 0;
        Date measuredAt;

        friend bool operator==(const TrashSize&, const TrashSize&) = default;
    };

    // At most one fact a category, in the order the categories were last written.
    std::vector<CategoryFact> categories;
    std::optional<LastCleanup> lastCleanup;
    std::optional<TrashSize> trash;

    static WidgetFacts empty() { return {}; }

    friend bool operator==(const WidgetFacts&, const WidgetFacts&) = default;

    // The JSON text; none when a byte count or count is negative.
    std::optional<std::string> encode() const;
    // Lenient, so one bad entry never hides the rest: a category fact that does not decode is dropped,
    // "categories" that is not a list reads as empty, and "lastCleanup" or "trash" that does not decode
    // is absent. Each of those decodes strictly on its own. None only when the text is not a JSON object.
    static std::optional<WidgetFacts> decode(std::string_view json);
};

std::string_view rawValue(WidgetFacts::Category category);
std::string_view rawValue(WidgetFacts::PhotoKind kind);
// Exact and case-sensitive; any other text gives none.
std::optional<WidgetFacts::Category> widgetFactsCategoryFromRaw(std::string_view raw);
std::optional<WidgetFacts::PhotoKind> widgetPhotoKindFromRaw(std::string_view raw);

}  // namespace novra
