/*
 * Covers the parent widget with a filled canvas and runs two fades one after the other, each with
 * its own opacity effect. The first show starts the hold timer and the fade-in of the content; the
 * timer, or a caller, then reaches dismiss, which swaps the content's effect for one on the whole
 * overlay and ends in deletion. Two flags let each half run only once, and an event filter on the
 * parent keeps the cover in size and on top.
 */
#include "app/ui/design/splash_overlay.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVBoxLayout>

#include "app/ui/design/design_style.h"
#include "app/ui/design/palette.h"
#include "app/ui/design/progress_indicators.h"
#include "app/ui/text/localized_text.h"

namespace novra {
namespace {

// The product name filled with the brand gradient.
class GradientTitle : public QWidget {
public:
    explicit GradientTitle(const QString& text, QWidget* parent = nullptr) : QWidget(parent), text_(text) {
        // Set before any layout asks for a size, because sizeHint and paintEvent both read the
        // widget's font.
        setFont(systemFont(22, QFont::DemiBold));
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override {
        const QFontMetricsF metrics(font());
        return QSizeF(metrics.horizontalAdvance(text_) + 4, metrics.height() + 2).toSize();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setFont(font());
        // Text is drawn with the pen, so the gradient has to be the pen's brush; it spans the
        // widget's whole rectangle.
        painter.setPen(QPen(QBrush(Palette::brandGradient(QRectF(rect()), layoutDirection())), 1));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

// content_ is declared before spinner_ and contentFade_ in the class, so it exists when it is
// passed to them as parent; keep that order.
SplashOverlay::SplashOverlay(QWidget* parent, std::chrono::milliseconds hold)
    : QWidget(parent),
      hold_(new QTimer(this)),
      content_(new QWidget(this)),
      spinner_(new NovraSpinner(44, 4, std::nullopt, content_)),
      contentFade_(new QGraphicsOpacityEffect(content_)) {
    setObjectName(QStringLiteral("splash"));
    setAccessibleName(localizedText("Novra"));
    auto* column = new QVBoxLayout(content_);
    column->setSpacing(16);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(spinner_, 0, Qt::AlignHCenter);
    column->addWidget(new GradientTitle(localizedText("Novra"), content_), 0, Qt::AlignHCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(content_, 0, Qt::AlignCenter);
    layout->addStretch(1);

    content_->setGraphicsEffect(contentFade_);
    // With reduced motion showEvent starts no animation, so the content must be opaque from the
    // start or it would stay invisible.
    contentFade_->setOpacity(reduceMotion() ? 1.0 : 0.0);

    hold_->setSingleShot(true);
    hold_->setInterval(hold);
    connect(hold_, &QTimer::timeout, this, &SplashOverlay::dismiss);

    if (parent) {
        setGeometry(parent->rect());
        parent->installEventFilter(this);
    }
    raise();
}

// Reads 1.0 once dismiss has dropped the effect, which matches the content then being drawn whole.
qreal SplashOverlay::contentOpacity() const { return contentFade_ ? contentFade_->opacity() : 1.0; }

void SplashOverlay::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Hiding and showing the splash again neither restarts the hold nor repeats the fade-in.
    if (appeared_) return;
    appeared_ = true;
    hold_->start();
    if (!reduceMotion()) {
        // The spinner and the name fade in along a soft spring.
        const Spring spring = appearSpring();
        auto* appear = new QPropertyAnimation(contentFade_, "opacity", this);
        appear->setDuration(spring.durationMs());
        appear->setEasingCurve(spring.easingCurve());
        appear->setStartValue(0.0);
        appear->setEndValue(1.0);
        appear->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void SplashOverlay::dismiss() {
    // The timer and an early caller can both get here; the second call does nothing, so there is
    // one fade and one deletion.
    if (!visible_) return;
    visible_ = false;
    hold_->stop();
    // From here on the content below takes the clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    // Sent after visible_ is cleared, so a listener that asks isCovering already gets false.
    emit fadeStarted();
    // Qt cannot draw an opacity effect inside another: the content shows whole while the overlay fades.
    content_->setGraphicsEffect(nullptr);
    // Removing the effect from the widget deleted it, so the pointer is cleared before
    // contentOpacity can read it.
    contentFade_ = nullptr;
    overlayFade_ = new QGraphicsOpacityEffect(this);
    overlayFade_->setOpacity(1.0);
    setGraphicsEffect(overlayFade_);
    auto* fade = new QPropertyAnimation(overlayFade_, "opacity", this);
    fade->setDuration(static_cast<int>(kFade.count()));
    fade->setEasingCurve(QEasingCurve::OutCubic);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, [this] {
        hide();
        // Deferred because this runs inside a signal of the animation, which is a child of the
        // overlay.
        deleteLater();
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool SplashOverlay::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget()) {
        if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
        // A child added later is stacked above its siblings and would show over the splash; once
        // the fade has begun it may stay on top.
        if (event->type() == QEvent::ChildAdded && visible_) raise();
    }
    return QWidget::eventFilter(watched, event);
}

void SplashOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Palette::canvas(this));
}

}  // namespace novra
