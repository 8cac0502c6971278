/*
 * Fills one translated sentence with a summary of the unread folders, passing the home path along
 * so that the summary can shorten it.
 */
#include "app/ui/text/unreadable_folders_text.h"

#include "app/core/home/real_home.h"
#include "app/engines/scan_errors.h"
#include "app/ui/text/localized_text.h"

namespace novra {

std::optional<QString> unreadableFoldersNotice(const std::vector<std::string>& folders) {
    if (folders.empty()) return std::nullopt;
    return localizedFilled(
        "Some folders could not be read: %@",
        QString::fromStdString(unreadableFoldersSummary(folders, realHomeDirectoryPath())));
}

}  // namespace novra
