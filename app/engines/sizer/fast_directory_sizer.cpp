#include "app/engines/sizer/fast_directory_sizer.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

#include "app/core/safety/path_policy.h"
#include "app/engines/sizer/helper_pool.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

// Big enough that most folders are read in one system call; one per walking thread, kept for its life.
constexpr std::size_t kReadBufferSize = 256 * 1024;

// Helpers are borrowed once the calling thread has met this many entries and still has at least
// kFoldersWaitingForHelpers folders waiting: most folders a scan measures are small, and waking helpers
// for them costs more than it saves.
constexpr std::int64_t kEntriesBeforeHelpers = 512;
constexpr std::size_t kFoldersWaitingForHelpers = 2;

constexpr int kStatFlags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC;
constexpr unsigned kFileFields = STATX_TYPE | STATX_NLINK | STATX_INO | STATX_BLOCKS;

// glibc's record has the layout of the kernel's linux_dirent64, which getdents64 fills in.
static_assert(offsetof(struct dirent64, d_reclen) == 16 && offsetof(struct dirent64, d_type) == 18 &&
              offsetof(struct dirent64, d_name) == 19);

// A folder waiting to be read, with its tally (its index in `WalkState::children`): that of the folder
// directly inside the root that holds it, or its own when every folder is tallied; -1 for the root itself
// and when no folder sizes are wanted.
struct PendingFolder {
    std::string path;
    int child = -1;
};

// What the walk found below one folder directly inside the root, when child sizes are wanted; or, when
// every folder is tallied, in that folder itself (not below it).
struct ChildTally {
    std::string path;
    int parent = -1;           // the tally of the folder holding it, when every folder is tallied
    std::int64_t entries = 0;  // entries read
    std::int64_t singleLinkBytes = 0;
    std::unordered_map<std::uint64_t, std::int64_t> multiLinkSizes;  // inode → allocated size
    bool skippedMediaLibrary = false;
    bool incomplete = false;
};

// Everything of one measurement that its threads share. Fields from `pending` to `helpersDone` are read
// and written only under `lock`; the ones above `lock` are set before the walk starts and only read.
struct WalkState {
    std::string root;
    dev_t rootDevice = 0;
    std::string homePath;
    // The excluded entry, as the folder that holds it and its name; empty when nothing is excluded.
    std::string excludedParent;
    std::string excludedName;
    const MeasuredTrees* known = nullptr;  // folders taken whole rather than walked; null for none
    bool tallyChildren = false;            // keep a sum per folder directly inside the root
    bool tallyAllFolders = false;          // with tallyChildren: a sum per folder read, of its own entries

    std::mutex lock;
    std::condition_variable condition;
    std::vector<PendingFolder> pending;  // a stack: the walk goes deep first and the list stays short
    int busy = 0;                        // folders being read at this moment
    std::int64_t total = 0;              // regular files with a single link
    bool cancelled = false;
    bool finished = false;
    bool incomplete = false;
    std::unordered_map<std::uint64_t, std::int64_t> multiLinkSizes;  // inode → allocated size
    bool skippedMediaLibrary = false;
    int helpersDone = 0;
    std::vector<ChildTally> children;  // when tallyChildren; indexed by PendingFolder::child
};

std::string childPath(const std::string& folder, const char* name) {
    const std::size_t nameLength = std::strlen(name);
    std::string child;
    child.reserve(folder.size() + 1 + nameLength);
    child = folder;
    if (folder != "/") child += '/';
    child.append(name, nameLength);
    return child;
}

// One thread's reader: what it found in its last folder, and the files with several links it met in all
// of them (merged into the shared map once, when the thread leaves).
class FolderReader {
public:
    explicit FolderReader(const WalkState& state) : state_(state) {}

