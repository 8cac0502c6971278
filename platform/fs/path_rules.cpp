/*
 * Takes paths apart, joins them and normalises them, mostly as plain text. Normalising expands the
 * tilde, splits the text into components, works on that list and joins it again; resolveSymlinks
 * adds a walk over the file system and passes its result through standardizePath. The disk is also
 * asked when a "/private" prefix might be dropped. Many helpers pass string_views into the
 * caller's text, so that text must outlive them. No state is kept between calls, but $HOME is read
 * afresh whenever a tilde is expanded.
 */
#include "platform/fs/path_rules.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "platform/env/user_account.h"

namespace novra::fs {

namespace {

// The one list of folder extensions that make a folder a package: shown as one item, never entered.
constexpr std::array<std::string_view, 18> kPackageExtensions = {
    "app",           "appex",           "xpc",       "bundle",       "framework", "plugin",
    "kext",          "systemextension", "dext",      "pkg",          "mpkg",      "rtfd",
    "photoslibrary", "musiclibrary",    "tvlibrary", "photolibrary", "aplibrary", "fcpbundle",
};

// Links followed while resolving one path before the rest is left as written (the kernel's own limit).
constexpr int kMaxSymlinkSteps = 40;

// An empty $HOME counts as unset. The result is empty when neither source knows a folder, which
// expandTilde takes as a sign to leave the path alone.
std::string homeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    // Without $HOME the account database still knows the folder.
    return passwordDatabaseHomeDirectory().value_or(std::string());
}

// The parts are views into the given text and must not outlive it. Empty and "." parts are dropped
// while ".." is kept for the caller to judge: "/a//./b/" gives "a" and "b".
std::vector<std::string_view> splitComponents(std::string_view path) {
    std::vector<std::string_view> parts;
    size_t start = 0;
    // Running up to and including the size lets the last part end at the end of the text; start
    // then becomes size + 1 and the loop stops.
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        std::string_view part = path.substr(start, end - start);
        if (!part.empty() && part != ".") parts.push_back(part);
        start = end + 1;
    }
    return parts;
}

std::string joinAbsolute(const std::vector<std::string_view>& parts) {
    if (parts.empty()) return "/";
    std::string out;
    for (std::string_view part : parts) {
        out += '/';
        out += part;
    }
    return out;
}

