#pragma once
// Finds the rebuildable output of software projects below a folder: dependency and build folders such as
// "node_modules" or "target" that sit directly beside a file or folder marking a project, measured with
// the fast directory sizer. Also proposes the home folder's usual project folders to search. Reads only.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/engines/scan_control.h"
#include "platform/fs/entry_info.h"

namespace novra {

struct ProjectArtifact {
    std::string url;                          // the folder, as the listing or the walk gave it
    std::string kind;                         // its own name: one of ProjectArtifactFinder::artifactNames
    std::optional<std::int64_t> sizeInBytes;  // allocated bytes below it; absent when not measured
    // The folder as the search found it: its removal leaves the path alone when another entry stands there.
    std::optional<fs::EntryIdentity> identity;

    friend bool operator==(const ProjectArtifact&, const ProjectArtifact&) = default;
};

// What one search gave: the artifacts, and the folders it could not read (whatever lies in them is
// missing from the artifacts), in walk order.
struct ProjectArtifactSearch {
    std::vector<ProjectArtifact> artifacts;
    std::vector<std::string> unreadableFolders;

    friend bool operator==(const ProjectArtifactSearch&, const ProjectArtifactSearch&) = default;
};

class ProjectArtifactFinder {
public:
    ProjectArtifactFinder() = delete;

    // An entry of one of these names (file or folder) makes its folder a project folder.
    static constexpr std::array<std::string_view, 13> projectMarkers{
        ".git", "Package.swift", "package.json", "Cargo.toml", "go.mod", "pyproject.toml", "pom.xml",
        // CMake, Meson and Gradle projects
        "CMakeLists.txt", "meson.build", "build.gradle", "build.gradle.kts", "settings.gradle",
        "settings.gradle.kts"};
    // Compared exactly: "Build" is no artifact.
    static constexpr std::array<std::string_view, 5> artifactNames{"node_modules", "target", "dist", "build",
                                                                   ".build"};
    // Compared with the lower-cased folder name.
    static constexpr std::array<std::string_view, 20> suggestedRootNames{
        "projects",    "project",    "github", "gitlab",       "git",    "dev",     "developer",
        "development", "code",       "coding", "src",          "source", "sources", "work",
        "workspace",   "workspaces", "repos",  "repositories", "sites",  "apps"};

    // The artifact folders at most `depth` path components below `root`, largest first (an unmeasured one
    // counts as 0), equal sizes by path. A folder is an artifact when it is named like one, is a folder
    // and not a link, and its parent holds a project marker; artifacts are never entered, so none lies
    // inside another, and no folder is reported twice. Hidden entries are neither reported nor entered,
    // except ".build"; media libraries (of `homePath`, the home folder of the user the search is for) are
    // skipped at every level; links are not followed.
    //
    // Subfolders of `root` are walked, and artifacts measured, in parallel. On a stop request the stopped
    // result holds what was found and measured so far. A missing `root`, or a `depth` of 0 or less, gives
    // nothing. A `root`, or a folder below it the search would enter, that exists but cannot be read (or
    // an entry that cannot be examined) is named in `unreadableFolders`; an artifact that cannot be
    // measured is listed without a size. Never throws. Progress: stage collecting while the subfolders
    // are walked (items of totalItems), then measuring (items of totalItems again, bytes = the sizes
    // measured).
    static ScanResult<ProjectArtifactSearch> find(const std::string& root, int depth,
                                                  const std::string& homePath, ScanControl control = {});

    // The direct subfolders of `home` (not links, not hidden) whose lower-cased name is a suggested root
    // name, ordered by name as the user's language sorts, ignoring case. Empty when `home` cannot be listed.
    static std::vector<std::string> suggestedRoots(const std::string& home);
};

// Names folders by their last path component for a sentence: "" for none, "code" for one, "a and b" for
// two, "a, b and 3 more" for more, in the interface language.
std::string nameListSummary(const std::vector<std::string>& urls);

}  // namespace novra

template <>
struct std::hash<novra::ProjectArtifact> {
    std::size_t operator()(const novra::ProjectArtifact& artifact) const noexcept;
};