    void read(const std::string& folder) {
        folderSum = 0;
        entries = 0;
        newFolders.clear();
        folderLinks.clear();
        sawMediaLibrary = false;
        missedSome = false;

        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY |
                          (folder == state_.root ? 0 : O_NOFOLLOW);  // only the root may be reached by a link
        const UniqueFd descriptor(::open(folder.c_str(), flags));
        const int fd = descriptor.get();
        if (fd < 0) {  // an unreadable folder counts as empty, and the sum as a lower bound
            missedSome = true;
            return;
        }

        const char* excluded = !state_.excludedName.empty() && folder == state_.excludedParent
                                   ? state_.excludedName.c_str()
                                   : nullptr;
        char* buffer = readBuffer();
        for (;;) {
            const long filled = ::syscall(SYS_getdents64, fd, buffer, kReadBufferSize);
            if (filled < 0) missedSome = true;  // an error ends this folder with what was read
            if (filled <= 0) break;
            for (long offset = 0; offset < filled;) {
                const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + offset);
                offset += entry->d_reclen;
                const char* name = entry->d_name;
                if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
                ++entries;
                if (excluded && std::strcmp(name, excluded) == 0) continue;
                switch (entry->d_type) {
                    case DT_REG:
                    case DT_UNKNOWN:
                        examine(fd, folder, name);
                        break;
                    case DT_DIR:
                        addFolder(fd, folder, name);
                        break;
                    default:
                        break;  // links, devices, sockets and pipes count nothing and are not followed
                }
            }
        }
    }

    std::int64_t folderSum = 0;
    std::int64_t entries = 0;  // in the last folder
    std::vector<std::string> newFolders;
    bool sawMediaLibrary = false;
    bool missedSome = false;
    std::unordered_map<std::uint64_t, std::int64_t> linkSizes;
    // Files with several links in the last folder, when child sizes are wanted.
    std::vector<std::pair<std::uint64_t, std::int64_t>> folderLinks;

private:
    static char* readBuffer() {
        thread_local std::unique_ptr<char[]> buffer;
        if (!buffer) buffer = std::make_unique_for_overwrite<char[]>(kReadBufferSize);
        return buffer.get();
    }

    // An entry whose kind the listing did not settle, or a regular file (which needs its size anyway).
    void examine(int fd, const std::string& folder, const char* name) {
        struct statx info;
        if (::statx(fd, name, kStatFlags, kFileFields, &info) != 0) {
            missedSome = true;
            return;
        }
        if (S_ISREG(info.stx_mode)) {
            addFile(info);
        } else if (S_ISDIR(info.stx_mode)) {
            addFolder(fd, folder, name);
        }
    }

    void addFile(const struct statx& info) {
        const auto allocated = static_cast<std::int64_t>(info.stx_blocks) * 512;
        if (info.stx_nlink < 2) {
            folderSum += allocated;
        } else {
            linkSizes[info.stx_ino] = allocated;
            if (state_.tallyChildren) folderLinks.emplace_back(info.stx_ino, allocated);
        }
    }

    void addFolder(int fd, const std::string& folder, const char* name) {
        std::string child = childPath(folder, name);
        if (isMediaLibraryPath(child, state_.homePath)) {
            sawMediaLibrary = true;
            return;
        }
        struct statx info;
        if (::statx(fd, name, kStatFlags, STATX_TYPE, &info) != 0) {
            missedSome = true;
            return;
        }
        if (!S_ISDIR(info.stx_mode)) {
            if (S_ISREG(info.stx_mode) && ::statx(fd, name, kStatFlags, kFileFields, &info) == 0)
                addFile(info);
            return;
        }
        // Another file system mounted here, or a trigger that would mount one: not ours to measure.
        if (makedev(info.stx_dev_major, info.stx_dev_minor) != state_.rootDevice) return;
        if (info.stx_attributes & STATX_ATTR_AUTOMOUNT) return;
        if (state_.known) {
            const auto found = state_.known->find(child);
            if (found != state_.known->end() && found->second.device == state_.rootDevice) {
                take(found->second);
                return;
            }
        }
        newFolders.push_back(std::move(child));
    }

    void take(const MeasuredTree& tree) {
        folderSum += tree.singleLinkBytes;
        for (const auto& [inode, size] : tree.multiLinkSizes) {
            linkSizes[inode] = size;
            if (state_.tallyChildren) folderLinks.emplace_back(inode, size);
        }
        sawMediaLibrary = sawMediaLibrary || tree.skippedMediaLibrary;
        missedSome = missedSome || tree.incomplete;
    }

    const WalkState& state_;
};

