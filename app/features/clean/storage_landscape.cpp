/*
 * Paints a terrain card with free and recoverable space written over it and a scan button below. A
 * resize or new bottom band runs layoutContent, which applies one scale to the fonts before it
 * measures heights, since the heights depend on it. Pointer moves, from the card or filtered from
 * the button, reach movePointer, which drives two animations: one eases the hover progress, the
 * other the shown pointer position. paintEvent reads both to brighten the card and shift the
 * picture. That picture is cached by pixel size and appearance, so animation frames do not rebuild
 * it.
 */
#include "app/features/clean/storage_landscape.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/core/language/built_in_strings.h"
#include "app/ui/design/accessible_summary.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/gradient_button.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

// Progress is not clamped, so callers pass 0 to 1: lerp(6, 10, 0.5) gives 8.
qreal lerp(qreal from, qreal to, qreal progress) { return from + (to - from) * progress; }

// The landscape is a dark surface in both appearances: light is drawn on it, shade laid over it.
QColor white(qreal alpha) { return Palette::light(alpha); }
QColor black(qreal alpha) { return Palette::shade(alpha); }

// The landscape is a dark surface in both appearances, so its accents take the dark variant.
QColor landscapeAccent(qreal alpha = 1.0) {
    // The alpha is clamped because QColor::setAlphaF accepts values from 0 to 1.
    QColor accent = Palette::accent(Appearance::dark);
    accent.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return accent;
}

QFont scaledFont(qreal points, QFont::Weight weight, qreal scale) {
    // Qt rejects font sizes of zero or less, so a very small scale stops at one point.
    return systemFont(std::max<qreal>(1, points * scale), weight);
}

// The landscape picture: a deep green ground, soft light over the hills and the contour lines of the
// design's topographic drawing, with a wider, fainter echo of them so the whole card reads as terrain.
QImage paintPicture(const QSize& pixels, bool dark) {
    // An empty size becomes one pixel by one. QPainter cannot paint on a null image, and the grid
    // step below, taken from the width, has to stay above zero for its loops to end.
    QImage image(pixels.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    const qreal w = image.width();
    const qreal h = image.height();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const Appearance appearance = dark ? Appearance::dark : Appearance::light;
    // QImage leaves new pixels uninitialised, so the ground has to cover the whole image before
    // anything is blended over it.
    painter.fillRect(image.rect(), Palette::landscapeGround(QRectF(0, 0, w, h), appearance));

    struct Hill {
        // The position is a fraction of width and height, but the radius is a fraction of the
        // width alone, so the light stays round. On 1000 by 600 pixels the first hill sits at
        // (330, 270) with a radius of 360.
        qreal x, y, radius, strength;
    };
    const Hill hills[] = {{0.33, 0.45, 0.36, 0.50}, {0.62, 0.25, 0.26, 0.36}, {0.735, 0.72, 0.22, 0.62}};
    for (const Hill& hill : hills) {
        QRadialGradient light(QPointF(hill.x * w, hill.y * h), hill.radius * w);
        // The first hill peaks at 0.50 * 0.34 = 0.17 in the dark appearance and 0.21 in the light
        // one. The second stop reaches zero, so filling the whole image leaves no visible edge.
        light.setColorAt(0.0, Palette::landscapeHillLight(hill.strength * (dark ? 0.34 : 0.42)));
        light.setColorAt(1.0, Palette::landscapeHillLight(0));
        painter.fillRect(image.rect(), light);
    }

    // A faint survey grid.
    painter.setPen(QPen(white(dark ? 0.025 : 0.04), 1));
    // One step for both directions keeps the cells square, and starting one step in leaves the top
    // and left edges free. A width of 1400 gives a step of 100 and 13 vertical lines.
    const qreal step = w / 14;
    for (qreal x = step; x < w; x += step) painter.drawLine(QPointF(x, 0), QPointF(x, h));
    for (qreal y = step; y < h; y += step) painter.drawLine(QPointF(0, y), QPointF(w, y));

    const QSizeF full(w, h);
    const QColor line = Palette::landscapeContour(appearance);
    // The echo: the same drawing twice as large around the main hill, at half strength.
    QColor echo = line;
    echo.setAlpha(line.alpha() / 2);
    painter.save();
    // Moving to the anchor, scaling and moving back keeps the point (0.40w, 0.50h) fixed while the
    // rest spreads away from it: x = 0.50w lands at 0.40w + 2.1 * 0.10w = 0.61w. The restore
    // afterwards keeps this transform off the main contours.
    painter.translate(0.40 * w, 0.50 * h);
    painter.scale(2.1, 2.1);
    painter.translate(-0.40 * w, -0.50 * h);
    painter.drawImage(QRectF(QPointF(0, 0), full), topographicStorageImage(full, echo));
    painter.restore();
    painter.drawImage(QRectF(QPointF(0, 0), full), topographicStorageImage(full, line));
    return image;
}

}  // namespace

