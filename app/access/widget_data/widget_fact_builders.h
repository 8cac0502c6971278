#pragma once
// Turns what the features found into widget facts: the space each could reclaim and its largest
// contributor, the bytes a removal freed and the Trash size worth showing. Pure functions.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/core/catalog/clean_category_group.h"
#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"
#include "app/core/photos/photo_group.h"
#include "app/engines/ai_data/ai_tool_data_scanner.h"
#include "app/engines/duplicates/duplicate_group.h"
#include "app/finders/trash/trash_scanner.h"
#include "shared/widget_data/widget_facts.h"

namespace novra {

// Sums of bytes here saturate at the 64-bit maximum instead of wrapping.

// The clean fact: each group's known candidate sizes summed; the top item is the largest group by its
// rule's title (the earlier on a tie), absent when there are no groups. Measured, not estimated.
WidgetFacts::CategoryFact cleanResultsFact(const std::vector<CleanCategoryGroup>& groups, Date date);

// One group of the clean fact already summed: its rule's title and the known sizes of its candidates.
struct CleanGroupTotal {
    std::string title;
    std::int64_t bytes = 0;
};
// The same fact from the groups' totals, in the groups' order: for a caller that keeps running sums.
WidgetFacts::CategoryFact cleanTotalsFact(const std::vector<CleanGroupTotal>& groups, Date date);

// The AI-data fact: per tool the known sizes of its entries that are not protected and have a target;
// the top item is the tool with the most bytes (the earlier on a tie), absent when no tool has any.
WidgetFacts::CategoryFact aiDataResultsFact(const std::vector<AIToolScanResult>& tools, Date date);

// The photos fact, measured: the photos each kind would remove (every member but the group's keeper)
// and the bytes of their files; the top item is the kind with members and the most bytes, the first kind
// in declaration order on a tie.
WidgetFacts::CategoryFact photosFact(const std::vector<PhotoGroup>& groups, Date date);

// The duplicates fact: (files − 1) × size of one copy over the groups; the top item is the number of
// groups, absent when there is none; its bytes are never given.
WidgetFacts::CategoryFact duplicateGroupsFact(const std::vector<DuplicateGroup>& groups, Date date);

// The known sizes of the items moved to the Trash or removed permanently.
std::int64_t freedBytes(const std::vector<OperationResult>& results);

// The Trash entry of a reading, only when it is trustworthy, readable and exact.
std::optional<WidgetFacts::TrashSize> trashSizeFact(const TrashScanner::Summary& summary, Date date);

// What deleting the photos would free: the sum of their files' sizes (an unknown size counts 0), held at
// the largest byte count. 0 for no photos.
std::int64_t photoFileBytes(const std::vector<PhotoSample>& photos);

}  // namespace novra