void tally(ChildTally& child, const FolderReader& reader) {
    child.singleLinkBytes += reader.folderSum;
    child.entries += reader.entries;
    for (const auto& [inode, size] : reader.folderLinks) child.multiLinkSizes.try_emplace(inode, size);
    child.skippedMediaLibrary = child.skippedMediaLibrary || reader.sawMediaLibrary;
    child.incomplete = child.incomplete || reader.missedSome;
}

// The loop every thread of a measurement runs until the tree is done or the walk is cancelled. Progress
// goes to `control`'s sink between folders, outside the lock. The calling thread passes `recruitHelpers`,
// which it calls, outside the lock, once the walk has shown enough work to share.
void walkDirectories(const ScanControl& control, WalkState& state,
                     const std::function<void()>& recruitHelpers = {}) {
    FolderReader reader(state);
    bool mayRecruit = static_cast<bool>(recruitHelpers);
    std::int64_t entriesSeen = 0;
    std::unique_lock guard(state.lock);
    for (;;) {
        state.condition.wait(guard, [&] {
            return !state.pending.empty() || state.busy == 0 || state.cancelled || state.finished;
        });
        if (state.cancelled || state.finished || state.pending.empty()) break;
        PendingFolder folder = std::move(state.pending.back());
        state.pending.pop_back();
        ++state.busy;
        guard.unlock();

        reader.read(folder.path);

        guard.lock();
        state.total += reader.folderSum;
        if (state.tallyChildren && folder.child >= 0) tally(state.children[folder.child], reader);
        for (auto& child : reader.newFolders) {
            int index = folder.child;
            if (state.tallyChildren && (folder.child < 0 || state.tallyAllFolders)) {
                index = static_cast<int>(state.children.size());
                ChildTally& tally = state.children.emplace_back();
                tally.path = child;
                tally.parent = folder.child;
            }
            state.pending.push_back({std::move(child), index});
        }
        if (reader.sawMediaLibrary) state.skippedMediaLibrary = true;
        if (reader.missedSome) state.incomplete = true;
        --state.busy;
        // Waiters wait for work or for the end; nothing else they could be waiting for changed.
        if (!reader.newFolders.empty() || state.busy == 0) state.condition.notify_all();
        if (control.progress()) {
            guard.unlock();
            control.addBytes(reader.folderSum);
            control.addItems(1);
            guard.lock();
        }
        entriesSeen += reader.entries;
        if (mayRecruit && entriesSeen >= kEntriesBeforeHelpers &&
            state.pending.size() >= kFoldersWaitingForHelpers && !state.cancelled) {
            mayRecruit = false;
            guard.unlock();
            recruitHelpers();
            guard.lock();
        }
    }
    for (const auto& [inode, size] : reader.linkSizes) state.multiLinkSizes.try_emplace(inode, size);
}

// The tallied folders as measuring each on its own would give them. Left out: the one holding the excluded
// entry (its sum lacks it), and one the walk could enter but that such a measurement would refuse (not
// readable and searchable).
void takeChildSizes(std::vector<ChildTally>& tallies, const WalkState& state, ChildFolderSizes& sizes) {
    sizes.reserve(tallies.size());
    for (ChildTally& child : tallies) {
        if (!state.excludedName.empty() &&
            (state.excludedParent == child.path || state.excludedParent.starts_with(child.path + '/')))
            continue;
        if (::access(child.path.c_str(), R_OK | X_OK) != 0) continue;
        std::int64_t bytes = child.singleLinkBytes;
        for (const auto& entry : child.multiLinkSizes) bytes += entry.second;
        sizes.emplace_back(std::move(child.path),
                           DirectorySizeResult{bytes, child.skippedMediaLibrary, child.incomplete});
    }
}

