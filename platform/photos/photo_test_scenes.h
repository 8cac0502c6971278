#pragma once
// Generated pictures for the photo tests: random shapes on a gradient, reproducible from a seed, with the
// variations a camera or an editor produces (shift, zoom, exposure, blur). Header-only: tests use it.

#include <QCoreApplication>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <random>
#include <vector>

namespace novra::test {

struct SceneView {
    double shiftX = 0;  // in pixels of a 1600 x 1200 picture
    double shiftY = 0;
    double zoom = 1;  // around the centre
};

// The scene `seed` seen through a `width` x `height` frame; the scene continues beyond the frame, so a
// shifted view shows new content at its edges as a camera would.
inline QImage drawScene(unsigned seed, int width, int height, SceneView view = {}) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / 1600.0, height / 1200.0);
    painter.translate(800, 600);
    painter.scale(view.zoom, view.zoom);
    painter.translate(-800 - view.shiftX, -600 - view.shiftY);

    std::mt19937 random(seed);
    const auto colour = [&] {
        return QColor::fromHsv(static_cast<int>(random() % 360), 80 + static_cast<int>(random() % 176),
                               60 + static_cast<int>(random() % 196));
    };
    const auto upTo = [&](int limit) { return static_cast<double>(random() % static_cast<unsigned>(limit)); };
    QLinearGradient background(QPointF(0, -200), QPointF(0, 1400));
    background.setColorAt(0, colour());
    background.setColorAt(1, colour());
    painter.fillRect(QRectF(-600, -600, 2800, 2400), background);
    for (int i = 0; i < 14; ++i) {
        painter.setPen(QPen(colour(), 2 + upTo(10)));
        painter.setBrush(colour());
        const double x = upTo(1600), y = upTo(1200), a = 60 + upTo(400), b = 60 + upTo(400);
        switch (random() % 3) {
            case 0:
                painter.drawEllipse(QPointF(x, y), a / 2, b / 2);
                break;
            case 1:
                painter.save();
                painter.translate(x, y);
                painter.rotate(upTo(90));
                painter.drawRect(QRectF(-a / 2, -b / 2, a, b));
                painter.restore();
                break;
            default: {
                QPolygonF polygon;
                const int corners = 3 + static_cast<int>(random() % 4);
                for (int k = 0; k < corners; ++k)
                    polygon << QPointF(x + upTo(400) - 200, y + upTo(400) - 200);
                painter.drawPolygon(polygon);
            }
        }
    }
    for (int i = 0; i < 30; ++i) {
        painter.setPen(QPen(colour(), 1 + upTo(4)));
        painter.drawLine(QPointF(upTo(1600), upTo(1200)), QPointF(upTo(1600), upTo(1200)));
    }
    return image;
}

// A blue sky over green ground with a few coloured blobs: pictures of this kind share their whole layout, so
// only the blobs tell them apart.
inline QImage drawLandscape(unsigned seed, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / 1600.0, height / 1200.0);
    QLinearGradient sky(QPointF(0, 0), QPointF(0, 700));
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(170, 200, 240));
    painter.fillRect(QRectF(0, 0, 1600, 700), sky);
    QLinearGradient ground(QPointF(0, 700), QPointF(0, 1200));
    ground.setColorAt(0, QColor(70, 130, 50));
    ground.setColorAt(1, QColor(40, 80, 30));
    painter.fillRect(QRectF(0, 700, 1600, 500), ground);
    std::mt19937 random(seed);
    const auto upTo = [&](int limit) { return static_cast<double>(random() % static_cast<unsigned>(limit)); };
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 8; ++i) {
        painter.setBrush(QColor::fromHsv(static_cast<int>(upTo(360)), 100 + static_cast<int>(upTo(100)),
                                         60 + static_cast<int>(upTo(150))));
        const double x = upTo(1600), y = 500 + upTo(600), a = 40 + upTo(200), b = 40 + upTo(300);
        painter.drawEllipse(QPointF(x, y), a / 2, b / 2);
    }
    return image;
}

// Every channel multiplied by `factor`, clipped at white.
inline QImage exposed(const QImage& source, double factor) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const auto scale = [&](int value) { return std::min(255, static_cast<int>(value * factor)); };
            line[x] = qRgb(scale(qRed(line[x])), scale(qGreen(line[x])), scale(qBlue(line[x])));
        }
    }
    return image;
}

