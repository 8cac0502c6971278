/*
 * Finds what removed applications leave in a home folder: data folders named after an identifier
 * that no installed or running application claims, and autostart entries or user services whose
 * program is gone. `find` first indexes the installed applications, then judges the data folders
 * in parallel and the startup files one after another, and sorts both results together by path.
 * Doubt speaks for keeping an item: an unreadable folder, a recent change, a program on a
 * removable disk or a stop during the check yields no candidate. The folders, running applications
 * and clock come from an Environment, so one scan works with one fixed set of them.
 */
#include "app/finders/orphans/orphan_finder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <system_error>

#include "app/core/apps/desktop_entry.h"
#include "app/core/apps/reverse_dns_identifier.h"
#include "app/core/apps/running_application_ids.h"
#include "app/core/language/localized.h"
#include "app/core/model/sort_candidates_by_path.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/text/lowercase.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/async/work_pool.h"
#include "platform/env/user_folders.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/whole_file.h"
#include "platform/trash/mount_table.h"

namespace novra {
namespace {

// Evaluates every input, in parallel when there are several, and concatenates the results in input order.
// Once the stop is requested, inputs not yet evaluated contribute nothing.
template <typename Input, typename Result>
std::vector<Result> concurrentMap(const std::vector<Input>& inputs, const std::stop_token& stop,
                                  const std::function<std::vector<Result>(const Input&)>& evaluate) {
    // One slot per input, allocated before the threads start: each task writes its own slot, so no
    // lock is needed and the vector does not move meanwhile. A slot skipped after a stop stays
    // empty.
    std::vector<std::vector<Result>> slots(inputs.size());
    parallelFor(
        WorkPool::defaultThreadCount(), inputs.size(),
        [&](std::size_t index) { slots[index] = evaluate(inputs[index]); }, stop);
    std::vector<Result> results;
    for (auto& slot : slots) {
        std::move(slot.begin(), slot.end(), std::back_inserter(results));
    }
    return results;
}

// Both kinds of finding share these terms: moderate risk, moved to the trash, not rebuildable. The
// identity comes from `info`, so callers must pass the entry information they based their
// judgement on, and it must belong to `path`.
Candidate orphanCandidate(std::string path, const fs::EntryInfo& info, std::optional<std::int64_t> size,
                          CleanCategoryID category, std::string reason) {
    return Candidate{.id = Uuid::random(),
                     .path = std::move(path),
                     .sizeInBytes = size,
                     .category = std::move(category),
                     .reason = std::move(reason),
                     .risk = RiskLevel::moderate,
                     .isRebuildable = false,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::nullopt,
                     .identity = info.entryIdentity()};
}

// No value means the folder could not be listed; an empty list means it holds nothing visible.
// Both callers treat the two alike and go on with the next folder.
std::optional<std::vector<fs::DirectoryEntry>> visibleEntries(const std::string& folder) {
    std::error_code error;
    auto entries = fs::listDirectory(folder, error);
    if (entries) {
        std::erase_if(*entries, [](const fs::DirectoryEntry& entry) { return entry.info.isHidden; });
    }
    return entries;
}

struct DataFolderEntry {
    std::string label;  // where it lies, as the reason names it ("~/.config")
    std::string path;
    bool flatpakData = false;  // ~/.var/app/<id>
};

// No application of its own: claims made by any entry, AppImage or Flatpak installation count.
const DesktopApplication kNoApplication{};

// A modification date in the future gives a negative difference, which is below the minimum age
// too, so such an entry counts as recent and is kept.
bool isTooRecent(const fs::EntryInfo& info, Date now) {
    return now - info.modificationDate < OrphanFinder::kMinimumAge;
}

// Judges one entry of a data folder and runs on several threads at once, so it works on its
// arguments and changes nothing shared. The tests go from cheap to expensive: the entry itself,
// its name, the installed applications, then the two walks through its content.
std::optional<Candidate> evaluateDataFolder(const DataFolderEntry& entry,
                                            const OrphanFinder::InstalledApplications& installed,
                                            const std::string& home, Date now, const std::stop_token& stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(entry.path, error);
    // Links and plain files are not judged as data folders. The folder's own date is tested here
    // already, which spares the walk in isOldThroughout for folders in current use.
    if (!info || info->isSymlink() || !info->isDirectory() || isTooRecent(*info, now)) {
        return std::nullopt;
    }
    const std::string name = fs::lastPathComponent(entry.path);
    std::string reason;
    if (entry.flatpakData) {
        // A Flatpak's id is its whole name: no prefix of it makes it installed.
        if (!isReverseDnsIdentifier(name) || installed.index.byIdentifier(name) != nullptr ||
            installed.index.isClaimedByAnother(name, kNoApplication) ||
            installed.lowercasedRunningIds.contains(asciiLowercased(name))) {
            return std::nullopt;
        }
        reason = localized("Data of a Flatpak app that is no longer installed (%@)", {name});
    } else {
        // Folders outside the Flatpak area can have any name, so the name must first look like an
        // identifier: "com.acme.editor" is judged, "fontconfig" is not. isInstalled then also
        // tries the shorter prefixes, which keeps "com.acme.editor.cache" while "com.acme.editor"
        // is installed.
        if (!OrphanFinder::looksLikeReverseDnsName(name) ||
            AppProtectionPolicy::isProtectedIdentifier(name, RemovalContext::cleanup) ||
            OrphanFinder::isInstalled(name, installed)) {
            return std::nullopt;
        }
        reason = localized("No installed app was found with this identifier (%@) — leftover in %@",
                           {name, entry.label});
    }
    // The walks come last: only a folder of a gone application is dated by its contents and measured.
    if (!OrphanFinder::isOldThroughout(entry.path, now, stop)) return std::nullopt;
    return orphanCandidate(entry.path, *info, OrphanFinder::itemSize(entry.path, home, stop),
                           CleanCategoryID::orphansAppData(), std::move(reason));
}

// Below a volume root as written or where its links lead (a link to a disk that is not plugged in leads
// nowhere, yet below the root): its absence may only mean the disk is elsewhere.
bool liesOnOtherVolume(const std::string& program, const std::vector<std::string>& volumeRoots) {
    // Example: ~/bin/tool may be a link to /media/disk/tool. As written it lies in the home, but
    // its resolved form is below /media, so it counts as being on another volume even while the
    // disk is absent.
    const std::string written = fs::standardizePath(program);
    const std::string resolved = fs::resolveSymlinks(written);
    return std::any_of(volumeRoots.begin(), volumeRoots.end(), [&](const std::string& root) {
        // An empty root names no volume and is skipped before it reaches the path comparisons.
        if (root.empty()) return false;
        const std::string writtenRoot = fs::standardizePath(root);
        const std::string resolvedRoot = fs::resolveSymlinks(writtenRoot);
        return fs::isDescendant(written, writtenRoot) || fs::isDescendant(resolved, writtenRoot) ||
               fs::isDescendant(resolved, resolvedRoot);
    });
}

// Only a definite "not there" counts as missing: a path that cannot be checked is left alone.
bool programExists(const std::string& program) {
    struct stat status {};
    // stat follows links, so a link whose target is gone counts as missing. A refused permission
    // sets another error than the two named here and therefore counts as existing.
    return ::stat(program.c_str(), &status) == 0 || (errno != ENOENT && errno != ENOTDIR);
}

// The absolute program `path` names when it is definitely gone; none otherwise.
std::optional<std::string> goneProgram(const std::string& program,
                                       const std::vector<std::string>& volumeRoots) {
    // A bare name such as "editor" would have to be looked up in the search path, so it is never
    // reported as gone. The volume test comes before the check on disk, because a program on an
    // absent disk would look missing there.
    if (!program.starts_with("/") || liesOnOtherVolume(program, volumeRoots) || programExists(program)) {
        return std::nullopt;
    }
    return program;
}

std::optional<std::string> readSmallFile(const std::string& path) {
    constexpr std::size_t kLargest = 256 * 1024;  // an entry or a unit is a few hundred bytes
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    // Testing for a regular file first keeps the read away from folders and from pipes, where
    // opening could block. The size limit bounds the memory used for a file that merely has the
    // right extension.
    if (!info || !info->isRegularFile() || info->logicalSize > kLargest) return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // A file that could not be opened is in a failed state without having reached its end. Without
    // this test it would come back as empty text and look like a file that was read.
    if (!file && !file.eof()) return std::nullopt;
    return text;
}

// With the home "/home/u", "/home/u/.config" becomes "~/.config". The home itself and paths
// outside it are returned unchanged.
std::string homeRelative(const std::string& path, const std::string& home) {
    if (fs::isSameOrDescendant(path, home) && path.size() > home.size())
        return "~" + path.substr(home.size());
    return path;
}

// Empty when the base folder leads to no usable place (the home, a user folder): nothing is read there.
std::string xdgHome(BaseFolder folder, const std::string& home) {
    // The empty string stands for "no such folder", and addEntries skips it.
    return baseFolder(folder, home).value_or(std::string());
}

// Calls `visit` with the group ("[Service]"), key and value of each "key=value" line of a key file, blanks
// around them trimmed, comments, blank lines and lines without "=" skipped, until it returns false.
void forEachKeyFileValue(
    std::string_view text,
    const std::function<bool(std::string_view group, std::string_view key, std::string_view value)>& visit) {
    std::string_view group;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t end = rest.find('\n');
        // The last line may lack a newline: `end` is then npos, the line takes all that is left
        // and `rest` becomes empty, which ends the loop.
        std::string_view line = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        // Dropping the carriage return as well lets files with Windows line ends give the same
        // keys, values and group names.
        while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
            line.remove_suffix(1);
        if (line.empty() || line.front() == '#' || line.front() == ';') continue;
        if (line.front() == '[') {
            group = line;
            continue;
        }
        // The split is at the first "=", so later ones stay in the value: "ExecStart=/bin/a --x=1"
        // gives the value "/bin/a --x=1".
        const std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
        if (!visit(group, key, value)) return;
    }
}

}  // namespace

