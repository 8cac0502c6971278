/*
 * Lists one user's processes from a proc folder and reads application ids out of desktop unit
 * names. A listing walks the numbered folders, takes the executable link first, then either reuses
 * what the last listing kept for the pid or parses the process's texts anew. Kept entries move
 * from one map to the other during a listing, so two threads must not list with one reader at the
 * same time. Turning a unit into ids is a separate step that the listing does not take.
 */
#include "platform/process/running_applications.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <limits>

#include "platform/sysinfo/process_cpu_time.h"
#include "platform/sysinfo/sysinfo_files.h"
#include "platform/text/percent_decoding.h"

namespace novra {

namespace {

constexpr std::string_view kDeletedMark = " (deleted)";
// An application id is at most 255 characters (the D-Bus name limit it follows).
constexpr std::size_t kLongestId = 255;

bool isProcessId(std::string_view name) {
    if (name.empty()) return false;
    for (char c : name)
        if (c < '0' || c > '9') return false;
    return true;
}

// readlinkat adds no zero byte and does not report a cut target, so a result that fills the whole
// buffer is taken as cut and refused.
std::optional<std::string> readLinkAt(int folder, const char* relative) {
    char target[PATH_MAX];
    ssize_t length = ::readlinkat(folder, relative, target, sizeof target);
    if (length <= 0 || static_cast<std::size_t>(length) >= sizeof target) return std::nullopt;
    return std::string(target, static_cast<std::size_t>(length));
}

// The real user id on the "Uid:" line of a process's status text; none when it has none.
std::optional<uid_t> realUserIn(std::string_view status) {
    std::string_view line;
    while (sysinfo::nextLine(status, line)) {
        if (!line.starts_with("Uid:")) continue;
        line.remove_prefix(4);
        // The line holds the real, effective, saved and file system user ids in this order, so the
        // first number is the one wanted.
        const auto uid = sysinfo::takeUnsigned(line);
        if (!uid || *uid > std::numeric_limits<uid_t>::max()) return std::nullopt;
        return static_cast<uid_t>(*uid);
    }
    return std::nullopt;
}

// The returned view points into `buffer`, so the next read into the same buffer overwrites it.
// With a pid of ten digits and the longest name used here, "root/.flatpak-info", the path takes 30
// bytes including its zero byte.
std::optional<std::string_view> readInto(int folder, const char* pidName, const char* file, char* buffer,
                                         std::size_t capacity) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", pidName, file);
    const auto size = sysinfo::readFileAt(folder, path, buffer, capacity);
    if (!size) return std::nullopt;
    return std::string_view(buffer, *size);
}

// The parent pid of a statistics line ("pid (name) S ppid …"); 0 when garbled.
pid_t parentIn(std::string_view stat) {
    // A program's name may itself hold parentheses and spaces, so the last ")" is the one that
    // ends it. Three characters on, past a space and the state letter, comes the parent: " 1 300"
    // is what remains of "300 (a) b) S 1 300".
    const std::size_t close = stat.rfind(')');
    if (close == std::string_view::npos || close + 3 >= stat.size()) return 0;
    std::string_view rest = stat.substr(close + 3);
    const auto parent = sysinfo::takeUnsigned(rest);
    if (!parent || *parent > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max())) return 0;
    return static_cast<pid_t>(*parent);
}

// An application id as the Desktop Entry and Flatpak rules allow: letters, digits, "_", "-" and ".",
// not empty and not too long.
bool isPlainId(std::string_view id) {
    if (id.empty() || id.size() > kLongestId || id.front() == '.' || id.back() == '.') return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-' || c == '.';
    });
}

// `text` with systemd's "\xNN" escapes undone; none when an escape is broken or gives a zero byte.
std::optional<std::string> unescapeUnitText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out.push_back(text[i]);
            continue;
        }
        // An escape is four characters long, so one cut short at the end is refused before
        // anything is read past it. "\x2d" gives 2 * 16 + 13 = 45, the dash.
        if (i + 3 >= text.size() || text[i + 1] != 'x') return std::nullopt;
        const int high = hexDigitValue(text[i + 2]);
        const int low = hexDigitValue(text[i + 3]);
        if (high < 0 || low < 0 || (high == 0 && low == 0)) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 3;
    }
    return out;
}

