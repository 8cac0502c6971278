/*
 * Builds the fixed list of guided actions and gives them text conversion and hashing. makeAll
 * looks up the titles and explanations through localized on each call, while all keeps the result
 * of its first call for the life of the process. The commands and settings addresses are plain
 * data that the code here only stores, compares and hashes.
 */
#include "app/core/maintenance/guided_action.h"

#include "app/core/language/localized.h"
#include "app/core/model/hash_combine.h"

namespace novra {

namespace {

// The title and explanation are English lookup keys and are translated at this moment, so the
// finished action holds fixed strings. The id, address and command skip the lookup and stay the
// same in every language.
GuidedAction makeAction(const char* id, std::string_view title, std::string_view explanation,
                        GuidedAction::Reason reason, std::optional<std::string> settingsURLString,
                        std::optional<std::string> terminalHint) {
    return GuidedAction{id,
                        localized(title),
                        localized(explanation),
                        reason,
                        std::move(settingsURLString),
                        std::move(terminalHint)};
}

}  // namespace

// These strings are also what reasonFromRaw compares against, so changing one changes both
// directions of the conversion.
std::string_view rawValue(GuidedAction::Reason reason) {
    switch (reason) {
        case GuidedAction::Reason::requiresRoot:
            return "requiresRoot";
        case GuidedAction::Reason::requiresSystemPaths:
            return "requiresSystemPaths";
        case GuidedAction::Reason::requiresExternalTool:
            return "requiresExternalTool";
    }
    // Reached only when the value matches no enumerator, for example after a cast from an
    // arbitrary integer.
    return "requiresRoot";
}

// Searches kAllReasons and compares through rawValue, so no second table of strings is needed. A
// new enumerator has to be added to that array as well, or its text yields nullopt here.
std::optional<GuidedAction::Reason> GuidedAction::reasonFromRaw(std::string_view raw) {
    for (Reason reason : kAllReasons) {
        if (rawValue(reason) == raw) return reason;
    }
    return std::nullopt;
}

// The order of the entries is the order of the list. Rewording an English title or explanation
// also changes its lookup key, so the translation tables must change with it.
std::vector<GuidedAction> GuidedAction::makeAll() {
    using R = Reason;
    // Only what this system has a command for: each command is the one a user here would type.
    return {
        makeAction(
            "guided.dns", "Flush the DNS cache",
            "Fixes sites that keep resolving to an old address. Requires administrator rights, which a Mac "
            "App Store app cannot ask for.",
            R::requiresRoot, "x-apple.systempreferences:com.apple.preference.network",
            "resolvectl flush-caches"),
        makeAction(
            "guided.spotlight", "Rebuild the Spotlight index",
            "Fixes searches that return nothing or stale results. Indexing is owned by the system and cannot "
            "be triggered from a sandboxed app.",
            R::requiresRoot, std::nullopt, "sudo updatedb"),
        makeAction(
            "guided.launchservices", "Rebuild the Open With menu",
            "Fixes duplicated or wrong entries in the Open With menu. The database belongs to the system.",
            R::requiresExternalTool, std::nullopt, "update-desktop-database ~/.local/share/applications"),
        makeAction(
            "guided.systemcaches", "Clean system-level caches",
            "Caches under /Library and /private/var belong to macOS, not to your account. Removing them "
            "needs administrator rights.",
            R::requiresSystemPaths, std::nullopt, "sudo apt-get clean"),
        makeAction("guided.periodic", "Run periodic maintenance scripts",
                   "macOS already runs these daily, weekly and monthly on its own. Forcing them early needs "
                   "administrator rights and rarely changes anything.",
                   R::requiresRoot, std::nullopt,
                   "sudo run-parts /etc/cron.daily && sudo run-parts /etc/cron.weekly && "
                   "sudo run-parts /etc/cron.monthly"),
        makeAction(
            "guided.brewcommands", "Run brew autoremove and cleanup",
            "Novra already reclaims Homebrew downloads and old versions by reading the folder. Uninstalling "
            "unused formulae has to run through brew itself.",
            R::requiresExternalTool, std::nullopt, "brew autoremove && brew cleanup --prune=all"),
    };
}

const std::vector<GuidedAction>& GuidedAction::all() {
    // A local static is initialised once even when several threads arrive together, and the
    // returned reference stays valid until the statics are destroyed at exit.
    static const std::vector<GuidedAction> actions = makeAll();
    return actions;
}

}  // namespace novra

// Covers the same fields as operator==, so equal actions hash equally; a field added to the struct
// belongs here too if it should help tell actions apart.
std::size_t std::hash<novra::GuidedAction>::operator()(const novra::GuidedAction& action) const noexcept {
    novra::Hasher hasher;
    hasher.combine(action.id).combine(action.title).combine(action.explanation);
    hasher.combine(novra::rawValue(action.reason));
    // A presence marker first, so an absent value and an empty one hash apart.
    hasher.combine(action.settingsURLString.has_value());
    // With the marker, an empty address feeds in true and then "", while an absent one feeds in
    // only false.
    if (action.settingsURLString) hasher.combine(*action.settingsURLString);
    hasher.combine(action.terminalHint.has_value());
    if (action.terminalHint) hasher.combine(*action.terminalHint);
    return hasher.finalize();
}