// Programs below these folders are not reported as gone, since removable disks are commonly
// mounted there.
std::vector<std::string> OrphanFinder::removableMediaRoots() { return {"/media", "/run/media", "/mnt"}; }

// Collects the extra Flatpak installations an administrator has configured. Missing one would make
// its applications look uninstalled and their data look orphaned. A folder that cannot be listed
// gives an empty list, and a file that cannot be read is passed over.
std::vector<std::string> OrphanFinder::configuredFlatpakInstallations(const std::string& configFolder) {
    constexpr std::size_t kLargest = 64 * 1024;  // a few groups of a few keys
    std::vector<std::string> installations;
    for (const std::string& name : fs::listVisibleNames(configFolder).value_or(std::vector<std::string>{})) {
        if (!name.ends_with(".conf")) continue;
        std::error_code error;
        const std::optional<std::string> text =
            fs::readWholeFile(fs::appendingPathComponent(configFolder, name), error, kLargest);
        if (!text) continue;
        forEachKeyFileValue(*text, [&](std::string_view group, std::string_view key, std::string_view value) {
            // For example, the group [Installation "extra"] with Path=/srv/flatpak adds
            // "/srv/flatpak". Paths are standardized before the comparison, so two spellings of
            // one folder are added once, at the place of the first.
            if (group.starts_with("[Installation ") && key == "Path" && value.starts_with("/")) {
                std::string path = fs::standardizePath(value);
                if (std::find(installations.begin(), installations.end(), path) == installations.end())
                    installations.push_back(std::move(path));
            }
            // Returning true goes on to the next line, as one file may describe several
            // installations.
            return true;
        });
    }
    return installations;
}

