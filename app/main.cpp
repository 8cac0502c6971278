#include <QApplication>
#include <cstdlib>

#include "app/shell/novra_app.h"

int main(int argc, char* argv[]) {
    if (!novra::NovraApp::canReachDisplay()) return EXIT_FAILURE;
    QApplication application(argc, argv);
    return novra::NovraApp::main(application);
}
