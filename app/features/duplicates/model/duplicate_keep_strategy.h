#pragma once
// Which copy of a duplicate group stays and which copies go, and which groups the review's content filter
// shows. Pure functions over the finder's groups: nothing here reads a file, keeps state or removes.

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "app/core/model/uuid.h"
#include "app/engines/duplicates/duplicate_group.h"

namespace novra {

enum class DuplicateContentFilter { all, images, documents, other };

inline constexpr std::array<DuplicateContentFilter, 4> kAllDuplicateContentFilters{
    DuplicateContentFilter::all, DuplicateContentFilter::images, DuplicateContentFilter::documents,
    DuplicateContentFilter::other};

std::string_view rawValue(DuplicateContentFilter filter);
std::optional<DuplicateContentFilter> duplicateContentFilterFromRaw(std::string_view raw);
// The English lookup key of the filter's title.
const char* title(DuplicateContentFilter filter);

// Lower-case extensions without the dot.
const std::unordered_set<std::string>& imageExtensions();
const std::unordered_set<std::string>& documentExtensions();

// True when the group has a file and every file's lower-cased extension (empty when it has none) is in
// `extensions`: identical content under a .jpg and a .txt name is neither.
bool groupHasOnlyExtensions(const DuplicateGroup& group, const std::unordered_set<std::string>& extensions);
// Whether the review shows `group` under `filter`; `other` is what is neither images nor documents.
bool matches(DuplicateContentFilter filter, const DuplicateGroup& group);

enum class DuplicateKeepStrategy { newest, oldest, shortestPath, manual };

inline constexpr std::array<DuplicateKeepStrategy, 4> kAllDuplicateKeepStrategies{
    DuplicateKeepStrategy::newest, DuplicateKeepStrategy::oldest, DuplicateKeepStrategy::shortestPath,
    DuplicateKeepStrategy::manual};

std::string_view rawValue(DuplicateKeepStrategy strategy);
std::optional<DuplicateKeepStrategy> duplicateKeepStrategyFromRaw(std::string_view raw);
const char* title(DuplicateKeepStrategy strategy);

// The date a copy is known by: its content's modification time, which file managers show and copies that
// keep times (`cp -p`, rsync, a restore) carry over; the creation time only when it has none, since
// copying, restoring or syncing a file gives it a new one.
std::optional<Date> duplicateFileDate(const DuplicateFile& file);

// The length of `path` in user-perceived characters (grapheme clusters), not bytes.
std::size_t pathLengthInCharacters(std::string_view path);

// The copy of `group` that stays under `strategy`, or null: an empty group has none, nor has `manual`
// without `manualKeeper` or with an id no file has. Newest and oldest compare `duplicateFileDate` (a dated
// file beats an undated one); undated or equally dated files, and
// every file under shortestPath, are compared by path length in characters, then by the NFC order of
// paths; on a full tie the earlier file of the group stays. Points into `group`.
const DuplicateFile* keeper(const DuplicateGroup& group, DuplicateKeepStrategy strategy,
                            const std::optional<Uuid>& manualKeeper);

// Every file but the keeper, in the group's order; empty when the group has fewer than two files or no
// keeper.
std::vector<DuplicateFile> copiesToRemove(const DuplicateGroup& group, DuplicateKeepStrategy strategy,
                                          const std::optional<Uuid>& manualKeeper);

// `files` with the file whose id is `keeperID` first and the others in their order; unchanged when there
// is no such file.
std::vector<DuplicateFile> filesWithKeeperFirst(const std::vector<DuplicateFile>& files,
                                                const std::optional<Uuid>& keeperID);

}  // namespace novra