// Takes one snapshot of the system for a scan. The running applications and the clock are read
// here, so a later check such as stillOrphaned needs a new environment to notice an application
// started since. Members not named keep the defaults from their declaration.
OrphanFinder::Environment OrphanFinder::currentEnvironment(const std::string& home) {
    return Environment{.roots = DesktopRoots::fromEnvironment(home),
                       .configHome = xdgHome(BaseFolder::config, home),
                       .cacheHome = xdgHome(BaseFolder::cache, home),
                       .stateHome = xdgHome(BaseFolder::state, home),
                       .runningApplicationIds = runningApplicationIds(),
                       .volumeRoots = removableMediaRoots(),
                       .now = std::chrono::system_clock::now()};
}

ScanResult<std::vector<Candidate>> OrphanFinder::find(const std::string& home, const Environment& environment,
                                                      ScanControl control) {
    control.setStage(ScanStage::collecting);
    // Built once and then shared read-only by both searches, so they judge by the same set of
    // applications.
    const InstalledApplications installed = installedApplications(environment);
    std::vector<Candidate> candidates = orphanedDataFolders(home, environment, installed, control);
    std::vector<Candidate> startup = orphanedStartupItems(environment, installed, control);
    std::move(startup.begin(), startup.end(), std::back_inserter(candidates));
    // The sort merges the two lists into one order; before it, the startup items follow the data
    // folders.
    sortCandidatesByPath(candidates);
    return control.finish(std::move(candidates));
}

