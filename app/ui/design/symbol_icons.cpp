/*
 * Turns a symbol name into a picture in one colour. `symbolPixmap` asks `symbolIcon` for a black
 * or dark shape and recolours it through its transparency; `symbolIcon` takes the theme's icon
 * when `themeHasSymbol` finds one and otherwise wraps a `FallbackIconEngine` that draws a simple
 * shape. Both ways start from one table, searched by `freedesktopIconName`. The theme settings
 * touched on the way belong to `QIcon` and so are shared by the whole application;
 * `themeHasSymbol` puts them in order before each lookup.
 */
#include "app/ui/design/symbol_icons.h"

#include <QIconEngine>
#include <QPainter>
#include <QPainterPath>
#include <QStandardPaths>

#include "app/ui/design/novra_mark.h"

namespace novra {
namespace {

// Searched from the top, so the first entry for a symbol wins. Several symbols may share one theme
// name, as "doc.on.doc" and "doc.on.doc.fill" do. An empty theme name means the symbol is known
// but is drawn by the fallback engine whatever the theme offers. Names are read as Latin-1, so
// keep them to plain ASCII.
constexpr SymbolIconName kTable[] = {
    {"antenna.radiowaves.left.and.right", "network-wireless-symbolic"},
    {"app", "application-x-executable-symbolic"},
    {"arrow.clockwise", "view-refresh-symbolic"},
    {"arrow.down.right.circle", "go-jump-symbolic"},
    {"arrow.right", "go-next-symbolic"},
    {"arrow.up.forward.app", "send-to-symbolic"},
    {"arrow.up.right", "send-to-symbolic"},
    {"arrow.uturn.backward", "edit-undo-symbolic"},
    {"battery.100percent", "battery-level-100-symbolic"},
    {"battery.100percent.bolt", "battery-level-100-charged-symbolic"},
    {"battery.75percent", "battery-level-70-symbolic"},
    {"battery.50percent", "battery-level-50-symbolic"},
    {"battery.25percent", "battery-level-20-symbolic"},
    {"bell.slash", "notifications-disabled-symbolic"},
    {"books.vertical.fill", "folder-documents-symbolic"},
    {"brain", ""},
    {"bubble.left.and.bubble.right", "chat-message-new-symbolic"},
    {"checkmark", "object-select-symbolic"},
    {"checkmark.circle", "emblem-ok-symbolic"},
    {"checkmark.circle.fill", "emblem-ok-symbolic"},
    {"checkmark.seal", "emblem-default-symbolic"},
    {"checkmark.seal.fill", "emblem-default-symbolic"},
    {"checkmark.shield", "security-high-symbolic"},
    {"checkmark.shield.fill", "security-high-symbolic"},
    {"checkmark.square.fill", "checkbox-checked-symbolic"},
    {"chevron.left", "go-previous-symbolic"},
    {"chevron.right", "go-next-symbolic"},
    {"chevron.left.forwardslash.chevron.right", "applications-engineering-symbolic"},
    {"circle", "radio-symbolic"},
    {"circle.dashed", "content-loading-symbolic"},
    {"clock", "document-open-recent-symbolic"},
    {"clock.arrow.circlepath", "document-open-recent-symbolic"},
    {"clock.arrow.2.circlepath", "emblem-synchronizing-symbolic"},
    {"clock.badge.exclamationmark", "task-past-due-symbolic"},
    {"cpu", "computer-symbolic"},
    {"cube.box", "package-x-generic-symbolic"},
    {"doc", "text-x-generic-symbolic"},
    {"doc.on.doc", "edit-copy-symbolic"},
    {"doc.on.doc.fill", "edit-copy-symbolic"},
    {"doc.text.magnifyingglass", "edit-find-symbolic"},
    {"exclamationmark.octagon.fill", "dialog-error-symbolic"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"externaldrive", "drive-harddisk-usb-symbolic"},
    {"externaldrive.badge.person.crop", "drive-removable-media-symbolic"},
    {"eye", "view-reveal-symbolic"},
    {"eye.fill", "view-reveal-symbolic"},
    {"eye.slash.fill", "view-conceal-symbolic"},
    {"folder", "folder-symbolic"},
    {"folder.fill", "folder-symbolic"},
    {"folder.badge.plus", "folder-new-symbolic"},
    {"folder.badge.minus", "list-remove-symbolic"},
    {"folder.badge.questionmark", "dialog-question-symbolic"},
    {"gearshape", "emblem-system-symbolic"},
    {"globe", "network-workgroup-symbolic"},
    {"gpu", "applications-graphics-symbolic"},
    {"hand.raised", "preferences-system-privacy-symbolic"},
    {"hand.raised.fill", "preferences-system-privacy-symbolic"},
    {"house", "user-home-symbolic"},
    {"house.lodge.fill", "user-home-symbolic"},
    {"info.circle", "dialog-information-symbolic"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"internaldrive.fill", "drive-harddisk-symbolic"},
    {"leaf.fill", ""},
    {"line.3.horizontal.decrease.circle", "view-sort-descending-symbolic"},
    {"list.bullet", "view-list-bullet-symbolic"},
    {"list.bullet.rectangle", "view-list-symbolic"},
    {"lock.fill", "changes-prevent-symbolic"},
    {"lock.open", "changes-allow-symbolic"},
    {"lock.shield", "channel-secure-symbolic"},
    {"lock.shield.fill", "channel-secure-symbolic"},
    {"magnifyingglass", "system-search-symbolic"},
    {"memorychip", "media-flash-symbolic"},
    {"menubar.arrow.up.rectangle", "focus-top-bar-symbolic"},
    {"minus", "list-remove-symbolic"},
    {"minus.circle.fill", "list-remove-symbolic"},
    {"minus.square.fill", "checkbox-mixed-symbolic"},
    {"pause.circle.fill", "media-playback-pause-symbolic"},
    {"photo.on.rectangle.angled", "image-x-generic-symbolic"},
    {"plus", "list-add-symbolic"},
    {"power", "system-shutdown-symbolic"},
    {"power.circle.fill", "system-shutdown-symbolic"},
    {"puzzlepiece.extension.fill", "application-x-addon-symbolic"},
    {"questionmark.circle", "dialog-question-symbolic"},
    {"questionmark.circle.fill", "dialog-question-symbolic"},
    {"shippingbox", "package-x-generic-symbolic"},
    {"slider.horizontal.3", "preferences-system-symbolic"},
    {"sparkles", ""},
    {"speaker.wave.2", "audio-volume-medium-symbolic"},
    {"square", "checkbox-symbolic"},
    {"square.grid.2x2", "view-app-grid-symbolic"},
    {"square.grid.2x2.fill", "view-app-grid-symbolic"},
    {"square.stack.3d.up.fill", "drive-multidisk-symbolic"},
    {"star.fill", "starred-symbolic"},
    {"stethoscope", "system-run-symbolic"},
    {"stop.circle", "media-playback-stop-symbolic"},
    {"terminal", "utilities-terminal-symbolic"},
    {"trash", "user-trash-symbolic"},
    {"trash.slash", "edit-delete-symbolic"},
    {"waveform", "audio-x-generic-symbolic"},
    {"waveform.path.ecg", "power-profile-performance-symbolic"},
    {"waveform.path.ecg.rectangle.fill", "x-office-presentation-symbolic"},
    {"wrench.and.screwdriver", "applications-engineering-symbolic"},
    {"xmark", "window-close-symbolic"},
    {"xmark.circle", "window-close-symbolic"},
    {"xmark.octagon.fill", "process-stop-symbolic"},
};

// The shapes `FallbackIconEngine::paint` can draw. A new one needs a case there and a rule in
// `fallbackFor`, or nothing ever selects it.
enum class Fallback { warning, check, cross, leaf, sparkles, brain, ring };

// Prefixes let all variants of a symbol share a shape: "checkmark.circle.fill" becomes a check.
// Only the beginning counts, so "clock.badge.exclamationmark" becomes a ring, not a warning.
// "sparkles" and "brain" must match in full. Unknown and empty names end as the ring, so there is
// a shape for every input.
Fallback fallbackFor(const QString& symbol) {
    if (symbol.startsWith(QLatin1String("exclamationmark"))) return Fallback::warning;
    if (symbol.startsWith(QLatin1String("checkmark"))) return Fallback::check;
    if (symbol.startsWith(QLatin1String("xmark"))) return Fallback::cross;
    if (symbol.startsWith(QLatin1String("leaf"))) return Fallback::leaf;
    if (symbol == QLatin1String("sparkles")) return Fallback::sparkles;
    if (symbol == QLatin1String("brain")) return Fallback::brain;
    return Fallback::ring;
}

// Draws the fallback in black; `symbolPixmap` tints it like a theme icon.
class FallbackIconEngine : public QIconEngine {
public:
    explicit FallbackIconEngine(Fallback kind) : kind_(kind) {}
    // `QIcon` clones its engine when a shared icon is about to change, and owns the copy. The kind
    // is the engine's whole state, so passing it on is a complete copy.
    QIconEngine* clone() const override { return new FallbackIconEngine(kind_); }
    // A new pixmap has undefined contents, so it is cleared to transparent before drawing. The
    // tint in `symbolPixmap` colours whatever is opaque, which makes a clean background essential.
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        QPixmap pixmap(size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        paint(&painter, QRect(QPoint(0, 0), size), mode, state);
        return pixmap;
    }
    // All measures are fractions of the shorter side `s`, so the shape keeps its proportions at
    // any size. Mode and state are ignored: a disabled or selected icon is drawn like a normal
    // one. The painter belongs to the caller, hence the save here and the restore at the end.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const qreal s = qMin(rect.width(), rect.height());
        // The largest centred square in `rect`. For a rect 40 wide and 24 high, `s` is 24 and the
        // box starts 8 from the left edge and 0 from the top.
        const QRectF box(rect.x() + (rect.width() - s) / 2, rect.y() + (rect.height() - s) / 2, s, s);
        // Half of a stroke falls outside its path, so the paths keep a tenth of the side free. At
        // 24 pixels the margin is 2.4 and the pen reaches out 1.2, which leaves the line ends
        // uncut.
        const QRectF inner = box.adjusted(s * 0.1, s * 0.1, -s * 0.1, -s * 0.1);
        // The lower limit of 1 keeps strokes visible in icons smaller than 10 pixels, where a
        // tenth of the side would be less than one pixel.
        QPen pen(Qt::black, qMax<qreal>(1.0, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        painter->setPen(pen);
        switch (kind_) {
            case Fallback::warning: {
                QPainterPath triangle;
                triangle.moveTo(inner.center().x(), inner.top());
                triangle.lineTo(inner.bottomRight());
                triangle.lineTo(inner.bottomLeft());
                triangle.closeSubpath();
                painter->drawPath(triangle);
                const qreal x = inner.center().x();
                // With a side of 100, `inner` runs from 10 to 90, the bar of the exclamation mark
                // from 40 to 65, and its dot sits at 78.
                painter->drawLine(QPointF(x, inner.top() + s * 0.3), QPointF(x, inner.top() + s * 0.55));
                // A point drawn with a round-capped pen is a disc as wide as the pen; a flat cap
                // would not give a round dot.
                painter->drawPoint(QPointF(x, inner.bottom() - s * 0.12));
                break;
            }
            case Fallback::check:
                // With a side of 100 the stroke goes from (10, 50) down to (40.4, 80) and up to
                // (90, 20).
                painter->drawPolyline(
                    QPolygonF{QPointF(inner.left(), inner.center().y()),
                              QPointF(inner.left() + inner.width() * 0.38, inner.bottom() - s * 0.1),
                              QPointF(inner.right(), inner.top() + s * 0.1)});
                break;
            case Fallback::cross:
                painter->drawLine(inner.topLeft(), inner.bottomRight());
                painter->drawLine(inner.topRight(), inner.bottomLeft());
                break;
            case Fallback::leaf: {
                // The height fills `inner` and the width follows from the aspect ratio, so the
                // leaf is not stretched. It is then centred sideways in the box.
                const QSizeF leaf(kLeafAspectRatio * inner.height(), inner.height());
                painter->drawImage(QPointF(box.center().x() - leaf.width() / 2, inner.top()),
                                   leafImage(leaf, Qt::black, painter->device()->devicePixelRatioF()));
                break;
            }
            case Fallback::sparkles: {
                // A large four-pointed star with a small one above it, filled.
                const auto star = [&](QPointF centre, qreal radius) {
                    QPainterPath path;
                    // The curves' control points lie only about a tenth of the radius from the
                    // centre (0.28 × 0.35 = 0.098). That pulls the sides inwards and leaves four
                    // thin points; a larger factor makes the star plumper. The path runs clockwise
                    // from the top point back to itself.
                    const qreal waist = radius * 0.28;
                    path.moveTo(centre.x(), centre.y() - radius);
                    path.quadTo(centre.x() + waist * 0.35, centre.y() - waist * 0.35, centre.x() + radius,
                                centre.y());
                    path.quadTo(centre.x() + waist * 0.35, centre.y() + waist * 0.35, centre.x(),
                                centre.y() + radius);
                    path.quadTo(centre.x() - waist * 0.35, centre.y() + waist * 0.35, centre.x() - radius,
                                centre.y());
                    path.quadTo(centre.x() - waist * 0.35, centre.y() - waist * 0.35, centre.x(),
                                centre.y() - radius);
                    painter->fillPath(path, Qt::black);
                };
                // Placed in the whole box rather than `inner`, since a filled path has no stroke
                // to leave room for. With a side of 100 the large star covers 4 to 80 across and
                // 20 to 96 down, the small one 61 to 95 and 5 to 39. These squares overlap at a
                // corner, but the hollow sides keep the stars apart.
                star(QPointF(box.left() + s * 0.42, box.top() + s * 0.58), s * 0.38);
                star(QPointF(box.left() + s * 0.78, box.top() + s * 0.22), s * 0.17);
                break;
            }
            case Fallback::brain: {
                // Two lobes seen from above, the fold between them and one furrow in each.
                const qreal w = inner.width(), h = inner.height();
                const QPointF c = inner.center();
                QPen thin = pen;
                // Thinner than the other shapes' pen, because several lines run close together
                // here.
                thin.setWidthF(qMax<qreal>(1.0, s * 0.08));
                painter->setPen(thin);
                // `side` multiplies each horizontal offset from the centre, so the right half is
                // the mirror image of the left and a change to one number alters both.
                for (const int side : {-1, 1}) {
                    QPainterPath lobe;
                    // With a side of 100 a lobe starts at (50, 14.8), swings out to 10 or 90
                    // across at height 46.8, and returns to (50, 85.2). Some control points lie
                    // outside `inner`, but the curve itself only just passes it and stays within
                    // the box's margin.
                    lobe.moveTo(c.x(), inner.top() + h * 0.06);
                    lobe.cubicTo(c.x() + side * w * 0.30, inner.top() - h * 0.04, c.x() + side * w * 0.56,
                                 inner.top() + h * 0.18, c.x() + side * w * 0.5, c.y() - h * 0.04);
                    lobe.cubicTo(c.x() + side * w * 0.58, c.y() + h * 0.24, c.x() + side * w * 0.34,
                                 inner.bottom() + h * 0.02, c.x(), inner.bottom() - h * 0.06);
                    painter->drawPath(lobe);
                    QPainterPath furrow;
                    furrow.moveTo(c.x() + side * w * 0.12, c.y() - h * 0.18);
                    furrow.quadTo(c.x() + side * w * 0.30, c.y() - h * 0.12, c.x() + side * w * 0.26,
                                  c.y() + h * 0.04);
                    // This second move starts a separate stroke in the same path, so the upper and
                    // the lower curve are drawn together without a line between them.
                    furrow.moveTo(c.x() + side * w * 0.14, c.y() + h * 0.2);
                    furrow.quadTo(c.x() + side * w * 0.26, c.y() + h * 0.16, c.x() + side * w * 0.36,
                                  c.y() + h * 0.24);
                    painter->drawPath(furrow);
                }
                // Joins the points where both lobes start and end; if their offset of 0.06
                // changes, this line must change with them.
                painter->drawLine(QPointF(c.x(), inner.top() + h * 0.06),
                                  QPointF(c.x(), inner.bottom() - h * 0.06));
                break;
            }
            case Fallback::ring:
                painter->drawEllipse(inner);
                break;
        }
        painter->restore();
    }

private:
    Fallback kind_;
};

}  // namespace

// The span refers to the static table, so it stays valid for the whole run and the caller has
// nothing to free.
std::span<const SymbolIconName> symbolIconTable() { return kTable; }

// An empty result has two causes, a symbol that is not listed and one listed with an empty name.
// `themeHasSymbol` treats both alike.
QString freedesktopIconName(const QString& symbol) {
    for (const SymbolIconName& entry : kTable) {
        if (symbol == QLatin1String(entry.symbol)) return QString::fromLatin1(entry.themeName);
    }
    return {};
}

// Runs before every theme lookup, so repeating it must be harmless: folders already listed are not
// added again.
void ensureIconTheme() {
    // Platforms without a desktop theme (offscreen, a bare X server) search only Qt's own resources.
    QStringList paths = QIcon::themeSearchPaths();
    // Finds the "icons" folder in each shared data location of the system. New ones go to the end,
    // so folders Qt already searches keep precedence.
    for (const QString& folder : QStandardPaths::locateAll(
             QStandardPaths::GenericDataLocation, QStringLiteral("icons"), QStandardPaths::LocateDirectory)) {
        if (!paths.contains(folder)) paths.append(folder);
    }
    if (paths != QIcon::themeSearchPaths()) QIcon::setThemeSearchPaths(paths);
    // "user-trash-symbolic" serves as a probe: a theme that is named but cannot supply it counts
    // as unusable. The search paths must be set first, or an installed theme could fail the probe
    // merely because its folder was not searched.
    if (QIcon::themeName().isEmpty() || !QIcon::hasThemeIcon(QStringLiteral("user-trash-symbolic"))) {
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    }
    // Helps a theme that passes the probe but lacks other icons. It comes after the probe, so that
    // on the first call this setting cannot answer for the current theme.
    QIcon::setFallbackThemeName(QStringLiteral("Adwaita"));
}

// The theme is prepared first, since `hasThemeIcon` answers for whichever theme is current. For
// "leaf.fill" the mapped name is empty, so the result is false and the leaf is drawn.
bool themeHasSymbol(const QString& symbol) {
    ensureIconTheme();
    const QString name = freedesktopIconName(symbol);
    return !name.isEmpty() && QIcon::hasThemeIcon(name);
}

QIcon symbolIcon(const QString& symbol) {
    if (themeHasSymbol(symbol)) return QIcon::fromTheme(freedesktopIconName(symbol));
    // The `QIcon` takes ownership of the engine and deletes it with its last copy.
    return QIcon(new FallbackIconEngine(fallbackFor(symbol)));
}

QPixmap symbolPixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio) {
    // A size of 16 at a ratio of 1.5 gives 24 device pixels. The minimum of 1 avoids a null
    // pixmap, on which no painter could work, when the size is 0 or less.
    const int pixels = qMax(1, qRound(size * devicePixelRatio));
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    {
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        symbolIcon(symbol).paint(&painter, QRect(0, 0, pixels, pixels));
        // SourceIn keeps the transparency already in the pixmap and takes the colour from the
        // fill, so soft edges survive. The icon must therefore be painted first. A
        // half-transparent tint makes the whole icon fainter.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(QRect(0, 0, pixels, pixels), tint);
    }
    // Set only after painting. With the ratio in place earlier, the painter would count in logical
    // units, and at a ratio of 2 a 32-pixel icon would be drawn 64 pixels wide and cut off.
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

// Holds four ready sizes for `QIcon` to choose from, all made at a ratio of 1. The tint is baked
// into the pixels, so a change of colours needs a new icon.
QIcon tintedSymbolIcon(const QString& symbol, const QColor& tint) {
    QIcon icon;
    for (int size : {16, 24, 32, 48}) icon.addPixmap(symbolPixmap(symbol, size, tint));
    return icon;
}

}  // namespace novra
