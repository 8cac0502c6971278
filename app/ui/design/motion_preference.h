#pragma once
// Whether the person asked for less motion: every animation of the interface, and of the desktop widgets,
// reads it before it starts and jumps to its end when it is on.

namespace novra {

// True when animations should not run: NOVRA_REDUCE_MOTION=1, or the desktop turned animations off
// (gtk-enable-animations=0 or false in the GTK 3 or 4 settings of the user).
bool reduceMotion();

}  // namespace novra