// Three passes of a box blur of `radius` pixels: close to a Gaussian, like an out-of-focus shot. Each pass
// sets every pixel of a row (then of a column) to the mean of the 2 * radius + 1 around it, the edge pixels
// repeated beyond the ends, kept as a running sum along the line.
inline QImage blurred(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const int stride = static_cast<int>(image.bytesPerLine() / sizeof(QRgb));
    auto* pixels = reinterpret_cast<QRgb*>(image.bits());
    const int n = 2 * radius + 1;
    std::vector<QRgb> line;
    const auto pass = [&](QRgb* first, int count, int step) {
        line.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) line[static_cast<std::size_t>(i)] = first[i * step];
        const auto at = [&](int i) { return line[static_cast<std::size_t>(std::clamp(i, 0, count - 1))]; };
        int r = 0, g = 0, b = 0;
        for (int k = -radius; k <= radius; ++k) {
            const QRgb pixel = at(k);
            r += (pixel >> 16) & 0xff, g += (pixel >> 8) & 0xff, b += pixel & 0xff;
        }
        for (int i = 0; i < count; ++i) {
            first[i * step] = qRgb(r / n, g / n, b / n);
            const QRgb leaving = at(i - radius);
            const QRgb entering = at(i + radius + 1);
            r += static_cast<int>((entering >> 16) & 0xff) - static_cast<int>((leaving >> 16) & 0xff);
            g += static_cast<int>((entering >> 8) & 0xff) - static_cast<int>((leaving >> 8) & 0xff);
            b += static_cast<int>(entering & 0xff) - static_cast<int>(leaving & 0xff);
        }
    };
    for (int i = 0; i < 3; ++i) {
        for (int y = 0; y < height; ++y) pass(pixels + y * stride, width, 1);
        for (int x = 0; x < width; ++x) pass(pixels + x, height, stride);
    }
    return image;
}

// Lines of made-up text: words of glyphs drawn as a few short strokes, reproducible from `random`, so that
// the fixtures need no font. Each line starts at `x` and ends before `right`; one glyph is `size` high.
inline void drawTextLines(QPainter& painter, std::mt19937& random, double x, double top, double right,
                          int lines, double size, const QColor& ink) {
    const auto upTo = [&](int limit) { return static_cast<double>(random() % static_cast<unsigned>(limit)); };
    painter.save();
    painter.setPen(QPen(ink, std::max(1.0, size / 8)));
    painter.setBrush(Qt::NoBrush);
    for (int line = 0; line < lines; ++line) {
        const double y = top + line * size * 1.7;
        const double end = right - upTo(static_cast<int>(std::max(2.0, (right - x) * 0.6)));
        double cursor = x;
        while (cursor < end) {
            const int glyphs = 2 + static_cast<int>(random() % 8);
            for (int g = 0; g < glyphs && cursor < end; ++g) {
                const double w = size * (0.4 + upTo(40) / 100);
                const double tall = random() % 4 == 0 ? size : size * 0.65;
                const double base = y + size;
                switch (random() % 4) {
                    case 0:
                        painter.drawEllipse(QRectF(cursor, base - size * 0.6, w, size * 0.6));
                        break;
                    case 1:
                        painter.drawLine(QPointF(cursor, base), QPointF(cursor, base - tall));
                        painter.drawLine(QPointF(cursor, base - tall / 2),
                                         QPointF(cursor + w, base - tall / 2));
                        break;
                    case 2:
                        painter.drawLine(QPointF(cursor, base - size * 0.6), QPointF(cursor + w / 2, base));
                        painter.drawLine(QPointF(cursor + w / 2, base), QPointF(cursor + w, base - tall));
                        break;
                    default:
                        painter.drawLine(QPointF(cursor + w / 2, base), QPointF(cursor + w / 2, base - tall));
                        painter.drawLine(QPointF(cursor, base), QPointF(cursor + w, base));
                        break;
                }
                cursor += w + size * 0.25;
            }
            cursor += size * 0.6;  // the space between words
        }
    }
    painter.restore();
}

