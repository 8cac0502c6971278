#pragma once
// Groups of photos offered for review: nearly identical (duplicates), alike (similar) and blurry, with the
// rules that form them, shrink them after a deletion and spare one photo of each fully selected group.
// Everything here is pure: no state, no input or output, callable from any thread.

#include <array>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/core/photos/photo_sample.h"

namespace novra {

enum class PhotoGroupKind { duplicates, similar, blurry };

inline constexpr std::array<PhotoGroupKind, 3> kAllPhotoGroupKinds{
    PhotoGroupKind::duplicates, PhotoGroupKind::similar, PhotoGroupKind::blurry};

std::string_view rawValue(PhotoGroupKind kind);
// Exact and case-sensitive; any other text gives no kind.
std::optional<PhotoGroupKind> photoGroupKindFromRaw(std::string_view raw);

using PhotoIDSet = std::unordered_set<std::string>;

struct PhotoGroup {
    // Duplicates and similar: the id of the keeper chosen when the group was formed (kept when a later
    // pruning picks another keeper). Blurry: "blurry".
    std::string id;
    PhotoGroupKind kind = PhotoGroupKind::duplicates;
    // Duplicates and similar: the keeper first when formed. Blurry: in sample order.
    std::vector<PhotoSample> members;
    // The photo that stays; always absent for the blurry group.
    std::optional<std::string> keeperID;

    friend bool operator==(const PhotoGroup&, const PhotoGroup&) = default;

    // Joins samples along the edges whose distance is at most `similarThreshold`; a group is `duplicates`
    // when every accepted edge inside it is within `duplicateThreshold`, else `similar`. Groups of fewer
    // than two are dropped; the rest come newest first by their first member's creation date (undated
    // last). Edges with an index outside the sample list or a distance that is not a number are ignored.
    static std::vector<PhotoGroup> cluster(std::span<const PhotoSample> samples,
                                           std::span<const PhotoEdge> edges, double duplicateThreshold,
                                           double similarThreshold);

    // The groups after the photos in `removedIDs` were deleted, in the same order. A blurry group lives
    // while it has a member; another group needs two, and gets a new keeper (moved to the front) only
    // when its keeper was removed.
    static std::vector<PhotoGroup> pruneRemoved(std::span<const PhotoGroup> groups,
                                                const PhotoIDSet& removedIDs);
};

// The one blurry group of the samples that are not in `excludedIDs`, not favourites, not utility images,
// with sharpness below 60 and no aesthetics score of 0 or more; none when no sample qualifies.
std::optional<PhotoGroup> makeBlurryGroup(std::span<const PhotoSample> samples,
                                          const PhotoIDSet& excludedIDs);

struct PhotoKeeperSelection {
    PhotoIDSet selection;
    std::vector<std::string> keptIDs;  // in group order
};

// Takes one photo (the group's keeper, else the best by keeper order) out of the selection for every
// duplicates or similar group the selection covers entirely, so a deletion never loses a whole group.
PhotoKeeperSelection selectPhotoKeepers(PhotoIDSet selection, std::span<const PhotoGroup> groups);

}  // namespace novra

// Hashes every field in order; the kind feeds its raw text, the keeper 0 when absent, else 1 and the id.
template <>
struct std::hash<novra::PhotoGroup> {
    std::size_t operator()(const novra::PhotoGroup& group) const noexcept;
};
