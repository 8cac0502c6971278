#pragma once
// The icon of an application bundle: the picture its information list names (CFBundleIconFile, a PNG or
// SVG in Contents/Resources), else the desktop theme's application icon. One process-wide cache keyed by
// the bundle's path, so each bundle is read once however often its row or sheet is drawn. Main thread.

#include <QIcon>
#include <string>

namespace novra {

QIcon applicationIcon(const std::string& bundlePath);

}  // namespace novra
