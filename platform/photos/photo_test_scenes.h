#pragma once
// Generated pictures for the photo tests: random shapes on a gradient, reproducible from a seed, with the
// variations a camera or an editor produces (shift, zoom, exposure, blur). Header-only: tests use it.

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <random>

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

// Three passes of a box blur of `radius` pixels: close to a Gaussian, like an out-of-focus shot.
inline QImage blurred(const QImage& source, int radius) {
    QImage image = source.convertToFormat(QImage::Format_RGB32);
    const int width = image.width();
    const int height = image.height();
    const auto pass = [&](bool horizontal) {
        QImage out = image;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                int r = 0, g = 0, b = 0, n = 0;
                for (int k = -radius; k <= radius; ++k) {
                    const int sx = horizontal ? std::clamp(x + k, 0, width - 1) : x;
                    const int sy = horizontal ? y : std::clamp(y + k, 0, height - 1);
                    const QRgb pixel = reinterpret_cast<const QRgb*>(image.constScanLine(sy))[sx];
                    r += qRed(pixel), g += qGreen(pixel), b += qBlue(pixel), ++n;
                }
                reinterpret_cast<QRgb*>(out.scanLine(y))[x] = qRgb(r / n, g / n, b / n);
            }
        image = out;
    };
    for (int i = 0; i < 3; ++i) {
        pass(true);
        pass(false);
    }
    return image;
}

}  // namespace novra::test
