/*
 * Turns pairwise distances into groups of photos and keeps those groups consistent while photos
 * are deleted or selected. Clustering joins samples in a union-find forest, collects the parts by
 * root, decides each part's kind and only then its keeper, because the kind chooses the keeper
 * rules. Pruning and selection take finished groups and fall back to the same keeper order when a
 * group's own keeper is gone. Blurry groups are built by a plain filter and have no keeper, so
 * pruning and selection handle them separately.
 */
#include "app/core/photos/photo_group.h"

#include <algorithm>

#include "app/core/model/hash_combine.h"
#include "app/core/photos/keeper_order.h"

namespace novra {

namespace {

constexpr double kBlurrySharpnessLimit = 60.0;

// The blurry kind would map to lookalikes too, but the callers here deal with blurry groups before
// they ask for a keeper.
KeeperAmong keeperAmong(PhotoGroupKind kind) {
    return kind == PhotoGroupKind::duplicates ? KeeperAmong::copies : KeeperAmong::lookalikes;
}

// Union-find over sample indices; a root's purity says whether every edge accepted inside its part was
// within the duplicate threshold.
class PhotoForest {
public:
    // Each sample starts as its own root, and pure, since no edge has been accepted yet.
    explicit PhotoForest(std::size_t count) : parent_(count), pure_(count, true) {
        for (std::size_t i = 0; i < count; ++i) parent_[i] = i;
    }

    // Points nodes on the way at their grandparent, which shortens later walks. This writes to
    // parent_, so the method cannot be const.
    std::size_t root(std::size_t i) {
        while (parent_[i] != i) {
            parent_[i] = parent_[parent_[i]];
            i = parent_[i];
        }
        return i;
    }

    // Purity is kept at the root alone; the entry of a root that was joined under another is not
    // read again. An edge inside one part changes no links but can still spoil its purity: 0-1 at
    // 0.05 followed by 0-1 at 0.1, with a duplicate threshold of 0.08, ends impure.
    void join(std::size_t a, std::size_t b, bool withinDuplicateThreshold) {
        const std::size_t ra = root(a);
        const std::size_t rb = root(b);
        if (ra == rb) {
            if (!withinDuplicateThreshold) pure_[ra] = false;
            return;
        }
        parent_[rb] = ra;
        pure_[ra] = pure_[ra] && withinDuplicateThreshold && pure_[rb];
    }

