#pragma once
// Widget pieces the maintenance sheets and the system task cards share: labels in the design's text
// styles, the sheets' background and the page they show while a scan runs.

#include <QColor>
#include <QFont>
#include <QString>

#include "app/shell/design/design_style.h"

class QDialog;
class QLabel;
class QVBoxLayout;
class QWidget;

namespace novra {

// A label of `text` in `style` at `weight`.
QLabel* styledLabel(const QString& text, TextStyle style, QFont::Weight weight = QFont::Normal);
void setTextColor(QLabel* label, const QColor& color);
// Fills `sheet` with the window background and returns the background's column, without margins or
// spacing, for the sheet's header, body and footer.
QVBoxLayout* sheetColumn(QDialog* sheet);
// The page of a running scan: a large spinner over `caption` in secondary text, centred.
QWidget* scanningPage(const QString& caption);

}  // namespace novra
