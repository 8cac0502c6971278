/*
 * Turns an uninstall preview and the results of an uninstall run into the localized strings the
 * Apps screen shows. Before the run, wording is chosen from whether the app is running and from
 * its scope, with counts and sizes taken from what the preview would remove. After the run,
 * results are sorted by the kind of their outcome, and both the heading and the completeness check
 * ask bundleWasTrashed whether the app itself went. Nothing here changes state, so the functions
 * need no particular call order.
 */
#include "app/features/apps/model/apps_texts.h"

#include <QStringList>

#include "app/core/language/figure_in_sentence.h"
#include "app/core/language/item_count_phrase.h"
#include "app/core/language/move_titles.h"
#include "app/ui/text/localized_text.h"
#include "app/ui/text/refusal_reason_text.h"
#include "platform/fs/path_rules.h"

namespace novra {

namespace {

const QString kAppsPartSeparator = QStringLiteral(" \u00B7 ");

// Both sides of a bundle comparison go through this, so that a different spelling of one path,
// such as a trailing slash, still matches.
std::string standardisedAppsPath(const std::string& path) { return fs::standardizePath(path); }

}  // namespace

QString moveButtonTitle(const UninstallPreview& preview, AppLanguage language) {
    const auto count = static_cast<std::int64_t>(preview.candidatesToRemove().size());
    const std::int64_t bytes = preview.totalBytesToRemove();
    // The button of a running application stays disabled and says what to do first; the bar's summary
    // beside it gives the count and the size.
    if (preview.isRunning) return localizedText("Quit and Move to Trash");
    // Tested after isRunning, so a running Flatpak app gets the quit wording as well. No count is
    // shown here because Flatpak does the uninstall, whatever data goes along with it.
    if (preview.app.scope == UninstallScope::userFlatpak) return localizedText("Uninstall");
    return QString::fromStdString(moveToTrashTitle(count, bytes, false, language));
}

QString previewSubtitle(const UninstallPreview& preview, AppLanguage language) {
    const auto count = static_cast<std::int64_t>(preview.candidatesToRemove().size());
    // The count phrase is always present, even as "0 items", so the joined line is never empty and
    // never starts with a separator.
    QStringList parts{localizedText("%@ will be moved to the Trash", {itemCountPhrase(count, language)})};
    if (preview.app.bundleID) parts << QString::fromStdString(*preview.app.bundleID);
    if (preview.app.version) parts << localizedText("Version %@", {*preview.app.version});
    return parts.join(kAppsPartSeparator);
}

QString previewSummary(const UninstallPreview& preview, AppLanguage language) {
    return QString::fromStdString(
        itemsAndBytesLine(static_cast<std::int64_t>(preview.candidatesToRemove().size()),
                          preview.totalBytesToRemove(), language));
}

QString confirmationTitle(const UninstallPreview& preview, AppLanguage language) {
    // isolatedName keeps a name with direction-changing characters from rearranging the sentence
    // around it.
    if (preview.app.scope == UninstallScope::userFlatpak)
        return localizedText("Uninstall %@?", {isolatedName(preview.app.name)});
    const auto count = static_cast<std::int64_t>(preview.candidatesToRemove().size());
    return localizedText("Move %@ to the Trash?", {itemCountPhrase(count, language)});
}

QString confirmationMessage(const UninstallPreview& preview) {
    if (preview.isRunning)
        return localizedText("Quit this app and reopen the preview before moving it to the Trash.");
    // There is no default label, so the ownFiles case leaves the switch and reaches the general
    // message below, which also keeps every path returning a text.
    switch (preview.app.scope) {
        case UninstallScope::ownFiles:
            break;
        case UninstallScope::dataOnly:
            return localizedText(
                "Only the data it keeps in your home goes to the Trash. The app itself stays installed.");
        case UninstallScope::userFlatpak:
            return localizedText(
                "Flatpak uninstalls the app for your account, and the data it keeps in your "
                "home goes to the Trash.");
    }
    return localizedText(
        "The app and the leftovers shown in the preview go to the Trash. Nothing is deleted permanently.");
}

QString commandCaption(const UninstallPreview& preview) {
    // An app that goes as its own files gets no caption even if a command is set. For the other
    // scopes the caption depends on there being a command to show under it.
    if (preview.app.removalCommand.empty() || preview.app.scope == UninstallScope::ownFiles) return {};
    if (preview.app.scope == UninstallScope::userFlatpak)
        return localizedText("Novra runs this command when you confirm:");
    return localizedText("Remove the app itself with this command:");
}

QString commandFailedMessage(const std::string& command) {
    return localizedText("“%@” did not succeed; the app is still installed.", {command});
}

QString inventorySummary(bool searching, std::int64_t matchCount) {
    if (searching) return localizedText("%lld match the search", {matchCount});
    return localizedText("Read-only listing — removal always goes through a preview.");
}

QString outcomeText(const OperationOutcome& outcome) {
    switch (outcome.kind) {
        case OperationOutcome::Kind::refusedProtected:
            // Only a refusal's text passes through refusalReasonText; a failure's text is inserted
            // as it came.
            return localizedText("Refused: %@", {refusalReasonText(outcome.text).toStdString()});
        case OperationOutcome::Kind::failed:
            return localizedText("Failed: %@", {outcome.text});
        case OperationOutcome::Kind::skippedMissing:
            return localizedText("No longer existed when removal ran.");
        case OperationOutcome::Kind::trashed:
        case OperationOutcome::Kind::removedPermanently:
            break;
    }
    return {};
}

UninstallResultsHeading resultsHeading(const std::vector<OperationResult>& results,
                                       const std::string& bundlePath, const std::string& applicationName) {
    UninstallResultsHeading heading;
    for (const OperationResult& result : results) {
        const auto kind = result.outcome.kind;
        // Whatever was not removed is a leftover, including items that were already missing, so a
        // missing item lowers the removed count below.
        if (kind != OperationOutcome::Kind::trashed && kind != OperationOutcome::Kind::removedPermanently)
            heading.leftovers.push_back(result);
    }
    const auto total = static_cast<std::int64_t>(results.size());
    // Three results with one refused leave one leftover, so 3 - 1 = 2 gives "2 of 3".
    const auto removed = total - static_cast<std::int64_t>(heading.leftovers.size());
    if (!heading.leftovers.empty()) {
        heading.text =
            localizedText("%1$d of %2$d items removed. The rest is listed below.", {removed, total});
        heading.tone = UninstallResultsHeading::Tone::warning;
    } else if (!bundlePath.empty() && !bundleWasTrashed(results, bundlePath)) {
        // Reached only when no result was left over, so a refused or failed bundle gets the
        // counting text above instead. An empty result list with a bundle path also ends here.
        heading.text =
            localizedText("%@ itself was not moved to the Trash.", {isolatedName(applicationName)});
        heading.tone = UninstallResultsHeading::Tone::warning;
    } else {
        heading.text = localizedText("Done — everything went to the Trash.");
        heading.tone = UninstallResultsHeading::Tone::success;
    }
    return heading;
}

bool bundleWasTrashed(const std::vector<OperationResult>& results, const std::string& bundlePath) {
    const std::string bundle = standardisedAppsPath(bundlePath);
    for (const OperationResult& result : results) {
        if (result.outcome.kind == OperationOutcome::Kind::trashed &&
            standardisedAppsPath(result.candidate.path) == bundle)
            return true;
    }
    return false;
}

bool isCompleteUninstall(const std::vector<OperationResult>& results, const std::string& bundlePath) {
    // An empty bundlePath skips this check, so a data-only run with no results counts as complete.
    if (!bundlePath.empty() && (results.empty() || !bundleWasTrashed(results, bundlePath))) return false;
    for (const OperationResult& result : results) {
        const auto kind = result.outcome.kind;
        // skippedMissing is let through on purpose of the rule: a run may be complete here while
        // resultsHeading still warns "1 of 2 items removed".
        if (kind == OperationOutcome::Kind::refusedProtected || kind == OperationOutcome::Kind::failed)
            return false;
    }
    return true;
}

std::int64_t trashedBytes(const std::vector<OperationResult>& results) {
    std::int64_t total = 0;
    for (const OperationResult& result : results) {
        // Items with an unknown size add 0, so the total can be lower than what was really moved.
        // Sizes of items that were not trashed are ignored.
        if (result.outcome.kind == OperationOutcome::Kind::trashed)
            total += result.candidate.sizeInBytes.value_or(0);
    }
    return total;
}

QString uninstallSuccessMessage(const std::string& applicationName, std::int64_t freedBytes,
                                UninstallScope scope) {
    // The ownFiles wording is the starting value, and the two other scopes replace it. All three
    // texts take the name first and the size second, so one call below serves them all.
    const char* text = "%1$@ moved to the Trash — %2$@ freed.";
    if (scope == UninstallScope::dataOnly) text = "%1$@: its data moved to the Trash — %2$@ freed.";
    if (scope == UninstallScope::userFlatpak)
        text = "%1$@ uninstalled; its data moved to the Trash — %2$@ freed.";
    return localizedText(text, {isolatedName(applicationName), byteCountInSentence(freedBytes)});
}

}  // namespace novra