bool allDigits(std::string_view text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

void addId(std::vector<std::string>& ids, std::string_view escaped) {
    // Undone before the check, because isPlainId refuses the backslash of an escape. A repeated id
    // keeps its first, more likely place.
    std::optional<std::string> id = unescapeUnitText(escaped);
    if (!id || !isPlainId(*id) || std::find(ids.begin(), ids.end(), *id) != ids.end()) return;
    ids.push_back(std::move(*id));
}

}  // namespace

// The result is a view into the caller's characters. A text that is nothing but the mark stays as
// it is, so the cut never leaves an empty path.
std::string_view withoutDeletedMark(std::string_view executable) {
    if (executable.size() > kDeletedMark.size() && executable.ends_with(kDeletedMark))
        executable.remove_suffix(kDeletedMark.size());
    return executable;
}

std::string applicationUnitOfCgroup(std::string_view cgroupText) {
    // The unified hierarchy's line ("0::/…"); a system with the older hierarchies names the unit on its
    // "name=systemd" line.
    std::string_view line;
    std::string_view path;
    while (sysinfo::nextLine(cgroupText, line)) {
        // This line wins wherever it stands: it replaces a path taken from a "name=systemd" line
        // and ends the search.
        if (line.starts_with("0::")) {
            path = line.substr(3);
            break;
        }
        if (const std::size_t at = line.find(":name=systemd:"); at != std::string_view::npos)
            path = line.substr(at + 14);
    }
    std::string unit;
    // Later components replace earlier ones, so the deepest match stays. A group below the unit,
    // such as "tabs" under "app-flatpak-org.example.Web-77.scope", does not match and changes
    // nothing.
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (component.starts_with("app-") &&
            (component.ends_with(".scope") || component.ends_with(".service")))
            unit = std::string(component);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return unit;
}

// Strips the name from both ends before it looks for a launcher:
// "app-gnome-org.example.Editor-4242.scope" becomes "gnome-org.example.Editor", which gives
// "org.example.Editor" and then itself. Escapes stay in place until addId, since a dash decoded
// earlier would be taken for a separator.
std::vector<std::string> applicationIdsOfUnit(std::string_view unit) {
    std::vector<std::string> ids;
    if (!unit.starts_with("app-")) return ids;
    std::string_view name = unit.substr(4);
    if (name.ends_with(".scope")) {
        name.remove_suffix(6);
    } else if (name.ends_with(".service")) {
        name.remove_suffix(8);
    } else {
        return ids;
    }
    // A template's instance, else a random or numbered end.
    if (const std::size_t at = name.find('@'); at != std::string_view::npos) {
        name = name.substr(0, at);
    } else if (const std::size_t dash = name.rfind('-');
               dash != std::string_view::npos && allDigits(name.substr(dash + 1))) {
        name = name.substr(0, dash);
    } else if (const std::size_t other = name.rfind('-');
               other != std::string_view::npos && name.substr(other + 1).size() >= 8 &&
               std::all_of(name.begin() + static_cast<std::ptrdiff_t>(other) + 1, name.end(),
                           [](char c) { return hexDigitValue(c) >= 0; })) {
        // Only eight or more hexadecimal digits count as a random end. A short last word made of
        // such letters, like "cafe" in "gnome-cafe", stays part of the id.
        name = name.substr(0, other);
    }
    if (name.starts_with("flatpak-")) {
        addId(ids, name.substr(8));
        return ids;
    }
    // "<launcher>-<id>": the launcher has no dash of its own; the id's dashes are escaped. An id with a
    // plain dash (a launcher that does not escape) is the rest after the first one, or the whole.
    if (const std::size_t dash = name.find('-'); dash != std::string_view::npos)
        addId(ids, name.substr(dash + 1));
    addId(ids, name);
    return ids;
}

std::optional<FlatpakSandbox> parseFlatpakInfo(std::string_view text) {
    FlatpakSandbox sandbox;
    std::string_view group;
    std::string_view line;
    while (sysinfo::nextLine(text, line)) {
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // A heading without its closing bracket clears the group, so the keys below it are not
            // counted to the group before. With both brackets present the line has at least two
            // characters, and the length cannot wrap.
            group = line.back() == ']' ? line.substr(1, line.size() - 2) : std::string_view();
            continue;
        }
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && key.back() == ' ') key.remove_suffix(1);
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && value.front() == ' ') value.remove_prefix(1);
        if (group == "Application" && key == "name") sandbox.application = std::string(value);
        if (group == "Instance" && key == "instance-id" && allDigits(value) && value.size() <= 20)
            sandbox.instance = std::string(value);
    }
    if (!isPlainId(sandbox.application)) return std::nullopt;
    return sandbox;
}