// A link whose target is missing counts as not existing, and so does a path that cannot be reached
// for lack of permission.
bool existsFollowingLinks(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// "/private/x" becomes "/x" when "/x" exists; other paths are returned unchanged.
std::string droppingPrivatePrefix(std::string path) {
    // The closing slash keeps "/privateer/x" from matching, and the size test below leaves a bare
    // "/private/" alone.
    constexpr std::string_view kPrivate = "/private/";
    if (path.size() > kPrivate.size() && path.compare(0, kPrivate.size(), kPrivate) == 0) {
        // Cutting at size - 1 = 8 keeps the second slash, so "/private/x" becomes "/x" and stays
        // absolute.
        std::string shorter = path.substr(kPrivate.size() - 1);
        if (existsFollowingLinks(shorter)) return shorter;
    }
    return path;
}

std::string_view trimTrailingSlashes(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

}  // namespace

std::string expandTilde(std::string_view path) {
    if (path.empty() || path[0] != '~') return std::string(path);
    if (path.size() > 1 && path[1] != '/') return std::string(path);  // "~user" is left alone
    std::string home = homeFolder();
    if (home.empty()) return std::string(path);
    std::string_view rest = path.substr(1);
    std::string_view base = trimTrailingSlashes(home);
    if (rest.empty()) return std::string(base);
    // With "/" as home, joining would give "//x" for "~/x"; the rest already starts with a slash.
    if (base == "/") return std::string(rest);
    return std::string(base) + std::string(rest);
}

std::string standardizePath(std::string_view input) {
    if (input.empty()) return {};
    std::string expanded = expandTilde(input);
    // This view and the parts below point into the local string, which must stay unchanged until
    // the result is built.
    std::string_view path = expanded;
    bool absolute = path.front() == '/';
    std::vector<std::string_view> parts = splitComponents(path);

    if (!absolute) {
        // Without a starting point ".." cannot be resolved by text alone, so it stays as written.
        std::string out;
        for (std::string_view part : parts) {
            if (!out.empty()) out += '/';
            out += part;
        }
        return out.empty() ? std::string(".") : out;
    }

    // Used as a stack: "/a/b/../c" pushes a and b, drops b, then pushes c, giving "/a/c". A ".."
    // on the empty stack is ignored, so the path cannot climb above the root.
    std::vector<std::string_view> kept;
    for (std::string_view part : parts) {
        if (part == "..") {
            if (!kept.empty()) kept.pop_back();
        } else {
            kept.push_back(part);
        }
    }
    return droppingPrivatePrefix(joinAbsolute(kept));
}

// Keeps two halves: the part already resolved and the components still pending. When the walk
// cannot go on, the current component is put back first, so the halves together still spell the
// whole path.
std::string resolveSymlinks(std::string_view input) {
    std::string expanded = expandTilde(input);
    if (expanded.empty() || expanded.front() != '/') return standardizePath(expanded);
    // Dropped before the walk too: a "/private" that does not exist would otherwise stop the walk at once
    // and leave every link after it unresolved.
    expanded = droppingPrivatePrefix(std::move(expanded));

    // Components still to walk; a link's target is pushed in front of what followed the link.
    std::deque<std::string> pending;
    // Copied into strings because link targets join this queue later, and their views point into a
    // buffer that the next readlink overwrites.
    for (std::string_view part : splitComponents(expanded)) pending.emplace_back(part);

    std::string resolved;  // "" stands for "/"
    int steps = 0;
    std::string buffer(4096, '\0');
    while (!pending.empty()) {
        std::string part = std::move(pending.front());
        pending.pop_front();
        if (part == "..") {
            // The parent of what the path really reached, as the kernel would walk it.
            size_t slash = resolved.rfind('/');
            // From "/t/real/nested" this leaves "/t/real"; at the root there is no slash and the
            // text stays empty.
            resolved.erase(slash == std::string::npos ? 0 : slash);
            continue;
        }
        std::string candidate = resolved + "/" + part;
        struct stat info {};
        // lstat looks at the link itself; stat would follow it and the link would go unnoticed.
        if (::lstat(candidate.c_str(), &info) != 0) {
            pending.push_front(std::move(part));
            break;  // missing or unreachable: the rest is kept as written
        }
        if (!S_ISLNK(info.st_mode)) {
            resolved = std::move(candidate);
            continue;
        }
        // Tested before following, so 40 links are followed and the next one stays as written.
        if (steps == kMaxSymlinkSteps) {
            pending.push_front(std::move(part));
            break;  // a loop, or a chain too long to trust
        }
        ssize_t length = ::readlink(candidate.c_str(), buffer.data(), buffer.size());
        // readlink cuts a long target short without saying so, so a completely filled buffer may
        // hold a partial target and is refused.
        if (length <= 0 || static_cast<size_t>(length) >= buffer.size()) {
            pending.push_front(std::move(part));
            break;
        }
        ++steps;
        std::string_view target(buffer.data(), static_cast<size_t>(length));
        // An absolute target starts again from the root. A relative one continues from the folder
        // holding the link, which is what the resolved part still names.
        if (target.front() == '/') resolved.clear();
        std::vector<std::string_view> targetParts = splitComponents(target);
        // Pushed in reverse so the target's first component ends up in front: "../real" pushes
        // "real", then "..", and the walk meets ".." first.
        for (auto it = targetParts.rbegin(); it != targetParts.rend(); ++it) pending.emplace_front(*it);
    }

    std::string out = resolved;
    for (const std::string& part : pending) {
        out += '/';
        out += part;
    }
    // Any ".." left in an unwalked tail is settled here by text. The text starts with "/", so no
    // tilde is expanded a second time.
    return standardizePath(out.empty() ? std::string("/") : out);
}

std::string lastPathComponent(std::string_view path) {
    if (path.empty()) return {};
    std::string_view trimmed = trimTrailingSlashes(path);
    // Trimming stops at one character, so "//" also arrives here as "/".
    if (trimmed == "/") return "/";
    size_t slash = trimmed.rfind('/');
    return std::string(slash == std::string_view::npos ? trimmed : trimmed.substr(slash + 1));
}

std::string pathExtension(std::string_view path) {
    std::string name = lastPathComponent(path);
    size_t firstNonDot = name.find_first_not_of('.');
    if (firstNonDot == std::string::npos) return {};
    size_t dot = name.rfind('.');
    // Rejects a name without a dot, one whose last dot is among the leading dots, and one ending
    // in a dot. In ".config.json" the first non-dot is at 1 and the last dot at 7, so "json"
    // remains.
    if (dot == std::string::npos || dot < firstNonDot || dot + 1 == name.size()) return {};
    return name.substr(dot + 1);
}

std::string deletingLastPathComponent(std::string_view path) {
    if (path.empty()) return {};
    std::string_view trimmed = trimTrailingSlashes(path);
    if (trimmed == "/") return "/";
    size_t slash = trimmed.rfind('/');
    if (slash == std::string_view::npos) return {};
    std::string_view parent = trimmed.substr(0, slash);
    while (!parent.empty() && parent.back() == '/') parent.remove_suffix(1);
    // An empty parent means that nothing but slashes stood before the name, so the parent is the
    // root: "//a" gives "/".
    return parent.empty() ? std::string("/") : std::string(parent);
}

// Slashes at the end of the component are kept; those at its front go, so an absolute component is
// still placed below the base.
std::string appendingPathComponent(std::string_view base, std::string_view component) {
    while (!component.empty() && component.front() == '/') component.remove_prefix(1);
    std::string_view trimmed = trimTrailingSlashes(base);
    if (component.empty()) return std::string(trimmed);
    if (trimmed.empty()) return std::string(component);
    if (trimmed == "/") return "/" + std::string(component);
    std::string out(trimmed);
    out += '/';
    out += component;
    return out;
}

bool isSameOrDescendant(std::string_view path, std::string_view ancestor) {
    if (path.empty() || ancestor.empty()) return false;
    path = trimTrailingSlashes(path);
    ancestor = trimTrailingSlashes(ancestor);
    // Root needs its own answer: the boundary test below would look for a slash at index 1, where
    // "/x" has "x".
    if (ancestor == "/") return path.front() == '/';
    if (path.size() < ancestor.size() || path.compare(0, ancestor.size(), ancestor) != 0) return false;
    // The match must end at a component boundary, so "/ab" is not taken to lie below "/a".
    return path.size() == ancestor.size() || path[ancestor.size()] == '/';
}

bool isDescendant(std::string_view path, std::string_view ancestor) {
    return isSameOrDescendant(path, ancestor) && trimTrailingSlashes(path) != trimTrailingSlashes(ancestor);
}

// Compares exact text, so "APP" does not match; callers lower the case first, as
// hasPackageExtension does.
bool isPackageExtension(std::string_view lowerCasedExtension) {
    return std::find(kPackageExtensions.begin(), kPackageExtensions.end(), lowerCasedExtension) !=
           kPackageExtensions.end();
}

bool hasPackageExtension(std::string_view path) {
    std::string extension = pathExtension(path);
    // Lowers ASCII letters alone, so the answer does not vary with the locale.
    std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    });
    return !extension.empty() && isPackageExtension(extension);
}

}  // namespace novra::fs
