/*
 * Finds out how the running program was installed, then takes its data, program files, emptied
 * folders and settings away in a fixed order. The sequence is a chain: run() starts it, and each
 * batch of removals continues in the next after… method, at once or when the background work
 * reports back. A shared Run carries the dependencies and the growing report along the chain. The
 * report is published just before the phase that ends the run, so a listener that hears of the end
 * can read it. A program file, data item or preference file that stays ends the chain early,
 * before the steps that follow.
 */
#include "app/settings/model/self_uninstaller.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <system_error>

#include "app/ui/text/localized_text.h"
#include "platform/env/user_folders.h"

namespace novra {

namespace {

// Indexed by the step's enum value in title(), so the order must stay that of SelfUninstallStep.
constexpr std::array<const char*, 7> kStepTitles{
    "Stopping background tasks", "Moving app data to the Trash", "Moving Novra to the Trash",
    "Clearing widget data",      "Revoking saved folder access", "Removing preferences",
    "Clearing notifications"};

// True for paths strictly inside `folder`: for "/home/a", "/home/a/x" passes, while "/home/a",
// "/home/a/" and "/home/abc/x" do not. Checking for the slash keeps a sibling with the same
// beginning out.
bool startsWithFolder(const std::string& path, const std::string& folder) {
    return path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
           path[folder.size()] == '/';
}

// Builds the item handed to the remover. Size and identity stay unset, and the removal mode asks
// for the Trash.
Candidate uninstallCandidate(const std::string& path, const QString& reason) {
    Candidate candidate{.id = Uuid::random(),
                        .path = path,
                        .sizeInBytes = std::nullopt,
                        .category = CleanCategoryID{SelfUninstaller::kCategory},
                        .reason = reason.toStdString(),
                        .risk = RiskLevel::low,
                        .isRebuildable = true,
                        .requiresAdmin = false,
                        .removalMode = RemovalMode::trash,
                        .protectionReason = std::nullopt,
                        .identity = std::nullopt};
    return candidate;
}

// Looks at the entry itself without following a link, so a dangling link still exists. An entry
// that cannot be examined counts as absent.
bool entryExists(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
           !error;
}

// Whether `folder` is a folder (not a link) holding nothing but folders of `installFolders` that are
// themselves left so.
bool leftEmpty(const std::filesystem::path& folder, const std::vector<std::string>& installFolders) {
    std::error_code error;
    // A link to a folder is turned down here, so the walk stays inside the real folder.
    if (!std::filesystem::is_directory(std::filesystem::symlink_status(folder, error))) return false;
    std::filesystem::directory_iterator entries(folder, error);
    if (error) return false;
    for (const auto& entry : entries) {
        // Paths are compared as text, so `folder` and `installFolders` must be spelled from the
        // same prefix. A "lib/systemd" holding just an empty "lib/systemd/system" passes; one file
        // in either makes it fail.
        const bool own = std::find(installFolders.begin(), installFolders.end(), entry.path().string()) !=
                         installFolders.end();
        if (!own || !leftEmpty(entry.path(), installFolders)) return false;
    }
    return true;
}

// A path as a shell reads it back unchanged: quoted unless it holds only plain characters.
std::string shellWord(const std::string& text) {
    // Empty text is not plain: returned bare it would vanish from the command, while quoted it
    // stays a word of its own.
    const bool plain = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '/' || c == '.' || c == '_' || c == '-' || c == '+';
    });
    if (plain) return text;
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The name goes unquoted into a command line, so one with spaces, slashes or shell signs must not
// pass.
bool isPackageName(std::string_view name) {
    return !name.empty() && std::all_of(name.begin(), name.end(), [](unsigned char c) {
        return std::islower(c) || std::isdigit(c) || c == '.' || c == '+' || c == '-';
    });
}

// The package whose file list in `folder` names `path`; none when no list does.
std::optional<std::string> owningPackage(const std::string& path, const std::string& folder) {
    std::error_code error;
    std::filesystem::directory_iterator lists(folder, error);
    if (error) return std::nullopt;
    for (const auto& entry : lists) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".list")) continue;
        std::ifstream list(entry.path());
        std::string line;
        while (std::getline(list, line)) {
            // The whole line must equal the path; a list that names just a parent folder does not
            // count.
            if (line != path) continue;
            // Five is the length of ".list". "novra:amd64.list" gives "novra:amd64", then "novra"
            // once the part from the colon is cut; without a colon the name stays whole.
            std::string package = name.substr(0, name.size() - 5);
            package = package.substr(0, package.find(':'));
            if (isPackageName(package)) return package;
            // This list names the path but its package name is unusable, so the search goes on
            // with the next list.
            break;
        }
    }
    return std::nullopt;
}

}  // namespace