std::vector<UserProcess> userProcesses(const std::string& procRoot, uid_t uid) {
    return UserProcessReader(procRoot).read(uid);
}

// Fills nextKnown_ with the entries still valid or newly read and swaps the maps at the end. When
// the folder cannot be opened it returns before touching either map, so the entries of the last
// listing are kept.
std::vector<UserProcess> UserProcessReader::read(uid_t uid) {
    std::vector<UserProcess> processes;
    DIR* proc = ::opendir(procRoot_.c_str());
    if (!proc) return processes;
    const int folder = ::dirfd(proc);
    nextKnown_.clear();
    char path[64];
    char buffer[4096];  // a statistics line is below 1 kB, a status text about 1.5 kB
    while (dirent* entry = ::readdir(proc)) {
        if (!isProcessId(entry->d_name)) continue;
        std::string_view digits(entry->d_name);
        const auto number = sysinfo::takeUnsigned(digits);
        if (!number || *number == 0 ||
            *number > static_cast<std::uint64_t>(std::numeric_limits<pid_t>::max()))
            continue;
        const auto pid = static_cast<pid_t>(*number);
        // The executable first: a kernel thread or a zombie has none, and another user's process most
        // often cannot be read.
        std::snprintf(path, sizeof path, "%s/exe", entry->d_name);
        auto link = readLinkAt(folder, path);
        if (!link) continue;
        const std::string executable(withoutDeletedMark(*link));

        Known known;
        const auto found = known_.find(pid);
        if (found != known_.end() && found->second.folder == entry->d_ino &&
            found->second.process.executable == executable) {
            known = std::move(found->second);
        } else {
            const auto status = readInto(folder, entry->d_name, "status", buffer, sizeof buffer);
            const auto user = status ? realUserIn(*status) : std::nullopt;
            // A process skipped here or below does not reach nextKnown_, so the next listing tries
            // to read it in full again.
            if (!user) continue;
            known.folder = entry->d_ino;
            known.uid = *user;
            known.process.pid = pid;
            known.process.executable = executable;
            // For another user's process only the pid, the executable and the user id are kept.
            // That is enough to pass over it at the next listing for the same user without reading
            // its status again.
            if (*user == uid) {
                const auto stat = readInto(folder, entry->d_name, "stat", buffer, sizeof buffer);
                const auto statistics = stat ? parseProcessStatistics(*stat) : std::nullopt;
                if (!statistics || statistics->state == 'Z' || statistics->state == 'X') continue;
                known.process.startTicks = statistics->startTicks;
                // `stat` is a view into `buffer`, so the parent has to be taken before the cgroup
                // text is read into the same buffer.
                known.process.parent = parentIn(*stat);
                if (const auto cgroup = readInto(folder, entry->d_name, "cgroup", buffer, sizeof buffer))
                    known.process.unit = applicationUnitOfCgroup(*cgroup);
                // "root" leads to the process's own root folder, so this is the file as seen from
                // inside the sandbox.
                if (const auto info =
                        readInto(folder, entry->d_name, "root/.flatpak-info", buffer, sizeof buffer)) {
                    if (auto sandbox = parseFlatpakInfo(*info)) {
                        known.process.flatpakApplication = std::move(sandbox->application);
                        known.process.flatpakInstance = std::move(sandbox->instance);
                    }
                }
            }
        }
        // The copy has to come before the next line, which moves `known` away.
        if (known.uid == uid) processes.push_back(known.process);
        nextKnown_.emplace(pid, std::move(known));
    }
    ::closedir(proc);
    // Processes no longer listed are forgotten.
    known_.swap(nextKnown_);
    nextKnown_.clear();
    std::sort(processes.begin(), processes.end(),
              [](const UserProcess& a, const UserProcess& b) { return a.pid < b.pid; });
    return processes;
}

}  // namespace novra