// Every tallied folder's own sums turned into those of everything below it, and the folders `keeping` asks
// for reported as takeChildSizes does. A tally's parent comes before it: it was made when the parent was
// read.
void takeFolderSizes(std::vector<ChildTally>& tallies, const WalkState& state, const FolderKeeping& keeping,
                     ChildFolderSizes& sizes) {
    const std::size_t count = tallies.size();
    std::vector<std::int64_t> entriesBelow(count);
    for (std::size_t i = count; i-- > 0;) {
        ChildTally& folder = tallies[i];
        entriesBelow[i] += folder.entries;
        if (folder.parent < 0) continue;
        ChildTally& parent = tallies[folder.parent];
        entriesBelow[folder.parent] += entriesBelow[i];
        parent.singleLinkBytes += folder.singleLinkBytes;
        parent.skippedMediaLibrary = parent.skippedMediaLibrary || folder.skippedMediaLibrary;
        parent.incomplete = parent.incomplete || folder.incomplete;
    }
    const auto outsideExclusion = [&](const std::string& path) {
        return state.excludedName.empty() ||
               (state.excludedParent != path && !state.excludedParent.starts_with(path + '/'));
    };
    // Those directly inside the root always; deeper ones in a large enough folder, most entries first.
    std::vector<bool> kept(count, false);
    std::vector<std::size_t> deeper;
    for (std::size_t i = 0; i < count; ++i) {
        const int parent = tallies[i].parent;
        if (parent < 0)
            kept[i] = true;
        else if (entriesBelow[parent] >= keeping.entriesInParent)
            deeper.push_back(i);
    }
    if (deeper.size() > keeping.maxFolders) {
        std::stable_sort(deeper.begin(), deeper.end(),
                         [&](std::size_t a, std::size_t b) { return entriesBelow[a] > entriesBelow[b]; });
        deeper.resize(keeping.maxFolders);
    }
    for (const std::size_t i : deeper) kept[i] = true;
    for (std::size_t i = 0; i < count; ++i)
        kept[i] = kept[i] && outsideExclusion(tallies[i].path) &&
                  ::access(tallies[i].path.c_str(), R_OK | X_OK) == 0;
    // A file with several links counts once in each kept folder above one of its names.
    std::vector<std::unordered_map<std::uint64_t, std::int64_t>> linksBelow(count);
    for (std::size_t i = 0; i < count; ++i) {
        for (const auto& [inode, size] : tallies[i].multiLinkSizes) {
            for (int at = static_cast<int>(i); at >= 0; at = tallies[at].parent)
                if (kept[at]) linksBelow[at].try_emplace(inode, size);
        }
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (!kept[i]) continue;
        std::int64_t bytes = tallies[i].singleLinkBytes;
        for (const auto& entry : linksBelow[i]) bytes += entry.second;
        sizes.emplace_back(std::move(tallies[i].path),
                           DirectorySizeResult{bytes, tallies[i].skippedMediaLibrary, tallies[i].incomplete});
    }
}

}  // namespace

std::optional<dev_t> FastDirectorySizer::readableDirectoryDevice(const std::string& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    if (::access(path.c_str(), R_OK | X_OK) != 0) return std::nullopt;
    return info.st_dev;
}

ScanResult<DirectorySizeResult> FastDirectorySizer::measureDirectorySize(
    std::string_view url, const std::optional<std::string>& excluding, std::string_view homePath,
    ScanControl control) {
    static const MeasuredTrees none;
    return measureDirectorySize(url, excluding, homePath, none, nullptr, std::move(control));
}

ScanResult<DirectorySizeResult> FastDirectorySizer::measureDirectorySize(
    std::string_view url, const std::optional<std::string>& excluding, std::string_view homePath,
    const MeasuredTrees& known, MeasuredTree* tree, ScanControl control) {
    return measure(url, excluding, homePath, known, tree, nullptr, nullptr, std::move(control));
}

ScanResult<DirectorySizeResult> FastDirectorySizer::measureWithChildren(
    std::string_view url, const std::optional<std::string>& excluding, std::string_view homePath,
    ChildFolderSizes& children, ScanControl control) {
    static const MeasuredTrees none;
    children.clear();
    return measure(url, excluding, homePath, none, nullptr, &children, nullptr, std::move(control));
}

