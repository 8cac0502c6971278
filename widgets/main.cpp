// novra-widgets: the desktop widgets of Novra (see widget_command_line.h for its arguments).

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/ui/design/symbol_icons.h"
#include "platform/preferences/preference_store.h"
#include "widgets/model/novra_provider.h"
#include "widgets/widget_command_line.h"
#include "widgets/widget_host.h"

// Runs in one of two modes: it draws a single widget into a PNG file and exits, or shows the
// widget host and stays in the event loop until the last window closes. Arguments are parsed
// before QApplication exists, because rendering may first have to choose the Qt platform;
// language, layout direction and icon theme are then set up for both modes. The exit code is 2 for
// bad arguments, 1 when the picture cannot be written and 0 after a successful render.
int main(int argc, char** argv) {
    std::vector<std::string> arguments(argv + 1, argv + argc);
    std::string error;
    const auto line = novra::parseWidgetCommandLine(arguments, error);
    if (!line) {
        std::fprintf(stderr, "novra-widgets: %s\n", error.c_str());
        return 2;
    }
    // Drawing into a file needs no display.
    if (line->render && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Qt picks its platform plugin while this object is constructed, so a variable set any later
    // would have no effect.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("novra-widgets"));
    QApplication::setQuitOnLastWindowClosed(true);
    novra::applyNovraLanguage(novra::standardPreferences());
    QApplication::setLayoutDirection(novra::widgetLayoutDirection());
    novra::ensureIconTheme();

    if (line->render) {
        // A time given on the command line makes the entry's date independent of the clock.
        const auto now =
            line->now ? novra::dateFromSecondsSince1970(*line->now) : std::chrono::system_clock::now();
        const novra::NovraProvider provider(novra::preferencesDirectory());
        const novra::WidgetPalette palette{line->mode, novra::Palette::appearanceOf(QApplication::palette())};
        const QImage image = novra::renderWidgetImage(*line->render, provider.timeline(now).entry, palette,
                                                      novra::widgetLayoutDirection());
        if (!image.save(QString::fromStdString(line->renderPath), "PNG")) {
            std::fprintf(stderr, "novra-widgets: cannot write %s\n", line->renderPath.c_str());
            return 1;
        }
        return 0;
    }

    novra::WidgetHost host(novra::preferencesDirectory(), line->show, novra::desktopWidgetActions());
    host.show();
    return app.exec();
}
