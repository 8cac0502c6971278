/*
 * Draws and animates two progress widgets, a round spinner and a bar, and describes them to
 * assistive technologies. In both, a new value goes through one setter, which moves the drawn
 * fraction there at once or by a short animation, starts or stops the endless indeterminate
 * animation and announces the change. The animations only write the fields that paintEvent reads
 * and ask for a repaint, so painting holds no timing of its own. Show and hide events start and
 * pause the endless animation. The accessible interface reads its value text back from the widget.
 */
#include "app/ui/design/progress_indicators.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QConicalGradient>
#include <QEasingCurve>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>
#include <QtMath>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "app/core/language/text_format.h"
#include "app/ui/design/design_style.h"
#include "app/ui/design/novra_mark.h"
#include "app/ui/design/palette.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

// A progress indicator as one accessible element: a progress bar whose value is spoken as text.
class ProgressAccessible : public QAccessibleWidget {
public:
    explicit ProgressAccessible(QWidget* widget) : QAccessibleWidget(widget, QAccessible::ProgressBar) {}

    // The value text is fetched from the widget at each call, so no copy has to be kept in step
    // with the progress. Other kinds of text fall back to Qt's own answer.
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return localizedText("Progress");
        if (t == QAccessible::Value) {
            if (auto* spinner = qobject_cast<NovraSpinner*>(widget())) return spinner->accessibleValue();
            if (auto* bar = qobject_cast<NovraProgressBar*>(widget())) return bar->accessibleValue();
        }
        return QAccessibleWidget::text(t);
    }
    int childCount() const override { return 0; }
};

// Qt passes the meta-object's class name, which includes the namespace, so renaming a class or
// moving it to another namespace needs the same change here. A null result leaves the object to
// other factories.
QAccessibleInterface* progressAccessibleFactory(const QString& className, QObject* object) {
    if ((className == QLatin1String("novra::NovraSpinner") ||
         className == QLatin1String("novra::NovraProgressBar")) &&
        object && object->isWidgetType()) {
        return new ProgressAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installAccessibleFactory() {
    // Both constructors call this; the flag keeps it to one registration for the process, however
    // many indicators are made.
    static std::once_flag once;
    std::call_once(once, [] { QAccessible::installFactory(progressAccessibleFactory); });
}

// A fraction made drawable: not-a-number as 0, the infinities as their ends.
double finiteFraction(double value) {
    // NaN compares false with everything, so std::clamp in fillFraction would hand it on
    // unchanged.
    if (std::isnan(value)) return 0;
    if (std::isinf(value)) return value > 0 ? 1 : 0;
    // Finite values are not limited here: 1.3 stays 1.3, and the callers apply their own range.
    return value;
}

// The event itself carries an empty value and the text comes from ProgressAccessible::text, so the
// new progress must be stored before this is called.
void announceValueChange(QWidget* widget) {
    QAccessibleValueChangeEvent event(widget, QVariant());
    QAccessible::updateAccessibility(&event);
}

QColor withAlpha(QColor color, qreal alpha) {
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

}  // namespace

QString progressAccessibleValue(std::optional<double> fraction) {
    if (!fraction || !std::isfinite(*fraction)) return localizedText("in progress");
    // Truncated, not rounded: 0.999 reads as 99 percent, and 100 is reached only at a full 1.0.
    const double percent = std::trunc(*fraction * 100.0);
    // Lies below the largest 64-bit integer (about 9.22e18), because converting a double outside
    // the integer's range is undefined. A product that overflowed to infinity is caught by the
    // same clamp.
    constexpr double kLimit = 9.0e18;
    const auto whole = static_cast<std::int64_t>(std::clamp(percent, -kLimit, kLimit));
    return localizedText("%lld percent", {whole});
}

// ---- NovraSpinner

NovraSpinner::NovraSpinner(qreal size, qreal lineWidth, std::optional<double> progress, QWidget* parent)
    : QWidget(parent),
      size_(size),
      lineWidth_(lineWidth),
      progress_(progress),
      turn_(new QVariantAnimation(this)),
      arc_(new QVariantAnimation(this)) {
    installAccessibleFactory();
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    // Set directly, so the first paint shows the given progress without gliding up to it.
    shownFraction_ = arcFraction();
    turn_->setStartValue(0.0);
    turn_->setEndValue(1.0);
    turn_->setDuration(1050);
    turn_->setLoopCount(-1);
    connect(turn_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        phase_ = value.toReal();
        update();
    });
    // Start and end values are not set here because setProgress supplies them before each run.
    arc_->setDuration(160);
    connect(arc_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownFraction_ = value.toDouble();
        update();
    });
}

