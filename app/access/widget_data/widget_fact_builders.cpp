/*
 * Folds scan results, cleanup outcomes and a Trash reading into small values for the widgets. The
 * scan builders total their input with the saturating helpers, pick the largest contributor where
 * the fact names one, and fill a fact stamped with the caller's date. Nothing is kept between
 * calls, so the result depends on the arguments alone. Sizes that are absent, zero or negative add
 * nothing to a total.
 */
#include "app/access/widget_data/widget_fact_builders.h"

#include <algorithm>
#include <array>
#include <limits>

namespace novra {

namespace {

constexpr std::int64_t kMaxBytes = std::numeric_limits<std::int64_t>::max();

// Expects a total that is already 0 or more. The limit is tested by subtraction, which cannot
// overflow for positive bytes: with total at the maximum less 3 and bytes 5, total exceeds the
// maximum less 5, so the maximum is returned.
std::int64_t addBytes(std::int64_t total, std::int64_t bytes) {
    if (bytes <= 0) return total;
    return total > kMaxBytes - bytes ? kMaxBytes : total + bytes;
}

// A count of 0 or less gives 0, which duplicateGroupsFact relies on for a group without files,
// where the count is -1.
std::int64_t multiplyBytes(std::int64_t count, std::int64_t bytes) {
    if (count <= 0 || bytes <= 0) return 0;
    std::int64_t product = 0;
    // The builtin returns true when the exact product does not fit in 64 bits; the product is used
    // only when it does.
    return __builtin_mul_overflow(count, bytes, &product) ? kMaxBytes : product;
}

// The largest of the (label, bytes) pairs offered, the earlier on a tie; entries that do not compete are
// passed over.
template <typename Label>
struct Largest {
    // Stays empty until an entry competes, which is how the builders tell that there is no top
    // item.
    std::optional<Label> label;
    std::int64_t bytes = 0;

