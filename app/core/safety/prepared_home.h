#pragma once
// What the system-area rules need of one home folder, worked out once: a policy asks about every file a
// walk keeps, and lower-casing and joining the home's folders again for each would cost more than the rules.

#include <array>
#include <string>
#include <string_view>

namespace novra {

struct PreparedHome {
    explicit PreparedHome(std::string_view givenHome);

    std::string home;       // as given
    std::string lowerHome;  // in lower case
    // Absolute, not "/" and not inside a folder of the system's own software (see
    // LinuxSystemAreas::isInsideOwnHome): what lies below it is the user's own.
    bool ownsContents = false;
    // Below the lower-cased home, empty for an empty home.
    std::string lowerLibrary;
    std::string lowerKeychains;
    std::string lowerMobileDocuments;
    std::array<std::string, 4> lowerSecretFolders;
};

}  // namespace novra