// The figures of the landscape, read as one element: the brand leaf, "Free space", the free space in
// very large type with "free", the level line and the recoverable space. Painted, so that the whole
// group scales with the card.
class LandscapeFigures : public AccessibleSummary {
public:
    explicit LandscapeFigures(QWidget* parent) : AccessibleSummary(parent) {
        // Mouse events pass through to the card, which needs the moves for its glow and parallax.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("clean.landscape.figures"));
    }

    void setTexts(const QString& freeSpace, const QString& recoverable) {
        // Equal texts cost no repaint. New ones need no layout either, because heightNeeded
        // depends on the scale and fonts, not on the words.
        if (freeSpace == free_ && recoverable == recoverable_) return;
        free_ = freeSpace;
        recoverable_ = recoverable;
        setAccessibleName(label());
        setAccessibleValue(free_ + QStringLiteral(", ") + recoverable_ + QLatin1Char(' ') +
                           localizedText("ready to recover"));
        update();
    }
    const QString& freeSpace() const { return free_; }
    const QString& recoverable() const { return recoverable_; }

    // A new scale changes the result of heightNeeded, so the owner has to ask again and set the
    // geometry, as layoutContent does.
    void setScale(qreal scale) {
        scale_ = scale;
        update();
    }
    void setHoverProgress(qreal progress) {
        hover_ = progress;
        update();
    }

