#pragma once
// A settings button whose action cannot be taken back ("Clear History", "Uninstall Novra…"): its label
// and symbol in the palette's critical colour of the window's appearance.

#include <QPushButton>
#include <QString>

#include "app/ui/design/palette.h"
#include "app/ui/design/symbol_icons.h"

namespace novra {

inline void tintCritical(QPushButton* button, const QString& symbol) {
    const QColor critical = Palette::danger(button);
    QPalette tinted = button->palette();
    tinted.setColor(QPalette::ButtonText, critical);
    button->setPalette(tinted);
    if (!symbol.isEmpty()) button->setIcon(tintedSymbolIcon(symbol, critical));
}

}  // namespace novra