SelfInstallation findSelfInstallation(const std::string& executable, const std::string& home,
                                      const std::string& dpkgInfoFolder) {
    namespace fs = std::filesystem;
    SelfInstallation installation;
    const fs::path program(executable);
    const fs::path bin = program.parent_path();
    // "/opt/x/bin/novra" gives the prefix "/opt/x". Any other layout returns the default value,
    // whose kind is notInstalled.
    if (program.filename() != "novra" || bin.filename() != "bin") return installation;
    const fs::path prefix = bin.parent_path();
    if (!entryExists(prefix / "share/applications/novra.desktop")) return installation;
    installation.prefix = prefix.string();
    // Both lists are filled before the kind is known, so a packaged or system installation carries
    // them too; movesProgram() decides whether they are used for moving.
    for (const char* relative : kInstalledProgramFiles) {
        if (entryExists(prefix / relative)) installation.programPaths.push_back((prefix / relative).string());
    }
    for (const char* relative : kInstalledProgramFolders) {
        if (entryExists(prefix / relative))
            installation.programFolders.push_back((prefix / relative).string());
    }
    // Asked before the home is compared, so a program that a package owns is left to the package
    // manager even when its prefix lies under the home.
    if (const std::optional<std::string> package = owningPackage(executable, dpkgInfoFolder)) {
        installation.kind = SelfInstallation::Kind::packaged;
        installation.removalCommand = "sudo apt remove " + *package;
        return installation;
    }
    const std::string homeFolder = fs::path(home).lexically_normal().string();
    // An empty home must be ruled out: startsWithFolder would then find its slash at the first
    // character of any absolute prefix, and "/usr" would count as the user's.
    if (!homeFolder.empty() && homeFolder != "/" &&
        (installation.prefix == homeFolder || startsWithFolder(installation.prefix, homeFolder))) {
        installation.kind = SelfInstallation::Kind::underHome;
        return installation;
    }
    installation.kind = SelfInstallation::Kind::systemPrefix;
    // The "--" ends the options, so no path after it can be read as one. The command names the
    // program files; programFolders are not part of it.
    installation.removalCommand = "sudo rm -r --";
    for (const std::string& path : installation.programPaths)
        installation.removalCommand += " " + shellWord(path);
    return installation;
}

std::optional<SelfUninstallStep> selfUninstallStepFromRaw(int raw) {
    // Negative values are turned away before the cast, which would turn them into huge indexes.
    if (raw < 0 || raw >= static_cast<int>(kAllSelfUninstallSteps.size())) return std::nullopt;
    return kAllSelfUninstallSteps[static_cast<std::size_t>(raw)];
}

QString title(SelfUninstallStep step) { return localizedText(kStepTitles[static_cast<std::size_t>(step)]); }

SelfUninstaller::SelfUninstaller(QObject* parent) : QObject(parent) {}

void SelfUninstaller::setPhase(Phase phase) {
    // Setting an equal phase emits nothing. Otherwise the new phase is stored first, so a slot
    // reading phase() sees it.
    if (phase == phase_) return;
    phase_ = std::move(phase);
    emit phaseChanged();
}

// The state of one run. Each continuation holds it by shared pointer, so it lives across the
// background work and goes when the last continuation does.
struct SelfUninstaller::Run {
    Dependencies dependencies;
    // Filled step by step and copied to `report_` when the run ends; until then report() still
    // answers what an earlier run left, or nothing.
    SelfUninstallReport report;
    // The program files this run moves, decided before anything moved.
    std::vector<std::string> programPaths;
};

