#pragma once
// Which application bundles carry a given bundle identifier: an index of the "*.app" folders found below a
// set of application folders, built once when the index is made. It stands where the system's registry
// of applications would answer "where is the application with this identifier?".

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace novra {

// The folders applications are installed in, in order: "/Applications", "/Applications/Utilities",
// "/System/Applications", "/System/Applications/Utilities" and `home`'s "Applications".
std::vector<std::string> standardApplicationFolders(const std::string& home);

class ApplicationIndex {
public:
    // Bundles this many folders below a root are still found (X.app directly in the root is level 1).
    static constexpr int kMaxDepth = 4;

    // Walks each root without following links and without entering bundles (a link named "*.app" is
    // opened as the bundle it leads to); missing or unreadable roots and folders add nothing. The result
    // never changes afterwards, so one index may be read by several threads.
    explicit ApplicationIndex(const std::vector<std::string>& roots);

    // The standardised paths of the bundles whose Info.plist names exactly `bundleID`, in root order and
    // then in walking order (names in byte order); empty for an empty identifier.
    std::vector<std::string> urlsForBundleID(std::string_view bundleID) const;

private:
    std::unordered_map<std::string, std::vector<std::string>> urlsByIdentifier_;
};

// `index.urlsForBundleID(bundleID)`.
std::vector<std::string> applicationURLsForBundleID(std::string_view bundleID, const ApplicationIndex& index);
// The same over a fresh index of the standard application folders of the real home folder; an empty
// identifier gives an empty list without walking anything. Callers asking many times keep an index.
std::vector<std::string> applicationURLsForBundleID(std::string_view bundleID);

}  // namespace novra
