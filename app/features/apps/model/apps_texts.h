#pragma once
// The words of the Apps screen and its uninstall preview that depend on the model's values: titles,
// summaries, the outcome of each item and the heading of a run's results. Pure: they read only their
// arguments and the interface-language lookup.

#include <QString>
#include <cstdint>
#include <string>
#include <vector>

#include "app/core/language/app_language.h"
#include "app/core/model/operation_outcome.h"
#include "app/features/apps/model/uninstall_preview.h"

namespace novra {

// The move button's and the confirmation's move action's title: for a running application, whose button
// stays disabled, what the person has to do first ("Quit the app to move it to the Trash"); otherwise
// moveToTrashTitle of what the preview would remove.
QString moveButtonTitle(const UninstallPreview& preview, AppLanguage language);

// The header's detail: "3 items will be moved to the Trash", the bundle identifier and "Version 2.1",
// those present, joined with " · ".
QString previewSubtitle(const UninstallPreview& preview, AppLanguage language);

// The bottom bar's summary: "3 items · 2 MB".
QString previewSummary(const UninstallPreview& preview, AppLanguage language);

// "Move 3 items to the Trash?" ("Uninstall Paint?" for a user Flatpak) and the confirmation's message,
// which says what goes: the app and its leftovers, only its data, or its data and Flatpak's uninstall.
QString confirmationTitle(const UninstallPreview& preview, AppLanguage language);
QString confirmationMessage(const UninstallPreview& preview);

// The line over the command that removes an application a package manager owns: the person runs it, or
// Novra does on confirmation (a user Flatpak); empty for an application without such a command.
QString commandCaption(const UninstallPreview& preview);
// The error line when that command did not succeed.
QString commandFailedMessage(const std::string& command);

// The inventory header's detail line: the matches of a search, or the read-only reminder.
QString inventorySummary(bool searching, std::int64_t matchCount);

// A result's outcome line: "Refused: …", "Failed: …", "No longer existed when removal ran."; empty for
// an item that went.
QString outcomeText(const OperationOutcome& outcome);

// The heading of the results of a run that was not a complete success, and the results listed under it.
struct UninstallResultsHeading {
    enum class Tone { success, warning };
    QString text;
    Tone tone = Tone::success;
    // Refused, failed and missing items, in order.
    std::vector<OperationResult> leftovers;
};

// "2 of 3 items removed. The rest is listed below." while something was left; "<name> itself was not
// moved to the Trash." when every listed item went but the bundle (at `bundlePath`, when not empty) was
// not among them;
// "Done — everything went to the Trash." otherwise.
UninstallResultsHeading resultsHeading(const std::vector<OperationResult>& results,
                                       const std::string& bundlePath, const std::string& applicationName);

// Whether the application's bundle went to the Trash: some result for `bundlePath` (compared
// standardised) was trashed.
bool bundleWasTrashed(const std::vector<OperationResult>& results, const std::string& bundlePath);

// A run is a complete uninstall when it handled something, the bundle went to the Trash, and nothing was
// refused or failed (items that no longer existed do not count against it). Without a bundle (only the
// data of an application goes) nothing refused or failed is enough.
bool isCompleteUninstall(const std::vector<OperationResult>& results, const std::string& bundlePath);

// The known sizes of the trashed items.
std::int64_t trashedBytes(const std::vector<OperationResult>& results);

// "Tool moved to the Trash — 3 MB freed.", "Viewer: its data moved to the Trash — …" or "Paint
// uninstalled; its data moved to the Trash — …" by what the uninstall took.
QString uninstallSuccessMessage(const std::string& applicationName, std::int64_t freedBytes,
                                UninstallScope scope = UninstallScope::ownFiles);

}  // namespace novra
