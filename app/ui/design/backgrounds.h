#pragma once
// The two window backgrounds: `WindowBackground` for the root of the main and settings windows (a
// tinted gradient with a soft glow in the bottom-trailing corner) and `CompactBackground` for compact
// panels (one flat colour). Both follow the widget's light or dark appearance; put the window's
// content in a layout on them.

#include <QWidget>

class QScrollArea;

namespace novra {

class WindowBackground : public QWidget {
    Q_OBJECT
public:
    explicit WindowBackground(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

class CompactBackground : public QWidget {
    Q_OBJECT
public:
    explicit CompactBackground(QWidget* parent = nullptr);
    // #151A16 when dark, #F4F6F1 otherwise.
    QColor color() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Lets the background show through `area` (no frame, no fill) and gives it a slim scroll bar in the
// secondary text colour.
void makeQuietScrollArea(QScrollArea* area);

}  // namespace novra