    // The height the group takes at the current scale.
    int heightNeeded() const {
        // The terms repeat the steps by which paintEvent advances y. Change a gap in one place and
        // it must change in the other, or the last row is cut off or the group sits off centre.
        // The number row counts at full size even when its text is shrunk.
        const qreal c = scale_;
        const qreal gap = 9 * c;
        return qCeil(markHeight() + gap + QFontMetricsF(labelFont()).height() + 12 * c + gap +
                     QFontMetricsF(numberFont(1)).height() + gap + 12 * c + 1 + gap +
                     std::max(QFontMetricsF(recoverableFont()).height(),
                              QFontMetricsF(recoverableCaptionFont()).height()));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const qreal c = scale_;
        const qreal w = width();
        const qreal gap = 9 * c;
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        qreal y = 0;

        // The brand leaf.
        const QSizeF leaf(kLeafAspectRatio * markHeight(), markHeight());
        painter.drawImage(QRectF(QPointF((w - leaf.width()) / 2, y), leaf),
                          leafImage(leaf, white(0.74), devicePixelRatioF()));
        y += markHeight() + gap;

        // "Free space".
        painter.setFont(labelFont());
        painter.setPen(white(0.8));
        const qreal labelHeight = QFontMetricsF(labelFont()).height();
        painter.drawText(QRectF(0, y, w, labelHeight), Qt::AlignCenter, label());
        y += labelHeight + 12 * c + gap;

        // The free space and "free" on one baseline, shrunk to fit before anything is cut.
        const QString unit = localizedText("free");
        qreal fit = 1;
        const auto natural = [&](qreal f) {
            return QFontMetricsF(numberFont(f)).horizontalAdvance(free_) + 7 * c * f +
                   QFontMetricsF(unitFont(f)).horizontalAdvance(unit);
        };
        // The first guess treats width as proportional to font size: 500 in a room of 400 gives
        // 0.8. Real metrics can come out slightly wider, so the loop then takes off 0.01 at a time
        // until the line fits or 0.55 is reached.
        if (natural(1) > w) fit = std::max(0.55, w / natural(1));
        while (fit > 0.55 && natural(fit) > w) fit = std::max(0.55, fit - 0.01);
        const QFontMetricsF numberMetrics(numberFont(fit));
        const QFontMetricsF unitMetrics(unitFont(fit));
        // If the line is still too wide at 0.55, the number gives way with an ellipsis and the
        // unit stays whole. The lower bound of zero covers a widget narrower than the unit itself.
        const qreal unitWidth = unitMetrics.horizontalAdvance(unit);
        const QString number =
            numberMetrics.elidedText(free_, Qt::ElideRight, std::max<qreal>(0, w - unitWidth - 7 * c * fit));
        const qreal numberWidth = numberMetrics.horizontalAdvance(number);
        const qreal lineWidth = numberWidth + 7 * c * fit + unitWidth;
        const qreal fullHeight = QFontMetricsF(numberFont(1)).height();
        // Centres the possibly shrunk text in a row of constant height, so the rows below do not
        // move. With a row of 84, an ascent of 50 and a descent of 14, the baseline is 60 down:
        // the text spans 10 to 74, leaving 10 on both sides.
        const qreal baseline = y + (fullHeight + numberMetrics.ascent() - numberMetrics.descent()) / 2;
        const qreal start = (w - lineWidth) / 2;
        // Text drawn at a point is not mirrored by Qt, so the order is worked out by hand: in
        // right-to-left layouts the unit takes the left end and the number follows it.
        const qreal numberX = rtl ? start + unitWidth + 7 * c * fit : start;
        const qreal unitX = rtl ? start : start + numberWidth + 7 * c * fit;
        painter.setFont(numberFont(fit));
        painter.setPen(white(1.0));
        painter.drawText(QPointF(numberX, baseline), number);
        painter.setFont(unitFont(fit));
        painter.setPen(white(0.76));
        painter.drawText(QPointF(unitX, baseline), unit);
        y += fullHeight + gap;

        // The level line, with its glowing dot.
        const qreal lineY = y + 6 * c;
        // The width is capped by the widget, so a narrow card shortens the line and keeps its
        // faded ends.
        const qreal levelWidth = std::min(300 * c, w);
        QLinearGradient level(QPointF((w - levelWidth) / 2, 0), QPointF((w + levelWidth) / 2, 0));
        level.setColorAt(0, landscapeAccent(0));
        level.setColorAt(0.5, landscapeAccent(lerp(0.75, 0.95, hover_)));
        level.setColorAt(1, landscapeAccent(0));
        painter.fillRect(QRectF((w - levelWidth) / 2, lineY, levelWidth, 1), level);
        const qreal glow = lerp(6, 10, hover_) * c;
        QRadialGradient halo(QPointF(w / 2, lineY + 0.5), 2.5 * c + glow);
        halo.setColorAt(0, landscapeAccent(0.9));
        // This stop lies on the rim of the solid dot, and the glow fades out from there. At scale
        // 1 it is 2.5 / 8.5, about 0.29, at rest and 2.5 / 12.5 = 0.2 under full hover: the halo
        // grows while the dot keeps its size.
        halo.setColorAt(2.5 * c / (2.5 * c + glow), landscapeAccent(0.45));
        halo.setColorAt(1, landscapeAccent(0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(halo);
        painter.drawEllipse(QPointF(w / 2, lineY + 0.5), 2.5 * c + glow, 2.5 * c + glow);
        painter.setBrush(landscapeAccent());
        painter.drawEllipse(QPointF(w / 2, lineY + 0.5), 2.5 * c, 2.5 * c);
        y += 12 * c + 1 + gap;

        // The recoverable space and "ready to recover".
        const QString caption = localizedText("ready to recover");
        const QFontMetricsF valueMetrics(recoverableFont());
        const QFontMetricsF captionMetrics(recoverableCaptionFont());
        const qreal rowHeight = std::max(valueMetrics.height(), captionMetrics.height());
        const qreal captionWidth = captionMetrics.horizontalAdvance(caption);
        // The caption keeps its full width and the value is shortened into what is left of the
        // row.
        const QString value = valueMetrics.elidedText(recoverable_, Qt::ElideRight,
                                                      std::max<qreal>(0, w - captionWidth - 6 * c));
        const qreal valueWidth = valueMetrics.horizontalAdvance(value);
        const qreal rowStart = (w - valueWidth - 6 * c - captionWidth) / 2;
        const qreal valueX = rtl ? rowStart + captionWidth + 6 * c : rowStart;
        const qreal captionX = rtl ? rowStart : rowStart + valueWidth + 6 * c;
        painter.setFont(recoverableFont());
        painter.setPen(landscapeAccent());
        // The extra pixel absorbs rounding, since drawText clips to its rectangle and could cut
        // the last glyph.
        painter.drawText(QRectF(valueX, y, valueWidth + 1, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         value);
        painter.setFont(recoverableCaptionFont());
        painter.setPen(white(0.7));
        painter.drawText(QRectF(captionX, y, captionWidth + 1, rowHeight), Qt::AlignVCenter | Qt::AlignLeft,
                         caption);
    }

private:
    qreal markHeight() const { return 26.25 * scale_; }
    QFont labelFont() const { return scaledFont(18, QFont::Medium, scale_); }
    QFont numberFont(qreal fit) const { return scaledFont(70, QFont::Light, scale_ * fit); }
    QFont unitFont(qreal fit) const { return scaledFont(22, QFont::Light, scale_ * fit); }
    QFont recoverableFont() const { return scaledFont(21, QFont::Medium, scale_); }
    QFont recoverableCaptionFont() const { return scaledFont(15, QFont::Normal, scale_); }

    QString label() const { return localizedText(BuiltInStringKey::labelFreeSpace); }

    QString free_;
    QString recoverable_;
    qreal scale_ = 1;
    qreal hover_ = 0;
};

StorageLandscape::StorageLandscape(QWidget* parent)
    : QWidget(parent),
      figures_(new LandscapeFigures(this)),
      actions_(new QWidget(this)),
      scanButton_(new GradientButtonStyle(localizedText("Clean Up"), actions_)),
      caption_(new QLabel(localizedText("Review before anything is removed"), actions_)),
      hoverAnimation_(new QVariantAnimation(this)),
      pointerAnimation_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("clean.landscape"));
    // Without tracking, Qt delivers moves only while a mouse button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(240);

    scanButton_->setObjectName(QStringLiteral("clean.scanButton"));
    scanButton_->setToolTip(
        localizedText("Scans by category and shows a preview before anything is removed."));
    scanButton_->setIcon(tintedSymbolIcon(QStringLiteral("leaf.fill"), Palette::onGradient()));
    // Moves over the button go to the button, not the card, so it needs tracking of its own and
    // the event filter to hand them on.
    scanButton_->setMouseTracking(true);
    scanButton_->installEventFilter(this);
    connect(scanButton_, &QPushButton::clicked, this, &StorageLandscape::scanRequested);

    caption_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    caption_->setWordWrap(true);
    caption_->setAttribute(Qt::WA_TransparentForMouseEvents);
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, white(0.82));
    caption_->setPalette(captionPalette);

