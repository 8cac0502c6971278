#pragma once
// Turns the rules of the cleanup catalog into removal candidates: lists the direct entries of each rule's
// folders, keeps those that pass the rule's name and age filters, measures them, and gives every entry the
// safety policy would refuse its protection reason. Reports folders it cannot list; never removes anything.
// Rules nest (the caches folder holds the browsers' caches): within one run each path is offered once, by
// the most specific rule, so no byte is counted twice and no entry holds another category's files. An
// entry that holds another rule's folder is offered in pieces: what lies beside that folder under its own
// rule, the folder through the rule that names it.

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <unordered_set>
#include <variant>
#include <vector>

#include "app/core/catalog/clean_rule.h"
#include "app/core/model/candidate.h"
#include "app/core/model/path_set.h"
#include "app/core/safety/app_protection_policy.h"
#include "app/core/safety/path_policy.h"
#include "app/engines/scan_control.h"
#include "app/engines/sizer/fast_directory_sizer.h"
#include "platform/async/channel.h"
#include "platform/async/serial_executor.h"
#include "platform/fs/entry_info.h"
#include "platform/time/date.h"

namespace novra {

class CleanScanner {
public:
    // One scan event: an entry that passed its rule's filters, or a rule folder that exists but could not
    // be listed (its path as expanded).
    class Event {
    public:
        struct InaccessibleRoot {
            std::string path;
            friend bool operator==(const InaccessibleRoot&, const InaccessibleRoot&) = default;
        };

        static Event candidate(Candidate candidate) { return Event(std::move(candidate)); }
        static Event inaccessibleRoot(std::string path) { return Event(InaccessibleRoot{std::move(path)}); }

        bool isCandidate() const { return std::holds_alternative<Candidate>(value_); }
        // The payload of the matching case; calling the other one is a programming error.
        const Candidate& candidate() const { return std::get<Candidate>(value_); }
        Candidate& candidate() { return std::get<Candidate>(value_); }
        const std::string& inaccessibleRoot() const { return std::get<InaccessibleRoot>(value_).path; }

        friend bool operator==(const Event&, const Event&) = default;

    private:
        explicit Event(std::variant<Candidate, InaccessibleRoot> value) : value_(std::move(value)) {}
        std::variant<Candidate, InaccessibleRoot> value_;
    };

    using Clock = std::function<Date()>;
    // The value of an environment variable, or nothing when it is not set.
    using Environment = std::function<std::optional<std::string>(const std::string& name)>;
    // The process's own environment.
    static std::optional<std::string> processEnvironment(const std::string& name);

    // `pathPolicy`: the safety policy of this run. `homeDirectory`: the home folder of the user the scan is
    // for, which "~" in rule paths stands for and against which media libraries are recognised (also inside
    // the folders measured). `now`: the time entries' ages are measured against. `environment`: where
    // the base folders of rule paths ("$XDG_CACHE_HOME", ...) are looked up.
    CleanScanner(PathPolicy pathPolicy, AppProtectionPolicy appProtection, std::string homeDirectory,
                 Clock now, Environment environment = processEnvironment);
    // Waits for a stream still running (its consumer may already be gone, which stops it at the next entry).
    ~CleanScanner() = default;
    CleanScanner(const CleanScanner&) = delete;
    CleanScanner& operator=(const CleanScanner&) = delete;

    // Starts scanning `rules` in order on the scanner and returns the stream of their events, buffered
    // without limit. The events of one rule arrive together once the rule is done; the stream ends after
    // the last rule. Dropping or cancelling the receiver, or a stop request, stops the scan before the
    // next rule or entry: the entries of the interrupted rule examined so far are still delivered, then
    // the stream ends. An entry whose folder was being measured at that moment comes with no size.
    // Progress: stage collecting, totalItems = the rules, items = the rules done, bytes = the sizes of the
    // candidates found.
    Channel<Event>::Receiver events(std::vector<CleanRule> rules, ScanControl control = {});

    // The candidates of `events(rules)` in stream order, without the inaccessible roots. A stopped result
    // holds the candidates found until the stop.
    ScanResult<std::vector<Candidate>> scan(std::vector<CleanRule> rules, ScanControl control = {});