void NovraSpinner::setProgress(std::optional<double> progress) {
    // An unchanged value neither restarts the glide nor announces anything. NaN never equals
    // itself, so setting it again does pass this check.
    if (progress_ == progress) return;
    const bool wasDeterminate = progress_.has_value();
    progress_ = progress;
    // Stopping leaves shownFraction_ at the last drawn step, and the next glide begins there: if
    // 0.3 is drawn on the way to 0.4 and 0.6 arrives, the arc runs from 0.3 to 0.6 without a jump.
    arc_->stop();
    // Gliding needs a known value on both sides; coming from the indeterminate state there is no
    // earlier percentage to move from, so the arc jumps.
    if (progress_ && wasDeterminate && !reduceMotion() && isVisible()) {
        arc_->setStartValue(shownFraction_);
        arc_->setEndValue(arcFraction());
        arc_->start();
    } else {
        shownFraction_ = arcFraction();
    }
    if (progress_) {
        // Stopped rather than paused, so a later indeterminate run begins a new turn from zero.
        turn_->stop();
    } else if (scanning_ && isVisible()) {
        turn_->start();
    }
    announceValueChange(this);
    update();
}

double NovraSpinner::arcFraction() const {
    if (!progress_) return 0.02;
    // Zero progress still draws 0.02 × 360 = 7.2 degrees of arc. NaN and minus infinity end at
    // that floor, plus infinity at the full circle.
    return std::max(0.02, std::min(finiteFraction(*progress_), 1.0));
}

