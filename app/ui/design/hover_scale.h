#pragma once
// Scales a widget about its centre while the pointer is over it (1.012 grows a card, 0.992 presses a
// region in), along a spring, and back when the pointer leaves. With reduce motion on the widget keeps
// its size. The widget's geometry and input never change: only its drawing is scaled.
//
//   HoverScale::attach(region, 0.992);

#include <QObject>

#include "app/ui/design/spring.h"

class QWidget;

namespace novra {

class HoverScale : public QObject {
    Q_OBJECT
public:
    // Scales `widget` by `factor` while hovered; owned by the widget. Attaching again replaces the
    // factor and the spring.
    static HoverScale* attach(QWidget* widget, qreal factor, const Spring& spring = Spring::listChange());

    qreal factor() const { return factor_; }
    bool isHovered() const { return hovered_; }
    // The scale the widget is drawn at now (1 at rest).
    qreal drawnScale() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverScale(QWidget* widget, qreal factor, const Spring& spring);
    void setHovered(bool hovered);

    QWidget* widget_;
    qreal factor_;
    Spring spring_;
    bool hovered_ = false;
};

}  // namespace novra
