/*
 * Keeps a list of paths in memory in step with the one in preferences. An edit builds a new list,
 * save() filters and writes it, and reload() reads it back through protectedPaths() into
 * setPaths(), which tells the observer when the list differs.
 */
#include "app/core/safety/user_whitelist_store.h"

#include <algorithm>
#include <unordered_set>

#include "platform/fs/path_rules.h"

namespace novra {

std::vector<std::string> UserWhitelistStore::protectedPaths(const PreferenceStore& defaults) {
    std::vector<std::string> paths;
    const auto stored = defaults.arrayValue(preferenceKey);
    if (!stored) return paths;
    for (const PreferenceValue& element : *stored) {
        // A stray non-text element must not cost the user every other exception.
        const auto* text = std::get_if<std::string>(&element.value);
        if (!text) continue;
        std::string path = fs::standardizePath(fs::expandTilde(*text));
        if (!path.empty()) paths.push_back(std::move(path));
    }
    return paths;
}

void UserWhitelistStore::save(const std::vector<std::string>& paths, PreferenceStore& defaults) {
    std::vector<std::string> kept;
    std::unordered_set<std::string> seen;
    for (const std::string& path : paths) {
        std::string standardized = fs::standardizePath(path);
        if (!standardized.starts_with('/') || seen.contains(standardized)) continue;
        // The set takes its copy before the move below leaves the string unspecified.
        seen.insert(standardized);
        kept.push_back(std::move(standardized));
    }
    defaults.set(preferenceKey, PreferenceValue::stringList(kept));
}

UserWhitelistStore::UserWhitelistStore(PreferenceStore& defaults) : defaults_(defaults) {
    // Filled directly, not through setPaths(), as no observer can be set yet.
    paths_ = protectedPaths(defaults_);
}

void UserWhitelistStore::setPaths(std::vector<std::string> paths) {
    // Compared before the move replaces the old list; the observer runs last, so paths() already
    // gives it the new one.
    const bool changed = paths != paths_;
    paths_ = std::move(paths);
    if (changed && onPathsChanged_) onPathsChanged_();
}

void UserWhitelistStore::reload() { setPaths(protectedPaths(defaults_)); }

void UserWhitelistStore::add(std::string_view path) {
    std::vector<std::string> updated = paths_;
    // Goes last, so when the path is already listed save() keeps the earlier entry and its
    // position.
    updated.push_back(fs::standardizePath(path));
    save(updated, defaults_);
    reload();
}

void UserWhitelistStore::remove(std::string_view path) {
    std::vector<std::string> updated;
    std::copy_if(paths_.begin(), paths_.end(), std::back_inserter(updated),
                 [&](const std::string& entry) { return entry != path; });
    // Must come before reload(), which would otherwise read the removed entry back.
    save(updated, defaults_);
    reload();
}

}  // namespace novra
