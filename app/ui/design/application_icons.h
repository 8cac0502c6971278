#pragma once
// The icons of the desktop's applications. One process-wide cache keyed by what the entry names, so each
// picture is read once however often its row or sheet is drawn. Main thread.

#include <QIcon>
#include <string>

namespace novra {

// The icon a desktop entry names: the picture at an absolute path (PNG, SVG or XPM), else the icon of that
// name in the desktop's icon theme, else the theme's application icon. Cached by the name, main thread.
QIcon desktopApplicationIcon(const std::string& icon);

}  // namespace novra
