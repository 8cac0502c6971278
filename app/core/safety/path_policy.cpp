/*
 * Decides whether a path may be removed: an answer is either a refusal text or nothing, and the
 * first rule that matches gives the text. The public entry points lead into the private validate,
 * which checks the raw text, then the user's exceptions, the program's own data, AI tool data,
 * system areas and secret file names, and lastly protected places inside the folder. The symlink
 * variants run the same rules again on the path rebuilt through its resolved parent folder. The
 * constructor prepares the standardised and lower-case forms that these rules share, so a policy
 * is a snapshot of the preferences it was built from. Two helpers stand apart from that path:
 * contentsReason reads the disk for secret names below a folder, and isMediaLibraryPath recognises
 * media libraries from the text of a path.
 */
#include "app/core/safety/path_policy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <unordered_set>

#include "app/core/history/history_container.h"
#include "app/core/home/real_home.h"
#include "app/core/safety/homebrew_prefix.h"
#include "app/core/safety/linux_system_areas.h"
#include "app/core/safety/safety_text.h"
#include "app/core/safety/user_whitelist_store.h"
#include "app/core/text/lowercase.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/unique_fd.h"

namespace novra {

namespace {

using fs::isSameOrDescendant;

constexpr std::string_view notAbsolute = "caminho não é absoluto";
constexpr std::string_view diskRoot = "raiz do disco é protegida";
constexpr std::string_view traversal = "caminho contém traversal";
constexpr std::string_view nullCharacter = "caminho contém caractere nulo";
constexpr std::string_view controlCharacters = "caminho contém caracteres de controle";
constexpr std::string_view userException = "protegido pela sua lista de exceções";
constexpr std::string_view aiToolData = "configuração, memória ou credencial de ferramenta de IA";
// Ends in a space because throughResolvedFolder appends the reason found for the resolved path.
constexpr std::string_view symlinkPrefix = "symlink no caminho leva a área protegida: ";
constexpr std::string_view ownData = "dados do próprio Novra (histórico e preferências) são protegidos";
constexpr std::string_view holdsProtected = "pasta contém itens protegidos";
constexpr std::string_view secretFile = "arquivo de chaves ou senhas é protegido";

// The cast matters where char is signed: the first byte of "é" in UTF-8 is 0xC3, which would read
// as -61 and count as below 32. As an unsigned byte it is 195 and passes, so accented names are
// accepted.
bool hasControlCharacter(std::string_view text) {
    return std::any_of(text.begin(), text.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
}

// The tilde is expanded first, so that "~/Work" is standardised as a full path and can be compared
// with the absolute paths that validate receives.
std::string standardizedException(std::string_view entry) {
    return fs::standardizePath(fs::expandTilde(entry));
}

// The home's own macOS-style areas and the paths below /Users; see the Linux list for the rest.
std::optional<std::string> homeAreaReason(std::string_view p, const PreparedHome& home) {
    // Empty when no home is known. The home's derived folders are then empty too, so each
    // comparison with them sits behind a check of h.
    const std::string& h = home.lowerHome;
    // Equality only: the home folder itself is refused here, while what lies in it goes on to the
    // narrower rules.
    if (!h.empty() && p == h) return "sua pasta pessoal não pode ser removida";
    const auto pieces = safety_text::leadingComponents(p);
    // Matches "/users/ana" whoever that is; "/users/ana/x" has three components and goes on.
    if (pieces.count == 2 && pieces.first[0] == "users") return "pastas pessoais não podem ser removidas";
    if (!h.empty()) {
        // Only Library as a whole is refused; of its contents, this function refuses just the two
        // folders tested next, with everything below them.
        if (p == home.lowerLibrary) return "sua pasta Library não pode ser movida inteira";
        if (isSameOrDescendant(p, home.lowerKeychains) || isSameOrDescendant(p, home.lowerMobileDocuments))
            return "área protegida do usuário (chaves ou iCloud Drive)";
    }
    // Covers the Library of accounts other than the given home, such as "/users/ana/library", and
    // does so even when the home is empty.
    if (pieces.count == 3 && pieces.first[0] == "users" && pieces.first[2] == "library")
        return "pasta Library de usuário não pode ser movida inteira";
    return std::nullopt;
}

// `p` is `path` in lower case.
std::optional<std::string> macSystemAreaReason(std::string_view path, std::string_view p,
                                               const PreparedHome& home) {
    // On this system /var is no alias of /private/var: a home kept in /var/home is judged as a home.
    const bool insideOwnHome = LinuxSystemAreas::isInsideOwnHome(path, home);
    // validate turns the root away before it gets here, but systemAreaReason can be called with
    // "/" directly.
    if (p == "/") return std::string(diskRoot);
    // Lowered once for the process: walkers ask about every entry they keep.
    static const auto lowered = [](const auto& texts) {
        // Keeps the order of the input, so entry i of a lowered list still belongs to entry i of
        // the original.
        std::vector<std::string> result;
        for (std::string_view text : texts) result.push_back(unicodeLowercased(text));
        return result;
    };
    static const std::vector<std::string> lowerSystemPrefixes = lowered(PathPolicy::systemPrefixes);
    static const std::vector<std::string> lowerStructuralFolders = lowered(PathPolicy::structuralFolders);
    // Walked by index because the comparison needs the lower-case form while the reason quotes the
    // entry in its original spelling.
    for (std::size_t i = 0; i < lowerSystemPrefixes.size(); ++i) {
        if (isSameOrDescendant(p, lowerSystemPrefixes[i]))
            return "diretório do sistema é protegido (" + std::string(PathPolicy::systemPrefixes[i]) + ")";
    }
    for (const std::string& folder : lowerStructuralFolders) {
        if (p == folder) return "diretório estrutural é protegido";
    }
    // "/usr/local/x" only gets past this line: unless it lies in the user's own home, the Linux
    // list, asked afterwards, refuses /usr with everything below it.
    if (p.starts_with("/usr/") && !isSameOrDescendant(p, "/usr/local")) return "conteúdo de /usr é protegido";

    if (!insideOwnHome && (p.starts_with("/private/") || p.starts_with("/var/"))) {
        // The temporary roots are compared in their /private spelling, so "/var/tmp/a" is looked
        // up as "/private/var/tmp/a".
        const std::string q = p.starts_with("/var/") ? "/private" + std::string(p) : std::string(p);
        const auto root =
            std::find_if(PathPolicy::temporaryAreaRoots.begin(), PathPolicy::temporaryAreaRoots.end(),
                         [&](std::string_view r) { return isSameOrDescendant(q, r); });
        if (root == PathPolicy::temporaryAreaRoots.end()) return "área do sistema em /private é protegida";
        // A temporary root must stay although its contents may pass this rule. Passing here is no
        // final answer: homeAreaReason and the Linux list still follow.
        if (q == *root) return "raiz de área temporária é protegida";
    }
    if (isSameOrDescendant(p, "/applications/safari.app") ||
        isSameOrDescendant(p, "/applications/finder.app"))
        return "aplicativo essencial do sistema";
    return homeAreaReason(p, home);
}

// Every system-area rule, for a standardised `path` and its lower-case form `lowerPath`.
std::optional<std::string> systemAreaReasonFor(std::string_view path, std::string_view lowerPath,
                                               const PreparedHome& home, std::string_view homebrewPrefix) {
    // The Linux rules run only when this one finds nothing, so its wording wins where both would
    // refuse.
    if (auto reason = macSystemAreaReason(path, lowerPath, home)) return reason;
    return LinuxSystemAreas::reason(path, lowerPath, home, homebrewPrefix);
}

// No "." or ".." among the components, and at least one component.
enum class Components { none, traversal, plain };

// Works on the text alone. "/" and "///" have only empty pieces and give none; "/a//b/" gives
// plain, since empty pieces are skipped; "/a/../b" gives traversal at once, whatever follows. A
// name such as "..." is an ordinary component.
Components examineComponents(std::string_view path) {
    Components result = Components::none;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view piece = path.substr(start, end - start);
        if (piece == "." || piece == "..") return Components::traversal;
        if (!piece.empty()) result = Components::plain;
        start = end + 1;
    }
    return result;
}

}  // namespace

// Members are initialised in the order of their declaration, not of this list, so homeDirectory_
// has to be declared before lowerStandardHome_ and home_, which read it. home_ takes the home
// folder as given, without standardising it, so callers should pass a standardised one, as
// forCurrentRun does.
PathPolicy::PathPolicy(std::vector<std::string> userProtectedPaths, std::string homeDirectory,
                       std::vector<AIDataProtection::SymlinkAlias> aiSymlinkAliases,
                       std::string homebrewPrefix, std::vector<std::string> ownDataFolders)
    : userProtectedPaths_(std::move(userProtectedPaths)),
      homeDirectory_(std::move(homeDirectory)),
      aiSymlinkAliases_(std::move(aiSymlinkAliases)),
      homebrewPrefix_(homebrewPrefix.empty() ? std::string() : fs::standardizePath(homebrewPrefix)),
      lowerStandardHome_(unicodeLowercased(fs::standardizePath(homeDirectory_))),
      home_(homeDirectory_) {
    for (const std::string& entry : userProtectedPaths_) {
        std::string exception = standardizedException(entry);
        if (!exception.empty()) exceptions_.push_back(std::move(exception));
    }
    // Kept parallel to aiSymlinkAliases_: validate reads both lists with the same index.
    for (const AIDataProtection::SymlinkAlias& alias : aiSymlinkAliases_)
        lowercasedAliasTargets_.push_back(unicodeLowercased(alias.resolved));
    for (const std::string& folder : ownDataFolders) {
        std::string standardized = fs::standardizePath(folder);
        // Relative folders could never match an absolute path, and a root entry would stand for
        // the whole disk, so both are left out.
        if (standardized.starts_with('/') && standardized != "/")
            ownDataFolders_.push_back(std::move(standardized));
    }
}

std::vector<std::string> PathPolicy::currentOwnDataFolders() {
    std::vector<std::string> folders{fs::deletingLastPathComponent(historyContainerPath())};
    // An empty preferences path means there is no such folder to protect.
    if (std::string preferences = preferencesDirectory(); !preferences.empty())
        folders.push_back(std::move(preferences));
    return folders;
}

PathPolicy PathPolicy::forCurrentRun(const PreferenceStore& preferences) {
    // Standardised once here; the aliases must be worked out from it before it is moved into the
    // policy below.
    std::string home = fs::standardizePath(realHomeDirectoryPath());
    auto aliases = AIDataProtection::symlinkAliases(home);
    return PathPolicy(UserWhitelistStore::protectedPaths(preferences), std::move(home), std::move(aliases),
                      locateHomebrewPrefix(), currentOwnDataFolders());
}

std::optional<std::string> PathPolicy::validate(std::string_view path, ValidationFlags flags) const {
    return validate(path, flags, false);
}

// The caller promises that the path is already standardised: it is compared as it stands, without
// a copy. No flag is set, so every rule applies.
std::optional<std::string> PathPolicy::validateStandardized(std::string_view standardizedPath) const {
    return validate(standardizedPath, {}, true);
}

std::optional<std::string> PathPolicy::validate(std::string_view path, ValidationFlags flags,
                                                bool standardized) const {
    // An empty path ends here too.
    if (!path.starts_with('/')) return std::string(notAbsolute);
    // Looks at the path as given, before standardizePath: "/a/../b" is refused outright instead of
    // being judged by where it leads.
    switch (examineComponents(path)) {
        case Components::none:
            return std::string(diskRoot);
        case Components::traversal:
            return std::string(traversal);
        case Components::plain:
            break;
    }
    // System calls stop at the first null: "/tmp/a\0b" would be judged as one name and opened as
    // "/tmp/a". The test stands apart from the control characters because those are not looked for
    // in the last component when the Trash is emptied.
    if (path.find('\0') != std::string_view::npos) return std::string(nullCharacter);
    // An item in the Trash may have a line break in its own name and must still be removable, so
    // only its parent folder is checked then.
    const bool controlled = flags.forTrashEmptying ? hasControlCharacter(fs::deletingLastPathComponent(path))
                                                   : hasControlCharacter(path);
    if (controlled) return std::string(controlCharacters);

    // Standardised and lowered once; every rule below compares these forms.
    std::string standardizedCopy;
    if (!standardized) standardizedCopy = fs::standardizePath(path);
    // A view into either the argument or standardizedCopy, which is declared outside the condition
    // so that it outlives every use of s.
    const std::string_view s = standardized ? path : std::string_view(standardizedCopy);
    // Compared with s, not with the lower-case form, so the case of an exception counts. No flag
    // lifts this rule.
    for (const std::string& exception : exceptions_) {
        if (fs::isSameOrDescendant(s, exception)) return std::string(userException);
    }

    // Lifted only when the program removes itself, together with the matching check on parent
    // folders near the end.
    if (!flags.forSelfUninstall) {
        for (const std::string& folder : ownDataFolders_) {
            if (fs::isSameOrDescendant(s, folder)) return std::string(ownData);
        }
    }

    // A folder that only holds protected places is told apart from a protected place: its reason comes
    // after the system-area rules, which may know it better (the home folder, its Library).
    const std::string l = unicodeLowercased(s);
    bool holds = false;
    if (AIDataProtection::isProtectedLowered(l, lowerStandardHome_, flags.forOwnedUninstall, &holds)) {
        if (!holds) return std::string(aiToolData);
    }

    for (std::size_t i = 0; i < aiSymlinkAliases_.size(); ++i) {
        const AIDataProtection::SymlinkAlias& alias = aiSymlinkAliases_[i];
        const std::string& r = lowercasedAliasTargets_[i];
        if (isSameOrDescendant(l, r)) {
            // Rewrites a path below the link's target as if it had been reached through the link,
            // because the AI rules know the literal place. With literal "/home/u/.tool" and
            // resolved "/data/tool", "/data/tool/x" loses 10 code points and becomes
            // "/home/u/.tool/x". The cut counts code points because the match ignored case, and
            // upper and lower case of a letter can differ in byte length.
            const std::string literal =
                alias.literal + std::string(droppingCodePoints(s, codePointCount(alias.resolved)));
            bool aliasHolds = false;
            if (AIDataProtection::isProtected(literal, homeDirectory_, flags.forOwnedUninstall,
                                              &aliasHolds)) {
                if (!aliasHolds) return std::string(aiToolData);
                holds = true;
            }
        } else if (fs::isDescendant(r, l)) {
            // The path is a parent of the link's target, as "/data" is of "/data/tool", so
            // removing it would take the tool's data along.
            holds = true;
        }
    }

    if (auto reason = systemAreaReasonFor(s, l, home_, homebrewPrefix_)) return reason;
    // Keys and passwords by name, wherever they lie; what already lies in the Trash the user put there.
    if (!flags.forTrashEmptying &&
        LinuxSystemAreas::isSecretFileName(std::string_view(l).substr(l.rfind('/') + 1)))
        return std::string(secretFile);

    // Removing a folder takes every exception inside it along.
    for (const std::string& exception : exceptions_) {
        if (fs::isDescendant(exception, s)) return std::string(userException);
    }
    if (holds) return std::string(holdsProtected);
    // Refuses "/home/u/.local/share", for example, because ".local/share/keyrings" lies in it.
    // This compares text only, so it holds whether or not the secret folder exists.
    for (const std::string& secret : home_.lowerSecretFolders) {
        if (fs::isDescendant(secret, l)) return std::string(holdsProtected);
    }
    if (!flags.forSelfUninstall) {
        for (const std::string& folder : ownDataFolders_) {
            if (fs::isDescendant(folder, s)) return std::string(holdsProtected);
        }
    }
    return std::nullopt;
}

// Finds secret file names that validate cannot see, since validate knows only the path. Nothing is
// returned when no such name turns up in what could be read, and also when the folder cannot be
// opened or a stop is requested; a caller that needs to tell these apart has to look at the stop
// token itself.
std::optional<std::string> PathPolicy::contentsReason(const std::string& folder,
                                                      const std::stop_token& stop) {
    struct stat rootInfo {};
    // O_NOFOLLOW makes the open fail when the folder itself is a link, so a link's target is not
    // searched.
    const UniqueFd root(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!root.valid() || ::fstat(root.get(), &rootInfo) != 0) return std::nullopt;
    // Names only, folder by folder through descriptors; a folder is closed before the next is opened.
    std::vector<std::string> pending{"."};
    // The buffer and lowerName are reused for every folder and entry to spare allocations.
    std::vector<char> buffer(32 * 1024);
    std::string lowerName;
    while (!pending.empty()) {
        if (stop.stop_requested()) return std::nullopt;
        const std::string relative = std::move(pending.back());
        pending.pop_back();
        // Opened relative to the root descriptor, so the search stays tied to the folder opened
        // above even if that is renamed meanwhile. The first round opens ".", the root itself.
        const UniqueFd fd(
            ::openat(root.get(), relative.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        struct stat info {};
        // A folder that cannot be opened is skipped and the search goes on. A different device
        // number means another file system is mounted there; it is not entered.
        if (!fd.valid() || ::fstat(fd.get(), &info) != 0 || info.st_dev != rootInfo.st_dev) continue;
        for (;;) {
            const ssize_t filled = ::getdents64(fd.get(), buffer.data(), buffer.size());
            // Zero marks the end of the folder and a negative value an error; either way the
            // search moves on to the next pending folder.
            if (filled <= 0) break;
            for (ssize_t offset = 0; offset < filled;) {
                const auto* record = reinterpret_cast<const dirent64*>(buffer.data() + offset);
                // Records vary in length, so the step comes from the record itself. It is taken
                // before the "." and ".." test, otherwise the continue would read the same record
                // forever.
                offset += record->d_reclen;
                const std::string_view name = record->d_name;
                if (name == "." || name == "..") continue;
                lowerName.assign(name);
                // Lowering ASCII letters is enough because the secret names and suffixes are all
                // ASCII; other bytes stay as they are.
                for (char& c : lowerName) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
                // Tested before the type is known, so a folder or link with such a name counts as
                // well as a file.
                if (LinuxSystemAreas::isSecretFileName(lowerName)) return std::string(holdsProtected);
                unsigned char type = record->d_type;
                // Some file systems do not report the type in the listing, so it is asked for
                // separately, without following a link. If that fails the type stays unknown and
                // the entry is not entered.
                if (type == DT_UNKNOWN) {
                    struct stat entry {};
                    if (::fstatat(fd.get(), record->d_name, &entry, AT_SYMLINK_NOFOLLOW) == 0 &&
                        S_ISDIR(entry.st_mode))
                        type = DT_DIR;
                }
                // Links have a type of their own and are never queued, which keeps the search
                // inside the tree and free of loops.
                if (type == DT_DIR) pending.push_back(relative + "/" + std::string(name));
            }
        }
    }
    return std::nullopt;
}

// Judges the path twice: as written, then with its parent folder resolved. If "/home/u/link"
// points to "/etc", then "/home/u/link/x" is judged again as "/etc/x". The last component is not
// resolved, so a link is judged as itself and not by its target.
std::optional<std::string> PathPolicy::validateResolvingSymlinks(std::string_view path,
                                                                 ValidationFlags flags) const {
    if (auto reason = validate(path, flags)) return reason;
    return throughResolvedFolder(path, fs::resolveSymlinks(fs::deletingLastPathComponent(path)), flags);
}

// For callers that already hold the resolved parent folder of the path, for instance when they
// check many entries of one folder. The folder must really be that parent, since it is not
// compared with the path.
std::optional<std::string> PathPolicy::validateInResolvedFolder(std::string_view path,
                                                                std::string_view resolvedFolder,
                                                                ValidationFlags flags) const {
    if (auto reason = validate(path, flags)) return reason;
    return throughResolvedFolder(path, resolvedFolder, flags);
}

std::optional<std::string> PathPolicy::throughResolvedFolder(std::string_view path,
                                                             std::string_view resolvedFolder,
                                                             ValidationFlags flags) const {
    const std::string throughParent = fs::appendingPathComponent(resolvedFolder, fs::lastPathComponent(path));
    // No link changed the path, and both callers have validated it already, so a second round
    // would only repeat the answer.
    if (fs::standardizePath(throughParent) == fs::standardizePath(path)) return std::nullopt;
    if (auto reason = validate(throughParent, flags)) return std::string(symlinkPrefix) + *reason;
    return std::nullopt;
}

// The path has to be standardised by the caller; it is only lowered here. The home is prepared
// anew on each call, whereas a policy object keeps its own.
std::optional<std::string> PathPolicy::systemAreaReason(std::string_view path, std::string_view home,
                                                        std::string_view homebrewPrefix) {
    return systemAreaReasonFor(path, unicodeLowercased(path), PreparedHome(home), homebrewPrefix);
}

namespace {

bool hasMediaLibraryExtension(std::string_view path) {
    // Stopping at a slash as well keeps the search in the last component: "/m/a.photoslibrary" has
    // the extension, while "/m/a.photoslibrary/x" meets the slash first and has none.
    const std::size_t dot = path.find_last_of("./");
    if (dot == std::string_view::npos || path[dot] == '/') return false;
    if (dot == 0 || path[dot - 1] == '/') return false;  // a leading dot is no extension
    static const std::unordered_set<std::string> extensions{"musiclibrary", "tvlibrary", "photoslibrary",
                                                            "photolibrary", "aplibrary", "migratedaplibrary"};
    return extensions.contains(unicodeLowercased(path.substr(dot + 1)));
}

bool isMediaAppIdentifier(std::string_view name) {
    static const std::unordered_set<std::string_view> identifiers{"com.apple.Music",
                                                                  "com.apple.iTunes",
                                                                  "com.apple.TV",
                                                                  "com.apple.podcasts",
                                                                  "com.apple.amp",
                                                                  "com.apple.AMPLibraryAgent",
                                                                  "com.apple.AMPArtworkAgent",
                                                                  "com.apple.MediaLibraryService",
                                                                  "com.apple.mediaanalysisd",
                                                                  "com.apple.Photos",
                                                                  "com.apple.photolibraryd",
                                                                  "com.apple.photoanalysisd"};
    if (identifiers.contains(name)) return true;
    // Otherwise an identifier must stand between dots or the ends of the name.
    // "group.com.apple.Music" and "com.apple.Music.plist" match; "com.apple.Musical" does not,
    // because an "a" follows the identifier.
    return std::any_of(identifiers.begin(), identifiers.end(), [&](std::string_view identifier) {
        const std::size_t start = name.find(identifier);
        if (start == std::string_view::npos) return false;
        const std::size_t end = start + identifier.size();
        return (start == 0 || name[start - 1] == '.') && (end == name.size() || name[end] == '.');
    });
}

}  // namespace

// The extension counts anywhere on the disk, the folder rules only below the home. The path is
// taken as it is, without standardising, and the folder names are compared in exact case.
bool isMediaLibraryPath(std::string_view path, std::string_view home) {
    if (hasMediaLibraryExtension(path)) return true;
    if (home.ends_with('/')) home.remove_suffix(1);
    // An empty home here is the root folder as home ("/" without its slash): it holds every absolute path.
    const bool belowHome =
        home.empty() ? path.size() > 1 && path.starts_with('/') : fs::isDescendant(path, home);
    if (!belowHome) return false;
    // Skips the home and the slash after it: with home "/home/u", "/home/u/Music/iTunes" gives
    // "Music/iTunes". belowHome guarantees that this slash is there.
    const std::string_view rel = path.substr(home.size() + 1);

    static const std::unordered_set<std::string_view> homeMediaFolders{"Music/Music", "Music/iTunes",
                                                                       "Movies/TV"};
    if (std::any_of(homeMediaFolders.begin(), homeMediaFolders.end(),
                    [&](std::string_view folder) { return isSameOrDescendant(rel, folder); }))
        return true;
    if (!rel.starts_with("Library/")) return false;
    static const std::unordered_set<std::string_view> mediaAppLibraryFolders{
        "Library/Caches",          "Library/Application Support",
        "Library/Containers",      "Library/HTTPStorages",
        "Library/WebKit",          "Library/Saved Application State",
        "Library/Group Containers"};
    // Always found, since rel starts with "Library/". Only direct children of the listed folders
    // qualify: "Library/Caches/com.apple.Music" splits into a listed folder and an identifier, but
    // for "Library/Caches/com.apple.Music/x" the parent is not in the list and the answer is
    // false.
    const std::size_t slash = rel.rfind('/');
    if (!mediaAppLibraryFolders.contains(rel.substr(0, slash))) return false;
    return isMediaAppIdentifier(rel.substr(slash + 1));
}

}  // namespace novra