// Repeats the whole search and keeps the given candidates whose paths turn up again. The result
// holds the original candidates in their original order, with their identifiers and sizes, and the
// fresh ones serve for comparison alone. A path that has been changed, removed or claimed by an
// application in the meantime drops out.
std::vector<Candidate> OrphanFinder::stillOrphaned(const std::vector<Candidate>& candidates,
                                                   const std::string& home, const Environment& environment) {
    std::unordered_set<std::string> orphanedPaths;
    for (const Candidate& fresh : find(home, environment).value) {
        orphanedPaths.insert(fs::standardizePath(fresh.path));
    }
    std::vector<Candidate> kept;
    std::copy_if(candidates.begin(), candidates.end(), std::back_inserter(kept),
                 [&](const Candidate& candidate) {
                     return orphanedPaths.contains(fs::standardizePath(candidate.path));
                 });
    return kept;
}

OrphanFinder::InstalledApplications OrphanFinder::installedApplications(const Environment& environment) {
    // Works on a copy, because the environment belongs to the caller and is only extended for this
    // index.
    DesktopRoots roots = environment.roots;
    for (std::string& installation : configuredFlatpakInstallations(environment.flatpakInstallationsConfig)) {
        if (std::find(roots.flatpakSystem.begin(), roots.flatpakSystem.end(), installation) ==
            roots.flatpakSystem.end())
            roots.flatpakSystem.push_back(std::move(installation));
    }
    InstalledApplications installed{DesktopApplicationIndex(roots), {}};
    for (const std::string& running : environment.runningApplicationIds) {
        // Stored in lower case, so lookups must lower their key with the same function or they
        // miss.
        installed.lowercasedRunningIds.insert(asciiLowercased(running));
    }
    return installed;
}

// Lists the direct children of the data folders first and judges them afterwards. This makes the
// total for the progress display known before the work starts, and it leaves one flat list to
// share among the threads.
std::vector<Candidate> OrphanFinder::orphanedDataFolders(const std::string& home,
                                                         const Environment& environment,
                                                         const InstalledApplications& installed,
                                                         const ScanControl& control) {
    std::vector<DataFolderEntry> entries;
    auto addEntries = [&](const std::string& folder, bool flatpakData) {
        if (folder.empty()) return;
        if (auto listed = visibleEntries(folder)) {
            for (const fs::DirectoryEntry& entry : *listed) {
                // The label names the folder the entry lies in, so for ~/.config/com.acme.editor
                // the reason says "~/.config".
                entries.push_back({homeRelative(folder, home), fs::appendingPathComponent(folder, entry.name),
                                   flatpakData});
            }
        }
    };
    addEntries(fs::appendingPathComponent(home, ".var/app"), true);
    // One folder given for two homes is read once.
    std::vector<std::string> homes;
    for (const std::string& folder :
         {environment.configHome, environment.cacheHome, environment.roots.dataHome, environment.stateHome}) {
        // Environment settings can point two of these at the same folder. Reading it twice would
        // offer its entries twice.
        if (std::find(homes.begin(), homes.end(), folder) == homes.end()) homes.push_back(folder);
    }
    for (const std::string& folder : homes) addEntries(folder, false);
    control.addTotalItems(static_cast<std::int64_t>(entries.size()));
    std::function<std::vector<Candidate>(const DataFolderEntry&)> evaluate =
        [&](const DataFolderEntry& entry) {
            std::vector<Candidate> found;
            if (auto candidate =
                    evaluateDataFolder(entry, installed, home, environment.now, control.stopToken())) {
                control.addBytes(candidate->sizeInBytes.value_or(0));
                found.push_back(std::move(*candidate));
            }
            control.addItems(1);
            return found;
        };
    return concurrentMap(entries, control.stopToken(), evaluate);
}

