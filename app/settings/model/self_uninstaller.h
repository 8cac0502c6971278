#pragma once
// Removes what Novra created for this user, then Novra's program files when the user installed them under
// the home, and quits: a fixed sequence of steps whose progress the uninstall sheet shows. What moves and
// what stays is decided before anything moves (see SelfInstallation). Nothing is deleted for good: every file
// goes to the Trash through the remover the caller hands in (a coordinator that keeps no history); the other
// steps clear widget data, saved folder access, preferences and notifications and stop the automatic cleanup.

#include <QObject>
#include <QString>
#include <array>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/core/model/operation_outcome.h"

namespace novra {

enum class SelfUninstallStep {
    stopBackgroundWork,
    removeAppData,
    trashProgram,
    clearWidgetData,
    clearSandboxBookmarks,
    clearPreferences,
    clearNotifications
};

inline constexpr std::array<SelfUninstallStep, 7> kAllSelfUninstallSteps{
    SelfUninstallStep::stopBackgroundWork,    SelfUninstallStep::removeAppData,
    SelfUninstallStep::trashProgram,          SelfUninstallStep::clearWidgetData,
    SelfUninstallStep::clearSandboxBookmarks, SelfUninstallStep::clearPreferences,
    SelfUninstallStep::clearNotifications};

// Where this Novra is installed, which decides what becomes of its program files.
struct SelfInstallation {
    enum class Kind {
        // Installed by the user under the home (`cmake --install` to ~/.local): its files go to the Trash.
        underHome,
        // A package manager's: it removes the program with `removalCommand`.
        packaged,
        // Installed under a system prefix by an administrator: `removalCommand` removes its files.
        systemPrefix,
        // Run from a build folder or a copy that no install put there: only the data goes.
        notInstalled,
    };
    Kind kind = Kind::notInstalled;
    std::string prefix;
    // The files its install put below the prefix that exist now, in install order.
    std::vector<std::string> programPaths;
    std::string removalCommand;
    // Installed under the home, but its files may not be moved (the reason); they stay.
    std::string keptReason;
    // The folders of `kInstalledProgramFolders` below the prefix that exist now, in that order.
    std::vector<std::string> programFolders;

    // Whether the run moves the program files.
    bool movesProgram() const {
        return kind == Kind::underHome && keptReason.empty() && !programPaths.empty();
    }
    friend bool operator==(const SelfInstallation&, const SelfInstallation&) = default;
};

// The paths, relative to the install prefix, that installing Novra puts there (see the install rules).
inline constexpr std::array<const char*, 9> kInstalledProgramFiles{
    "bin/novra",
    "bin/novra-widgets",
    "share/novra",
    "share/applications/novra.desktop",
    "share/applications/novra-widgets.desktop",
    "share/icons/hicolor/scalable/apps/novra.svg",
    "libexec/novra",
    "lib/systemd/system/novra-privileged.socket",
    "lib/systemd/system/novra-privileged.service",
};

// The folders below the prefix that installing Novra makes for those files alone, each before the folders
// inside it. Once the program files went, each that holds nothing but such folders, themselves left empty,
// goes too (taking them along); the shared places the install writes into (bin, share/applications, lib,
// share/icons/hicolor) stay whatever they hold.
inline constexpr std::array<const char*, 5> kInstalledProgramFolders{
    "libexec", "lib/systemd", "lib/systemd/system", "share/icons/hicolor/scalable",
    "share/icons/hicolor/scalable/apps"};

// The installation of the program at `executable` (links resolved): installed when it is
// "<prefix>/bin/novra" beside "<prefix>/share/applications/novra.desktop". A package whose file list in
// `dpkgInfoFolder` ("<package>[:<arch>].list") names the executable owns it; otherwise a prefix at or below
// `home` is the user's, any other an administrator's.
SelfInstallation findSelfInstallation(const std::string& executable, const std::string& home,
                                      const std::string& dpkgInfoFolder = "/var/lib/dpkg/info");

// The step of raw value 0…6; none otherwise.
std::optional<SelfUninstallStep> selfUninstallStepFromRaw(int raw);
// The step's title in the interface language ("Moving app data to the Trash").
QString title(SelfUninstallStep step);

struct SelfUninstallReport {
    // What became of the program files: moved, not moved (installed otherwise, or gone), or a reason.
    struct ProgramOutcome {
        enum class Kind { trashed, notInstalled, refused, failed };
        Kind kind = Kind::notInstalled;
        std::string text;
        friend bool operator==(const ProgramOutcome&, const ProgramOutcome&) = default;
    };
    SelfInstallation installation;
    std::vector<SelfUninstallStep> completedSteps;
    std::vector<OperationResult> containerResults;
    ProgramOutcome programOutcome;
    // The install's folders handed to the remover once the program files went and they were left empty.
    std::vector<OperationResult> folderResults;
    // The preference files handed to the remover once everything else was cleared.
    std::vector<OperationResult> preferenceResults;
    // The data items and preference files that stayed, refused or failed, in removal order.
    std::vector<OperationResult> leftBehind() const;
};

class SelfUninstaller : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kCategory = "self.uninstall";
    static constexpr std::chrono::milliseconds kTerminationDelay{2000};

