#pragma once
// The selection rules of the Photos screen over the analysed groups: what an analysis preselects, what
// "Select all" and "Select All Visible" take for one kind, how many photos a kind holds, and which photos
// a deletion would remove now. Pure functions over plain values.

#include <cstdint>
#include <vector>

#include "app/core/photos/photo_group.h"

namespace novra {

// Every member but the keeper of each duplicates group (every member when the group has no keeper);
// similar and blurry groups contribute nothing.
PhotoIDSet preselectedPhotoIDs(const std::vector<PhotoGroup>& groups);

// What "Select all" takes for `kind`: every member of a blurry group; every member but the keeper of a
// duplicates or similar group whose keeper is one of its members, nothing of one without such a keeper.
PhotoIDSet selectablePhotoIDs(const std::vector<PhotoGroup>& groups, PhotoGroupKind kind);

// What "Select All Visible" takes for `kind`: over its groups, every member whose id is not the group's
// keeper id (every member when there is none), whatever the kind.
PhotoIDSet visiblePhotoIDs(const std::vector<PhotoGroup>& groups, PhotoGroupKind kind);

// The members summed over the groups of `kind`.
std::int64_t photoCount(const std::vector<PhotoGroup>& groups, PhotoGroupKind kind);

// The photos a deletion of `selection` removes: the selection after the keeper guard (selectPhotoKeepers),
// walked in group and member order, each identifier once.
std::vector<PhotoSample> photosToDelete(const PhotoIDSet& selection, const std::vector<PhotoGroup>& groups);

}  // namespace novra
