#pragma once
// The tray's icon: the brand leaf as a symbolic icon, light with a dark outline, so it reads on the
// light and the dark panels of desktops alike (a leaf in one colour vanishes on one of them).

#include <QIcon>
#include <QImage>

namespace novra {

// The outlined leaf centred on a transparent square of `size` pixels.
QImage outlinedTrayLeaf(int size);
// The outlined leaf at the usual tray sizes.
QIcon outlinedTrayIcon();

}  // namespace novra
