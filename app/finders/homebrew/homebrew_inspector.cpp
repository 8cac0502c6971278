/*
 * Finds removable leftovers of a Homebrew installation by reading its folders directly: superseded
 * formula and cask versions, formulae that nothing needs any longer, and the entries of a download
 * cache folder. The formula scans first build a list from the Cellar, in which the versions are
 * sorted oldest first and the receipt of the last one tells who asked for the formula and what it
 * depends on. That sorting decides what is kept, since the last version is treated as the one in
 * use and the earlier ones are offered. The findings become candidates through one helper that
 * measures them and reports progress to the scan control. Nothing is deleted here, and folders
 * that cannot be listed simply give no candidates.
 */
#include "app/finders/homebrew/homebrew_inspector.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "app/core/language/localized.h"
#include "app/core/safety/homebrew_prefix.h"
#include "platform/fs/directory_enumerator.h"
#include "platform/fs/directory_listing.h"
#include "platform/fs/entry_info.h"
#include "platform/fs/path_rules.h"
#include "platform/fs/whole_file.h"
#include "platform/plist/property_list.h"

namespace novra {
namespace {

// The placeholders are filled in order, first the formula name and then the version kept, so a
// changed text must keep that order or the arguments in oldFormulaVersions must change with it.
constexpr std::string_view kOldFormulaReason = "Old version of %@ — version %@ is installed and in use.";
constexpr std::string_view kOldCaskReason = "Old version of the %@ app — version %@ is installed.";
constexpr std::string_view kUnusedReason =
    "%@ was installed as a dependency and nothing installed needs it anymore.";

bool isHidden(std::string_view name) { return name.starts_with('.'); }

// A plain ASCII test that, unlike std::isdigit, is also defined for negative char values, which
// bytes of non-ASCII folder names can have.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Cuts at every '.', '_', '-' and '+', so "1.2.3_1" gives "1", "2", "3", "1". Adjacent separators
// give an empty part, and an empty version gives one empty part. The parts are views into the
// argument, which must outlive them.
std::vector<std::string_view> versionParts(std::string_view version) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    // Runs one step past the last character so that the final part, which no separator closes, is
    // pushed too.
    for (std::size_t i = 0; i <= version.size(); ++i) {
        if (i == version.size() || version[i] == '.' || version[i] == '_' || version[i] == '-' ||
            version[i] == '+') {
            parts.push_back(version.substr(start, i - start));
            start = i + 1;
        }
    }
    return parts;
}

// Accepts digits only, so signs, blanks and an empty part give nothing. A number too large for 64
// bits also gives nothing, and versionPrecedes then falls back to numericCompare, which has no
// such limit.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    if (text.empty() || !std::all_of(text.begin(), text.end(), isDigit)) {
        return std::nullopt;
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// Byte order, except that runs of digits compare by their value ("a9" before "a10"; "07" equals "7").
int numericCompare(std::string_view a, std::string_view b) {
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA])) ++endA;
            while (endB < b.size() && isDigit(b[endB])) ++endB;
            // Leading zeros are dropped but one digit always stays, so "007" becomes "7" and "000"
            // becomes "0".
            std::string_view runA = a.substr(i, endA - i);
            std::string_view runB = b.substr(j, endB - j);
            while (runA.size() > 1 && runA.front() == '0') runA.remove_prefix(1);
            while (runB.size() > 1 && runB.front() == '0') runB.remove_prefix(1);
            // Without leading zeros the longer run is the larger number, and runs of equal length
            // compare as text just as they do by value. No conversion is made, so runs of any
            // length work: "9" against "10" is decided by length 1 against 2.
            if (runA.size() != runB.size()) {
                return runA.size() < runB.size() ? -1 : 1;
            }
            if (const int order = runA.compare(runB); order != 0) {
                return order < 0 ? -1 : 1;
            }
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j]) {
            // Compared as unsigned so that bytes above 0x7F sort after ASCII on platforms where
            // char is signed.
            return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
        }
        ++i;
        ++j;
    }
    // Both texts ended together without a difference, which includes pairs such as "07" and "7"
    // that are not identical.
    if (i == a.size() && j == b.size()) {
        return 0;
    }
    // One text is the beginning of the other, and the shorter comes first: "rc" before "rc1".
    return i == a.size() ? -1 : 1;
}

