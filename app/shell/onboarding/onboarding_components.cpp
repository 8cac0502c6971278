#include "app/shell/onboarding/onboarding_components.h"

#include <QFontMetrics>
#include <QGraphicsOpacityEffect>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "app/ui/design/localized_text.h"
#include "app/ui/design/symbol_icons.h"

namespace novra {

namespace {

constexpr const char* kWrongFolderText =
    "That isn’t the folder Novra asked for. Please select the folder shown in the panel.";

void setTextColor(QLabel* label, const QColor& color) {
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// A four-pointed star around `centre` whose points lie `radius` away, with concave sides.
void addSparkle(QPainterPath& path, QPointF centre, qreal radius) {
    const qreal waist = radius * 0.16;
    const qreal x = centre.x();
    const qreal y = centre.y();
    path.moveTo(x, y - radius);
    path.quadTo(x + waist, y - waist, x + radius, y);
    path.quadTo(x + waist, y + waist, x, y + radius);
    path.quadTo(x - waist, y + waist, x - radius, y);
    path.quadTo(x - waist, y - waist, x, y - radius);
    path.closeSubpath();
}

QString cssColor(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

}  // namespace

QLabel* sparklesLabel(int size, const QColor& color) {
    auto* label = new QLabel;
    const qreal ratio = label->devicePixelRatioF();
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    addSparkle(path, QPointF(size * 0.40, size * 0.58), size * 0.38);
    addSparkle(path, QPointF(size * 0.79, size * 0.22), size * 0.17);
    addSparkle(path, QPointF(size * 0.83, size * 0.78), size * 0.11);
    painter.fillPath(path, color);
    painter.end();
    label->setPixmap(pixmap);
    label->setFixedSize(size, size);
    return label;
}

void makePlainButton(QPushButton* button, const QString& padding) {
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; padding: %1; color: %2; }"
                       "QPushButton:hover { color: %3; }")
            .arg(padding, cssColor(secondaryTextColor(button)), cssColor(primaryTextColor(button))));
}

void makeQuietScrollArea(QScrollArea* area) {
    QColor handle = secondaryTextColor(area);
    handle.setAlphaF(handle.alphaF() * 0.45f);
    area->setFrameShape(QFrame::NoFrame);
    area->viewport()->setAutoFillBackground(false);
    area->setStyleSheet(
        QStringLiteral(
            "QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"
            "QScrollBar:vertical { background: transparent; width: 10px; margin: 6px 2px 6px 2px; }"
            "QScrollBar::handle:vertical { background: %1; border-radius: 3px; min-height: 36px; }"
            "QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }"
            "QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }")
            .arg(cssColor(handle)));
}

QLabel* wrappingLabel(const QString& text, TextStyle style, QFont::Weight weight, TextTone tone,
                      Qt::Alignment alignment) {
    auto* label = new QLabel(text);
    label->setFont(textStyleFont(style, weight));
    label->setWordWrap(true);
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setTextFormat(Qt::PlainText);
    switch (tone) {
        case TextTone::primary:
            break;
        case TextTone::secondary:
            label->setForegroundRole(QPalette::PlaceholderText);
            break;
        case TextTone::tertiary: {
            QColor color = secondaryTextColor(label);
            color.setAlphaF(color.alphaF() * 0.75f);
            setTextColor(label, color);
            break;
        }
    }
    return label;
}

QLabel* tintedLabel(const QString& text, TextStyle style, QFont::Weight weight, PaletteColor tint,
                    Qt::Alignment alignment) {
    QLabel* label = wrappingLabel(text, style, weight, TextTone::primary, alignment);
    setTextColor(label, Palette::color(tint, Palette::applicationAppearance()));
    return label;
}

QLabel* symbolLabel(const QString& symbol, int size, const QColor& color) {
    auto* label = new QLabel;
    label->setPixmap(symbolPixmap(symbol, size, color, label->devicePixelRatioF()));
    label->setFixedSize(size, size);
    return label;
}

QHBoxLayout* promiseRow(const QString& symbol, const QString& text, TextStyle style, int columnWidth,
                        const QColor& symbolColor) {
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->setContentsMargins(0, 0, 0, 0);
    QLabel* textLabel = wrappingLabel(text, style, QFont::Normal, TextTone::primary);
    textLabel->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    const QFontMetrics metrics(textLabel->font());
    // The symbol is as tall as the text's capitals and sits on the first line.
    const int size = std::max(12, metrics.ascent());
    const QColor color =
        symbolColor.isValid() ? symbolColor : Palette::accent(Palette::applicationAppearance());
    QLabel* icon = symbolLabel(symbol, size, color);
    auto* column = new QVBoxLayout;
    column->setContentsMargins(0, (metrics.height() - size) / 2, 0, 0);
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addStretch(1);
    auto* holder = new QWidget;
    holder->setFixedWidth(columnWidth);
    holder->setLayout(column);
    row->addWidget(holder);
    row->addWidget(textLabel, 1);
    return row;
}

QWidget* wrongFolderWarning(TextStyle style) {
    auto* box = new QWidget;
    box->setObjectName("access.wrongFolder");
    const QColor warning = Palette::warning(Palette::applicationAppearance());
    QHBoxLayout* row =
        promiseRow("exclamationmark.triangle.fill", localizedText(kWrongFolderText), style, 18, warning);
    row->setSpacing(6);
    for (int index = 0; index < row->count(); ++index) {
        if (auto* label = qobject_cast<QLabel*>(row->itemAt(index)->widget())) {
            QPalette palette = label->palette();
            palette.setColor(QPalette::WindowText, warning);
            label->setPalette(palette);
        }
    }
    box->setLayout(row);
    return box;
}

void fadeIn(QWidget* widget, int milliseconds) {
    if (reduceMotion() || !widget) return;
    auto* effect = new QGraphicsOpacityEffect(widget);
    effect->setOpacity(0);
    widget->setGraphicsEffect(effect);
    auto* animation = new QVariantAnimation(widget);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(milliseconds);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(animation, &QVariantAnimation::valueChanged, effect,
                     [effect](const QVariant& value) { effect->setOpacity(value.toReal()); });
    // Without the effect once done, the content draws as sharply and quickly as before.
    QObject::connect(animation, &QVariantAnimation::finished, widget,
                     [widget] { widget->setGraphicsEffect(nullptr); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

}  // namespace novra