QString NovraSpinner::percentText() const {
    if (!progress_) return {};
    if (!std::isfinite(*progress_)) return QStringLiteral("\u2014");
    // One percent formatter per locale, made the first time and reused at every draw.
    thread_local std::unordered_map<std::string, std::unique_ptr<icu::number::LocalizedNumberFormatter>> made;
    // The default locale is looked up at each call, so after a language change another map entry
    // is used. The map is per thread and needs no lock.
    const std::string name = QLocale().name().toStdString();
    std::unique_ptr<icu::number::LocalizedNumberFormatter>& formatter = made[name];
    if (!formatter) {
        formatter = std::make_unique<icu::number::LocalizedNumberFormatter>(
            icu::number::NumberFormatter::withLocale(icu::Locale(name.c_str()))
                .unit(icu::NoUnit::percent())
                .precision(icu::number::Precision::integer()));
    }
    UErrorCode status = U_ZERO_ERROR;
    const auto formatted = formatter->formatDouble(*progress_ * 100.0, status);
    const icu::UnicodeString text = formatted.toString(status);
    // One check covers both calls above, since ICU functions do nothing once the status holds a
    // failure.
    if (U_FAILURE(status)) return QString::number(std::round(*progress_ * 100.0)) + QLatin1Char('%');
    // Both sides store UTF-16, so the buffer can be copied as it is. The length is passed because
    // ICU does not promise a terminating zero.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

QString NovraSpinner::accessibleValue() const { return progressAccessibleValue(progress_); }

bool NovraSpinner::isTurning() const { return !progress_ && turn_->state() == QAbstractAnimation::Running; }

bool NovraSpinner::showsLeaf() const { return !progress_ && size_ >= 24; }

QSize NovraSpinner::sizeHint() const { return QSizeF(size_, size_).toSize(); }

void NovraSpinner::startTurningIfNeeded() {
    if (!progress_ && !scanning_ && !reduceMotion()) scanning_ = true;
    // Starting a paused animation continues it where it stood, while a stopped one begins at zero.
    if (scanning_ && !progress_ && turn_->state() != QAbstractAnimation::Running) turn_->start();
}

void NovraSpinner::showEvent(QShowEvent* event) {
    startTurningIfNeeded();
    QWidget::showEvent(event);
}

void NovraSpinner::hideEvent(QHideEvent* event) {
    // Nothing turns off screen; the turn resumes where it was when the spinner shows again.
    if (turn_->state() == QAbstractAnimation::Running) turn_->pause();
    QWidget::hideEvent(event);
}

// With a percentage the innermost ring is left out and the text takes its place inside the middle one,
// an ellipse of 0.76 × 0.68 of the ring radius moved by up to 0.035 of the size: the percentage takes
// the largest size (up to 0.26 of the spinner, down to 9 pixels) whose box, with a gap of two pixels,
// stays inside it.
QFont NovraSpinner::percentFont() const {
    const qreal s = size_;
    const qreal radius = s / 2 - lineWidth_ / 2;
    const qreal ringWidth = std::max<qreal>(1.0, 0.45 * lineWidth_);
    // Adds the ring's displacement, half its stroke and the gap. For size 100 and line width 8
    // this is 3.5 + 1.8 + 2 = 7.3, which leaves half-axes of about 27.7 and 24.0.
    const qreal shift = 0.035 * s + ringWidth / 2 + 2;
    const qreal a = 0.76 * radius - shift;
    const qreal b = 0.68 * radius - shift;
    const QString text = percentText();
    QFont font = systemFont(13, QFont::DemiBold);
    for (int pixels = std::max(1, qRound(0.26 * s)); pixels >= 9; --pixels) {
        font.setPixelSize(pixels);
        const QFontMetricsF metrics(font);
        const QRectF box = metrics.tightBoundingRect(text);
        const qreal x = box.width() / 2, y = box.height() / 2;
        // The box fits when its corner lies inside the ellipse. The half-axes are tested first,
        // since squaring would hide a negative one and zero would divide. If no size passes, the
        // last one tried, 9, stays set.
        if (a > 0 && b > 0 && (x * x) / (a * a) + (y * y) / (b * b) <= 1.0) break;
    }
    return font;
}

void NovraSpinner::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = size_;
    const QPointF centre(width() / 2.0, height() / 2.0);
    const QColor accent = Palette::accent(this);

    // The three rings that echo the brand mark.
    struct Ring {
        qreal sx, sy, rotation, dx, dy, opacity;
    };
    const Ring rings[] = {{1.0, 0.9, 0, 0, 0, 0.22},
                          {0.76, 0.68, 13, 0.035 * s, -0.025 * s, 0.34},
                          {0.52, 0.46, -11, -0.025 * s, 0.025 * s, 0.5}};
    const qreal ringWidth = std::max<qreal>(1.0, 0.45 * lineWidth_);
    for (const Ring& ring : rings) {
        if (progress_ && &ring == &rings[2]) break;  // the percentage sits there
        painter.save();
        // The painter applies these in reverse: the circle is squashed, then tilted, then moved
        // off centre.
        painter.translate(centre + QPointF(ring.dx, ring.dy));
        painter.rotate(ring.rotation);
        painter.scale(ring.sx, ring.sy);
        // The scale also thins the pen, so its width is divided by the smaller factor; the stroke
        // is then nowhere thinner than ringWidth.
        QPen pen(withAlpha(accent, 0.75 * ring.opacity), ringWidth / std::min(ring.sx, ring.sy),
                 Qt::SolidLine, Qt::FlatCap);
        pen.setCosmetic(false);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const qreal r = s / 2 - lineWidth_ / 2;
        painter.drawEllipse(QPointF(0, 0), r, r);
        painter.restore();
    }

    // Inset by half the line width so that the stroke stays within the size × size square.
    const QRectF circle(centre.x() - s / 2 + lineWidth_ / 2, centre.y() - s / 2 + lineWidth_ / 2,
                        s - lineWidth_, s - lineWidth_);
    // Clockwise from twelve o'clock: a conical gradient runs counter-clockwise, so its stops are mirrored.
    QConicalGradient gradient(centre, 90);
    // The first and last stops match, so no seam shows at twelve o'clock. Mirrored, the stop at
    // 2/3 lies at four o'clock and the one at 1/3 at eight.
    gradient.setColorAt(0.0, withAlpha(Palette::teal(this), 0.3));
    gradient.setColorAt(1.0 / 3.0, QColor::fromRgb(0xE1FF92));
    gradient.setColorAt(2.0 / 3.0, accent);
    gradient.setColorAt(1.0, withAlpha(Palette::teal(this), 0.3));

    if (progress_) {
        painter.setPen(QPen(QBrush(gradient), lineWidth_, Qt::SolidLine, Qt::RoundCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise from three o'clock: 90 × 16
        // is twelve o'clock and a negative span runs clockwise, so 0.25 gives -1440, a quarter
        // circle.
        painter.drawArc(circle, 90 * 16, -qRound(shownFraction_ * 360 * 16));
        painter.setFont(percentFont());
        painter.setPen(accent);
        painter.drawText(QRectF(centre.x() - s / 2, centre.y() - s / 2, s, s), Qt::AlignCenter,
                         percentText());
        return;
    }

    painter.save();
    painter.translate(centre);
    // Rotating the painter turns the gradient together with the arcs; the leaf is drawn after
    // restore() and stays upright.
    painter.rotate(scanning_ ? 360.0 * phase_ : 0.0);
    painter.translate(-centre);
    painter.setPen(QPen(QBrush(gradient), lineWidth_, Qt::SolidLine, Qt::RoundCap));
    // This arc covers 0.06 to 0.40 of the circle clockwise from twelve o'clock, the thinner one
    // below 0.56 to 0.78.
    painter.drawArc(circle, qRound((90 - 0.06 * 360) * 16), -qRound((0.40 - 0.06) * 360 * 16));
    painter.setPen(
        QPen(QBrush(gradient), std::max<qreal>(1.0, 0.72 * lineWidth_), Qt::SolidLine, Qt::RoundCap));
    painter.drawArc(circle, qRound((90 - 0.56 * 360) * 16), -qRound((0.78 - 0.56) * 360 * 16));
    painter.restore();

    if (showsLeaf()) {
        const qreal grow = scanning_ && !reduceMotion() ? 0.94 + 0.14 * phase_ : 0.94;
        const qreal leafHeight = 0.2625 * s * grow;
        const QSizeF leafSize(kLeafAspectRatio * leafHeight, leafHeight);
        painter.drawImage(centre - QPointF(leafSize.width() / 2, leafSize.height() / 2),
                          leafImage(leafSize, accent, devicePixelRatioF()));
    }
}

// ---- NovraProgressBar

NovraProgressBar::NovraProgressBar(std::optional<double> value, qreal height, QWidget* parent)
    : QWidget(parent),
      value_(value),
      height_(height),
      sweep_(new QVariantAnimation(this)),
      fill_(new QVariantAnimation(this)) {
    installAccessibleFactory();
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAttribute(Qt::WA_TranslucentBackground);
    shownFraction_ = fillFraction();
    // 0 → 1 → 0 over 2.1 s: each way eased in and out over 1.05 s.
    sweep_->setStartValue(0.0);
    sweep_->setEndValue(2.0);
    sweep_->setDuration(2100);
    sweep_->setLoopCount(-1);
    connect(sweep_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const qreal v = value.toReal();
        // The way back mirrors the way out: 0.25 and 1.75 both give progress 0.25, eased to 0.125.
        slidePosition_ = QEasingCurve(QEasingCurve::InOutQuad).valueForProgress(v <= 1 ? v : 2 - v);
        update();
    });
    fill_->setDuration(160);
    connect(fill_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        shownFraction_ = value.toDouble();
        update();
    });
}

