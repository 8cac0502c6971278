#pragma once
// Which file a Trash item is: its device, inode, kind and origin (and a file's content stamp), read when a
// confirmation shows it. Deleting for good only what the user saw means deleting only items whose identity
// is still the one they had then.

#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/core/model/candidate.h"
#include "platform/fs/entry_info.h"

namespace novra {

using ItemIdentity = fs::EntryIdentity;

// The identity of the entry at `path` itself (a final link is not followed); none when nothing is there
// or it cannot be examined.
std::optional<ItemIdentity> readItemIdentity(const std::string& path);

// Identities of Trash items, by candidate id.
using TrashIdentities = std::unordered_map<Uuid, ItemIdentity>;

// A Trash item the user confirmed, with the identity it had when they saw it.
struct ConfirmedTrashItem {
    Candidate candidate;
    ItemIdentity identity;
};

// The candidates that have an identity, paired with it, in order; the others are left out.
std::vector<ConfirmedTrashItem> pairWithIdentities(const std::vector<Candidate>& candidates,
                                                   const TrashIdentities& identities);

}  // namespace novra
