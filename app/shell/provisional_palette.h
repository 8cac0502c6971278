#pragma once
// The few named colours the shell draws with until the design system's palette is merged; each has a
// light and a dark variant. Replaced by the palette, not extended.

#include <QColor>
#include <QPalette>

namespace novra::provisional {

inline bool isDark(const QPalette& palette) { return palette.color(QPalette::Window).lightness() < 128; }

inline QColor accent(bool dark) { return dark ? QColor(0x8C, 0xD2, 0x6A) : QColor(0x3E, 0x7B, 0x55); }
inline QColor brandInk(bool dark) { return dark ? QColor(0xB7, 0xE8, 0x6C) : QColor(0x3F, 0x74, 0x2F); }
inline QColor teal(bool dark) { return dark ? QColor(0x63, 0xB9, 0xAF) : QColor(0x28, 0x7C, 0x78); }
inline QColor success(bool dark) { return dark ? QColor(0xA5, 0xD6, 0xA7) : QColor(0x2E, 0x7D, 0x32); }
inline QColor hairline(bool dark) { return dark ? QColor(0x34, 0x3A, 0x35) : QColor(0xDC, 0xE2, 0xD7); }
inline QColor canvas(bool dark) { return dark ? QColor(0x09, 0x0C, 0x0A) : QColor(0xF3, 0xF5, 0xF0); }

}  // namespace novra::provisional
