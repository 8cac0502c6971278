/*
 * Builds label, background and scanning-page widgets on the heap; callers place the parentless
 * ones in a layout or under a parent, which then owns them.
 */
#include "app/features/maintenance/sheet_parts.h"

#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include "app/shell/design/backgrounds.h"
#include "app/shell/design/progress_indicators.h"

namespace novra {

QLabel* styledLabel(const QString& text, TextStyle style, QFont::Weight weight) {
    auto* label = new QLabel(text);
    label->setFont(textStyleFont(style, weight));
    return label;
}

void setTextColor(QLabel* label, const QColor& color) {
    // The palette is edited as a copy, so the colour reaches the label only through `setPalette`.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

QVBoxLayout* sheetColumn(QDialog* sheet) {
    auto* background = new WindowBackground(sheet);
    auto* outer = new QVBoxLayout(sheet);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(background);
    auto* column = new QVBoxLayout(background);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    return column;
}

QWidget* scanningPage(const QString& caption) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setSpacing(14);
    // Equal stretches above and below keep the spinner and caption vertically centred.
    column->addStretch();
    column->addWidget(new NovraSpinner(56, 5), 0, Qt::AlignHCenter);
    auto* text = styledLabel(caption, TextStyle::callout);
    // The secondary colour is worked out from the label itself, so the label must exist first.
    setTextColor(text, secondaryTextColor(text));
    column->addWidget(text, 0, Qt::AlignHCenter);
    column->addStretch();
    return page;
}

}  // namespace novra