void NovraProgressBar::setValue(std::optional<double> value) {
    if (value_ == value) return;
    const bool wasDeterminate = value_.has_value();
    value_ = value;
    fill_->stop();
    if (value_ && wasDeterminate && !reduceMotion() && isVisible()) {
        fill_->setStartValue(shownFraction_);
        fill_->setEndValue(fillFraction());
        fill_->start();
    } else {
        shownFraction_ = fillFraction();
    }
    if (value_) {
        sweep_->stop();
    } else {
        // No visibility check is needed here: the call makes its own, and a hidden bar starts from
        // showEvent.
        startSlidingIfNeeded();
    }
    announceValueChange(this);
    update();
}

double NovraProgressBar::fillFraction() const {
    if (!value_) return 0;
    return std::clamp(finiteFraction(*value_), 0.0, 1.0);
}

QString NovraProgressBar::accessibleValue() const { return progressAccessibleValue(value_); }

bool NovraProgressBar::isSliding() const { return !value_ && sweep_->state() == QAbstractAnimation::Running; }

QSize NovraProgressBar::sizeHint() const { return QSize(160, qCeil(height_)); }
QSize NovraProgressBar::minimumSizeHint() const { return QSize(24, qCeil(height_)); }

void NovraProgressBar::startSlidingIfNeeded() {
    if (!value_ && !slide_ && isVisible() && !reduceMotion()) slide_ = true;
    if (slide_ && !value_ && isVisible() && sweep_->state() != QAbstractAnimation::Running) sweep_->start();
}