// Identity and size are read while the path is still intact, because building the candidate moves
// it away. A size that could not be measured counts as zero bytes in the progress but stays empty
// in the candidate, so that unknown is not mistaken for empty.
Candidate makeCandidate(std::string path, CleanCategoryID category, std::string reason, RiskLevel risk,
                        const ScanControl& control) {
    std::optional<fs::EntryIdentity> identity = fs::entryIdentity(path);
    std::optional<std::int64_t> size = HomebrewInspector::allocatedSize(path, control.stopToken());
    control.addItems(1);
    control.addBytes(size.value_or(0));
    return Candidate{.id = Uuid::random(),
                     .path = std::move(path),
                     .sizeInBytes = size,
                     .category = std::move(category),
                     .reason = std::move(reason),
                     .risk = risk,
                     .isRebuildable = true,
                     .requiresAdmin = false,
                     .removalMode = RemovalMode::trash,
                     .protectionReason = std::nullopt,
                     .identity = identity};
}

}  // namespace

std::string HomebrewInspector::locatePrefix() {
    return locatePrefix({std::begin(kHomebrewPrefixCandidates), std::end(kHomebrewPrefixCandidates)});
}

// The result is never empty unless the fallback is: when none of the candidates is accepted, the
// fixed prefix is used, and its missing folders then just list as nothing.
std::string HomebrewInspector::locatePrefix(const std::vector<std::string>& candidates) {
    std::string prefix = locateHomebrewPrefix(candidates);
    return prefix.empty() ? std::string(kFallbackPrefix) : prefix;
}

std::string HomebrewInspector::cellar() const { return fs::appendingPathComponent(prefix_, "Cellar"); }

std::string HomebrewInspector::caskroom() const { return fs::appendingPathComponent(prefix_, "Caskroom"); }

// The first pair of parts whose text differs decides, and later parts are not looked at. "1.9"
// precedes "1.10" because 9 < 10 as numbers. Where only the text differs, as in "07" and "7",
// neither version precedes the other.
bool HomebrewInspector::versionPrecedes(std::string_view a, std::string_view b) {
    const std::vector<std::string_view> partsA = versionParts(a);
    const std::vector<std::string_view> partsB = versionParts(b);
    const std::size_t count = std::max(partsA.size(), partsB.size());
    for (std::size_t i = 0; i < count; ++i) {
        // The shorter version is padded with empty parts. An empty part is no number, so it goes
        // through numericCompare and sorts first: "1.2" precedes "1.2.0".
        const std::string_view partA = i < partsA.size() ? partsA[i] : std::string_view();
        const std::string_view partB = i < partsB.size() ? partsB[i] : std::string_view();
        if (partA == partB) {
            continue;
        }
        const std::optional<std::int64_t> numberA = decimalInteger(partA);
        const std::optional<std::int64_t> numberB = decimalInteger(partB);
        if (numberA && numberB) {
            return *numberA < *numberB;
        }
        return numericCompare(partA, partB) < 0;
    }
    return false;
}

void HomebrewInspector::sortVersions(std::vector<std::string>& names) {
    // Insertion sort: the order has unordered pairs that are not transitive ("07.1", "7.2", "7.1"), which
    // the standard sorts do not allow; version lists are short.
    for (std::size_t i = 1; i < names.size(); ++i) {
        std::size_t j = i;
        // Walks left while the new name precedes its neighbour and stops at the first one it does
        // not precede, so names with no order between them keep their relative places.
        while (j > 0 && versionPrecedes(names[i], names[j - 1])) {
            --j;
        }
        if (j != i) {
            // Moves names[i] to position j and shifts the names between one place right. For
            // "1.9", "2.0", "1.10" at i = 2, j ends at 1 and the result is "1.9", "1.10", "2.0".
            std::rotate(names.begin() + static_cast<std::ptrdiff_t>(j),
                        names.begin() + static_cast<std::ptrdiff_t>(i),
                        names.begin() + static_cast<std::ptrdiff_t>(i) + 1);
        }
    }
}

