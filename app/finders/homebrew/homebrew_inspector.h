#pragma once
// Finds disk space the Homebrew package manager no longer needs by reading its folders only: superseded
// versions of formulae and casks, formulae installed as dependencies that nothing needs any more, and the
// items of its download cache. It never runs Homebrew or any other program and never removes anything.

#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "app/core/model/candidate.h"
#include "app/engines/scan_control.h"

namespace novra {

class HomebrewInspector {
public:
    // The prefix when none of the candidates (kHomebrewPrefixCandidates) holds a "Cellar" folder.
    static constexpr std::string_view kFallbackPrefix = "/opt/homebrew";

    struct InstalledFormula {
        std::string name;                   // the formula's folder name in "Cellar"
        std::vector<std::string> versions;  // oldest first; the last is the one in use; never empty
        bool installedOnRequest = true;     // true when the receipt cannot be read
        std::vector<std::string> runtimeDependencies;  // short names, in receipt order
        bool receiptReadable = false;                  // the newest version's receipt could be read

        friend bool operator==(const InstalledFormula&, const InstalledFormula&) = default;
    };

    struct InstallReceipt {
        bool installedOnRequest = true;
        std::vector<std::string> runtimeDependencies;

        friend bool operator==(const InstallReceipt&, const InstallReceipt&) = default;
    };

    // `prefix` holds "Cellar" and "Caskroom".
    explicit HomebrewInspector(std::string prefix) : prefix_(std::move(prefix)) {}

    // locateHomebrewPrefix, else kFallbackPrefix.
    static std::string locatePrefix();
    static std::string locatePrefix(const std::vector<std::string>& candidates);

    const std::string& prefix() const { return prefix_; }

    // Every formula in "Cellar" with at least one visible version folder, sorted by name (byte order).
    // Reads the folders again on every call.
    std::vector<InstalledFormula> installedFormulae() const;

    // The four scans below share this: nothing when the stop is already requested; after a stop request
    // during the scan, the remaining candidates come without a size and the result is stopped. Progress:
    // stage measuring, items = candidates made, bytes = their sizes.

    // The folders of every version but the newest of each formula, formulae by name, oldest first.
    ScanResult<std::vector<Candidate>> oldFormulaVersions(ScanControl control = {}) const;
    // The same for the casks of "Caskroom", casks in listing order.
    ScanResult<std::vector<Candidate>> caskCandidates(ScanControl control = {}) const;
    // One candidate per unused formula (its whole folder), by name. Nothing when some receipt cannot be
    // read, since the formula behind it might need any of the others.
    ScanResult<std::vector<Candidate>> orphanedDependencies(ScanControl control = {}) const;
    // One candidate per visible entry of `folder`, in listing order, with the caller's category, reason
    // (already in the interface language) and risk. Nothing when `folder` cannot be listed.
    ScanResult<std::vector<Candidate>> downloadCache(const std::string& folder,
                                                     const CleanCategoryID& category,
                                                     const std::string& reason, RiskLevel risk,
                                                     ScanControl control = {}) const;

    // The steps the operations above are made of.

    // The formula of one "Cellar" entry; nothing for a hidden name, an entry that cannot be listed as a
    // folder, or one without visible versions.
    std::optional<InstalledFormula> readFormula(const std::string& name) const;
    // The on-request flag (true when missing or not a Boolean) and the dependencies' short names (the part
    // after the last "/" of each "full_name") of an INSTALL_RECEIPT.json; nothing when the file cannot be
    // read or its top level is not a JSON object.
    static std::optional<InstallReceipt> readInstallReceipt(const std::string& path);
    // The old versions of one cask, oldest first.
    std::vector<Candidate> caskVersionCandidates(const std::string& caskName,
                                                 const ScanControl& control = {}) const;
    // The names no formula installed on request needs, directly or through others, in byte order; empty
    // when some formula's receipt could not be read.
    static std::vector<std::string> unusedFormulaNames(const std::vector<InstalledFormula>& formulae);
    // The allocated bytes of a file, or of the files below a folder (hidden ones included, packages such
    // as a cask's application bundle entered, links not followed). Nothing when unreadable, or when `stop` is
    // requested during the walk.
    static std::optional<std::int64_t> allocatedSize(const std::string& path, std::stop_token stop = {});
    // True when version `a` is older than `b`: parts split at ".", "_", "-" and "+", compared in turn,
    // numbers by value; two versions whose first differing parts are equal numbers ("07", "7") are unordered.
    static bool versionPrecedes(std::string_view a, std::string_view b);
    // `names` sorted by versionPrecedes, unordered ones kept in the order given.
    static void sortVersions(std::vector<std::string>& names);

private:
    std::string cellar() const;
    std::string caskroom() const;

    std::string prefix_;
};

}  // namespace novra