    void offer(const Label& candidate, std::int64_t candidateBytes, bool competes) {
        if (!competes) return;
        // The first competitor is taken even at 0 bytes; after that only a strictly larger one
        // replaces it. Offers of 5, 9 and 9 keep the second.
        if (!label || candidateBytes > bytes) {
            label = candidate;
            bytes = candidateBytes;
        }
    }
};

// Leaves the top item and its bytes unset, so a builder fills them only when it has one.
WidgetFacts::CategoryFact fact(WidgetFacts::Category category, std::int64_t recoverableBytes, Date date) {
    WidgetFacts::CategoryFact result;
    result.category = category;
    result.recoverableBytes = recoverableBytes;
    result.measuredAt = date;
    return result;
}

WidgetFacts::PhotoKind widgetKind(PhotoGroupKind kind) {
    switch (kind) {
        case PhotoGroupKind::duplicates:
            return WidgetFacts::PhotoKind::duplicates;
        case PhotoGroupKind::similar:
            return WidgetFacts::PhotoKind::similar;
        case PhotoGroupKind::blurry:
            return WidgetFacts::PhotoKind::blurry;
    }
    // Reached only by a value outside the named kinds, which is then shown as duplicates.
    return WidgetFacts::PhotoKind::duplicates;
}

}  // namespace

WidgetFacts::CategoryFact cleanResultsFact(const std::vector<CleanCategoryGroup>& groups, Date date) {
    std::vector<CleanGroupTotal> totals;
    totals.reserve(groups.size());
    // Groups that sum to 0 are passed on too, in their original order, because cleanTotalsFact may
    // name one of them and breaks ties by position.
    for (const auto& [rule, candidates] : groups) {
        std::int64_t bytes = 0;
        for (const auto& candidate : candidates)
            if (candidate.sizeInBytes) bytes = addBytes(bytes, *candidate.sizeInBytes);
        totals.push_back({rule.title, bytes});
    }
    return cleanTotalsFact(totals, date);
}

WidgetFacts::CategoryFact cleanTotalsFact(const std::vector<CleanGroupTotal>& groups, Date date) {
    std::int64_t total = 0;
    Largest<std::string> top;
    for (const CleanGroupTotal& group : groups) {
        total = addBytes(total, group.bytes);
        // A negative total counts as 0 here, matching what addBytes adds for it. Every group
        // competes, so a list of empty groups still names its first.
        top.offer(group.title, std::max<std::int64_t>(group.bytes, 0), true);
    }
    auto result = fact(WidgetFacts::Category::clean, total, date);
    if (top.label) {
        result.topItem = WidgetFacts::TopItem::label(*top.label);
        result.topItemBytes = top.bytes;
    }
    return result;
}

WidgetFacts::CategoryFact aiDataResultsFact(const std::vector<AIToolScanResult>& tools, Date date) {
    std::int64_t total = 0;
    Largest<std::string> top;
    for (const auto& tool : tools) {
        std::int64_t bytes = 0;
        for (const auto& entry : tool.entries) {
            // The size is tested before it is read below.
            if (entry.category == AIDataCategory::protectedData || entry.targets.empty() ||
                !entry.sizeInBytes)
                continue;
            bytes = addBytes(bytes, *entry.sizeInBytes);
        }
        total = addBytes(total, bytes);
        // Unlike a clean group, a tool with 0 bytes does not compete.
        top.offer(tool.tool.name, bytes, bytes > 0);
    }
    auto result = fact(WidgetFacts::Category::aiData, total, date);
    if (top.label) {
        result.topItem = WidgetFacts::TopItem::label(*top.label);
        result.topItemBytes = top.bytes;
    }
    return result;
}

WidgetFacts::CategoryFact photosFact(const std::vector<PhotoGroup>& groups, Date date) {
    // Both arrays start at zero and are indexed by the kind's numeric value, so the enumerators
    // must run from 0 without gaps.
    std::array<std::int64_t, kAllPhotoGroupKinds.size()> counts{}, bytes{};
    for (const auto& group : groups) {
        std::vector<PhotoSample> removable;
        // The keeper is tested for presence before its id is read. Without one every member is
        // removable.
        for (const auto& member : group.members)
            if (!group.keeperID || member.id != *group.keeperID) removable.push_back(member);
        auto index = static_cast<std::size_t>(group.kind);
        counts[index] += static_cast<std::int64_t>(removable.size());
        bytes[index] = addBytes(bytes[index], photoFileBytes(removable));
    }
    std::int64_t total = 0;
    Largest<PhotoGroupKind> top;
    // Walking the kinds rather than the groups merges several groups of one kind before they
    // compete, and fixes the order that settles ties.
    for (PhotoGroupKind kind : kAllPhotoGroupKinds) {
        auto index = static_cast<std::size_t>(kind);
        total = addBytes(total, bytes[index]);
        // Competing depends on the number of removable photos, not their bytes, so a kind whose
        // file sizes are all unknown can still be named.
        top.offer(kind, bytes[index], counts[index] >= 1);
    }
    auto result = fact(WidgetFacts::Category::photos, total, date);
    if (top.label) {
        auto index = static_cast<std::size_t>(*top.label);
        result.topItem = WidgetFacts::TopItem::photos(widgetKind(*top.label), counts[index]);
        result.topItemBytes = top.bytes;
    }
    return result;
}

WidgetFacts::CategoryFact duplicateGroupsFact(const std::vector<DuplicateGroup>& groups, Date date) {
    std::int64_t total = 0;
    for (const auto& group : groups) {
        // The cast comes before the subtraction: size() is unsigned, and an empty group would
        // otherwise wrap to a huge count. Three files of 10 bytes give 2 copies and 20 bytes.
        auto copies = static_cast<std::int64_t>(group.files.size()) - 1;
        total = addBytes(total, multiplyBytes(copies, group.sizeInBytes));
    }
    auto result = fact(WidgetFacts::Category::duplicates, total, date);
    if (!groups.empty())
        result.topItem = WidgetFacts::TopItem::duplicateGroups(static_cast<std::int64_t>(groups.size()));
    return result;
}

std::int64_t freedBytes(const std::vector<OperationResult>& results) {
    std::int64_t total = 0;
    for (const auto& result : results) {
        // Any other outcome leaves its item's size out of the sum.
        bool freed = result.outcome.kind == OperationOutcome::Kind::trashed ||
                     result.outcome.kind == OperationOutcome::Kind::removedPermanently;
        if (freed && result.candidate.sizeInBytes) total = addBytes(total, *result.candidate.sizeInBytes);
    }
    return total;
}

std::optional<WidgetFacts::TrashSize> trashSizeFact(const TrashScanner::Summary& summary, Date date) {
    // One failed condition is enough to give no entry, and recordTrashSize then clears the stored
    // one.
    if (!summary.isTrustworthy || !summary.isReadable || summary.isApproximate) return std::nullopt;
    return WidgetFacts::TrashSize{summary.totalBytes, summary.itemCount, date};
}

std::int64_t photoFileBytes(const std::vector<PhotoSample>& photos) {
    std::int64_t total = 0;
    for (const auto& photo : photos)
        if (photo.byteSize > 0) total = addBytes(total, photo.byteSize);
    return total;
}

}  // namespace novra