void NovraProgressBar::showEvent(QShowEvent* event) {
    // Qt marks the widget visible before delivering this event, so the isVisible() checks inside
    // pass.
    startSlidingIfNeeded();
    QWidget::showEvent(event);
}

void NovraProgressBar::hideEvent(QHideEvent* event) {
    if (sweep_->state() == QAbstractAnimation::Running) sweep_->pause();
    QWidget::hideEvent(event);
}

void NovraProgressBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal h = std::min<qreal>(height_, height());
    const QRectF track(0, (height() - h) / 2.0, width(), h);
    const qreal radius = h / 2;
    QPainterPath capsule;
    capsule.addRoundedRect(track, radius, radius);
    // The track is drawn once for its size and colour: its hairline edge costs more to draw than the
    // moving segment, which is drawn over it on every step.
    const QColor primary = primaryTextColor(this);
    const qreal ratio = devicePixelRatioF();
    const QSize pixels(qCeil(width() * ratio), qCeil(height() * ratio));
    if (pixels.isEmpty()) return;
    // Layout direction is not part of the key because the track is symmetrical; anything new that
    // changes its look must be added.
    if (track_.isNull() || trackPixels_ != pixels || trackColor_ != primary ||
        track_.devicePixelRatio() != ratio) {
        track_ = QPixmap(pixels);
        // Set before the painter opens, so that the capsule's logical coordinates fit the pixmap.
        track_.setDevicePixelRatio(ratio);
        track_.fill(Qt::transparent);
        QPainter picture(&track_);
        picture.setRenderHint(QPainter::Antialiasing);
        picture.fillPath(capsule, withAlpha(primary, 0.12));
        picture.setPen(QPen(withAlpha(primary, 0.06), 0.5));
        QPainterPath edge;
        // Half the pen's width inwards, which keeps the hairline inside the capsule.
        edge.addRoundedRect(track.adjusted(0.25, 0.25, -0.25, -0.25), radius, radius);
        picture.drawPath(edge);
        trackPixels_ = pixels;
        trackColor_ = primary;
    }
    painter.drawPixmap(QPointF(0, 0), track_);
    painter.setClipPath(capsule);

    const bool rtl = layoutDirection() == Qt::RightToLeft;
    const qreal w = track.width();
    QRectF segment;
    if (value_) {
        segment = QRectF(0, track.top(), w * shownFraction_, h);
    } else {
        if (!slide_) return;  // at rest the segment lies before the track, hidden by the clip
        // For a track of 200 the segment spans -70 to 0 at position 0, 30 to 100 at 0.5 and 130 to
        // 200 at 1.
        segment = QRectF(-0.35 * w + slidePosition_ * w, track.top(), 0.35 * w, h);
    }
    // Mirrors the segment: 0 to 50 on a track of 200 becomes 150 to 200.
    if (rtl) segment.moveLeft(w - segment.right());
    if (segment.width() <= 0) return;
    QPainterPath fill;
    // A very short fill gets a smaller horizontal radius, so its two rounded ends do not overlap.
    fill.addRoundedRect(segment, std::min(radius, segment.width() / 2), radius);
    painter.fillPath(fill, Palette::progressGradient(track, layoutDirection()));
}

}  // namespace novra