    auto* column = new QVBoxLayout(actions_);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(scanButton_, 0, Qt::AlignHCenter);
    column->addWidget(caption_);

    hoverAnimation_->setDuration(220);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // The figures are a separate widget with their own painting, so each step is passed to them as
    // well as repainting the card.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverProgress_ = value.toReal();
        figures_->setHoverProgress(hoverProgress_);
        update();
    });
    pointerAnimation_->setDuration(140);
    pointerAnimation_->setEasingCurve(QEasingCurve::OutQuad);
    connect(pointerAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownPointer_ = value.toPointF();
        update();
    });
    // An ellipsis stands for each figure until the owner supplies real ones, and the accessible
    // texts are filled from the start.
    setFigures(QStringLiteral("\u2026"), QStringLiteral("\u2026"));
}

StorageLandscape::~StorageLandscape() = default;

void StorageLandscape::setFigures(const QString& freeSpace, const QString& recoverableSpace) {
    figures_->setTexts(freeSpace, recoverableSpace);
}

// These return the full texts, even where painting had to shorten them.
QString StorageLandscape::freeSpace() const { return figures_->freeSpace(); }
QString StorageLandscape::recoverableSpace() const { return figures_->recoverable(); }
QWidget* StorageLandscape::figures() const { return figures_; }

