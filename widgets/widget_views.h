#pragma once
// The two desktop widgets, Status and Space, each in three sizes, drawn from one entry.

#include <QPainter>
#include <QRectF>
#include <QSize>
#include <QString>
#include <optional>
#include <string_view>
#include <vector>

#include "widgets/model/novra_entry.h"
#include "widgets/widget_canvas.h"

namespace novra {

enum class WidgetKind { status, space };
enum class WidgetFamily { small, medium, large };

// In the order they are offered: Status before Space, small to large.
inline constexpr WidgetKind kWidgetKinds[] = {WidgetKind::status, WidgetKind::space};
inline constexpr WidgetFamily kWidgetFamilies[] = {WidgetFamily::small, WidgetFamily::medium,
                                                   WidgetFamily::large};

// "NovraStatus", "NovraSpace"; "small", "medium", "large".
std::string_view widgetKindName(WidgetKind kind);
std::string_view widgetFamilyName(WidgetFamily family);
std::optional<WidgetKind> widgetKindFromName(std::string_view name);
std::optional<WidgetFamily> widgetFamilyFromName(std::string_view name);
// The localized display name and description.
QString widgetDisplayName(WidgetKind kind);
// The name of one widget window: the kind's name and its size ("System status — Small"), so the windows of
// one kind differ.
QString widgetWindowTitle(WidgetKind kind, WidgetFamily family);
QString widgetDescription(WidgetKind kind);

// 170 × 170, 364 × 170, 364 × 382.
QSize widgetFamilySize(WidgetFamily family);

// What a drawing leaves for the host: link areas, accessible elements, the address of a click elsewhere,
// the figures shown and whether an earlier figure was drawn fading out over its new text.
struct WidgetDrawing {
    std::vector<WidgetLinkArea> links;
    std::vector<WidgetAccessibleElement> elements;
    QString widgetUrl;
    WidgetFigures figures;
    bool fadedAFigure = false;
};

// Draws the widget with its backdrop into `bounds`; the figures of `fade`, when given, fade out over
// the ones that changed.
WidgetDrawing paintWidget(QPainter& painter, const QRectF& bounds, WidgetKind kind, WidgetFamily family,
                          const NovraEntry& entry, const WidgetPalette& palette,
                          Qt::LayoutDirection direction, const WidgetFigureFade* fade = nullptr);

// The layouts, inside the padded content rectangle.
void paintSpaceWidget(WidgetCanvas& canvas, const QRectF& content, WidgetFamily family,
                      const NovraEntry& entry);
void paintStatusWidget(WidgetCanvas& canvas, const QRectF& content, WidgetFamily family,
                       const NovraEntry& entry);
void paintRecoverableListCard(WidgetCanvas& canvas, const QRectF& rect, const WidgetFacts& facts, Date now);

// Positions of a vertical (or horizontal) stack: fixed items keep their length, spacers share what is
// left equally (never below 0). Returns each item's start.
struct StackItem {
    double length = 0;
    bool spacer = false;
};
std::vector<double> stackPositions(const std::vector<StackItem>& items, double start, double available,
                                   double spacing, std::vector<double>* lengths = nullptr);

}  // namespace novra