// Judges autostart entries and user services by whether the program they start still exists. This
// runs on the calling thread, and a stop returns the candidates found so far.
std::vector<Candidate> OrphanFinder::orphanedStartupItems(const Environment& environment,
                                                          const InstalledApplications& installed,
                                                          const ScanControl& control) {
    std::vector<Candidate> candidates;
    struct Kind {
        std::string folder;
        std::string_view extension;
        bool service;
    };
    const Kind kinds[] = {
        {fs::appendingPathComponent(environment.configHome, "autostart"), "desktop", false},
        {fs::appendingPathComponent(environment.configHome, "systemd/user"), "service", true},
    };
    for (const Kind& kind : kinds) {
        const auto entries = visibleEntries(kind.folder);
        if (!entries) continue;
        for (const fs::DirectoryEntry& entry : *entries) {
            // The extension is compared without its dot. For autostart files this also guarantees
            // the ".desktop" ending that missingAutostartProgram cuts off.
            if (fs::pathExtension(entry.name) != kind.extension) continue;
            if (control.stopRequested()) return candidates;
            control.addItems(1);
            // A link is an enabled copy of a unit or an entry kept elsewhere: that one is judged there.
            if (entry.info.isSymlink()) continue;
            const std::string path = fs::appendingPathComponent(kind.folder, entry.name);
            const std::optional<std::string> program =
                kind.service ? missingServiceProgram(path, environment.volumeRoots)
                             : missingAutostartProgram(path, installed, environment.volumeRoots);
            if (!program) continue;
            candidates.push_back(orphanCandidate(
                path, entry.info, itemSize(path, environment.roots.home),
                CleanCategoryID::orphansLaunchAgent(),
                kind.service ? localized("User service whose program was not found: %@", {*program})
                             : localized("Autostart entry whose program was not found: %@", {*program})));
        }
    }
    return candidates;
}

// Returns what the entry would start when that is definitely gone: a program path, or the
// identifier for a Flatpak entry. No value covers both "still there" and "cannot tell". The path
// must end in ".desktop", since that many characters are removed without a check.
std::optional<std::string> OrphanFinder::missingAutostartProgram(
    const std::string& entryPath, const InstalledApplications& installed,
    const std::vector<std::string>& volumeRoots) {
    const std::optional<std::string> text = readSmallFile(entryPath);
    const std::optional<DesktopEntry> entry = text ? DesktopEntry::parse(*text) : std::nullopt;
    if (!entry) return std::nullopt;
    // The autostart entry of an installed application (its own desktop file id) is that application's.
    const std::string name = fs::lastPathComponent(entryPath);
    // "com.acme.editor.desktop" gives the id "com.acme.editor".
    const std::string id = name.substr(0, name.size() - std::string_view(".desktop").size());
    if (installed.index.byIdentifier(id) != nullptr) return std::nullopt;
    // For a Flatpak entry the application decides and not the command, because Exec would
    // typically name the flatpak launcher, which remains after the application is gone.
    if (const std::optional<std::string> flatpak = entry->string("X-Flatpak")) {
        if (!isReverseDnsIdentifier(*flatpak) || installed.index.byIdentifier(*flatpak) != nullptr ||
            installed.index.isClaimedByAnother(*flatpak, kNoApplication))
            return std::nullopt;
        return *flatpak;
    }
    const std::optional<std::string> exec = entry->string("Exec");
    const std::optional<std::vector<std::string>> arguments = exec ? splitExecArguments(*exec) : std::nullopt;
    if (!arguments) return std::nullopt;
    std::size_t first = 0;
    // Skips a leading "env" and its assignments: in "env LANG=C /opt/acme/run --tray" the program
    // is the third word. With an option, as in "env -u LANG /opt/acme/run", the search stops at
    // "-u", which is no absolute path, so the entry is left alone.
    if ((*arguments)[0] == "env") {
        first = 1;
        while (first < arguments->size() && (*arguments)[first].find('=') != std::string::npos) ++first;
    }
    // An "env" followed by nothing but assignments names no program.
    if (first >= arguments->size()) return std::nullopt;
    return goneProgram((*arguments)[first], volumeRoots);
}

