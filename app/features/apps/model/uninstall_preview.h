#pragma once
// What the uninstaller shows of one application before anything is removed: its own files and leftovers
// (protected ones included, never removed), and whether it was running when the preview was built; and
// the progress of quitting it.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/apps/installed_application.h"
#include "app/core/model/candidate.h"

namespace novra {

struct UninstallPreview {
    InstalledApplication app;
    // In the order the finder gave them.
    std::vector<Candidate> candidates;
    bool isRunning = false;

    // The standardised bundle path: two previews of one bundle share it.
    std::string identity() const { return app.identity(); }
    // The candidates without a protection reason, in order: the only ones ever handed to the remover.
    std::vector<Candidate> candidatesToRemove() const;
    // The known sizes of candidatesToRemove; an unknown size adds nothing.
    std::int64_t totalBytesToRemove() const;
    // How many candidates carry a protection reason.
    std::int64_t protectedCandidateCount() const;
    // Whether confirming does anything: something to move, or a user Flatpak that Flatpak uninstalls.
    bool hasWork() const;
    // The file whose move makes the uninstall complete: the app's first own file; empty when only its
    // data can go.
    std::string bundlePath() const;

    friend bool operator==(const UninstallPreview&, const UninstallPreview&) = default;
};

// How far asking a running application to quit has gone. Only `idle` and `failed` are set: an uninstall
// never quits an application itself, it refuses while the application runs.
struct QuitPhase {
    enum class Kind { idle, asking, forcing, failed };
    Kind kind = Kind::idle;
    QString message;  // only for `failed`, already in the interface language

    static QuitPhase idle() { return {}; }
    static QuitPhase failed(QString message) { return {Kind::failed, std::move(message)}; }

    friend bool operator==(const QuitPhase&, const QuitPhase&) = default;
};

}  // namespace novra
