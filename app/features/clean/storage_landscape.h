#pragma once
// The large card of the Clean landing: a topographic picture that follows the pointer, the free space
// of the startup volume as a very large number, the space a cleanup could recover, and the button that
// starts the scan ("clean.scanButton").
//
// Layers, back to front: the picture (drawn 8 % larger than the card, moving up to 5 points away from
// the pointer), a vignette, a shade from top to bottom, a glow under the pointer, the content column
// centred above the bottom band (where the landing lays its task cards) and scaled between 0.65 and 1
// with the card's height, and the beacon on the picture's peak (moving up to 10 points), a mark that
// never answers the pointer. Hovering brightens the picture and the border; with reduce motion nothing moves
// and nothing is animated, while the colours and the glow still follow the pointer.

#include <QImage>
#include <QPointF>
#include <QWidget>
#include <optional>

class QLabel;
class QVariantAnimation;

namespace novra {

class GradientButtonStyle;
class LandscapeFigures;

class StorageLandscape : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kPictureSize{1364, 1153};
    static constexpr qreal kPictureOverscale = 1.08;
    static constexpr qreal kCornerRadius = 28;
    static constexpr qreal kBottomBand = 130;
    static constexpr qreal kContentReferenceHeight = 360;
    static constexpr qreal kMinimumContentScale = 0.65;
    // The smallest the content is drawn at when even `kMinimumContentScale` leaves it taller than the
    // room above the bottom band.
    static constexpr qreal kSmallestContentScale = 0.5;
    static constexpr qreal kMaximumContentWidth = 580;
    static constexpr QPointF kBeaconAnchor{0.735, 0.72};
    static constexpr qreal kParallaxStrength = 10;

    explicit StorageLandscape(QWidget* parent = nullptr);
    ~StorageLandscape() override;

    // The two figures, already formatted ("…" while loading, "—" when unknown).
    void setFigures(const QString& freeSpace, const QString& recoverableSpace);
    // The height at the bottom kept for what lies over the picture there (the task cards); the figures
    // and the button are centred above it. `kBottomBand` until set.
    void setBottomBand(qreal height);
    qreal bottomBand() const { return bottomBand_; }
    QString freeSpace() const;
    QString recoverableSpace() const;

    GradientButtonStyle* scanButton() const { return scanButton_; }
    // The element assistive technologies read for the two figures.
    QWidget* figures() const;
    bool isHovering() const { return hovering_; }
    std::optional<QPointF> pointer() const { return pointer_; }

    // The geometry of a card of `size`, for drawing and for tests.
    static qreal contentScale(const QSizeF& size, qreal bottomBand = kBottomBand);
    static QRectF pictureRect(const QSizeF& size);
    static QPointF contentCentre(const QSizeF& size, qreal bottomBand = kBottomBand);
    static QPointF beaconCentre(const QSizeF& size);
    // How far a layer of `depth` moves for the pointer at `pointer` (none: it stays).
    static QPointF parallaxOffset(const QSizeF& size, std::optional<QPointF> pointer, qreal depth,
                                  bool reduceMotion);

signals:
    void scanRequested();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    qreal bottomBand_ = kBottomBand;
    void layoutContent();
    void applyScale(qreal scale);
    void setHovering(bool hovering);
    void movePointer(std::optional<QPointF> pointer);
    const QImage& picture(const QSize& size);

    LandscapeFigures* figures_;
    QWidget* actions_;
    GradientButtonStyle* scanButton_;
    QLabel* caption_;
    qreal appliedScale_ = -1;

    bool hovering_ = false;
    qreal hoverProgress_ = 0;  // 0 at rest, 1 hovered; animated
    std::optional<QPointF> pointer_;
    QPointF shownPointer_;  // follows `pointer_` with an ease-out
    QVariantAnimation* hoverAnimation_;
    QVariantAnimation* pointerAnimation_;

    QImage picture_;
    QSize pictureFor_;
    bool pictureDark_ = false;
};

}  // namespace novra
