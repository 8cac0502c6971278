#pragma once
// The primary push button (`GradientButtonStyle`: white semibold text on a capsule of the brand
// gradient) and its destructive variant (`DestructiveGradientButtonStyle`: the danger colour fading
// to 72 % with a danger outline). Half opaque when disabled; while pressed 90 % opaque and 97 % in
// size, eased over 0.14 s (at once with reduce motion). Only the capsule takes clicks. It asks for the
// width of its whole label; given less, it cuts the label with an ellipsis and shows it whole as tooltip.

#include <QPushButton>

class QVariantAnimation;

namespace novra {

class GradientButtonStyle : public QPushButton {
    Q_OBJECT
public:
    explicit GradientButtonStyle(const QString& text, QWidget* parent = nullptr);

    // The opacity and scale the button is drawn with now.
    qreal drawnOpacity() const;
    qreal drawnScale() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The label as drawn at the button's width: whole, or cut by an ellipsis when the button was given
    // less room than it asks for (then the whole label is the tooltip).
    QString shownText() const;
    bool isElided() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    virtual void paintCapsule(QPainter& painter, const QRectF& capsule) const;

private:
    void pressedChanged(bool pressed);
    void refreshElisionTip();

    qreal pressProgress_ = 0;  // 0 released, 1 pressed
    bool tipIsLabel_ = false;
    QVariantAnimation* animation_;
};

class DestructiveGradientButtonStyle : public GradientButtonStyle {
    Q_OBJECT
public:
    explicit DestructiveGradientButtonStyle(const QString& text, QWidget* parent = nullptr);

    // Off: drawn as the ordinary primary button, for a confirmation whose step is not destructive.
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive_; }

protected:
    void paintCapsule(QPainter& painter, const QRectF& capsule) const override;

private:
    bool destructive_ = true;
};

}  // namespace novra
