#pragma once
// Icons by the symbol names the screens use ("trash", "exclamationmark.triangle.fill"): one table maps
// each to a freedesktop icon name of the installed theme (Adwaita's symbolic icons), with a drawn
// fallback when the theme lacks it. Pixmaps are tinted, since symbolic icons come in one dark colour.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>
#include <span>

namespace novra {

struct SymbolIconName {
    const char* symbol;     // the symbol name a screen passes
    const char* themeName;  // the freedesktop icon name it maps to
};

// Every symbol the screens use and its icon name.
std::span<const SymbolIconName> symbolIconTable();

// The freedesktop name of `symbol`, or an empty text when the table has none.
QString freedesktopIconName(const QString& symbol);

// Makes the icon theme Adwaita when the platform named no theme that has icons (offscreen, bare X).
void ensureIconTheme();

// The theme's icon for `symbol`, else a drawn fallback (a warning triangle for warnings, a check for
// checkmarks, a cross for crosses, the brand leaf for "leaf.fill", a ring otherwise). Never null.
QIcon symbolIcon(const QString& symbol);
// True when the theme draws `symbol`; false when `symbolIcon` falls back to a drawing.
bool themeHasSymbol(const QString& symbol);

// `symbol` tinted in `tint` as an icon for item views and buttons.
QIcon tintedSymbolIcon(const QString& symbol, const QColor& tint);

// `symbol` as a square pixmap of `size` logical pixels in `tint`.
QPixmap symbolPixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1.0);

}  // namespace novra
