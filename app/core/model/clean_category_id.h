/*
 * Wraps a category's string in a type of its own, with factories for the fixed names and for the
 * "ai." family. Equality and hashing both rest on the whole string, so how an id was made does not
 * matter: CleanCategoryID{"duplicates"} and duplicates() are the same key.
 */
#pragma once
// The name of a category of removable items: a catalog rule's identifier, "ai.<entry>", or a fixed one.

#include <functional>
#include <string>
#include <string_view>

namespace novra {

struct CleanCategoryID {
    std::string rawValue;

    friend bool operator==(const CleanCategoryID&, const CleanCategoryID&) = default;

    // The literals below are the ids themselves: changing one makes it unequal to an id built from
    // the earlier text. Two factories must not share a string, or their categories would merge.
    static CleanCategoryID trashEmpty() { return {"trash.empty"}; }
    static CleanCategoryID orphansAppData() { return {"orphans.appdata"}; }
    static CleanCategoryID orphansLaunchAgent() { return {"orphans.launchagent"}; }
    static CleanCategoryID installers() { return {"installers"}; }
    static CleanCategoryID applicationsUninstall() { return {"applications.uninstall"}; }
    static CleanCategoryID homebrewCache() { return {"homebrew.cache"}; }
    static CleanCategoryID homebrewOldVersions() { return {"homebrew.old-versions"}; }
    static CleanCategoryID homebrewCaskVersions() { return {"homebrew.cask-versions"}; }
    static CleanCategoryID homebrewUnused() { return {"homebrew.unused"}; }
    static CleanCategoryID maintenancePreferences() { return {"maintenance.preferences"}; }
    static CleanCategoryID analyzeManual() { return {"analyze.manual"}; }
    static CleanCategoryID duplicates() { return {"duplicates"}; }
    static CleanCategoryID projects() { return {"projects"}; }
    static CleanCategoryID photos() { return {"photos"}; }
    static CleanCategoryID selfUninstall() { return {"self.uninstall"}; }
    // "ai." followed by an AI-tool catalog entry's identifier.
    static CleanCategoryID aiEntry(std::string_view entryID) { return {"ai." + std::string(entryID)}; }
};

}  // namespace novra

// Lets the id serve as a key in unordered containers and be passed to Hasher::combine, which calls
// std::hash for the type it is given; the hash of Candidate depends on this.
template <>
struct std::hash<novra::CleanCategoryID> {
    std::size_t operator()(const novra::CleanCategoryID& id) const noexcept {
        return std::hash<std::string>{}(id.rawValue);
    }
};
