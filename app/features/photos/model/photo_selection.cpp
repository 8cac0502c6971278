/*
 * Derives identifier sets, a count and the final deletion list from the analysed groups without
 * changing them. The set functions filter groups by kind and leave out a group's keeper where
 * their rule asks for it. photosToDelete then narrows a selection through the keeper guard and
 * turns it back into whole samples.
 */
#include "app/features/photos/model/photo_selection.h"

#include <algorithm>

namespace novra {

namespace {

bool keeperIsMember(const PhotoGroup& group) {
    return group.keeperID &&
           std::any_of(group.members.begin(), group.members.end(),
                       [&](const PhotoSample& member) { return member.id == *group.keeperID; });
}

}  // namespace

PhotoIDSet preselectedPhotoIDs(const std::vector<PhotoGroup>& groups) {
    PhotoIDSet ids;
    for (const PhotoGroup& group : groups) {
        if (group.kind != PhotoGroupKind::duplicates) continue;
        // The keeper is skipped for its own group only; another duplicates group listing the same
        // photo as a plain member still adds it.
        for (const PhotoSample& member : group.members)
            if (!group.keeperID || member.id != *group.keeperID) ids.insert(member.id);
    }
    return ids;
}

PhotoIDSet selectablePhotoIDs(const std::vector<PhotoGroup>& groups, PhotoGroupKind kind) {
    PhotoIDSet ids;
    for (const PhotoGroup& group : groups) {
        if (group.kind != kind) continue;
        if (kind == PhotoGroupKind::blurry) {
            for (const PhotoSample& member : group.members) ids.insert(member.id);
            continue;
        }
        // A keeper identifier that matches no member blocks the group here, unlike in
        // visiblePhotoIDs. With members a and b and keeper x, this function adds nothing, while
        // that one adds both.
        if (!keeperIsMember(group)) continue;
        for (const PhotoSample& member : group.members)
            if (member.id != *group.keeperID) ids.insert(member.id);
    }
    return ids;
}

PhotoIDSet visiblePhotoIDs(const std::vector<PhotoGroup>& groups, PhotoGroupKind kind) {
    PhotoIDSet ids;
    for (const PhotoGroup& group : groups) {
        if (group.kind != kind) continue;
        for (const PhotoSample& member : group.members)
            if (!group.keeperID || member.id != *group.keeperID) ids.insert(member.id);
    }
    return ids;
}

// Counts memberships, so a photo in two groups of this kind counts twice.
std::int64_t photoCount(const std::vector<PhotoGroup>& groups, PhotoGroupKind kind) {
    std::int64_t count = 0;
    for (const PhotoGroup& group : groups)
        if (group.kind == kind) count += static_cast<std::int64_t>(group.members.size());
    return count;
}

std::vector<PhotoSample> photosToDelete(const PhotoIDSet& selection, const std::vector<PhotoGroup>& groups) {
    const PhotoKeeperSelection guarded = selectPhotoKeepers(selection, groups);
    std::vector<PhotoSample> photos;
    PhotoIDSet taken;
    for (const PhotoGroup& group : groups) {
        for (const PhotoSample& member : group.members) {
            // The selection is tested first, so only photos that really go are marked as taken.
            if (guarded.selection.contains(member.id) && taken.insert(member.id).second)
                photos.push_back(member);
        }
    }
    return photos;
}

}  // namespace novra