// A service is judged by its command alone; unlike an autostart entry, its file name is not
// compared with the installed applications.
std::optional<std::string> OrphanFinder::missingServiceProgram(const std::string& unitPath,
                                                               const std::vector<std::string>& volumeRoots) {
    const std::optional<std::string> text = readSmallFile(unitPath);
    const std::optional<std::string> program = text ? serviceProgram(*text) : std::nullopt;
    if (!program) return std::nullopt;
    return goneProgram(*program, volumeRoots);
}

// Reads the program from the first ExecStart line of the [Service] group. That line decides the
// result even when it cannot be interpreted: returning false from the visitor ends the reading,
// and `program` stays empty.
std::optional<std::string> OrphanFinder::serviceProgram(std::string_view unitText) {
    std::optional<std::string> program;
    forEachKeyFileValue(unitText, [&](std::string_view group, std::string_view key, std::string_view value) {
        if (group != "[Service]" || key != "ExecStart") return true;
        // A continued line or an empty value (a reset) names nothing this reading trusts.
        if (value.empty() || value.back() == '\\') return false;
        // Removes the special prefixes systemd allows before the path, in any number and order:
        // "-/usr/bin/tool --quiet" leaves "/usr/bin/tool --quiet", and the cut at the first blank
        // then leaves the path.
        while (!value.empty() && std::string_view("-@:+!").find(value.front()) != std::string_view::npos)
            value.remove_prefix(1);
        if (!value.empty() && value.front() == '"') {
            const std::size_t close = value.find('"', 1);
            if (close == std::string_view::npos) return false;
            // Quotes may enclose blanks: "/opt/My App/run" in quotes, followed by options, gives
            // /opt/My App/run, where a cut at the first blank would give "/opt/My".
            value = value.substr(1, close - 1);
        } else {
            value = value.substr(0, value.find_first_of(" \t"));
        }
        // Escapes, variables and specifiers such as the %h in "%h/bin/tool" would have to be
        // expanded by systemd's rules. Taken literally, the path would look missing although the
        // program exists.
        if (value.empty() || value.find('\\') != std::string_view::npos ||
            value.find('$') != std::string_view::npos || value.find('%') != std::string_view::npos)
            return false;
        // The copy is needed because `value` points into the unit's text, which need not outlive
        // the result.
        program = std::string(value);
        return false;
    });
    return program;
}

// One claimed or running prefix is enough. For "com.acme.editor.helper", a claim on "com.acme"
// already keeps the folder, so data shared by a vendor's applications stays while one of them is
// recognized.
bool OrphanFinder::isInstalled(std::string_view name, const InstalledApplications& installed) {
    for (const std::string& prefix : identifierPrefixes(name)) {
        if (installed.lowercasedRunningIds.contains(asciiLowercased(prefix)) ||
            installed.index.isClaimedByAnother(prefix, kNoApplication)) {
            return true;
        }
    }
    return false;
}

