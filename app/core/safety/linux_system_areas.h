#pragma once
// The Linux system folders, other users' home folders and per-user secrets that the path policy refuses
// beside its own system-area rules. These rules only ever add refusals.

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace novra {

struct PreparedHome;

struct LinuxSystemAreas {
    // Refused with everything below them (compared in lower case); the reason quotes the entry. /usr and
    // /opt hold the software an administrator installed (/usr/local and /opt included).
    static constexpr std::array<std::string_view, 16> systemFolders{
        "/boot",  "/dev",   "/proc",   "/sys", "/run",  "/root", "/etc", "/lib",
        "/lib32", "/lib64", "/libx32", "/srv", "/snap", "/var",  "/usr", "/opt",
    };

    // Mount-point roots, refused themselves but not their contents (the other volumes live below them).
    static constexpr std::array<std::string_view, 2> structuralFolders{"/media", "/mnt"};

    // Below the home folder; refused with everything below them (compared in lower case).
    static constexpr std::array<std::string_view, 4> userSecretFolders{
        ".ssh", ".gnupg", ".local/share/keyrings", ".password-store"};

    // Files that hold keys or passwords, refused by name wherever they are (compared in lower case): private
    // SSH keys, GnuPG's secret keyring, desktop keyrings, the browsers' key and login stores, password
    // databases and private keys.
    static constexpr std::array<std::string_view, 9> secretFileNames{
        "id_rsa",        "id_dsa",  "id_ecdsa", "id_ed25519", "id_ecdsa_sk",
        "id_ed25519_sk", "key3.db", "key4.db",  "logins.json"};
    static constexpr std::array<std::string_view, 6> secretFileSuffixes{".keyring", ".kdbx",   "secring.gpg",
                                                                        ".key",     "key.pem", ".p12"};
    // True when the lower-cased file name `lowerName` is one of secretFileNames or ends with one of
    // secretFileSuffixes.
    static bool isSecretFileName(std::string_view lowerName);

    // Folders of the system's own software and of the kernel: a home folder inside one of them (a service
    // account's) gives what lies below it no exemption from the system rules.
    static constexpr std::array<std::string_view, 13> softwareFolders{
        "/bin",  "/sbin", "/usr", "/opt",   "/etc",   "/boot",   "/dev",
        "/proc", "/sys",  "/lib", "/lib32", "/lib64", "/libx32",
    };

    // The reason to refuse `path` (standardised) for the user whose home folder is `home`, or none. An empty
    // home makes every folder below /home someone else's and switches the secret folders off. Below the
    // user's own home folder (see ownsContentsOf) only the secret folders are refused, wherever the home
    // lies. Below `homebrewPrefix` (standardised; empty for none) nothing is another user's home content.
    static std::optional<std::string> reason(std::string_view path, std::string_view home,
                                             std::string_view homebrewPrefix = {});

    // True when `path` lies strictly below `home` and `home` is a home folder whose contents are the user's
    // own: absolute, not "/", not inside one of softwareFolders. Compared as text, in exact case.
    static bool isInsideOwnHome(std::string_view path, std::string_view home);

    // `reason` for a home worked out beforehand; `lowerPath` is `path` in lower case.
    static std::optional<std::string> reason(std::string_view path, std::string_view lowerPath,
                                             const PreparedHome& home, std::string_view homebrewPrefix);
    static bool isInsideOwnHome(std::string_view path, const PreparedHome& home);
};

}  // namespace novra