    struct Phase {
        enum class Kind { idle, running, finished, finishedWithIssues, failed };
        Kind kind = Kind::idle;
        SelfUninstallStep step = SelfUninstallStep::stopBackgroundWork;  // while running
        int issueCount = 0;                                              // finishedWithIssues
        QString message;                                                 // failed
        friend bool operator==(const Phase&, const Phase&) = default;
    };

    // Removals in order, on another thread; the results come back in `done` on the main thread.
    using RemovalWork = std::function<std::vector<OperationResult>()>;
    using RemovalDone = std::function<void(std::vector<OperationResult>)>;

    // Everything the run does outside the remover; the application's are built by the sheet.
    struct Dependencies {
        // Moves one item to the Trash (never for good) and answers its outcome. Called where
        // `inBackground` runs the work, so it must not touch the main thread's objects.
        std::function<OperationOutcome(const Candidate&)> remove;
        // True when the run was asked to stop: checked before each removal, where `remove` runs.
        std::function<bool()> cancelled;
        // Runs `work` off the main thread and hands its value to `done` on the main thread; empty: both
        // at once, on the caller's thread (tests).
        std::function<void(RemovalWork work, RemovalDone done)> inBackground;
        std::function<void()> stopBackgroundWork;
        std::function<void()> clearNotifications;
        std::function<void()> clearWidgetData;
        std::function<void()> clearSandboxBookmarks;
        // Stops the preferences being written to their file, which `preferenceFilePaths` then names
        // for the Trash.
        std::function<void()> clearPreferences;
        std::function<std::vector<std::string>()> preferenceFilePaths;
        // Undoes `clearPreferences` when a preference file stayed: Novra stays open, so its settings are
        // written to that file again.
        std::function<void()> restorePreferences;
        // The data folders that exist now, in removal order.
        std::function<std::vector<std::string>()> containerItemPaths;
        // Where Novra is installed, with the refusal of its program files decided (read once, before
        // anything moves).
        std::function<SelfInstallation()> installation;
        std::function<void(const std::string&)> revealInFileManager;
        std::function<void()> terminateApp;
        // Runs the action once after the delay, on the main thread (a timer; tests record it).
        std::function<void(std::chrono::milliseconds, std::function<void()>)> schedule;
    };

    explicit SelfUninstaller(QObject* parent = nullptr);

    // Runs every step in order from `idle`, `finishedWithIssues` or `failed`; does nothing while running
    // or once finished. Returns once the run waits for its first removal (or has ended): the phase and
    // the report say where it stands.
    void run(const Dependencies& dependencies);

    const Phase& phase() const { return phase_; }
    const std::optional<SelfUninstallReport>& report() const { return report_; }
    bool terminationScheduled() const { return terminationScheduled_; }

    // Where the data folders are looked for: the home folder and the values of XDG_DATA_HOME,
    // XDG_CACHE_HOME and XDG_STATE_HOME (null or relative: the usual folders below the home), each judged
    // by novra::baseFolder; XDG_CONFIG_HOME names the user folders they are judged against.
    struct DataFolderRoots {
        std::string home;
        const char* dataHome = nullptr;
        const char* cacheHome = nullptr;
        const char* stateHome = nullptr;
        const char* configHome = nullptr;
    };
    // The folders that exist among Novra's own (history, caches, state), in removal order. A sandboxed
    // Novra has no container of its own: it lists the same folders, never the home's others.
    static std::vector<std::string> containerItemPaths(const DataFolderRoots& roots);
    // The refused and failed results, in order.
    static std::vector<OperationResult> failedResults(const std::vector<OperationResult>& results);

signals:
    void phaseChanged();

private:
    struct Run;
    void setPhase(Phase phase);
    // Removes `paths` in order through the run's remover, then continues with `then` on this thread. A
    // path that `onlyIf` (when given) turns down just before its turn is left alone, with no result.
    void removeAll(const std::shared_ptr<Run>& run, const std::vector<std::string>& paths,
                   const QString& reason, std::function<void(std::vector<OperationResult>)> then,
                   std::function<bool(const std::string&)> onlyIf = {});
    void afterData(const std::shared_ptr<Run>& run, std::vector<OperationResult> results);
    void afterProgram(const std::shared_ptr<Run>& run, std::optional<std::vector<OperationResult>> results);
    void afterProgramFolders(const std::shared_ptr<Run>& run);
    void afterPreferences(const std::shared_ptr<Run>& run, std::vector<OperationResult> results);

    Phase phase_;
    std::optional<SelfUninstallReport> report_;
    bool terminationScheduled_ = false;
};

}  // namespace novra
