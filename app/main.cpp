#include <QApplication>
#include <QMainWindow>

#include "app/core/history/history_container.h"
#include "app/features/maintenance/admin/purge_memory_intent_command.h"

int main(int argc, char* argv[]) {
    // `novra --intent …` answers on the terminal and ends; it opens no window.
    if (const auto status = novra::runIntentCommandLine(argc, argv)) return *status;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Novra"));

    // The history is created once at start; without it the application does not run.
    auto history = novra::openHistoryContainerOrExit();

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Novra"));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