void SelfUninstaller::removeAll(const std::shared_ptr<Run>& run, const std::vector<std::string>& paths,
                                const QString& reason, std::function<void(std::vector<OperationResult>)> then,
                                std::function<bool(const std::string&)> onlyIf) {
    // The candidates are made here, where the texts are looked up; only the removals move away.
    std::vector<Candidate> candidates;
    for (const std::string& path : paths) candidates.push_back(uninstallCandidate(path, reason));
    // The work gets its own copies of the candidates and callbacks instead of the Run, so it does
    // not touch the report from the other thread.
    RemovalWork work = [candidates = std::move(candidates), remove = run->dependencies.remove,
                        cancelled = run->dependencies.cancelled, onlyIf = std::move(onlyIf)] {
        std::vector<OperationResult> results;
        for (const Candidate& candidate : candidates) {
            // Stopping leaves the results shorter than the paths, which is how afterProgram
            // recognises a stopped run.
            if (cancelled && cancelled()) break;
            // A path turned down here has no result either, so counting results against paths
            // works just for calls without `onlyIf`.
            if (onlyIf && !onlyIf(candidate.path)) continue;
            // Without a remover the item counts as failed, so it is not mistaken for moved.
            OperationOutcome outcome = remove ? remove(candidate) : OperationOutcome::failed({});
            results.push_back({candidate, std::move(outcome), std::chrono::system_clock::now()});
        }
        return results;
    };
    // With a background runner the continuation comes through `done`. Without one, the remaining
    // steps run nested inside this call and are over when it returns.
    if (run->dependencies.inBackground) {
        run->dependencies.inBackground(std::move(work), std::move(then));
    } else {
        then(work());
    }
}

void SelfUninstaller::run(const Dependencies& dependencies) {
    // A run that failed or ended with issues may start again; it gets a fresh Run and reads the
    // paths and the installation anew.
    if (phase_.kind == Phase::Kind::running || phase_.kind == Phase::Kind::finished) return;
    auto state = std::make_shared<Run>();
    state->dependencies = dependencies;

    setPhase({Phase::Kind::running, SelfUninstallStep::stopBackgroundWork, 0, {}});
    // Called before the data folders are listed and before the first removal.
    if (dependencies.stopBackgroundWork) dependencies.stopBackgroundWork();
    state->report.completedSteps.push_back(SelfUninstallStep::stopBackgroundWork);

    // Everything that moves is known before the first item does: the data folders, and the program files
    // when the installation lets them go. A program file that is also a data folder (the resources and
    // the data share ~/.local/share/novra) goes with the data.
    const std::vector<std::string> dataPaths =
        dependencies.containerItemPaths ? dependencies.containerItemPaths() : std::vector<std::string>{};
    // Without this callback the default installation is notInstalled, so the program stays and
    // just the data goes.
    state->report.installation = dependencies.installation ? dependencies.installation() : SelfInstallation{};
    if (state->report.installation.movesProgram()) {
        for (const std::string& path : state->report.installation.programPaths) {
            // With the prefix "/home/a/.local", the program path "share/novra" equals the data
            // folder "/home/a/.local/share/novra" and is dropped, while "bin/novra" is kept. Left
            // in, it would be handed to the remover a second time after it had gone.
            const bool withData = std::any_of(
                dataPaths.begin(), dataPaths.end(),
                [&](const std::string& data) { return path == data || startsWithFolder(path, data); });
            if (!withData) state->programPaths.push_back(path);
        }
    }

    setPhase({Phase::Kind::running, SelfUninstallStep::removeAppData, 0, {}});
    // With nothing to move, the chain goes straight on without the remover or the background
    // runner.
    if (dataPaths.empty()) {
        afterData(state, {});
        return;
    }
    // The continuation keeps the Run alive but holds `this` as a plain pointer, so the uninstaller
    // must outlive the work.
    removeAll(state, dataPaths, localizedText("Novra app data"),
              [this, state](std::vector<OperationResult> results) { afterData(state, std::move(results)); });
}

void SelfUninstaller::afterData(const std::shared_ptr<Run>& run, std::vector<OperationResult> results) {
    // Items that stayed do not stop the run here: the program is still moved, and
    // afterProgramFolders counts them later.
    run->report.containerResults = std::move(results);
    run->report.completedSteps.push_back(SelfUninstallStep::removeAppData);

    setPhase({Phase::Kind::running, SelfUninstallStep::trashProgram, 0, {}});
    // No value tells afterProgram that the program was not to be moved. An empty list, as passed
    // further down, means that nothing was left to move, which counts as trashed and still lets
    // the emptied folders go.
    if (!run->report.installation.movesProgram()) {
        // Installed by a package manager or an administrator, or not installed: the program stays.
        afterProgram(run, std::nullopt);
        return;
    }
    if (run->programPaths.empty()) {
        // Its only files went with the data.
        afterProgram(run, std::vector<OperationResult>{});
        return;
    }
    removeAll(run, run->programPaths, localizedText("the Novra app"),
              [this, run](std::vector<OperationResult> results) { afterProgram(run, std::move(results)); });
}

