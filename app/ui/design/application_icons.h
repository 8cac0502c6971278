#pragma once
// The icon of an application bundle: the picture its information list names (CFBundleIconFile, a PNG or
// SVG in Contents/Resources), else the desktop theme's application icon. One process-wide cache keyed by
// the bundle's path, so each bundle is read once however often its row or sheet is drawn. Main thread.

#include <QIcon>
#include <string>

namespace novra {

QIcon applicationIcon(const std::string& bundlePath);

// The icon a desktop entry names: the picture at an absolute path (PNG, SVG or XPM), else the icon of that
// name in the desktop's icon theme, else the theme's application icon. Cached by the name, main thread.
QIcon desktopApplicationIcon(const std::string& icon);

}  // namespace novra