    // The events of one rule, in order: its folders one after another, each folder's entries by name.
    std::vector<Event> scanRule(const CleanRule& rule, std::stop_token stop = {});

    // The entries a rule's name patterns let through: a leading "*" matches the end of the name, else a
    // trailing "*" its beginning, else the whole name; letter case is ignored and any other "*" is a plain
    // character. No pattern (or an empty list) lets everything through.
    static bool matchesNamePatterns(std::string_view name,
                                    const std::optional<std::vector<std::string>>& patterns);

    // "~" and "~/..." with the home folder put in; a leading "$XDG_CACHE_HOME", "$XDG_CONFIG_HOME",
    // "$XDG_DATA_HOME" or "$XDG_STATE_HOME" with that base folder (below), "" when it has none; a leading
    // user-folder key ("$XDG_DOWNLOAD_DIR", see userFolderKey) with that user folder as userFolderPath
    // reads it from the "user-dirs.dirs" of the configuration base folder; any other path as it is.
    std::string expandedPath(const std::string& rulePath) const;
    // The folders a rule path names: its expansion, where each component that holds a "*" stands for every
    // folder at that place whose name it matches ("*" matches any run of characters). Links are never
    // followed there, and a name beginning with "." is matched only by a component beginning with "." too.
    // A path with no "*" gives its expansion alone, whether or not anything is there; the matches of one
    // with a "*", sorted; an empty expansion nothing.
    std::vector<std::string> expandedFolders(const std::string& rulePath) const;
    // The folder a base-folder variable stands for, as novra::baseFolder judges it where it really leads
    // (a folder that leads to the root, the home, above it or into a user folder would make the user's
    // own files caches or logs): its value, else its default below the home folder (".cache", ".config",
    // ".local/share", ".local/state"). Judged once for the scanner. Nothing for another name, nor when
    // both lead to such a place.
    std::optional<std::string> baseFolder(std::string_view variable) const;

    const PathPolicy& pathPolicy() const { return pathPolicy_; }
    const std::string& homeDirectory() const { return homeDirectory_; }

private:
    // What one run knows: the standardised folders of its rules that are there, the trees of the folder
    // entries measured so far (so that it walks none twice), and what it has offered (so that it offers
    // each path once).
    struct RunSizes {
        PathSet ruleFolders;
        MeasuredTrees trees;
        std::unordered_set<std::string> offered;  // standardised paths of the candidates sent so far
    };

    RunSizes sizesFor(const std::vector<CleanRule>& rules) const;
    std::vector<Event> scanRuleNow(const CleanRule& rule, RunSizes& sizes, const std::stop_token& stop) const;
    void scanFolder(const CleanRule& rule, const std::string& folder, RunSizes& sizes,
                    const std::stop_token& stop, std::vector<Event>& events) const;
    // Offers the contents of `folder`, an entry of `rule` that holds another rule's folder, around that
    // folder: each entry beside it that passes the rule's age, and the folders on the way to it in the
    // same way.
    void offerAround(const CleanRule& rule, const std::string& folder, Date now, RunSizes& sizes,
                     const std::stop_token& stop, std::vector<Event>& events) const;
    void offer(const CleanRule& rule, std::string path, std::string standard,
               const std::optional<fs::EntryInfo>& info, RunSizes& sizes, const std::stop_token& stop,
               std::vector<Event>& events) const;
    // The size of the folder entry `path`, measured once per run.
    std::optional<std::int64_t> measureFolder(const std::string& path, RunSizes& sizes,
                                              const std::stop_token& stop) const;
    std::optional<std::string> protectionReason(const std::string& path) const;

    PathPolicy pathPolicy_;
    AppProtectionPolicy appProtection_;
    std::string homeDirectory_;
    Clock now_;
    Environment environment_;
    mutable std::once_flag baseFoldersJudged_;
    mutable std::array<std::optional<std::string>, 4> baseFolders_;  // by BaseFolder
    // The scanner takes one call at a time; a stream's scan runs here too.
    SerialExecutor executor_;
};

}  // namespace novra