void SelfUninstaller::afterProgram(const std::shared_ptr<Run>& run,
                                   std::optional<std::vector<OperationResult>> results) {
    using Outcome = SelfUninstallReport::ProgramOutcome;
    SelfUninstallReport& report = run->report;
    std::optional<std::string> stayed;  // the first program file that did not move
    if (!results) {
        report.programOutcome = {Outcome::Kind::notInstalled, {}};
    } else if (results->size() < run->programPaths.size()) {
        // Stopped before every file was handed over.
        report.programOutcome = {Outcome::Kind::failed,
                                 localizedText("the removal didn't produce a result").toStdString()};
        // Results come in path order, so their count is the index of the first path not handed
        // over: two results for five paths point at programPaths[2].
        stayed = run->programPaths[results->size()];
    } else {
        report.programOutcome = {Outcome::Kind::trashed, {}};
        for (const OperationResult& result : *results) {
            const OperationOutcome& outcome = result.outcome;
            // Refusals and failures mean that the file stayed; other outcomes let the loop go on.
            // The first such file gives the report its reason and is the one revealed.
            if (outcome.kind == OperationOutcome::Kind::refusedProtected ||
                outcome.kind == OperationOutcome::Kind::failed) {
                report.programOutcome = {outcome.kind == OperationOutcome::Kind::failed
                                             ? Outcome::Kind::failed
                                             : Outcome::Kind::refused,
                                         outcome.text};
                stayed = result.candidate.path;
                break;
            }
        }
    }
    // Recorded whatever the outcome: for this step programOutcome, not completedSteps, tells
    // whether the files went.
    report.completedSteps.push_back(SelfUninstallStep::trashProgram);

    const Dependencies& dependencies = run->dependencies;
    // The run ends here, before widget data, bookmarks, preferences and notifications are cleared,
    // so a Novra that is still installed keeps them.
    if (stayed) {
        const QString message = QString::fromStdString(report.programOutcome.text);
        report_ = report;
        setPhase({Phase::Kind::failed, SelfUninstallStep::trashProgram, 0, message});
        if (dependencies.revealInFileManager) dependencies.revealInFileManager(*stayed);
        return;
    }
    // When the program was not moved there are no results, and its folders are left alone even if
    // they are empty.
    if (results && !report.installation.programFolders.empty()) {
        // The folders the install made for the program files, once those left them empty: judged just
        // before each goes, a folder inside one that went having gone with it.
        removeAll(
            run, report.installation.programFolders, localizedText("the Novra app"),
            [this, run](std::vector<OperationResult> folders) {
                // The results are kept for the report alone; they do not change how the run ends.
                run->report.folderResults = std::move(folders);
                afterProgramFolders(run);
            },
            [folders = report.installation.programFolders](const std::string& path) {
                // Evaluated during the work, right before the folder's turn. Parents come first:
                // once "lib/systemd" has gone with its empty "system" inside, the inner path is no
                // longer a folder and is skipped. If a foreign file keeps "lib/systemd", the inner
                // folder is still judged by itself.
                return leftEmpty(path, folders);
            });
        return;
    }
    afterProgramFolders(run);
}

void SelfUninstaller::afterProgramFolders(const std::shared_ptr<Run>& run) {
    SelfUninstallReport& report = run->report;
    const Dependencies& dependencies = run->dependencies;
    // An emptied folder that stayed is no issue: the program is gone, and nothing of it is left there.
    const auto issues = static_cast<int>(failedResults(report.containerResults).size());
    // Data that stayed ends the run before anything is cleared, so the settings are still there
    // for another try.
    if (issues > 0) {
        report_ = report;
        setPhase({Phase::Kind::finishedWithIssues, SelfUninstallStep::trashProgram, issues, {}});
        return;
    }

    // The pointers refer to the callbacks inside the Run, which the caller's shared pointer keeps
    // alive during the loop.
    const std::array<std::pair<SelfUninstallStep, const std::function<void()>*>, 3> clearing{{
        {SelfUninstallStep::clearWidgetData, &dependencies.clearWidgetData},
        {SelfUninstallStep::clearSandboxBookmarks, &dependencies.clearSandboxBookmarks},
        {SelfUninstallStep::clearPreferences, &dependencies.clearPreferences},
    }};
    for (const auto& [step, action] : clearing) {
        setPhase({Phase::Kind::running, step, 0, {}});
        if (*action) (*action)();
        // Clearing the preferences is complete once their files have moved too, so
        // afterPreferences records that step. It comes last in the loop, so its phase stays
        // current while the files are being moved.
        if (step != SelfUninstallStep::clearPreferences) report.completedSteps.push_back(step);
    }
    // The preferences are no longer written: their file can go to the Trash and stay there.
    const std::vector<std::string> files =
        dependencies.preferenceFilePaths ? dependencies.preferenceFilePaths() : std::vector<std::string>{};
    if (files.empty()) {
        afterPreferences(run, {});
        return;
    }
    removeAll(run, files, localizedText("Novra app data"), [this, run](std::vector<OperationResult> results) {
        afterPreferences(run, std::move(results));
    });
}

