/*
 * Turns permission ids into fixed strings and back, gives statuses their display text, and builds
 * the list of permission items. Each entry of the list passes through one helper that looks up its
 * four texts in the interface language and copies its settings address unchanged. The list is
 * offered in two ways: a shared one built on first use, whose texts then stay as they are, and a
 * fresh one built on each call. Apart from that shared list nothing here keeps state.
 */
#include "app/access/permissions/permission_catalogue.h"

#include "app/core/language/localized.h"

namespace novra {

std::string_view rawValue(PermissionID id) {
    switch (id) {
        case PermissionID::fullDiskAccess:
            return "fullDiskAccess";
        case PermissionID::homeFolder:
            return "homeFolder";
        case PermissionID::downloads:
            return "downloads";
        case PermissionID::desktop:
            return "desktop";
        case PermissionID::documents:
            return "documents";
        case PermissionID::notifications:
            return "notifications";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer. With no
    // default case in the switch, a compiler that warns about unhandled enumerators can point out
    // a newly added id.
    return "fullDiskAccess";
}

std::optional<PermissionID> permissionIDFromRawValue(std::string_view raw) {
    // Searches through `rawValue`, so each spelling is written once and the two directions cannot
    // disagree. An id left out of `kAllPermissionIDs` would still have a string but would not be
    // found here. Case counts: "downloads" matches at the third id, "Downloads" gives none.
    for (PermissionID id : kAllPermissionIDs) {
        if (rawValue(id) == raw) return id;
    }
    return std::nullopt;
}

std::string localizedTitle(PermissionStatus status) {
    switch (status) {
        case PermissionStatus::granted:
            return localized("Granted");
        case PermissionStatus::denied:
            return localized("Denied");
        case PermissionStatus::indeterminate:
            return localized("Undetermined");
        case PermissionStatus::notApplicable:
            return localized("Not Applicable");
    }
    return {};
}

namespace {

// The English texts are what gets looked up, so rewording one also changes its lookup. The five
// text parameters share one type, so the compiler would not notice two of them swapped.
PermissionItem item(PermissionID id, std::string_view title, std::string_view justification,
                    std::string_view unlockedFeature, std::string_view degradation,
                    std::string_view address) {
    return {id,
            localized(title),
            localized(justification),
            localized(unlockedFeature),
            localized(degradation),
            std::string(address)};
}

// Neighbouring literals join into a single text before the lookup, so the spaces at their ends are
// part of it. The order written here is the order callers receive; nothing sorts it afterwards.
std::vector<PermissionItem> makeCatalogue() {
    return {
        item(PermissionID::fullDiskAccess, "Full Disk Access",
             "Allows inventorying and scanning protected locations and app data that macOS shields by "
             "default.",
             "Full scan of caches, logs, and residue in protected areas.",
             "The scan returns partial results and lists the areas it couldn’t read. Nothing is removed "
             "without a "
             "preview.",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_AllFiles"),
        item(PermissionID::homeFolder, "Home Folder",
             "Reads the contents of your home folder to find recoverable items.",
             "Analysis of personal files and cleanup candidates in your Home folder.",
             "Without read access, Novra only shows the scope you choose manually.",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_FilesAndFolders"),
        item(PermissionID::downloads, "Downloads",
             "Finds old installers, duplicates, and large files in the Downloads folder.",
             "Downloads cleanup: installers, duplicates, and large files.",
             "Inaccessible candidates stay hidden and the Center guides you through enabling access.",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_DownloadsFolder"),
        item(PermissionID::desktop, "Desktop", "Reads the Desktop to find large files and misplaced items.",
             "Analysis of files piling up on the Desktop.",
             "The Desktop is skipped in the analysis; the rest of the cleanup keeps working.",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_DesktopFolder"),
        item(PermissionID::documents, "Documents",
             "Reads the Documents folder to find duplicates and large files.",
             "Analysis of duplicates and large files in Documents.",
             "Documents is skipped in the analysis; the other categories remain active.",
             "x-apple.systempreferences:com.apple.preference.security?Privacy_DocumentsFolder"),
        item(PermissionID::notifications, "Notifications",
             "Notifies you when a scan or scheduled routine finishes, so you don’t have to keep watching.",
             "Completion notice for scans and routines.",
             "No notifications are sent; cleaning and analysis continue as usual.",
             "x-apple.systempreferences:com.apple.preference.notifications"),
    };
}

}  // namespace

const std::vector<PermissionItem>& PermissionItem::all() {
    static const std::vector<PermissionItem> catalogue = makeCatalogue();
    return catalogue;
}

// The caller owns this copy. `PermissionInspector::resolveAll` uses it, so its titles follow a
// language change.
std::vector<PermissionItem> PermissionItem::makeAll() { return makeCatalogue(); }

}  // namespace novra