qreal StorageLandscape::contentScale(const QSizeF& size, qreal bottomBand) {
    // The share of the reference height that is free above the band, held between the minimum and
    // 1, so content does not grow past its design size in a tall card. layoutContent may still go
    // below this minimum when the measured content does not fit.
    return std::min(std::max((size.height() - bottomBand) / kContentReferenceHeight, kMinimumContentScale),
                    1.0);
}

QRectF StorageLandscape::pictureRect(const QSizeF& size) {
    // The larger ratio makes the picture cover the card in both directions: with ratios of 0.8
    // across and 0.5 down, 0.8 is used and the surplus height is cropped by the card's clip. The
    // overscale multiplies that size, which leaves a margin for the parallax shift.
    const qreal scale = std::max(size.width() / kPictureSize.width(), size.height() / kPictureSize.height()) *
                        kPictureOverscale;
    const QSizeF drawn(kPictureSize.width() * scale, kPictureSize.height() * scale);
    return QRectF(QPointF((size.width() - drawn.width()) / 2, (size.height() - drawn.height()) / 2), drawn);
}

QPointF StorageLandscape::contentCentre(const QSizeF& size, qreal bottomBand) {
    // A band taller than the card counts as no room, which puts the centre at the top edge. A
    // height of 600 with a band of 100 gives 250.
    return QPointF(size.width() / 2, std::max<qreal>(size.height() - bottomBand, 0) / 2);
}

QPointF StorageLandscape::beaconCentre(const QSizeF& size) {
    // The anchor is a fraction of the drawn picture, not of the card, so the beacon stays on the
    // same point of the terrain however the card crops it.
    const QRectF picture = pictureRect(size);
    return QPointF(picture.left() + kBeaconAnchor.x() * picture.width(),
                   picture.top() + kBeaconAnchor.y() * picture.height());
}

QPointF StorageLandscape::parallaxOffset(const QSizeF& size, std::optional<QPointF> pointer, qreal depth,
                                         bool reduce) {
    if (reduce || !pointer) return {};
    // Maps the position to -1 at one edge, 0 in the middle and 1 at the other: x = 600 in a width
    // of 800 gives 0.5. The divisor is at least 1, so an empty card does not divide by zero.
    const qreal nx = std::clamp((pointer->x() / std::max<qreal>(size.width(), 1) - 0.5) * 2, -1.0, 1.0);
    const qreal ny = std::clamp((pointer->y() / std::max<qreal>(size.height(), 1) - 0.5) * 2, -1.0, 1.0);
    // The minus sign moves layers against the pointer. paintEvent uses depth 0.5 for the picture
    // and 1.0 for the beacon, so the beacon travels twice as far and seems nearer.
    return QPointF(-nx * depth * kParallaxStrength, -ny * depth * kParallaxStrength);
}

const QImage& StorageLandscape::picture(const QSize& size) {
    const bool dark = Palette::appearanceOf(this) == Appearance::dark;
    // The size is in device pixels, so a move to a screen with another pixel ratio rebuilds the
    // picture too. Parallax moves the target rectangle without resizing it, and so keeps the
    // cached copy.
    if (picture_.isNull() || pictureFor_ != size || pictureDark_ != dark) {
        picture_ = paintPicture(size, dark);
        pictureFor_ = size;
        pictureDark_ = dark;
    }
    return picture_;
}