// An empty result means the receipt is unreadable or not a JSON object, which later blocks the
// search for unused formulae. A missing or wrongly typed field does not count as that: it leaves
// the receipt's default in place.
std::optional<HomebrewInspector::InstallReceipt> HomebrewInspector::readInstallReceipt(
    const std::string& path) {
    std::optional<std::string> content = fs::readWholeFile(path);
    if (!content) {
        return std::nullopt;
    }
    // With exceptions turned off, malformed JSON yields a discarded value, which the object test
    // below rejects.
    const nlohmann::json document = nlohmann::json::parse(*content, nullptr, false);
    if (!document.is_object()) {
        return std::nullopt;
    }
    InstallReceipt receipt;
    if (auto flag = document.find("installed_on_request"); flag != document.end() && flag->is_boolean()) {
        receipt.installedOnRequest = flag->get<bool>();
    }
    auto dependencies = document.find("runtime_dependencies");
    // The list is taken only if all its items are objects; inside such a list, an item without a
    // textual full_name is skipped on its own.
    if (dependencies != document.end() && dependencies->is_array() &&
        std::all_of(dependencies->begin(), dependencies->end(),
                    [](const nlohmann::json& item) { return item.is_object(); })) {
        for (const nlohmann::json& dependency : *dependencies) {
            auto fullName = dependency.find("full_name");
            if (fullName == dependency.end() || !fullName->is_string()) {
                continue;
            }
            const std::string& text = fullName->get_ref<const std::string&>();
            // Keeps what follows the last slash, so "homebrew/core/openssl@3" becomes "openssl@3".
            // The walk in unusedFormulaNames matches these against Cellar folder names, which
            // carry no tap.
            const std::size_t slash = text.rfind('/');
            receipt.runtimeDependencies.push_back(slash == std::string::npos ? text : text.substr(slash + 1));
        }
    }
    return receipt;
}

std::optional<HomebrewInspector::InstalledFormula> HomebrewInspector::readFormula(
    const std::string& name) const {
    if (isHidden(name)) {
        return std::nullopt;
    }
    const std::string folder = fs::appendingPathComponent(cellar(), name);
    std::optional<std::vector<std::string>> versions = fs::listVisibleNames(folder);
    if (!versions || versions->empty()) {
        return std::nullopt;
    }
    // Must come before the receipt is read and the list is stored: from here on, back() means the
    // newest version, for this method and for oldFormulaVersions.
    sortVersions(*versions);
    const std::optional<InstallReceipt> receipt = readInstallReceipt(fs::appendingPathComponent(
        fs::appendingPathComponent(folder, versions->back()), "INSTALL_RECEIPT.json"));
    // Without a receipt the formula counts as requested by the user, and receiptReadable records
    // that this is an assumption. The versions are moved only now, after back() was used for the
    // receipt path.
    InstalledFormula formula{.name = name,
                             .versions = std::move(*versions),
                             .installedOnRequest = true,
                             .runtimeDependencies = {},
                             .receiptReadable = receipt.has_value()};
    if (receipt) {
        formula.installedOnRequest = receipt->installedOnRequest;
        formula.runtimeDependencies = receipt->runtimeDependencies;
    }
    return formula;
}

std::vector<HomebrewInspector::InstalledFormula> HomebrewInspector::installedFormulae() const {
    std::vector<InstalledFormula> formulae;
    std::error_code error;
    std::optional<std::vector<fs::DirectoryEntry>> entries = fs::listDirectory(cellar(), error);
    if (!entries) {
        return formulae;
    }
    for (const fs::DirectoryEntry& entry : *entries) {
        if (std::optional<InstalledFormula> formula = readFormula(entry.name)) {
            formulae.push_back(std::move(*formula));
        }
    }
    // Directory order is arbitrary; sorting by name makes the order of the old-version candidates
    // repeatable.
    std::stable_sort(formulae.begin(), formulae.end(),
                     [](const InstalledFormula& a, const InstalledFormula& b) { return a.name < b.name; });
    return formulae;
}

