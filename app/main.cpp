#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Novra"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Novra"));
    window.resize(1440, 900);
    window.show();
    return app.exec();
}