void StorageLandscape::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF size = this->size();
    const bool dark = Palette::appearanceOf(this) == Appearance::dark;
    const bool reduce = reduceMotion();
    const qreal hover = hoverProgress_;
    // pointer_ tells whether the pointer is over the card, shownPointer_ where the eased position
    // has got to. After a leave the glow and parallax stop at once, while the hover brightness
    // fades out.
    const std::optional<QPointF> pointer = pointer_ ? std::optional<QPointF>(shownPointer_) : std::nullopt;

    QPainterPath card;
    card.addRoundedRect(QRectF(rect()), kCornerRadius, kCornerRadius);
    // The clip rounds everything painted up to the border, including the overscaled picture.
    painter.setClipPath(card);

    // The picture, drawn from a copy made once for this size.
    const QRectF drawn = pictureRect(size).translated(parallaxOffset(size, pointer, 0.5, reduce));
    const qreal ratio = devicePixelRatioF();
    painter.setOpacity(lerp(dark ? 0.97 : 0.78, dark ? 1.0 : 0.9, hover));
    painter.drawImage(drawn, picture((drawn.size() * ratio).toSize()));
    painter.setOpacity(1);

    // Vignette and shade.
    const qreal w = size.width();
    QRadialGradient vignette(QPointF(w / 2, size.height() / 2), 0.72 * std::max<qreal>(w, 1));
    // The radius is 0.72 of the width, so this stop keeps the middle clear out to 0.28 of it. In a
    // card 1000 wide the shade starts 280 from the centre and is half way to full strength at the
    // side edges, 500 out.
    vignette.setColorAt(0.28 / 0.72, black(0));
    vignette.setColorAt(1.0, black(lerp(dark ? 0.32 : 0.28, dark ? 0.18 : 0.16, hover)));
    painter.fillRect(rect(), vignette);
    QLinearGradient shade(QPointF(0, 0), QPointF(0, size.height()));
    shade.setColorAt(0, black(dark ? 0.02 : 0.08));
    shade.setColorAt(1, black(dark ? 0.14 : 0.18));
    painter.fillRect(rect(), shade);

    // The glow under the pointer.
    if (pointer) {
        QRadialGradient glow(*pointer, 220);
        // Scaling by hover lets the glow grow in as the pointer enters, instead of appearing at
        // full strength.
        glow.setColorAt(0, landscapeAccent((dark ? 0.16 : 0.10) * hover));
        glow.setColorAt(1, landscapeAccent(0));
        painter.save();
        // Plus adds the accent to the colours beneath, so it brightens without veiling them. The
        // restore brings back normal blending for the beacon and the rest.
        painter.setCompositionMode(QPainter::CompositionMode_Plus);
        painter.fillRect(rect(), glow);
        painter.restore();
    }

    // The beacon on the peak: a mark of the picture, not a control, so it has no ring that reads as a
    // button and does not answer the pointer.
    const QPointF beacon = beaconCentre(size) + parallaxOffset(size, pointer, 1.0, reduce);
    QRadialGradient blur(beacon, 48);
    blur.setColorAt(0, landscapeAccent(0.26));
    blur.setColorAt(1, landscapeAccent(0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(blur);
    painter.drawEllipse(beacon, 48, 48);
    // The symbol takes its size from the text style, not from the content scale, so a low card
    // does not shrink it.
    const int symbol = qRound(QFontMetricsF(textStyleFont(TextStyle::title2, QFont::Medium)).height());
    painter.setOpacity(0.8);
    painter.drawPixmap(QPointF(beacon.x() - symbol / 2.0, beacon.y() - symbol / 2.0),
                       symbolPixmap(QStringLiteral("sparkles"), symbol, landscapeAccent(), ratio));
    painter.setOpacity(1);

    // The scan button's soft glow, a little below it: drawn here rather than by a graphics effect on the
    // button, so the page can still be faded as a whole when the screen changes phase.
    if (scanButton_->isVisibleTo(this)) {
        // The button's position is relative to its container, so it is mapped to the card first.
        // Child widgets are painted after their parent, which leaves this glow behind the button.
        const QRectF button =
            QRectF(QPointF(scanButton_->mapTo(this, QPoint())), QSizeF(scanButton_->size())).translated(0, 4);
        painter.setPen(Qt::NoPen);
        constexpr int kGlowLayers = 12;
        // Each layer is 2 pixels wider on every side than the next and has an alpha of about
        // 0.012. Near the button all 12 overlap to roughly 0.13, while 24 pixels out just the
        // widest remains, which gives a soft falloff.
        for (int layer = kGlowLayers; layer >= 1; --layer) {
            const qreal spread = 2.0 * layer;
            const QRectF glow = button.adjusted(-spread, -spread, spread, spread);
            painter.setBrush(landscapeAccent(0.14 / kGlowLayers));
            painter.drawRoundedRect(glow, glow.height() / 2, glow.height() / 2);
        }
    }

    // The border.
    painter.setClipping(false);
    painter.setPen(QPen(white((dark ? 0.1 : 0.2) + 0.12 * hover), 1));
    painter.drawPath([&] {
        QPainterPath inner;
        // A pen one pixel wide straddles its path, so the half pixel inset keeps the whole stroke
        // inside the widget. The radius shrinks by the same amount to stay concentric with the
        // card.
        inner.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kCornerRadius - 0.5,
                             kCornerRadius - 0.5);
        return inner;
    }());
}

