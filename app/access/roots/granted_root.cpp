#include "app/access/roots/granted_root.h"

#include "app/finders/homebrew/homebrew_inspector.h"

namespace novra {

std::string_view rawValue(GrantedRoot root) {
    switch (root) {
        case GrantedRoot::applications:
            return "applications";
        case GrantedRoot::homebrew:
            return "homebrew";
        case GrantedRoot::externalVolumes:
            return "externalVolumes";
    }
    return "applications";
}

std::optional<GrantedRoot> grantedRootFromRawValue(std::string_view raw) {
    for (GrantedRoot root : kAllGrantedRoots) {
        if (rawValue(root) == raw) return root;
    }
    return std::nullopt;
}

// One rule for the whole application: the Homebrew screen finds its prefix the same way.
std::string homebrewPrefix() { return HomebrewInspector::locatePrefix(); }

}  // namespace novra
