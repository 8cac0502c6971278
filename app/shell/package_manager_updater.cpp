/*
 * Answers both kinds of update check without contacting any feed: the background check writes one
 * log line, and the user's check opens a message box over the active window.
 */
#include "app/shell/package_manager_updater.h"

#include <QApplication>
#include <QMessageBox>

#include "app/ui/text/localized_text.h"
#include "platform/log/logger.h"

namespace novra {

void PackageManagerUpdater::checkInBackground() {
    static const Logger logger("com.novra.app", "updates");
    logger.info("No update feed to check: updates come from the system's package manager.");
}

void PackageManagerUpdater::checkAtUserRequest() {
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName("updates.message");
    box.setIcon(QMessageBox::Information);
    box.setWindowTitle(localizedText("Software Update"));
    box.setText(localizedText("Updates for Novra come from your system’s package manager."));
    box.setStandardButtons(QMessageBox::Ok);
    // Runs its own event loop, so the call returns only once the user has closed the box.
    box.exec();
}

}  // namespace novra