ScanResult<std::vector<Candidate>> HomebrewInspector::oldFormulaVersions(ScanControl control) const {
    control.setStage(ScanStage::measuring);
    std::vector<Candidate> candidates;
    if (control.stopRequested()) return control.finish(std::move(candidates));
    for (const InstalledFormula& formula : installedFormulae()) {
        const std::string folder = fs::appendingPathComponent(cellar(), formula.name);
        const std::string reason = localized(kOldFormulaReason, {formula.name, formula.versions.back()});
        // Stops before the last, newest version. With "1.9", "1.10", "2.0" the first two are
        // offered and the reason names "2.0"; a formula with one version gives nothing.
        for (std::size_t i = 0; i + 1 < formula.versions.size(); ++i) {
            candidates.push_back(makeCandidate(fs::appendingPathComponent(folder, formula.versions[i]),
                                               CleanCategoryID::homebrewOldVersions(), reason,
                                               RiskLevel::moderate, control));
        }
    }
    return control.finish(std::move(candidates));
}

// Casks are judged by their version folders alone, without a receipt. At least two visible
// versions are needed, since the newest is kept.
std::vector<Candidate> HomebrewInspector::caskVersionCandidates(const std::string& caskName,
                                                                const ScanControl& control) const {
    std::vector<Candidate> candidates;
    if (isHidden(caskName)) {
        return candidates;
    }
    const std::string folder = fs::appendingPathComponent(caskroom(), caskName);
    std::optional<std::vector<std::string>> versions = fs::listVisibleNames(folder);
    if (!versions || versions->size() < 2) {
        return candidates;
    }
    sortVersions(*versions);
    const std::string reason = localized(kOldCaskReason, {caskName, versions->back()});
    for (std::size_t i = 0; i + 1 < versions->size(); ++i) {
        candidates.push_back(makeCandidate(fs::appendingPathComponent(folder, (*versions)[i]),
                                           CleanCategoryID::homebrewCaskVersions(), reason,
                                           RiskLevel::moderate, control));
    }
    return candidates;
}

ScanResult<std::vector<Candidate>> HomebrewInspector::caskCandidates(ScanControl control) const {
    control.setStage(ScanStage::measuring);
    std::vector<Candidate> candidates;
    if (control.stopRequested()) return control.finish(std::move(candidates));
    std::error_code error;
    std::optional<std::vector<fs::DirectoryEntry>> entries = fs::listDirectory(caskroom(), error);
    if (!entries) return control.finish(std::move(candidates));
    for (const fs::DirectoryEntry& entry : *entries) {
        std::vector<Candidate> versions = caskVersionCandidates(entry.name, control);
        std::move(versions.begin(), versions.end(), std::back_inserter(candidates));
    }
    return control.finish(std::move(candidates));
}

// Marks whatever can be reached from the requested formulae through runtime dependencies and
// returns the rest. If a is requested and needs b, while c is not requested and needs d, then c
// and d are both returned, because a dependency of an unused formula is not kept by it.
std::vector<std::string> HomebrewInspector::unusedFormulaNames(
    const std::vector<InstalledFormula>& formulae) {
    // A formula whose receipt cannot be read counts as wanted, yet its dependencies are unknown: offering
    // any formula as unused could then take one that it needs.
    if (std::any_of(formulae.begin(), formulae.end(),
                    [](const InstalledFormula& formula) { return !formula.receiptReadable; })) {
        return {};
    }
    // The keys, and the stack below, are views into the strings of formulae, which must stay
    // unchanged during the walk.
    std::map<std::string_view, const InstalledFormula*> index;
    for (const InstalledFormula& formula : formulae) {
        index.emplace(formula.name, &formula);
    }
    std::vector<std::string_view> stack;
    for (const auto& [name, formula] : index) {
        if (formula->installedOnRequest) {
            stack.push_back(name);
        }
    }
    std::set<std::string, std::less<>> visited;
    while (!stack.empty()) {
        const std::string_view name = stack.back();
        stack.pop_back();
        // A name reached a second time is dropped, so shared dependencies are expanded once and
        // dependency cycles end.
        if (!visited.emplace(name).second) {
            continue;
        }
        // A dependency may name a formula that has no entry in the Cellar list; it is marked but
        // leads nowhere.
        if (auto found = index.find(name); found != index.end()) {
            for (const std::string& dependency : found->second->runtimeDependencies) {
                stack.push_back(dependency);
            }
        }
    }
    // The names are copied into owned strings, because orphanedDependencies passes a temporary
    // list that is gone before its loop runs.
    std::vector<std::string> unused;
    for (const auto& [name, formula] : index) {
        if (!visited.contains(name)) {
            unused.emplace_back(name);
        }
    }
    return unused;
}