    // The argument must be a current root; for any other index the stored value may be out of
    // date.
    bool isPure(std::size_t root) const { return pure_[root]; }

private:
    std::vector<std::size_t> parent_;
    std::vector<bool> pure_;
};

// The keeper first, then every other member in the given order.
std::vector<PhotoSample> keeperFirst(const std::vector<PhotoSample>& members, std::size_t keeper) {
    std::vector<PhotoSample> ordered;
    ordered.reserve(members.size());
    ordered.push_back(members[keeper]);
    // Skips by position, not by id, so no other member is lost.
    for (std::size_t i = 0; i < members.size(); ++i)
        if (i != keeper) ordered.push_back(members[i]);
    return ordered;
}

// An undated first member counts as the earliest possible date, which puts its group last. Both
// groups need at least one member.
bool newerFirstMember(const PhotoGroup& lhs, const PhotoGroup& rhs) {
    const auto date = [](const PhotoGroup& group) {
        return group.members.front().creationDate.value_or(Date::min());
    };
    return date(lhs) > date(rhs);
}

bool isBlurry(const PhotoSample& sample, const PhotoIDSet& excludedIDs) {
    if (sample.isUtility || sample.isFavorite) return false;
    if (!(sample.sharpness < kBlurrySharpnessLimit)) return false;  // not a number never qualifies
    // An absent score passes. The negated test also turns away a score that is not a number.
    if (sample.aestheticScore && !(*sample.aestheticScore < 0.0f)) return false;
    return !excludedIDs.contains(sample.id);
}

}  // namespace

std::string_view rawValue(PhotoGroupKind kind) {
    switch (kind) {
        case PhotoGroupKind::duplicates:
            return "duplicates";
        case PhotoGroupKind::similar:
            return "similar";
        case PhotoGroupKind::blurry:
            return "blurry";
    }
    return "duplicates";
}

// Searches the list of kinds through rawValue, so a kind missing from kAllPhotoGroupKinds would
// never be found.
std::optional<PhotoGroupKind> photoGroupKindFromRaw(std::string_view raw) {
    for (PhotoGroupKind kind : kAllPhotoGroupKinds)
        if (rawValue(kind) == raw) return kind;
    return std::nullopt;
}

std::vector<PhotoGroup> PhotoGroup::cluster(std::span<const PhotoSample> samples,
                                            std::span<const PhotoEdge> edges, double duplicateThreshold,
                                            double similarThreshold) {
    if (samples.size() < 2) return {};
    const std::size_t count = samples.size();
    PhotoForest forest(count);

    for (const PhotoEdge& edge : edges) {
        // Compared unsigned, so a negative index is out of range too: it names no sample.
        if (static_cast<std::uint64_t>(edge.a) >= count || static_cast<std::uint64_t>(edge.b) >= count)
            continue;
        // Written as a negation so that a distance that is not a number is skipped as well.
        if (!(edge.distance <= similarThreshold)) continue;
        forest.join(static_cast<std::size_t>(edge.a), static_cast<std::size_t>(edge.b),
                    edge.distance <= duplicateThreshold);
    }

    // Filled only after the last join, when the roots are final. Indices are added in rising
    // order, so members keep the sample order.
    std::vector<std::vector<std::size_t>> collections(count);
    for (std::size_t i = 0; i < count; ++i) collections[forest.root(i)].push_back(i);

    std::vector<PhotoGroup> groups;
    for (std::size_t root = 0; root < count; ++root) {
        const std::vector<std::size_t>& indices = collections[root];
        if (indices.size() < 2) continue;
        std::vector<PhotoSample> members;
        members.reserve(indices.size());
        for (std::size_t index : indices) members.push_back(samples[index]);
        const PhotoGroupKind kind =
            forest.isPure(root) ? PhotoGroupKind::duplicates : PhotoGroupKind::similar;
        // Taken as a copy, since it is added to the group and its id is then used to leave out
        // members with the same id.
        const PhotoSample keeper = members[bestKeeperIndex(members, keeperAmong(kind))];

        PhotoGroup group;
        group.id = keeper.id;
        group.kind = kind;
        group.keeperID = keeper.id;
        group.members.push_back(keeper);
        for (const PhotoSample& member : members)
            if (member.id != keeper.id) group.members.push_back(member);
        groups.push_back(std::move(group));
    }

    // Stable, so groups whose dates are equal keep the order of their root indices.
    std::stable_sort(groups.begin(), groups.end(), newerFirstMember);
    return groups;
}

std::vector<PhotoGroup> PhotoGroup::pruneRemoved(std::span<const PhotoGroup> groups,
                                                 const PhotoIDSet& removedIDs) {
    std::vector<PhotoGroup> pruned;
    for (const PhotoGroup& group : groups) {
        std::vector<PhotoSample> remaining;
        for (const PhotoSample& member : group.members)
            if (!removedIDs.contains(member.id)) remaining.push_back(member);

        if (group.kind == PhotoGroupKind::blurry) {
            if (remaining.empty()) continue;
            pruned.push_back(PhotoGroup{group.id, group.kind, std::move(remaining), std::nullopt});
            continue;
        }
        if (remaining.size() < 2) continue;
        // The check for a keeper id comes first because the lambda reads it unconditionally.
        const bool keeperRemains =
            group.keeperID && std::any_of(remaining.begin(), remaining.end(), [&](const PhotoSample& member) {
                return member.id == *group.keeperID;
            });
        if (keeperRemains) {
            pruned.push_back(PhotoGroup{group.id, group.kind, std::move(remaining), group.keeperID});
            continue;
        }
        // The members are reordered around the new keeper while the group id stays as it was, so a
        // group remains recognisable across prunings.
        const std::size_t keeper = bestKeeperIndex(remaining, keeperAmong(group.kind));
        std::string keeperID = remaining[keeper].id;
        pruned.push_back(
            PhotoGroup{group.id, group.kind, keeperFirst(remaining, keeper), std::move(keeperID)});
    }
    return pruned;
}

std::optional<PhotoGroup> makeBlurryGroup(std::span<const PhotoSample> samples,
                                          const PhotoIDSet& excludedIDs) {
    PhotoGroup group{"blurry", PhotoGroupKind::blurry, {}, std::nullopt};
    for (const PhotoSample& sample : samples)
        if (isBlurry(sample, excludedIDs)) group.members.push_back(sample);
    if (group.members.empty()) return std::nullopt;
    return group;
}

// Works on its own copy of the selection, which shrinks as it goes: a photo spared for one group
// makes a later group that contains it no longer fully selected, so that group spares nothing
// more.
PhotoKeeperSelection selectPhotoKeepers(PhotoIDSet selection, std::span<const PhotoGroup> groups) {
    std::vector<std::string> keptIDs;
    for (const PhotoGroup& group : groups) {
        // An empty group would pass the all_of test below and then have no member to spare, so it
        // is left out here.
        if (group.kind == PhotoGroupKind::blurry || group.members.empty()) continue;
        const bool fullySelected =
            std::all_of(group.members.begin(), group.members.end(),
                        [&](const PhotoSample& member) { return selection.contains(member.id); });
        if (!fullySelected) continue;

        // The end iterator stands for both a group without a keeper id and an id that matches no
        // member; either way the keeper order chooses.
        auto spared = group.members.end();
        if (group.keeperID)
            spared = std::find_if(group.members.begin(), group.members.end(),
                                  [&](const PhotoSample& member) { return member.id == *group.keeperID; });
        const std::string sparedID =
            spared != group.members.end()
                ? spared->id
                : group.members[bestKeeperIndex(group.members, keeperAmong(group.kind))].id;
        selection.erase(sparedID);
        keptIDs.push_back(sparedID);
    }
    return PhotoKeeperSelection{std::move(selection), std::move(keptIDs)};
}

}  // namespace novra

// The member count goes in before the members, and the 0 or 1 tells an absent keeper from a
// present one.
std::size_t std::hash<novra::PhotoGroup>::operator()(const novra::PhotoGroup& g) const noexcept {
    novra::Hasher hasher;
    hasher.combine(g.id).combine(novra::rawValue(g.kind)).combine(g.members.size());
    for (const novra::PhotoSample& member : g.members) hasher.combine(member);
    if (g.keeperID)
        hasher.combine(1).combine(*g.keeperID);
    else
        hasher.combine(0);
    return hasher.finalize();
}
