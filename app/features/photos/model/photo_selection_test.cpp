// The selection rules of the Photos screen: preselection, the two select-all sets per kind, and which
// photos a deletion takes once the keeper guard has spared one photo of every fully selected group.

#include "app/features/photos/model/photo_selection.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace novra {
namespace {

using ::testing::UnorderedElementsAreArray;

PhotoSample sample(const std::string& id, std::int64_t width = 100, std::int64_t height = 100) {
    PhotoSample made;
    made.id = id;
    made.pixelWidth = width;
    made.pixelHeight = height;
    made.sharpness = 100;
    return made;
}

PhotoGroup group(PhotoGroupKind kind, std::vector<std::string> ids, std::optional<std::string> keeper) {
    PhotoGroup made{.id = ids.front(), .kind = kind, .members = {}, .keeperID = std::move(keeper)};
    for (const std::string& id : ids) made.members.push_back(sample(id));
    return made;
}

std::vector<std::string> sorted(const PhotoIDSet& ids) {
    std::vector<std::string> list(ids.begin(), ids.end());
    std::sort(list.begin(), list.end());
    return list;
}

// One group of each shape: duplicates with and without a keeper, duplicates whose keeper is not a member,
// similar with a keeper, and the blurry group.
const std::vector<PhotoGroup> kGroups = {
    group(PhotoGroupKind::duplicates, {"d1", "d2", "d3"}, "d1"),
    group(PhotoGroupKind::duplicates, {"n1", "n2"}, std::nullopt),
    group(PhotoGroupKind::duplicates, {"g1", "g2"}, "gone"),
    group(PhotoGroupKind::similar, {"s1", "s2"}, "s1"),
    group(PhotoGroupKind::blurry, {"b1", "b2"}, std::nullopt),
};

TEST(PhotoSelectionTest, PreselectionTakesTheExtraCopiesOfDuplicatesOnly) {
    EXPECT_EQ(sorted(preselectedPhotoIDs(kGroups)),
              (std::vector<std::string>{"d2", "d3", "g1", "g2", "n1", "n2"}));
}

TEST(PhotoSelectionTest, SelectAllSetsPerKind) {
    struct Case {
        PhotoGroupKind kind;
        std::vector<std::string> selectable;  // "Select all"
        std::vector<std::string> visible;     // "Select All Visible"
        std::int64_t count;
    };
    const std::vector<Case> cases = {
        // A group without a keeper, or whose keeper is not a member, offers nothing to "Select all" but
        // everything to "Select All Visible".
        {PhotoGroupKind::duplicates, {"d2", "d3"}, {"d2", "d3", "g1", "g2", "n1", "n2"}, 7},
        {PhotoGroupKind::similar, {"s2"}, {"s2"}, 2},
        {PhotoGroupKind::blurry, {"b1", "b2"}, {"b1", "b2"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(rawValue(c.kind)));
        EXPECT_EQ(sorted(selectablePhotoIDs(kGroups, c.kind)), c.selectable);
        EXPECT_EQ(sorted(visiblePhotoIDs(kGroups, c.kind)), c.visible);
        EXPECT_EQ(photoCount(kGroups, c.kind), c.count);
    }
    EXPECT_TRUE(selectablePhotoIDs({group(PhotoGroupKind::duplicates, {"x", "y"}, std::nullopt)},
                                   PhotoGroupKind::duplicates)
                    .empty());
}

TEST(PhotoSelectionTest, DeletionKeepsOnePhotoOfEveryFullySelectedGroup) {
    struct Case {
        const char* name;
        PhotoIDSet selection;
        std::vector<std::string> deleted;  // in group and member order
    };
    const std::vector<Case> cases = {
        {"part of a group", {"d2"}, {"d2"}},
        {"a whole duplicates group keeps its keeper", {"d1", "d2", "d3"}, {"d2", "d3"}},
        {"a whole similar group keeps its keeper", {"s1", "s2"}, {"s2"}},
        {"a whole group without keeper keeps its best member", {"n1", "n2"}, {"n2"}},
        {"a blurry group is never guarded", {"b1", "b2"}, {"b1", "b2"}},
        {"identifiers of no group are left out", {"elsewhere"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> ids;
        for (const PhotoSample& photo : photosToDelete(c.selection, kGroups)) ids.push_back(photo.id);
        EXPECT_EQ(ids, c.deleted);
    }
}

TEST(PhotoSelectionTest, APhotoInTwoGroupsIsDeletedOnce) {
    const std::vector<PhotoGroup> groups = {
        group(PhotoGroupKind::duplicates, {"k", "shared"}, "k"),
        group(PhotoGroupKind::blurry, {"shared", "b"}, std::nullopt),
    };
    std::vector<std::string> ids;
    for (const PhotoSample& photo : photosToDelete({"shared", "b"}, groups)) ids.push_back(photo.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"shared", "b"}));
}

}  // namespace
}  // namespace novra
