#pragma once
// The brand leaf: `NovraMark` draws it at a given height in any brush (a colour or the brand
// gradient); `leafImage` renders it for painters and `menuBarLeafImage` makes the tray icon from it.
// The leaf's width is 0.8372 of its height.

#include <QBrush>
#include <QIcon>
#include <QImage>
#include <QWidget>

namespace novra {

inline constexpr qreal kLeafAspectRatio = 0.8372;

// The leaf filling `size` (device-independent pixels) in `brush`, at `devicePixelRatio`. The brush's
// coordinates are those of the image's logical rectangle (0, 0, width, height).
QImage leafImage(const QSizeF& size, const QBrush& brush, qreal devicePixelRatio = 1.0);

// The leaf at `height` in black as a template image for the tray (0.8372 × height wide); tint it
// with the panel's text colour where the tray does not.
QImage menuBarLeafImage(int height);
// The tray's icon: the leaf in `color` at the usual tray sizes.
QIcon trayLeafIcon(const QColor& color);

// The landscape picture of the Clean landing: contour lines in `color`, drawn to `size` (its own
// proportions are 1364 × 1153; callers keep them).
inline constexpr QSize kTopographicStorageSize{1364, 1153};
QImage topographicStorageImage(const QSizeF& size, const QColor& color, qreal devicePixelRatio = 1.0);

// The leaf at `height`, in the widget's text colour unless a brush is set.
class NovraMark : public QWidget {
    Q_OBJECT
public:
    explicit NovraMark(qreal height, QWidget* parent = nullptr);

    qreal leafHeight() const { return height_; }
    void setLeafHeight(qreal height);
    // Fills the leaf with `brush` (a gradient fills the leaf's own rectangle); none restores the text colour.
    void setBrush(const QBrush& brush);
    void setBrandGradient();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal height_;
    QBrush brush_;
    bool brandGradient_ = false;
};

}  // namespace novra
