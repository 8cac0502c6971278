/*
 * Keeps measurements in one map guarded by a mutex, under resolved paths, each with the time it
 * was stored. store() and lookup() work out key and time before locking, so a slow file system
 * does not hold up other callers there. Expired entries go only when looked up.
 */
#include "app/engines/analyzer/directory_size_cache.h"

#include <iterator>
#include <string_view>

#include "platform/fs/path_rules.h"

namespace novra {

namespace {

// `inner` is `outer` or lies inside it.
bool isAtOrInside(std::string_view inner, std::string_view outer) {
    if (!inner.starts_with(outer)) return false;
    // Equal sizes are settled first, so the index stays in range. "/a/bc" is not inside "/a/b", as
    // its next character is "c" and not a slash.
    return inner.size() == outer.size() || outer.ends_with('/') || inner[outer.size()] == '/';
}

}  // namespace

DirectorySizeCache::DirectorySizeCache(Clock now) : now_(std::move(now)) {
    if (!now_) now_ = [] { return std::chrono::system_clock::now(); };
}

std::string DirectorySizeCache::key(const std::string& url) {
    return fs::resolveSymlinks(fs::standardizePath(url));
}

std::optional<DirectorySizeResult> DirectorySizeCache::lookup(const std::string& url) {
    const std::string folder = key(url);
    const Date now = now_();
    std::lock_guard lock(mutex_);
    auto it = storage_.find(folder);
    if (it == storage_.end()) return std::nullopt;
    if (now - it->second.measuredAt < kTimeToLive)
        return DirectorySizeResult{it->second.bytes, it->second.skippedMediaLibraries};
    storage_.erase(it);
    return std::nullopt;
}

void DirectorySizeCache::store(const DirectorySizeResult& result, const std::string& url) {
    if (!result.bytes) return;
    const std::string folder = key(url);
    const Date now = now_();
    std::lock_guard lock(mutex_);
    storage_[folder] = Entry{*result.bytes, result.skippedMediaLibrary, now};
}

void DirectorySizeCache::storeBelow(const std::string& folder, const ChildFolderSizes& results) {
    const std::string walked = fs::standardizePath(folder);
    const std::string walkedKey = key(folder);
    const std::string prefix = walked == "/" ? walked : walked + "/";
    const Date now = now_();
    std::lock_guard lock(mutex_);
    for (const auto& [path, result] : results) {
        if (!result.bytes) continue;
        std::string folderKey;
        // Swaps the walked prefix for its key: with "/link" leading to "/real", "/link/a" is kept
        // as "/real/a" without asking the file system again.
        if (path.size() > prefix.size() && path.starts_with(prefix))
            folderKey = (walkedKey == "/" ? walkedKey : walkedKey + "/") + path.substr(prefix.size());
        else
            folderKey = key(path);
        storage_[std::move(folderKey)] = Entry{*result.bytes, result.skippedMediaLibrary, now};
    }
}

void DirectorySizeCache::invalidate(const std::string& path) {
    if (path.empty()) return;
    std::lock_guard lock(mutex_);
    // The first test finds the folder and its contents, the second the folders above it, whose
    // totals included the change.
    std::erase_if(storage_, [&](const auto& entry) {
        return isAtOrInside(entry.first, path) || isAtOrInside(path, entry.first);
    });
}

void DirectorySizeCache::clear() {
    std::lock_guard lock(mutex_);
    storage_.clear();
}

}  // namespace novra
