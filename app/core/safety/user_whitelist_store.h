#pragma once
// The user's protected exceptions: files and folders the system must never touch, kept as a list of
// absolute paths in the standard preferences. The static reader feeds every path policy; an instance backs
// the exceptions pane of the settings window and is used from the interface thread only.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/preferences/preference_store.h"

namespace novra {

class UserWhitelistStore {
public:
    static constexpr const char* preferenceKey = "com.novra.userProtectedPaths";

    // Reads the stored exceptions: a leading tilde expanded, each path standardised, empty ones dropped,
    // order and repeats kept. Elements that are not texts are skipped; a missing or non-list value gives
    // an empty list.
    static std::vector<std::string> protectedPaths(const PreferenceStore& defaults);

    // Stores `paths` standardised, keeping only absolute ones and the first of each repeat (also when
    // nothing is left).
    static void save(const std::vector<std::string>& paths, PreferenceStore& defaults);

    // `paths` starts as the stored list. `defaults` must outlive the object.
    explicit UserWhitelistStore(PreferenceStore& defaults = standardPreferences());

    const std::vector<std::string>& paths() const { return paths_; }
    // Stores `paths`; observers hear of it only when the list differs from the current one.
    void setPaths(std::vector<std::string> paths);
    // Reads the stored list into `paths` again (the pane does so whenever it comes on screen).
    void reload();

    // Appends the file or folder at `path` (standardised), saves and reads back: a repeat is stored once.
    void add(std::string_view path);
    // Drops every entry exactly equal to `path` (no standardising), saves and reads back.
    void remove(std::string_view path);

    // Called after `paths` changed.
    void setOnPathsChanged(std::function<void()> observer) { onPathsChanged_ = std::move(observer); }

private:
    std::vector<std::string> paths_;
    PreferenceStore& defaults_;
    std::function<void()> onPathsChanged_;
};

}  // namespace novra
