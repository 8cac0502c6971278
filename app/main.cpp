#include <QApplication>
#include <QMainWindow>

#include "app/core/history/history_container.h"

int main(int argc, char* argv[]) {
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