// A screenshot of one desktop: wallpaper, a top bar, a side panel `panelWidth` wide (in pixels of a
// 1600 x 1000 screen) listing items, and a window of text. `textSeed` chooses the text in the panel and
// the window; everything else stays the same.
inline QImage drawScreenshot(unsigned textSeed, int panelWidth, int width = 1600, int height = 1000) {
    QImage image(width, height, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / 1600.0, height / 1000.0);
    QLinearGradient wallpaper(QPointF(0, 0), QPointF(1600, 1000));
    wallpaper.setColorAt(0, QColor(30, 60, 110));
    wallpaper.setColorAt(1, QColor(120, 70, 140));
    painter.fillRect(QRectF(0, 0, 1600, 1000), wallpaper);
    painter.fillRect(QRectF(0, 0, 1600, 28), QColor(35, 35, 40));
    std::mt19937 fixed(7);
    drawTextLines(painter, fixed, 12, 6, 400, 1, 12, QColor(230, 230, 230));
    painter.fillRect(QRectF(0, 28, panelWidth, 972), QColor(236, 236, 240));
    std::mt19937 random(textSeed);
    drawTextLines(painter, random, 16, 48, panelWidth - 12, 26, 13, QColor(40, 40, 50));
    const double left = panelWidth + 40;
    painter.fillRect(QRectF(left, 80, 1540 - left, 860), Qt::white);
    painter.fillRect(QRectF(left, 80, 1540 - left, 30), QColor(210, 212, 218));
    drawTextLines(painter, fixed, left + 12, 88, left + 300, 1, 12, QColor(50, 50, 50));
    drawTextLines(painter, random, left + 24, 130, 1510, 34, 13, QColor(20, 20, 20));
    return image;
}

// A page of a document: a heading bar and paragraphs of text chosen by `textSeed`, on white.
inline QImage drawDocument(unsigned textSeed, int width = 1240, int height = 1754) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(width / 1240.0, height / 1754.0);
    painter.fillRect(QRectF(120, 120, 1000, 60), QColor(30, 80, 160));
    std::mt19937 random(textSeed);
    for (int paragraph = 0; paragraph < 5; ++paragraph)
        drawTextLines(painter, random, 120, 240 + paragraph * 290, 1120, 9, 16, Qt::black);
    return image;
}

// Text needs the fonts of a GUI application: test programs without one get one that lasts the whole run.
inline void needGuiApplication() {
    if (QCoreApplication::instance()) return;
    static int argc = 1;
    static char name[] = "novra-photo-tests";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* const application = new QGuiApplication(argc, argv);
    (void)application;
}

// A plain page as a screenshot of a bill shows it: white, a coloured bar at the top and one line of real
// text drawn with the desktop's font.
inline QImage drawTextLinePage(const QString& line, int width = 1280, int height = 800) {
    needGuiApplication();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRect(0, 0, width, height / 10), QColor(40, 110, 190));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::max(8, height / 40));
    painter.setFont(font);
    painter.setPen(QColor(30, 30, 30));
    painter.drawText(QPoint(width / 16, height / 4), line);
    return image;
}

// A terminal window as a screenshot shows it: a title bar and `lines` of real text in the desktop's
// monospaced font, light grey on black. Two calls whose lines differ in one line differ in a few hundred
// pixels only.
inline QImage drawTerminal(const QStringList& lines, int width = 1280, int height = 800) {
    needGuiApplication();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(18, 18, 20));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(QRect(0, 0, width, 28), QColor(48, 48, 52));
    QFont font(QStringLiteral("DejaVu Sans Mono"));
    font.setPixelSize(14);
    painter.setFont(font);
    painter.setPen(QColor(200, 200, 200));
    painter.drawText(QPoint(width / 2 - 40, 19), QStringLiteral("Terminal"));
    for (int i = 0; i < lines.size(); ++i) painter.drawText(QPoint(10, 50 + i * 18), lines[i]);
    return image;
}

// The log of a build as a terminal shows it, ending in the line "build `run` finished in `seconds`".
inline QStringList buildLog(int run, const QString& seconds) {
    QStringList lines{QStringLiteral("$ ninja -C build")};
    for (int step = 1; step <= 36; ++step)
        lines << QStringLiteral("[%1/36] Building CXX object src/CMakeFiles/core.dir/part_%2.cpp.o")
                     .arg(step)
                     .arg(step * 7 % 23);
    lines << QStringLiteral("build %1 finished in %2 s").arg(run).arg(seconds) << QStringLiteral("$");
    return lines;
}

}  // namespace novra::test
