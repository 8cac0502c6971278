/*
 * Maps widget kinds and sizes to names, titles and pixel sizes, and paints one widget from an
 * entry. Painting goes from the backdrop to a canvas over the same bounds, then to the layout of
 * the kind, and ends by collecting what the canvas recorded along the way. The stack helper is
 * plain arithmetic that turns item lengths into start positions.
 */
#include "widgets/widget_views.h"

#include "app/core/language/localized.h"
#include "widgets/widget_blocks.h"

namespace novra {

std::string_view widgetKindName(WidgetKind kind) {
    return kind == WidgetKind::status ? "NovraStatus" : "NovraSpace";
}

std::string_view widgetFamilyName(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::small:
            return "small";
        case WidgetFamily::medium:
            return "medium";
        case WidgetFamily::large:
            return "large";
    }
    // Reached only by a value outside the enumeration, which then counts as medium, as it does in
    // the size lookup.
    return "medium";
}

std::optional<WidgetKind> widgetKindFromName(std::string_view name) {
    // Searching through the forward mapping keeps both directions in step: a renamed kind is
    // parsed under its new name at once. The match is exact and case-sensitive.
    for (WidgetKind kind : kWidgetKinds) {
        if (widgetKindName(kind) == name) return kind;
    }
    return std::nullopt;
}

std::optional<WidgetFamily> widgetFamilyFromName(std::string_view name) {
    for (WidgetFamily family : kWidgetFamilies) {
        if (widgetFamilyName(family) == name) return family;
    }
    return std::nullopt;
}

QString widgetDisplayName(WidgetKind kind) {
    return QString::fromStdString(localized(kind == WidgetKind::status ? "System status" : "Disk & Cleanup"));
}

QString widgetWindowTitle(WidgetKind kind, WidgetFamily family) {
    const std::string name = widgetDisplayName(kind).toStdString();
    switch (family) {
        case WidgetFamily::small:
            return QString::fromStdString(localized("%@ — Small", {name}));
        case WidgetFamily::medium:
            return QString::fromStdString(localized("%@ — Medium", {name}));
        case WidgetFamily::large:
            return QString::fromStdString(localized("%@ — Large", {name}));
    }
    return widgetDisplayName(kind);
}

QString widgetDescription(WidgetKind kind) {
    return QString::fromStdString(
        localized(kind == WidgetKind::status
                      ? "CPU, RAM and battery at a glance, with a button that opens Clean."
                      : "Free and reclaimable space, with one-tap access to the cleanup preview."));
}

QSize widgetFamilySize(WidgetFamily family) {
    switch (family) {
        case WidgetFamily::small:
            return {170, 170};
        case WidgetFamily::medium:
            return {364, 170};
        case WidgetFamily::large:
            return {364, 382};
    }
    return {364, 170};
}

std::vector<double> stackPositions(const std::vector<StackItem>& items, double start, double available,
                                   double spacing, std::vector<double>* lengths) {
    double fixed = 0;
    int spacers = 0;
    for (const auto& item : items) {
        if (item.spacer) {
            ++spacers;
        } else {
            fixed += item.length;
        }
    }
    if (!items.empty()) fixed += spacing * static_cast<double>(items.size() - 1);
    // Items of 20, a spacer and 30, with spacing 5 and 100 available, have 60 fixed, so the spacer
    // gets 40 and the starts are 0, 25 and 70. When the fixed part is too long, spacers shrink to
    // 0 and the items run past the end.
    const double share = spacers > 0 ? std::max(0.0, (available - fixed) / spacers) : 0;
    std::vector<double> positions;
    if (lengths) lengths->clear();
    double at = start;
    for (const auto& item : items) {
        positions.push_back(at);
        const double length = item.spacer ? share : item.length;
        if (lengths) lengths->push_back(length);
        at += length + spacing;
    }
    return positions;
}

WidgetDrawing paintWidget(QPainter& painter, const QRectF& bounds, WidgetKind kind, WidgetFamily family,
                          const NovraEntry& entry, const WidgetPalette& palette,
                          Qt::LayoutDirection direction, const WidgetFigureFade* fade) {
    drawBackdrop(painter, bounds, palette.appearance, direction);
    WidgetCanvas canvas(painter, bounds, palette, direction);
    // Set before the layouts run, because they draw the figures that fade.
    canvas.setFigureFade(fade);
    const double padding = family == WidgetFamily::small ? 14 : 16;
    const QRectF content = bounds.adjusted(padding, padding, -padding, -padding);
    if (kind == WidgetKind::space) {
        paintSpaceWidget(canvas, content, family, entry);
    } else {
        paintStatusWidget(canvas, content, family, entry);
    }
    // The canvas gathers these while the layout draws, so they are read last.
    return {canvas.links(), canvas.elements(), canvas.widgetUrl(), canvas.figures(), canvas.fadedAFigure()};
}

}  // namespace novra