void StorageLandscape::applyScale(qreal scale) {
    // Setting fonts makes Qt recompute size hints, so a change too small to see is skipped.
    if (std::abs(scale - appliedScale_) < 0.005) return;
    appliedScale_ = scale;
    figures_->setScale(scale);
    scanButton_->setFont(scaledFont(16, QFont::Bold, scale));
    const int icon = qRound(QFontMetricsF(scanButton_->font()).ascent());
    scanButton_->setIconSize(QSize(icon, icon));
    // Starts from the unscaled style font on each call. Scaling the label's current font would
    // compound from one layout to the next.
    QFont caption = textStyleFont(TextStyle::caption);
    caption.setPointSizeF(caption.pointSizeF() * scale);
    caption_->setFont(caption);
    actions_->layout()->setSpacing(qRound(7 * scale));
}

void StorageLandscape::layoutContent() {
    const QSizeF size = this->size();
    qreal scale = contentScale(size, bottomBand_);
    qreal width = 0, actionsWidth = 0, total = 0;
    int figuresHeight = 0, actionsHeight = 0;
    // Everything scales with `scale`: where the content is taller than the room above the bottom band
    // (and a margin of 16 at the top), it is made smaller until it fits, down to half size.
    const qreal room = size.height() - bottomBand_ - 16;
    // Several passes are needed because height does not fall exactly in step with scale: font
    // metrics round and the caption may wrap differently.
    for (int attempt = 0; attempt < 3; ++attempt) {
        applyScale(scale);
        width = std::min(0.8 * size.width(), kMaximumContentWidth) * scale;
        actionsWidth = std::min(290 * scale, width);
        // The button's height hint depends on the font just applied, and the container's height
        // below depends on this fixed size, so the order matters.
        scanButton_->setFixedSize(qRound(actionsWidth), scanButton_->sizeHint().height());
        figuresHeight = figures_->heightNeeded();
        actionsHeight = actions_->layout()->totalHeightForWidth(qRound(actionsWidth));
        total = figuresHeight + 16 * scale + actionsHeight;
        if (total <= room || scale <= kSmallestContentScale) break;
        // With a scale of 1, a room of 400 and a total of 500, the next scale is 0.8 - 0.005 =
        // 0.795. The small extra leaves some slack for rounding. A negative room, from a very tall
        // band, ends at the smallest scale.
        scale = std::max(scale * room / total - 0.005, kSmallestContentScale);
    }
    // With 500 above the band the room is 484. Content of exactly that height would be centred at
    // 8 from the top; raising it to 16 makes it end right at the band.
    const QPointF centre = contentCentre(size, bottomBand_);
    // Centred above the bottom band; in a card too low for that, kept clear of the top edge instead.
    const qreal top = std::max(centre.y() - total / 2, 16.0);
    figures_->setGeometry(QRectF(centre.x() - width / 2, top, width, figuresHeight).toRect());
    actions_->setGeometry(
        QRectF(centre.x() - actionsWidth / 2, top + figuresHeight + 16 * scale, actionsWidth, actionsHeight)
            .toRect());
    update();  // the button's glow reaches past it
}

