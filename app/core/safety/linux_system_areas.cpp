#include "app/core/safety/linux_system_areas.h"

#include "app/core/safety/prepared_home.h"
#include "app/core/safety/safety_text.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

using fs::isSameOrDescendant;

// A volume mounted by the desktop for a user lies at /run/media/<user>/<volume>; its contents are data,
// not system state, and its Trash is emptied there.
bool isInsideRemovableVolume(std::string_view lowerPath) {
    const auto pieces = safety_text::leadingComponents(lowerPath);
    return pieces.count >= 5 && pieces.first[0] == "run" && pieces.first[1] == "media";
}

// `path` lies strictly below `folder` (exact case); false for an empty folder or "/".
bool isStrictlyBelow(std::string_view path, std::string_view folder) {
    return folder != "/" && fs::isDescendant(path, folder);
}

bool isInsideSoftwareFolder(std::string_view lowerHome) {
    for (std::string_view folder : LinuxSystemAreas::softwareFolders) {
        if (isSameOrDescendant(lowerHome, folder)) return true;
    }
    return false;
}

std::optional<std::string> otherUserReason(std::string_view path, std::string_view lowerPath,
                                           std::string_view home, std::string_view homebrewPrefix) {
    const auto pieces = safety_text::leadingComponents(lowerPath);
    if (pieces.count < 2 || pieces.first[0] != "home") return std::nullopt;
    // Exact case: on a case-sensitive file system /home/U is not the folder of user u.
    if (!home.empty() && home != "/" && isSameOrDescendant(path, home)) return std::nullopt;
    // Homebrew's own prefix below another account's home (/home/linuxbrew) holds packages, not that
    // person's files.
    if (isStrictlyBelow(path, homebrewPrefix)) return std::nullopt;
    if (pieces.count == 2) return "pastas pessoais não podem ser removidas";
    return "conteúdo da pasta pessoal de outro usuário é protegido";
}

}  // namespace

PreparedHome::PreparedHome(std::string_view givenHome)
    : home(givenHome), lowerHome(unicodeLowercased(givenHome)) {
    ownsContents = home.starts_with('/') && home != "/" && !isInsideSoftwareFolder(lowerHome);
    if (home.empty()) return;
    lowerLibrary = lowerHome + "/library";
    lowerKeychains = lowerHome + "/library/keychains";
    lowerMobileDocuments = lowerHome + "/library/mobile documents";
    for (std::size_t i = 0; i < lowerSecretFolders.size(); ++i)
        lowerSecretFolders[i] = lowerHome + "/" + std::string(LinuxSystemAreas::userSecretFolders[i]);
}

bool LinuxSystemAreas::isSecretFileName(std::string_view lowerName) {
    for (std::string_view name : secretFileNames) {
        if (lowerName == name) return true;
    }
    for (std::string_view suffix : secretFileSuffixes) {
        if (lowerName.ends_with(suffix)) return true;
    }
    return false;
}

bool LinuxSystemAreas::isInsideOwnHome(std::string_view path, std::string_view home) {
    return isInsideOwnHome(path, PreparedHome(home));
}

bool LinuxSystemAreas::isInsideOwnHome(std::string_view path, const PreparedHome& home) {
    return home.ownsContents && isStrictlyBelow(path, home.home);
}

std::optional<std::string> LinuxSystemAreas::reason(std::string_view path, std::string_view home,
                                                    std::string_view homebrewPrefix) {
    return reason(path, unicodeLowercased(path), PreparedHome(home), homebrewPrefix);
}

std::optional<std::string> LinuxSystemAreas::reason(std::string_view path, std::string_view lowerPath,
                                                    const PreparedHome& home,
                                                    std::string_view homebrewPrefix) {
    // The user's own files are theirs wherever the home lies: the administrator's home is /root, and some
    // systems keep homes in /var/home.
    if (!isInsideOwnHome(path, home)) {
        for (std::string_view folder : systemFolders) {
            if (!isSameOrDescendant(lowerPath, folder)) continue;
            if (folder == "/run" && isInsideRemovableVolume(lowerPath)) continue;
            return "diretório do sistema é protegido (" + std::string(folder) + ")";
        }
        for (std::string_view folder : structuralFolders) {
            if (lowerPath == folder) return "diretório estrutural é protegido";
        }
    }
    if (auto refusal = otherUserReason(path, lowerPath, home.home, homebrewPrefix)) return refusal;
    if (home.home.empty()) return std::nullopt;
    for (const std::string& folder : home.lowerSecretFolders) {
        if (isSameOrDescendant(lowerPath, folder))
            return "área protegida do usuário (chaves SSH, GnuPG ou senhas)";
    }
    return std::nullopt;
}

}  // namespace novra
