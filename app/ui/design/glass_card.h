#pragma once
// The glass containers every screen puts its content in: a translucent rounded card with a hairline
// edge (the desktop has no backdrop blur, so glass is a tinted fill over the window background),
// drawn opaque when reduce transparency is on. A card may carry an edge tint (a notice's warning
// colour, the Trash's danger colour) inside its hairline; the clear material is the glass laid over a
// picture (the landing's task cards), without a shadow and nearly black when drawn opaque.
//
//   auto* card = new GlassCard(/*radius=*/18, /*padding=*/16);
//   card->contentLayout()->addWidget(new CardLabel(...));
//
// or `glassCard(widget, 18, 16)` to wrap an existing widget.

#include <QFrame>
#include <QPixmap>
#include <QVBoxLayout>
#include <optional>

#include "app/ui/design/palette.h"

class QAbstractItemView;
class QPainter;
class QVariantAnimation;

namespace novra {

class GlassCard : public QFrame {
    Q_OBJECT
public:
    enum class Material { regular, clear };

    explicit GlassCard(qreal radius = 18, qreal padding = 16, QWidget* parent = nullptr);

    qreal radius() const { return radius_; }
    qreal padding() const { return padding_; }
    // The layout inside the padding; add the card's content here.
    QVBoxLayout* contentLayout() const { return layout_; }

    // A 1-point edge in `tint` at `opacity`, one point inside the card's outline; none: no edge tint.
    void setEdgeTint(std::optional<Tint> tint, qreal opacity = 0.55);
    std::optional<Tint> edgeTint() const { return edgeTint_; }
    void setMaterial(Material material);
    Material material() const { return material_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // The rounded rectangle the card paints in widget coordinates.
    virtual QRectF cardRect() const;
    void paintGlass(QPainter& painter, const QRectF& rect) const;
    // Draws what paintGlass draws into `rect` from a picture of it made once for the card's size and
    // look: a card under a moving part (a progress bar, arriving rows) is drawn many times a second, and
    // its antialiased shapes cost far more than copying them.
    void paintCachedGlass(QPainter& painter, const QRectF& rect) const;

private:
    // What the cached picture of the glass was drawn for.
    struct GlassLook {
        QRectF rect;
        QSize pixels;
        qreal pixelRatio = 1;
        Appearance appearance = Appearance::light;
        bool opaque = false;
        Material material = Material::regular;
        QColor edge;  // the resolved edge tint at its opacity; invalid without one
        bool operator==(const GlassLook&) const = default;
    };
    GlassLook currentLook(const QRectF& rect) const;

    mutable QPixmap glass_;
    mutable std::optional<GlassLook> glassLook_;
    qreal radius_;
    qreal padding_;
    QVBoxLayout* layout_;
    std::optional<Tint> edgeTint_;
    qreal edgeOpacity_ = 0.55;
    Material material_ = Material::regular;
};

// A glass card that answers the pointer: while hovered it shows a 1-point accent border and grows by
// 1.2 % (the border at once and no growth when reduce motion is on).
class InteractiveGlassCard : public GlassCard {
    Q_OBJECT
public:
    explicit InteractiveGlassCard(qreal radius = 18, qreal padding = 16, QWidget* parent = nullptr);

    bool isHovering() const { return hovering_; }
    // 0 at rest, 1 fully hovered; animated over 0.22 s.
    qreal hoverProgress() const { return progress_; }
    // Whether the hovered card is drawn enlarged (not with reduce motion).
    bool growsOnHover() const { return grows_; }

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    QRectF cardRect() const override;

private:
    void setHovering(bool hovering);

    bool hovering_ = false;
    bool grows_ = false;
    qreal progress_ = 0;
    QVariantAnimation* animation_;
};

// Wraps `content` in a new glass card (the card takes `content`'s place in no layout: add the card).
GlassCard* glassCard(QWidget* content, qreal radius, qreal padding);

// A flat rounded panel for a row inside a card: the surface colour at 60 % with a radius of 10 and no edge.
class InsetPanel : public QWidget {
    Q_OBJECT
public:
    explicit InsetPanel(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A hairline between parts of a card or sheet, in the palette's hairline colour at `opacity`.
QWidget* hairlineDivider(qreal opacity = 1.0);

// Sets a list on the shared glass list background: the view's own frame and background go, and it is
// placed in a glass card of radius 20 whose padding keeps rows clear of the corners. Returns the card.
GlassCard* glassListBackground(QAbstractItemView* view);

// Paints the regular glass of a card into `rect` for a list that draws its rows itself (one card a row):
// the same shadow, fill, sheen and edge a GlassCard of `radius` has in `widget`'s appearance.
void paintGlassPanel(QPainter& painter, const QRectF& rect, qreal radius, const QWidget* widget);

}  // namespace novra