// Gives the name and its shorter beginnings, longest first, down to two parts: "com.acme.editor"
// yields "com.acme.editor" and "com.acme". A single part such as "com" is left out, as it would
// match unrelated applications; a name without a dot yields nothing.
std::vector<std::string> OrphanFinder::identifierPrefixes(std::string_view name) {
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        const std::size_t dot = name.find('.', start);
        parts.push_back(
            name.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    std::vector<std::string> prefixes;
    if (parts.size() < 2) {
        return prefixes;
    }
    for (std::size_t count = parts.size(); count >= 2; --count) {
        std::string prefix(parts[0]);
        for (std::size_t i = 1; i < count; ++i) {
            prefix += '.';
            prefix += parts[i];
        }
        prefixes.push_back(std::move(prefix));
    }
    return prefixes;
}

// Accepts names of at least three parts made of letters, digits, "-" and "_", where the first part
// is letters only and no part is a bare number. "org.acme.Editor" passes; "acme.conf" has too few
// parts, and "lib.so.6" ends in a number.
bool OrphanFinder::looksLikeReverseDnsName(std::string_view name) {
    std::size_t parts = 0;
    std::size_t start = 0;
    // The "<=" lets a trailing dot be seen: for "org.acme." the last round starts at the end of
    // the name, finds an empty part and rejects it. An empty name fails the same way.
    while (start <= name.size()) {
        std::size_t dot = name.find('.', start);
        if (dot == std::string_view::npos) dot = name.size();
        const std::string_view part = name.substr(start, dot - start);
        if (part.empty()) return false;
        // The parameter is an unsigned char because the character tests are undefined for negative
        // values, which bytes above 127 can have as plain char.
        const bool allowed = std::all_of(part.begin(), part.end(), [](unsigned char c) {
            return std::isalnum(c) || c == '-' || c == '_';
        });
        const bool digitsOnly =
            std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isdigit(c); });
        const bool lettersOnly =
            std::all_of(part.begin(), part.end(), [](unsigned char c) { return std::isalpha(c); });
        if (!allowed || digitsOnly || (parts == 0 && !lettersOnly)) return false;
        ++parts;
        start = dot + 1;
    }
    return parts >= 3;
}

// True when the folder and everything found below it are older than the minimum age and the walk
// was complete. A folder's own date does not change when a file deeper down is written, so the
// content has to be checked as well. The first recent entry ends the walk.
bool OrphanFinder::isOldThroughout(const std::string& folder, Date now, const std::stop_token& stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> root = fs::entryInfo(folder, error);
    if (!root || !root->isDirectory() || isTooRecent(*root, now)) return false;
    const std::optional<std::uint64_t> mount = mountIdAt(AT_FDCWD, folder.c_str());
    bool unexamined = false;
    // An error does not end the walk by itself; the flag makes the result false, since the part
    // that could not be read may hold recent files.
    fs::DirectoryEnumerator walk(folder, {}, [&](const std::string&, std::error_code) { unexamined = true; });
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (unexamined || stop.stop_requested() || isTooRecent(entry->info, now)) return false;
        // Another file system, or a bind mount of this one, is not entered.
        if (entry->info.isDirectory() && (entry->info.identity.device != root->identity.device ||
                                          (mount && mountIdAt(AT_FDCWD, entry->path.c_str()) != mount)))
            return false;
    }
    // Checked again after the loop, because an error or a stop during the last step ends the walk
    // without another entry to test it on.
    return !unexamined && !stop.stop_requested();
}

// A folder is measured by walking it, anything else by the space allocated to the entry itself. No
// value means the entry could not be read, which the progress count takes as 0 bytes.
std::optional<std::int64_t> OrphanFinder::itemSize(const std::string& path, const std::string& home,
                                                   const std::stop_token& stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) {
        return std::nullopt;
    }
    if (info->isDirectory()) {
        return FastDirectorySizer::measureDirectorySize(path, std::nullopt, home, stop).value.bytes;
    }
    return static_cast<std::int64_t>(info->allocatedSize);
}

}  // namespace novra