ScanResult<std::vector<Candidate>> HomebrewInspector::orphanedDependencies(ScanControl control) const {
    control.setStage(ScanStage::measuring);
    std::vector<Candidate> candidates;
    if (control.stopRequested()) return control.finish(std::move(candidates));
    for (const std::string& name : unusedFormulaNames(installedFormulae())) {
        // The candidate is the formula's whole folder with all its versions, not a single version
        // as in oldFormulaVersions.
        candidates.push_back(makeCandidate(fs::appendingPathComponent(cellar(), name),
                                           CleanCategoryID::homebrewUnused(),
                                           localized(kUnusedReason, {name}), RiskLevel::moderate, control));
    }
    return control.finish(std::move(candidates));
}

// Category, reason and risk come from the caller and apply alike to all visible entries directly
// in the folder; a subfolder becomes one candidate measured as a whole.
ScanResult<std::vector<Candidate>> HomebrewInspector::downloadCache(const std::string& folder,
                                                                    const CleanCategoryID& category,
                                                                    const std::string& reason, RiskLevel risk,
                                                                    ScanControl control) const {
    control.setStage(ScanStage::measuring);
    std::vector<Candidate> candidates;
    if (control.stopRequested()) return control.finish(std::move(candidates));
    std::optional<std::vector<std::string>> names = fs::listVisibleNames(folder);
    if (!names) return control.finish(std::move(candidates));
    for (const std::string& name : *names) {
        candidates.push_back(
            makeCandidate(fs::appendingPathComponent(folder, name), category, reason, risk, control));
    }
    return control.finish(std::move(candidates));
}

// Sums the allocated space rather than the file lengths. Nothing is returned when the path has no
// readable entry, its top folder cannot be read or a stop is requested, so a partial sum after a
// stop is not passed off as the size.
std::optional<std::int64_t> HomebrewInspector::allocatedSize(const std::string& path, std::stop_token stop) {
    std::error_code error;
    const std::optional<fs::EntryInfo> info = fs::entryInfo(path, error);
    if (!info) {
        return std::nullopt;
    }
    if (!info->isDirectory()) {
        return static_cast<std::int64_t>(info->allocatedSize);
    }
    bool rootUnreadable = false;
    // Hidden entries and package contents are included, since they are part of what removing the
    // folder would take. A failure below the top folder is tolerated and only leaves that part out
    // of the total.
    fs::DirectoryEnumerator walk(path, {.skipHidden = false, .skipPackageContents = false},
                                 [&](const std::string& failed, std::error_code) {
                                     if (failed == path) rootUnreadable = true;
                                 });
    std::int64_t total = 0;
    while (const fs::DirectoryEnumerator::Entry* entry = walk.next()) {
        if (stop.stop_requested()) {
            return std::nullopt;
        }
        if (!entry->info.isDirectory()) {
            total += static_cast<std::int64_t>(entry->info.allocatedSize);
        }
    }
    // Checked after the walk because the callback may report the failure during it; otherwise an
    // unreadable folder would look like one of zero bytes.
    if (rootUnreadable) {
        return std::nullopt;
    }
    return total;
}

}  // namespace novra