void StorageLandscape::setBottomBand(qreal height) {
    // Differences under half a pixel would not visibly move the content, so they do not trigger a
    // layout.
    if (std::abs(height - bottomBand_) < 0.5) return;
    bottomBand_ = height;
    layoutContent();
}

void StorageLandscape::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutContent();
}

void StorageLandscape::changeEvent(QEvent* event) {
    // Fonts set by applyScale belong to the child widgets and raise the change event there, so
    // this does not call itself in a loop.
    if (event->type() == QEvent::LayoutDirectionChange || event->type() == QEvent::FontChange)
        layoutContent();
    QWidget::changeEvent(event);
}

void StorageLandscape::mouseMoveEvent(QMouseEvent* event) {
    movePointer(event->position());
    QWidget::mouseMoveEvent(event);
}

void StorageLandscape::leaveEvent(QEvent* event) {
    // Qt does not send a leave to a parent when the pointer enters one of its children, so moving
    // onto the button keeps the hover state.
    movePointer(std::nullopt);
    QWidget::leaveEvent(event);
}

bool StorageLandscape::eventFilter(QObject* watched, QEvent* event) {
    // The pointer keeps being followed over the scan button.
    if (watched == scanButton_ && event->type() == QEvent::MouseMove) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        // The event position is relative to the button, while movePointer works in card
        // coordinates.
        movePointer(scanButton_->mapTo(this, mouse->position()));
    }
    // The move is observed, not consumed: the base class returns false, so the button still
    // handles it.
    return QWidget::eventFilter(watched, event);
}

void StorageLandscape::movePointer(std::optional<QPointF> pointer) {
    // Has to be read before pointer_ is overwritten, as it compares the old state with the new
    // one.
    const bool appeared = pointer && !pointer_;
    pointer_ = pointer;
    setHovering(pointer.has_value());
    if (!pointer) {
        update();
        return;
    }
    pointerAnimation_->stop();
    // On entry the shown position jumps to the pointer; easing would sweep the glow across from
    // where the pointer last left. With reduced motion the same jump replaces each slide.
    if (appeared || reduceMotion()) {
        shownPointer_ = *pointer;
        update();
        return;
    }
    // Starts from the position on screen, not from the previous target, so a move during a running
    // slide bends it without a jump.
    pointerAnimation_->setStartValue(shownPointer_);
    pointerAnimation_->setEndValue(*pointer);
    pointerAnimation_->start();
}

void StorageLandscape::setHovering(bool hovering) {
    // movePointer calls this for each move, so without this check the fade would restart all the
    // time and hardly advance.
    if (hovering == hovering_) return;
    hovering_ = hovering;
    const qreal target = hovering ? 1.0 : 0.0;
    hoverAnimation_->stop();
    if (reduceMotion()) {
        // No animation runs here, so valueChanged does not fire and its work is done directly:
        // store the progress, pass it to the figures and repaint.
        hoverProgress_ = target;
        figures_->setHoverProgress(target);
        update();
        return;
    }
    // Starts from the current progress, so leaving at 0.4 fades from 0.4 down to 0 without first
    // jumping to full hover.
    hoverAnimation_->setStartValue(hoverProgress_);
    hoverAnimation_->setEndValue(target);
    hoverAnimation_->start();
}

}  // namespace novra
