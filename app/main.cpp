#include <QApplication>
#include <cstdlib>

#include "app/features/maintenance/admin/model/purge_memory_intent_command.h"
#include "app/shell/command_line_answer.h"
#include "app/shell/novra_app.h"
#include "app/ui/tasks/background_work_shutdown.h"
#include "platform/process/descriptor_limit.h"

int main(int argc, char* argv[]) {
    // Deleting and measuring deep trees needs descriptors; take all the system allows.
    novra::raiseOpenFileLimit();
    // `novra --intent …` answers on the terminal and ends; it needs no display and opens no window.
    if (const auto status = novra::runIntentCommandLine(argc, argv)) return *status;
    // `novra --help` and a link no route knows are answered here, before any display or window.
    if (const auto status = novra::answerCommandLine(argc, argv)) return *status;
    if (!novra::NovraApp::canReachDisplay()) return EXIT_FAILURE;
    QApplication application(argc, argv);
    const novra::BackgroundWorkShutdown backgroundWork(application);
    return novra::NovraApp::main(application);
}
