/*
 * Rasterises SVG shapes into images and recolours them: the shape is drawn first, then a brush
 * replaces its colours wherever it left pixels. The leaf image feeds the tray icon, the menu bar
 * image and the `NovraMark` widget, which makes a new one at each paint. The SVG renderers are
 * built at first use and kept for the life of the process.
 */
#include "app/ui/design/novra_mark.h"

#include <QPainter>
#include <QSvgRenderer>

#include "app/ui/design/palette.h"

// Resources of a static library must be registered by name, outside any namespace.
static void registerDesignResources() { Q_INIT_RESOURCE(design); }

namespace novra {
namespace {

QSvgRenderer& leafRenderer() {
    static QSvgRenderer* renderer = [] {
        // Registration has to come before the renderer is built, as the `:/` path resolves only
        // once the resources are known.
        registerDesignResources();
        return new QSvgRenderer(QStringLiteral(":/novra/design/leaf.svg"));
    }();
    return *renderer;
}

}  // namespace

QImage leafImage(const QSizeF& size, const QBrush& brush, qreal devicePixelRatio) {
    // A size that rounds to nothing still gets one pixel, since a painter cannot work on a null
    // image.
    const QSize pixels = (size * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        leafRenderer().render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        // SourceIn keeps the brush only where the leaf has already left opacity, so the SVG serves
        // as a mask and its own colours vanish.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // Scaled after the leaf is drawn in raw pixels, so that the brush keeps logical
        // coordinates: at ratio 2 a gradient 10 wide covers 20 pixels.
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.fillRect(QRectF(QPointF(0, 0), size), brush);
    }
    // Set only once painting is over; set earlier, the painter would apply the ratio itself and
    // the scaling above would count twice.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage topographicStorageImage(const QSizeF& size, const QColor& color, qreal devicePixelRatio) {
    static QSvgRenderer* renderer = [] {
        registerDesignResources();
        return new QSvgRenderer(QStringLiteral(":/novra/design/topographic_storage.svg"));
    }();
    const QSize pixels = (size * devicePixelRatio).toSize().expandedTo(QSize(1, 1));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer->render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // A flat colour has no coordinates to match, so the raw pixel rectangle is filled without
        // scaling.
        painter.fillRect(image.rect(), color);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QImage menuBarLeafImage(int height) {
    if (height <= 0 || !leafRenderer().isValid()) return {};
    return leafImage(QSizeF(kLeafAspectRatio * height, height), Qt::black);
}

QIcon trayLeafIcon(const QColor& color) {
    QIcon icon;
    for (int height : {16, 22, 24, 32, 48, 64}) {
        // Centred on a square canvas: trays ask for square icons.
        QImage canvas(height, height, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        const QImage leaf = leafImage(QSizeF(kLeafAspectRatio * height, height), color);
        QPainter painter(&canvas);
        // The leaf has ratio 1 here, so its pixel width is its logical width: at height 16 it is
        // 13 wide and starts at 1.5.
        painter.drawImage(QPointF((height - leaf.width()) / 2.0, 0), leaf);
        painter.end();
        icon.addPixmap(QPixmap::fromImage(canvas));
    }
    return icon;
}

NovraMark::NovraMark(qreal height, QWidget* parent) : QWidget(parent), height_(height) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void NovraMark::setLeafHeight(qreal height) {
    height_ = height;
    // `sizeHint` depends on the height, so the layout must ask again; `update` alone would repaint
    // in the old space.
    updateGeometry();
    update();
}

void NovraMark::setBrush(const QBrush& brush) {
    brush_ = brush;
    // Without this reset a gradient chosen earlier would still win over the new brush in
    // `paintEvent`.
    brandGradient_ = false;
    update();
}

void NovraMark::setBrandGradient() {
    brandGradient_ = true;
    update();
}

QSize NovraMark::sizeHint() const { return QSizeF(kLeafAspectRatio * height_, height_).toSize(); }

void NovraMark::paintEvent(QPaintEvent*) {
    const QSizeF size(kLeafAspectRatio * height_, height_);
    const QRectF leafRect(QPointF(0, 0), size);
    QBrush brush = brush_;
    if (brandGradient_) brush = QBrush(Palette::brandGradient(leafRect, layoutDirection()));
    // Reached with no gradient and no brush set; the text colour is read at each paint, so it
    // follows the palette.
    if (brush.style() == Qt::NoBrush) brush = palette().color(QPalette::WindowText);
    QPainter painter(this);
    const QPointF origin((width() - size.width()) / 2.0, (height() - size.height()) / 2.0);
    painter.drawImage(origin, leafImage(size, brush, devicePixelRatioF()));
}

}  // namespace novra