ScanResult<DirectorySizeResult> FastDirectorySizer::measureWithFolders(
    std::string_view url, const std::optional<std::string>& excluding, std::string_view homePath,
    const FolderKeeping& keeping, ChildFolderSizes& folders, ScanControl control) {
    static const MeasuredTrees none;
    folders.clear();
    return measure(url, excluding, homePath, none, nullptr, &folders, &keeping, std::move(control));
}

ScanResult<DirectorySizeResult> FastDirectorySizer::measure(
    std::string_view url, const std::optional<std::string>& excluding, std::string_view homePath,
    const MeasuredTrees& known, MeasuredTree* tree, ChildFolderSizes* children, const FolderKeeping* keeping,
    ScanControl control) {
    control.setStage(ScanStage::measuring);
    std::string root = fs::standardizePath(url);
    if (isMediaLibraryPath(root, homePath)) return control.finish(DirectorySizeResult{std::nullopt, true});
    const std::optional<dev_t> rootDevice = readableDirectoryDevice(root);
    if (!rootDevice) return control.finish(DirectorySizeResult{});

    auto state = std::make_shared<WalkState>();
    state->root = root;
    state->rootDevice = *rootDevice;
    state->homePath = std::string(homePath);
    if (excluding) {
        const std::string excludedPath = fs::standardizePath(*excluding);
        const std::size_t slash = excludedPath.rfind('/');
        if (slash != std::string::npos && slash + 1 < excludedPath.size()) {
            state->excludedParent = slash == 0 ? "/" : excludedPath.substr(0, slash);
            state->excludedName = excludedPath.substr(slash + 1);
        }
    }
    if (!known.empty()) state->known = &known;
    state->tallyChildren = children != nullptr;
    state->tallyAllFolders = children != nullptr && keeping != nullptr;
    state->pending.push_back({std::move(root), -1});

    HelperPool& pool = HelperPool::shared();
    const int wanted = HelperPool::helperBudget(std::thread::hardware_concurrency()) - 1;
    int granted = 0;
    {
        // Wakes every thread at once, including those waiting for a busy one to publish its folder. It is
        // in place before any helper starts, so a stop requested by a helper is seen at once.
        std::stop_callback onStop(control.stopToken(), [&state] {
            std::lock_guard guard(state->lock);
            if (state->finished) return;
            state->cancelled = true;
            state->pending.clear();
            state->condition.notify_all();
        });
        const auto recruitHelpers = [&] {
            granted = pool.lend(wanted);
            for (int i = 0; i < granted; ++i) {
                pool.submit(state.get(), [state, control] {
                    walkDirectories(control, *state);
                    std::lock_guard guard(state->lock);
                    ++state->helpersDone;
                    state->condition.notify_all();
                });
            }
        };
        walkDirectories(control, *state, recruitHelpers);
        std::lock_guard guard(state->lock);
        state->finished = true;
        state->condition.notify_all();
    }

    // Helpers that never started are not waited for; the others merge their links before they leave.
    const int started = granted - pool.withdraw(state.get());
    DirectorySizeResult result;
    bool stopped = false;
    {
        std::unique_lock guard(state->lock);
        state->condition.wait(guard, [&] { return state->helpersDone == started; });
        stopped = state->cancelled;
        if (!stopped) {
            std::int64_t bytes = state->total;
            for (const auto& entry : state->multiLinkSizes) bytes += entry.second;
            result = {bytes, state->skippedMediaLibrary, state->incomplete};
            if (tree) {
                *tree = {state->rootDevice, state->total, std::move(state->multiLinkSizes),
                         state->skippedMediaLibrary, state->incomplete};
            }
            if (children && keeping)
                takeFolderSizes(state->children, *state, *keeping, *children);
            else if (children)
                takeChildSizes(state->children, *state, *children);
        }
    }
    pool.giveBack(granted);
    control.setStage(ScanStage::finished);
    return {std::move(result), stopped};
}

}  // namespace novra