void SelfUninstaller::afterPreferences(const std::shared_ptr<Run>& run,
                                       std::vector<OperationResult> results) {
    SelfUninstallReport& report = run->report;
    report.preferenceResults = std::move(results);
    // A preference file that stayed (kept by an exception, or a failed move) is left behind like any
    // data item: the run ends with its issues and Novra stays open, writing its settings there again.
    const auto issues = static_cast<int>(failedResults(report.preferenceResults).size());
    if (issues > 0) {
        // Called before the phase changes, so a listener that hears of the issues finds the
        // preferences being written again.
        if (run->dependencies.restorePreferences) run->dependencies.restorePreferences();
        report_ = report;
        setPhase({Phase::Kind::finishedWithIssues, SelfUninstallStep::clearPreferences, issues, {}});
        return;
    }
    // Reached when no preference file was refused or failed, including when there was none to
    // move.
    report.completedSteps.push_back(SelfUninstallStep::clearPreferences);

    setPhase({Phase::Kind::running, SelfUninstallStep::clearNotifications, 0, {}});
    if (run->dependencies.clearNotifications) run->dependencies.clearNotifications();
    report.completedSteps.push_back(SelfUninstallStep::clearNotifications);

    report_ = report;
    setPhase({Phase::Kind::finished, SelfUninstallStep::clearNotifications, 0, {}});

    terminationScheduled_ = true;
    // The action is scheduled after the finished phase was announced, so the end stays visible for
    // the two seconds of kTerminationDelay. Without both callbacks nothing is scheduled.
    if (run->dependencies.schedule && run->dependencies.terminateApp)
        run->dependencies.schedule(kTerminationDelay, run->dependencies.terminateApp);
}

std::vector<std::string> SelfUninstaller::containerItemPaths(const DataFolderRoots& roots) {
    // Sandboxed or not, only Novra's own folders: the home is the user's real one here, and its other
    // folders hold other programs' data.
    // Each base folder judged where it really leads: "novra" in the home or in a user folder is not Novra's.
    const EnvironmentLookup environment = [&roots](const std::string& name) -> std::optional<std::string> {
        const char* value = name == baseFolderVariable(BaseFolder::data)     ? roots.dataHome
                            : name == baseFolderVariable(BaseFolder::cache)  ? roots.cacheHome
                            : name == baseFolderVariable(BaseFolder::state)  ? roots.stateHome
                            : name == baseFolderVariable(BaseFolder::config) ? roots.configHome
                                                                             : nullptr;
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    std::vector<std::string> candidates;
    // The configuration folder is not among these: preference files have their own list and go
    // after the clearing steps.
    for (BaseFolder folder : {BaseFolder::data, BaseFolder::cache, BaseFolder::state}) {
        // A base folder that baseFolder turns down adds no candidate, so "/novra" is not appended
        // to a missing base.
        if (std::optional<std::string> base = baseFolder(folder, roots.home, environment))
            candidates.push_back(*base + "/novra");
    }
    std::vector<std::string> existing;
    for (const std::string& path : candidates) {
        // A link named "novra" counts as itself, wherever it leads; a path that cannot be examined
        // is left out.
        std::error_code error;
        if (std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found &&
            !error)
            existing.push_back(path);
    }
    return existing;
}

// Program files are not listed here; programOutcome tells about them.
std::vector<OperationResult> SelfUninstallReport::leftBehind() const {
    std::vector<OperationResult> left = SelfUninstaller::failedResults(containerResults);
    // failedResults returns a new list, so moving its items out leaves the report untouched.
    for (OperationResult& result : SelfUninstaller::failedResults(preferenceResults))
        left.push_back(std::move(result));
    return left;
}

// Used both for the issue count and for leftBehind(), so the number in the phase matches the items
// listed.
std::vector<OperationResult> SelfUninstaller::failedResults(const std::vector<OperationResult>& results) {
    std::vector<OperationResult> failed;
    for (const OperationResult& result : results) {
        if (result.outcome.kind == OperationOutcome::Kind::refusedProtected ||
            result.outcome.kind == OperationOutcome::Kind::failed)
            failed.push_back(result);
    }
    return failed;
}

}  // namespace novra
