#pragma once
// The grant of the user's home folder, which the sandboxed application may read only after the user
// chose it in the folder panel. Its state drives onboarding, the home-access gate and the capability
// broker; screens that start from the home folder read `homeURL`.

#include <functional>
#include <string>
#include <string_view>

#include "app/access/sandbox/folder_grant.h"

namespace novra {

class SandboxHomeAccess : public FolderGrant {
public:
    static constexpr std::string_view kBookmarkKey = "sandbox.home.bookmark";
    static constexpr std::string_view kPanelMessage =
        "Choose your Home folder so Novra can see the caches and leftovers that live inside it. Nothing is "
        "removed now — this only grants read access for scanning.";

    // `realHome` gives the real home folder; `realHomeDirectoryURL` unless a test passes its own.
    explicit SandboxHomeAccess(FolderGrantServices services, std::function<std::string()> realHome = {});

    // The folder that counts as home: the granted one once granted or restored (until `revoke`), else
    // the real home folder.
    const std::string& homeURL() const { return folderURL(); }
};

}  // namespace novra
