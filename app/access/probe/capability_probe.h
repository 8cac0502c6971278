#pragma once
// A self-test of what the running application may read on this machine, above all when sandboxed: one
// check per system reading and per folder Novra works in (the home's settings, cache and data folders,
// the installed applications' entries, the system caches and the package manager's downloads, and the
// Flatpak, Snap and Homebrew folders where they exist). Each says whether it works, works in part, is
// blocked or does not apply, with a short sample of what it read. The capability
// centre shows the results and copies the plain-text report. Changes nothing and keeps nothing.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace novra {

class CapabilityProbe {
public:
    enum class Outcome { works, degraded, blocked, notApplicable };

    // The home folder whose readability is tested; the capability centre passes the real one.
    struct ProbeCapabilities {
        std::string homeURL;
    };

    struct Result {
        std::string id;     // fixed, never localized
        std::string title;  // in the interface language at the moment the check ran
        std::string api;    // the system source or folder the check exercises
        Outcome outcome = Outcome::blocked;
        std::optional<std::string> sample = std::nullopt;  // what was read, or the error number met

        friend bool operator==(const Result&, const Result&) = default;
    };

    struct Report {
        std::vector<Result> results;  // the checks in their fixed order
        bool isSandboxed = false;

        std::size_t worksCount() const;
        // Degraded and not-applicable results count in neither.
        std::size_t blockedCount() const;
        // A heading, the sandbox line, an empty line, then one line per result; lines end in a line feed
        // but the last. Only the check titles follow the interface language.
        std::string textReport() const;
    };

    // Where the checks read; tests give a fixture machine.
    struct Sources {
        std::string root = "/";  // below it: proc/, sys/ and the system folders that are listed
        // The Homebrew folder to test; `homebrewPrefix()` when empty.
        std::function<std::string()> homebrewPrefix = nullptr;
    };

    // Runs the checks one after another. Never throws; every failure is its own check's verdict.
    static Report run(const ProbeCapabilities& capabilities);
    static Report run(const ProbeCapabilities& capabilities, const Sources& sources);

    // "works", "degraded", "blocked", "notApplicable".
    static std::string_view rawValue(Outcome outcome);
    // "Works", "Degraded", "Blocked", "Not applicable", in the interface language.
    static std::string localizedTitle(Outcome outcome);

    // Lists the folder at `path`: works with entries, degraded when empty (sample "<count> entries");
    // not applicable, without a sample, when there is no such folder; blocked with "error <errno>" when it
    // cannot be listed. `title` is the English key.
    static Result folderCheck(std::string id, std::string_view title, std::string api,
                              const std::string& path);
};

}  // namespace novra
